#include "ScriptAPI/UI/Controls/InputFieldContent.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace input_field_content_tests
{
namespace
{
using namespace MirelEngine::UI;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// Types each character at the end of the text, as a hardware keyboard does.
std::u16string TypeAtEnd(ValidationMode mode, std::u16string_view keys, std::u16string text = {})
{
    for (char16_t key : keys)
    {
        const int32_t end = int32_t(text.size());
        const char16_t c = ValidateCharacter(mode, text, end, key, end, end);
        if (c != 0)
            text.push_back(c);
    }
    return text;
}

TEST(InputFieldContent, PresetsFixTheirFields)
{
    struct Case
    {
        ContentPreset preset;
        PresetFields expected;
    };
    // Every case starts from a multi-line, autocorrecting, URL, alphanumeric field.
    const PresetFields start{LineMode::MultiLineNewline, InputType::AutoCorrect, KeyboardType::URL,
                             ValidationMode::Alphanumeric};
    const Case cases[] = {
        {ContentPreset::Standard,
         {LineMode::MultiLineNewline, InputType::Standard, KeyboardType::Default, ValidationMode::None}},
        {ContentPreset::Autocorrected,
         {LineMode::MultiLineNewline, InputType::AutoCorrect, KeyboardType::Default, ValidationMode::None}},
        {ContentPreset::IntegerNumber,
         {LineMode::SingleLine, InputType::Standard, KeyboardType::NumberPad, ValidationMode::Integer}},
        {ContentPreset::DecimalNumber,
         {LineMode::SingleLine, InputType::Standard, KeyboardType::NumbersAndPunctuation, ValidationMode::Decimal}},
        {ContentPreset::Name, {LineMode::SingleLine, InputType::Standard, KeyboardType::Default, ValidationMode::Name}},
        {ContentPreset::EmailAddress,
         {LineMode::SingleLine, InputType::Standard, KeyboardType::EmailAddress, ValidationMode::EmailAddress}},
        {ContentPreset::Password,
         {LineMode::SingleLine, InputType::Password, KeyboardType::Default, ValidationMode::None}},
        {ContentPreset::Pin, {LineMode::SingleLine, InputType::Password, KeyboardType::NumberPad, ValidationMode::Integer}},
        {ContentPreset::Custom, start},
        {ContentPreset(42), start},
    };
    for (const Case& c : cases)
    {
        PresetFields fields = start;
        ApplyContentPreset(c.preset, fields);
        EXPECT_EQ(fields.lineMode, c.expected.lineMode) << int(c.preset);
        EXPECT_EQ(fields.inputType, c.expected.inputType) << int(c.preset);
        EXPECT_EQ(fields.keyboardType, c.expected.keyboardType) << int(c.preset);
        EXPECT_EQ(fields.validation, c.expected.validation) << int(c.preset);
    }
}

TEST(InputFieldContent, FiltersAcceptAndRefuseByMode)
{
    struct Case
    {
        ValidationMode mode;
        std::u16string_view text;
        int32_t index;
        char16_t ch;
        int32_t anchor, focus;
        char16_t expected;
    };
    const Case cases[] = {
        {ValidationMode::None, u"", 0, u'%', 0, 0, u'%'},
        {ValidationMode::Integer, u"12", 2, u'3', 2, 2, u'3'},
        {ValidationMode::Integer, u"12", 2, u'x', 2, 2, 0},
        {ValidationMode::Integer, u"12", 0, u'-', 0, 0, u'-'},
        // A minus away from the start is refused unless a caret end sits at 0.
        {ValidationMode::Integer, u"12", 2, u'-', 2, 2, 0},
        {ValidationMode::Integer, u"12", 2, u'-', 2, 0, u'-'},
        // Nothing in front of a leading minus.
        {ValidationMode::Integer, u"-12", 0, u'5', 0, 0, 0},
        {ValidationMode::Integer, u"1", 1, u'.', 1, 1, 0},
        {ValidationMode::Decimal, u"1", 1, u'.', 1, 1, u'.'},
        {ValidationMode::Decimal, u"1.5", 3, u'.', 3, 3, 0},
        {ValidationMode::Alphanumeric, u"", 0, u'Z', 0, 0, u'Z'},
        {ValidationMode::Alphanumeric, u"", 0, u'_', 0, 0, 0},
        // Letters outside ASCII are not alphanumeric here.
        {ValidationMode::Alphanumeric, u"", 0, u'\u00e9', 0, 0, 0},
        {ValidationMode::EmailAddress, u"a", 1, u'@', 1, 1, u'@'},
        {ValidationMode::EmailAddress, u"a@b", 3, u'@', 3, 3, 0},
        {ValidationMode::EmailAddress, u"a@b", 3, u'+', 3, 3, u'+'},
        {ValidationMode::EmailAddress, u"a@b", 3, u'.', 3, 3, u'.'},
        {ValidationMode::EmailAddress, u"a@b.", 4, u'.', 4, 4, 0},
        {ValidationMode::EmailAddress, u"a@b", 3, u' ', 3, 3, 0},
        {ValidationMode(9), u"", 0, u'a', 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateCharacter(c.mode, c.text, c.index, c.ch, c.anchor, c.focus), c.expected)
            << int(c.mode) << " '" << Narrow(std::u16string(c.text)) << "' + " << int(c.ch);
}

TEST(InputFieldContent, NameModeCapitalisesWordsAndGuardsSeparators)
{
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"nEW yORK")), "New York");
    // A second space, a space or apostrophe after an apostrophe, a second apostrophe, a digit.
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"o'' b", u"")), "O'b");
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"  ")), "");
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"  x", u"Al")), "Al X");
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"'n'", u"O")), "O'n");
    EXPECT_EQ(Narrow(TypeAtEnd(ValidationMode::Name, u"7", u"A")), "A");
    // Letters of other scripts count, whether or not they have a case.
    EXPECT_EQ(TypeAtEnd(ValidationMode::Name, u"\u00e9\u00c9\u4e2d"), u"\u00c9\u00e9\u4e2d");
}

// The case rules are the invariant ones: a Turkish process locale does not give a dotted capital I
// or a dotless small i.
TEST(InputFieldContent, NameModeCaseIgnoresTheProcessLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    EXPECT_EQ(TypeAtEnd(ValidationMode::Name, u"iI"), u"Ii");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(InputFieldContent, ContentKeepsTheLimitBeforeFiltering)
{
    auto integer = [](std::u16string_view text, int32_t index, char16_t ch) {
        return ValidateCharacter(ValidationMode::Integer, text, index, ch, index, index);
    };
    // The limit picks the characters examined: "12a34", of which the letter is dropped.
    EXPECT_EQ(Narrow(FilterContent(u"12a345678", 5, integer)), "1234");
    EXPECT_EQ(Narrow(FilterContent(u"abcdefg", 5, nullptr)), "abcde");
    EXPECT_EQ(Narrow(FilterContent(u"abcdefg", 0, nullptr)), "abcdefg");
    EXPECT_EQ(Narrow(FilterContent(u"-1-2", 0, integer)), "-12");
}

TEST(InputFieldContent, EditsHonourSelectionLimitAndReadOnly)
{
    TextEditState state;
    state.text = u"abcd";
    state.characterLimit = 4;
    state.SetBoth(4);
    EXPECT_FALSE(state.InsertChar(u'e'));
    EXPECT_EQ(Narrow(state.text), "abcd");
    // With a selection the selection goes first, then the character fits.
    state.SetAnchorIndex(1);
    state.SetFocusIndex(3);
    EXPECT_EQ(Narrow(state.SelectedText()), "bc");
    EXPECT_TRUE(state.InsertChar(u'X'));
    EXPECT_EQ(Narrow(state.text), "aXd");
    EXPECT_EQ(state.AnchorIndex(), 2);
    EXPECT_EQ(state.FocusIndex(), 2);

    state.SetBoth(0);
    EXPECT_FALSE(state.Backspace());
    EXPECT_TRUE(state.DeleteForward());
    EXPECT_EQ(Narrow(state.text), "Xd");
    state.SetBoth(2);
    EXPECT_FALSE(state.DeleteForward());
    EXPECT_TRUE(state.Backspace());
    EXPECT_EQ(Narrow(state.text), "X");

    state.readOnly = true;
    state.SelectAll();
    EXPECT_FALSE(state.InsertChar(u'y'));
    EXPECT_FALSE(state.Backspace());
    EXPECT_FALSE(state.DeleteSelection());
    EXPECT_EQ(Narrow(state.text), "X");
}

// While the input method composes, the effective ends lie past the stored text; no edit reads
// outside it.
TEST(InputFieldContent, CompositionEndsNeverReadPastTheText)
{
    TextEditState state;
    state.text = u"abcdef";
    state.SetAnchorIndex(1);
    state.SetFocusIndex(4);
    state.compositionLength = 2;
    EXPECT_EQ(Narrow(state.SelectedText()), "def");
    EXPECT_TRUE(state.DeleteSelection());
    EXPECT_EQ(Narrow(state.text), "abc");
    // The caret at the end plus the composition: nothing before or after it in the text.
    state.text = u"abc";
    state.SetBoth(3);
    EXPECT_EQ(state.AnchorIndex(), 5);
    EXPECT_FALSE(state.Backspace());
    EXPECT_FALSE(state.DeleteForward());
    EXPECT_EQ(Narrow(state.text), "abc");
}

TEST(InputFieldContent, CaretMovesByCharacterWordAndEnd)
{
    TextEditState state;
    state.text = u"one two three";
    // Left with a selection collapses to its start and goes no further; shift-right extends.
    state.SetAnchorIndex(6);
    state.SetFocusIndex(2);
    state.MoveLeft(false, false);
    EXPECT_EQ(state.AnchorIndex(), 2);
    EXPECT_EQ(state.FocusIndex(), 2);
    state.MoveRight(true, false);
    EXPECT_EQ(state.AnchorIndex(), 2);
    EXPECT_EQ(state.FocusIndex(), 3);

    struct Case
    {
        int32_t from;
        bool right;
        int32_t expected;
    };
    const Case words[] = {
        {5, true, 8},   // from inside "two" just past the next separator
        {12, true, 13}, // at the last character to the end
        {9, true, 13},  // no separator further on
        {10, false, 8}, // back to the start of "three"
        {5, false, 4},
        {1, false, 0},
    };
    for (const Case& c : words)
    {
        state.SetBoth(c.from);
        if (c.right)
            state.MoveRight(false, true);
        else
            state.MoveLeft(false, true);
        EXPECT_EQ(state.FocusIndex(), c.expected) << c.from << (c.right ? " right" : " left");
        EXPECT_EQ(state.AnchorIndex(), c.expected);
    }

    state.SetBoth(4);
    state.MoveToEnd(true);
    EXPECT_EQ(state.AnchorIndex(), 4);
    EXPECT_EQ(state.FocusIndex(), 13);
    state.MoveToStart(false);
    EXPECT_EQ(state.AnchorIndex(), 0);
    EXPECT_EQ(state.FocusIndex(), 0);
    state.SelectAll();
    EXPECT_EQ(state.AnchorIndex(), 13);
    EXPECT_EQ(state.FocusIndex(), 0);
}

} // namespace
} // namespace input_field_content_tests
