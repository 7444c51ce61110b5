/*
 * Captured log messages pass through here on their way to memory, disk and the system log.
 * OnLogMessage stores the raw entry in the current list, formats its own copy and hands that text
 * to LogFiles::Append, whose returned warning becomes one more entry. LogFiles keeps its paths,
 * byte count and flags in static state, so Init must set the paths before a file is touched.
 * PrepareAtStartup copies the last run's file aside, and the first successful Append of the run
 * then replaces that file with a new one.
 */
#include "Game/Utilities/Logging/LogStore.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <string_view>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using TextList = System::Collections::Generic::List<Ref<System::String>>;

namespace
{
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// The whole file; false when it cannot be read.
bool ReadAll(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Replaces the file's content through a new file renamed over it, so a crash leaves the old or
// the new content; the error's text, empty on success.
std::string WriteWhole(const std::string& path, std::string_view bytes)
{
    // The new file sits beside its target, so the rename stays within one directory. Empty content
    // is valid: zero bytes written equal zero bytes asked for, and an empty file results.
    const std::string fresh = path + ".new";
    std::FILE* file = std::fopen(fresh.c_str(), "wb");
    if (file == nullptr)
        return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A failed write's code is saved here because fclose may change errno. The close counts as
    // part of the write, since buffered bytes may be handed over only then.
    const int savedErrno = errno;
    if (std::fclose(file) != 0 || !written)
    {
        std::remove(fresh.c_str());
        return std::strerror(written ? errno : savedErrno);
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0)
    {
        const std::string failure = std::strerror(errno);
        std::remove(fresh.c_str());
        return failure;
    }
    return std::string();
}

// Lines without their breaks (LF, or CR LF), a leading byte-order mark skipped; a final line break
// ends the last line rather than starting an empty one. None when the file cannot be read.
Ref<TextList> LinesOf(const Ref<System::String>& path)
{
    Ref<TextList> lines(TextList::New());
    std::string bytes;
    if (path.IsNull() || !ReadAll(path->ToUTF8(), bytes))
        return lines;
    std::string_view all(bytes);
    if (all.size() >= 3 && std::memcmp(all.data(), kByteOrderMark, 3) == 0)
        all.remove_prefix(3);
    while (!all.empty())
    {
        // For "a\r\n\nb" the passes give "a", an empty line and "b".
        const size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines->Add(Ref<System::String>(System::String::New(line.data(), line.size())));
        // Without a line feed the rest was the last line. Going on would compute npos + 1, which
        // wraps to 0, so nothing would be removed and the loop would not end.
        if (end == std::string_view::npos)
            break;
        all.remove_prefix(end + 1);
    }
    return lines;
}
} // namespace

// --- LogEntry ------------------------------------------------------------------------------------

void LogEntry::Format()
{
    // Type 0 with message "a" and trace "b" gives "Error: a", a line break and "b". Assertions get
    // a prefix but no trace, and type 3 uses the message string as it is.
    const auto withTrace = [this](const char* prefix) {
        return System::String::Concat(Literal(prefix), message, Literal(kSeparator), stackTrace);
    };
    switch (type)
    {
    case 0: text = withTrace(kErrorPrefix); break;
    case 1: text = System::String::Concat(Literal(kAssertPrefix), message); break;
    case 2: text = withTrace(kWarningPrefix); break;
    case 3: text = message; break;
    case 4: text = withTrace(kExceptionPrefix); break;
    default: break;
    }
}

// --- LogFiles ------------------------------------------------------------------------------------

LogFiles::LogFiles() = default;

LogFiles::LogFiles(Ref<System::String> directory)
{
    Init(directory);
}

void LogFiles::Init(Ref<System::String> directory)
{
    baseDirectory = directory.IsNull() ? Ref<System::String>(System::String::Empty()) : directory;
    // The names begin with a slash, so "/data" gives "/data/Logs/previous.log". The paths are
    // static: constructing another LogFiles redirects the later reads and writes of all of them.
    previousPath = System::String::Concat(baseDirectory, Literal(kPreviousName));
    currentPath = System::String::Concat(baseDirectory, Literal(kCurrentName));
}

Ref<System::String> LogFiles::ReportFailure(Ref<System::String> warning)
{
    // Logging can lead back into Append through the hook. While busy is set Append returns at
    // once, so a failing file cannot set off a chain of warnings about itself.
    busy = true;
    MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(warning));
    busy = false;
    return warning;
}

void LogFiles::PrepareAtStartup()
{
    if (busy)
        return;
    const std::string previous = Utf8(previousPath);
    const std::string current = Utf8(currentPath);
    std::error_code failure;
    std::filesystem::create_directories(Utf8(baseDirectory) + kDirectoryName, failure);
    // Holds the first failure. The later steps run only while it is empty, so a call reports at
    // most one warning.
    std::string problem = failure ? failure.message() : std::string();
    if (problem.empty() && !std::filesystem::exists(previous, failure))
        problem = WriteWhole(previous, {});
    if (problem.empty())
    {
        std::string bytes;
        if (std::filesystem::exists(current, failure))
        {
            // The last run's lines become the previous log.
            if (!ReadAll(current, bytes))
                problem = std::strerror(errno);
            else
                problem = WriteWhole(previous, bytes);
            if (problem.empty())
                MirelEngine::iOS::Device::SetNoBackupFlag(previousPath);
        }
        else
        {
            problem = WriteWhole(current, {});
        }
    }
    if (!problem.empty())
        ReportFailure(Literal((std::string(kFailureWarning) + problem).c_str()));
}

Ref<System::String> LogFiles::Append(Ref<System::String> text)
{
    if (busy)
        return nullptr;
    std::string line = Utf8(text);
    line.push_back('\n');
    const bool starting = !currentStarted;
    const int64_t startBytes = starting ? 0 : currentBytes;
    // The sum is taken in 64 bits and includes the line break, plus the three mark bytes when the
    // file is begun. With 8,388,600 bytes present, seven bytes of text and a break reach
    // 8,388,608, exactly the cap, and are still written.
    if (startBytes + static_cast<int64_t>(line.size()) + (starting ? 3 : 0) > kMaxFileBytes)
    {
        if (fullReported)
            return nullptr;
        fullReported = true;
        return ReportFailure(Literal(kFullWarning));
    }
    if (starting)
    {
        // The file begun in this run replaces the one PrepareAtStartup copied aside.
        std::string bytes(reinterpret_cast<const char*>(kByteOrderMark), 3);
        bytes += line;
        const std::string problem = WriteWhole(Utf8(currentPath), bytes);
        if (!problem.empty())
            return ReportFailure(Literal((std::string(kFailureWarning) + problem).c_str()));
        // Set after the write has succeeded, so a failed start is tried again with the next line.
        currentStarted = true;
        currentBytes = static_cast<int32_t>(bytes.size());
        // A first line too long for the cap sets this flag before a file exists. Clearing it lets
        // the new file give its own warning when it fills.
        fullReported = false;
        MirelEngine::iOS::Device::SetNoBackupFlag(currentPath);
        return nullptr;
    }
    std::FILE* file = std::fopen(Utf8(currentPath).c_str(), "ab");
    bool written = file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written)
        return ReportFailure(Literal((std::string(kFailureWarning) + std::strerror(errno)).c_str()));
    currentBytes += static_cast<int32_t>(line.size());
    return nullptr;
}

Ref<TextList> LogFiles::ReadPreviousLines()
{
    return LinesOf(previousPath);
}

Ref<TextList> LogFiles::ReadCurrentLines()
{
    return LinesOf(currentPath);
}

// --- LogStore ------------------------------------------------------------------------------------

LogStore::LogStore() = default;

LogStore::LogStore(Ref<System::String> baseDirectory)
    : current(EntryList::New())
    , previous(EntryList::New())
{
    Register();
    files = SR::New<LogFiles>(baseDirectory);
}

void LogStore::Register()
{
    // The delegate is kept so that Unregister passes the same object that was added, and a later
    // Register can reuse it.
    if (listener.IsNull())
        listener = MirelEngine::LogCallback::Bind<&LogStore::OnLogMessage>(Ref<LogStore>(this));
    Tarnwell::LogCallbackHook::AddListener(listener);
}

void LogStore::Unregister()
{
    if (!listener.IsNull())
        Tarnwell::LogCallbackHook::RemoveListener(listener);
}

void LogStore::AddCapped(Ref<EntryList> list, const LogEntry& entry)
{
    // At 10,000 entries index 0, the oldest, goes first, so the count is back at 10,000 after the
    // add.
    if (list->Count() >= kMaxEntries)
        list->RemoveAt(0);
    list->Add(entry);
}

void LogStore::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type)
{
    LogEntry entry;
    entry.message = message;
    entry.stackTrace = stackTrace;
    entry.type = static_cast<int32_t>(type);
    // The list takes its copy before Format runs, so the stored entry's text is still null.
    AddCapped(current, entry);
    entry.Format();
    Ref<System::String> warning = LogFiles::Append(entry.text);
    s_LogLine(entry.text.Get());
    // The hook hands no listener its own lines, so the files' warning is kept here: in the list
    // and the system log, never in the file.
    if (!warning.IsNull())
    {
        LogEntry note;
        note.message = warning;
        note.stackTrace = System::String::Empty();
        note.type = static_cast<int32_t>(MirelEngine::LogType::Warning);
        AddCapped(current, note);
        note.Format();
        s_LogLine(note.text.Get());
    }
}

void LogStore::LoadPrevious()
{
    Ref<TextList> lines = LogFiles::ReadPreviousLines();
    // Each line becomes an entry of its own, so a message with a stack trace comes back as
    // several. Of 12,000 lines the first 2,000 are pushed out again by the cap. A second call
    // would append the lines once more.
    for (int32_t i = 0; i < lines->Count(); ++i)
    {
        LogEntry entry;
        entry.message = (*lines)[i];
        entry.stackTrace = System::String::Empty();
        entry.type = static_cast<int32_t>(MirelEngine::LogType::Log);
        AddCapped(previous, entry);
    }
}

} // namespace Game
