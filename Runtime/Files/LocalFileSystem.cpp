#include "Runtime/Files/LocalFileSystem.h"

#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/FilePathNames.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FILE* StreamOf(const FileEntry& entry)
{
    return static_cast<FILE*>(entry.file);
}

// Ok when the stream reports no error, else the status of errno.
bool TakeStreamStatus(FileEntry& entry, FILE* stream)
{
    entry.status = std::ferror(stream) ? FileStatusFromErrno(errno) : kFileStatusOk;
    if (entry.status == kFileStatusOk)
        return true;
    std::clearerr(stream);
    return false;
}

// stdio takes signed offsets; positions beyond them do not exist.
bool SeekTo(FILE* stream, uint64_t position)
{
    return position <= uint64_t(INT64_MAX) && fseeko(stream, off_t(position), SEEK_SET) == 0;
}
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    static const char* const kModeStrings[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileModeRead || mode > kFileModeAppend)
        return false;
    // Reopening an entry would otherwise lose its stream.
    if (entry.file != nullptr && entry.accessor != nullptr)
        entry.accessor->Close(entry);

    errno = 0;
    FILE* stream = std::fopen(entry.path, kModeStrings[mode]);
    // Read-write creates the file when it cannot be opened as it is.
    if (stream == nullptr && mode == kFileModeReadWrite)
        stream = std::fopen(entry.path, "w+b");
    if (stream != nullptr && mode == kFileModeAppend && fseeko(stream, 0, SEEK_END) != 0)
    {
        std::fclose(stream);
        stream = nullptr;
    }
    entry.status = stream != nullptr ? kFileStatusOk : FileStatusFromErrno(errno);
    if (stream == nullptr)
        return false;
    entry.file = stream;
    BindEntry(entry);
    return true;
}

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
    return Write(entry, size, data, count);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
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
    const int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return fseeko(stream, off_t(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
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
    return ::truncate(entry.path, off_t(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    struct stat status;
    if (::stat(entry.path, &status) != 0 || status.st_size < 0)
        return 0;
    return uint64_t(status.st_size);
}

bool LocalFileSystemPosix::IsHandled(const char*)
{
    return true;
}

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
    if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        m_HomeDirectory = found->pw_dir;
    return m_HomeDirectory;
}

core::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return core::string(path);
    if (path[0] == '~')
    {
        core::string expanded(GetHomeDirectory());
        expanded.append(path + 1);
        return expanded;
    }
    return FilePathNames::AppendPathName(GetCurrentDirectory().c_str(), path);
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
    return ::lstat(entry.path, &status) == 0 && S_ISLNK(status.st_mode);
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    if (::mkdir(entry.path, 0755) == 0)
        return true;
    entry.status = FileStatusFromErrno(errno);
    return false;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>&, bool, void*, uint32_t)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return ::access(entry.path, F_OK) == 0;
}
