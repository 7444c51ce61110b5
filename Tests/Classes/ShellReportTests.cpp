#include "Classes/ShellReport.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace
{
using Mirel::Host::ReportSeverity;

// One line of the shell's output and one described check that fails.
void ReportLineAndFailedCheck()
{
    const bool selected = false;
    ShellReport(ReportSeverity::Log, "-> a line at 100%%\n");
    SHELL_ASSERT(selected, "[Shell check] called %s (Classes/Shell:%d)", "twice", 7);
}

// Without a handler each message keeps its stream: the shell's lines standard output, its failed
// checks standard error. With the engine's handler both are lines of the one log, at their
// severity's print level, and neither reaches a standard stream.
TEST(ShellReport, StandardStreamsUntilTheEnginesHandlerThenTheLog)
{
    const Mirel::Host::ReportHandler previous = SetShellReportHandler(nullptr);
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ReportLineAndFailedCheck();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Shell check] called twice (Classes/Shell:7)\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> a line at 100%\n");
        EXPECT_EQ(log.Text(), "");
    }

    SetShellReportHandler(&HostReport);
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ReportLineAndFailedCheck();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const std::vector<LogCapture::Print> prints = log.Prints();
        ASSERT_EQ(prints.size(), 2u);
        EXPECT_EQ(prints[0].text, "-> a line at 100%\n");
        EXPECT_EQ(prints[0].level, GetPrintLevelForMode(kLogLog));
        EXPECT_EQ(prints[1].text, "[Shell check] called twice (Classes/Shell:7)\n");
        EXPECT_EQ(prints[1].level, GetPrintLevelForMode(kLogError));
    }
    SetShellReportHandler(previous);
}

// A check without a description aborts after its line, whichever handler prints it; the log's
// line is out before the abort. (The log prints on standard output; the check reads the error
// output.)
TEST(ShellReportDeathTest, FailedCheckAbortsAfterItsAssertionLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Mirel::Host::ReportHandler handler : {Mirel::Host::ReportHandler(nullptr), &HostReport})
    {
        EXPECT_DEATH(
            {
                dup2(2, 1);
                SetShellReportHandler(handler);
                const int32_t api = apiMetal;
                SHELL_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3);
            },
            "Classes/ShellReportTests.cpp:[0-9]+: Assertion `api == apiOpenGLES2 \\|\\| api == apiOpenGLES3' "
            "failed.\n$")
            << (handler == nullptr ? "standard error" : "the log");
    }
}
} // namespace
