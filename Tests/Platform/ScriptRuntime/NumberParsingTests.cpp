#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
using TestGame::RaisedClass;

constexpr NumberStyles kFloat = NumberStyles::Float | NumberStyles::AllowThousands;

std::u16string Units(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

class NumberParsing : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};
} // namespace

TEST_F(NumberParsing, ReadsFloatTextOfTheInvariantCulture)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1,234.5", 1234.5},   {"  -12.5e2 ", -1250.0}, {"+.5", 0.5},       {"7.", 7.0},
        {"1,,2", 12.0},        {"1E+3", 1000.0},        {"\t42\r\n", 42.0}, {"1e-400", 0.0},
        {"-Infinity", -INFINITY}, {" Infinity ", INFINITY},
    };
    for (const Case& c : cases)
    {
        double value = -1.0;
        EXPECT_EQ(ParseDoubleText(Units(c.text), kFloat, value), NumberParseStatus::Ok) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    double nan = 0.0;
    EXPECT_EQ(ParseDoubleText(u"NaN", kFloat, nan), NumberParseStatus::Ok);
    EXPECT_TRUE(std::isnan(nan));
}

TEST_F(NumberParsing, RefusesWhatTheStyleDoesNotAllow)
{
    struct Case
    {
        const char* text;
        NumberStyles styles;
        NumberParseStatus expected;
    };
    const Case cases[] = {
        {"", kFloat, NumberParseStatus::Format},
        {",5", kFloat, NumberParseStatus::Format},        // a separator needs a digit before it
        {"1.5,0", kFloat, NumberParseStatus::Format},     // and comes before the point
        {"1e", kFloat, NumberParseStatus::Format},        // an exponent needs digits
        {"- 1", kFloat, NumberParseStatus::Format},
        {"1,000", NumberStyles::Float, NumberParseStatus::Format},
        {" 1", NumberStyles::AllowDecimalPoint, NumberParseStatus::Format},
        {"nan", kFloat, NumberParseStatus::Format},       // symbols match exactly
        {"1e400", kFloat, NumberParseStatus::Overflow},
        {"1797693134862315800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         kFloat, NumberParseStatus::Overflow},
        {"1e99999999999999999999", kFloat, NumberParseStatus::Overflow},
    };
    for (const Case& c : cases)
    {
        double value = 3.0;
        EXPECT_EQ(ParseDoubleText(Units(c.text), c.styles, value), c.expected) << c.text;
        EXPECT_EQ(value, 3.0) << c.text;
    }
    EXPECT_EQ(RaisedClass([] {
                  double v;
                  ParseDoubleText(u"1", NumberStyles::HexNumber, v);
              }),
              "NotSupportedException");
}

TEST_F(NumberParsing, PlainNumbersReadAsFromCharsReadsThem)
{
    for (const char* text : {"0.1", "3.4028235e38", "1.17549435e-38", "123456789.123456789", "4.9e-324", "2.5e-310",
                             "0.30000000000000004"})
    {
        double fromChars = 0.0;
        std::from_chars(text, text + std::strlen(text), fromChars);
        double parsed = 0.0;
        ASSERT_EQ(ParseDoubleText(Units(text), kFloat, parsed), NumberParseStatus::Ok) << text;
        EXPECT_EQ(parsed, fromChars) << text;
        float singleFromChars = 0.0f;
        const std::from_chars_result single = std::from_chars(text, text + std::strlen(text), singleFromChars);
        float parsedSingle = 0.0f;
        const NumberParseStatus status = ParseSingleText(Units(text), kFloat, parsedSingle);
        if (single.ec == std::errc())
            EXPECT_EQ(parsedSingle, singleFromChars) << text;
        else
            EXPECT_EQ(parsedSingle, 0.0f) << text; // below the least float: zero, as the class library reads it
        EXPECT_EQ(status, NumberParseStatus::Ok) << text;
    }
    float tooLarge = 0.0f;
    EXPECT_EQ(ParseSingleText(u"3.5e38", kFloat, tooLarge), NumberParseStatus::Overflow);
}

TEST_F(NumberParsing, ReadsIntegersWithTheirRange)
{
    struct Case
    {
        const char* text;
        NumberParseStatus status;
        int32_t expected;
    };
    const Case cases[] = {
        {" -2147483648 ", NumberParseStatus::Ok, INT32_MIN},   {"2147483647", NumberParseStatus::Ok, INT32_MAX},
        {"+0000000000000000007", NumberParseStatus::Ok, 7},     {"2147483648", NumberParseStatus::Overflow, 0},
        {"99999999999999999999x", NumberParseStatus::Format, 0}, {"1.0", NumberParseStatus::Format, 0},
        {"1,000", NumberParseStatus::Format, 0},                {"", NumberParseStatus::Format, 0},
    };
    for (const Case& c : cases)
    {
        int32_t value = 0;
        EXPECT_EQ(ParseInt32Text(Units(c.text), NumberStyles::Integer, value), c.status) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(NumberParsing, TheManagedFormsRaiseTheClassLibrarysFailures)
{
    EXPECT_EQ(ParseSingle(System::String::New("1,234.5"), kFloat), 1234.5f);
    EXPECT_EQ(ParseInt32(System::String::New("-17"), NumberStyles::Integer), -17);
    EXPECT_EQ(RaisedClass([] { ParseDouble(nullptr, kFloat); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([] { ParseDouble(System::String::New("1.2.3"), kFloat); }), "FormatException");
    EXPECT_EQ(RaisedClass([] { ParseInt32(System::String::New("-2147483649"), NumberStyles::Integer); }),
              "OverflowException");
    Ref<System::Globalization::CultureInfo> invariant = System::Globalization::CultureInfo::get_InvariantCulture();
    EXPECT_EQ(invariant.Get(), System::Globalization::CultureInfo::get_CurrentCulture().Get());
    EXPECT_EQ(invariant->get_Name()->GetLength(), 0);
}
