#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstddef>
#include <cstdint>

// A file of the file layer, read by position. Constructed closed; Open and Close may repeat. Owned
// and used by one thread at a time.
class File
{
public:
    enum Mode : int32_t
    {
        kReadMode = 0,
    };

    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes the file first when open. Only kReadMode and flags 0 are served; anything else
    // fails. Failures are not logged here: the caller knows what the file was for.
    bool Open(const core::string& path, int32_t mode = kReadMode, uint32_t flags = 0);
    bool IsOpen() const { return m_Descriptor >= 0; }
    // The bytes copied to buffer from the given position: fewer than size at the end of the file
    // or on a read error, 0 when closed.
    uint64_t Read(void* buffer, uint64_t position, uint64_t size);
    void Close();

private:
    int m_Descriptor = -1;
};
