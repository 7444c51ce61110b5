/*
 * Checks which network interfaces count as reachable and which URLs are handed to the system
 * opener. The URL tests install their own launcher or report handler, call OpenURLInSystem,
 * compare what the static buffers collected, and take the hook out again.
 */
#include "Platform/Host/Device/InternetReachability.h"
#include "Platform/Host/OpenURL.h"
#include "Platform/Host/ReportHandler.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace
{
using namespace Mirel::Host;

TEST(InternetReachability, OnlyAnInterfaceUpRunningAndNotLoopbackCounts)
{
    EXPECT_TRUE(IsReachableInterface(IFF_UP | IFF_RUNNING));
    EXPECT_TRUE(IsReachableInterface(IFF_UP | IFF_RUNNING | IFF_BROADCAST));
    EXPECT_FALSE(IsReachableInterface(IFF_UP | IFF_RUNNING | IFF_LOOPBACK));
    EXPECT_FALSE(IsReachableInterface(IFF_UP));
    EXPECT_FALSE(IsReachableInterface(IFF_RUNNING));
    EXPECT_FALSE(IsReachableInterface(0));

    // The answer depends on the machine's network, so either value is accepted.
    const int32_t reachability = GetInternetReachability();
    EXPECT_TRUE(reachability == kNotReachable || reachability == kReachableViaLocalAreaNetwork) << reachability;
}

// The launcher is a plain function pointer and cannot capture locals, so the recorded launches
// live here. The test clears them before each case.
std::vector<std::vector<std::string>> s_Launched;

// argv must end with a null pointer, which stops the loop. The texts are copied, as the pointers
// need not outlive the call.
void RecordLaunch(const char* const* argv)
{
    std::vector<std::string> arguments;
    for (const char* const* a = argv; *a != nullptr; ++a)
        arguments.emplace_back(*a);
    s_Launched.push_back(arguments);
}

TEST(OpenURL, OnlyHttpAndHttpsReachTheOpenerAsOneArgument)
{
    struct Case
    {
        const char* url;
        bool opened;
    };
    // The blank and the semicolon in the accepted URLs must arrive unchanged inside one argument.
    // The scheme is matched without regard to case, a line break refuses an otherwise good URL,
    // and a null pointer is refused like an empty text.
    const Case cases[] = {
        {"http://example.org/a b", true},
        {"https://example.org/?q=1;rm -rf /", true},
        {"HTTPS://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http:/broken", false},
        {"https://example.org/\nsecond", false},
        {"", false},
        {nullptr, false},
    };
    SetURLLauncherForTesting(&RecordLaunch);
    for (const Case& c : cases)
    {
        s_Launched.clear();
        EXPECT_EQ(IsOpenableURL(c.url), c.opened) << (c.url ? c.url : "(null)");
        OpenURLInSystem(c.url);
        if (c.opened)
        {
            // ASSERT and not EXPECT, because the next line reads element 0.
            ASSERT_EQ(s_Launched.size(), 1u) << c.url;
            EXPECT_EQ(s_Launched[0], (std::vector<std::string> {"xdg-open", c.url}));
        }
        else
        {
            EXPECT_TRUE(s_Launched.empty()) << (c.url ? c.url : "(null)");
        }
    }
    SetURLLauncherForTesting(nullptr);
}

std::string s_Reported;
void RecordReport(ReportSeverity, const char* text)
{
    s_Reported += text;
}

// Without a window (no host started here) a URL is only logged, even when the environment names a
// display: nothing is started.
TEST(OpenURL, WithoutAWindowOnlyLogsEvenWithADisplayNamed)
{
    const char* display = std::getenv("DISPLAY");
    // The pointer from getenv may go stale once setenv replaces the variable, so the value is
    // copied first; afterwards display only tells whether the variable was set at all.
    const std::string previousDisplay = display != nullptr ? display : "";
    setenv("DISPLAY", ":0", 1);
    s_Reported.clear();
    const ReportHandler previous = SetReportHandler(&RecordReport);
    OpenURLInSystem("https://example.invalid/bridge");
    SetReportHandler(previous);
    if (display != nullptr)
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(s_Reported, "OpenURL: https://example.invalid/bridge\n"
                          "OpenURL: no window to open the URL in: https://example.invalid/bridge\n");
}
} // namespace
