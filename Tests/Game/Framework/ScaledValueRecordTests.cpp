// The scaled-value configuration record read from a CSV row: the value in hundredths with its
// single-precision amount and display text, and the defaults of missing, empty or broken columns.

#include "Game/Framework/Tables/ScaledValueRecord.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::ScaledValueRecord;
using SR::Ref;
using Tarnwell::CsvReader;

// The first record of the table's text.
Ref<ScaledValueRecord> FirstRecord(const std::string& text)
{
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(text[i]);
    Ref<CsvReader> reader = CsvReader::FromUtf8(bytes);
    EXPECT_TRUE(reader->ReadHeader());
    EXPECT_TRUE(reader->Read());
    return SR::New<ScaledValueRecord>(reader);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : SR::ToUTF8(text.Get());
}

class ScaledValueRecordTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(ScaledValueRecordTest, RowsGiveTheirHundredthsAsSinglePrecisionAmountsAndMissingColumnsTheirDefaults)
{
    struct Case
    {
        const char* text;
        const char* name;
        double amount;
        const char* display;
        int32_t number;
    };
    const Case cases[] = {
        {"Name,Value,Number\nboost,250,7\n", "boost", 2.5, "Value: 2.5", 7},
        {"Name,Value,Number\nslow,-5,-2\n", "slow", double(-0.05f), "Value: -0.05", -2},
        {"Name,Value,Number\n,,\n", "", 0.0, "Value: 0", 0},
        {"Name,Value,Number\nx,2.5,1e3\n", "x", 0.0, "Value: 0", 0},
        // Columns the table lacks: no name, 0 for the numbers, and no error from the reader.
        {"Other\n1\n", "<null>", 0.0, "Value: 0", 0},
        {"Name,Number\nonly,4\n", "only", 0.0, "Value: 0", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ref<ScaledValueRecord> record = FirstRecord(c.text);
        EXPECT_EQ(Utf8(record->name), c.name);
        EXPECT_EQ(record->value.amount, c.amount);
        EXPECT_EQ(Utf8(record->value.displayText), c.display);
        EXPECT_EQ(Utf8(record->value.prefix), Game::ScaledValue::kPrefix);
        EXPECT_EQ(record->number, c.number);
    }
}

} // namespace
