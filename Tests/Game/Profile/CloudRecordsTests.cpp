// The cloud sync's records and preferences: the per-file stamps with their shared keys and binary
// form and the conflict flag.
#include "Game/Persistence/Cloud/CloudContext.h"
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Persistence::CloudConflictFlag;
using Game::Persistence::CloudTimeStamps;
using Game::Persistence::ICloudDocumentStore;
using Game::Persistence::OfflineCloudStore;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

// The fixture keeps no state of its own; the assemblies are opened once, before the suite's first
// test.
class CloudRecordsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// Spaces, slashes and backslashes all become underscores, so these names share one stamp.
TEST_F(CloudRecordsTest, NamesThatDifferOnlyBySeparatorsShareOneStampKey)
{
    const std::string prefix = CloudTimeStamps::kKeyPrefix;
    EXPECT_EQ(CloudTimeStamps::GetKey(Text("a b/c"))->ToUTF8(), prefix + "a_b_c");
    EXPECT_EQ(CloudTimeStamps::GetKey(Text("x/y z"))->ToUTF8(), CloudTimeStamps::GetKey(Text("x_y_z"))->ToUTF8());
    EXPECT_EQ(CloudTimeStamps::GetKey(Text("x\\y"))->ToUTF8(), prefix + "x_y");

    // Written under one spelling and read back under another, so the two names share the stored
    // stamp as well as the key text.
    CloudTimeStamps::Set(Text("a b/c"), System::DateTime(1000, System::DateTimeKind::Utc));
    System::DateTime read;
    ASSERT_TRUE(CloudTimeStamps::TryGet(Text("a_b_c"), read));
    EXPECT_EQ(read.Ticks(), 1000);
}

// The stored text is the binary form: ticks below bit 62, UTC in bit 62; a round trip keeps both.
TEST_F(CloudRecordsTest, AStampIsTheBinaryFormOfAUtcTimeAndReadsBack)
{
    const System::DateTime written(2024, 2, 29, 23, 59, 58);
    // The calendar constructor gives whole seconds; the extra 1234567 ticks of 100 ns add
    // 0.1234567 s, so a form that rounds to seconds or milliseconds would fail the comparison
    // below.
    const System::DateTime utc(written.Ticks() + 1234567, System::DateTimeKind::Utc);
    CloudTimeStamps::Set(Text("profile.dat"), utc);
    // Reads the preference directly, because a format change made in both Set and TryGet would
    // still pass the round trip.
    const std::string stored = ME::PlayerPrefs::GetString(CloudTimeStamps::GetKey(Text("profile.dat")), Text(""))->ToUTF8();
    // Ticks of a 2024 date are about 6.4e17, below 2^62 (about 4.6e18), so the OR only adds the
    // kind bit and the signed result stays positive.
    EXPECT_EQ(stored, std::to_string(int64_t(uint64_t(utc.Ticks()) | (uint64_t(1) << 62))));
    System::DateTime read;
    ASSERT_TRUE(CloudTimeStamps::TryGet(Text("profile.dat"), read));
    EXPECT_EQ(read.Ticks(), utc.Ticks());
    EXPECT_EQ(read.get_Kind(), System::DateTimeKind::Utc);
}

TEST_F(CloudRecordsTest, AnEmptyStampIsAbsentAndOneThatIsNoIntegerRaises)
{
    System::DateTime read;
    // A key never written and one holding empty text both give false, not an exception.
    EXPECT_FALSE(CloudTimeStamps::TryGet(Text("never.dat"), read));
    ME::PlayerPrefs::SetString(CloudTimeStamps::GetKey(Text("empty.dat")), Text(""));
    EXPECT_FALSE(CloudTimeStamps::TryGet(Text("empty.dat"), read));
    // Trailing text, no digits, a fraction, 20 digits where int64 ends at 19, and a lone sign; the
    // overflow too must surface as FormatException.
    for (const char* bad : {"12x", "x", "1.5", "99999999999999999999", "-"})
    {
        ME::PlayerPrefs::SetString(CloudTimeStamps::GetKey(Text("bad.dat")), Text(bad));
        EXPECT_EQ(Raised([&] { CloudTimeStamps::TryGet(Text("bad.dat"), read); }), "FormatException") << bad;
    }
}

TEST_F(CloudRecordsTest, TheConflictFlagIsSetOnlyByANonZeroValue)
{
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
    // A stored zero must read like no value at all, so the flag depends on the number and not on
    // the key being present.
    CloudConflictFlag::SetConflictFlag(0);
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
    CloudConflictFlag::SetConflictFlag(1);
    EXPECT_TRUE(CloudConflictFlag::GetConflictFlag());
}

} // namespace
