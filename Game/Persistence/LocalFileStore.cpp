#include "Game/Persistence/LocalFileStore.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedRegex.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
using System::IO::File;
using System::Text::RegularExpressions::Regex;

namespace
{
Ref<String> Units(const char16_t* text)
{
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return Ref<String>(String::NewUTF16(text, length));
}

Ref<String> Utf8(const std::string& text)
{
    return Ref<String>(String::New(text.c_str(), text.size()));
}

// A slash, or an ASCII drive letter, a colon and a slash, at the start.
bool IsRooted(const Ref<String>& path)
{
    const int32_t length = path->get_Length();
    const char16_t* units = path->GetChars();
    if (length >= 1 && units[0] == u'/')
        return true;
    const char16_t letter = length >= 3 ? static_cast<char16_t>(units[0] | 0x20) : 0;
    return letter >= u'a' && letter <= u'z' && units[1] == u':' && units[2] == u'/';
}

// The directory match of a path: the text up to and including its last slash or backslash.
Ref<System::Text::RegularExpressions::Match> MatchDirectory(const Ref<String>& path)
{
    return Regex::Match(path, Units(LocalFileStore::kDirectoryPattern));
}

// The path's segments with "." dropped and ".." applied; false when ".." would climb above the
// top, or the path is not absolute.
bool ResolveSegments(const std::string& path, std::vector<std::string>& segments)
{
    if (path.empty() || path[0] != '/')
        return false;
    segments.clear();
    size_t at = 1;
    while (at <= path.size())
    {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (segments.empty())
                return false;
            segments.pop_back();
            continue;
        }
        segments.push_back(part);
    }
    return true;
}

std::string JoinSegments(const std::vector<std::string>& segments, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += "/" + segments[i];
    return path.empty() ? "/" : path;
}

// Whether inner lies strictly below outer, both resolved.
bool IsStrictlyInside(const std::vector<std::string>& inner, const std::vector<std::string>& outer)
{
    if (inner.size() <= outer.size())
        return false;
    for (size_t i = 0; i < outer.size(); ++i)
    {
        if (inner[i] != outer[i])
            return false;
    }
    return true;
}

[[noreturn]] void RefuseOutside(const Ref<String>& name)
{
    SR::Raise<System::ArgumentException>("The path '%s' is not inside the persistent data path.",
                                         name.IsNull() ? "" : name->ToUTF8().c_str());
}

// The persistent data path, normalised; empty when there is none (its folder could not be made,
// which the engine has reported): then nothing is saved, read or found.
std::string RootText()
{
    Ref<String> root = MirelEngine::Application::get_persistentDataPath();
    if (root.IsNull() || root->get_Length() == 0)
        return std::string();
    return LocalFileStore::Normalize(root)->ToUTF8();
}

[[noreturn]] void RefuseWithoutRoot(const Ref<String>& name)
{
    SR::Raise<System::IO::IOException>("There is no persistent data path, so '%s' is neither saved nor read.",
                                       name.IsNull() ? "" : name->ToUTF8().c_str());
}

// The folder that holds a full path ("." for a bare name), and the name in it.
void SplitFolder(const std::string& path, std::string& folder, std::string& leaf)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        leaf = path;
        return;
    }
    folder = slash == 0 ? "/" : path.substr(0, slash);
    leaf = path.substr(slash + 1);
}

// Closes the descriptor it holds at the end of its scope.
struct Descriptor
{
    explicit Descriptor(int held) : value(held) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
    // The descriptor, no longer closed here.
    int Release() { return std::exchange(value, -1); }
    int value;
};

template <class Call>
auto Retry(Call call)
{
    for (;;)
    {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Raises the error of the call that just failed, for the path made by makePath; errno is read
// first, since making the path's text may change it.
template <class MakePath>
[[noreturn]] void RaiseLastError(MakePath makePath)
{
    const int error = errno;
    SR::RaiseFileSystemError(error, makePath().Get());
}

// A path's bytes for the system calls; a NUL inside would cut the path the call sees short.
std::string SystemPathText(const Ref<String>& path)
{
    std::string text = path->ToUTF8();
    if (text.find('\0') != std::string::npos)
        SR::Raise<System::ArgumentException>("Illegal characters in path.");
    return text;
}

// The folder's descriptor for making, renaming and flushing entries in it; a missing folder
// raises DirectoryNotFoundException, and so does a path through a file.
int OpenFolder(const std::string& folder, const Ref<String>& target)
{
    const int descriptor = Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor >= 0)
        return descriptor;
    if (errno == ENOENT || errno == ENOTDIR)
        SR::Raise<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.",
                                                          target->ToUTF8().c_str());
    SR::RaiseFileSystemError(errno, target.Get());
}

// A hidden name beside a target: "." + the target's name + the suffix, within the file system's
// limit on a name. A long name keeps as much of its start as fits (cut at a character's start),
// then "~" and a hash of the whole name, so that two long names that share a start get names of
// their own; the hash never changes, since a later run must find the kept copy it names.
std::string HiddenName(const std::string& leaf, const std::string& suffix)
{
    std::string name = "." + leaf + suffix;
    if (name.size() <= NAME_MAX)
        return name;
    uint64_t hash = 14695981039346656037ull;
    for (const char c : leaf)
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    char mark[18];
    std::snprintf(mark, sizeof(mark), "~%016llx", static_cast<unsigned long long>(hash));
    size_t kept = NAME_MAX - 1 - suffix.size() - (sizeof(mark) - 1);
    while (kept > 0 && (static_cast<uint8_t>(leaf[kept]) & 0xC0) == 0x80)
        --kept;
    return "." + leaf.substr(0, kept) + mark + suffix;
}

// The hidden file beside a target that holds the content the last write of that name replaced.
std::string KeptCopyName(const std::string& leaf)
{
    return HiddenName(leaf, LocalFileStore::kTemporarySuffix);
}

bool IsOwnPlainFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

bool IsOwnPlainFile(int folder, const std::string& name)
{
    struct stat status;
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnPlainFile(status);
}

// A new file of a write's own beside the target, never there before (so never a file that a reader
// holds): its name goes to name; -1 with errno on failure.
int CreateWriteFile(int folder, const std::string& leaf, std::string& name)
{
    static uint64_t s_Count = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const uint64_t seed = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                              static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (++s_Count << 40);
        char unique[24];
        std::snprintf(unique, sizeof(unique), ".%08x", static_cast<unsigned>((seed ^ (seed >> 29)) & 0xFFFFFFFFu));
        name = HiddenName(leaf, unique + std::string(LocalFileStore::kWriteSuffix));
        const int file = Retry([&] {
            return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    errno = EEXIST;
    return -1;
}

// A write that never finished (its process ended in it) leaves its file behind. Under the name's
// lock no other write of the name is under way, so every write file of the name is such a leftover:
// removed, so that leftovers do not pile up beside the save. Their names differ from the pattern
// only in the 8 hexadecimal digits.
void RemoveLeftoverWriteFiles(int folder, const std::string& leaf)
{
    const std::string patternText = HiddenName(leaf, std::string(".00000000") + LocalFileStore::kWriteSuffix);
    const std::string_view pattern(patternText);
    const size_t digits = pattern.size() - std::strlen(LocalFileStore::kWriteSuffix) - 8;
    const int listing = ::dup(folder);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr)
    {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(entries))
    {
        const std::string_view name(entry->d_name);
        if (name.size() != pattern.size() || name.substr(0, digits) != pattern.substr(0, digits) ||
            name.substr(digits + 8) != pattern.substr(digits + 8))
            continue;
        bool hexadecimal = true;
        for (size_t i = digits; i < digits + 8; ++i)
            hexadecimal = hexadecimal && ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'));
        if (hexadecimal)
            leftovers.emplace_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : leftovers)
    {
        if (IsOwnPlainFile(folder, name))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

// The save lock of one name: an exclusive advisory lock on a hidden lock file beside it, held for
// one write, so that processes saving the name take turns. The lock file goes when the lock is
// given back, so a waiter that then holds a file no longer at the name opens the name again.
class NameLock
{
public:
    NameLock(int folder, std::string name) : m_Folder(folder), m_Name(std::move(name)) {}
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;
    ~NameLock()
    {
        if (m_Descriptor < 0)
            return;
        ::unlinkat(m_Folder, m_Name.c_str(), 0);
        ::close(m_Descriptor); // Gives the lock back.
    }
    // False with errno when the lock file cannot be made or locked; without waiting, false with
    // EWOULDBLOCK also when a write of the name holds the lock.
    bool Take(bool wait = true)
    {
        for (;;)
        {
            const int file =
                Retry([&] { return ::openat(m_Folder, m_Name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); });
            if (file < 0)
                return false;
            struct stat held;
            struct stat named;
            if (Retry([&] { return ::flock(file, wait ? LOCK_EX : LOCK_EX | LOCK_NB); }) != 0 ||
                ::fstat(file, &held) != 0)
            {
                const int error = errno;
                ::close(file);
                errno = error;
                return false;
            }
            if (::fstatat(m_Folder, m_Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino)
            {
                m_Descriptor = file;
                return true;
            }
            ::close(file);
        }
    }

private:
    int m_Folder;
    std::string m_Name;
    int m_Descriptor = -1;
};
} // namespace

Ref<String> LocalFileStore::Normalize(Ref<String> path)
{
    if (path.IsNull())
        SR::Raise<System::ArgumentNullException>("path");
    Ref<String> normalized = path->Replace(Units(kNormalizedSeparator), Units(u"/"));
    const int32_t length = normalized->get_Length();
    if (length > 0 && normalized->get_Chars(length - 1) == u'/')
        normalized = normalized->Substring(0, length - 1);
    return normalized;
}

Ref<String> LocalFileStore::GetPath(Ref<String> name)
{
    Ref<String> normalized = Normalize(name);
    if (IsRooted(normalized))
        return normalized;
    Ref<String> root = Normalize(MirelEngine::Application::get_persistentDataPath());
    if (normalized->StartsWith(root, System::StringComparison::Ordinal))
        return normalized;
    return String::Concat(root, Units(u"/"), normalized);
}

Ref<String> LocalFileStore::GetContainedPath(Ref<String> name)
{
    const std::string rootText = RootText();
    if (rootText.empty())
        RefuseWithoutRoot(name);
    const std::string full = GetPath(name)->ToUTF8();
    std::vector<std::string> candidate;
    std::vector<std::string> root;
    if (!ResolveSegments(full, candidate) || !ResolveSegments(rootText, root) || !IsStrictlyInside(candidate, root))
        RefuseOutside(name);
    // Links: the deepest folder on the way to the entry that exists, followed to its end, must
    // still lie inside the root followed to its end (a folder yet to be made may be reached
    // through a link). The entry itself is not followed, so a link inside is removed as a link.
    Ref<String> realRoot = SR::RealPath(Utf8(rootText));
    std::vector<std::string> realRootSegments;
    if (realRoot.IsNull())
        return Utf8(JoinSegments(candidate, candidate.size()));
    if (!ResolveSegments(realRoot->ToUTF8(), realRootSegments))
        RefuseOutside(name);
    for (size_t depth = candidate.size(); depth-- > root.size();)
    {
        Ref<String> realFolder = SR::RealPath(Utf8(JoinSegments(candidate, depth)));
        if (realFolder.IsNull())
            continue;
        std::vector<std::string> segments;
        if (!ResolveSegments(realFolder->ToUTF8(), segments) ||
            (segments != realRootSegments && !IsStrictlyInside(segments, realRootSegments)))
            RefuseOutside(name);
        segments.insert(segments.end(), candidate.begin() + static_cast<std::ptrdiff_t>(depth), candidate.end());
        return Utf8(JoinSegments(segments, segments.size()));
    }
    return Utf8(JoinSegments(candidate, candidate.size()));
}

bool LocalFileStore::Exists(Ref<String> name)
{
    return !RootText().empty() && File::Exists(GetContainedPath(name));
}

Ref<ByteArray> LocalFileStore::Read(Ref<String> name)
{
    return File::ReadAllBytes(GetContainedPath(name));
}

Ref<ByteArray> LocalFileStore::ReadAtMost(Ref<String> name, int32_t maxLength)
{
    const Ref<String> path = GetContainedPath(name);
    const std::string text = SystemPathText(path);
    // Without blocking: a FIFO's open would wait for a writer; the kind is checked once it is open,
    // and the flag changes nothing for the plain file that is then read.
    Descriptor file(Retry([&] { return ::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (file.value < 0)
        RaiseLastError([&] { return path; });
    struct stat status;
    if (::fstat(file.value, &status) != 0)
        RaiseLastError([&] { return path; });
    if (S_ISDIR(status.st_mode))
        SR::RaiseFileSystemError(EISDIR, path.Get());
    if (!S_ISREG(status.st_mode))
        SR::Raise<System::IO::IOException>("The file '%s' is not a regular file.", text.c_str());
    const auto limit = static_cast<size_t>(maxLength < 0 ? 0 : maxLength);
    const auto refuseLength = [&] {
        SR::Raise<System::IO::IOException>("The file '%s' is longer than the %zu bytes read of it.", text.c_str(),
                                           limit);
    };
    if (static_cast<uint64_t>(status.st_size) > limit)
        refuseLength();
    // Room for one byte past the size found, which tells a file that grew since.
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size) + 1);
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.size())
        {
            if (used > limit)
                refuseLength();
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = Retry([&] { return ::read(file.value, bytes.data() + used, bytes.size() - used); });
        if (got < 0)
            RaiseLastError([&] { return path; });
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    if (used > limit)
        refuseLength();
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(used));
    if (used > 0)
        std::memcpy(result->Data(), bytes.data(), used);
    return result;
}

Ref<String> LocalFileStore::MoveAside(Ref<String> name, Ref<String> suffix, int32_t limit)
{
    if (suffix.IsNull())
        SR::Raise<System::ArgumentNullException>("suffix");
    const Ref<String> path = GetContainedPath(name);
    const std::string source = SystemPathText(path);
    const std::string suffixText = suffix->ToUTF8();
    if (suffixText.find_first_of(std::string("/\0", 2)) != std::string::npos)
        SR::Raise<System::ArgumentException>("Illegal characters in path.");
    for (int32_t index = 0; index < limit; ++index)
    {
        const std::string target = source + suffixText + (index == 0 ? std::string() : "." + std::to_string(index));
        struct stat taken;
        if (::lstat(target.c_str(), &taken) == 0)
            continue;
        // Never over a name that appeared since the look; a file system that cannot refuse that
        // has the look alone.
        int moved = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
            moved = ::rename(source.c_str(), target.c_str());
        if (moved == 0)
            return Utf8(target);
        if (errno != EEXIST)
            RaiseLastError([&] { return path; });
    }
    return nullptr;
}

Ref<TextArray> LocalFileStore::GetNamesWithWriteFiles()
{
    std::vector<std::string> names;
    const std::string root = RootText();
    DIR* entries = root.empty() ? nullptr : ::opendir(root.c_str());
    if (entries != nullptr)
    {
        // Lower case, as the write names its files.
        const auto isHex = [](std::string_view text) {
            for (const char c : text)
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    return false;
            return true;
        };
        const std::string_view lock(kLockSuffix);
        const std::string_view write(kWriteSuffix);
        while (const dirent* entry = ::readdir(entries))
        {
            const std::string_view name(entry->d_name);
            if (name.size() < 2 || name[0] != '.')
                continue;
            std::string_view leaf;
            std::string suffix;
            if (name.size() > 1 + lock.size() && name.substr(name.size() - lock.size()) == lock)
            {
                leaf = name.substr(1, name.size() - 1 - lock.size());
                suffix = lock;
            }
            else if (const size_t tail = 9 + write.size();
                     name.size() > 1 + tail && name.substr(name.size() - write.size()) == write &&
                     name[name.size() - tail] == '.' && isHex(name.substr(name.size() - tail + 1, 8)))
            {
                leaf = name.substr(1, name.size() - 1 - tail);
                suffix = name.substr(name.size() - tail);
            }
            // A name shortened to fit the limit does not give its target's name back.
            if (leaf.empty() || HiddenName(std::string(leaf), suffix) != name ||
                (leaf.size() > 17 && leaf[leaf.size() - 17] == '~' && isHex(leaf.substr(leaf.size() - 16))))
                continue;
            names.emplace_back(leaf);
        }
        ::closedir(entries);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Ref<TextArray> result = TextArray::New(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*result)[static_cast<int32_t>(i)] = Utf8(names[i]);
    return result;
}

bool LocalFileStore::RemoveLeftoversOf(Ref<String> name)
{
    const Ref<String> targetPath = GetContainedPath(name);
    const std::string target = SystemPathText(targetPath);
    std::string folderText;
    std::string leaf;
    SplitFolder(target, folderText, leaf);
    Descriptor folder(OpenFolder(folderText, targetPath));
    // Under the name's lock no write of the name is under way, so what it finds of writes is left
    // over; a write that holds the lock is left to finish.
    NameLock lock(folder.value, HiddenName(leaf, kLockSuffix));
    if (!lock.Take(false))
    {
        if (errno == EWOULDBLOCK)
            return false;
        RaiseLastError([&] { return Utf8(folderText + "/" + HiddenName(leaf, kLockSuffix)); });
    }
    RemoveLeftoverWriteFiles(folder.value, leaf);
    // The lock file goes as the lock is given back.
    return true;
}

void LocalFileStore::Write(Ref<String> name, Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::Raise<System::ArgumentNullException>("bytes");
    const Ref<String> targetPath = GetContainedPath(name);
    const std::string target = SystemPathText(targetPath);
    std::string folderText;
    std::string leaf;
    SplitFolder(target, folderText, leaf);
    // Every step goes through the folder's descriptor: the file is made, renamed and flushed in one
    // folder, whatever happens to the path meanwhile.
    Descriptor folder(OpenFolder(folderText, targetPath));
    if (leaf.empty())
        SR::RaiseFileSystemError(EISDIR, targetPath.Get());
    // Processes saving this name take turns; each write fills a new file of its own, so a file
    // once published (or kept aside) is never written again and no reader sees it change.
    NameLock lock(folder.value, HiddenName(leaf, kLockSuffix));
    if (!lock.Take())
        RaiseLastError([&] { return Utf8(folderText + "/" + HiddenName(leaf, kLockSuffix)); });
    RemoveLeftoverWriteFiles(folder.value, leaf);
    std::string temporary;
    const auto temporaryPath = [&] { return Utf8(folderText + "/" + temporary); };
    {
        Descriptor file(CreateWriteFile(folder.value, leaf, temporary));
        if (file.value < 0)
            RaiseLastError(temporaryPath);
        try
        {
            // One call for the whole buffer unless the system takes less.
            const uint8_t* data = bytes->Data();
            const auto length = static_cast<size_t>(bytes->GetLength());
            for (size_t done = 0; done < length;)
            {
                const ssize_t put = Retry(
                    [&] { return ::pwrite(file.value, data + done, length - done, static_cast<off_t>(done)); });
                if (put < 0)
                    RaiseLastError(temporaryPath);
                done += static_cast<size_t>(put);
            }
            if (::fsync(file.value) != 0 || (::close(file.Release()) != 0 && errno != EINTR))
                RaiseLastError(temporaryPath);
            Ref<ReplaceHook> hook = BeforeReplace;
            if (!hook.IsNull())
                hook->Invoke(temporaryPath());
            // Renamed over whatever is at the target's name (nothing yet, the last save, a link or a
            // file with further names, none of them written into), so the write's file becomes the
            // save and nothing of it is left beside it; a failed rename leaves the old file in place.
            if (::renameat(folder.value, temporary.c_str(), folder.value, leaf.c_str()) != 0)
                RaiseLastError([&] { return targetPath; });
        }
        catch (...)
        {
            ::unlinkat(folder.value, temporary.c_str(), 0);
            throw;
        }
    }
    // The copy that earlier builds kept of the content each write replaced (read by nothing, and
    // meant to live only until the next write) goes now.
    ::unlinkat(folder.value, KeptCopyName(leaf).c_str(), 0);
    // The rename is durable only once the folder's entries are on the disk. Some file systems
    // cannot flush a folder; their renames are ordered anyway.
    if (::fsync(folder.value) != 0 && errno != EINVAL && errno != ENOTSUP)
        RaiseLastError([&] { return Utf8(folderText); });
}

void LocalFileStore::Delete(Ref<String> name)
{
    const Ref<String> path = GetContainedPath(name);
    File::Delete(path);
    // The content the last write replaced goes with the file.
    std::string folder;
    std::string leaf;
    SplitFolder(path->ToUTF8(), folder, leaf);
    const std::string keptCopy = folder + "/" + KeptCopyName(leaf);
    if (::unlink(keptCopy.c_str()) != 0 && errno != ENOENT)
        RaiseLastError([&] { return Utf8(keptCopy); });
}

void LocalFileStore::CreateDirectory(Ref<String> path)
{
    System::IO::Directory::CreateDirectory(GetContainedPath(path));
}

void LocalFileStore::DeleteDirectory(Ref<String> path)
{
    System::IO::Directory::Delete(GetContainedPath(path));
}

bool LocalFileStore::DirectoryExists(Ref<String> path)
{
    return !RootText().empty() && System::IO::Directory::Exists(GetContainedPath(path));
}

void LocalFileStore::WriteText(Ref<String> name, Ref<String> text)
{
    Write(name, System::Text::Encoding::get_Unicode()->GetBytes(text));
}

void LocalFileStore::WriteLines(Ref<String> name, Ref<TextArray> lines)
{
    WriteText(name, String::Join(Units(kLineSeparator), lines));
}

Ref<String> LocalFileStore::ReadText(Ref<String> name)
{
    Ref<ByteArray> bytes = Read(name);
    // Two bytes a unit: an odd count does not fit the units it would be copied into.
    if (bytes->GetLength() % 2 != 0)
        SR::Raise<System::ArgumentException>("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
    return System::Text::Encoding::get_Unicode()->GetString(bytes);
}

Ref<TextArray> LocalFileStore::ReadLines(Ref<String> name)
{
    Ref<String> text = ReadText(name)->Replace(Units(kLineRemoved), nullptr);
    return text->Split(u'\n');
}

Ref<System::IO::MemoryStream> LocalFileStore::CopyStreamToMemory(Ref<System::IO::Stream> stream)
{
    if (stream.IsNull())
        SR::Raise<System::ArgumentNullException>("stream");
    Ref<System::IO::MemoryStream> memory = SR::New<System::IO::MemoryStream>();
    Ref<ByteArray> buffer = ByteArray::New(kCopyBufferSize);
    // Until a read gives nothing: a short read is not the end of every stream.
    for (;;)
    {
        const int32_t read = stream->Read(buffer, 0, kCopyBufferSize);
        if (read <= 0)
            break;
        memory->Write(buffer, 0, read);
    }
    memory->set_Position(0);
    return memory;
}

Ref<String> LocalFileStore::GetDirectory(Ref<String> path)
{
    if (path.IsNull())
        SR::Raise<System::ArgumentNullException>("path");
    if (path->IndexOf(u'/') < 0 && path->IndexOf(u'\\') < 0)
        return String::Empty();
    Ref<System::Text::RegularExpressions::Match> match = MatchDirectory(path);
    Ref<String> directory = path;
    if (match->get_Success() && match->get_Length() > 0)
        directory = match->get_Value()->Substring(0, match->get_Length() - 1);
    return String::Concat(directory, Units(u"/"));
}

Ref<String> LocalFileStore::GetFileName(Ref<String> path)
{
    if (path.IsNull())
        SR::Raise<System::ArgumentNullException>("path");
    Ref<System::Text::RegularExpressions::Match> match = MatchDirectory(path);
    if (!match->get_Success() || match->get_Length() == 0)
        return path;
    return path->Substring(match->get_Index() + match->get_Length());
}

Ref<String> LocalFileStore::GetFileNameWithoutExtension(Ref<String> path)
{
    Ref<String> name = GetFileName(path);
    Ref<String> extension = GetExtension(name);
    if (extension.IsNull())
        return name;
    return name->Substring(0, name->get_Length() - extension->get_Length());
}

Ref<String> LocalFileStore::GetExtension(Ref<String> name)
{
    if (name.IsNull())
        SR::Raise<System::ArgumentNullException>("name");
    const int32_t stop = name->LastIndexOf(u'.');
    if (stop < 0)
        return nullptr;
    return name->Substring(stop);
}

Ref<String> LocalFileStore::GetPathWithoutExtension(Ref<String> path)
{
    if (path.IsNull())
        SR::Raise<System::ArgumentNullException>("path");
    Ref<System::Text::RegularExpressions::Match> match = Regex::Match(path, Units(kExtensionPattern));
    if (!match->get_Success() || match->get_Length() == 0)
        return path;
    return match->get_Value()->Substring(0, match->get_Length() - 1);
}

int32_t LocalFileStore::PackWord(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const uint32_t word = (static_cast<uint32_t>(a) & 0xFFu) | ((static_cast<uint32_t>(b) & 0xFFu) << 8) |
                          ((static_cast<uint32_t>(c) & 0xFFu) << 16) | (static_cast<uint32_t>(d) << 24);
    return static_cast<int32_t>(word);
}

Ref<MirelEngine::WWW> LocalFileStore::FileUriRequest(Ref<System::Uri> uri)
{
    if (uri.IsNull())
        SR::Raise<System::ArgumentNullException>("uri");
    Ref<String> text = uri->get_AbsoluteUri();
    if (uri->get_IsUnc())
        text = text->Insert(5, Units(kShareUriInsert));
    return SR::New<MirelEngine::WWW>(text);
}

// --- TextLoader ---

Ref<System::Text::Encoding> TextLoader::get_Encoding()
{
    Ref<System::Text::Encoding> encoding = s_Encoding;
    if (encoding.IsNull())
    {
        encoding = Ref<System::Text::Encoding>(SR::New<System::Text::UTF8Encoding>(false, false));
        s_Encoding = encoding;
    }
    return encoding;
}

Ref<System::Collections::IEnumerator> TextLoader::LoadText(Ref<String> location, Ref<LoadedHandler> onLoaded,
                                                           Ref<FailedHandler> onFailed)
{
    Ref<String> result = String::Empty();
    if (!location.IsNull() && location->Contains(Units(kUrlSchemeMarker)))
    {
        Ref<MirelEngine::WWW> request = SR::New<MirelEngine::WWW>(location);
        // A coroutine that yields the request continues once it is done; any other runner of
        // this routine may step it again before that.
        do
            co_yield request;
        while (!request->get_isDone());
        Ref<String> error = request->get_error();
        if (String::IsNullOrEmpty(error))
            result = request->get_text();
        else
        {
            MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(error.GetObject()));
            if (!onFailed.IsNull())
                onFailed->Invoke();
        }
        request->Dispose();
    }
    else
    {
        bool failed = false;
        try
        {
            result = File::ReadAllText(location);
        }
        catch (const SR::ManagedException&)
        {
            failed = true;
        }
        if (failed && !onFailed.IsNull())
            onFailed->Invoke();
    }
    if (!onLoaded.IsNull())
        onLoaded->Invoke(result);
    co_return;
}

} // namespace Game::Persistence
