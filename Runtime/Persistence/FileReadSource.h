#pragma once

#include "Runtime/Files/File.h"

#include <atomic>
#include <cstdint>

// The reads of an opened file that the file-backed block source makes.

enum FileReadStatus : int32_t
{
    kFileReadIdle = 0,
    kFileReadPending = 1,
    kFileReadComplete = 2,
    kFileReadFailed = 3,
};

// One read of a file into a caller's buffer. The status is pending from the hand-over until the
// reader is done with it, and may change on the reading thread meanwhile; the other fields belong to
// the reader while it is pending.
struct FileReadCommand
{
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<FileReadStatus> status{kFileReadIdle};
};

// One opened file as the file-backed block source sees it: its absolute path and length, and
// asynchronous reads at an offset. The file systems provide it over real files; anything else that
// can answer reads at an offset (memory, for tests) may stand in. Owned by whoever opened the file;
// the block source that reads it uses it from one thread, and the reads may complete on another.
class FileReadSource
{
public:
    virtual ~FileReadSource() = default;

    virtual const char* GetPath() const = 0;
    virtual uint64_t GetLength() const = 0;
    // Hands the command over without waiting; the status is pending from here.
    virtual void SubmitRead(FileReadCommand& command) = 0;
    // Returns once the command is no longer pending.
    virtual void WaitForRead(FileReadCommand& command) = 0;
    // Closes the reader's handle to the file; called once nothing is pending any more.
    virtual void Close() = 0;
};

// A file opened through the file system (so through whichever handler claims the path: the local
// disk, a mounted archive, memory files), read in place: a submitted read is done before
// SubmitRead returns. Length 0 and every read failed when the file did not open.
class FileSystemReadSource : public FileReadSource
{
public:
    explicit FileSystemReadSource(const char* path) : m_Path(path)
    {
        if (m_File.Open(m_Path, kFileModeRead))
            m_Length = m_File.GetFileLength();
    }

    bool IsOpen() const { return m_File.IsOpen(); }
    const char* GetPath() const override { return m_Path.c_str(); }
    uint64_t GetLength() const override { return m_Length; }
    void SubmitRead(FileReadCommand& command) override
    {
        const uint64_t read = m_File.ReadAt(command.offset, command.buffer, command.size);
        command.status.store(read == command.size ? kFileReadComplete : kFileReadFailed, std::memory_order_release);
    }
    void WaitForRead(FileReadCommand&) override {}
    void Close() override { m_File.Close(); }

private:
    core::string m_Path;
    File m_File;
    uint64_t m_Length = 0;
};
