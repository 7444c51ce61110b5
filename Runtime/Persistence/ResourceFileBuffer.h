#pragma once

#include "Runtime/Persistence/FileReadSource.h"

#include <cstdint>

// The bytes of one resource file of a serialized file, held whole in memory (label Resource,
// 16-byte aligned). Allocate the object itself under File. A file that cannot be read whole leaves
// the buffer empty. One thread at a time.
class ResourceFileBuffer
{
public:
    explicit ResourceFileBuffer(FileReadSource& file);
    ~ResourceFileBuffer();
    ResourceFileBuffer(const ResourceFileBuffer&) = delete;
    ResourceFileBuffer& operator=(const ResourceFileBuffer&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};
