/*
 * Runs both dialogs as small state machines that OnGUI advances on each GUI pass. Show stores the
 * caller's holders and raises visible; a press, or the end of the wait, lowers it again and sets
 * the done flag last, so a caller polling that flag finds the result already written. Texts are
 * cached when the localization dependency changes, so drawing does no lookups.
 */
#include "Game/UI/Dialogs/ImguiDialogs.h"

#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUISkin.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::GUILayout;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

GUILayout::Options Size(float width, float height)
{
    return GUILayout::MakeOptions({GUILayout::WidthOption(width), GUILayout::HeightOption(height)});
}

// Turns a missing holder into the runtime's null-reference exception instead of a native null
// dereference.
template <class Holder>
Holder* HeldBy(const Ref<Holder>& holder)
{
    if (holder.IsNull())
        SR::ThrowNullReference();
    return holder.Get();
}
} // namespace

// Working on a copy keeps the changes out of the skin's own style. The font size is fixed at this
// moment: a height of 1080 gives 1080 / 20 = 54, and a later change of resolution does not reach a
// style already made.
Ref<ME::GUIStyle> ImguiDialogLayout::MakeStyle(Ref<ME::GUIStyle> skinStyle)
{
    Ref<ME::GUIStyle> style = SR::New<ME::GUIStyle>(skinStyle);
    style->set_alignment(kAlignment);
    style->set_wordWrap(true);
    style->set_fontSize(FontSize(ME::Screen::get_height()));
    return style;
}

void ImguiDialogLayout::EnsureStyles(Ref<ME::GUIStyle>& messageStyle, Ref<ME::GUIStyle>& buttonStyle)
{
    if (messageStyle.IsNull())
        messageStyle = MakeStyle(ME::GUI::get_skin()->get_box());
    if (buttonStyle.IsNull())
        buttonStyle = MakeStyle(ME::GUI::get_skin()->get_button());
}

void ImguiDialogLayout::MessageLabel(Ref<System::String> text, Ref<ME::GUIStyle> style)
{
    const float height = float(ME::Screen::get_height());
    GUILayout::Label(text, style, Size(float(ME::Screen::get_width()), MessageHeight(height)));
}

// --- Message dialog ---

Ref<Tarnwell::DependencySet> ImguiMessageDialog::DeclareDependencies()
{
    return Combine2(Empty(), Inject<LocalizationService>(Ref<InjectableBehaviour>(this), texts));
}

void ImguiMessageDialog::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Until the service is ready, the cached texts keep what they held.
    if (!IsDependencyReady(texts))
        return;
    messageText = texts->GetText(Text(kMessageKey));
    firstButtonText = texts->GetText(Text(kFirstButtonKey));
    secondButtonText = texts->GetText(Text(kSecondButtonKey));
}

void ImguiMessageDialog::Show(Ref<DialogResultHolder> result, Ref<DialogDoneHolder> done)
{
    resultHolder = result;
    doneHolder = done;
    visible = true;
}

// With a null resultHolder the throw comes first and the dialog stays visible; with a null
// doneHolder the answer is already stored and the dialog hidden.
void ImguiMessageDialog::Answer(int32_t which)
{
    HeldBy(resultHolder)->value = which;
    visible = false;
    HeldBy(doneHolder)->value = true;
}

void ImguiMessageDialog::OnGUI()
{
    // Comes before the visibility test, so the styles are made on the first pass even while the
    // dialog is hidden.
    ImguiDialogLayout::EnsureStyles(messageStyle, buttonStyle);
    if (!visible)
        return;
    const float width = float(ME::Screen::get_width());
    const float row = ImguiDialogLayout::RowHeight(float(ME::Screen::get_height()));
    ImguiDialogLayout::MessageLabel(messageText, messageStyle);
    GUILayout::BeginRow();
    const float left = 0.5f * width;
    if (GUILayout::Button(firstButtonText, buttonStyle, Size(left, row)))
        Answer(0);
    // The width left over, not a second half, so that both buttons always add up to the full
    // width.
    if (GUILayout::Button(secondButtonText, buttonStyle, Size(width - left, row)))
        Answer(1);
    // Reached after a press too, since Answer does not end the pass: the row opened above has to
    // be closed in the same pass.
    GUILayout::EndRow();
}

// --- Wait dialog ---

Ref<Tarnwell::DependencySet> ImguiWaitDialog::DeclareDependencies()
{
    // 10 s * 10,000,000 ticks = 100,000,000. It has to be set before the button is pressed,
    // because the press adds it to the start time.
    waitDuration = kWaitSeconds * System::DateTime::kTicksPerSecond;
    return Combine2(Empty(), Inject<LocalizationService>(Ref<InjectableBehaviour>(this), texts));
}

void ImguiWaitDialog::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsDependencyReady(texts))
        return;
    messageText = texts->GetText(Text(kMessageKey));
    buttonText = texts->GetText(Text(kButtonKey));
    waitingText = texts->GetText(Text(kWaitingKey));
}

// Leaves waiting and deadline alone: called during a wait, it swaps the holder and the running
// wait goes on.
void ImguiWaitDialog::Show(Ref<DialogDoneHolder> done)
{
    doneHolder = done;
    visible = true;
}

Ref<System::String> ImguiWaitDialog::WaitingLine(int64_t elapsedTicks)
{
    // The elapsed time comes from the system clock, which can be set back during the wait.
    const int64_t elapsed = elapsedTicks < 0 ? 0 : elapsedTicks;
    // The seconds component (0 ... 59) of the elapsed time, not its total.
    const int64_t seconds = elapsed / System::DateTime::kTicksPerSecond % 60;
    std::string line = waitingText.IsNull() ? std::string() : waitingText->ToUTF8();
    line += kSeparator;
    // The dots cycle 1, 2, 3, one step a second. At 65 s the seconds component is 5, and 5 % 3 + 1
    // = 3 dots. As 60 is a multiple of 3, the cycle runs on evenly over a full minute: 59 gives 3
    // dots, 60 gives 1.
    for (int64_t i = 0; i < seconds % 3 + 1; ++i)
        line += kDot;
    return Text(line.c_str());
}

void ImguiWaitDialog::OnGUI()
{
    ImguiDialogLayout::EnsureStyles(messageStyle, buttonStyle);
    if (!visible)
        return;
    const float width = float(ME::Screen::get_width());
    const float row = ImguiDialogLayout::RowHeight(float(ME::Screen::get_height()));
    ImguiDialogLayout::MessageLabel(messageText, messageStyle);
    // While waiting, the line takes the button's place, so a second press cannot restart the wait.
    if (waiting)
    {
        const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
        GUILayout::Label(WaitingLine(now - waitStart), messageStyle, Size(width, row));
        if (now > deadline)
        {
            // Both flags are cleared before the holder is checked, so the next Show starts with
            // the button again.
            waiting = false;
            visible = false;
            HeldBy(doneHolder)->value = true;
        }
        return;
    }
    if (GUILayout::Button(buttonText, buttonStyle, Size(width, row)))
    {
        waiting = true;
        waitStart = System::DateTime::get_UtcNow().get_Ticks();
        deadline = waitStart + waitDuration;
    }
}

} // namespace Game
