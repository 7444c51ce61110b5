#pragma once

#include <atomic>
#include <cstdint>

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
