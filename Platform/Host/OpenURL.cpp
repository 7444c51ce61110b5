#include "Platform/Host/OpenURL.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/ReportHandler.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace Mirel::Host
{
namespace
{
URLLauncher s_TestLauncher = nullptr;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Only a player in a window opens anything: the headless backend (chosen on purpose, or for want
// of a display) and code running without a started host only log the request, even when the
// environment names a display.
bool RunsInAWindow()
{
    const char* host = GetApplicationHostName();
    return host != nullptr && std::strcmp(host, "windowed") == 0 && HasDisplay();
}

bool HasPrefixIgnoringCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// No shell lies between the script text and the opener: the URL is one argv entry. The opener
// is reaped by a thread of its own, so the caller never waits for it and no zombie stays.
void Launch(const char* const* argv)
{
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0)
    {
        Report(ReportSeverity::Error, "OpenURL: could not start %s: %s\n", argv[0], std::strerror(error));
        return;
    }
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
}
} // namespace

bool IsOpenableURL(const char* url)
{
    if (url == nullptr)
        return false;
    if (!HasPrefixIgnoringCase(url, "http://") && !HasPrefixIgnoringCase(url, "https://"))
        return false;
    for (const char* c = url; *c != '\0'; ++c)
    {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return false;
    }
    return true;
}

void OpenURLInSystem(const char* url)
{
    const char* text = url != nullptr ? url : "";
    Report(ReportSeverity::Log, "OpenURL: %s\n", text);
    if (!IsOpenableURL(text))
    {
        Report(ReportSeverity::Warning, "OpenURL: only http and https URLs are opened; refused: %s\n", text);
        return;
    }
    if (s_TestLauncher == nullptr && !RunsInAWindow())
    {
        Report(ReportSeverity::Warning, "OpenURL: no window to open the URL in: %s\n", text);
        return;
    }
    const char* const argv[] = {"xdg-open", text, nullptr};
    if (s_TestLauncher != nullptr)
        s_TestLauncher(argv);
    else
        Launch(argv);
}

void SetURLLauncherForTesting(URLLauncher launcher)
{
    s_TestLauncher = launcher;
}

} // namespace Mirel::Host
