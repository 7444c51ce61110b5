#include "ScriptAPI/UI/Controls/InputFieldContent.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace MirelEngine::UI
{
namespace
{
constexpr char16_t kSpace = u' ';
constexpr char16_t kApostrophe = u'\'';

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || IsAsciiDigit(c);
}

bool Contains(std::u16string_view text, char16_t c)
{
    return text.find(c) != std::u16string_view::npos;
}

bool IsLetter(char16_t c)
{
    switch (u_charType(c))
    {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: return true;
    default: return false;
    }
}

// The simple Unicode case mappings, which no locale changes (a UTF-16 unit that maps outside the
// basic plane keeps its case).
char16_t ToUpperInvariant(char16_t c)
{
    const UChar32 mapped = u_toupper(c);
    return mapped <= 0xFFFF ? char16_t(mapped) : c;
}

char16_t ToLowerInvariant(char16_t c)
{
    const UChar32 mapped = u_tolower(c);
    return mapped <= 0xFFFF ? char16_t(mapped) : c;
}

// The characters around the insertion point as Name and e-mail validation see them.
struct Neighbours
{
    char16_t before;
    char16_t after;
};

Neighbours NeighboursAt(std::u16string_view text, int32_t index)
{
    if (text.empty())
        return {kSpace, u'\n'};
    const int32_t last = int32_t(text.size()) - 1;
    return {text[size_t(std::clamp(index, 0, last))], text[size_t(std::clamp(index + 1, 0, last))]};
}

char16_t ValidateName(std::u16string_view text, int32_t index, char16_t ch)
{
    const Neighbours n = NeighboursAt(text, index);
    if (IsLetter(ch))
    {
        const int8_t category = u_charType(ch);
        if (category == U_LOWERCASE_LETTER && n.before == kSpace)
            return ToUpperInvariant(ch);
        if (category == U_UPPERCASE_LETTER && n.before != kSpace && n.before != kApostrophe)
            return ToLowerInvariant(ch);
        return ch;
    }
    if (ch == kApostrophe)
    {
        const bool accepted = n.before != kSpace && n.before != kApostrophe && n.after != kApostrophe &&
                              !Contains(text, kApostrophe);
        return accepted ? ch : 0;
    }
    if (ch == kSpace)
    {
        const bool accepted =
            n.before != kSpace && n.before != kApostrophe && n.after != kSpace && n.after != kApostrophe;
        return accepted ? ch : 0;
    }
    return 0;
}

char16_t ValidateEmail(std::u16string_view text, int32_t index, char16_t ch)
{
    if (IsAsciiLetterOrDigit(ch))
        return ch;
    if (ch == u'@' && !Contains(text, u'@'))
        return ch;
    if (Contains(kEmailExtraCharacters, ch))
        return ch;
    if (ch == u'.')
    {
        const Neighbours n = NeighboursAt(text, index);
        return n.before != u'.' && n.after != u'.' ? ch : 0;
    }
    return 0;
}

} // namespace

void ApplyContentPreset(ContentPreset preset, PresetFields& fields)
{
    switch (preset)
    {
    case ContentPreset::Standard:
        fields.inputType = InputType::Standard;
        fields.keyboardType = KeyboardType::Default;
        fields.validation = ValidationMode::None;
        return;
    case ContentPreset::Autocorrected:
        fields.inputType = InputType::AutoCorrect;
        fields.keyboardType = KeyboardType::Default;
        fields.validation = ValidationMode::None;
        return;
    case ContentPreset::IntegerNumber:
        fields = {LineMode::SingleLine, InputType::Standard, KeyboardType::NumberPad, ValidationMode::Integer};
        return;
    case ContentPreset::DecimalNumber:
        fields = {LineMode::SingleLine, InputType::Standard, KeyboardType::NumbersAndPunctuation,
                  ValidationMode::Decimal};
        return;
    case ContentPreset::Alphanumeric:
        fields = {LineMode::SingleLine, InputType::Standard, KeyboardType::ASCIICapable, ValidationMode::Alphanumeric};
        return;
    case ContentPreset::Name:
        fields = {LineMode::SingleLine, InputType::Standard, KeyboardType::Default, ValidationMode::Name};
        return;
    case ContentPreset::EmailAddress:
        fields = {LineMode::SingleLine, InputType::Standard, KeyboardType::EmailAddress, ValidationMode::EmailAddress};
        return;
    case ContentPreset::Password:
        fields = {LineMode::SingleLine, InputType::Password, KeyboardType::Default, ValidationMode::None};
        return;
    case ContentPreset::Pin:
        fields = {LineMode::SingleLine, InputType::Password, KeyboardType::NumberPad, ValidationMode::Integer};
        return;
    case ContentPreset::Custom:
    default: return;
    }
}

char16_t ValidateCharacter(ValidationMode mode, std::u16string_view text, int32_t index, char16_t ch,
                           int32_t anchorIndex, int32_t focusIndex)
{
    switch (mode)
    {
    case ValidationMode::None: return ch;
    case ValidationMode::Integer:
    case ValidationMode::Decimal:
        // Nothing goes in front of a leading minus.
        if (index == 0 && !text.empty() && text[0] == u'-')
            return 0;
        if (IsAsciiDigit(ch))
            return ch;
        if (ch == u'.' && mode == ValidationMode::Decimal && !Contains(text, u'.'))
            return ch;
        if (ch == u'-' && (index == 0 || anchorIndex == 0 || focusIndex == 0))
            return ch;
        return 0;
    case ValidationMode::Alphanumeric: return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case ValidationMode::Name: return ValidateName(text, index, ch);
    case ValidationMode::EmailAddress: return ValidateEmail(text, index, ch);
    default: return 0;
    }
}

std::u16string FilterContent(std::u16string_view value, int32_t characterLimit, const CharacterFilter& filter)
{
    size_t count = value.size();
    if (characterLimit > 0)
        count = std::min(count, size_t(characterLimit));
    if (!filter)
        return std::u16string(value.substr(0, count));
    std::u16string result;
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t c = filter(result, int32_t(result.size()), value[i]);
        if (c != 0)
            result.push_back(c);
    }
    return result;
}

void TextEditState::SetAnchorIndex(int32_t value)
{
    anchor = value;
    ClampIndices();
}

void TextEditState::SetFocusIndex(int32_t value)
{
    focus = value;
    ClampIndices();
}

void TextEditState::ClampIndices()
{
    anchor = std::clamp(anchor, 0, Length());
    focus = std::clamp(focus, 0, Length());
}

// The effective ends can lie past the text while a composition is shown; every read of the text
// keeps them inside it.
std::u16string TextEditState::SelectedText() const
{
    if (!HasSelection())
        return {};
    const int32_t from = std::clamp(std::min(AnchorIndex(), FocusIndex()), 0, Length());
    const int32_t to = std::clamp(std::max(AnchorIndex(), FocusIndex()), 0, Length());
    return text.substr(size_t(from), size_t(to - from));
}

bool TextEditState::DeleteSelection()
{
    if (readOnly || !HasSelection())
        return false;
    const int32_t a = std::clamp(AnchorIndex(), 0, Length());
    const int32_t f = std::clamp(FocusIndex(), 0, Length());
    const int32_t from = std::min(a, f);
    const int32_t to = std::max(a, f);
    text.erase(size_t(from), size_t(to - from));
    if (AnchorIndex() < FocusIndex())
        SetFocusIndex(AnchorIndex());
    else
        SetAnchorIndex(FocusIndex());
    return true;
}

bool TextEditState::InsertChar(char16_t c)
{
    if (readOnly)
        return false;
    DeleteSelection();
    if (characterLimit > 0 && Length() >= characterLimit)
        return false;
    const int32_t next = AnchorIndex() + 1;
    text.insert(text.begin() + std::clamp(anchor, 0, Length()), c);
    SetAnchorIndex(next);
    SetFocusIndex(next);
    return true;
}

bool TextEditState::Backspace()
{
    if (readOnly)
        return false;
    if (HasSelection())
        return DeleteSelection();
    const int32_t a = AnchorIndex();
    if (a <= 0 || a > Length())
        return false;
    text.erase(size_t(a - 1), 1);
    SetAnchorIndex(a - 1);
    SetFocusIndex(a - 1);
    return true;
}

bool TextEditState::DeleteForward()
{
    if (readOnly)
        return false;
    if (HasSelection())
        return DeleteSelection();
    const int32_t a = AnchorIndex();
    if (a < 0 || a >= Length())
        return false;
    text.erase(size_t(a), 1);
    return true;
}

int32_t TextEditState::NextWordStart() const
{
    const int32_t from = FocusIndex() + 1;
    if (from >= Length())
        return Length();
    const size_t found = text.find_first_of(kWordSeparators, size_t(from));
    return found == std::u16string::npos ? Length() : int32_t(found) + 1;
}

int32_t TextEditState::PreviousWordStart() const
{
    const int32_t from = FocusIndex() - 2;
    if (from < 0 || text.empty())
        return 0;
    const size_t found = text.find_last_of(kWordSeparators, size_t(std::min(from, Length() - 1)));
    return found == std::u16string::npos ? 0 : int32_t(found) + 1;
}

void TextEditState::MoveLeft(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        SetBoth(std::min(AnchorIndex(), FocusIndex()));
        return;
    }
    const int32_t p = word ? PreviousWordStart() : FocusIndex() - 1;
    if (shift)
        SetFocusIndex(p);
    else
        SetBoth(p);
}

void TextEditState::MoveRight(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        SetBoth(std::max(AnchorIndex(), FocusIndex()));
        return;
    }
    const int32_t p = word ? NextWordStart() : FocusIndex() + 1;
    if (shift)
        SetFocusIndex(p);
    else
        SetBoth(p);
}

void TextEditState::MoveToStart(bool shift)
{
    if (shift)
    {
        SetFocusIndex(0);
        return;
    }
    SetAnchorIndex(0);
    SetFocusIndex(AnchorIndex());
}

void TextEditState::MoveToEnd(bool shift)
{
    if (shift)
    {
        SetFocusIndex(Length());
        return;
    }
    SetAnchorIndex(Length());
    SetFocusIndex(AnchorIndex());
}

void TextEditState::SelectAll()
{
    SetAnchorIndex(Length());
    SetFocusIndex(0);
}

} // namespace MirelEngine::UI
