/*
 * Serves read-only assets by mapping a prefixed path to a regular file below one catalog folder.
 * Every lookup goes through ResolveAssetFile, which checks the name, follows links and tests the
 * real path against the folder; Open then repeats the test on the descriptor it obtained. An open
 * entry owns a small record with the descriptor, the length at the open and the read position,
 * which Close frees. Reads give their offset explicitly, and everything that would change a file
 * or list a folder is refused.
 */
#include "Runtime/Files/AssetCatalogFileSystemHandler.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FilePathNames.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The record of one open asset, owned by the entry while it is open.
struct AssetCatalogFile
{
    // -1 is no valid descriptor; Open fills in the real one before the record reaches an entry.
    int descriptor = -1;
    // Fixed at the open; it bounds reads and seeks even if the file grows later.
    uint64_t length = 0;
    uint64_t position = 0;
};

// Null when the entry has nothing open. The cast holds only for entries opened by this handler, as
// other handlers may keep something else in entry.file.
AssetCatalogFile* FileOf(const FileEntry& entry)
{
    return static_cast<AssetCatalogFile*>(entry.file);
}

// ".." anywhere as a whole component could climb out of the catalog folder.
bool HasParentComponent(const char* name)
{
    for (const char* part = name;;)
    {
        // Walks the components between slashes: "a/../b" is refused at its second part, while
        // "..a" has length 3 and passes.
        const char* end = std::strchr(part, '/');
        const size_t length = end != nullptr ? size_t(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return true;
        if (end == nullptr)
            return false;
        part = end + 1;
    }
}

// Strictly below root (a real path without a trailing '/', or "/" itself).
bool IsBelow(const char* path, const core::string& root)
{
    // The character after the root must be a slash, so with root "/data" the path "/data/a" passes
    // but "/database" and "/data/" do not. For root "/" the length is 0, which makes the leading
    // slash of the path that separator.
    const size_t length = root.size() == 1 ? 0 : root.size();
    return std::strncmp(path, root.c_str(), length) == 0 && path[length] == '/' && path[length + 1] != 0;
}

// Where the descriptor really leads, as the kernel sees it after the open.
bool DescriptorIsBelow(int descriptor, const core::string& root)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX + 1];
    // readlink does not terminate its result; the extra byte in the buffer leaves room for the
    // zero written below.
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length <= 0)
        return false;
    target[length] = 0;
    return IsBelow(target, root);
}
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder)
    : m_Prefix(prefix)
{
    // The root has to be a real path itself, because it is compared with paths that realpath has
    // resolved. If the folder were kept as a link, no asset would appear to lie below it.
    char resolved[PATH_MAX];
    if (catalogFolder != nullptr && ::realpath(catalogFolder, resolved) != nullptr)
        m_CatalogRoot = resolved;
}

const char* AssetCatalogFileSystemHandler::AssetCatalogPathToAssetName(const char* path, const char* prefix)
{
    // Stops at the first difference, so a path without the full prefix still loses the part they
    // share: "rest" with prefix "res:" gives "t". ResolveAssetFile therefore checks the prefix
    // before calling this.
    while (*path != 0 && *prefix != 0 && *path == *prefix)
    {
        ++path;
        ++prefix;
    }
    while (*path == '/')
        ++path;
    return path;
}

// The cheap checks on the text come first, then realpath, then the file type. realPath is written
// only on success.
bool AssetCatalogFileSystemHandler::ResolveAssetFile(const char* path, core::string& realPath) const
{
    if (m_CatalogRoot.empty() || !FilePathNames::BeginsWith(path, m_Prefix.c_str()))
        return false;
    const char* name = AssetCatalogPathToAssetName(path, m_Prefix.c_str());
    if (name[0] == 0 || std::strchr(name, '\\') != nullptr || HasParentComponent(name))
        return false;

    const core::string candidate = AppendPathName(m_CatalogRoot, name);
    char resolved[PATH_MAX];
    // Links are followed here, so a link inside the folder that leads out of it is caught below.
    if (::realpath(candidate.c_str(), resolved) == nullptr || !IsBelow(resolved, m_CatalogRoot))
        return false;
    // Folders, devices and pipes end here; only regular files count as assets.
    struct stat status;
    if (::stat(resolved, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    realPath = resolved;
    return true;
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    if (mode != kFileModeRead)
        return false;
    core::string realPath;
    if (!ResolveAssetFile(entry.path, realPath))
        return false;

    // The folder may change between the check and the open: the open follows no final link, does
    // not wait on a pipe, and what it opened is checked again.
    int descriptor;
    // A signal can interrupt the open before it finishes, in which case it is tried again.
    do
        descriptor = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return false;
    struct stat status;
    // fstat asks about the file that was really opened, not about whatever the path names by now.
    // From here on, each failure has to close the descriptor, since no record owns it yet.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        !DescriptorIsBelow(descriptor, m_CatalogRoot))
    {
        ::close(descriptor);
        return false;
    }

    // The file the entry had open is closed only once the new one has passed all checks, so a
    // failed Open leaves it usable. It goes through the accessor because another handler may have
    // opened it.
    if (entry.file != nullptr && entry.accessor != nullptr)
        entry.accessor->Close(entry);
    AssetCatalogFile* file = MIREL_NEW(AssetCatalogFile, kMemFile);
    file->descriptor = descriptor;
    file->length = uint64_t(status.st_size);
    entry.file = file;
    BindEntry(entry);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t* count)
{
    // Cleared first, so every failure below reports 0 bytes.
    if (count != nullptr)
        *count = 0;
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // Written so that the subtraction cannot wrap: with length 100, position 90 leaves 10 bytes
    // and position 150 leaves 0.
    const uint64_t remaining = position < file->length ? file->length - position : 0;
    const uint64_t wanted = size < remaining ? size : remaining;
    if (wanted != 0 && buffer == nullptr)
        return false;

    // The length was taken at the open; a file cut shorter since reads what is still there.
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < wanted)
    {
        // One call asks for at most 1 GiB, which keeps the size and the result within ssize_t; 2.5
        // GiB takes at least three calls. A short result just continues the loop from done.
        const uint64_t piece = wanted - done < (uint64_t(1) << 30) ? wanted - done : uint64_t(1) << 30;
        const ssize_t got = ::pread(file->descriptor, bytes + done, size_t(piece), off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // End of file before the recorded length: the loop must stop here or it would never end.
        if (got == 0)
            break;
        done += uint64_t(got);
    }
    if (count != nullptr)
        *count = done;
    // pread leaves the descriptor's own offset alone, so this field is the only read position. A
    // failed read returns earlier and keeps the old one.
    file->position = position + done;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    AssetCatalogFile* file = FileOf(entry);
    return file != nullptr && ReadAt(entry, file->position, size, buffer, count);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // The descriptor is gone whatever close reports.
    ::close(file->descriptor);
    MIREL_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.status = kFileStatusOk;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // Unsigned arithmetic: a target before the start wraps beyond the length and is refused.
    uint64_t target = 0;
    // With length 100 and position 10: 20 from the current position gives 30, -20 wraps to a huge
    // value and is refused, 30 from the end gives 70, and -1 from the end gives 101 and is
    // refused. The length itself is a valid target.
    if (origin == kFileOriginBegin)
        target = uint64_t(offset);
    else if (origin == kFileOriginCurrent)
        target = file->position + uint64_t(offset);
    else if (origin == kFileOriginEnd)
        target = file->length - uint64_t(offset);
    if (target > file->length)
        return false;
    file->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    AssetCatalogFile* file = FileOf(entry);
    return file != nullptr ? file->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    // An open entry answers from its record; otherwise the path is resolved anew on each call,
    // with the same checks as Open.
    if (AssetCatalogFile* file = FileOf(entry))
        return file->length;
    core::string realPath;
    struct stat status;
    if (!ResolveAssetFile(entry.path, realPath) || ::stat(realPath.c_str(), &status) != 0 || status.st_size < 0)
        return 0;
    return uint64_t(status.st_size);
}

bool AssetCatalogFileSystemHandler::IsHandled(const char* path)
{
    return FilePathNames::BeginsWith(path, m_Prefix.c_str());
}

core::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix, path);
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path)
{
    return FilePathNames::BeginsWith(path, m_Prefix.c_str());
}

void AssetCatalogFileSystemHandler::BindEntry(FileEntry& entry)
{
    // Both pointers lead here, so later operations on the entry reach this handler. Nothing is
    // allocated, which is why ReleaseEntry has nothing to undo; an open record is freed by Close.
    entry.handler = this;
    entry.accessor = this;
}

void AssetCatalogFileSystemHandler::ReleaseEntry(FileEntry&)
{
}

const char* AssetCatalogFileSystemHandler::GetName() const
{
    return "AssetCatalog";
}

bool AssetCatalogFileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Lock(FileEntry&, int32_t)
{
    // Succeeds without taking a lock, as this handler never writes to the files.
    return true;
}

bool AssetCatalogFileSystemHandler::Enumerate(FileEntry&, dynamic_array<EnumeratedEntry>&, bool, void*, uint32_t)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    // Opens nothing; the answer holds for the moment of the call, and a later Open checks again.
    core::string realPath;
    return ResolveAssetFile(entry.path, realPath);
}
