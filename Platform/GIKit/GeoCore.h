#pragma once

// The GI kit's foundation: its allocator hook, GUIDs, the releasable base, and the stream every
// kit object is read from and written to, with the checked reads its readers share.
//
//   GIKit::Geo::AnsiAllocator allocator;
//   GIKit::Geo::SetMemoryAllocator(&allocator);     // from module start ...
//   ...
//   GIKit::Geo::SetMemoryAllocator(nullptr);        // ... to clean-up
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace GIKit
{
namespace Geo
{

// Where all of the kit's memory comes from. Any thread the kit runs on. Blocks are aligned to at
// least 16 bytes; freeing null does nothing.
class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    virtual void* Allocate(size_t size, size_t align, const char* file, int line, const char* label) = 0;
    virtual void Free(void* pointer, const char* file, int line, const char* label) = 0;
};

// The plain allocator over the C library's aligned allocation.
class AnsiAllocator : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t align, const char* file, int line, const char* label) override;
    void Free(void* pointer, const char* file, int line, const char* label) override;
};

// Installs the allocator the kit uses from now on; null returns to the kit's own AnsiAllocator.
// Every block must be freed through the allocator that made it, so the host switches only while
// no kit object lives.
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator& GetMemoryAllocator();

void* GeoAlloc(size_t size, size_t align, const char* file, int line);
void GeoFree(void* pointer, const char* file, int line);

#define GEO_ALLOC(size, align) ::GIKit::Geo::GeoAlloc((size), (align), __FILE__, __LINE__)
#define GEO_FREE(pointer) ::GIKit::Geo::GeoFree((pointer), __FILE__, __LINE__)

// An object of the kit's allocator; null when the allocation fails.
template <class T, class... Args>
T* GeoNew(Args&&... args)
{
    void* memory = GeoAlloc(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, __FILE__, __LINE__);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void GeoDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    GeoFree(object, __FILE__, __LINE__);
}

// A 128-bit identity: of a system (the first 16 bytes of its radiosity core), a probe set, a
// light or the environment.
struct GeoGuid
{
    uint64_t low = 0;
    uint64_t high = 0;

    friend bool operator==(const GeoGuid&, const GeoGuid&) = default;
    friend bool operator<(const GeoGuid& a, const GeoGuid& b)
    {
        return a.low != b.low ? a.low < b.low : a.high < b.high;
    }
};

// An object the kit hands out and the holder gives back through its first virtual operation.
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// The stream the kit reads its objects from and writes them to. Counts are elements of the given
// size; a failed read or write clears IsOk for good.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual uint64_t Write(const void* source, uint64_t size, uint64_t count) = 0;
    virtual uint64_t Read(void* destination, uint64_t size, uint64_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

// Every kit file starts with this u32, then its kind's u32 version (or, for visibility data, the
// u32 length of its block). Little-endian throughout.
constexpr uint32_t kFileMagic = 0xAD105174u;

// Checked reads: each is true exactly when all of its bytes arrived.
bool ReadU32(IGeoStream& stream, uint32_t& value);
bool ReadI32(IGeoStream& stream, int32_t& value);
bool ReadGuid(IGeoStream& stream, GeoGuid& guid);
bool WriteU32(IGeoStream& stream, uint32_t value);
bool WriteI32(IGeoStream& stream, int32_t value);
bool WriteGuid(IGeoStream& stream, const GeoGuid& guid);
// Reads the magic and the expected version.
bool ReadHeader(IGeoStream& stream, uint32_t version);
bool WriteHeader(IGeoStream& stream, uint32_t version);

// Reads count elements of elementSize bytes into one 16-byte aligned block of the kit's allocator
// (null for a count of 0). A stored count is trusted only as far as bytes arrive: the block grows
// with what was read, a chunk at a time, so a count past the end of the stream fails at its short
// read having allocated little more than the stream holds. On failure nothing stays allocated.
bool ReadArray(IGeoStream& stream, uint64_t elementSize, uint64_t count, void*& block);

// The kit's block reader with the host's allocation: allocate(bytes) and release(block) make and
// free 16-byte aligned blocks; allocate may return null.
using BlockAllocate = void* (*)(uint64_t bytes, void* context);
using BlockRelease = void (*)(void* block, void* context);
bool ReadArrayWith(IGeoStream& stream, uint64_t elementSize, uint64_t count, void*& block, BlockAllocate allocate,
                   BlockRelease release, void* context);

} // namespace Geo
} // namespace GIKit
