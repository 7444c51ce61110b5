/*
 * Runs an editable text field: it holds the text and two caret ends, turns keys, pointer drags or
 * an on-screen keyboard into edits, and draws the label and caret. Edits take a snapshot with
 * EditState, change it and write it back with Store, after which callers raise events and call
 * RefreshLabel. Activation is requested first and carried out in LateUpdate, which also reads the
 * on-screen keyboard where one is supported; elsewhere OnUpdateSelected feeds key events to
 * ProcessKey. RefreshLabel lays out the full text, picks the visible window and marks the caret
 * dirty, and the caret mesh is built later, in the canvas rebuild. Deactivate ends editing,
 * putting back the text held at focus if the edit was cancelled.
 */
#include "ScriptAPI/UI/Controls/InputField.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/VertexHelper.h"

#include <algorithm>
#include <cmath>

namespace MirelEngine::UI
{
namespace
{
using Mirel::ScriptRuntime::New;
using System::String;

// The length is passed along with the units, so the managed string doesn't depend on a terminator.
Ref<String> FromUnits(const std::u16string& units)
{
    return String::NewUTF16(units.data(), int32_t(units.size()));
}

// Makes a native copy, so the result stays valid when m_Text is replaced during an edit. Null
// gives empty text.
std::u16string Units(const Ref<String>& text)
{
    if (text.IsNull())
        return {};
    return std::u16string(text->GetChars(), size_t(text->GetLength()));
}

// Null matches nothing, not even empty text. Store relies on this to replace a null m_Text with a
// real empty string.
bool SameText(const Ref<String>& a, const std::u16string& b)
{
    return !a.IsNull() && std::u16string_view(a->GetChars(), size_t(a->GetLength())) == b;
}

// The platforms whose on-screen keyboard can show the text line itself.
bool IsPhonePlatform(int32_t platform)
{
    return platform == 8 || platform == 11 || platform == 22 || platform == 23 || platform == 31;
}

// Clamping comes first because converting an out-of-range float to uint8_t is undefined in C++.
// The product is truncated, not rounded: 0.5 gives 127.5 and so 127, while 1.2 is clamped and
// gives 255.
uint8_t Channel(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

Color32 Bytes(const Color& c)
{
    return Color32{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// A view of a generator's current layout; the lists stay the generator's.
TextLayoutView LayoutOf(const Ref<TextGenerator>& generator)
{
    // The view points into the generator's own lists, so use it at once and don't keep it across
    // another Populate. A null generator gives an empty view, which the layout helpers then
    // receive.
    TextLayoutView view;
    if (generator.IsNull())
        return view;
    auto characters = generator->get_characterList();
    auto lines = generator->get_lineList();
    view.characters = {characters->begin(), size_t(characters->get_Count())};
    view.lines = {lines->begin(), size_t(lines->get_Count())};
    view.visibleCharacterCount = generator->get_visibleCharacterCount();
    const Rect extents = generator->get_rectExtents();
    view.extents = Vector2{extents.RectGetWidth(), extents.RectGetHeight()};
    return view;
}

} // namespace

// Both strings and both events start non-null, so code that reads the text length or invokes a
// listener has an object to work with before anything is assigned.
InputField::InputField()
{
    m_OnEndEdit = New<TextEvent>();
    m_OnValueChanged = New<TextEvent>();
    m_Text = String::New("");
    m_TextAtFocus = String::New("");
    m_EventScratch = New<Event>();
}

// --- Content ----------------------------------------------------------------------------------

int32_t InputField::CompositionLength()
{
    Ref<String> composition = Input::get_compositionString();
    return composition.IsNull() ? 0 : composition->GetLength();
}

std::u16string InputField::TextUnits()
{
    return Units(m_Text);
}

// Copies everything an edit depends on into a plain value that can be changed without touching the
// field. Changes to it are lost unless Store is called.
TextEditState InputField::EditState()
{
    TextEditState state;
    state.text = TextUnits();
    state.anchor = m_CaretAnchor;
    state.focus = m_CaretFocus;
    state.compositionLength = CompositionLength();
    state.characterLimit = m_CharacterLimit;
    state.readOnly = m_ReadOnly;
    return state;
}

// Writes back text and caret ends but raises no event and refreshes no label; both are up to the
// caller. The string is replaced only when its content differs, so pure caret moves allocate no
// new string.
void InputField::Store(const TextEditState& state)
{
    if (!SameText(m_Text, state.text))
        m_Text = FromUnits(state.text);
    m_CaretAnchor = state.anchor;
    m_CaretFocus = state.focus;
}

bool InputField::KeyboardSupported()
{
    return TouchScreenKeyboard::TouchScreenKeyboardIsSupported();
}

// Applies the built-in validation mode to one character. With no mode set, or while the component
// is disabled, the character comes back unchanged.
char16_t InputField::Validate(Ref<String> text, int32_t pos, char16_t ch)
{
    if (m_Validation == ValidationMode::None || !get_enabled())
        return ch;
    const std::u16string units = Units(text);
    return ValidateCharacter(m_Validation, units, pos, ch, get_selectionAnchor(), get_selectionFocus());
}

// Decides what becomes of one character: a custom callback wins over the validation mode, and the
// two are never combined. The result may be a different character, and 0 means the character is
// dropped.
char16_t InputField::Filter(const std::u16string& text, int32_t index, char16_t ch)
{
    if (!m_OnValidateInput.IsNull())
        return m_OnValidateInput->Invoke(FromUnits(text), index, ch);
    if (m_Validation != ValidationMode::None)
        return Validate(FromUnits(text), index, ch);
    return ch;
}

void InputField::UIInputFieldSetText(Ref<String> value)
{
    // Null is an error here, unlike empty text, and throws before any state changes.
    if (value.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    // Equal text ends here without an event, so a listener that sets the same text again doesn't
    // start another round.
    if (String::Equals(m_Text, value))
        return;
    const std::u16string units = Units(value);
    if (HasFilter())
    {
        // The field is emptied and both caret ends set to the incoming length before filtering, so
        // a callback that reads the field during the filter sees neither the old text nor the old
        // caret.
        m_Text = String::New("");
        m_CaretAnchor = m_CaretFocus = value->GetLength();
        m_Text = FromUnits(FilterContent(units, m_CharacterLimit, [this](std::u16string_view text, int32_t index,
                                                                         char16_t ch) {
            return Filter(std::u16string(text), index, ch);
        }));
    }
    else
    {
        // Without a filter the limit is a plain cut: with a limit of 5, a text of 8 units keeps
        // its first 5. A limit of 0 means no limit.
        m_Text = m_CharacterLimit > 0 && value->GetLength() > m_CharacterLimit
                     ? FromUnits(units.substr(0, size_t(m_CharacterLimit)))
                     : value;
    }
    // Keeps an open on-screen keyboard in step; otherwise LateUpdate would see a difference and
    // read the old text back in.
    if (!m_Keyboard.IsNull())
        m_Keyboard->set_text(m_Text);
    // Filtering or cutting can leave the caret past the end. If 2 of 3 characters were kept, both
    // ends move from 3 to 2.
    if (m_CaretAnchor > m_Text->GetLength())
        m_CaretAnchor = m_CaretFocus = m_Text->GetLength();
    SendValueChanged();
    RefreshLabel();
}

// Lets the preset rewrite the four settings it governs. They are assigned directly because the
// public setters would call SetCustom or SetCustomUnless and could switch the preset to Custom
// while it is being applied.
void InputField::EnforcePreset()
{
    PresetFields fields{m_LineMode, m_InputType, m_KeyboardType, m_Validation};
    ApplyContentPreset(m_ContentPreset, fields);
    m_LineMode = fields.lineMode;
    m_InputType = fields.inputType;
    m_KeyboardType = fields.keyboardType;
    m_Validation = fields.validation;
}

void InputField::SetCustom()
{
    set_contentPreset(ContentPreset::Custom);
}

// Moves the preset to Custom after a single setting was changed by hand, except for the presets
// listed, which allow that setting to vary.
void InputField::SetCustomUnless(std::initializer_list<ContentPreset> presets)
{
    if (m_ContentPreset == ContentPreset::Custom)
        return;
    for (ContentPreset preset : presets)
        if (preset == m_ContentPreset)
            return;
    set_contentPreset(ContentPreset::Custom);
}

void InputField::set_contentPreset(ContentPreset value)
{
    if (UISetValueIfChanged(m_ContentPreset, value))
        EnforcePreset();
}

void InputField::set_lineMode(LineMode value)
{
    // Line mode is left free by these two presets, so changing it under them keeps the preset.
    // Under another preset the field becomes Custom.
    if (UISetValueIfChanged(m_LineMode, value))
        SetCustomUnless({ContentPreset::Standard, ContentPreset::Autocorrected});
}

void InputField::set_inputType(InputType value)
{
    if (UISetValueIfChanged(m_InputType, value))
        SetCustom();
}

void InputField::set_keyboardType(KeyboardType value)
{
    if (UISetValueIfChanged(m_KeyboardType, value))
        SetCustom();
}

void InputField::set_validation(ValidationMode value)
{
    if (UISetValueIfChanged(m_Validation, value))
        SetCustom();
}

void InputField::set_characterLimit(int32_t value)
{
    // Negative limits become 0, which the length checks treat as unlimited. Text already held
    // isn't shortened here; the limit applies to later edits.
    if (UISetValueIfChanged(m_CharacterLimit, std::max(0, value)))
        RefreshLabel();
}

void InputField::set_asteriskChar(char16_t value)
{
    if (UISetValueIfChanged(m_AsteriskChar, value))
        RefreshLabel();
}

// Off the phone platforms the stored choice is ignored and the result is true. UpdateCaretGeometry
// draws the field's own caret only when this is true.
bool InputField::get_hideMobileInput()
{
    return IsPhonePlatform(int32_t(Application::get_platform())) ? m_HideMobileInput : true;
}

// A routine already running reads the rate again each frame, so it needs no restart. StartBlinking
// matters when none is running, for instance after the rate was 0.
void InputField::set_caretBlinkRate(float value)
{
    if (UISetValueIfChanged(m_CaretBlinkRate, value) && m_Focused)
        StartBlinking();
}

void InputField::set_caretWidth(int32_t value)
{
    if (UISetValueIfChanged(m_CaretWidth, value))
        MarkCaretDirty();
}

// Without a custom colour the caret follows the label's colour, so a label must be set in that
// case.
Color InputField::get_caretColor()
{
    return m_UseCustomCaretColor ? m_CaretColor : m_TextComponent->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (UISetColorIfChanged(m_CaretColor, value))
        MarkCaretDirty();
}

void InputField::set_useCustomCaretColor(bool value)
{
    if (m_UseCustomCaretColor == value)
        return;
    m_UseCustomCaretColor = value;
    MarkCaretDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (UISetColorIfChanged(m_SelectionColor, value))
        MarkCaretDirty();
}

// Puts both ends on one index, which clears the selection. Like the setters it uses, it does
// nothing while an input method is composing.
void InputField::set_caretIndex(int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

// Ignored during composition, as the composed text is inserted at the anchor and moving it would
// shift that text under the user.
void InputField::set_selectionAnchor(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretAnchor = value;
    ClampIndex();
}

void InputField::set_selectionFocus(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretFocus = value;
    ClampIndex();
}

// Forces both ends into 0 to the text length, the end itself included. For a text of 5, an index
// of 9 becomes 5 and -2 becomes 0.
void InputField::ClampIndex()
{
    const int32_t length = m_Text.IsNull() ? 0 : m_Text->GetLength();
    m_CaretAnchor = std::clamp(m_CaretAnchor, 0, length);
    m_CaretFocus = std::clamp(m_CaretFocus, 0, length);
}

Ref<String> InputField::get_clipboard()
{
    return GUIUtility::get_systemCopyBuffer();
}

void InputField::set_clipboard(Ref<String> value)
{
    GUIUtility::set_systemCopyBuffer(value);
}

// This generator lays out the full text, unlike the label's cached one, which holds only the
// visible part. Indices taken from it therefore need no m_VisibleStart added.
Ref<TextGenerator> InputField::get_layoutGenerator()
{
    if (m_LayoutGenerator.IsNull())
        m_LayoutGenerator = New<TextGenerator>();
    return m_LayoutGenerator;
}

// Created on demand because OnDisable destroys the mesh; the next caret update after enabling
// makes a new one.
Ref<Mesh> InputField::get_caretMesh()
{
    if (m_CaretMesh.IsNull())
        m_CaretMesh = New<Mesh>();
    return m_CaretMesh;
}

// The state is stored even when no character went in, so whatever else the attempt changed in it
// is kept. Listeners are called only for a real insertion, and the label is left to the caller.
void InputField::InsertChar(char16_t c)
{
    TextEditState state = EditState();
    const bool inserted = state.InsertChar(c);
    Store(state);
    if (inserted)
        SendValueChanged();
}

void InputField::AppendChar(char16_t input)
{
    // With an on-screen keyboard the typed text arrives as a whole in LateUpdate, so single
    // characters are refused here to keep them from being entered twice.
    if (m_ReadOnly || KeyboardSupported())
        return;
    const char16_t c = HasFilter() ? Filter(TextUnits(), get_selectionAnchor(), input) : input;
    if (c != 0)
        InsertChar(c);
}

// Enters text one character at a time, so each passes the filter and sees the result of the ones
// before it. Every character inserted raises its own value-changed event: pasting "abc" can raise
// three.
void InputField::AppendString(Ref<String> input)
{
    if (m_ReadOnly || KeyboardSupported() || input.IsNull())
        return;
    const std::u16string units = Units(input);
    // Control characters below the space are skipped except tab, line feed and carriage return.
    for (char16_t c : units)
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            AppendChar(c);
}

// Changes the text without an event or a label refresh, so the cut command in ProcessKey does both
// itself.
void InputField::DeleteSelection()
{
    TextEditState state = EditState();
    if (state.DeleteSelection())
        Store(state);
}

// Returns before the event when the edit state reports no change, for example so that listeners
// aren't called for a key that removed nothing.
void InputField::Backspace()
{
    TextEditState state = EditState();
    if (!state.Backspace())
        return;
    Store(state);
    SendValueChanged();
    RefreshLabel();
}

void InputField::DeleteForward()
{
    TextEditState state = EditState();
    if (!state.DeleteForward())
        return;
    Store(state);
    SendValueChanged();
    RefreshLabel();
}

Ref<String> InputField::SelectedText()
{
    return FromUnits(EditState().SelectedText());
}

// Tells whether a typed character may enter the text. Tab and line feed are accepted before the
// font is asked, since they need no glyph; other characters must exist in the label's font, so
// nothing else passes without a label and a font.
bool InputField::IsPrintable(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    if (m_TextComponent.IsNull())
        return false;
    Ref<Font> font = m_TextComponent->get_font();
    return !font.IsNull() && font->HasCharacter(c);
}

void InputField::SendValueChanged()
{
    if (!m_OnValueChanged.IsNull())
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::SendEndEdit()
{
    if (!m_OnEndEdit.IsNull())
        m_OnEndEdit->Invoke(m_Text);
}

// Turns a screen point into the label's local space. An overlay canvas has no camera in between,
// so the point is transformed directly; otherwise a camera ray is intersected with the label's
// plane. Needs a label; with no canvas the point comes back unchanged.
Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Ref<Canvas> canvas = m_TextComponent->get_canvas();
    if (canvas.IsNull())
        return screen;
    Ref<Transform> label = m_TextComponent->get_transform();
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
    {
        const Vector3 local = label->InverseTransformPoint(Vector3{screen.x, screen.y, 0.0f});
        return Vector2{local.x, local.y};
    }
    Ref<Camera> camera = canvas->get_worldCamera();
    if (camera.IsNull())
        return Vector2{0.0f, 0.0f};
    const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0.0f});
    const Vector3 normal = label->TransformDirection(Vector3{0.0f, 0.0f, 1.0f});
    const float facing = Vector3Dot(ray.m_Direction, normal);
    // A ray parallel to the label's plane never meets it, and the division below would be by zero.
    if (facing == 0.0f)
        return Vector2{0.0f, 0.0f};
    // Distance along the ray to the plane. With the origin at 0, the direction along z and the
    // label at z = 10 facing along z, the dot product is 10, facing is 1 and the distance is 10.
    const float distance = Vector3Dot(label->get_position() - ray.m_Origin, normal) / facing;
    const Vector3 local = label->InverseTransformPoint(ray.RayGetPoint(distance));
    return Vector2{local.x, local.y};
}

// --- Focus and the on-screen keyboard --------------------------------------------------------

void InputField::Activate()
{
    if (m_TextComponent.IsNull() || m_TextComponent->get_font().IsNull() || !IsActive() || !IsInteractable())
        return;
    // A field that is already being edited but whose keyboard was put away gets the same keyboard
    // back, loaded with the current text.
    if (m_Focused && !m_Keyboard.IsNull() && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    // Only a request: LateUpdate does the work, so activation doesn't run in the middle of the
    // selection or pointer event that asked for it.
    m_ActivatePending = true;
}

void InputField::ActivateNow()
{
    // Without an event system the field can't hold the selection. LateUpdate clears the request
    // all the same, so activation isn't tried again until asked for.
    Ref<EventSystems::EventSystem> events = EventSystems::EventSystem::get_current();
    if (events.IsNull())
        return;
    if (!EngineObjectEquals(events->get_currentSelectedGameObject(), get_gameObject()))
        events->SetSelectedGameObject(get_gameObject());
    if (KeyboardSupported())
    {
        if (Input::InputTouchSupported())
            TouchScreenKeyboard::set_hideInput(get_hideMobileInput());
        const bool password = m_InputType == InputType::Password;
        m_Keyboard = TouchScreenKeyboard::TouchScreenKeyboardOpen(
            m_Text, m_KeyboardType, !password && m_InputType == InputType::AutoCorrect, get_multiLine(), password,
            false, String::New(""));
        // With an on-screen keyboard the caret goes to the end of the text; the other branch
        // selects everything, so the first key typed replaces it.
        MoveToEnd(false);
    }
    else
    {
        Input::set_imeCompositionMode(IMECompositionMode::On);
        SelectAll();
    }
    m_Focused = true;
    // Kept for cancelling: Deactivate puts this text back when m_Cancelled is set. Both outcome
    // flags are cleared so that the last edit's result doesn't leak into this one.
    m_TextAtFocus = m_Text;
    m_Cancelled = false;
    m_Submitted = false;
    ShowCaret();
    RefreshLabel();
}

// Ends editing. The check on m_Focused makes repeated calls harmless, which matters because
// OnDeselect, OnDisable and a finishing key all lead here.
void InputField::Deactivate()
{
    if (!m_Focused)
        return;
    m_PressTransitionDone = false;
    // Cleared before the text is restored, so the RefreshLabel this causes treats the field as
    // unfocused and resets the visible window to the start.
    m_Focused = false;
    if (!m_Placeholder.IsNull())
        m_Placeholder->set_enabled(String::IsNullOrEmpty(m_Text));
    if (!m_TextComponent.IsNull() && IsInteractable())
    {
        // Comes before the keyboard is released and before SendEndEdit, so end-edit listeners
        // receive the restored text and not the abandoned one.
        if (m_Cancelled)
            UIInputFieldSetText(m_TextAtFocus);
        if (!m_Keyboard.IsNull())
        {
            m_Keyboard->set_active(false);
            m_Keyboard = nullptr;
        }
        m_CaretAnchor = m_CaretFocus = 0;
        SendEndEdit();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    MarkCaretDirty();
}

// Shows the caret at once and restarts the blink phase. RefreshLabel calls this for non-empty
// text, which keeps the caret solid while someone is typing.
void InputField::ShowCaret()
{
    if (!m_Focused)
        return;
    m_CaretShown = true;
    m_BlinkStart = Time::get_unscaledTime();
    StartBlinking();
}

void InputField::StartBlinking()
{
    if (!m_Focused)
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        // A non-null handle means a routine is running, so a second one is never started beside
        // it. The routine clears the handle as it ends.
        if (m_BlinkRoutine.IsNull())
            m_BlinkRoutine = StartCoroutine(BlinkRoutine());
    }
    else
    {
        m_CaretShown = true;
    }
}

// Toggles the caret once per period until focus is lost or the rate drops to 0. The local
// reference keeps the field alive while the routine is suspended.
Ref<InputField::Enumerator> InputField::BlinkRoutine()
{
    Ref<InputField> self(this);
    self->m_CaretShown = true;
    // Yielding before the loop keeps the routine from reaching its last line, which clears the
    // handle, before StartBlinking has stored that handle.
    co_yield nullptr;
    while (self->m_Focused && self->m_CaretBlinkRate > 0.0f)
    {
        // The caret is on for the first half of each period. At a rate of 2 the period is 0.5 s:
        // shown for 0.25 s, then hidden for 0.25 s. Unscaled time keeps it blinking when game time
        // is paused.
        const float period = 1.0f / self->m_CaretBlinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - self->m_BlinkStart, period) < period * 0.5f;
        if (on != self->m_CaretShown)
        {
            self->m_CaretShown = on;
            // A selection is drawn as highlight quads that don't depend on m_CaretShown, so no
            // rebuild is needed for it.
            if (!self->HasSelection())
                self->MarkCaretDirty();
        }
        co_yield nullptr;
    }
    self->m_BlinkRoutine = nullptr;
}

void InputField::LateUpdate()
{
    if (m_ActivatePending)
    {
        // Cleared after the start: selecting the control during it asks for activation again.
        const bool start = !m_Focused;
        if (start)
            ActivateNow();
        m_ActivatePending = false;
        if (start)
            return;
    }
    // From here on the on-screen keyboard is polled. Elsewhere the keys arrive through
    // OnUpdateSelected.
    if (!KeyboardSupported() || !m_Focused)
        return;
    MatchCaretRectToText();
    // The keyboard was closed from outside. Its last text is taken over first, then the outcome is
    // recorded, and only then is the field deselected, because Deactivate reads m_Cancelled to
    // decide whether to restore the old text.
    if (m_Keyboard.IsNull() || !m_Keyboard->get_active())
    {
        if (!m_Keyboard.IsNull())
        {
            if (!m_ReadOnly)
                UIInputFieldSetText(m_Keyboard->get_text());
            if (m_Keyboard->get_wasCanceled())
                m_Cancelled = true;
            else if (m_Keyboard->get_wasSubmitted())
                m_Submitted = true;
        }
        OnDeselect(nullptr);
        return;
    }
    Ref<String> typed = m_Keyboard->get_text();
    if (!String::Equals(typed, m_Text))
    {
        if (m_ReadOnly)
        {
            // A read-only field pushes its own text back to the keyboard, undoing what was typed
            // there.
            m_Keyboard->set_text(m_Text);
        }
        else
        {
            const std::u16string units = Units(typed);
            std::u16string built;
            // The whole keyboard text is filtered again from the start, each character judged
            // against what has been accepted before it. Carriage return and code 3 count as line
            // feeds.
            for (char16_t c : units)
            {
                if (c == u'\r' || c == 3)
                    c = u'\n';
                if (!m_OnValidateInput.IsNull())
                    c = m_OnValidateInput->Invoke(FromUnits(built), int32_t(built.size()), c);
                else if (m_Validation != ValidationMode::None)
                    c = Validate(FromUnits(built), int32_t(built.size()), c);
                // Tested after the filter, so a filter that drops or replaces the line feed also
                // prevents the submit. Whatever followed the line feed is left out of the text.
                if (m_LineMode == LineMode::MultiLineSubmit && c == u'\n')
                {
                    m_Text = FromUnits(built);
                    m_Keyboard->set_text(m_Text);
                    m_Submitted = true;
                    OnDeselect(nullptr);
                    return;
                }
                if (c != 0)
                    built.push_back(c);
            }
            // The limit counts accepted characters, not typed ones: with a limit of 5, nine typed
            // characters of which seven pass end up as the first five of those seven.
            if (m_CharacterLimit > 0 && int32_t(built.size()) > m_CharacterLimit)
                built.resize(size_t(m_CharacterLimit));
            m_Text = FromUnits(built);
            m_CaretFocus = m_CaretAnchor = m_Text->GetLength();
            // The keyboard is written to only when filtering or the limit changed something, so
            // ordinary typing doesn't disturb it.
            if (!String::Equals(m_Text, typed))
                m_Keyboard->set_text(m_Text);
            SendValueChanged();
            RefreshLabel();
        }
    }
    // A finished keyboard ends the edit after its last text was taken over above. The flags must
    // be set before OnDeselect for the same reason as in the closed case.
    if (m_Keyboard->get_done())
    {
        if (m_Keyboard->get_wasCanceled())
            m_Cancelled = true;
        else if (m_Keyboard->get_wasSubmitted())
            m_Submitted = true;
        OnDeselect(nullptr);
    }
}

// --- Keys ------------------------------------------------------------------------------------

void InputField::OnUpdateSelected(Ref<SystemEventData> eventData)
{
    // Events stay in the queue while the field isn't being edited.
    if (!m_Focused)
        return;
    bool consumed = false;
    // Drains the queued events through one reused object. A key that finishes the edit stops the
    // loop, so later events aren't applied to a field that has just been closed.
    while (Event::PopEvent(m_EventScratch))
    {
        if (m_EventScratch->get_rawType() == Event::kKeyDown)
        {
            consumed = true;
            if (ProcessKey(m_EventScratch) == EditResult::Finish)
            {
                Deactivate();
                break;
            }
        }
        const int32_t type = m_EventScratch->get_type();
        if ((type == Event::kValidateCommand || type == Event::kExecuteCommand) &&
            String::Equals(m_EventScratch->get_commandName(), String::New(kSelectAllCommand)))
        {
            SelectAll();
            consumed = true;
        }
    }
    // One refresh covers all the keys handled in this call, which is why most caret moves don't
    // refresh the label themselves.
    if (consumed)
        RefreshLabel();
    if (!eventData.IsNull())
        eventData->Use();
}

// Applies one key press. Editing and movement keys return straight away; shortcuts need the
// modifier without shift or alt; what is left falls through to the character handling at the end.
// Finish tells OnUpdateSelected to end the edit.
EditResult InputField::ProcessKey(Ref<Event> e)
{
    const int32_t modifiers = e->get_modifiers();
    const int32_t platform = int32_t(Application::get_platform());
    // Chooses which modifier drives shortcuts and word moves: the command key on these platforms,
    // control on the others.
    const bool commandPlatform = platform == 0 || platform == 1 || platform == 3;
    const bool ctrl = (modifiers & (commandPlatform ? Event::kCommand : Event::kControl)) != 0;
    const bool shift = (modifiers & Event::kShift) != 0;
    const bool alt = (modifiers & Event::kAlt) != 0;
    const bool ctrlOnly = ctrl && !alt && !shift;
    const bool password = m_InputType == InputType::Password;

    switch (int32_t(e->get_keyCode()))
    {
    case 8: Backspace(); return EditResult::Continue;
    case 127: DeleteForward(); return EditResult::Continue;
    case 13:
    case 271:
        // In every line mode but MultiLineNewline this submits. In that mode the break leads on to
        // the character code below, which enters a line feed.
        if (m_LineMode != LineMode::MultiLineNewline)
        {
            m_Submitted = true;
            return EditResult::Finish;
        }
        break;
    case 27: m_Cancelled = true; return EditResult::Finish;
    case 273: MoveCaretUp(shift, true); return EditResult::Continue;
    case 274: MoveCaretDown(shift, true); return EditResult::Continue;
    case 275: MoveCaretRight(shift, ctrl); return EditResult::Continue;
    case 276: MoveCaretLeft(shift, ctrl); return EditResult::Continue;
    case 278: MoveToStart(shift); return EditResult::Continue;
    case 279: MoveToEnd(shift); return EditResult::Continue;
    case 97:
        if (ctrlOnly)
        {
            SelectAll();
            return EditResult::Continue;
        }
        break;
    case 99:
        if (ctrlOnly)
        {
            // A password never leaves the field.
            set_clipboard(password ? String::New("") : SelectedText());
            return EditResult::Continue;
        }
        break;
    case 118:
        if (ctrlOnly)
        {
            AppendString(get_clipboard());
            return EditResult::Continue;
        }
        break;
    case 120:
        if (ctrlOnly)
        {
            // The selection must be read before DeleteSelection removes it. That method is silent,
            // so the event and the refresh follow here.
            set_clipboard(password ? String::New("") : SelectedText());
            DeleteSelection();
            SendValueChanged();
            RefreshLabel();
            return EditResult::Continue;
        }
        break;
    default: break;
    }

    char16_t c = e->get_character();
    // A single-line field swallows tabs and line breaks before they can reach AppendChar.
    if (!get_multiLine() && (c == u'\t' || c == u'\n' || c == u'\r'))
        return EditResult::Continue;
    if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsPrintable(c))
        AppendChar(c);
    // While an input method composes, keys can arrive without a character. The text is unchanged
    // then, but the label has to show the new composition.
    if (c == 0 && CompositionLength() > 0)
        RefreshLabel();
    return EditResult::Continue;
}

// --- Caret movement --------------------------------------------------------------------------

void InputField::SelectAll()
{
    TextEditState state = EditState();
    state.SelectAll();
    Store(state);
}

void InputField::MoveToStart(bool shift)
{
    TextEditState state = EditState();
    state.MoveToStart(shift);
    Store(state);
    RefreshLabel();
}

void InputField::MoveToEnd(bool shift)
{
    TextEditState state = EditState();
    state.MoveToEnd(shift);
    Store(state);
    RefreshLabel();
}

// Like its right-hand counterpart this moves the caret without a refresh, so callers such as
// DragScrollRoutine follow it with RefreshLabel.
void InputField::MoveCaretLeft(bool shift, bool word)
{
    TextEditState state = EditState();
    state.MoveLeft(shift, word);
    Store(state);
}

void InputField::MoveCaretRight(bool shift, bool word)
{
    TextEditState state = EditState();
    state.MoveRight(shift, word);
    Store(state);
}

// Works on the full-text layout that RefreshLabel filled last, so both the index passed in and the
// result count from the start of the whole text.
int32_t InputField::LineUpIndex(int32_t index, bool toFirst)
{
    return UI::LineUpIndex(LayoutOf(m_LayoutGenerator), index, toFirst);
}

int32_t InputField::LineDownIndex(int32_t index, bool toLast)
{
    return UI::LineDownIndex(LayoutOf(m_LayoutGenerator), index, toLast, m_Text->GetLength());
}

// Without shift, a selection first collapses to its lower end and the move starts there: with 4 to
// 9 selected, up starts from 4. A single-line field has no line above, so the caret goes to 0.
// With shift the anchor stays and the selection grows.
void InputField::MoveCaretUp(bool shift, bool toFirst)
{
    TextEditState state = EditState();
    if (state.HasSelection() && !shift)
        state.SetBoth(std::min(state.AnchorIndex(), state.FocusIndex()));
    const int32_t p = get_multiLine() ? LineUpIndex(state.FocusIndex(), toFirst) : 0;
    if (!shift)
        state.SetAnchorIndex(p);
    state.SetFocusIndex(p);
    Store(state);
}

// The mirror of MoveCaretUp: a selection of 4 to 9 collapses to 9 before moving, and a single-line
// field goes to the end of the text.
void InputField::MoveCaretDown(bool shift, bool toLast)
{
    TextEditState state = EditState();
    if (state.HasSelection() && !shift)
        state.SetBoth(std::max(state.AnchorIndex(), state.FocusIndex()));
    const int32_t p = get_multiLine() ? LineDownIndex(state.FocusIndex(), toLast) : state.Length();
    state.SetFocusIndex(p);
    if (!shift)
        state.SetAnchorIndex(p);
    Store(state);
}

// --- Pointer selection -----------------------------------------------------------------------

bool InputField::CanDragSelect(Ref<PointerEventData> eventData)
{
    return IsActive() && IsInteractable() && !eventData.IsNull() &&
           eventData->button == EventSystems::PointerButton::Left && !m_TextComponent.IsNull() &&
           m_Keyboard.IsNull();
}

// The label's generator holds only the visible part, so the result counts from m_VisibleStart and
// callers must add that.
int32_t InputField::CharacterIndexAtPosition(Vector2 position)
{
    return UI::CharacterIndexAtPosition(LayoutOf(m_TextComponent->get_cachedTextGenerator()), position,
                                        get_multiLine(), m_TextComponent->get_pixelsPerUnit());
}

void InputField::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (!CanDragSelect(eventData))
        return;
    if (Ref<EventSystems::EventSystem> events = EventSystems::EventSystem::get_current(); !events.IsNull())
        events->SetSelectedGameObject(get_gameObject(), eventData);
    // Read before the press is processed further: a press that merely brings focus leaves the
    // caret alone, and only a press on a field already being edited places it.
    const bool wasFocused = m_Focused;
    Selectable::OnPointerDown(eventData);
    // The keyboard isn't up, so the press is used to bring it up by way of OnSelect, and the caret
    // isn't placed.
    if (KeyboardSupported() && (m_Keyboard.IsNull() || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    if (wasFocused)
    {
        Vector2 local{};
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->get_rectTransform(),
                                                                 eventData->get_position(),
                                                                 eventData->get_pressEventCamera(), local);
        // With the visible window starting at 10 and the third visible position hit, the index is
        // 3 + 10 = 13 in the full text.
        const int32_t index = CharacterIndexAtPosition(local) + m_VisibleStart;
        TextEditState state = EditState();
        state.SetBoth(index);
        Store(state);
    }
    RefreshLabel();
    eventData->Use();
}

void InputField::OnBeginDrag(Ref<PointerEventData> eventData)
{
    if (CanDragSelect(eventData))
        m_Dragging = true;
}

void InputField::OnEndDrag(Ref<PointerEventData> eventData)
{
    if (CanDragSelect(eventData))
        m_Dragging = false;
}

void InputField::OnDrag(Ref<PointerEventData> eventData)
{
    if (!CanDragSelect(eventData))
        return;
    Ref<RectTransform> rect = m_TextComponent->get_rectTransform();
    Vector2 local{};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData->get_position(),
                                                             eventData->get_pressEventCamera(), local);
    TextEditState state = EditState();
    // Only the focus end follows the pointer. The anchor stays where the press put it, and the
    // span between them is the selection.
    state.SetFocusIndex(CharacterIndexAtPosition(local) + m_VisibleStart);
    Store(state);
    MarkCaretDirty();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(rect, eventData->get_position(),
                                                                        eventData->get_pressEventCamera());
    // A pointer held still outside the label sends no drag events, so a routine keeps the
    // selection moving. The handle check limits this to one routine at a time.
    if (m_DragOutside && m_DragRoutine.IsNull())
        m_DragRoutine = StartCoroutine(DragScrollRoutine(eventData));
    eventData->Use();
}

// Extends the selection step by step while the drag stays outside the label: by lines in a
// multi-line field, by characters otherwise. It reads the position from the same event data on
// each pass, and ends once the drag stops or comes back inside.
Ref<InputField::Enumerator> InputField::DragScrollRoutine(Ref<PointerEventData> eventData)
{
    Ref<InputField> self(this);
    while (self->m_Dragging && self->m_DragOutside)
    {
        Ref<RectTransform> rect = self->m_TextComponent->get_rectTransform();
        Vector2 local{};
        RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData->get_position(),
                                                                 eventData->get_pressEventCamera(), local);
        const Rect r = rect->get_rect();
        if (self->get_multiLine())
        {
            if (local.y > r.RectGetYMax())
                self->MoveCaretUp(true, true);
            else if (local.y < r.RectGetYMin())
                self->MoveCaretDown(true, true);
        }
        else
        {
            if (local.x < r.RectGetXMin())
                self->MoveCaretLeft(true, false);
            else if (local.x > r.RectGetXMax())
                self->MoveCaretRight(true, false);
        }
        self->RefreshLabel();
        // The wait sets the scroll speed: at most about 10 lines or 20 characters a second.
        co_yield New<WaitForSeconds>(self->get_multiLine() ? 0.1f : 0.05f);
    }
    // Cleared so that OnDrag can start a new routine the next time the pointer leaves the label.
    self->m_DragRoutine = nullptr;
}

// --- Selection and submit --------------------------------------------------------------------

void InputField::OnSelect(Ref<SystemEventData> eventData)
{
    Selectable::OnSelect(eventData);
    // On this one platform selecting the field doesn't start editing; a click or a submit does.
    if (int32_t(Application::get_platform()) != 31)
        Activate();
}

// Editing is closed before the base class handles the deselection, so end-edit listeners run
// first.
void InputField::OnDeselect(Ref<SystemEventData> eventData)
{
    Deactivate();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (!eventData.IsNull() && eventData->button == EventSystems::PointerButton::Left)
        Activate();
}

void InputField::OnSubmit(Ref<SystemEventData> eventData)
{
    (void)eventData;
    // A submit that reaches a field already being edited is ignored, so it can't request a second
    // activation.
    if (IsActive() && IsInteractable() && !m_Focused)
        m_ActivatePending = true;
}

// Lets the pressed look through once per edit. After that, whatever state is asked for is shown as
// Highlighted until Deactivate clears the flag, so the control doesn't flicker with each press
// while typing.
void InputField::ApplyStateTransition(SelectionState state, bool instant)
{
    if (m_PressTransitionDone)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_PressTransitionDone = true;
    Selectable::ApplyStateTransition(state, instant);
}

// --- Enable and disable ----------------------------------------------------------------------

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Text.IsNull())
        m_Text = String::New("");
    m_VisibleStart = 0;
    m_VisibleEnd = m_Text->GetLength();
    if (!m_CaretRenderer.IsNull())
        m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Texture2D::get_whiteTexture());
    if (!m_TextComponent.IsNull())
    {
        // Each callback is created once and kept, because OnDisable has to unregister the same
        // object that was registered here.
        if (m_MarkCaretDirtyCallback.IsNull())
            m_MarkCaretDirtyCallback = Callback::Bind<&InputField::MarkCaretDirty>(Ref<InputField>(this));
        if (m_RefreshLabelCallback.IsNull())
            m_RefreshLabelCallback = Callback::Bind<&InputField::RefreshLabel>(Ref<InputField>(this));
        m_TextComponent->RegisterDirtyVerticesCallback(m_MarkCaretDirtyCallback);
        m_TextComponent->RegisterDirtyVerticesCallback(m_RefreshLabelCallback);
        RefreshLabel();
    }
}

void InputField::OnDisable()
{
    // Dropping the handle lets StartBlinking start a new routine after the field is enabled again;
    // a stale one would block it.
    m_BlinkRoutine = nullptr;
    Deactivate();
    if (!m_TextComponent.IsNull())
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(m_MarkCaretDirtyCallback);
        m_TextComponent->UnregisterDirtyVerticesCallback(m_RefreshLabelCallback);
    }
    // Must follow Deactivate, whose MarkCaretDirty registers the field for a rebuild again.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<ICanvasElement>(this));
    if (!m_CaretRenderer.IsNull())
        m_CaretRenderer->Clear();
    if (!m_CaretMesh.IsNull())
    {
        Object::DestroyImmediate(m_CaretMesh, false);
        m_CaretMesh = nullptr;
    }
    Selectable::OnDisable();
}

// --- The label -------------------------------------------------------------------------------

void InputField::RefreshLabel()
{
    // Setting the label's text marks its vertices dirty, which calls this method again through the
    // registered callback. The flag breaks that loop.
    if (m_TextComponent.IsNull() || m_TextComponent->get_font().IsNull() || m_InLabelUpdate)
        return;
    m_InLabelUpdate = true;
    std::u16string full = TextUnits();
    const std::u16string composition = Units(Input::get_compositionString());
    if (!composition.empty())
    {
        // The composition is shown at the anchor without entering m_Text: "abcd" with the anchor
        // at 2 and "xy" being composed displays "abxycd".
        const size_t at = size_t(std::clamp(m_CaretAnchor, 0, int32_t(full.size())));
        full.insert(at, composition);
    }
    // Masking happens after the composition is inserted, so composed characters are hidden too.
    // The mask has the same length, which keeps caret indices valid.
    std::u16string processed =
        m_InputType == InputType::Password ? std::u16string(full.size(), m_AsteriskChar) : full;
    // Counts the composition as well, so the placeholder disappears as soon as composing starts.
    const bool empty = full.empty();
    if (!m_Placeholder.IsNull())
        m_Placeholder->set_enabled(empty);
    if (!m_Focused)
    {
        m_VisibleStart = 0;
        m_VisibleEnd = m_Text->GetLength();
    }
    if (!empty)
    {
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        TextGenerationSettings settings =
            m_TextComponent->GetGenerationSettings(Vector2{rect.RectGetWidth(), rect.RectGetHeight()});
        // Lines beyond the rect have to stay in the layout, or the visible window couldn't be
        // moved to a caret on one of them.
        settings.keepOverflowingLines = true;
        Ref<TextGenerator> generator = get_layoutGenerator();
        generator->Populate(FromUnits(processed), settings);
        FitVisibleWindow(LayoutOf(generator), get_selectionFocus(), get_multiLine(), m_VisibleStart, m_VisibleEnd);
        const int32_t length = int32_t(processed.size());
        // The window is clamped before the cut because the text may have shrunk since it was set.
        // For 20 characters and a window of 5 to 15, the label gets the 10 characters from index
        // 5.
        const int32_t start = std::clamp(m_VisibleStart, 0, length);
        const int32_t end = std::clamp(m_VisibleEnd, start, length);
        processed = processed.substr(size_t(start), size_t(end - start));
        ShowCaret();
    }
    m_TextComponent->set_text(FromUnits(processed));
    MarkCaretDirty();
    m_InLabelUpdate = false;
}

// --- The caret -------------------------------------------------------------------------------

void InputField::MarkCaretDirty()
{
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement>(this));
}

// Waits for the late pre-render step, by which time the label's layout that the caret is measured
// from has been brought up to date.
void InputField::Rebuild(CanvasUpdate update)
{
    if (update == CanvasUpdate::LatePreRender)
        UpdateCaretGeometry();
}

void InputField::UpdateCaretGeometry()
{
    if (!get_hideMobileInput())
        return;
    // The caret gets its own object beside the label, made on first need. As first sibling it is
    // drawn before the label, so a selection highlight lies behind the text.
    if (m_CaretRenderer.IsNull() && !m_TextComponent.IsNull())
    {
        Ref<GameObject> caret =
            New<GameObject>(String::Concat(get_gameObject()->get_name(), String::New(kCaretNameSuffix)));
        caret->set_hideFlags(HideFlags(52));
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent(), true);
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRect = caret->AddComponent<RectTransform>();
        m_CaretRenderer = caret->AddComponent<CanvasRenderer>();
        m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Texture2D::get_whiteTexture());
        // Keeps a layout group on the shared parent from giving the caret a slot of its own;
        // MatchCaretRectToText places it instead.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        MatchCaretRectToText();
    }
    if (m_CaretRenderer.IsNull())
        return;
    Ref<Mesh> mesh = get_caretMesh();
    FillCaretMesh(mesh);
    m_CaretRenderer->SetMesh(mesh);
}

// Makes the caret's rect identical to the label's, so positions computed in the label's space can
// be used unchanged in the caret mesh.
void InputField::MatchCaretRectToText()
{
    if (m_TextComponent.IsNull() || m_CaretRect.IsNull())
        return;
    Ref<RectTransform> text = m_TextComponent->get_rectTransform();
    Ref<RectTransform> caret = m_CaretRect;
    // Compared first so that an unchanged rect isn't written again. A property added to the copy
    // below belongs in this test too, or a change in it alone would go unnoticed.
    const bool same = caret->get_localPosition() == text->get_localPosition() &&
                      !(caret->get_localRotation() != text->get_localRotation()) &&
                      caret->get_localScale() == text->get_localScale() &&
                      caret->get_anchorMin() == text->get_anchorMin() &&
                      caret->get_anchorMax() == text->get_anchorMax() &&
                      caret->get_anchoredPosition() == text->get_anchoredPosition() &&
                      caret->get_sizeDelta() == text->get_sizeDelta() && caret->get_pivot() == text->get_pivot();
    if (same)
        return;
    caret->set_localPosition(text->get_localPosition());
    caret->set_localRotation(text->get_localRotation());
    caret->set_localScale(text->get_localScale());
    caret->set_anchorMin(text->get_anchorMin());
    caret->set_anchorMax(text->get_anchorMax());
    caret->set_anchoredPosition(text->get_anchoredPosition());
    caret->set_sizeDelta(text->get_sizeDelta());
    caret->set_pivot(text->get_pivot());
}

void InputField::FillCaretMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> builder = New<VertexHelper>();
    try
    {
        // Without focus nothing is added, and filling the mesh from an empty builder is what
        // removes the old caret or highlight.
        if (m_Focused)
        {
            const Rect r = m_TextComponent->get_rectTransform()->get_rect();
            const Vector2 pivot = Text::GetTextAnchorPivot(m_TextComponent->get_alignment());
            const float tx = std::clamp(pivot.x, 0.0f, 1.0f);
            const float ty = std::clamp(pivot.y, 0.0f, 1.0f);
            // The point of the rect that the text is aligned to. For x from -50 to 50 and a pivot
            // of 0.5 it is 0.
            const Vector2 reference{r.RectGetXMin() + (r.RectGetXMax() - r.RectGetXMin()) * tx,
                                    r.RectGetYMin() + (r.RectGetYMax() - r.RectGetYMin()) * ty};
            const Vector2 adjusted = m_TextComponent->PixelAdjustPoint(reference);
            Vector2 offset{adjusted.x - reference.x + r.RectGetWidth() * pivot.x,
                           adjusted.y - reference.y + r.RectGetHeight() * pivot.y};
            // Leaves just the sub-pixel remainder, from -0.5 up to but not including 0.5, so the
            // caret shares the text's pixel alignment. An offset of 12.75 becomes 12.75 - 13 =
            // -0.25.
            offset.x -= std::floor(offset.x + 0.5f);
            offset.y -= std::floor(offset.y + 0.5f);
            if (!HasSelection())
                BuildCaretQuad(builder, offset);
            else
                BuildSelectionQuads(builder, offset);
        }
        builder->FillMesh(mesh);
    }
    catch (...)
    {
        // The builder is disposed on the failing path as well as the normal one, and the exception
        // goes on to the caller.
        builder->Dispose();
        throw;
    }
    builder->Dispose();
}

// The four vertices are reused for every caret. BuildCaretQuad overwrites only colour and
// position, so the other attributes keep the defaults set here.
void InputField::CreateCaretQuad()
{
    m_CaretQuad = VertexArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*m_CaretQuad)[i] = UIVertex::simpleVert;
}

void InputField::BuildCaretQuad(Ref<VertexHelper> builder, Vector2 offset)
{
    if (!m_CaretShown)
        return;
    if (m_CaretQuad.IsNull())
        CreateCaretQuad();
    // Converts to an index in the visible part: an anchor of 13 with the window starting at 10
    // gives 3. An anchor left of the window counts as 0.
    const int32_t index = std::max(0, get_selectionAnchor() - m_VisibleStart);
    const Rect r = m_TextComponent->get_rectTransform()->get_rect();
    EdgeRect caret;
    // No caret rectangle for this index means nothing is drawn.
    if (!CaretRectangle(LayoutOf(m_TextComponent->get_cachedTextGenerator()), index, float(m_CaretWidth),
                        m_TextComponent->get_pixelsPerUnit(), r.RectGetXMax(), caret))
        return;
    const Color32 color = Bytes(get_caretColor());
    const Vector2 corners[4] = {{caret.left, caret.bottom}, {caret.right, caret.bottom}, {caret.right, caret.top},
                                {caret.left, caret.top}};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex& v = (*m_CaretQuad)[i];
        v.color = color;
        v.position = Vector3{corners[i].x + offset.x, corners[i].y + offset.y, 0.0f};
    }
    builder->AddUIVertexQuad(m_CaretQuad);
    Input::set_compositionCursorPos(Vector2{caret.left, float(Screen::get_height()) - caret.top});
}

void InputField::BuildSelectionQuads(Ref<VertexHelper> builder, Vector2 offset)
{
    // Both ends are made relative to the visible window and held at 0 or above. They are passed on
    // as anchor and focus, not sorted here, so a backward selection arrives with start above end.
    const int32_t start = std::max(0, get_selectionAnchor() - m_VisibleStart);
    const int32_t end = std::max(0, get_selectionFocus() - m_VisibleStart);
    const Rect r = m_TextComponent->get_rectTransform()->get_rect();
    const std::vector<EdgeRect> rects =
        SelectionRectangles(LayoutOf(m_TextComponent->get_cachedTextGenerator()), start, end,
                            m_TextComponent->get_pixelsPerUnit(), r.RectGetXMin(), r.RectGetXMax());
    UIVertex v = UIVertex::simpleVert;
    v.color = Bytes(m_SelectionColor);
    for (const EdgeRect& rect : rects)
    {
        // Each rectangle adds four vertices, so its triangles count from the current total. The
        // second rectangle starts at 4 and uses 4, 5, 6 and 6, 7, 4.
        const int32_t k = builder->get_currentVertCount();
        const Vector2 corners[4] = {{rect.left, rect.bottom}, {rect.right, rect.bottom}, {rect.right, rect.top},
                                    {rect.left, rect.top}};
        for (const Vector2& corner : corners)
        {
            v.position = Vector3{corner.x + offset.x, corner.y + offset.y, 0.0f};
            builder->AddVert(v);
        }
        builder->AddTriangle(k, k + 1, k + 2);
        builder->AddTriangle(k + 2, k + 3, k);
    }
}

} // namespace MirelEngine::UI
