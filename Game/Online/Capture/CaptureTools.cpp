/*
 * Uploads a recorded movie as a web form, hands it to an external converter process and logs where
 * it lies. Three components share one pattern: the injector fills their capture source, and each
 * operation first passes it through Injected, which raises if it is missing. The upload runs as a
 * coroutine that waits once for its request, while the converter is started and left to run
 * without its result being awaited. Two file-level strings can replace the upload address and the
 * converter program, for all instances at once.
 */
#include "Game/Online/Capture/CaptureTools.h"

#include "Game/Online/OnlineNames.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Network/WebForm.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; Spawn passes it on so that the child gets the same
// environment.
extern char** environ;

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Persistence::LocalFileStore;

namespace
{
// Empty means no override: UploadAddress and Launch then fall back to the constants in
// OnlineNames.
std::string s_UploadAddressForTesting;
std::string s_ProgramForTesting;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

// Null and empty both come out as the empty string, so callers need only one test.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(line).Get()));
}

// Without an injected capture source every operation fails as the null reference it is.
Ref<CaptureSource> Injected(const Ref<CaptureSource>& source)
{
    if (source.IsNull())
        SR::Raise<System::NullReferenceException>("No capture source was injected.");
    return source;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again: "a" to "aa" turns "ba" into "baa". The pattern must not be empty, since it would
// match at every position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A free function with a Ref parameter: the coroutine's frame keeps its own copy of it across the
// yield, where a member coroutine would hold only a bare this pointer.
Ref<System::Collections::IEnumerator> UploadSteps(Ref<CaptureUploader> uploader)
{
    Ref<CaptureSource> source = Injected(uploader->source);
    Ref<System::String> path = source->filePath;
    Ref<ME::WebForm> form(SR::New<ME::WebForm>());
    form->AddField(Text(OnlineNames::kCaptureIdField), CaptureUploader::RandomId(Ref<System::Random>(SR::New<System::Random>())));
    for (const auto& field : OnlineNames::kCaptureTextFields)
        form->AddField(Text(field[0]), Text(field[1]));
    form->AddField(Text(OnlineNames::kCaptureQualityField), OnlineNames::kCaptureQualityValue);
    form->AddField(Text(OnlineNames::kCaptureSourceField), Text(OnlineNames::kCaptureSourceValue));
    form->AddField(Text(OnlineNames::kCaptureTypeField), Text(OnlineNames::kCaptureMediaType));
    form->AddBinaryData(Text(OnlineNames::kCaptureFileField), LocalFileStore::Read(path), source->fileName,
                        Text(OnlineNames::kCaptureMediaType));
    uploader->request = Ref<ME::WWW>(SR::New<ME::WWW>(Text(CaptureUploader::UploadAddress()), form));
    // The driver must resume only once the request has finished, because its error and headers are
    // read straight afterwards.
    co_yield Ref<System::Object>(uploader->request);

    Ref<ME::WWW> request = uploader->request;
    const std::string error = Utf8(request->get_error());
    if (!error.empty())
    {
        Log(error);
        co_return;
    }
    Log(OnlineNames::kCaptureUploadedLine);
    Ref<ME::WWW::HeaderDictionary> headers = request->get_responseHeaders();
    if (headers.IsNull())
        co_return;
    // The lines are gathered first and logged after the walk, so no log call runs while the
    // dictionary is being enumerated.
    std::vector<std::string> lines;
    headers->ForEach([&lines](const Ref<System::String>& name, const Ref<System::String>& value) {
        lines.push_back(Utf8(name) + OnlineNames::kCaptureHeaderSeparator + Utf8(value));
    });
    for (const std::string& line : lines)
        Log(line);
}

// The converter runs on its own; a thread of its own reaps it, so no zombie stays and the frame
// never waits. Returns the spawn's error number, 0 once started.
int Spawn(const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings' own storage, so the arguments must outlive the spawn call.
    // The list must not be empty, as its first entry names the program; the extra slot holds the
    // closing null.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // Searches PATH when the name has no slash. The error comes back as the return value, not
    // through errno, which is why Launch gives it to strerror.
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return error;
    // The child's id is captured by value because this function returns before the thread is done.
    // The exit status is dropped, so a conversion that fails later is not reported.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return 0;
}
} // namespace

// --- CaptureUploader ---

Ref<Tarnwell::DependencySet> CaptureUploader::DeclareDependencies()
{
    Ref<CaptureUploader> self(this);
    return Combine2(Empty(), Inject<CaptureSource>(self, source));
}

Ref<System::Collections::IEnumerator> CaptureUploader::UploadRoutine()
{
    return UploadSteps(Ref<CaptureUploader>(this));
}

Ref<System::String> CaptureUploader::RandomId(Ref<System::Random> random)
{
    const std::string alphabet = OnlineNames::kCaptureIdAlphabet;
    std::string id;
    // NextDouble stays below 1, so the index stays inside the alphabet: with 10 characters, 0.57
    // picks index 5 and 0.999 index 9. Characters may repeat, and a seeded generator gives a
    // repeatable id.
    for (int32_t i = 0; i < OnlineNames::kCaptureIdLength; ++i)
        id.push_back(alphabet[size_t(random->NextDouble() * double(alphabet.size()))]);
    return Text(id);
}

void CaptureUploader::SetUploadAddressForTesting(const std::string& address)
{
    s_UploadAddressForTesting = address;
}

std::string CaptureUploader::UploadAddress()
{
    return s_UploadAddressForTesting.empty() ? std::string(OnlineNames::kCaptureUploadAddress)
                                             : s_UploadAddressForTesting;
}

// --- CaptureConverterLauncher ---

Ref<Tarnwell::DependencySet> CaptureConverterLauncher::DeclareDependencies()
{
    Ref<CaptureConverterLauncher> self(this);
    return Combine2(Empty(), Inject<CaptureSource>(self, source));
}

std::vector<std::string> CaptureConverterLauncher::ConverterArguments(const std::string& path, int32_t index) const
{
    // The mode indexes the option and suffix tables; any other value adds neither options nor
    // suffix.
    const bool knownMode = mode >= 0 && mode <= 2;
    std::vector<std::string> arguments = {OnlineNames::kConverterOverwrite};
    // An index of -1 stands for no part, so the part option is left out.
    if (index != -1)
    {
        arguments.push_back(OnlineNames::kConverterPartOption);
        arguments.push_back(std::to_string(index));
    }
    arguments.push_back(OnlineNames::kConverterInputOption);
    arguments.push_back(path);
    if (knownMode)
        arguments.push_back(OnlineNames::kConverterModeOptions[mode]);

    const size_t slash = path.rfind('/');
    const std::string folder = (slash == std::string::npos ? std::string() : path.substr(0, slash)) +
                               OnlineNames::kConverterOutputFolder;
    // The movie's own extension stays in the name: "/a/clip.mov" with a known mode and index 2
    // becomes the output folder under "/a", then "clip.mov", the mode's suffix, the part suffix
    // with 2, and the output extension.
    std::string output = folder + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    if (knownMode)
        output += OnlineNames::kConverterModeSuffixes[mode];
    if (knownMode && index != -1)
        output += OnlineNames::kConverterPartSuffix + std::to_string(index);
    output += OnlineNames::kConverterOutputExtension;
    arguments.push_back(output);
    arguments.push_back(OnlineNames::kConverterReportOption);
    arguments.push_back(ReplaceAll(output, OnlineNames::kCapturePathReplaced, OnlineNames::kCapturePathReplacement));
    return arguments;
}

void CaptureConverterLauncher::Launch(int32_t index)
{
    Ref<CaptureSource> captured = Injected(source);
    // ArgumentException for a movie outside the player-data folder: nothing starts.
    const std::string path = Utf8(LocalFileStore::GetContainedPath(captured->filePath));
    const std::vector<std::string> arguments = ConverterArguments(path, index);

    // The same folder that ConverterArguments puts into the output path; it is created before the
    // converter starts writing there.
    const size_t slash = path.rfind('/');
    Ref<System::String> folder = Text(path.substr(0, slash) + OnlineNames::kConverterOutputFolder);
    if (!LocalFileStore::DirectoryExists(folder))
        LocalFileStore::CreateDirectory(folder);

    // The program comes first, as Spawn expects; the logged line shows only the arguments after
    // it.
    std::vector<std::string> command = {s_ProgramForTesting.empty() ? std::string(OnlineNames::kConverterProgram)
                                                                    : s_ProgramForTesting};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Joined for the log alone. The process receives the separate strings without a shell, so a
    // path with spaces remains one argument.
    std::string shown;
    for (const std::string& argument : arguments)
        shown += (shown.empty() ? "" : " ") + argument;
    Log(OnlineNames::kConverterStartLine + shown);
    if (const int error = Spawn(command); error != 0)
    {
        ME::Debug::DebugLogErrorMessage(
            Ref<System::Object>(Text(OnlineNames::kConverterFailedLine + std::string(std::strerror(error))).Get()));
        return;
    }
    // Reached only when the process was started, which says nothing yet about the conversion's
    // outcome.
    ME::Application::OpenURL(Text(OnlineNames::kConverterWebAddress));
}

void CaptureConverterLauncher::SetProgramForTesting(const std::string& program)
{
    s_ProgramForTesting = program;
}

// --- CapturePathLogger ---

Ref<Tarnwell::DependencySet> CapturePathLogger::DeclareDependencies()
{
    Ref<CapturePathLogger> self(this);
    return Combine2(Empty(), Inject<CaptureSource>(self, source));
}

void CapturePathLogger::LogPath()
{
    Ref<CaptureSource> captured = Injected(source);
    const std::string path = Utf8(captured->filePath);
    Log(OnlineNames::kCapturePathLead +
        ReplaceAll(path, OnlineNames::kCapturePathReplaced, OnlineNames::kCapturePathReplacement) +
        OnlineNames::kCapturePathEnd);
}

} // namespace Game::Online
