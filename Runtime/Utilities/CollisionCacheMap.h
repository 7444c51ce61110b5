#pragma once

#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Math/Vector3.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

// What the particle collision cache keeps per cell and direction: 16 bytes that the particle
// system lays out, and two integers.
struct CollisionCacheValue
{
    uint8_t payload[16];
    int32_t value0;
    int32_t value1;
};

// The particle system's collision cache: positions are quantised into cells of a voxel size
// (four times as tall as wide), and each cell keeps one value per dominant direction of travel.
// A sparse-hash dense map, whose buckets are allocated under kMemSTL. The map reserves two keys
// as its empty and deleted markers (the cell hashes of the far corner and of the origin, moving
// along +x); those two cells are real cells, so their values are kept beside the map and every
// key can be stored. Not synchronised: one thread at a time owns a map.
class CollisionCacheMap
{
public:
    CollisionCacheMap();
    ~CollisionCacheMap() = default;
    CollisionCacheMap(const CollisionCacheMap&) = delete;
    CollisionCacheMap& operator=(const CollisionCacheMap&) = delete;

    // Stores the value under the key of (position, direction), replacing an earlier one.
    bool Insert(const Vector3f& position, const Vector3f& direction, const uint8_t payload[16], int32_t value0,
                int32_t value1, float voxelSize);
    // Copies the stored value out when the key is present.
    bool Lookup(const Vector3f& position, const Vector3f& direction, uint8_t payload[16], int32_t& value0,
                int32_t& value1, float voxelSize) const;

    // Drops every value.
    void Clear();
    size_t GetCount() const { return m_Map.size() + (m_HasEmptyKeyValue ? 1 : 0) + (m_HasDeletedKeyValue ? 1 : 0); }

    // MurmurHash64A of the cell's three 32-bit coordinates, XOR the direction code (0 to 5: +x,
    // -x, +y, -y, +z, -z by the dominant axis).
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    static uint32_t GetDirectionCode(const Vector3f& direction);

    // Cell coordinates saturate at the 32-bit range; NaN gives the lowest value.
    struct Cell
    {
        int32_t x, y, z;
    };
    static Cell GetCell(const Vector3f& position, float voxelSize);

private:
    // The key is a hash already: its upper half picks the bucket.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return size_t(key >> 32); }
    };
    using Map = google::dense_hash_map<uint64_t, CollisionCacheValue, KeyHash, std::equal_to<uint64_t>,
                                       LabelStlAllocator<std::pair<const uint64_t, CollisionCacheValue>, kMemSTL>>;

    // The slot of the key: in the map, or beside it for the two marker keys.
    CollisionCacheValue& FindOrInsert(uint64_t key);
    const CollisionCacheValue* Find(uint64_t key) const;

    Map m_Map;
    CollisionCacheValue m_EmptyKeyValue{};
    CollisionCacheValue m_DeletedKeyValue{};
    bool m_HasEmptyKeyValue = false;
    bool m_HasDeletedKeyValue = false;
};
