// Process entry of the player: starts the engine's runtime and the application shell, windowed
// when a display is there and headless otherwise (or with -batchmode), and runs the application
// until it terminates.
//
// Options of the shell itself: "-hostScript <file>" feeds the player, headless or windowed, its
// input and lifecycle events (a window takes the script's screen size); "-frameLimit <n>"
// terminates the application after n display-link frames;
// "-captureFrame <n> -captureFile <file>" writes the image of display-link frame n (1 is the first),
// read back after its rendering, as a PNG file, and the run fails when it was not written (a run
// that captures steps game time by one refresh a frame, so a window then presents each frame as
// soon as it is drawn instead of at its display's refresh);
// "-audioOut <file.wav>" writes the player's sound to a WAV file in place of playing none (headless)
// or playing it on the device (windowed), as much of it as the frames played;
// "-firstScene <name>" has the game's start-up hand over to the build's scene of that name in
// place of the menu, and the start fails when the player data has no such scene.
#include "Classes/MirelAppController.h"
#include "Classes/ShellReport.h"

#include "Game/PlayerEntry/PlayerAssemblies.h"
#include "Game/PlayerEntry/PlayerStart.h"
#include "Platform/Host/Device/DataFolderLock.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScript.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

using Mirel::Host::ReportSeverity;

namespace
{

// The engine's matching rule: "-" and the name, ASCII letters folded on both sides.
bool MatchesOption(const char* argument, const char* name)
{
    if (argument[0] != '-')
        return false;
    ++argument;
    for (; *argument != '\0' && *name != '\0'; ++argument, ++name)
    {
        char a = *argument, b = *name;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return *argument == '\0' && *name == '\0';
}

bool HasOption(int argc, char** argv, const char* name)
{
    for (int i = 0; i < argc; ++i)
        if (MatchesOption(argv[i], name))
            return true;
    return false;
}

const char* OptionValue(int argc, char** argv, const char* name)
{
    for (int i = 0; i < argc; ++i)
        if (MatchesOption(argv[i], name))
            return i + 1 < argc && argv[i + 1][0] != '-' ? argv[i + 1] : nullptr;
    return nullptr;
}

[[noreturn]] void Fail(const std::string& message)
{
    ShellReport(ReportSeverity::Error, "   %s\n", message.c_str());
    std::fflush(stdout);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    FillSystemVersionFlags(kReportedSystemVersion);
    ShellReport(ReportSeverity::Log, "\n");
    // Before anything of the player's data is read or written: a second player on the same data
    // folder would write its profile and bridges over the first's.
    if (std::string error; !Mirel::Host::LockDataFolder(error))
        Fail(error);
    Game::RegisterPlayerScriptAssemblies();
    HostInitialize(argc, argv);
    // The runtime is up: from here the shell's messages are lines of the engine's log.
    SetShellReportHandler(&HostReport);
    static const char kReadOnlyData[] = "";
    ShellReport(ReportSeverity::Log, "-> registered mono modules %p\n", static_cast<const void*>(kReadOnlyData));
    std::signal(SIGPIPE, SIG_IGN);

    Mirel::Host::ApplicationOptions options;
    options.headless = HasOption(argc, argv, "batchmode");

    Mirel::Host::HostScript script;
    if (HasOption(argc, argv, "hostScript"))
    {
        const char* path = OptionValue(argc, argv, "hostScript");
        std::string error;
        if (path == nullptr)
            Fail("-hostScript needs a file");
        if (!Mirel::Host::ReadHostScriptFile(path, script, error))
            Fail(std::string("host script ") + path + ": " + error);
        options.script = &script;
    }
    if (HasOption(argc, argv, "frameLimit"))
    {
        const char* value = OptionValue(argc, argv, "frameLimit");
        char* end = nullptr;
        const unsigned long long limit = value != nullptr ? std::strtoull(value, &end, 10) : 0;
        if (value == nullptr || *end != '\0' || limit == 0 || value[0] == '-')
            Fail("-frameLimit needs a positive number of frames");
        options.frameLimit = limit;
    }

    if (HasOption(argc, argv, "firstScene"))
    {
        const char* name = OptionValue(argc, argv, "firstScene");
        if (name == nullptr)
            Fail("-firstScene needs a scene name");
        Game::SetPlayerFirstScene(name);
        HostRequireScene(name);
    }

    const bool capture = HasOption(argc, argv, "captureFrame") || HasOption(argc, argv, "captureFile");
    if (capture)
    {
        const char* value = OptionValue(argc, argv, "captureFrame");
        char* end = nullptr;
        const unsigned long long frame = value != nullptr ? std::strtoull(value, &end, 10) : 0;
        if (value == nullptr || *end != '\0' || frame == 0 || value[0] == '-')
            Fail("-captureFrame needs a positive frame number");
        const char* file = OptionValue(argc, argv, "captureFile");
        if (file == nullptr)
            Fail("-captureFrame needs -captureFile <file>");
        HostRequestFrameCapture(frame, file);
        options.unpaced = true;
    }

    // The engine reads the file from its command line when it sets its sound up; the shell only
    // refuses the option without one.
    if (HasOption(argc, argv, "audioOut") && OptionValue(argc, argv, "audioOut") == nullptr)
        Fail("-audioOut needs a file");

    std::string error;
    if (!Mirel::Host::StartApplicationHost(options, error))
        Fail("no host graphics: " + error);
    ShellReport(ReportSeverity::Log, "Mirel player: %s\n", Mirel::Host::GetApplicationHostName());

    MirelAppController controller;
    SetAppController(&controller);
    const int status = Mirel::Host::ApplicationMain(controller);
    ShellReport(ReportSeverity::Log, "Mirel player: %llu frames run\n",
                static_cast<unsigned long long>(Mirel::Host::GetFrameCount()));
    SetAppController(nullptr);
    Mirel::Host::StopApplicationHost();
    if (capture && HostGetFrameCaptureState() != FrameCaptureState::Written)
    {
        // The capture's own error was logged when it failed; a run that ended first names it here.
        if (HostGetFrameCaptureState() == FrameCaptureState::Pending)
            ShellReport(ReportSeverity::Error, "   the run ended before frame %s was captured\n",
                        OptionValue(argc, argv, "captureFrame"));
        std::fflush(stdout);
        return 1;
    }
    return status;
}
