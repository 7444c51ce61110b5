/*
 * Draws a scrolling debug window in immediate-mode GUI: foldable component entries, then a
 * foldable log, beside a fixed column of buttons. Awake has to run before the first GUI pass,
 * since it creates the message list; RebuildCommands fills the entries. Each pass measures the
 * content, opens the scroll view and then draws, handing a layout cursor from step to step.
 * Measuring and drawing repeat the same row heights and gaps and must be changed together. Heights
 * that are known only after drawing are stored in the entry and used by the next pass.
 */
#include "Game/Utilities/DebugTools/DebugConsole.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/Math/Color.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return System::String::New(text.c_str());
}

// Null becomes an empty text, so the string building below needs no checks.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

ME::Color Grey(float level, float alpha)
{
    return ME::Color{level, level, level, alpha};
}

// One pixel is enough for an even background, since it is stretched over the control. Apply is
// needed for the pixel set before it to reach the texture that is drawn.
Ref<ME::Texture2D> Background(ME::Color colour)
{
    Ref<ME::Texture2D> texture = SR::New<ME::Texture2D>(1, 1);
    texture->SetPixel(0, 0, colour);
    texture->Apply();
    return texture;
}

// Styles made here are changed afterwards; the copy keeps those changes out of the shared skin.
Ref<ME::GUIStyle> SkinCopy(const char* name)
{
    return SR::New<ME::GUIStyle>(ME::GUI::get_skin()->GetStyle(Text(name)));
}

// Counts line breaks plus one: an empty text is one line, "a\nb" is two, and a break at the end
// adds a line.
int32_t LineCount(const std::string& text)
{
    return 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// A key that is not in the map counts as closed.
bool IsOpen(const Ref<DebugConsole::FoldoutMap>& foldouts, const Ref<System::String>& key)
{
    bool open = false;
    return foldouts->TryGetValue(key, open) && open;
}
} // namespace

// The text is built on the first request and kept, because measuring and drawing ask for it on
// each GUI pass. Changes to the message after that do not show.
Ref<System::String> ConsoleMessage::GetDisplay()
{
    if (!display.IsNull())
        return display;
    const std::string body = Utf8(text);
    // The cases are LogType values as AddMessage stored them. Errors, warnings and exceptions
    // carry their stack trace; assertions and other messages do not.
    switch (type)
    {
    case 0:
        display = Text("Error: " + body + "\n" + Utf8(stackTrace));
        break;
    case 2:
        display = Text("Warning: " + body + "\n" + Utf8(stackTrace));
        break;
    case 4:
        display = Text("Exception: " + body + "\n" + Utf8(stackTrace));
        break;
    case 1:
        display = Text("Assertion: " + body);
        break;
    default:
        display = Text(body);
        break;
    }
    return display;
}

// These exist from construction on, while messages stays null until Awake, which is why AddMessage
// tests for it.
DebugConsole::DebugConsole()
{
    sources = SourceList::New();
    foldouts = FoldoutMap::New();
    content = SR::New<ME::GUIContent>();
}

float DebugConsole::TextAlpha(float o)
{
    return o > 0.0f ? 1.0f / ((1.0f / o - 1.0f) * 0.25f + 1.0f) : 0.0f;
}

void DebugConsole::Awake()
{
    Tarnwell::InjectableBehaviour::Awake();
    // Must come before the listener is added, since AddMessage drops what arrives while there is
    // no list.
    messages = MessageList::New();
    // Kept in a field because OnDestroyEx has to remove this same listener.
    listener = ME::LogCallback::Bind<&DebugConsole::AddMessage>(Ref<DebugConsole>(this));
    Tarnwell::LogCallbackHook::AddListener(listener);
    AddMessage(Text(std::to_string(ME::Time::get_frameCount()) + kStartedText), Text(""), ME::LogType::Log);
    registry = SR::New<CommandRegistry>(tags);
    // The window starts closed. The listener is a plain callback and does not depend on the
    // enabled state, so messages are collected meanwhile.
    set_enabled(false);
    Ref<ME::QualitySettings::Names> names = ME::QualitySettings::get_names();
    const int32_t level = ME::QualitySettings::GetQualityLevel();
    // A missing list or a level outside it leaves the name empty instead of reading past the
    // array.
    const std::string quality =
        !names.IsNull() && level >= 0 && level < names->GetLength() ? Utf8((*names)[level]) : std::string();
    Tarnwell::LogCallbackHook::Log(Text(kQualityPrefix + quality));
}

void DebugConsole::OnDestroyEx()
{
    // The listener holds a reference to this console, so it must go, or the hook would keep
    // calling a destroyed object. It is null when Awake has not run.
    if (!listener.IsNull())
        Tarnwell::LogCallbackHook::RemoveListener(listener);
}

// Stores the raw parts only; the display text is put together when it is first measured or drawn.
void DebugConsole::AddMessage(Ref<System::String> text, Ref<System::String> stackTrace, ME::LogType type)
{
    if (messages.IsNull())
        return;
    Ref<ConsoleMessage> message = SR::New<ConsoleMessage>();
    message->text = text;
    message->stackTrace = stackTrace;
    message->type = static_cast<int32_t>(type);
    messages->Add(message);
}

// Starts from a new registry, so objects rejected earlier are scanned again. The command entries
// are new as well, which sets typed parameters and results back to their defaults. Open entries
// stay open, because foldouts are keyed by name.
void DebugConsole::RebuildCommands()
{
    registry = SR::New<CommandRegistry>(tags);
    Ref<CommandRegistry::SourceList> all = registry->GetAll();
    std::vector<Ref<ComponentCommands>> flat;
    // The grouping by game object is dropped here: the window lists components, whichever object
    // they belong to.
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Ref<CommandSource> source = all->get_Item(i);
        for (int32_t c = 0; c < source->components->get_Count(); ++c)
            flat.push_back(source->components->get_Item(c));
    }
    // Compares UTF-8 bytes, so capitals come before small letters. The sort is stable, which
    // leaves components of the same type in the order the registry gave them.
    std::stable_sort(flat.begin(), flat.end(), [](const Ref<ComponentCommands>& a, const Ref<ComponentCommands>& b) {
        return Utf8(a->type->get_Name()) < Utf8(b->type->get_Name());
    });
    sources = SourceList::New();
    for (const Ref<ComponentCommands>& entry : flat)
        sources->Add(entry);
    // A rebuild leaves the window closed; it has to be enabled before the new list is drawn.
    set_enabled(false);
}

// Called from within a GUI pass, where the current skin is available. Font sizes follow the screen
// and colours the opacity, so it runs again when either changes.
void DebugConsole::BuildStyles()
{
    const float o = opacity;
    // Backgrounds use the opacity itself, texts this milder value.
    const float a = TextAlpha(o);
    const int32_t fontSize = GuiScale::FontSize();
    const int32_t titleSize = GuiScale::TitleFontSize();

    textStyle = SkinCopy("label");
    textStyle->set_fontSize(fontSize);
    textStyle->set_wordWrap(false);
    textStyle->get_normal()->set_textColor(Grey(0.1f, a));

    // This is the style the skin hands out, not a copy, so the font size is set on it directly;
    // panelBackStyle is then copied from it.
    Ref<ME::GUIStyle> box = ME::GUI::get_skin()->GetStyle(Text("box"));
    box->set_fontSize(fontSize);
    panelBackStyle = SR::New<ME::GUIStyle>(box);
    panelBackStyle->set_fontSize(titleSize);
    panelBackStyle->set_alignment(0);
    panelBackStyle->get_normal()->set_textColor(Grey(0.8f, a));
    panelBackStyle->get_normal()->set_background(Background(Grey(0.2f, o)));

    headerStyle = SkinCopy("box");
    headerStyle->set_fontSize(titleSize);
    headerStyle->set_alignment(0);
    headerStyle->get_normal()->set_textColor(Grey(0.1f, a));
    headerStyle->get_normal()->set_background(Background(Grey(0.5f, o)));

    messageStyle = SkinCopy("label");
    messageStyle->set_fontSize(fontSize);
    // Without wrapping a long message runs on sideways, and OnGUI widens the scrolled area to fit
    // it.
    messageStyle->set_wordWrap(false);
    messageStyle->get_normal()->set_textColor(Grey(0.7f, a));

    fieldStyle = SkinCopy("textField");
    fieldStyle->set_fontSize(fontSize);
    fieldStyle->set_wordWrap(false);

    buttonStyle = SkinCopy("button");
    buttonStyle->set_fontSize(fontSize);
    buttonStyle->get_normal()->set_textColor(Grey(0.7f, a));
    // The caption brightens from 0.7 to 1.0 while the button is held down.
    buttonStyle->get_active()->set_textColor(Grey(1.0f, a));

    // The result and watch styles start from a blank style instead of a skin copy, so they bring
    // no background or padding from the skin.
    resultLabelStyle = SR::New<ME::GUIStyle>();
    resultLabelStyle->set_alignment(8);
    resultLabelStyle->get_normal()->set_textColor(Grey(0.1f, a));
    resultTextStyle = SR::New<ME::GUIStyle>();
    resultTextStyle->set_alignment(8);
    resultTextStyle->get_normal()->set_textColor(Grey(0.1f, a));

    watchNameStyle = SR::New<ME::GUIStyle>();
    watchNameStyle->set_fontSize(fontSize);
    watchNameStyle->set_alignment(6);
    watchNameStyle->get_normal()->set_textColor(Grey(0.1f, a));
    watchValueStyle = SR::New<ME::GUIStyle>();
    watchValueStyle->set_fontSize(fontSize);
    watchValueStyle->set_alignment(6);
    watchValueStyle->get_normal()->set_textColor(Grey(0.1f, a));
    stylesBuilt = true;
}

// One object serves all calls, which spares an allocation per control. The result is good until
// the next call, so it must be used at once and not stored.
Ref<ME::GUIContent> DebugConsole::Content(Ref<System::String> text)
{
    content->set_text(text);
    return content;
}

// Made of names, so the open state outlives a rebuild. Two objects of the same name with the same
// component type share a key and open and close together.
Ref<System::String> DebugConsole::EntryKey(const Ref<ComponentCommands>& entry)
{
    Ref<ME::GameObject> owner = entry->component->get_gameObject();
    return Text(Utf8(owner->get_name()) + kKeySeparator + Utf8(entry->type->get_Name()));
}

Ref<System::String> DebugConsole::HeaderText(const Ref<ComponentCommands>& entry, bool open)
{
    return Text(std::string(open ? kOpenPrefix : kClosedPrefix) + Utf8(entry->type->get_Name()));
}

// Estimates the height of an open entry from the texts of the last pass. Drawers are not counted,
// as their height is known only once they have drawn; entry->bottom supplies it.
float DebugConsole::MembersHeight(const Ref<ComponentCommands>& entry, float width)
{
    float height = 0.0f;
    // The same row height as in DrawWatch; a value of three lines takes three of these.
    const float line = GuiScale::RowHeight() - 3.0f;
    int32_t watches = 0;
    for (int32_t i = 0; i < entry->watchFields->get_Count(); ++i, ++watches)
        height += line * float(LineCount(kWatchPrefix + Utf8(entry->watchFields->get_Item(i)->valueText)));
    for (int32_t i = 0; i < entry->watchProperties->get_Count(); ++i, ++watches)
        height += line * float(LineCount(kWatchPrefix + Utf8(entry->watchProperties->get_Item(i)->valueText)));
    // The gap after the watches exists only when there is at least one, as in DrawEntry.
    if (watches > 0)
        height += GuiScale::Spacing();
    for (int32_t i = 0; i < entry->commands->get_Count(); ++i)
    {
        Ref<CommandEntry> command = entry->commands->get_Item(i);
        // Follows DrawCommand: a button, a gap and one row per parameter, so two parameters add
        // two rows.
        height += GuiScale::ButtonHeight() + GuiScale::Spacing() + GuiScale::RowHeight() * float(command->parameters->get_Count());
        if (command->HasResult())
            height += resultTextStyle->CalcHeight(Content(Text(kResultPrefix)), width);
    }
    return height;
}

float DebugConsole::MeasureEntry(Ref<ComponentCommands> entry)
{
    const Ref<System::String> key = EntryKey(entry);
    const bool open = IsOpen(foldouts, key);
    // The 18 equals the 15 + 3 that OnGUI takes off the cursor's width, and the 10 below matches
    // the inset of the members, so texts are measured at the width they are drawn with.
    const float width = GuiScale::MainWidth() - 18.0f;
    float height = headerStyle->CalcHeight(Content(HeaderText(entry, open)), width);
    // On the first open pass bottom is still 0 and the estimate counts; afterwards bottom brings
    // in the drawers. Taking the larger keeps the last rows within reach of the scroll view.
    if (open)
        height += std::max(entry->bottom, MembersHeight(entry, width - 10.0f));
    return height + GuiScale::HalfStep();
}

// Counts the messages even while the log is folded, so folding it does not shorten the scrolled
// area.
float DebugConsole::MessagesHeight()
{
    float height = GuiScale::RowHeight();
    // The huge width rules out any wrapping in the measurement.
    for (int32_t i = 0; i < messages->get_Count(); ++i)
        height += messageStyle->CalcHeight(Content(messages->get_Item(i)->GetDisplay()), 1.0e7f);
    return height;
}

// Adds up the same gaps as OnGUI: half a step on top, the entries, then the spacing before the
// log.
float DebugConsole::MeasureContentHeight()
{
    float height = GuiScale::HalfStep();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        height += MeasureEntry(sources->get_Item(i));
    return height + GuiScale::Spacing() + MessagesHeight();
}

void DebugConsole::OnGUI()
{
    // The tools run only where the scene's overlay enables them.
    if (!DebugOverlay::IsEnabled())
        return;
    const int32_t width = ME::Screen::get_width();
    const int32_t height = ME::Screen::get_height();
    // Font sizes depend on the screen, so a resize or rotation rebuilds the styles, as does the
    // first pass.
    if (!stylesBuilt || width != screenWidth || height != screenHeight)
    {
        screenWidth = width;
        screenHeight = height;
        BuildStyles();
    }
    const float W = float(width);
    const float H = float(height);
    // Nine tenths go to the scroll view and the rest to DrawButtons: at a width of 1000 that is
    // 900 and 100.
    const float mainWidth = W - 0.1f * W;

    ME::GUI::set_depth(0);
    // The scroll view needs the size of its content before any of it is drawn, hence the separate
    // measuring pass.
    const float contentHeight = MeasureContentHeight();
    float contentWidth = mainWidth;
    for (int32_t i = 0; i < messages->get_Count(); ++i)
        contentWidth = std::max(contentWidth, messageStyle->CalcSize(Content(messages->get_Item(i)->GetDisplay())).x);
    const ME::Rect view = ME::RectCtor(0.0f, 0.0f, mainWidth, H);
    const ME::Rect inner = ME::RectCtor(0.0f, 0.0f, std::max(mainWidth, contentWidth), contentHeight);
    scroll = ME::GUI::BeginScrollView(view, scroll, inner, false, false);
    // Comes after BeginScrollView has returned the position, which would otherwise overwrite the
    // change; the movement shows in the next pass.
    ScrollWithTouches(view, H);
    // Drawn first so that it lies behind the entries, and large enough to cover the area however
    // far it is scrolled.
    ME::GUI::Box(ME::RectCtor(0.0f, 0.0f, 1.0e7f, 1.0e7f), ME::GUIContent::get_none(), panelBackStyle);
    LayoutCursor cursor{3.0f, GuiScale::HalfStep(), mainWidth - 15.0f - 3.0f};
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        cursor = DrawEntry(cursor, sources->get_Item(i));
    cursor.y += GuiScale::Spacing();
    DrawMessages(cursor);
    ME::GUI::EndScrollView();
    // Outside the scroll view, so the buttons stay in place while the content moves.
    DrawButtons();
}

// Lets one finger drag the content. The first to land inside the view is followed until it lifts
// or is cancelled; the others are ignored meanwhile, and -1 means that none is followed.
void DebugConsole::ScrollWithTouches(const ME::Rect& view, float screenHeight)
{
    const int32_t touchCount = ME::Input::get_touchCount();
    for (int32_t i = 0; i < touchCount; ++i)
    {
        const ME::Touch touch = ME::Input::GetTouch(i);
        const int32_t finger = touch.TouchGetFingerId();
        const ME::TouchPhase phase = touch.TouchGetPhase();
        const ME::Vector2 position = touch.TouchGetPosition();
        // Touches count y from the bottom, the GUI from the top.
        if (phase == ME::TouchPhase::Began && trackedFinger == -1 &&
            view.RectContains(ME::Vector2{position.x, screenHeight - position.y}))
            trackedFinger = finger;
        if (finger != trackedFinger)
            continue;
        // The touch's movement scaled to this frame: touches may arrive at another rate.
        float ratio = ME::Time::get_deltaTime() / touch.TouchGetDeltaTime();
        // A touch time of zero makes the ratio infinite or not a number, and a halted clock makes
        // it zero; the movement is then used unscaled.
        if (ratio == 0.0f || !std::isfinite(ratio))
            ratio = 1.0f;
        const ME::Vector2 delta = touch.TouchGetDeltaPosition();
        // The signs differ because touch y grows upwards and scroll y downwards, so the content
        // follows the finger both ways. With a frame of 0.02 s, a touch time of 0.01 s and a delta
        // y of 10, scroll.y grows by 10 * 2 * 0.3 = 6.
        scroll.x += -delta.x * ratio * 0.3f;
        scroll.y += delta.y * ratio * 0.3f;
        // Released after the scrolling above, so the last movement still counts.
        if (phase == ME::TouchPhase::Ended || phase == ME::TouchPhase::Canceled)
            trackedFinger = -1;
    }
}

// Draws the header and, if open, the members, and returns the cursor below them. Expects OnGUI to
// have measured the entry already in this pass.
LayoutCursor DebugConsole::DrawEntry(LayoutCursor cursor, Ref<ComponentCommands> entry)
{
    const Ref<System::String> key = EntryKey(entry);
    if (!foldouts->ContainsKey(key))
        foldouts->Set(key, false);
    // The state before the click governs the whole pass, to match what was measured; a click takes
    // effect in the next one.
    const bool wasOpen = IsOpen(foldouts, key);
    const ME::Rect header = cursor.Label(headerStyle, Content(HeaderText(entry, wasOpen)));
    const bool open = ME::GUI::Toggle(header, wasOpen, Content(HeaderText(entry, wasOpen)), headerStyle);
    foldouts->Set(key, open);
    if (wasOpen)
    {
        // The background must be drawn before the members, when their height is not yet known, so
        // it uses the height from the last pass.
        ME::GUI::Box(cursor.RectTo(cursor.y + entry->bottom), ME::GUIContent::get_none(), headerStyle);
        const float top = cursor.y;
        LayoutCursor members = cursor;
        // Five units of inset on either side, hence 10 off the width.
        members.x += 5.0f;
        members.width -= 10.0f;
        int32_t watches = 0;
        for (int32_t i = 0; i < entry->watchFields->get_Count(); ++i, ++watches)
        {
            Ref<FieldWatch> watch = entry->watchFields->get_Item(i);
            // Read afresh on each pass while the entry is open. The text is stored because
            // MembersHeight counts its lines next time.
            watch->valueText = ArgumentParser::ValueText(watch->field->GetValue(entry->component));
            members = DrawWatch(members, entry, watch->field->get_Name(), watch->valueText);
        }
        for (int32_t i = 0; i < entry->watchProperties->get_Count(); ++i, ++watches)
        {
            Ref<PropertyWatch> watch = entry->watchProperties->get_Item(i);
            // Runs the property's getter on each pass, so a slow getter or one with side effects
            // is felt as long as the entry is open.
            watch->valueText = ArgumentParser::ValueText(watch->property->GetValue(entry->component));
            members = DrawWatch(members, entry, watch->property->get_Name(), watch->valueText);
        }
        if (watches > 0)
            members.y += GuiScale::Spacing();
        for (int32_t i = 0; i < entry->commands->get_Count(); ++i)
            members = DrawCommand(members, entry, entry->commands->get_Item(i));
        for (int32_t i = 0; i < entry->drawers->get_Count(); ++i)
        {
            // The drawer gets a rectangle that starts at the cursor and has no height yet. The y
            // of the one it returns is where the next row begins, so a drawer has to move it past
            // its own rows.
            const ME::Rect next = entry->drawers->get_Item(i)->Draw(entry->component, members.RectTo(members.y));
            members.y = next.RectGetY();
        }
        // Kept for the background and the measurement of the next pass.
        entry->bottom = members.y - top;
        cursor.y = members.y;
    }
    cursor.y += GuiScale::HalfStep();
    return cursor;
}

LayoutCursor DebugConsole::DrawWatch(LayoutCursor cursor, const Ref<ComponentCommands>& entry, Ref<System::String> name,
                                     Ref<System::String> valueText)
{
    const Ref<System::String> shown = Text(kWatchPrefix + Utf8(valueText));
    // One width per component, so the values line up. It only grows: a longer name further down
    // widens the rows above it from the next pass on.
    entry->labelWidth = std::max(entry->labelWidth, std::ceil(watchNameStyle->CalcSize(Content(name)).x));
    // A value with line breaks gets one row height per line, as MembersHeight assumes.
    const ME::Rect row = cursor.TakeRow((GuiScale::RowHeight() - 3.0f) * float(LineCount(Utf8(shown))));
    ME::GUI::Label(ME::RectCtor(row.RectGetX(), row.RectGetY(), entry->labelWidth, row.RectGetHeight()), Content(name),
                   watchNameStyle);
    ME::GUI::Label(ME::RectCtor(row.RectGetX() + entry->labelWidth, row.RectGetY(), row.RectGetWidth() - entry->labelWidth,
                                row.RectGetHeight()),
                   Content(shown), watchValueStyle);
    return cursor;
}

// Draws the button, one row per parameter and the result. The parameter texts live in the command
// entry, so they persist between passes.
LayoutCursor DebugConsole::DrawCommand(LayoutCursor cursor, const Ref<ComponentCommands>& entry, Ref<CommandEntry> command)
{
    const Ref<System::String> name = command->method->get_Name();
    const ME::Rect button = cursor.TakeRow(GuiScale::ButtonHeight());
    // The style is shared by all buttons, so the alignment is set again for each name, depending
    // on whether it fits the button's width.
    buttonStyle->set_alignment(buttonStyle->CalcSize(Content(name)).x > button.RectGetWidth() ? 5 : 4);
    // The call happens within the GUI pass. It uses the parameter texts from the last pass, since
    // the fields are drawn further down.
    if (ME::GUI::Button(button, Content(name), buttonStyle))
        command->Invoke(entry->component);
    cursor.y += GuiScale::Spacing();
    for (int32_t i = 0; i < command->parameters->get_Count(); ++i)
    {
        Ref<CommandParameter> parameter = command->parameters->get_Item(i);
        const ME::Rect row = cursor.TakeRow(GuiScale::RowHeight());
        const Ref<System::String> label = Text(Utf8(parameter->name) + kParameterSeparator +
                                               Utf8(ArgumentParser::TypeLabel(parameter->type)) + kParameterSeparator);
        // Rounded up so that the label is not cut by a fraction of a pixel, plus a gap before the
        // field.
        const float labelWidth = std::ceil(textStyle->CalcSize(Content(label)).x) + float(GuiScale::SpacingPixels());
        ME::GUI::Label(ME::RectCtor(row.RectGetX(), row.RectGetY(), labelWidth, row.RectGetHeight()), Content(label),
                       textStyle);
        const ME::Rect field = ME::RectCtor(row.RectGetX() + labelWidth, row.RectGetY(),
                                            row.RectGetWidth() - labelWidth, row.RectGetHeight());
        SR::RuntimeClass* klass = parameter->type->GetRuntimeClassOfType();
        // Enumerations are stepped through rather than typed, which keeps the text to names that
        // Parse can find.
        if (klass->isEnum)
        {
            const float wide = GuiScale::WideRow();
            ME::GUI::Label(ME::RectCtor(field.RectGetX(), field.RectGetY(), field.RectGetWidth() - wide, field.RectGetHeight()),
                           Content(parameter->text), fieldStyle);
            const ME::Rect next = ME::RectCtor(field.RectGetXMax() - wide, field.RectGetY(), wide, field.RectGetHeight());
            if (ME::GUI::Button(next, Content(Text(">")), buttonStyle))
            {
                const int32_t count = SR::RuntimeApiEnumGetValueCount(klass);
                // A text that matches no constant counts as the first, so the next press moves on
                // to the second.
                int32_t index = 0;
                const std::string current = Utf8(parameter->text);
                for (int32_t v = 0; v < count; ++v)
                {
                    if (current == SR::RuntimeApiEnumGetValueName(klass, v))
                        index = v;
                }
                // Wraps round: with three constants, index 2 leads to 3 % 3 = 0. The test on count
                // keeps the remainder from dividing by zero.
                if (count > 0)
                    parameter->text = Text(SR::RuntimeApiEnumGetValueName(klass, (index + 1) % count));
            }
        }
        else
            parameter->text = ME::GUI::TextField(field, parameter->text, fieldStyle);
    }
    if (command->HasResult())
    {
        const std::string typeName = Utf8(command->returnType->get_Name());
        // An empty resultText means that there is no result to show yet, so the label ends with
        // the kResultNone text; otherwise it is closed after the type name and the result follows
        // beside it.
        const Ref<System::String> label = Text(kResultPrefix + typeName +
                                               (Utf8(command->resultText).empty() ? std::string(kResultNone)
                                                                                    : std::string(kResultOpen)) +
                                               (Utf8(command->resultText).empty() ? "" : kResultClose));
        // The height is taken from the label, not from the result text drawn next to it.
        const ME::Rect row = cursor.TakeRow(resultTextStyle->CalcHeight(Content(label), cursor.width));
        const float labelWidth = resultLabelStyle->CalcSize(Content(label)).x;
        ME::GUI::Label(ME::RectCtor(row.RectGetX(), row.RectGetY(), labelWidth, row.RectGetHeight()), Content(label),
                       resultLabelStyle);
        ME::GUI::Label(ME::RectCtor(row.RectGetX() + labelWidth, row.RectGetY(), row.RectGetWidth() - labelWidth,
                                    row.RectGetHeight()),
                       Content(command->resultText), resultTextStyle);
    }
    return cursor;
}

// Takes the cursor by value and returns nothing, as it draws the last block in the scroll view.
void DebugConsole::DrawMessages(LayoutCursor cursor)
{
    const Ref<System::String> title = Text(std::string(logOpen ? kOpenPrefix : kClosedPrefix) + kLogTitle);
    // Unlike an entry's header, the click counts at once: the messages appear or vanish in the
    // same pass.
    logOpen = ME::GUI::Toggle(cursor.TakeRow(GuiScale::RowHeight()), logOpen, Content(title), headerStyle);
    if (!logOpen)
        return;
    for (int32_t i = 0; i < messages->get_Count(); ++i)
    {
        Ref<System::String> text = messages->get_Item(i)->GetDisplay();
        // Each label is as wide as its text, not as the cursor, so long lines can be read by
        // scrolling sideways.
        const ME::Vector2 size = messageStyle->CalcSize(Content(text));
        ME::GUI::Label(ME::RectCtor(cursor.x, cursor.y, size.x, size.y), Content(text), messageStyle);
        cursor.y += size.y;
    }
}

void DebugConsole::DrawButtons()
{
    const float W = float(ME::Screen::get_width());
    // The tenth of the width that OnGUI leaves free beside the scroll view.
    const float w = 0.1f * W;
    const float h = 0.1f * float(ME::Screen::get_height());
    const float x = W - w;
    if (ME::GUI::Button(ME::RectCtor(x, 0.0f, w, h), Content(Text(kCloseCaption)), buttonStyle))
        set_enabled(false);
    // Any opacity other than exactly 1 counts as see-through. The toggle's answer differs from
    // this value only on a click.
    const bool seeThrough = opacity != 1.0f;
    if (ME::GUI::Toggle(ME::RectCtor(x, (h + 2.0f) + 20.0f, w, h), seeThrough, Content(Text(kSeeThroughCaption)),
                        buttonStyle) != seeThrough)
    {
        // Switches to the opposite of the state before the click. The styles must be rebuilt
        // because the opacity is fixed in their colours and background textures.
        opacity = seeThrough ? 1.0f : kSeeThrough;
        BuildStyles();
    }
    // At a screen height of 600, h is 60 and the four buttons start at 0, 82, 184 and 246.
    if (ME::GUI::Button(ME::RectCtor(x, 2.0f * (h + 2.0f) + 60.0f, w, h), Content(Text(kTopCaption)), buttonStyle))
        scroll = ME::Vector2{0.0f, 0.0f};
    // Measured anew, so entries opened since are counted. The sideways position stays, while the
    // button above resets both.
    if (ME::GUI::Button(ME::RectCtor(x, 3.0f * (h + 2.0f) + 60.0f, w, h), Content(Text(kEndCaption)), buttonStyle))
        scroll.y = MeasureContentHeight();
}

} // namespace Game
