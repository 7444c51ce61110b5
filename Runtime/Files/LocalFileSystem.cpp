/*
 * Serves entries from the local disk through POSIX calls and C stdio. Open stores a FILE* in the
 * entry's file field and binds the entry to this handler; reads, writes and seeks take the stream
 * from there, and Close clears the field. Questions such as Size or IsDirectory go to the disk by
 * the entry's path and need no open stream. Listing, the lock check on folders and recursive
 * deletion share EnumerateInto. The iPhone variant replaces the flag handling and some of the
 * application folders with answers from the host.
 */
#include "Runtime/Files/LocalFileSystem.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FilePathNames.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace
{
// The field is untyped, so the cast holds only for entries opened by this handler. Null means the
// entry is not open.
FILE* StreamOf(const FileEntry& entry)
{
    return static_cast<FILE*>(entry.file);
}

// Ok when the stream reports no error, else the status of errno.
bool TakeStreamStatus(FileEntry& entry, FILE* stream)
{
    // The stream's error mark is sticky, but errno is not: call this directly after the stdio
    // operation, before anything else can change errno.
    entry.status = std::ferror(stream) ? FileStatusFromErrno(errno) : kFileStatusOk;
    if (entry.status == kFileStatusOk)
        return true;
    // Without this the next operation on the stream would be blamed for the same error.
    std::clearerr(stream);
    return false;
}

// Opens an existing file for reading (and writing, with O_RDWR) without blocking: a FIFO or a
// device in a file's place would otherwise hold the open, and the loading thread with it, until a
// writer appears. Anything but a regular file is refused with EINVAL, a directory with EISDIR.
FILE* OpenRegularFile(const char* path, int access, const char* mode)
{
    const int descriptor = ::open(path, access | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    // The check is made on the open descriptor, not on the path, so it describes the very object
    // that will be read.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    // A regular file never blocks; reads behave as they always did.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
    {
        // close may change errno, and Open derives the entry's status from it.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    // On success the stream owns the descriptor, and fclose releases both. The mode string must
    // agree with the access the descriptor was opened with.
    FILE* stream = ::fdopen(descriptor, mode);
    if (stream == nullptr)
    {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return stream;
}

// stdio takes signed offsets; positions beyond them do not exist.
bool SeekTo(FILE* stream, uint64_t position)
{
    // The range is tested before the cast, because a position of 2^63 or more would turn negative
    // as off_t.
    return position <= uint64_t(INT64_MAX) && fseeko(stream, off_t(position), SEEK_SET) == 0;
}
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    // Indexed by mode, so the order must follow the values of FileMode; the range check below
    // keeps other values from reading past the array.
    static const char* const kModeStrings[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileModeRead || mode > kFileModeAppend)
        return false;
    // Reopening an entry would otherwise lose its stream.
    if (entry.file != nullptr && entry.accessor != nullptr)
        entry.accessor->Close(entry);

    // Cleared so that the ENOENT test and the status below do not pick up an error from some
    // earlier call.
    errno = 0;
    FILE* stream = nullptr;
    if (mode == kFileModeRead)
        stream = OpenRegularFile(entry.path, O_RDONLY, kModeStrings[mode]);
    else if (mode == kFileModeReadWrite)
        stream = OpenRegularFile(entry.path, O_RDWR, kModeStrings[mode]);
    else
        stream = std::fopen(entry.path, kModeStrings[mode]);
    // Read-write creates the file when there is none; something that is not a file stays refused.
    if (stream == nullptr && mode == kFileModeReadWrite && errno == ENOENT)
        stream = std::fopen(entry.path, "w+b");
    // An append stream need not start out positioned at the end, so it is moved there and Position
    // reports the file's length before the first write.
    if (stream != nullptr && mode == kFileModeAppend && fseeko(stream, 0, SEEK_END) != 0)
    {
        std::fclose(stream);
        stream = nullptr;
    }
    entry.status = stream != nullptr ? kFileStatusOk : FileStatusFromErrno(errno);
    if (stream == nullptr)
        return false;
    // File and binding are set only on success, so a chain can offer a refused entry to its next
    // handler.
    entry.file = stream;
    BindEntry(entry);
    return true;
}

// Moves the stream's position to the end of what was read. Reaching the end of the file is no
// failure: in a 10-byte file, 5 bytes asked at position 8 give count 2 and true, and at position
// 20 they give count 0 and still true, unlike Read.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (!SeekTo(stream, position))
    {
        entry.status = kFileStatusError;
        return false;
    }
    const size_t got = size != 0 ? std::fread(buffer, 1, size_t(size), stream) : 0;
    if (count != nullptr)
        *count = got;
    return TakeStreamStatus(entry, stream);
}

// Reads through pread, which neither uses nor moves the descriptor's offset, so the stream's
// buffer and position stay valid for the sequential calls.
bool LocalFileSystemPosix::ReadAtKeepingPosition(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                                 uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // Written as a subtraction because position + size could wrap. The first test keeps the
    // subtraction itself from wrapping: with position 10 below the limit, a size of 20 is refused.
    if (position > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX) - position)
    {
        entry.status = kFileStatusError;
        return false;
    }
    // Bytes the stream still holds for writing would be missed by a read past it.
    if (__fwriting(stream) != 0 && std::fflush(stream) != 0)
    {
        entry.status = FileStatusFromErrno(errno);
        return false;
    }
    const int descriptor = fileno(stream);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    entry.status = kFileStatusOk;
    while (got < size)
    {
        // pread reports its count as ssize_t, so one request may not exceed SSIZE_MAX; the loop
        // fetches the rest.
        const size_t chunk = size_t(std::min<uint64_t>(size - got, uint64_t(SSIZE_MAX)));
        const ssize_t n = ::pread(descriptor, out + got, chunk, off_t(position + got));
        // A signal arrived before any byte was read; the same piece is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Bytes read before the error are still reported in count, although the result is
            // false.
            entry.status = FileStatusFromErrno(errno);
            break;
        }
        // Zero bytes is the end of the file, which leaves a short count and a true result.
        if (n == 0)
            break;
        got += uint64_t(n);
    }
    if (count != nullptr)
        *count = got;
    return entry.status == kFileStatusOk;
}

// Reading a 10-byte file in pieces of 8 gives 8 and true, 2 and true, then 0 and false, so a loop
// can run until false and look at the status to tell the end from an error. A size of 0 also
// answers false.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    const size_t got = size != 0 ? std::fread(buffer, 1, size_t(size), stream) : 0;
    if (count != nullptr)
        *count = got;
    // No bytes without an error is the end of the file: status Ok, result false.
    return TakeStreamStatus(entry, stream) && got != 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (!SeekTo(stream, position))
    {
        entry.status = kFileStatusError;
        return false;
    }
    // The seek decides the place except in append mode, where stdio puts every write at the end of
    // the file.
    return Write(entry, size, data, count);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // True means stdio took the bytes, which may still sit in its buffer. A full disk can
    // therefore show up only at a later flush or in Close.
    const size_t put = size != 0 ? std::fwrite(data, 1, size_t(size), stream) : 0;
    if (count != nullptr)
        *count = put;
    return TakeStreamStatus(entry, stream);
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    // Cleared before fclose, since the stream is unusable afterwards even when fclose fails. A
    // second Close then finds null and answers true. Handler and accessor stay bound.
    entry.file = nullptr;
    if (std::fclose(stream) != 0)
    {
        entry.status = FileStatusFromErrno(errno);
        return false;
    }
    entry.status = kFileStatusOk;
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // Any origin other than current or end counts from the beginning. The offset is added as it
    // stands, so -4 from the end lands four bytes before it.
    const int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return fseeko(stream, off_t(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    // ftello answers -1 on failure, which becomes 0 here instead of a huge unsigned number.
    return position > 0 ? uint64_t(position) : 0;
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    if (length > uint64_t(INT64_MAX))
        return false;
    FILE* stream = StreamOf(entry);
    // Pending buffered bytes must reach the file before its length changes under them.
    if (stream != nullptr)
        std::fflush(stream);
    // Works by path, so the entry need not be open. A longer length fills the file with zero
    // bytes, and an open stream keeps its position.
    return ::truncate(entry.path, off_t(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    // stat sees only what has reached the file, so bytes still buffered by this entry are flushed
    // first.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    struct stat status;
    if (::stat(entry.path, &status) != 0 || status.st_size < 0)
        return 0;
    return uint64_t(status.st_size);
}

// Accepts every path, so in a chain the handlers behind this one are not reached by this question.
bool LocalFileSystemPosix::IsHandled(const char*)
{
    return true;
}

// The answer is kept in m_HomeDirectory, so a later change of HOME goes unnoticed. When both
// sources fail it stays empty and the next call tries again.
const core::string& LocalFileSystemPosix::GetHomeDirectory()
{
    if (!m_HomeDirectory.empty())
        return m_HomeDirectory;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0)
    {
        m_HomeDirectory = home;
        return m_HomeDirectory;
    }
    struct passwd record;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A result of 0 with found null means there is no such user. pw_dir points into the local
    // buffer, so it has to be copied before returning.
    if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        m_HomeDirectory = found->pw_dir;
    return m_HomeDirectory;
}

core::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return core::string(path);
    // With the home directory "/home/u", "~/a" becomes "/home/u/a": only the tilde is replaced and
    // the slash after it is kept.
    if (path[0] == '~')
    {
        core::string expanded(GetHomeDirectory());
        expanded.append(path + 1);
        return expanded;
    }
    return AppendPathName(GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path[0] == '/';
}

void LocalFileSystemPosix::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void LocalFileSystemPosix::ReleaseEntry(FileEntry&)
{
}

const char* LocalFileSystemPosix::GetName() const
{
    return "Local";
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    return FilePathNames::LastPathComponent(path);
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat status;
    return ::stat(entry.path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntry& entry)
{
    struct stat status;
    // lstat looks at the link itself; stat would follow it and describe the target, which is never
    // a link.
    return ::lstat(entry.path, &status) == 0 && S_ISLNK(status.st_mode);
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    // Creates one level only: a missing parent fails, and so does a directory that is already
    // there, with the reason in the status.
    if (::mkdir(entry.path, 0755) == 0)
        return true;
    entry.status = FileStatusFromErrno(errno);
    return false;
}

namespace
{
bool IsDirectoryPath(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFilePath(const char* path)
{
    struct stat status;
    // True for whatever exists and is not a directory, devices and FIFOs included.
    return ::stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

core::string TextOrEmpty(const char* text)
{
    return text != nullptr ? core::string(text) : core::string();
}
}

// Backslashes count as slashes and trailing slashes are ignored: "/a/b/" is cut to "/a/b", the
// scan stops after the slash before "b", and the parent is "/a". For "/a" the parent is empty and
// the answer true. "a" and "/" have no slash left to cut at, so they answer false and parent is
// not written.
bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& parent)
{
    core::string text(path);
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    size_t length = text.size();
    while (length != 0 && text[length - 1] == '/')
        --length;
    size_t slash = length;
    while (slash != 0 && text[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    parent = core::string(text.c_str(), slash - 1);
    return true;
}

bool LocalFileSystemPosix::ReservedEntryQuery(FileEntry&)
{
    return false;
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    struct stat status;
    if (::stat(entry.path, &status) != 0)
        return DateTime();
    return DateTime::FromSeconds(int64_t(status.st_mtime));
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    // A folder counts as locked as soon as one item below it does. The listing covers one level,
    // and the call on each item goes deeper.
    if (IsDirectoryPath(entry.path))
    {
        dynamic_array<EnumeratedEntry> items(kMemTempAlloc);
        EnumerateInto(entry.path, items, false, 0);
        for (EnumeratedEntry& item : items)
        {
            if (IsLocked(item.entry))
                return true;
        }
        return false;
    }
    if (!IsRegularFilePath(entry.path))
        return false;

    // A file of its own, so that a lock this process holds through another entry counts too.
    FILE* stream = std::fopen(entry.path, "rb");
    // A file that cannot be opened for reading is reported as locked.
    if (stream == nullptr)
        return true;
    const int descriptor = fileno(stream);
    // Tries for the exclusive lock without waiting, which fails while another open file holds a
    // shared or an exclusive one. A lock gained by the trial is given back at once.
    const bool refused = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        ::flock(descriptor, LOCK_UN);
    std::fclose(stream);
    return refused;
}

// Flags are accepted and ignored, where the inherited default would report failure. The iPhone
// variant calls this first and then acts on the backup flags.
bool LocalFileSystemPosix::SetFileFlags(FileEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    // Mode "w" also empties a file that already exists.
    FILE* stream = std::fopen(entry.path, "w");
    if (stream == nullptr)
    {
        entry.status = FileStatusFromErrno(errno);
        return false;
    }
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    // Asked before IsDirectory, which follows links and would take a link to a folder for the
    // folder.
    const bool isLink = IsSymbolicLink(entry);
    // Links, also links to folders, are removed themselves: nothing behind them is touched.
    if (!isLink && IsDirectory(entry))
    {
        if (recursive)
        {
            // One level is enough, since each item's own Delete empties it first. Their results
            // are dropped: anything that survives makes the rmdir below fail, and the failure is
            // reported there.
            dynamic_array<EnumeratedEntry> items(kMemTempAlloc);
            EnumerateInto(entry.path, items, false, 0);
            for (EnumeratedEntry& item : items)
                Delete(item.entry, true);
        }
        if (::rmdir(entry.path) == 0)
            return true;
        entry.status = FileStatusFromErrno(errno);
        return false;
    }
    if (::unlink(entry.path) == 0)
        return true;
    entry.status = FileStatusFromErrno(errno);
    return false;
}

bool LocalFileSystemPosix::ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved)
{
    // A path that is not a link, or does not exist, resolves to itself.
    if (!IsSymbolicLink(entry))
    {
        resolved.BindPath(entry.path);
        return true;
    }
    char target[1024];
    const ssize_t length = ::readlink(entry.path, target, sizeof(target));
    // readlink cuts a long target without saying so, so a completely filled buffer is refused. The
    // longest target accepted is 1023 bytes, which leaves room for the terminator that readlink
    // does not write.
    if (length < 0 || size_t(length) >= sizeof(target))
        return false;
    target[length] = 0;
    resolved.BindPath(target);
    return true;
}

// The lock belongs to the entry's open stream and lasts no longer than it. Taking one opens the
// entry when needed, creating a missing file; releasing it, or failing to get it, closes the
// entry, even one that was open before the call.
bool LocalFileSystemPosix::Lock(FileEntry& entry, int32_t mode)
{
    if (mode == kFileLockRelease)
    {
        FILE* stream = StreamOf(entry);
        if (stream == nullptr || ::flock(fileno(stream), LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    if (mode != kFileLockShared && mode != kFileLockExclusive)
        return false;
    if (StreamOf(entry) == nullptr && !Open(entry, kFileModeReadWrite, 0))
        return false;
    // LOCK_NB makes a lock held elsewhere an immediate false instead of a wait.
    const int operation = (mode == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(fileno(StreamOf(entry)), operation) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& source, FileEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    // The source is opened first, so a missing source fails before the write mode can empty the
    // destination.
    if (!reader.Open(source, kFileModeRead, 0) || !writer.Open(destination, kFileModeWrite, 0))
        return false;
    return CopyFileContents(reader, writer);
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& destination)
{
    const core::string from = ToAbsolutePath(source.path);
    const core::string to = ToAbsolutePath(destination.path);
    // rename replaces an existing destination file and cannot cross file systems; that failure,
    // like others, is recorded in the source's status only.
    const int result = std::rename(from.c_str(), to.c_str());
    source.status = result == 0 ? kFileStatusOk : FileStatusFromErrno(errno);
    return source.status == kFileStatusOk;
}

bool LocalFileSystemPosix::CheckAccess(FileEntry& entry, uint32_t options)
{
    // A set lowest bit is refused without looking at the disk; the other bits are ignored, and
    // mere existence is enough.
    return (options & 1) == 0 && Exists(entry);
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive,
                                     void*, uint32_t filter)
{
    return EnumerateInto(entry.path, entries, recursive, filter);
}

bool LocalFileSystemPosix::EnumerateInto(const char* directory, dynamic_array<EnumeratedEntry>& entries,
                                         bool recursive, uint32_t filter)
{
    DIR* listing = ::opendir(directory);
    if (listing == nullptr)
        return false;
    const core::string folder(directory);

    bool ok = true;
    while (const dirent* item = ::readdir(listing))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const core::string itemPath = AppendPathName(folder, name);

        EnumeratedEntry record;
        record.entry.SetPath(itemPath.c_str());
        // Each listed entry is bound here, so callers such as Delete and IsLocked can use it
        // directly.
        BindEntry(record.entry);
        record.isHidden = name[0] == '.';
        // stat follows links: a link to a folder lists as a folder. An item whose status cannot
        // be read counts as a plain file of unknown time. Only lstat can tell a link.
        struct stat status;
        if (::stat(record.entry.path, &status) == 0)
        {
            record.isDirectory = S_ISDIR(status.st_mode);
            record.modificationTime = DateTime::FromSeconds(int64_t(status.st_mtime));
        }
        struct stat linkStatus;
        record.isSymbolicLink = ::lstat(record.entry.path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
        // Tested before the descent, so the contents of an excluded folder are not listed either.
        if (IsExcludedByEnumerateFilter(name, record.isDirectory, filter))
            continue;
        entries.push_back(record);
        // A folder stands before its contents. The recursion takes the path from record, not from
        // the array, whose elements may move as it grows. One unreadable subfolder ends the whole
        // listing with false, and the items found so far stay.
        if (recursive && record.isDirectory && !EnumerateInto(record.entry.path, entries, true, filter))
        {
            ok = false;
            break;
        }
    }
    ::closedir(listing);
    return ok;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // access follows links, so a link whose target is gone does not exist by this answer.
    return ::access(entry.path, F_OK) == 0;
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return core::string();
    // readlink writes no terminator, so the length bounds the string. The result is the path of
    // the executable itself, not of its folder.
    return core::string(executable, size_t(length));
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    core::string parent;
    const core::string contents = GetApplicationContentsPath();
    // Cuts the executable's name off: "/opt/game/run" gives "/opt/game", from which the data path
    // becomes "/opt/game/Data" and the managed path "/opt/game/Data/Managed". If the executable is
    // unknown, parent stays empty.
    GetParentDirectory(contents.c_str(), parent);
    return parent;
}

core::string LocalFileSystemPosix::GetManagedPath()
{
    return AppendPathName(GetDataPath(), "Managed");
}

core::string LocalFileSystemPosix::GetDataPath()
{
    return AppendPathName(GetApplicationPath(), "Data");
}

core::string LocalFileSystemPosix::GetCachesPath()
{
    const core::string base = GetUserDataPath();
    // Without a user folder the answer stays empty, so no "Caches" folder is made at some
    // unrelated place.
    if (base.empty())
        return base;
    const core::string caches = AppendPathName(base, "Caches");
    CreateDirectoryAtPath(caches.c_str());
    return caches;
}

core::string LocalFileSystemPosix::GetUserDataPath()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return core::string();
    // With HOME set to "/home/u" this is "/home/u/.config/mirel3d". The path is returned even if
    // creating it fails, so callers learn of that only when they use it.
    const core::string folder = AppendPathName(home, ".config/mirel3d");
    if (!IsDirectoryPath(folder.c_str()))
    {
        LogPrintf("Creating user config folder: %s\n", folder.c_str());
        // A fresh home may not have the config folder itself yet.
        const core::string config = AppendPathName(home, ".config");
        // mkdir makes one level at a time, so the outer folder has to come first. Mode 0700 keeps
        // both folders to their owner.
        if (!IsDirectoryPath(config.c_str()))
            ::mkdir(config.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    return core::string();
}

bool LocalFileSystemPosix::ReservedLocalQuery()
{
    return false;
}

bool LocalFileSystemPosix::GetFreeSpace(const char* path, uint64_t& bytes)
{
    struct statvfs volume;
    if (::statvfs(path, &volume) != 0)
    {
        LogPrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000 bytes. Both are widened before multiplying so that the product cannot overflow
    // 32 bits. On failure bytes is left as it was.
    bytes = uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
    return true;
}

bool LocalFileSystemiPhone::SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values)
{
    if (!LocalFileSystemPosix::SetFileFlags(entry, mask, values))
        return false;
    const uint32_t backupFlags = kFileFlagTemporary | kFileFlagExcludedFromBackup;
    const bool excluded = (values & backupFlags) != 0;
    // The host is called only when there is something to change. Clearing the temporary flag alone
    // returns early, so it does not lift a backup exclusion; setting it excludes the file, and
    // naming the exclusion flag in mask with a value of 0 lifts the exclusion.
    if ((mask & backupFlags) == 0 || ((mask & kFileFlagExcludedFromBackup) == 0 && !excluded))
        return true;
    return Mirel::Host::SetNoBackupFlagForPath(entry.path, excluded);
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return TextOrEmpty(Mirel::Host::GetBundlePath());
}

core::string LocalFileSystemiPhone::GetApplicationPath()
{
    return GetApplicationContentsPath();
}

core::string LocalFileSystemiPhone::GetCachesPath()
{
    return TextOrEmpty(Mirel::Host::GetCachesPath());
}

LocalFileSystemPosix* GetPlainLocalAccessor(const FileEntry& entry)
{
    if (entry.accessor == nullptr)
        return nullptr;
    // Compares the exact dynamic type, where dynamic_cast would also accept a further derived
    // class whose overrides might treat the file differently. Any other accessor, like an entry
    // without one, gives null.
    const std::type_info& accessor = typeid(*entry.accessor);
    return accessor == typeid(LocalFileSystemiPhone) || accessor == typeid(LocalFileSystemPosix)
               ? static_cast<LocalFileSystemPosix*>(entry.accessor)
               : nullptr;
}
