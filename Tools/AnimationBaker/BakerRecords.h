#pragma once

// Small helpers the baker's fixture builders share: records and arrays created one by one from an
// allocator (the baker aborts when it is exhausted), and name identifiers.

#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace animationbaker
{
[[noreturn]] inline void Exhausted()
{
    std::abort();
}

template <class T>
T* Record(veltrin::memory::Allocator& allocator)
{
    T* record = veltrin::memory::New<T>(allocator);
    if (record == nullptr)
        Exhausted();
    return record;
}

template <class T>
void Fill(veltrin::memory::Allocator& allocator, uint32_t& count, veltrin::OffsetPtr<T>& data, const std::vector<T>& values,
          size_t alignment = alignof(T))
{
    bool ok;
    T* elements = veltrin::memory::NewArray<T>(allocator, values.size(), ok, alignment);
    if (!ok)
        Exhausted();
    for (size_t i = 0; i < values.size(); ++i)
        elements[i] = values[i];
    count = uint32_t(values.size());
    data = elements;
}

template <class T>
void FillPointers(veltrin::memory::Allocator& allocator, uint32_t& count, veltrin::OffsetPtr<veltrin::OffsetPtr<T>>& data,
                  const std::vector<T*>& records)
{
    bool ok;
    veltrin::OffsetPtr<T>* elements = veltrin::memory::NewArray<veltrin::OffsetPtr<T>>(allocator, records.size(), ok, 8);
    if (!ok)
        Exhausted();
    for (size_t i = 0; i < records.size(); ++i)
        elements[i] = records[i];
    count = uint32_t(records.size());
    data = elements;
}

// The identifier of a name: the CRC-32 of its bytes.
inline uint32_t Crc(const char* text)
{
    return CRC32Finish(CRC32Update(CRC32Init(), text, std::strlen(text)));
}
} // namespace animationbaker
