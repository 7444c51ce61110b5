#pragma once

#include "Runtime/Core/Containers/IntegerHash.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdint>
#include <utility>

// 32-bit device texture identifier; handed out from 1 upwards and never reused, so -1 and -2 are
// free to mark empty and deleted buckets.
using TextureId = int32_t;

// The integer hash of the texture-id map: the engine's id mix.
struct TextureIdHash
{
    size_t operator()(TextureId id) const
    {
        return MixInteger32(static_cast<uint32_t>(id));
    }
};

// From texture identifier to the backend's record of that texture (or, for an external texture,
// the native texture). Open addressing; not locked: only the thread that drives the real device
// uses it.
class TextureIdMap
{
public:
    static constexpr TextureId kEmptyKey = -1;
    static constexpr TextureId kDeletedKey = -2;

    TextureIdMap();
    // The probe below keeps a pointer into the map's buckets.
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // The record, or null. Draws look textures up all the time, so this walks the map's buckets
    // itself in the map's own probe order (bucket h, then h + 1, h + 3, h + 6 ... masked), one key
    // compare per bucket: the identifier ends the walk where it is, an empty bucket where it is
    // not. Deleted buckets hold kDeletedKey, which no identifier reaching the walk equals.
    void* Find(TextureId id) const
    {
        if (id == kEmptyKey || id == kDeletedKey || m_Buckets == nullptr)
            return nullptr;
        size_t bucket = TextureIdHash()(id) & m_BucketMask;
        for (size_t probes = 1;; ++probes)
        {
            const Bucket& entry = m_Buckets[bucket];
            if (__builtin_expect(entry.first == id, 1))
                return entry.second;
            if (entry.first == kEmptyKey)
                return nullptr;
            bucket = (bucket + probes) & m_BucketMask;
        }
    }
    // Inserts the identifier, or replaces its record. The two marker identifiers are refused:
    // stored, they would break every later probe.
    void Update(TextureId id, void* record);
    // Absent identifiers are ignored.
    void Remove(TextureId id)
    {
        // Erasing marks the bucket deleted; the buckets stay where they are.
        if (id != kEmptyKey && id != kDeletedKey)
            m_Map.erase(id);
    }
    size_t Size() const { return m_Map.size(); }

private:
    using Bucket = std::pair<const TextureId, void*>;
    using Allocator = LabelStlAllocator<Bucket, kMemSTL>;
    google::dense_hash_map<TextureId, void*, TextureIdHash, std::equal_to<TextureId>, Allocator> m_Map;
    // The map's buckets as of the last insertion: only an insertion grows, shrinks or moves them.
    const Bucket* m_Buckets = nullptr;
    size_t m_BucketMask = 0;
};

// The process-wide map, made once when the device is created; null before.
TextureIdMap* GetTextureIdMap();
void CreateTextureIdMap();
void DestroyTextureIdMap();
