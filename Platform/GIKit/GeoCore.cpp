// The GI kit's allocator hook, its stream helpers and the growing block reader.
#include "Platform/GIKit/GeoCore.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace GIKit
{
namespace Geo
{

// Routes the kit's memory through one shared atomic allocator pointer and gives its readers and
// writers checked stream access. GeoAlloc and GeoFree look the allocator up on every call, falling
// back to the static default when the pointer is null. The small read and write helpers move whole
// values, and the header helpers chain them, stopping at the first failure. ReadArrayWith holds
// the one block-growing loop; ReadArray runs it with GeoAlloc and GeoFree behind its callbacks.
void* AnsiAllocator::Allocate(size_t size, size_t align, const char*, int, const char*)
{
    align = std::max<size_t>(align, 16);
    if ((align & (align - 1)) != 0)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (std::max<size_t>(size, 1) + align - 1) & ~(align - 1);
    // The sum above wraps for sizes near SIZE_MAX: SIZE_MAX with align 16 gives 14, which rounds
    // down to 0. A result below size therefore means overflow.
    if (rounded < size)
        return nullptr;
    return std::aligned_alloc(align, rounded);
}

void AnsiAllocator::Free(void* pointer, const char*, int, const char*)
{
    std::free(pointer);
}

namespace
{
AnsiAllocator s_DefaultAllocator;
std::atomic<IGeoMemoryAllocator*> s_Allocator{nullptr};
} // namespace

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    // Pairs with the acquire load in GetMemoryAllocator, so a thread that sees the pointer also
    // sees the allocator fully constructed. Only the pointer is kept; the caller still owns the
    // object.
    s_Allocator.store(allocator, std::memory_order_release);
}

IGeoMemoryAllocator& GetMemoryAllocator()
{
    IGeoMemoryAllocator* allocator = s_Allocator.load(std::memory_order_acquire);
    return allocator ? *allocator : s_DefaultAllocator;
}

void* GeoAlloc(size_t size, size_t align, const char* file, int line)
{
    return GetMemoryAllocator().Allocate(size, std::max<size_t>(align, 16), file, line, "GIKit");
}

void GeoFree(void* pointer, const char* file, int line)
{
    if (pointer)
        GetMemoryAllocator().Free(pointer, file, line, "GIKit");
}

bool ReadU32(IGeoStream& stream, uint32_t& value)
{
    // The bytes land in the integer unswapped, so the host must share the file's little-endian
    // order.
    return stream.Read(&value, 4, 1) == 1;
}

bool ReadI32(IGeoStream& stream, int32_t& value)
{
    return stream.Read(&value, 4, 1) == 1;
}

bool ReadGuid(IGeoStream& stream, GeoGuid& guid)
{
    return stream.Read(&guid.low, 8, 1) == 1 && stream.Read(&guid.high, 8, 1) == 1;
}

bool WriteU32(IGeoStream& stream, uint32_t value)
{
    return stream.Write(&value, 4, 1) == 1;
}

bool WriteI32(IGeoStream& stream, int32_t value)
{
    return stream.Write(&value, 4, 1) == 1;
}

bool WriteGuid(IGeoStream& stream, const GeoGuid& guid)
{
    return stream.Write(&guid.low, 8, 1) == 1 && stream.Write(&guid.high, 8, 1) == 1;
}

bool ReadHeader(IGeoStream& stream, uint32_t version)
{
    uint32_t magic = 0;
    uint32_t stored = 0;
    return ReadU32(stream, magic) && magic == kFileMagic && ReadU32(stream, stored) && stored == version;
}

bool WriteHeader(IGeoStream& stream, uint32_t version)
{
    return WriteU32(stream, kFileMagic) && WriteU32(stream, version);
}

namespace
{
void* KitAllocate(uint64_t bytes, void*)
{
    return bytes > SIZE_MAX ? nullptr : GEO_ALLOC(size_t(bytes), 16);
}

void KitRelease(void* block, void*)
{
    GEO_FREE(block);
}

// The first chunk, and the least a block grows by.
constexpr uint64_t kChunkBytes = 64 * 1024;
} // namespace

bool ReadArray(IGeoStream& stream, uint64_t elementSize, uint64_t count, void*& block)
{
    return ReadArrayWith(stream, elementSize, count, block, &KitAllocate, &KitRelease, nullptr);
}

bool ReadArrayWith(IGeoStream& stream, uint64_t elementSize, uint64_t count, void*& block, BlockAllocate allocate,
                   BlockRelease release, void* context)
{
    block = nullptr;
    if (count == 0)
        return true;
    if (elementSize == 0 || count > UINT64_MAX / elementSize)
        return false;
    const uint64_t total = elementSize * count;
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    uint64_t done = 0;
    while (done < total)
    {
        // Each pass fills the block completely, so the next pass has to grow it. For a total of
        // 200000 bytes the capacity goes 65536, 131072, 200000.
        if (done == capacity)
        {
            // Grows by what has arrived so far (doubling), never past the total.
            const uint64_t next = std::min(total, std::max(capacity * 2, kChunkBytes));
            uint8_t* grown = static_cast<uint8_t*>(allocate(next, context));
            if (!grown)
            {
                release(data, context);
                return false;
            }
            if (done > 0)
                std::memcpy(grown, data, size_t(done));
            // On the first pass data is still null, so a host's release callback has to accept
            // null.
            release(data, context);
            data = grown;
            capacity = next;
        }
        const uint64_t want = capacity - done;
        if (stream.Read(data + done, 1, want) != want)
        {
            release(data, context);
            return false;
        }
        done += want;
    }
    block = data;
    return true;
}

} // namespace Geo
} // namespace GIKit
