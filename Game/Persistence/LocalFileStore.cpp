#include "Game/Persistence/LocalFileStore.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedRegex.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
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

// The hidden file beside a target that each write fills and then exchanges with the target, so
// that it keeps the content the write replaced until the next write of that name.
std::string KeptCopyName(const std::string& leaf)
{
    return "." + leaf + LocalFileStore::kTemporarySuffix;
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

// The hidden file of a write, opened for writing over: the kept copy when it is a plain file of its
// own that opens for writing (heldBytes its length), else a new file in its place; -1 with errno
// on failure. A link there is never followed, and a file with further names is never written into.
int OpenTemporary(int folder, const std::string& name, off_t& heldBytes)
{
    heldBytes = 0;
    const int kept =
        Retry([&] { return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (kept >= 0)
    {
        struct stat status;
        if (::fstat(kept, &status) == 0 && IsOwnPlainFile(status))
        {
            heldBytes = status.st_size;
            return kept;
        }
        ::close(kept);
    }
    // Whatever holds the name (a link, a file with further names, a copy left read-only) makes way;
    // what cannot, such as a folder, fails the new file's creation.
    ::unlinkat(folder, name.c_str(), 0);
    return Retry([&] {
        return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
}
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

void LocalFileStore::Write(Ref<String> name, Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::Raise<System::ArgumentNullException>("bytes");
    const Ref<String> targetPath = GetContainedPath(name);
    const std::string target = targetPath->ToUTF8();
    if (target.find('\0') != std::string::npos)
        SR::Raise<System::ArgumentException>("Illegal characters in path.");
    std::string folderText;
    std::string leaf;
    SplitFolder(target, folderText, leaf);
    // Every step goes through the folder's descriptor: the file is made, renamed and flushed in one
    // folder, whatever happens to the path meanwhile.
    Descriptor folder(OpenFolder(folderText, targetPath));
    if (leaf.empty())
        SR::RaiseFileSystemError(EISDIR, targetPath.Get());
    const std::string temporary = KeptCopyName(leaf);
    const auto temporaryPath = [&] { return Utf8(folderText + "/" + temporary); };
    {
        off_t heldBytes = 0;
        Descriptor file(OpenTemporary(folder.value, temporary, heldBytes));
        if (file.value < 0)
            RaiseLastError(temporaryPath);
        try
        {
            // One call for the whole buffer unless the system takes less; a longer earlier copy is
            // cut to the new length.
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
            if (heldBytes > static_cast<off_t>(length) &&
                Retry([&] { return ::ftruncate(file.value, static_cast<off_t>(length)); }) != 0)
                RaiseLastError(temporaryPath);
            if (::fsync(file.value) != 0 || (::close(file.Release()) != 0 && errno != EINTR))
                RaiseLastError(temporaryPath);
            Ref<ReplaceHook> hook = BeforeReplace;
            if (!hook.IsNull())
                hook->Invoke(temporaryPath());
            // Exchanged with a plain target of its own, which so becomes the kept copy; anything
            // else at the target's name (nothing yet, a link, a folder, a file with further names)
            // is renamed over, as is any target where the system cannot exchange.
            if (!IsOwnPlainFile(folder.value, leaf) ||
                ::renameat2(folder.value, temporary.c_str(), folder.value, leaf.c_str(), RENAME_EXCHANGE) != 0)
            {
                if (::renameat(folder.value, temporary.c_str(), folder.value, leaf.c_str()) != 0)
                    RaiseLastError([&] { return targetPath; });
            }
        }
        catch (...)
        {
            ::unlinkat(folder.value, temporary.c_str(), 0);
            throw;
        }
    }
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
