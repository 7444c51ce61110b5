/*
 * Checks which messages reach the captured log, which ones a bounded history keeps, and that
 * braces in a message count as format slots only when arguments come with it. The tests call
 * TakeLog before a step to drop older lines and after it to read the new ones, relying on it to
 * empty the captured text. History checks read Dump instead, whose content does not depend on the
 * threshold.
 */
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/RecentMessageLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

using MergeLogLines = MergeTest;

TEST_F(MergeLogLines, ReportWritesByThresholdWithTheFrameNumber)
{
    Frames(3);
    // Read once, because no frame runs inside the loop: a stamped row must carry this same number.
    const std::string frame = std::to_string(ME::Time::get_frameCount());
    struct Case
    {
        MergeLogLevel level;
        MergeLogLevel threshold;
        bool written;
        bool stamped;
    };
    // A message is written when its level is no more verbose than the threshold: Warning passes at
    // Warning but not at Error, Error passes even at Trace, and None is not written even there.
    // Errors come without the frame stamp.
    const Case cases[] = {
        {MergeLogLevel::Warning, MergeLogLevel::Warning, true, true},
        {MergeLogLevel::Warning, MergeLogLevel::Error, false, false},
        {MergeLogLevel::Error, MergeLogLevel::Error, true, false},
        {MergeLogLevel::Error, MergeLogLevel::Trace, true, false},
        {MergeLogLevel::Debug, MergeLogLevel::Info, false, false},
        {MergeLogLevel::Trace, MergeLogLevel::Trace, true, true},
        {MergeLogLevel::None, MergeLogLevel::Trace, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.level) << " at threshold " << int(c.threshold));
        TakeLog();
        MergeLog::Report(c.level, System::String::New("bridge a{0}b"), c.threshold);
        const std::string log = TakeLog();
        EXPECT_EQ(CountOf(log, "bridge a{0}b"), c.written ? 1u : 0u) << log;
        EXPECT_EQ(Contains(log, "(frame " + frame + ")"), c.stamped) << log;
    }
}

TEST_F(MergeLogLines, LevelOperationsKeepBracesOfABuiltMessage)
{
    // The unclosed brace would be malformed as a format string, so without arguments the text has
    // to pass through uncomposed.
    Ref<System::String> line = MergeLog::ReportDebug(std::string("object a{0}b {"));
    ASSERT_FALSE(line.IsNull());
    EXPECT_TRUE(Contains(line->ToUTF8(), "object a{0}b {"));
    EXPECT_TRUE(Contains(TakeLog(), "object a{0}b {"));
    // With an argument list the text is composed.
    Ref<MergeLog::ObjectArray> arguments = MergeLog::ObjectArray::New(1);
    (*arguments)[0] = SR::Box(7);
    line = MergeLog::ReportDebug(System::String::New("{0} parts"), arguments);
    EXPECT_TRUE(Contains(line->ToUTF8(), "7 parts"));
}

// A merge at debug level names every object in its lines; a brace in a name must not abort it.
TEST_F(MergeLogLines, AnObjectNamedWithBracesMergesAndIsNamed)
{
    Ref<ME::GameObject> odd = Source(6, "a{0}b");
    Ref<SingleMeshMerger> merger = Merger();
    // Merger() sets Warning, which would keep the debug lines with the object's name out of the
    // log.
    merger->set_logLevel(MergeLogLevel::Debug);
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({odd}), nullptr, false));
    EXPECT_TRUE(merger->ContainsObject(odd));
    EXPECT_TRUE(Contains(TakeLog(), "a{0}b"));
}

using RecentMessages = MergeTest;

TEST_F(RecentMessages, DumpGivesTheLastTextsOldestFirst)
{
    struct Case
    {
        int32_t capacity;
        std::vector<const char*> recorded;
        const char* dump;
    };
    // With capacity 3, recording a, b, c, d pushes out a; two texts in three slots dump without
    // blank lines; capacity 0 accepts a Record but keeps nothing.
    const Case cases[] = {
        {3, {"a", "b", "c", "d"}, "b\nc\nd\n"}, {3, {"a", "b"}, "a\nb\n"}, {3, {"a", "b", "c"}, "a\nb\nc\n"},
        {1, {"a", "b"}, "b\n"},                 {0, {"a"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dump);
        Ref<RecentMessageLog> log(SR::New<RecentMessageLog>(c.capacity));
        for (const char* text : c.recorded)
            log->Record(System::String::New(text));
        EXPECT_EQ(log->Dump()->ToUTF8(), c.dump);
    }
}

TEST_F(RecentMessages, ASuppressedReportIsStillRecordedAndLevelLinesCarryTheirPattern)
{
    Ref<RecentMessageLog> log(SR::New<RecentMessageLog>(4));
    TakeLog();
    // Debug is too verbose for threshold Error, so the log stays without the text while the dump
    // must still have it.
    log->Report(MergeLogLevel::Debug, System::String::New("quiet"), MergeLogLevel::Error);
    EXPECT_FALSE(Contains(TakeLog(), "quiet"));
    log->ReportWarning(System::String::New("loud"), nullptr);
    const std::string dump = log->Dump()->ToUTF8();
    EXPECT_TRUE(Contains(dump, "quiet\n")) << dump;
    EXPECT_TRUE(Contains(dump, "[merge ")) << dump;
    EXPECT_TRUE(Contains(dump, "warning: loud")) << dump;
}

} // namespace
} // namespace merge_test
