#pragma once

// Hands a URL to the desktop's opener (xdg-open), as the phone hands it to the system. The text
// comes from scripts, so only "http" and "https" URLs are passed on, as one argument of a process
// started without a shell; anything else, and every URL unless the player runs in a window (the
// headless backend, or no host started), is refused with a log line. Every request is logged.
// Returns at once; no result. Main thread.
namespace Mirel::Host
{
void OpenURLInSystem(const char* url);

// Whether the text is an http or https URL that may be passed on: the scheme (any case) followed
// by "://", and no control character anywhere.
bool IsOpenableURL(const char* url);

// Seam for tests: while set, receives the argument list (null-terminated) in place of starting
// the process, and stands in for a window. Null restores the real launcher.
using URLLauncher = void (*)(const char* const* argv);
void SetURLLauncherForTesting(URLLauncher launcher);
} // namespace Mirel::Host
