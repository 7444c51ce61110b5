#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <string>

// MirelEngine.GUITextEditor: the editing state behind one immediate-mode text field or area: the
// text (in a content), the caret and the selection anchor (both kept within the text), scrolling
// inside the field, word and paragraph moves, double- and triple-click selection, the copy buffer
// and the key bindings that map key events to numbered editing operations. The text controls keep
// one per control id as a GUI state object. All geometry comes from the field's style. Main thread.
namespace MirelEngine
{

class GUITextEditor final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUITextEditor, System::Object, "MirelEngine", "GUITextEditor")

    using KeyBindings = System::Collections::Generic::Dictionary<Ref<Event>, int32_t>;

    GUITextEditor();

    Ref<System::String> get_text() { return content->get_text(); }
    // Re-clamps both indices to the new text.
    void set_text(Ref<System::String> value);
    Rect get_fieldRect() { return fieldRect; }
    // A new rectangle updates the scroll offset.
    void set_fieldRect(Rect value);
    int32_t get_caretIndex() { return caretIndex; }
    // Clamped to the text; a change asks the next scroll update to reveal the caret.
    void set_caretIndex(int32_t value);
    int32_t get_anchorIndex() { return anchorIndex; }
    void set_anchorIndex(int32_t value);
    bool get_hasSelectedText() { return caretIndex != anchorIndex; }

    void GainFocus();
    void LoseFocus();
    // Catches up with the keyboard control: focus gained or lost since the last look.
    void SyncFocus();
    void StoreBackup();

    bool RemoveSelection();
    void ReplaceSelectedText(Ref<System::String> replacement);
    void InsertCharacter(char16_t c);
    // Whether a binding took the key event (its operation then ran).
    bool ProcessKeyEvent(Ref<Event> e);
    // One numbered operation; whether the text changed for the deleting and pasting ones.
    bool RunOperation(int32_t operation);
    bool Paste();
    void Copy();
    bool Cut();

    void PlaceCaretAtPoint(Vector2 point);
    void DragSelectToPoint(Vector2 point);
    void SetDragByUnits(bool on);
    void SetClickUnit(uint8_t unit);
    // Double click: the class run at the caret.
    void SelectRunAtCaret();
    // Triple click: the line at the caret.
    void SelectLineAtCaret();
    void RefreshScroll();
    void RefreshScrollOutsideRepaint();
    // Draws the field with its caret and selection (and any composition being typed).
    void DrawWithCaret(Ref<System::String> displayText);

    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)

    // Set and cleared by the text field.
    MIREL_FIELD(Ref<TouchScreenKeyboard>, keyboardOnScreen);
    MIREL_FIELD(int32_t, ownerControlId) = 0;
    MIREL_FIELD(Ref<GUIStyle>, style);
    MIREL_FIELD(bool, multiline) = false;
    MIREL_FIELD(bool, isPassword) = false;
    MIREL_FIELD(bool, focused) = false;
    MIREL_FIELD(Vector2, scroll) = Vector2{0.0f, 0.0f};
    MIREL_FIELD(Ref<GUIContent>, content);
    MIREL_FIELD(Rect, fieldRect) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(int32_t, caretIndex) = 0;
    MIREL_FIELD(int32_t, anchorIndex) = 0;
    MIREL_FIELD(bool, revealCaret) = false;
    MIREL_FIELD(Vector2, caretPixel) = Vector2{0.0f, 0.0f};
    MIREL_FIELD(Vector2, anchorPixel) = Vector2{0.0f, 0.0f};
    MIREL_FIELD(bool, dragByUnits) = false;
    MIREL_FIELD(int32_t, clickStartIndex) = 0;
    MIREL_FIELD(uint8_t, clickUnit) = 0;
    MIREL_FIELD(bool, runJustSelected) = false;
    MIREL_FIELD(int32_t, extraCaretIndex) = -1;
    MIREL_FIELD(Ref<System::String>, backupText);
    MIREL_FIELD(int32_t, backupCaretIndex) = 0;
    MIREL_FIELD(int32_t, backupAnchorIndex) = 0;

    // The process-wide key bindings, made on first use.
    MIREL_STATIC_FIELD_F(Ref<KeyBindings>, s_Bindings, Mirel::ScriptRuntime::kFieldPrivate);

    // A single-line paste first turns this sequence into a space, then every other line break.
    static constexpr const char16_t* kLineBreakPair = u"\r\n";

private:
    std::u16string Text();
    void SetTextUnits(const std::u16string& text);
    void SetBoth(int32_t index);
    void UpdatePixelPositions();
    int32_t IndexAtPixel(Vector2 point);
    int32_t LineStartOfDisplayedLine(int32_t index);
    int32_t LineEndOfDisplayedLine(int32_t index);
    int32_t NextRunStart(int32_t p);
    int32_t PreviousRunStart(int32_t p);
    int32_t ClassRunEnd(int32_t p, bool forward);
    int32_t WordLeftFrom(int32_t p);
    int32_t WordRightFrom(int32_t p);
    int32_t ParagraphForwardFrom(int32_t p);
    int32_t ParagraphBackwardFrom(int32_t p);
    bool DeleteRange(int32_t from, int32_t to);
    static void BuildBindings();
};

} // namespace MirelEngine
