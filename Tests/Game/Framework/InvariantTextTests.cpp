/*
 * Pins the exact results of reading numbers, converting prices and writing dates, and the class of
 * exception that bad input raises. Text makes the managed strings, and failing calls run inside
 * lambdas so that RaisedClass can give the class name to compare. OpenAssemblies runs once, before
 * the first test touches a managed type.
 */
#include "Game/Framework/Utilities/Text/InvariantText.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
using namespace Tarnwell;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

class InvariantTextTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(InvariantTextTest, NumbersReadTheSameWhateverTheDevice)
{
    EXPECT_EQ(InvariantParse::ParseFloat(Text("1,234.5")), 1234.5f);
    EXPECT_EQ(InvariantParse::ParseDouble(Text(" -2.5e-3 ")), -0.0025);
    EXPECT_EQ(InvariantParse::ParseInt(Text(" +42 ")), 42);
    // The comma that ParseFloat accepts as a group separator is a format error for an integer.
    EXPECT_EQ(routine_test::RaisedClass([] { InvariantParse::ParseInt(Text("1,000")); }), "FormatException");
    // Well-formed digits, but above 2147483647, the largest signed 32-bit value, hence a different
    // exception class.
    EXPECT_EQ(routine_test::RaisedClass([] { InvariantParse::ParseInt(Text("3000000000")); }), "OverflowException");
    EXPECT_EQ(routine_test::RaisedClass([] { InvariantParse::ParseFloat(nullptr); }), "ArgumentNullException");
}

TEST_F(InvariantTextTest, PricesConvertByTheFixedRates)
{
    EXPECT_DOUBLE_EQ(CurrencyRates::Convert(Text("GBP"), Text("USD"), 10.0), 12.74);
    EXPECT_DOUBLE_EQ(CurrencyRates::Convert(Text("usd"), Text("gbp"), 12.74), 10.0);
    EXPECT_DOUBLE_EQ(CurrencyRates::Rate(Text("eur")), 1.0545);
    EXPECT_EQ(CurrencyRates::Rate(Text("XXX")), 0.0);
    EXPECT_EQ(CurrencyRates::Convert(Text("XXX"), Text("USD"), 5.0), 0.0);
    // An unknown target also gives 0.0, where dividing by its zero rate would give infinity.
    EXPECT_EQ(CurrencyRates::Convert(Text("USD"), Text("XXX"), 5.0), 0.0);
    EXPECT_EQ(routine_test::RaisedClass([] { CurrencyRates::Rate(nullptr); }), "NullReferenceException");
}

TEST_F(InvariantTextTest, DatesAreWrittenFieldByField)
{
    EXPECT_EQ(DateFormat::ToIsoDate(System::DateTime(2015, 3, 5, 7, 4, 9))->ToUTF8(), "2015-03-05 07:04:09Z");
    // The year is not padded to four digits, while the other fields keep two.
    EXPECT_EQ(DateFormat::ToIsoDate(System::DateTime(987, 12, 31, 23, 59, 0))->ToUTF8(), "987-12-31 23:59:00Z");
}
} // namespace
