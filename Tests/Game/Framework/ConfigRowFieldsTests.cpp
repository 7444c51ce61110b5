/*
 * Feeds single CSV fields to the ConfigRowFields readers and checks both the returned flag and the
 * value written. OneField builds a two-column table in memory and leaves a reader standing on its
 * one record, so a table of cases can name just the text under test. Output variables start at a
 * value the reader must overwrite, which tells "wrote zero" from "wrote nothing". The last test
 * sends a whole level record through the same kind of fields by constructing a row from a reader.
 */
#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace config_row_fields_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::ConfigRowFields;
using SR::Ref;
using Tarnwell::CsvReader;

// A reader on the one record of a table whose column "v" holds the text (quoted, so that blanks,
// commas and percent signs reach the field as they are) and whose column "w" is empty.
Ref<CsvReader> OneField(const std::string& text)
{
    // The text a"b becomes "a""b" between the outer quotes, as CSV doubles a quote inside a quoted
    // field. The comma after the closing quote creates the empty field of column "w".
    std::string quoted = "v,w\n\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\",\n";
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(quoted.size()));
    for (size_t i = 0; i < quoted.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(quoted[i]);
    Ref<CsvReader> reader = CsvReader::FromUtf8(bytes);
    // The ASSERT macros return without a value and so cannot stand in a function that returns a
    // reader; a failure here is recorded and the test goes on.
    EXPECT_TRUE(reader->ReadHeader());
    EXPECT_TRUE(reader->Read());
    return reader;
}

// Answers the class name of the managed exception the call raises, without its namespace, or
// "nothing" when it returns normally. It takes a plain function pointer, so the lambdas passed to
// it can capture nothing. Other C++ exceptions pass through.
std::string RaisedBy(void (*call)())
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        return SR::RuntimeApiClassGetName(raised.GetException()->GetRuntimeClass());
    }
    return "nothing";
}

class ConfigRowFieldsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(ConfigRowFieldsTest, IntegersTakeBlanksAndASignOnly)
{
    struct Case
    {
        const char* text;
        int32_t value;
        bool ok;
    };
    // Blanks around the number are dropped, so " 42 " gives 42. 2147483648 is one above the
    // largest int32_t and is refused, as are a decimal point, group commas, exponents, hexadecimal
    // and a sign after the digits.
    const Case cases[] = {
        {" 42 ", 42, true}, {"+7", 7, true},      {"-0", 0, true},        {"-2147483648", INT32_MIN, true},
        {"12.5", 0, false}, {"1,000", 0, false},  {"1e3", 0, false},      {"0x10", 0, false},
        {"", 0, false},     {"2147483648", 0, false}, {"(5)", 0, false},  {"5-", 0, false},
    };
    for (const Case& c : cases)
    {
        // A refused text must still write 0; with 99 as the start, a reader that left the variable
        // alone would fail the check.
        int32_t value = 99;
        EXPECT_EQ(ConfigRowFields::TryGetInt(OneField(c.text), "v", value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(ConfigRowFieldsTest, OnlyTheTrueTextsAreTrueAndTheCallAlwaysSucceeds)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    // The text is compared as it stands, without trimming or folding case: "yes" is true, while
    // "Yes" and " true" are false. An unknown text is a plain false and no failure.
    const Case cases[] = {
        {"1", true},       {"True", true},   {"true", true}, {"TRUE", true}, {"yes", true},
        {" true", false},  {"true ", false}, {"0", false},   {"false", false}, {"Yes", false},
        {"tRUE", false},   {"", false},
    };
    for (const Case& c : cases)
    {
        // Starting from the opposite of the expected value proves that false is written as well as
        // true.
        bool value = !c.value;
        EXPECT_TRUE(ConfigRowFields::TryGetBool(OneField(c.text), "v", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    bool missing = true;
    EXPECT_TRUE(ConfigRowFields::TryGetBool(OneField("1"), "absent", missing));
    EXPECT_FALSE(missing);
}

TEST_F(ConfigRowFieldsTest, DecimalsReadACommaAsThePointAndATrailingPercentAsHundredths)
{
    struct Case
    {
        const char* text;
        double value;
        bool ok;
    };
    // "1,000" becomes 1.000 and so reads as 1, not a thousand, and "1,2,3" would hold two points
    // and is refused. "50%" loses its sign and is scaled to 0.5. In "50% " the blank comes last,
    // so the sign is not trailing, and "5%%" still holds a sign once one is taken off.
    const Case cases[] = {
        {"0.25", 0.25, true},   {"1,5", 1.5, true},     {"1,000", 1.0, true},   {"50%", 0.5, true},
        {" 12.5e1 ", 125, true}, {"-3%", -0.03, true},  {"%", 0, false},        {"50% ", 0, false},
        {"5%%", 0, false},      {"", 0, false},         {"1,2,3", 0, false},    {"abc", 0, false},
        {"1.5.", 0, false},
    };
    for (const Case& c : cases)
    {
        double value = 99;
        EXPECT_EQ(ConfigRowFields::TryGetDouble(OneField(c.text), "v", value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        float single = 99;
        EXPECT_EQ(ConfigRowFields::TryGetFloat(OneField(c.text), "v", single), c.ok) << c.text;
        EXPECT_FLOAT_EQ(single, static_cast<float>(c.value)) << c.text;
    }
    // The factor is taken in each reader's own precision.
    double percentDouble = 0;
    float percentFloat = 0;
    ConfigRowFields::TryGetDouble(OneField("-3%"), "v", percentDouble);
    ConfigRowFields::TryGetFloat(OneField("-3%"), "v", percentFloat);
    // Compared exactly, where the loop above allows a few units in the last place, so the reader
    // has to multiply by the factor just as written here, in double and in float.
    EXPECT_EQ(percentDouble, 0.01 * -3.0);
    EXPECT_EQ(percentFloat, 0.01f * -3.0f);

    float single = 99;
    double wide = 0;
    // 1e39 lies beyond the largest float, about 3.4e38, so the float reader refuses it and writes
    // 0 while the double reader accepts it.
    EXPECT_FALSE(ConfigRowFields::TryGetFloat(OneField("1e39"), "v", single));
    EXPECT_EQ(single, 0.0f);
    EXPECT_TRUE(ConfigRowFields::TryGetFloat(OneField("3.4e38"), "v", single));
    EXPECT_TRUE(ConfigRowFields::TryGetDouble(OneField("1e39"), "v", wide));
    EXPECT_EQ(wide, 1e39);
}

// A column the table lacks is no text: none for texts, 0 and false for integers; the decimal readers
// raise before they write, and the defaulting one gives its fallback only for an absent column.
TEST_F(ConfigRowFieldsTest, AnAbsentColumnReadsAsNoTextWithoutTheReadersError)
{
    Ref<System::String> text = Ref<System::String>(System::String::New("old"));
    EXPECT_FALSE(ConfigRowFields::TryGetText(OneField("x"), "absent", text));
    EXPECT_TRUE(text.IsNull());
    // Column "w" exists but is empty, which counts as a text: the call succeeds and gives a string
    // of length 0, not null.
    EXPECT_TRUE(ConfigRowFields::TryGetText(OneField("x"), "w", text));
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text->GetLength(), 0);
    int32_t number = 5;
    EXPECT_FALSE(ConfigRowFields::TryGetInt(OneField("1"), "absent", number));
    EXPECT_EQ(number, 0);

    EXPECT_EQ(RaisedBy(+[] {
                  double value = 7;
                  ConfigRowFields::TryGetDouble(OneField("1"), "absent", value);
              }),
              "NullReferenceException");
    EXPECT_EQ(RaisedBy(+[] {
                  float value = 7;
                  ConfigRowFields::TryGetFloat(OneField("1"), "absent", value);
              }),
              "NullReferenceException");
    // The integer reader answers false for an absent column but still raises when there is no
    // reader at all.
    EXPECT_EQ(RaisedBy(+[] {
                  int32_t value = 7;
                  ConfigRowFields::TryGetInt(nullptr, "v", value);
              }),
              "NullReferenceException");

    struct Case
    {
        const char* text;
        const char* name;
        double value;
        bool ok;
    };
    // The fallback 2.5 appears for "absent" and for "V", since column names are matched with their
    // case. A present column with unreadable or empty text gives 0 instead.
    const Case cases[] = {{"1", "absent", 2.5, false}, {"abc", "v", 0, false}, {"75%", "v", 0.75, true},
                          {"", "w", 0, false}, {"1", "V", 2.5, false}};
    for (const Case& c : cases)
    {
        double value = 99;
        EXPECT_EQ(ConfigRowFields::TryGetDoubleOrDefault(OneField(c.text), c.name, value, 2.5), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// Rows read through the field readers: a table without a column, or with a text where a number
// belongs, still loads its rows, the missing and broken fields 0 or false.
TEST_F(ConfigRowFieldsTest, LevelRowsOfATableWithoutAColumnLoadWithItsDefault)
{
    const std::string text = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                             "PresetBridge,StartsDriving\n"
                             "L1,W1,level1,car,yes,TRUE,no,2500,lots,1,2,True,1\n";
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(text[i]);
    Ref<CsvReader> reader = CsvReader::FromUtf8(bytes);
    ASSERT_TRUE(reader->ReadHeader());
    ASSERT_TRUE(reader->Read());
    // The row takes its fields from the record the reader stands on, so ReadHeader and Read must
    // both have succeeded first.
    Ref<Game::LevelRowB> row = SR::New<Game::LevelRowB>(reader);
    EXPECT_EQ(SR::ToUTF8(row->sceneName.Get()), "level1");
    // "lots" is no number, so the score goal is 0, and the header has no star column, so that
    // count is 0 too. FrontFlips 1 and BackFlips 2 land in stuntGoalC and stuntGoalA.
    EXPECT_EQ(std::to_string(row->budget) + "|" + std::to_string(row->scoreGoal) + "|" +
                  std::to_string(row->stuntGoalC) + "|" + std::to_string(row->stuntGoalA) + "|" +
                  std::to_string(row->starCount),
              "2500|0|1|2|0");
    // From yes, TRUE, no, True and 1 come 1, 1, 0, 1 and 1; the last flag has no column and stays
    // 0.
    EXPECT_EQ(std::to_string(row->basicEnabled) + std::to_string(row->reinforcedEnabled) +
                  std::to_string(row->cableEnabled) + std::to_string(row->presetBridge) +
                  std::to_string(row->startsDriving) + std::to_string(row->alternateStartMode),
              "110110");
}
} // namespace
} // namespace config_row_fields_tests
