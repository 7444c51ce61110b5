#include "Platform/ScriptRuntime/System/ManagedIO.h"

#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::IO
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr int32_t kMinimumGrowth = 256;

std::string PathText(const Ref<String>& path, const char* parameter)
{
    if (path.IsNull())
        SR::Raise<ArgumentNullException>("%s", parameter);
    if (path->get_Length() == 0)
        SR::Raise<ArgumentException>("Empty path name is not legal.");
    std::string text = path->ToUTF8();
    if (text.find('\0') != std::string::npos)
        SR::Raise<ArgumentException>("Illegal characters in path.");
    return text;
}

// The parent folder of a path, as far as the text tells ("." for a bare name).
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads the whole descriptor of a plain file; the size is only a hint, so files that change
// meanwhile are read to their real end. Anything else is refused before a byte is read: a device
// may never end, and a FIFO holds no file's content.
Ref<ByteArray> ReadAll(int descriptor, const String* path)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        SR::RaiseFileSystemError(errno, path);
    if (S_ISDIR(info.st_mode))
        SR::RaiseFileSystemError(EISDIR, path);
    if (!S_ISREG(info.st_mode))
        SR::Raise<IOException>("The file '%s' is not a regular file.", path == nullptr ? "" : path->ToUTF8().c_str());
    if (info.st_size > INT32_MAX)
        SR::Raise<IOException>("The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size.");
    std::string bytes;
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.size())
        {
            if (bytes.size() > static_cast<size_t>(INT32_MAX))
                SR::Raise<IOException>("The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size.");
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(descriptor, bytes.data() + used, bytes.size() - used);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            SR::RaiseFileSystemError(errno, path);
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(used));
    if (used > 0)
        std::memcpy(result->Data(), bytes.data(), used);
    return result;
}

void WriteAllTo(int descriptor, const uint8_t* data, size_t count, const String* path)
{
    while (count > 0)
    {
        const ssize_t put = ::write(descriptor, data, count);
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            SR::RaiseFileSystemError(errno, path);
        }
        data += put;
        count -= static_cast<size_t>(put);
    }
}

// Closes the descriptor whatever the scope's end.
struct Descriptor
{
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};
} // namespace

// --- Stream ---

void Stream::CheckRange(const Ref<ByteArray>& buffer, int32_t offset, int32_t count)
{
    if (buffer.IsNull())
        SR::Raise<ArgumentNullException>("buffer");
    if (offset < 0)
        SR::Raise<ArgumentOutOfRangeException>("offset");
    if (count < 0)
        SR::Raise<ArgumentOutOfRangeException>("count");
    if (buffer->GetLength() - offset < count)
        SR::Raise<ArgumentException>("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
}

// --- MemoryStream ---

MemoryStream::MemoryStream()
    : MemoryStream(0)
{
}

MemoryStream::MemoryStream(int32_t capacity)
{
    if (capacity < 0)
        SR::Raise<ArgumentOutOfRangeException>("capacity");
    _buffer = ByteArray::New(capacity);
    _expandable = true;
}

MemoryStream::MemoryStream(Ref<ByteArray> buffer)
{
    if (buffer.IsNull())
        SR::Raise<ArgumentNullException>("buffer");
    _buffer = buffer;
    _length = buffer->GetLength();
}

void MemoryStream::CheckOpen() const
{
    if (!_isOpen)
        SR::Raise<ObjectDisposedException>("Cannot access a closed Stream.");
}

int64_t MemoryStream::get_Length()
{
    CheckOpen();
    return _length;
}

int64_t MemoryStream::get_Position()
{
    CheckOpen();
    return _position;
}

void MemoryStream::set_Position(int64_t value)
{
    CheckOpen();
    if (value < 0 || value > INT32_MAX)
        SR::Raise<ArgumentOutOfRangeException>("value");
    _position = static_cast<int32_t>(value);
}

int32_t MemoryStream::Read(Ref<ByteArray> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    const int32_t available = std::max(0, _length - _position);
    const int32_t n = std::min(available, count);
    if (n > 0)
        std::memmove(buffer->Data() + offset, _buffer->Data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}

void MemoryStream::EnsureCapacity(int64_t length)
{
    if (length > INT32_MAX)
        SR::Raise<IOException>("Stream was too long.");
    const int32_t capacity = get_Capacity();
    if (length <= capacity)
        return;
    if (!_expandable)
        SR::Raise<NotSupportedException>("Memory stream is not expandable.");
    int64_t grown = std::max<int64_t>({length, kMinimumGrowth, int64_t(capacity) * 2});
    grown = std::min<int64_t>(grown, INT32_MAX);
    Ref<ByteArray> larger = ByteArray::New(static_cast<int32_t>(grown));
    if (_length > 0)
        std::memcpy(larger->Data(), _buffer->Data(), static_cast<size_t>(_length));
    _buffer = larger;
}

void MemoryStream::Write(Ref<ByteArray> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    const int64_t end = int64_t(_position) + count;
    EnsureCapacity(end);
    // A position past the end leaves a gap: it reads as zeros.
    if (_position > _length)
        std::memset(_buffer->Data() + _length, 0, static_cast<size_t>(_position - _length));
    if (count > 0)
        std::memmove(_buffer->Data() + _position, buffer->Data() + offset, static_cast<size_t>(count));
    _position = static_cast<int32_t>(end);
    _length = std::max(_length, _position);
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    int64_t base = 0;
    switch (origin)
    {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = _position; break;
    case SeekOrigin::End: base = _length; break;
    default: SR::Raise<ArgumentException>("Invalid seek origin.");
    }
    const int64_t target = base + offset;
    if (target < 0)
        SR::Raise<IOException>("An attempt was made to move the position before the beginning of the stream.");
    if (target > INT32_MAX)
        SR::Raise<ArgumentOutOfRangeException>("offset");
    _position = static_cast<int32_t>(target);
    return target;
}

void MemoryStream::SetLength(int64_t value)
{
    CheckOpen();
    if (value < 0 || value > INT32_MAX)
        SR::Raise<ArgumentOutOfRangeException>("value");
    EnsureCapacity(value);
    const int32_t length = static_cast<int32_t>(value);
    if (length > _length)
        std::memset(_buffer->Data() + _length, 0, static_cast<size_t>(length - _length));
    _length = length;
    _position = std::min(_position, _length);
}

int32_t MemoryStream::ReadByte()
{
    CheckOpen();
    if (_position >= _length)
        return -1;
    return _buffer->Data()[_position++];
}

void MemoryStream::WriteByte(uint8_t value)
{
    Ref<ByteArray> one = ByteArray::New(1);
    one->Data()[0] = value;
    Write(one, 0, 1);
}

Ref<ByteArray> MemoryStream::ToArray()
{
    Ref<ByteArray> copy = ByteArray::New(_length);
    if (_length > 0)
        std::memcpy(copy->Data(), _buffer->Data(), static_cast<size_t>(_length));
    return copy;
}

// --- FileStream ---

FileStream::FileStream(Ref<String> path, FileMode mode)
    : FileStream(path, mode,
                 mode == FileMode::Open     ? FileAccess::Read
                 : mode == FileMode::Append ? FileAccess::Write
                                            : FileAccess::ReadWrite)
{
}

FileStream::FileStream(Ref<String> path, FileMode mode, FileAccess access)
{
    const std::string text = PathText(path, "path");
    int flags = O_CLOEXEC;
    switch (access)
    {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
    default: SR::Raise<ArgumentOutOfRangeException>("access");
    }
    switch (mode)
    {
    case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
    case FileMode::Open: break;
    case FileMode::OpenOrCreate: flags |= O_CREAT; break;
    case FileMode::Truncate: flags |= O_TRUNC; break;
    case FileMode::Append: flags |= O_CREAT | O_APPEND; break;
    default: SR::Raise<ArgumentOutOfRangeException>("mode");
    }
    if ((mode == FileMode::Append || mode == FileMode::Truncate || mode == FileMode::Create ||
         mode == FileMode::CreateNew) &&
        access == FileAccess::Read)
        SR::Raise<ArgumentException>("Combining FileMode and FileAccess is invalid.");
    int descriptor;
    do
        descriptor = ::open(text.c_str(), flags, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        SR::RaiseFileSystemError(errno, path.Get());
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ::close(descriptor);
        SR::RaiseFileSystemError(EISDIR, path.Get());
    }
    _handle = descriptor;
    _access = access;
    _path = path;
}

void FileStream::CheckOpen() const
{
    if (_handle < 0)
        SR::Raise<ObjectDisposedException>("Cannot access a closed file.");
}

int64_t FileStream::get_Length()
{
    CheckOpen();
    struct stat info;
    if (::fstat(_handle, &info) != 0)
        SR::RaiseFileSystemError(errno, _path.Get());
    return info.st_size;
}

int64_t FileStream::get_Position()
{
    CheckOpen();
    const off_t at = ::lseek(_handle, 0, SEEK_CUR);
    if (at < 0)
        SR::RaiseFileSystemError(errno, _path.Get());
    return at;
}

void FileStream::set_Position(int64_t value)
{
    if (value < 0)
        SR::Raise<ArgumentOutOfRangeException>("value");
    Seek(value, SeekOrigin::Begin);
}

int32_t FileStream::Read(Ref<ByteArray> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!get_CanRead())
        SR::Raise<NotSupportedException>("Stream does not support reading.");
    for (;;)
    {
        const ssize_t got = ::read(_handle, buffer->Data() + offset, static_cast<size_t>(count));
        if (got >= 0)
            return static_cast<int32_t>(got);
        if (errno != EINTR)
            SR::RaiseFileSystemError(errno, _path.Get());
    }
}

void FileStream::Write(Ref<ByteArray> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    WriteBytes(buffer->Data() + offset, static_cast<size_t>(count));
}

void FileStream::WriteBytes(const uint8_t* data, size_t count)
{
    CheckOpen();
    if (!get_CanWrite())
        SR::Raise<NotSupportedException>("Stream does not support writing.");
    WriteAllTo(_handle, data, count, _path.Get());
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        SR::Raise<ArgumentException>("Invalid seek origin.");
    const off_t at = ::lseek(_handle, static_cast<off_t>(offset), whence);
    if (at < 0)
    {
        if (errno == EINVAL)
            SR::Raise<IOException>("An attempt was made to move the position before the beginning of the stream.");
        SR::RaiseFileSystemError(errno, _path.Get());
    }
    return at;
}

void FileStream::Flush(bool flushToDisk)
{
    CheckOpen();
    if (flushToDisk && ::fsync(_handle) != 0)
        SR::RaiseFileSystemError(errno, _path.Get());
}

void FileStream::DisposeCore()
{
    if (_handle < 0)
        return;
    const int descriptor = _handle;
    _handle = -1;
    if (::close(descriptor) != 0 && errno != EINTR)
        SR::RaiseFileSystemError(errno, _path.Get());
}

void FileStream::Finalize()
{
    if (_handle >= 0)
        ::close(_handle);
    _handle = -1;
}

// --- File ---

bool File::Exists(Ref<String> path)
{
    if (path.IsNull() || path->get_Length() == 0)
        return false;
    const std::string text = path->ToUTF8();
    if (text.find('\0') != std::string::npos)
        return false;
    struct stat info;
    return ::stat(text.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

Ref<ByteArray> File::ReadAllBytes(Ref<String> path)
{
    const std::string text = PathText(path, "path");
    Descriptor file;
    // Without blocking: a FIFO's open would wait for a writer; the type is checked once it is open.
    // The flag changes nothing for the plain file that is then read.
    do
        file.value = ::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (file.value < 0 && errno == EINTR);
    if (file.value < 0)
        SR::RaiseFileSystemError(errno, path.Get());
    return ReadAll(file.value, path.Get());
}

void File::WriteAllBytes(Ref<String> path, Ref<ByteArray> bytes)
{
    const std::string text = PathText(path, "path");
    if (bytes.IsNull())
        SR::Raise<ArgumentNullException>("bytes");
    Descriptor file;
    do
        file.value = ::open(text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (file.value < 0 && errno == EINTR);
    if (file.value < 0)
        SR::RaiseFileSystemError(errno, path.Get());
    WriteAllTo(file.value, bytes->Data(), static_cast<size_t>(bytes->GetLength()), path.Get());
    const int descriptor = file.value;
    file.value = -1;
    if (::close(descriptor) != 0 && errno != EINTR)
        SR::RaiseFileSystemError(errno, path.Get());
}

Ref<String> File::ReadAllText(Ref<String> path)
{
    Ref<ByteArray> bytes = ReadAllBytes(path);
    return System::Text::Encoding::DecodeWithByteOrderMark(bytes);
}

void File::Delete(Ref<String> path)
{
    const std::string text = PathText(path, "path");
    if (::unlink(text.c_str()) == 0)
        return;
    const int error = errno;
    // A missing file is no error, a missing folder is.
    if (error == ENOENT && IsFolder(ParentOf(text)))
        return;
    if (error == EISDIR || (error == EPERM && IsFolder(text)))
        SR::Raise<UnauthorizedAccessException>("Access to the path '%s' is denied.", text.c_str());
    SR::RaiseFileSystemError(error, path.Get());
}

void File::Move(Ref<String> sourceFileName, Ref<String> destFileName, bool overwrite)
{
    const std::string source = PathText(sourceFileName, "sourceFileName");
    const std::string dest = PathText(destFileName, "destFileName");
    if (!File::Exists(sourceFileName))
        SR::RaiseFileSystemError(ENOENT, sourceFileName.Get());
    if (!overwrite)
    {
        struct stat info;
        if (::lstat(dest.c_str(), &info) == 0)
            SR::Raise<IOException>("Cannot create a file when that file already exists.");
    }
    else if (IsFolder(dest))
        SR::RaiseFileSystemError(EISDIR, destFileName.Get());
    if (::rename(source.c_str(), dest.c_str()) != 0)
        SR::RaiseFileSystemError(errno, destFileName.Get());
}

// --- Directory ---

bool Directory::Exists(Ref<String> path)
{
    if (path.IsNull() || path->get_Length() == 0)
        return false;
    const std::string text = path->ToUTF8();
    return text.find('\0') == std::string::npos && IsFolder(text);
}

void Directory::CreateDirectory(Ref<String> path)
{
    const std::string text = PathText(path, "path");
    // Each missing level from the top down; a level that appears meanwhile is no error.
    std::string partial;
    size_t at = 0;
    while (at <= text.size())
    {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        partial = text.substr(0, slash);
        at = slash + 1;
        if (partial.empty() || partial == "." || partial == "..")
            continue;
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            SR::RaiseFileSystemError(errno, path.Get());
        if (!IsFolder(partial))
            SR::Raise<IOException>("The file '%s' already exists.", partial.c_str());
    }
}

void Directory::Delete(Ref<String> path)
{
    const std::string text = PathText(path, "path");
    if (::rmdir(text.c_str()) == 0)
        return;
    const int error = errno;
    if (error == ENOENT)
        SR::Raise<DirectoryNotFoundException>("Could not find a part of the path '%s'.", text.c_str());
    if (error == ENOTDIR)
        SR::Raise<IOException>("The directory name '%s' is invalid.", text.c_str());
    if (error == ENOTEMPTY || error == EEXIST)
        SR::Raise<IOException>("The directory is not empty: '%s'.", text.c_str());
    SR::RaiseFileSystemError(error, path.Get());
}

// --- FileInfo ---

FileInfo::FileInfo(Ref<String> fileName)
{
    PathText(fileName, "fileName");
    _path = fileName;
    Refresh();
}

void FileInfo::Refresh()
{
    struct stat info;
    _exists = ::stat(_path->ToUTF8().c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    _length = _exists ? static_cast<int64_t>(info.st_size) : 0;
}

int64_t FileInfo::get_Length()
{
    if (!_exists)
        SR::Raise<FileNotFoundException>("Could not find file '%s'.", _path->ToUTF8().c_str());
    return _length;
}

} // namespace System::IO

namespace Mirel::ScriptRuntime
{

void RaiseFileSystemError(int error, const System::String* path)
{
    const std::string text = path == nullptr ? std::string() : path->ToUTF8();
    switch (error)
    {
    case ENOENT:
    {
        const size_t slash = text.find_last_of('/');
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
        struct stat info;
        if (::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            Raise<System::IO::FileNotFoundException>("Could not find file '%s'.", text.c_str());
        Raise<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.", text.c_str());
    }
    case ENOTDIR:
        Raise<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.", text.c_str());
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        Raise<System::UnauthorizedAccessException>("Access to the path '%s' is denied.", text.c_str());
    case EEXIST:
        Raise<System::IO::IOException>("The file '%s' already exists.", text.c_str());
    default:
        Raise<System::IO::IOException>("%s : '%s'", std::strerror(error), text.c_str());
    }
}

void FlushDirectory(Ref<System::String> path)
{
    if (path.IsNull())
        Raise<System::ArgumentNullException>("path");
    const std::string text = path->ToUTF8();
    int descriptor;
    do
        descriptor = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0 && errno == ENOENT)
        Raise<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.", text.c_str());
    if (descriptor < 0)
        RaiseFileSystemError(errno, path.Get());
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder; their renames are ordered anyway.
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        RaiseFileSystemError(error, path.Get());
}

Ref<System::String> RealPath(Ref<System::String> path)
{
    if (path.IsNull() || path->get_Length() == 0)
        return nullptr;
    const std::string text = path->ToUTF8();
    if (text.find('\0') != std::string::npos)
        return nullptr;
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (resolved == nullptr)
        return nullptr;
    Ref<System::String> result(System::String::New(resolved));
    std::free(resolved);
    return result;
}

void RegisterIOClasses(AssemblyImage* image)
{
    RegisterClass<System::UnauthorizedAccessException>(image);
    RegisterClass<System::IO::ObjectDisposedException>(image);
    RegisterClass<System::IO::IOException>(image);
    RegisterClass<System::IO::FileNotFoundException>(image);
    RegisterClass<System::IO::DirectoryNotFoundException>(image);
    RegisterClass<System::IO::EndOfStreamException>(image);
    RegisterEnum<System::IO::SeekOrigin>(image);
    RegisterEnum<System::IO::FileMode>(image);
    RegisterEnum<System::IO::FileAccess>(image);
    RegisterClass<System::IO::Stream>(image);
    RegisterClass<System::IO::MemoryStream>(image);
    RegisterClass<System::IO::FileStream>(image);
    RegisterClass<System::IO::File>(image);
    RegisterClass<System::IO::Directory>(image);
    RegisterClass<System::IO::FileInfo>(image);
    RegisterEncodingClasses(image);
}

} // namespace Mirel::ScriptRuntime
