#pragma once

#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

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
// An open-addressing hash map whose occupancy is kept apart from the keys, so every 64-bit key,
// the one of cell (0, 0, 0) moving along +x included, can be stored. Buckets are allocated under
// kMemSTL. Not synchronised: one thread at a time owns a map.
class CollisionCacheMap
{
public:
    CollisionCacheMap() = default;
    ~CollisionCacheMap();
    CollisionCacheMap(const CollisionCacheMap&) = delete;
    CollisionCacheMap& operator=(const CollisionCacheMap&) = delete;

    // Stores the value under the key of (position, direction), replacing an earlier one.
    bool Insert(const Vector3f& position, const Vector3f& direction, const uint8_t payload[16], int32_t value0,
                int32_t value1, float voxelSize);
    // Copies the stored value out when the key is present.
    bool Lookup(const Vector3f& position, const Vector3f& direction, uint8_t payload[16], int32_t& value0,
                int32_t& value1, float voxelSize) const;

    size_t GetCount() const { return m_Count; }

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
    struct Slot
    {
        uint64_t key;
        CollisionCacheValue value;
    };

    Slot* Find(uint64_t key) const;
    Slot& FindOrInsert(uint64_t key);
    void Rehash(size_t capacity);

    // One block: m_Capacity slots, then m_Capacity occupancy bytes.
    Slot* m_Slots = nullptr;
    uint8_t* m_Used = nullptr;
    size_t m_Capacity = 0;
    size_t m_Count = 0;
};
