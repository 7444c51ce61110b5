/*
 * Stores and looks up small collision records by quantised position and dominant direction. Insert
 * and Lookup both go through ComputeKey, which turns the position into a cell, hashes the cell and
 * XORs in the direction code, so a record is found again only with the same voxel size. The key
 * then selects a slot in the dense map, or one of two members beside it when it equals a marker
 * key. Flags record whether those two members currently hold a value.
 */
#include "Runtime/Utilities/CollisionCacheMap.h"

#include "Runtime/Utilities/Hash.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kCellSeed = 0xDEADBEEF186726FEull;

// Range checks come before the cast because converting a float outside the int32_t range is
// undefined. Flooring keeps cells equally wide across zero: -0.5 becomes -1, where truncation
// would give 0.
int32_t FloorToCell(float value)
{
    const float f = std::floor(value);
    if (std::isnan(f) || f < -2147483648.0f)
        return INT32_MIN;
    // 2147483648.0f is exactly 2^31, one above INT32_MAX, so reaching it already means overflow;
    // positive infinity ends here too.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(f);
}

uint64_t CellHash(int32_t x, int32_t y, int32_t z)
{
    const int32_t coordinates[3] = {x, y, z};
    return MurmurHash64A(coordinates, sizeof(coordinates), kCellSeed);
}

// The map's marker keys, both with direction code 0. Made on first use: maps may be constructed
// during static initialisation.
uint64_t EmptyKey()
{
    static const uint64_t key = CellHash(INT32_MAX, INT32_MAX, INT32_MAX);
    return key;
}
uint64_t DeletedKey()
{
    static const uint64_t key = CellHash(0, 0, 0);
    return key;
}
}

CollisionCacheMap::CollisionCacheMap()
{
    // dense_hash_map needs its empty key before any other use, and the deleted key must differ
    // from it.
    m_Map.set_empty_key(EmptyKey());
    m_Map.set_deleted_key(DeletedKey());
}

void CollisionCacheMap::Clear()
{
    m_Map.clear();
    // Resetting the flags is enough: Find tests them before exposing the side values, and Insert
    // overwrites every field.
    m_HasEmptyKeyValue = false;
    m_HasDeletedKeyValue = false;
}

// With a voxel size of 0.5, the position (1.2, 3.0, -0.1) gives 2.4, 1.5 and -0.2, hence cell (2,
// 1, -1).
CollisionCacheMap::Cell CollisionCacheMap::GetCell(const Vector3f& position, float voxelSize)
{
    return Cell{FloorToCell(position.x / voxelSize), FloorToCell(position.y / (4.0f * voxelSize)),
                FloorToCell(position.z / voxelSize)};
}

// Ties go to x before y and y before z, so (1, -1, 0) gives 0 and (0, -2, 2) gives 3. A zero
// vector passes the first test and gives 1.
uint32_t CollisionCacheMap::GetDirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t CollisionCacheMap::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    const Cell cell = GetCell(position, voxelSize);
    // The code changes only the low three bits, which KeyHash discards. A cell's directions
    // therefore start at the same bucket and are told apart by comparing whole keys.
    return CellHash(cell.x, cell.y, cell.z) ^ GetDirectionCode(direction);
}

// Marks a marker slot as present before returning it, so the caller has to fill the slot. A
// reference into the map lasts only until a later insertion rehashes it.
CollisionCacheValue& CollisionCacheMap::FindOrInsert(uint64_t key)
{
    if (__builtin_expect(key == EmptyKey(), 0))
    {
        m_HasEmptyKeyValue = true;
        return m_EmptyKeyValue;
    }
    if (__builtin_expect(key == DeletedKey(), 0))
    {
        m_HasDeletedKeyValue = true;
        return m_DeletedKeyValue;
    }
    return m_Map[key];
}

const CollisionCacheValue* CollisionCacheMap::Find(uint64_t key) const
{
    if (__builtin_expect(key == EmptyKey(), 0))
        return m_HasEmptyKeyValue ? &m_EmptyKeyValue : nullptr;
    if (__builtin_expect(key == DeletedKey(), 0))
        return m_HasDeletedKeyValue ? &m_DeletedKeyValue : nullptr;
    const Map::const_iterator found = m_Map.find(key);
    return found != m_Map.end() ? &found->second : nullptr;
}

bool CollisionCacheMap::Insert(const Vector3f& position, const Vector3f& direction, const uint8_t payload[16],
                               int32_t value0, int32_t value1, float voxelSize)
{
    CollisionCacheValue& slot = FindOrInsert(ComputeKey(position, direction, voxelSize));
    std::memcpy(slot.payload, payload, sizeof(slot.payload));
    slot.value0 = value0;
    slot.value1 = value1;
    return true;
}

bool CollisionCacheMap::Lookup(const Vector3f& position, const Vector3f& direction, uint8_t payload[16],
                               int32_t& value0, int32_t& value1, float voxelSize) const
{
    // On a miss the three outputs keep whatever the caller had in them.
    const CollisionCacheValue* slot = Find(ComputeKey(position, direction, voxelSize));
    if (slot == nullptr)
        return false;
    std::memcpy(payload, slot->payload, sizeof(slot->payload));
    value0 = slot->value0;
    value1 = slot->value1;
    return true;
}
