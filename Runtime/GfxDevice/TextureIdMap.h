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

    // The record, or null.
    void* Find(TextureId id) const
    {
        const auto it = m_Map.find(id);
        return it != m_Map.end() ? it->second : nullptr;
    }
    // Inserts the identifier, or replaces its record.
    void Update(TextureId id, void* record) { m_Map[id] = record; }
    // Absent identifiers are ignored.
    void Remove(TextureId id) { m_Map.erase(id); }
    size_t Size() const { return m_Map.size(); }

private:
    using Allocator = LabelStlAllocator<std::pair<const TextureId, void*>, kMemSTL>;
    google::dense_hash_map<TextureId, void*, TextureIdHash, std::equal_to<TextureId>, Allocator> m_Map;
};

// The process-wide map, made once when the device is created; null before.
TextureIdMap* GetTextureIdMap();
void CreateTextureIdMap();
void DestroyTextureIdMap();
