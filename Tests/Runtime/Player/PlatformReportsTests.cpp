#include "Runtime/Player/PlatformReports.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Platform/Host/ReportHandler.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ReportHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A layer's hook as the tests drive it: one message of the layer at a given severity (0 error,
// 1 warning, 2 log), and the removal of the engine's handler.
struct PlatformLayer
{
    const char* name;
    void (*report)(int severity, const char* text);
    void (*removeHandler)();
};

const PlatformLayer kLayers[] = {
    {"script runtime",
     [](int severity, const char* text) {
         Mirel::ScriptRuntime::Report(static_cast<Mirel::ScriptRuntime::ReportSeverity>(severity), "%s", text);
     },
     [] { Mirel::ScriptRuntime::SetReportHandler(nullptr); }},
    {"host",
     [](int severity, const char* text) {
         Mirel::Host::Report(static_cast<Mirel::Host::ReportSeverity>(severity), "%s", text);
     },
     [] { Mirel::Host::SetReportHandler(nullptr); }},
};

// The test main installs the engine's handlers; every test leaves them installed.
class PlatformReports : public testing::Test
{
protected:
    void TearDown() override { InstallPlatformReportHandlers(); }
};

TEST_F(PlatformReports, GoToStandardErrorUntilTheEnginesHandlerIsInstalled)
{
    for (const PlatformLayer& layer : kLayers)
    {
        SCOPED_TRACE(layer.name);
        layer.removeHandler();
        LogCapture log;
        testing::internal::CaptureStderr();
        layer.report(0, "first 100% line\n");
        layer.report(2, "second line\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "first 100% line\nsecond line\n");
        EXPECT_EQ(log.Text(), "");

        InstallPlatformReportHandlers();
        testing::internal::CaptureStderr();
        layer.report(0, "third line\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(log.Text(), "third line\n");
    }
}

// Each message is one plain print of its text as it is (no file and line fields, a '%' not read
// as a format), at the print level the log gives an entry of the same severity.
TEST_F(PlatformReports, ReachTheLogCaptureOnceAsPlainLinesAtTheirSeverity)
{
    struct Case
    {
        int severity;
        int level;
    };
    const Case cases[] = {{0, GetPrintLevelForMode(kLogError)},
                          {1, GetPrintLevelForMode(kLogScriptingWarning)},
                          {2, GetPrintLevelForMode(kLogLog)}};
    for (const PlatformLayer& layer : kLayers)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(layer.name) + ", severity " + std::to_string(c.severity));
            LogCapture log;
            layer.report(c.severity, "Line of %s at 100%\n");
            const std::vector<LogCapture::Print> prints = log.Prints();
            ASSERT_EQ(prints.size(), 1u);
            EXPECT_EQ(prints[0].text, "Line of %s at 100%\n");
            EXPECT_EQ(prints[0].level, c.level);
        }
    }
}

// Past the short messages' stack buffer the text still arrives whole.
TEST_F(PlatformReports, LongMessagesArriveWhole)
{
    std::string text(3000, 'x');
    text.push_back('\n');
    for (const PlatformLayer& layer : kLayers)
    {
        SCOPED_TRACE(layer.name);
        LogCapture log;
        layer.report(0, text.c_str());
        EXPECT_EQ(log.Text(), text);
    }
}

TEST_F(PlatformReports, ScriptRuntimeRegistrationErrorKeepsItsText)
{
    LogCapture log;
    Mirel::ScriptRuntime::ReportRegistrationError("Game.Orphan", "its base class is not registered yet");
    Mirel::ScriptRuntime::ReportRegistrationError(nullptr, "no name");
    EXPECT_EQ(log.Text(), "Script class 'Game.Orphan' not registered: its base class is not registered yet\n"
                          "Script class '?' not registered: no name\n");
}

} // namespace
