#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What a text input field holds and how characters are let in: the content presets and the modes
// they fix, the built-in character filters, the character limit, and the editing operations every
// input path shares (insert, delete, backspace, forward delete, word and end-wise caret moves).
// The rules here work on plain UTF-16 text and indices, so the field and its tests share them.
// Main thread only, like the field.
namespace MirelEngine::UI
{

enum class ContentPreset : int32_t
{
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};
MIREL_ENUM(ContentPreset, "MirelEngine.UI", "ContentPreset")
MIREL_ENUM_VALUES(ContentPreset, {"Standard", ContentPreset::Standard}, {"Autocorrected", ContentPreset::Autocorrected},
                  {"IntegerNumber", ContentPreset::IntegerNumber}, {"DecimalNumber", ContentPreset::DecimalNumber},
                  {"Alphanumeric", ContentPreset::Alphanumeric}, {"Name", ContentPreset::Name},
                  {"EmailAddress", ContentPreset::EmailAddress}, {"Password", ContentPreset::Password},
                  {"Pin", ContentPreset::Pin}, {"Custom", ContentPreset::Custom})

enum class InputType : int32_t
{
    Standard = 0,
    // The on-screen keyboard corrects automatically.
    AutoCorrect = 1,
    // Masked label, secure keyboard, nothing copied out.
    Password = 2,
};
MIREL_ENUM(InputType, "MirelEngine.UI", "InputType")
MIREL_ENUM_VALUES(InputType, {"Standard", InputType::Standard}, {"AutoCorrect", InputType::AutoCorrect},
                  {"Password", InputType::Password})

enum class LineMode : int32_t
{
    SingleLine = 0,
    // Several lines; a newline from the on-screen keyboard ends editing.
    MultiLineSubmit = 1,
    // Several lines; return inserts a newline.
    MultiLineNewline = 2,
};
MIREL_ENUM(LineMode, "MirelEngine.UI", "LineMode")
MIREL_ENUM_VALUES(LineMode, {"SingleLine", LineMode::SingleLine}, {"MultiLineSubmit", LineMode::MultiLineSubmit},
                  {"MultiLineNewline", LineMode::MultiLineNewline})

enum class ValidationMode : int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    Name = 4,
    EmailAddress = 5,
};
MIREL_ENUM(ValidationMode, "MirelEngine.UI", "ValidationMode")
MIREL_ENUM_VALUES(ValidationMode, {"None", ValidationMode::None}, {"Integer", ValidationMode::Integer},
                  {"Decimal", ValidationMode::Decimal}, {"Alphanumeric", ValidationMode::Alphanumeric},
                  {"Name", ValidationMode::Name}, {"EmailAddress", ValidationMode::EmailAddress})

// The kind of on-screen keyboard, handed to the platform unchanged.
using KeyboardType = TouchScreenKeyboardType;

// What a key did to an edit: go on, or end editing.
enum class EditResult : int32_t
{
    Continue = 0,
    Finish = 1,
};
MIREL_ENUM(EditResult, "MirelEngine.UI", "EditResult")
MIREL_ENUM_VALUES(EditResult, {"Continue", EditResult::Continue}, {"Finish", EditResult::Finish})

// The fields a preset fixes.
struct PresetFields
{
    LineMode lineMode = LineMode::SingleLine;
    InputType inputType = InputType::Standard;
    KeyboardType keyboardType = KeyboardType::Default;
    ValidationMode validation = ValidationMode::None;
};

// Rewrites the fields the preset fixes and keeps the others; Custom (or a value past the list)
// changes nothing.
void ApplyContentPreset(ContentPreset preset, PresetFields& fields);

// The characters accepted anywhere in an e-mail address besides letters, digits, '@' and '.'.
inline constexpr std::u16string_view kEmailExtraCharacters = u"!#$%&'*+/=?^_`{|}~-";
// The characters that end a word for word-wise caret movement.
inline constexpr std::u16string_view kWordSeparators = u" .,;\t\n";

// The built-in filter: the character to insert at index into text (ch, a replacement, or 0 when
// refused). anchorIndex and focusIndex are the field's effective caret indices. Name mode maps case
// by the invariant Unicode rules, whatever the process locale.
char16_t ValidateCharacter(ValidationMode mode, std::u16string_view text, int32_t index, char16_t ch,
                           int32_t anchorIndex, int32_t focusIndex);

// A filter as the field calls it: (text so far, insertion index, character) to the character, 0
// refusing it.
using CharacterFilter = std::function<char16_t(std::u16string_view, int32_t, char16_t)>;

// The content the text setter stores for value: with a filter, the first limit characters
// (limit 0: all) go through it one by one, each appended at the end, refused ones dropped without
// making room for later ones; without one, value cut to the limit.
std::u16string FilterContent(std::u16string_view value, int32_t characterLimit, const CharacterFilter& filter);

// The editable text with its two caret ends. anchor and focus are the stored ends; the effective
// ends add the length of the input method's composition, which is shown but not yet part of text.
struct TextEditState
{
    std::u16string text;
    int32_t anchor = 0;
    int32_t focus = 0;
    int32_t compositionLength = 0;
    int32_t characterLimit = 0;
    bool readOnly = false;

    int32_t Length() const { return int32_t(text.size()); }
    int32_t AnchorIndex() const { return anchor + compositionLength; }
    int32_t FocusIndex() const { return focus + compositionLength; }
    // Stores the value as given, then clamps the stored end to 0..length.
    void SetAnchorIndex(int32_t value);
    void SetFocusIndex(int32_t value);
    void SetBoth(int32_t value)
    {
        SetAnchorIndex(value);
        SetFocusIndex(value);
    }
    bool HasSelection() const { return AnchorIndex() != FocusIndex(); }
    void ClampIndices();

    // The selected characters, empty without a selection.
    std::u16string SelectedText() const;
    // Removes the selection; false when there was none (or read-only).
    bool DeleteSelection();
    // Replaces the selection with c at the anchor; true when c went in. At the limit the
    // selection stays deleted and c is dropped.
    bool InsertChar(char16_t c);
    // True when something was removed.
    bool Backspace();
    bool DeleteForward();

    int32_t NextWordStart() const;
    int32_t PreviousWordStart() const;
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    void MoveToStart(bool shift);
    void MoveToEnd(bool shift);
    void SelectAll();
};

} // namespace MirelEngine::UI
