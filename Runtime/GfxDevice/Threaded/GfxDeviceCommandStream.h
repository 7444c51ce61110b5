#pragma once

#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// The block rules of the device command stream, shared by its writers (the device client, display
// lists) and its reader (the render worker). Every block starts at a 4-aligned offset, an [8] block
// (an address or a 64-bit count) at the next multiple of 8; a block of n bytes takes n rounded up
// to 4; a block that would end past the ring's end moves whole to the start of the next lap (the
// stream's own rule, which both sides apply to the same block sizes). Each block must be read with
// the size and alignment it was written with.
namespace GfxCommandStream
{
// Bulk data above half the stream's capacity travels in chunks of this size, each followed by the
// stream's chunk marker.
constexpr uint32_t kStreamingChunkSize = 4096;

constexpr uint32_t PaddedSize(uint32_t size)
{
    return (size + 3u) & ~3u;
}

template <class T>
void Write(InterThreadStream& stream, const T& value, uint32_t alignment = 4)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "blocks are whole words");
    if (void* p = stream.GetWriteDataPointer(sizeof(T), alignment))
        std::memcpy(p, &value, sizeof(T));
}

template <class T>
void Write8(InterThreadStream& stream, const T& value)
{
    Write(stream, value, 8);
}

inline void WriteCommand(InterThreadStream& stream, GfxCommand id)
{
    Write<uint32_t>(stream, id);
}

// A flag takes a whole word; only its low byte counts.
inline void WriteBool(InterThreadStream& stream, bool value)
{
    Write<uint32_t>(stream, value ? 1u : 0u);
}

// size bytes as one block padded to 4.
inline void WriteBytes(InterThreadStream& stream, const void* data, uint32_t size)
{
    void* p = stream.GetWriteDataPointer(PaddedSize(size), 4);
    if (p != nullptr && size != 0)
        std::memcpy(p, data, size);
}

template <class T>
T Read(InterThreadStream& stream, uint32_t alignment = 4)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "blocks are whole words");
    T value{};
    if (const void* p = stream.GetReadDataPointer(sizeof(T), alignment))
        std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
T Read8(InterThreadStream& stream)
{
    return Read<T>(stream, 8);
}

inline bool ReadBool(InterThreadStream& stream)
{
    return (Read<uint32_t>(stream) & 0xFFu) != 0;
}

// The block of size bytes (padded to 4), inside the stream's buffer.
inline const void* ReadBytes(InterThreadStream& stream, uint32_t size)
{
    return stream.GetReadDataPointer(PaddedSize(size), 4);
}

// Bulk data in one of three forms: by address (only the [8] address travels; the bytes must stay
// valid until the command has run), streamed (more than half the stream's capacity and not inside
// a display list: u32 size, then chunks of at most 4096 bytes each followed by the marker 1234,
// each submitted as written), or in place (submitted up to here, then one padded block, then
// submitted).
void WriteBulkData(InterThreadStream& stream, const void* data, uint32_t size, bool byAddress, bool recordingList);

// The reader's side of WriteBulkData, with the same test: by address the address is returned;
// streamed bytes are gathered into staging; in-place bytes are returned where they lie in the
// buffer, after everything before them was released (the block itself stays reserved until the
// command's final release).
const void* ReadDataBlock(InterThreadStream& stream, uint32_t size, bool byAddress, bool replayingList,
                          std::vector<uint8_t>& staging);
} // namespace GfxCommandStream
