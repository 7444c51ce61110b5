/*
 * Checks small game record types against literal expected values. One test feeds a table of
 * semicolon-separated lines to a parser that returns a null reference for a line it refuses;
 * another builds an entry from a CSV reader's current row; the last reads an idle input component
 * through its interface. The tests share only the suite-wide assembly setup, so they can run in
 * any order.
 */
#include "Game/Levels/Records/SmallRecords.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/Scene/SmallFlowTestScripts.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::ParsedTuningRecord;
using Game::PartMaterial;
using SR::Ref;

class SmallRecordsTest : public framework_test::FrameworkTest
{
protected:
    // GoogleTest calls this once, before the suite's first test, not before each one.
    static void SetUpTestSuite()
    {
        OpenAssemblies("SmallFlowTests.dll", &small_flow_test::RegisterSmallFlowTestClasses);
    }
};

struct ParseCase
{
    const char* line;
    // Unset: the line gives no record.
    std::optional<PartMaterial> kind;
    // Compared only when kind is set, so refused cases leave these at their defaults.
    int32_t first = 0;
    int32_t second = 0;
    float third = 0.0f;
    float fourth = 0.0f;
    float fifth = 0.0f;
};

TEST_F(SmallRecordsTest, ParseReadsSixPartsFloatsReversedAndRefusesAnyBadPart)
{
    // Expected floats run opposite to the text: "3.5;4.5;5.5" gives third 5.5, fourth 4.5 and
    // fifth 3.5. Among the refused lines, 2147483648 is one past the int32_t maximum and 1e39 is
    // beyond float range.
    const ParseCase cases[] = {
        {"Basic;1;2;3.5;4.5;5.5", PartMaterial::Basic, 1, 2, 5.5f, 4.5f, 3.5f},
        // Names in any case; parts past the sixth are not read.
        {"rEINFORCED;-7;+3;1e2; 0.25 ;-0", PartMaterial::Reinforced, -7, 3, -0.0f, 0.25f, 100.0f},
        {"cable;0;0;0;0;0;not read;", PartMaterial::Cable, 0, 0, 0.0f, 0.0f, 0.0f},
        {"", std::nullopt},
        {"Basic;1;2;3.5;4.5", std::nullopt},
        {";;;;;", std::nullopt},
        {"Steel;1;2;3.5;4.5;5.5", std::nullopt},
        {"1;1;2;3.5;4.5;5.5", std::nullopt},
        {"Basic;1.5;2;3.5;4.5;5.5", std::nullopt},
        {"Basic;1;2147483648;3.5;4.5;5.5", std::nullopt},
        {"Basic;1;2;3,5x;4.5;5.5", std::nullopt},
        {"Basic;1;2;3.5;4.5;", std::nullopt},
        {"Basic;1;2;3.5;4.5;1e39", std::nullopt},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        Ref<ParsedTuningRecord> record = ParsedTuningRecord::Parse(System::String::New(c.line));
        // Must be fatal: a null record would be dereferenced below. A failure here also ends the
        // loop, so later cases do not run.
        ASSERT_EQ(record.IsNull(), !c.kind.has_value());
        if (!c.kind)
            continue;
        EXPECT_EQ(record->get_Kind(), *c.kind);
        EXPECT_EQ(record->get_First(), c.first);
        EXPECT_EQ(record->get_Second(), c.second);
        // Float equality treats -0 and 0 as equal, so the sign in the "-0" case is not checked.
        EXPECT_EQ(record->get_Third(), c.third);
        EXPECT_EQ(record->get_Fourth(), c.fourth);
        EXPECT_EQ(record->get_Fifth(), c.fifth);
    }
    EXPECT_TRUE(ParsedTuningRecord::Parse(nullptr).IsNull());
}

TEST_F(SmallRecordsTest, PercentEntryHoldsTheRowsFractionLabelled)
{
    Ref<Tarnwell::CsvReader> reader =
        SR::New<Tarnwell::CsvReader>(Ref<System::String>(System::String::New("Percent,Name\n25,Boost\n")));
    // The header is consumed first, then Read moves to the "25,Boost" row that the entry takes its
    // values from.
    ASSERT_TRUE(reader->ReadHeader());
    ASSERT_TRUE(reader->Read());
    Ref<Game::PercentEntry> entry = SR::New<Game::PercentEntry>(reader);
    EXPECT_EQ(entry->name->ToUTF8(), "Boost");
    EXPECT_EQ(entry->display->label->ToUTF8(), "Bonus: 0.25");
    EXPECT_EQ(entry->display->key->ToUTF8(), "Bonus");
    EXPECT_EQ(entry->display->count, 0);
    // 25 percent becomes 25 / 100 = 0.25, which a float holds exactly, so exact comparison works.
    EXPECT_EQ(entry->display->value, 0.25f);
}

TEST_F(SmallRecordsTest, IdleDriveInputAsksForNothing)
{
    Ref<Game::IdleDriveInput> input = AddScript<Game::IdleDriveInput>(MakeGameObject("Idle"));
    // Going through the interface checks the values that a caller holding only IDriveInput gets.
    Game::IDriveInput& drive = *input.Get();
    EXPECT_EQ(drive.get_Throttle(), 0.0f);
    EXPECT_EQ(drive.get_AirMove(), 0.0f);
    EXPECT_EQ(drive.get_AirRotate(), 0.0f);
    EXPECT_EQ(drive.get_AirTorque(), 0.0f);
}

} // namespace
