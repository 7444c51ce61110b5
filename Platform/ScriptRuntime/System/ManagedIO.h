#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.IO for script code: the I/O failures, the stream base with its growable memory stream and
// a file stream over a POSIX descriptor, and the static file and folder operations. Paths are
// passed to the file system as UTF-8, unchanged (no working-folder resolution beyond the system's
// own). File-system failures raise the class library's exceptions: FileNotFoundException and
// DirectoryNotFoundException for missing paths, UnauthorizedAccessException for refused access,
// IOException with the system's text for the rest; a null path raises ArgumentNullException.
// All operations are synchronous on the calling thread; one stream serves one thread at a time.
namespace System
{
class Object;
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(UnauthorizedAccessException, SystemException, "System",
                                      "UnauthorizedAccessException", "Attempted to perform an unauthorized operation.")
} // namespace System

namespace System::IO
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(IOException, SystemException, "System.IO", "IOException", "I/O error occurred.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(FileNotFoundException, IOException, "System.IO", "FileNotFoundException",
                                      "Unable to find the specified file.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(DirectoryNotFoundException, IOException, "System.IO",
                                      "DirectoryNotFoundException", "Attempted to access a path that is not on the disk.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(EndOfStreamException, IOException, "System.IO", "EndOfStreamException",
                                      "Attempted to read past the end of the stream.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(ObjectDisposedException, InvalidOperationException, "System",
                                      "ObjectDisposedException", "Cannot access a disposed object.")

enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};
MIREL_ENUM(SeekOrigin, "System.IO", "SeekOrigin")
MIREL_ENUM_VALUES(SeekOrigin, {"Begin", SeekOrigin::Begin}, {"Current", SeekOrigin::Current}, {"End", SeekOrigin::End})

enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};
MIREL_ENUM(FileMode, "System.IO", "FileMode")
MIREL_ENUM_VALUES(FileMode, {"CreateNew", FileMode::CreateNew}, {"Create", FileMode::Create}, {"Open", FileMode::Open},
                  {"OpenOrCreate", FileMode::OpenOrCreate}, {"Truncate", FileMode::Truncate},
                  {"Append", FileMode::Append})

enum class FileAccess : int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};
MIREL_ENUM(FileAccess, "System.IO", "FileAccess")
MIREL_ENUM_VALUES(FileAccess, {"Read", FileAccess::Read}, {"Write", FileAccess::Write},
                  {"ReadWrite", FileAccess::ReadWrite})

// The base of byte streams. Read and Write check the buffer, offset and count as the class library
// does (ArgumentNullException, ArgumentOutOfRangeException, ArgumentException); a stream that
// cannot seek raises NotSupportedException for Length, Position and Seek; a disposed stream raises
// ObjectDisposedException.
class Stream : public Object, public IDisposable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Stream, Object, "System.IO", "Stream")
    MIREL_IMPLEMENTS(IDisposable)
    Stream() = default;

    virtual bool get_CanRead() = 0;
    virtual bool get_CanWrite() = 0;
    virtual bool get_CanSeek() = 0;
    virtual int64_t get_Length() = 0;
    virtual int64_t get_Position() = 0;
    virtual void set_Position(int64_t value) = 0;
    // The bytes read, at most count; 0 only at the end of the stream.
    virtual int32_t Read(Ref<ByteArray> buffer, int32_t offset, int32_t count) = 0;
    virtual void Write(Ref<ByteArray> buffer, int32_t offset, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void Flush() = 0;
    // Releases what the stream holds; a second call does nothing.
    void Dispose() override { DisposeCore(); }
    void Close() { DisposeCore(); }

    MIREL_METHOD(get_CanRead)
    MIREL_METHOD(get_CanWrite)
    MIREL_METHOD(get_CanSeek)
    MIREL_METHOD(get_Length)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)
    MIREL_METHOD(Seek)
    MIREL_METHOD(Flush)
    MIREL_METHOD(Dispose)
    MIREL_METHOD(Close)

protected:
    virtual void DisposeCore() = 0;
    // The class library's checks of a buffer, offset and count.
    static void CheckRange(const Ref<ByteArray>& buffer, int32_t offset, int32_t count);
};

// A stream over a managed byte array. Made empty it is expandable: writes past the end grow the
// array by doubling (at least 256 bytes). Made over an array it writes into that array in place and
// never grows: a write past its end raises NotSupportedException. Positions past the end are kept;
// a write there fills the gap with zeros.
class MemoryStream final : public Stream
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MemoryStream, Stream, "System.IO", "MemoryStream")

    MemoryStream();
    // A negative capacity raises ArgumentOutOfRangeException.
    explicit MemoryStream(int32_t capacity);
    // A null array raises ArgumentNullException.
    explicit MemoryStream(Ref<ByteArray> buffer);

    MIREL_FIELD_F(Ref<ByteArray>, _buffer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _position, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, _length, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, _expandable, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, _isOpen, Mirel::ScriptRuntime::kFieldPrivate) = true;

    bool get_CanRead() override { return _isOpen; }
    bool get_CanWrite() override { return _isOpen; }
    bool get_CanSeek() override { return _isOpen; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    // Negative or past 2^31 - 1 raises ArgumentOutOfRangeException.
    void set_Position(int64_t value) override;
    int32_t Read(Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
    void Write(Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override {}
    // Shortens or lengthens (with zeros) the content; the position is kept within it.
    void SetLength(int64_t value);
    // -1 at the end.
    int32_t ReadByte();
    void WriteByte(uint8_t value);
    // A new array of the content; also after Dispose.
    Ref<ByteArray> ToArray();
    // The array behind the stream (its first Length bytes are the content).
    Ref<ByteArray> GetBuffer() { return _buffer; }
    int32_t get_Capacity() { return _buffer.IsNull() ? 0 : _buffer->GetLength(); }

    MIREL_METHOD(SetLength)
    MIREL_METHOD(ReadByte)
    MIREL_METHOD(WriteByte)
    MIREL_METHOD(ToArray)
    MIREL_METHOD(GetBuffer)
    MIREL_METHOD(get_Capacity)

    // The content without a copy, for native callers.
    const uint8_t* Data() const { return _buffer.IsNull() ? nullptr : _buffer->Data(); }

protected:
    void DisposeCore() override { _isOpen = false; }

private:
    void CheckOpen() const;
    void EnsureCapacity(int64_t length);
};

// A stream over one open file. The modes are the class library's: CreateNew fails when the file
// exists, Create truncates or creates, Open needs the file, OpenOrCreate keeps it, Truncate empties
// an existing file, Append writes at its end. Writes go straight to the descriptor (no buffer of
// its own), so Flush(true) only has to ask the system to put the file on the disk.
class FileStream final : public Stream
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FileStream, Stream, "System.IO", "FileStream")

    FileStream(Ref<String> path, FileMode mode, FileAccess access);
    // Read for Open, ReadWrite for the rest, except Write for Append.
    FileStream(Ref<String> path, FileMode mode);

    // The descriptor, -1 once disposed; closed by Dispose or by the finalizer.
    MIREL_FIELD_F(int32_t, _handle, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(FileAccess, _access, Mirel::ScriptRuntime::kFieldPrivate) = FileAccess::Read;
    MIREL_FIELD_F(Ref<String>, _path, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_CanRead() override { return _handle >= 0 && (static_cast<int32_t>(_access) & 1) != 0; }
    bool get_CanWrite() override { return _handle >= 0 && (static_cast<int32_t>(_access) & 2) != 0; }
    bool get_CanSeek() override { return _handle >= 0; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
    void Write(Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override { CheckOpen(); }
    // With flushToDisk, returns only when the file's data and size are on the disk (fsync).
    void Flush(bool flushToDisk);
    Ref<String> get_Name() { return _path; }
    void Finalize() override;

    MIREL_METHOD_SIG(Flush, void (FileStream::*)(bool))
    MIREL_METHOD(get_Name)

    // Writes raw bytes, for native callers.
    void WriteBytes(const uint8_t* data, size_t count);

protected:
    void DisposeCore() override;

private:
    void CheckOpen() const;
};

// Whole-file operations.
class File final : public Object
{
    MIREL_CLASS(File, Object, "System.IO", "File")

    // False for null, empty, missing paths and folders; never raises.
    static bool Exists(Ref<String> path);
    // Only a plain file is read: anything else (a FIFO, a device) raises IOException naming it,
    // without waiting for a FIFO's writer; a folder raises UnauthorizedAccessException.
    static Ref<ByteArray> ReadAllBytes(Ref<String> path);
    // Creates or truncates the file; a null array raises ArgumentNullException.
    static void WriteAllBytes(Ref<String> path, Ref<ByteArray> bytes);
    // UTF-8 unless the bytes begin with a byte-order mark of UTF-8 or UTF-16 (either order).
    static Ref<String> ReadAllText(Ref<String> path);
    // A missing file is no error; a missing folder is.
    static void Delete(Ref<String> path);
    // Renames the file; with overwrite an existing destination is replaced in one step (the
    // system's rename), else it raises IOException.
    static void Move(Ref<String> sourceFileName, Ref<String> destFileName, bool overwrite);
    static void Move(Ref<String> sourceFileName, Ref<String> destFileName) { Move(sourceFileName, destFileName, false); }

    MIREL_METHOD(Exists)
    MIREL_METHOD(ReadAllBytes)
    MIREL_METHOD(WriteAllBytes)
    MIREL_METHOD(ReadAllText)
    MIREL_METHOD(Delete)
    MIREL_METHOD_SIG(Move, void (*)(Ref<String>, Ref<String>, bool))
};

// Folder operations.
class Directory final : public Object
{
    MIREL_CLASS(Directory, Object, "System.IO", "Directory")

    // False for null, empty and missing paths and for files; never raises.
    static bool Exists(Ref<String> path);
    // Makes the folder and any missing parents; an existing folder is no error, a file in the way is.
    static void CreateDirectory(Ref<String> path);
    // Removes an empty folder; a folder with entries raises IOException.
    static void Delete(Ref<String> path);

    MIREL_METHOD(Exists)
    MIREL_METHOD(CreateDirectory)
    MIREL_METHOD_SIG(Delete, void (*)(Ref<String>))
};

// What one file was when last looked at: whether a plain file was there and its length. The path is
// looked at when the object is made and again at each Refresh, never in between, so a file that
// changes or goes away keeps its old information until then. The path is checked as the file
// operations check it (ArgumentNullException, ArgumentException).
class FileInfo final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FileInfo, Object, "System.IO", "FileInfo")

    explicit FileInfo(Ref<String> fileName);

    MIREL_FIELD_F(Ref<String>, _path, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, _exists, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int64_t, _length, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // False for a folder, as for a missing path.
    bool get_Exists() { return _exists; }
    // Raises FileNotFoundException when no file was there at the last look.
    int64_t get_Length();
    void Refresh();
    Ref<String> get_FullName() { return _path; }

    MIREL_METHOD(get_Exists)
    MIREL_METHOD(get_Length)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(get_FullName)
};

} // namespace System::IO

namespace Mirel::ScriptRuntime
{
// What the class library has no call for. FlushDirectory puts a folder's entries (a rename into it,
// say) on the disk; it raises as the folder operations do. RealPath is the path with every link,
// "." and ".." resolved, or null when it does not exist; it never raises.
void FlushDirectory(Ref<System::String> path);
Ref<System::String> RealPath(Ref<System::String> path);

// Raises the exception that the system's error number means for the path.
[[noreturn]] void RaiseFileSystemError(int error, const System::String* path);

void RegisterIOClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
