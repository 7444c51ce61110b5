/*
 * Declares the text entry control and the string event it raises when its value changes and when
 * an edit ends. Saved settings come first in the class, then state that lives only for the
 * session, then the accessors, the editing operations and the label and caret work. Editing is
 * requested through Activate and begins at the following LateUpdate, so a request and its effect
 * are separate steps. Edits work on a TextEditState snapshot that Store writes back, which keeps
 * the text and both selection ends in step. Indices are stored without the input method's
 * composition, while the public selection getters add its length, so the two kinds of index must
 * not be mixed.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Controls/InputFieldContent.h"
#include "ScriptAPI/UI/Controls/InputFieldLayout.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/Text.h"

#include <cstdint>

// MirelEngine.UI.InputField ("UI/Input Field"): the text entry control. It holds validated text
// (content presets, built-in filters or a custom one, a character limit) and edits it while
// focused: on a phone through the platform's on-screen keyboard, polled once a frame; elsewhere
// through the queued key events of a hardware keyboard, with the copy buffer, word and line caret
// moves and pointer drag selection. Its text component shows the content (masked for passwords,
// with the input method's composition spliced in, cut to the window that fits), and a caret object
// behind it draws the caret or the selection, rebuilt in the late pre-render stage. A cancelled
// edit restores the text from the start of editing; the end-edit event fires in every case.
// Main thread only.
namespace MirelEngine::UI
{

// Named, non-generic type for an event with one string argument, shared by the end-edit and
// value-changed fields. It is marked serializable because both of those fields are saved with the
// component.
class TextEvent final : public SerializedEventT<Ref<System::String>>
{
    MIREL_CLASS(TextEvent, SerializedEventT<Ref<System::String>>, "MirelEngine.UI", "TextEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

// (current text, insertion index, new character) to the character to insert, 0 refusing it.
using ValidateInputHandler = Mirel::ScriptRuntime::Delegate<char16_t(Ref<System::String>, int32_t, char16_t)>;

// Only the interfaces added on top of Selectable are listed here; the select, deselect and
// pointer-down handlers further down override what Selectable already brings in. ICanvasElement is
// what lets the canvas update call Rebuild on this control.
class InputField : public Selectable,
                   public EventSystems::IUpdateSelectedHandler,
                   public EventSystems::IBeginDragHandler,
                   public EventSystems::IDragHandler,
                   public EventSystems::IEndDragHandler,
                   public EventSystems::IPointerClickHandler,
                   public EventSystems::ISubmitHandler,
                   public ICanvasElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InputField, Selectable, "MirelEngine.UI", "InputField")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Input Field", 31>)
    MIREL_IMPLEMENTS(EventSystems::IUpdateSelectedHandler)
    MIREL_IMPLEMENTS(EventSystems::IBeginDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IEndDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IPointerClickHandler)
    MIREL_IMPLEMENTS(EventSystems::ISubmitHandler)
    MIREL_IMPLEMENTS(ICanvasElement)
    using Enumerator = System::Collections::IEnumerator;
    using VertexArray = Mirel::ScriptRuntime::ManagedArray<UIVertex>;
    using Callback = Graphic::Callback;

    InputField();

    static constexpr const char* kValueChangeRenamed = "onValueChange has been renamed to onValueChanged";
    static constexpr const char* kScreenToLocalObsoleteNote =
        "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.";
    // What the caret object's name adds to the control's.
    static constexpr const char* kCaretNameSuffix = " Input Caret";
    static constexpr const char* kSelectAllCommand = "SelectAll";

    // --- Stored ---
    MIREL_FIELD_F(Ref<Text>, m_TextComponent, Mirel::ScriptRuntime::kFieldFamily, SerializeField,
                  Serialization::FormerlySerializedAs<"text">);
    MIREL_FIELD_F(Ref<Graphic>, m_Placeholder, Mirel::ScriptRuntime::kFieldFamily, SerializeField);
    // The field macro ends in a bare member declaration, so whatever follows its closing
    // parenthesis is an ordinary default member initializer. That is why some fields continue with
    // an equals sign and others with a braced value.
    MIREL_FIELD_F(ContentPreset, m_ContentPreset, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) =
        ContentPreset::Standard;
    // The former name lets data saved under "inputType" still load into this field. Renaming a
    // saved field here means adding its current name as a further FormerlySerializedAs, or
    // existing scenes lose the value.
    MIREL_FIELD_F(InputType, m_InputType, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"inputType">) = InputType::Standard;
    MIREL_FIELD_F(char16_t, m_AsteriskChar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"asteriskChar">) = u'*';
    MIREL_FIELD_F(KeyboardType, m_KeyboardType, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"keyboardType">) = KeyboardType::Default;
    MIREL_FIELD_F(LineMode, m_LineMode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = LineMode::SingleLine;
    MIREL_FIELD_F(bool, m_HideMobileInput, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"hideMobileInput">) = false;
    MIREL_FIELD_F(ValidationMode, m_Validation, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"validation">) = ValidationMode::None;
    MIREL_FIELD_F(int32_t, m_CharacterLimit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"characterLimit">) = 0;
    // Three earlier names load into this one field, so listeners saved as submit handlers now run
    // at the end of an edit. Since that event also fires after a cancel or a loss of focus, a
    // listener that wants submits alone has to check get_wasSubmitted.
    MIREL_FIELD_F(Ref<TextEvent>, m_OnEndEdit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_OnSubmit">, Serialization::FormerlySerializedAs<"onSubmit">,
                  Serialization::FormerlySerializedAs<"m_EndEdit">);
    MIREL_FIELD_F(Ref<TextEvent>, m_OnValueChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"onValueChange">,
                  Serialization::FormerlySerializedAs<"m_OnValueChange">);
    // A callable: kept for the session, never written with the scene.
    MIREL_FIELD_F(Ref<ValidateInputHandler>, m_OnValidateInput, Mirel::ScriptRuntime::kFieldPrivate);
    // Channels are written as eighths of a byte range turned into fractions: 50 / 255 is about
    // 0.196 in red, green and blue, a dark opaque grey. The value has no effect on get_caretColor
    // until m_UseCustomCaretColor is set.
    MIREL_FIELD_F(Color, m_CaretColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField){
        50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    // False by default, so a new control's caret follows the colour of its text component and
    // keeps matching it when that colour changes.
    MIREL_FIELD_F(bool, m_UseCustomCaretColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    // Light blue with an alpha of 192 / 255, about 0.75, so what lies behind the highlight still
    // shows through. The caret object that draws it sits behind the text, which keeps the selected
    // characters readable.
    MIREL_FIELD_F(Color, m_SelectionColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"selectionColor">){168.0f / 255.0f, 206.0f / 255.0f, 1.0f,
                                                                       192.0f / 255.0f};
    // Holds the real content, never the masked or cut form that the label shows. Code that assigns
    // this field directly bypasses the filter, the character limit, the value-changed event and
    // the label refresh, all of which belong to UIInputFieldSetText.
    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldFamily, SerializeField,
                  Serialization::FormerlySerializedAs<"mValue">);
    // Blinks per second (edited within 0..4); 0 or less keeps the caret on.
    MIREL_FIELD_F(float, m_CaretBlinkRate, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.85f;
    // Canvas units (edited within 1..5).
    MIREL_FIELD_F(int32_t, m_CaretWidth, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1;
    // Kept apart from the focus state: a read-only control can still have m_Focused set.
    MIREL_FIELD_F(bool, m_ReadOnly, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;

    // --- Run time ---
    MIREL_FIELD_F(Ref<TouchScreenKeyboard>, m_Keyboard, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute);
    // The fixed end of the selection (the insertion point) and the moving one.
    MIREL_FIELD_F(int32_t, m_CaretAnchor, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = 0;
    // Equal ends mean a plain caret and no selection. The focus may lie before the anchor:
    // dragging back from 5 to 2 leaves anchor 5 and focus 2, so code that needs a range must order
    // the two first.
    MIREL_FIELD_F(int32_t, m_CaretFocus, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = 0;
    // The caret is an object of its own with its own rectangle and renderer, so it can be redrawn
    // without touching the text component's mesh. Its rectangle therefore has to be kept matched
    // to that of the text.
    MIREL_FIELD_F(Ref<RectTransform>, m_CaretRect, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<VertexArray>, m_CaretQuad, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<TextGenerator>, m_LayoutGenerator, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<CanvasRenderer>, m_CaretRenderer, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_InLabelUpdate, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<Mesh>, m_CaretMesh, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_Focused, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    // Records a request from Activate until LateUpdate acts on it. Until then m_Focused does not
    // yet report the new edit.
    MIREL_FIELD_F(bool, m_ActivatePending, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_Dragging, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_DragOutside, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_CaretShown, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = false;
    // Handle of the running blink coroutine, kept across frames because the coroutine outlives the
    // call that starts it.
    MIREL_FIELD_F(Ref<Coroutine>, m_BlinkRoutine, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(float, m_BlinkStart, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = 0.0f;
    // Bounds of the part of the content that fits in the label. An index into the label and one
    // into the content differ by the start: with a start of 5, label character 7 is content
    // character 12.
    MIREL_FIELD_F(int32_t, m_VisibleStart, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = 0;
    MIREL_FIELD_F(int32_t, m_VisibleEnd, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = 0;
    MIREL_FIELD_F(Ref<Coroutine>, m_DragRoutine, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    // The text as it was when editing began, which a cancelled edit puts back. It has to be
    // captured before the first change of an edit, or a cancel would restore text that was already
    // altered.
    MIREL_FIELD_F(Ref<System::String>, m_TextAtFocus, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // Tells listeners of the end-edit event that the edit was abandoned, since the event fires in
    // that case too.
    MIREL_FIELD_F(bool, m_Cancelled, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    // The edit ended by return, keypad enter or the keyboard's done key, as a submit of the text.
    MIREL_FIELD_F(bool, m_Submitted, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_PressTransitionDone, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<Event>, m_EventScratch, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    // The two callbacks handed to the text component while enabled.
    MIREL_FIELD_F(Ref<Callback>, m_MarkCaretDirtyCallback, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Callback>, m_RefreshLabelCallback, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    // --- Content (text, presets, filters) ---
    Ref<System::String> UIInputFieldGetText() { return m_Text; }
    // An equal text changes nothing; otherwise the text is filtered (or cut to the limit), the
    // open keyboard shows it, value-changed fires and the label refreshes.
    void UIInputFieldSetText(Ref<System::String> value);
    // Same behaviour as the longer-named pair, to which both accessors forward; a change to how
    // text is set belongs in UIInputFieldSetText so that both names keep agreeing.
    Ref<System::String> get_text() { return UIInputFieldGetText(); }
    void set_text(Ref<System::String> value) { UIInputFieldSetText(value); }
    Ref<Text> get_textComponent() { return m_TextComponent; }
    void set_textComponent(Ref<Text> value) { UISetReferenceIfChanged(m_TextComponent, value); }
    Ref<Graphic> get_placeholder() { return m_Placeholder; }
    void set_placeholder(Ref<Graphic> value) { UISetReferenceIfChanged(m_Placeholder, value); }
    ContentPreset get_contentPreset() { return m_ContentPreset; }
    void set_contentPreset(ContentPreset value);
    LineMode get_lineMode() { return m_LineMode; }
    void set_lineMode(LineMode value);
    InputType get_inputType() { return m_InputType; }
    void set_inputType(InputType value);
    KeyboardType get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(KeyboardType value);
    ValidationMode get_validation() { return m_Validation; }
    void set_validation(ValidationMode value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    // Negative values store 0; the current text is not shortened.
    void set_characterLimit(int32_t value);
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    // The stored flag on the phone platforms, true everywhere else.
    bool get_hideMobileInput();
    // Stores the flag on every platform, though the getter reports it only on phones. On a
    // desktop, setting false and reading back gives true, while the stored false still takes
    // effect when the same scene runs on a phone.
    void set_hideMobileInput(bool value) { UISetValueIfChanged(m_HideMobileInput, value); }
    bool get_readOnly() { return m_ReadOnly; }
    // Sets the flag and nothing more: it neither ends an edit in progress nor refreshes the label.
    void set_readOnly(bool value) { m_ReadOnly = value; }
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    // The rate is a frequency, so the length of a full cycle is its reciprocal: the default 0.85
    // gives about 1.18 seconds, and the upper edit bound of 4 gives 0.25 seconds. Zero has no
    // reciprocal, so code that computes the cycle must first deal with the case where the caret
    // stays on.
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    // The custom colour when used, else the text component's colour.
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_useCustomCaretColor() { return m_UseCustomCaretColor; }
    void set_useCustomCaretColor(bool value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    Ref<TextEvent> get_onEndEdit() { return m_OnEndEdit; }
    void set_onEndEdit(Ref<TextEvent> value) { UISetReferenceIfChanged(m_OnEndEdit, value); }
    Ref<TextEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<TextEvent> value) { UISetReferenceIfChanged(m_OnValueChanged, value); }
    // Older name for the value-changed event. Both names reach the same m_OnValueChanged object,
    // so a listener added through either one is called once per change.
    Ref<TextEvent> get_onValueChange() { return get_onValueChanged(); }
    void set_onValueChange(Ref<TextEvent> value) { set_onValueChanged(value); }
    Ref<ValidateInputHandler> get_onValidateInput() { return m_OnValidateInput; }
    // Replaces the handler without running it over text the control already holds; text entered
    // earlier stays even if the new handler would refuse it. With a null handler, HasFilter
    // depends on m_Validation alone.
    void set_onValidateInput(Ref<ValidateInputHandler> value) { UISetReferenceIfChanged(m_OnValidateInput, value); }
    // Reports editing rather than a pending request, so a script that calls Activate and reads
    // this straight away can still see false.
    bool get_isFocused() { return m_Focused; }
    bool get_wasCanceled() { return m_Cancelled; }
    // Read by end-edit listeners: whether the edit that ended was submitted rather than left or
    // cancelled.
    bool get_wasSubmitted() { return m_Submitted; }
    // Tests for anything other than SingleLine, so every other line mode counts as multi-line,
    // including one added to the enumeration later.
    bool get_multiLine() { return m_LineMode != LineMode::SingleLine; }
    // The caret is the moving end of the selection. With anchor 2 and focus 6 this gives 6; with
    // the ends the other way round it gives 2.
    int32_t get_caretIndex() { return get_selectionFocus(); }
    void set_caretIndex(int32_t value);
    // Adds the length of the composition, since the label shows the uncommitted text at the
    // insertion point. With a stored anchor of 3 and two characters being composed, this returns 5
    // while m_CaretAnchor stays 3. Writing such a result into the field would count the
    // composition twice.
    int32_t get_selectionAnchor() { return m_CaretAnchor + CompositionLength(); }
    // Ignored while the input method composes.
    void set_selectionAnchor(int32_t value);
    int32_t get_selectionFocus() { return m_CaretFocus + CompositionLength(); }
    void set_selectionFocus(int32_t value);
    static Ref<System::String> get_clipboard();
    static void set_clipboard(Ref<System::String> value);
    Ref<TextGenerator> get_layoutGenerator();
    Ref<Mesh> get_caretMesh();

    // The built-in filter while enabled; the character unchanged without a mode.
    char16_t Validate(Ref<System::String> text, int32_t pos, char16_t ch);
    // Virtual together with the single-character form, so a derived control can replace how
    // incoming text is added.
    virtual void AppendString(Ref<System::String> input);
    virtual void AppendChar(char16_t input);
    // The font has a glyph for the character (tab and line feed always count, delete never).
    bool IsPrintable(char16_t c);
    void SendValueChanged();
    void SendEndEdit();
    // The screen point in the label's plane, in its local space; nothing in the control calls it.
    Vector2 ScreenToLocal(Vector2 screen);

    // --- Editing ---
    // Asks for editing to start at the next LateUpdate.
    void Activate();
    void ActivateInputField() { Activate(); }
    void Deactivate();
    void DeactivateInputField() { Deactivate(); }
    // Gives scripts the same key handling as a focused control and returns its EditResult
    // unchanged. This wrapper does not act on the result, so the caller has to look at it.
    EditResult ProcessEvent(Ref<Event> e) { return ProcessKey(e); }
    void SelectAll();
    // With shift the anchor stays put and only the focus moves, extending the selection; without
    // it both ends land on the target. From a caret at 3 in a text of 10, MoveToEnd(true) selects
    // 3 to 10 and MoveToEnd(false) leaves a plain caret at 10.
    void MoveToStart(bool shift);
    void MoveToEnd(bool shift);
    void MoveCaretLeft(bool shift, bool word);
    void MoveCaretRight(bool shift, bool word);
    void MoveCaretUp(bool shift, bool toFirst);
    // The short form passes true for the second argument, so scripts that omit it get the to-first
    // behaviour; the same holds for the downward move and its to-last flag.
    void MoveCaretUp(bool shift) { MoveCaretUp(shift, true); }
    void MoveCaretDown(bool shift, bool toLast);
    void MoveCaretDown(bool shift) { MoveCaretDown(shift, true); }
    // Starts a pending activation, so an override in a derived class has to call this one or
    // requests made through Activate never take effect.
    virtual void LateUpdate();
    void OnSelect(Ref<SystemEventData> eventData) override;
    void OnDeselect(Ref<SystemEventData> eventData) override;
    void OnPointerDown(Ref<PointerEventData> eventData) override;
    void OnPointerClick(Ref<PointerEventData> eventData) override;
    void OnBeginDrag(Ref<PointerEventData> eventData) override;
    void OnDrag(Ref<PointerEventData> eventData) override;
    void OnEndDrag(Ref<PointerEventData> eventData) override;
    void OnUpdateSelected(Ref<SystemEventData> eventData) override;
    void OnSubmit(Ref<SystemEventData> eventData) override;
    void ApplyStateTransition(SelectionState state, bool instant) override;

    // --- Label and caret ---
    void ForceRefreshLabel() { RefreshLabel(); }
    // Runs when the canvas reaches this element in its update, not when the caret changes. Several
    // changes within a frame can therefore share one rebuild through MarkCaretDirty, whereas
    // ForceRefreshLabel redoes the label at once.
    void Rebuild(CanvasUpdate update) override;
    // Required by ICanvasElement; this control has nothing to do after layout, nor after the
    // graphic update.
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    // Both the component base and ICanvasElement ask for a transform, and this override answers
    // for both. The explicit Component:: is essential, because an unqualified call would call this
    // method again without end. IsDestroyed below is qualified for the same reason.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    int32_t CharacterIndexAtPosition(Vector2 position);

    // Makes the listed methods known to the script runtime by name. An overloaded name such as
    // MoveCaretUp needs the form with a signature, since the address of an overloaded member is
    // ambiguous without its type; adding an overload to another listed method would require the
    // same change there.
    MIREL_METHOD(UIInputFieldGetText)
    MIREL_METHOD(UIInputFieldSetText)
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_textComponent)
    MIREL_METHOD(set_textComponent)
    MIREL_METHOD(get_placeholder)
    MIREL_METHOD(set_placeholder)
    MIREL_METHOD(get_contentPreset)
    MIREL_METHOD(set_contentPreset)
    MIREL_METHOD(get_lineMode)
    MIREL_METHOD(set_lineMode)
    MIREL_METHOD(get_inputType)
    MIREL_METHOD(set_inputType)
    MIREL_METHOD(get_keyboardType)
    MIREL_METHOD(set_keyboardType)
    MIREL_METHOD(get_validation)
    MIREL_METHOD(set_validation)
    MIREL_METHOD(get_characterLimit)
    MIREL_METHOD(set_characterLimit)
    MIREL_METHOD(get_asteriskChar)
    MIREL_METHOD(set_asteriskChar)
    MIREL_METHOD(get_hideMobileInput)
    MIREL_METHOD(set_hideMobileInput)
    MIREL_METHOD(get_readOnly)
    MIREL_METHOD(set_readOnly)
    MIREL_METHOD(get_caretBlinkRate)
    MIREL_METHOD(set_caretBlinkRate)
    MIREL_METHOD(get_caretWidth)
    MIREL_METHOD(set_caretWidth)
    MIREL_METHOD(get_caretColor)
    MIREL_METHOD(set_caretColor)
    MIREL_METHOD(get_useCustomCaretColor)
    MIREL_METHOD(set_useCustomCaretColor)
    MIREL_METHOD(get_selectionColor)
    MIREL_METHOD(set_selectionColor)
    MIREL_METHOD(get_onEndEdit)
    MIREL_METHOD(set_onEndEdit)
    MIREL_METHOD(get_onValueChanged)
    MIREL_METHOD(set_onValueChanged)
    MIREL_METHOD(get_onValueChange)
    MIREL_METHOD(set_onValueChange)
    MIREL_METHOD(get_onValidateInput)
    MIREL_METHOD(set_onValidateInput)
    MIREL_METHOD(get_isFocused)
    MIREL_METHOD(get_wasCanceled)
    MIREL_METHOD(get_wasSubmitted)
    MIREL_METHOD(get_multiLine)
    MIREL_METHOD(get_caretIndex)
    MIREL_METHOD(set_caretIndex)
    MIREL_METHOD(get_selectionAnchor)
    MIREL_METHOD(set_selectionAnchor)
    MIREL_METHOD(get_selectionFocus)
    MIREL_METHOD(set_selectionFocus)
    MIREL_METHOD(get_clipboard)
    MIREL_METHOD(set_clipboard)
    MIREL_METHOD(Validate)
    MIREL_METHOD(AppendString)
    MIREL_METHOD(AppendChar)
    MIREL_METHOD(ScreenToLocal)
    MIREL_METHOD(Activate)
    MIREL_METHOD(ActivateInputField)
    MIREL_METHOD(Deactivate)
    MIREL_METHOD(DeactivateInputField)
    MIREL_METHOD(ProcessEvent)
    MIREL_METHOD(SelectAll)
    MIREL_METHOD(MoveToStart)
    MIREL_METHOD(MoveToEnd)
    MIREL_METHOD_SIG(MoveCaretUp, void (InputField::*)(bool, bool))
    MIREL_METHOD_SIG(MoveCaretUp, void (InputField::*)(bool))
    MIREL_METHOD_SIG(MoveCaretDown, void (InputField::*)(bool, bool))
    MIREL_METHOD_SIG(MoveCaretDown, void (InputField::*)(bool))
    MIREL_METHOD(LateUpdate)
    MIREL_METHOD(OnUpdateSelected)
    MIREL_METHOD(OnSubmit)
    MIREL_METHOD(OnPointerClick)
    MIREL_METHOD(OnBeginDrag)
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(OnEndDrag)
    MIREL_METHOD(ForceRefreshLabel)
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

protected:
    // The text component holds the two callbacks only while this control is enabled, so what is
    // handed over here has to be taken back in OnDisable. Keeping them in fields lets both methods
    // use the same objects.
    void OnEnable() override;
    void OnDisable() override;

    // --- Content, shared by every input path ---
    void EnforcePreset();
    void SetCustom();
    // The list is a view of values that live only for the duration of the call, so it may be read
    // here but not stored for later.
    void SetCustomUnless(std::initializer_list<ContentPreset> presets);
    void InsertChar(char16_t c);
    void DeleteSelection();
    void Backspace();
    void DeleteForward();
    Ref<System::String> SelectedText();
    void ClampIndex();
    // Both getters add the same composition length, so it cancels out and the result depends on
    // the stored ends alone: 3 and 3 with two composed characters compares 5 with 5, which is no
    // selection.
    bool HasSelection() { return get_selectionAnchor() != get_selectionFocus(); }
    int32_t CompositionLength();

    // --- Editing ---
    void ActivateNow();
    void ShowCaret();
    void StartBlinking();
    Ref<Enumerator> BlinkRoutine();
    // A coroutine, so that extending the selection can go on over several frames. It holds on to
    // the event data for as long as it runs.
    Ref<Enumerator> DragScrollRoutine(Ref<PointerEventData> eventData);
    EditResult ProcessKey(Ref<Event> e);
    bool CanDragSelect(Ref<PointerEventData> eventData);
    // Returns the index a vertical move would reach from the given one, leaving it to the move
    // methods to decide which ends of the selection go there.
    int32_t LineUpIndex(int32_t index, bool toFirst);
    int32_t LineDownIndex(int32_t index, bool toLast);

    // --- Label and caret ---
    void RefreshLabel();
    void MarkCaretDirty();
    void UpdateCaretGeometry();
    void MatchCaretRectToText();
    // A single mesh serves both pictures: the caret when the two selection ends coincide, the
    // highlight when they differ. The two builders below are therefore alternatives that write to
    // the same kind of vertex builder.
    void FillCaretMesh(Ref<Mesh> mesh);
    void BuildCaretQuad(Ref<VertexHelper> builder, Vector2 offset);
    void BuildSelectionQuads(Ref<VertexHelper> builder, Vector2 offset);
    void CreateCaretQuad();

private:
    // Returns a copy, so changes made to it stay invisible to the control until they are passed to
    // Store. An edit that returns early without storing leaves the text and the selection as they
    // were.
    TextEditState EditState();
    // Writes the text (when it changed) and both stored ends back.
    void Store(const TextEditState& state);
    // A copy in UTF-16 units, the same units in which the caret indices count. A character outside
    // the basic plane takes two units and so two index steps.
    std::u16string TextUnits();
    // Takes the text as an argument instead of reading m_Text, so it can judge a character against
    // text that has not been stored yet. As with the custom handler, a result of 0 means the
    // character is refused and must not be inserted.
    char16_t Filter(const std::u16string& text, int32_t index, char16_t ch);
    // Either source is enough: a custom handler with ValidationMode::None counts as a filter, and
    // so does a validation mode with no handler.
    bool HasFilter() { return !m_OnValidateInput.IsNull() || m_Validation != ValidationMode::None; }
    bool KeyboardSupported();
};

} // namespace MirelEngine::UI
