#include "Runtime/Utilities/CollisionCacheMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Utilities/Hash.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kCellSeed = 0xDEADBEEF186726FEull;
constexpr size_t kMinCapacity = 32;

int32_t FloorToCell(float value)
{
    const float f = std::floor(value);
    if (std::isnan(f) || f < -2147483648.0f)
        return INT32_MIN;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(f);
}

// The buckets are found by the key's upper half alone: the key is a hash already.
size_t BucketOf(uint64_t key, size_t mask)
{
    return size_t(key >> 32) & mask;
}
}

CollisionCacheMap::~CollisionCacheMap()
{
    if (m_Slots != nullptr)
        FreeWithLabel(m_Slots, kMemSTL);
}

CollisionCacheMap::Cell CollisionCacheMap::GetCell(const Vector3f& position, float voxelSize)
{
    return Cell{FloorToCell(position.x / voxelSize), FloorToCell(position.y / (4.0f * voxelSize)),
                FloorToCell(position.z / voxelSize)};
}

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
    const int32_t coordinates[3] = {cell.x, cell.y, cell.z};
    return MurmurHash64A(coordinates, sizeof(coordinates), kCellSeed) ^ GetDirectionCode(direction);
}

CollisionCacheMap::Slot* CollisionCacheMap::Find(uint64_t key) const
{
    if (m_Capacity == 0)
        return nullptr;
    const size_t mask = m_Capacity - 1;
    // Triangular probing visits every bucket of a power-of-two table; the load stays below one
    // half, so an empty bucket ends every search.
    for (size_t i = BucketOf(key, mask), step = 1;; i = (i + step++) & mask)
    {
        if (!m_Used[i])
            return nullptr;
        if (m_Slots[i].key == key)
            return &m_Slots[i];
    }
}

CollisionCacheMap::Slot& CollisionCacheMap::FindOrInsert(uint64_t key)
{
    if (Slot* found = Find(key))
        return *found;
    if (2 * (m_Count + 1) > m_Capacity)
        Rehash(m_Capacity == 0 ? kMinCapacity : 2 * m_Capacity);
    const size_t mask = m_Capacity - 1;
    size_t i = BucketOf(key, mask);
    for (size_t step = 1; m_Used[i]; i = (i + step++) & mask)
    {
    }
    m_Used[i] = 1;
    m_Slots[i].key = key;
    ++m_Count;
    return m_Slots[i];
}

void CollisionCacheMap::Rehash(size_t capacity)
{
    void* block = MallocWithLabel(capacity * (sizeof(Slot) + 1), kMemSTL, kDefaultMemoryAlignment, __FILE__, __LINE__);
    Slot* slots = static_cast<Slot*>(block);
    uint8_t* used = reinterpret_cast<uint8_t*>(slots + capacity);
    std::memset(used, 0, capacity);

    const size_t mask = capacity - 1;
    for (size_t old = 0; old < m_Capacity; ++old)
    {
        if (!m_Used[old])
            continue;
        size_t i = BucketOf(m_Slots[old].key, mask);
        for (size_t step = 1; used[i]; i = (i + step++) & mask)
        {
        }
        used[i] = 1;
        slots[i] = m_Slots[old];
    }
    if (m_Slots != nullptr)
        FreeWithLabel(m_Slots, kMemSTL);
    m_Slots = slots;
    m_Used = used;
    m_Capacity = capacity;
}

bool CollisionCacheMap::Insert(const Vector3f& position, const Vector3f& direction, const uint8_t payload[16],
                               int32_t value0, int32_t value1, float voxelSize)
{
    Slot& slot = FindOrInsert(ComputeKey(position, direction, voxelSize));
    std::memcpy(slot.value.payload, payload, sizeof(slot.value.payload));
    slot.value.value0 = value0;
    slot.value.value1 = value1;
    return true;
}

bool CollisionCacheMap::Lookup(const Vector3f& position, const Vector3f& direction, uint8_t payload[16],
                               int32_t& value0, int32_t& value1, float voxelSize) const
{
    const Slot* slot = Find(ComputeKey(position, direction, voxelSize));
    if (slot == nullptr)
        return false;
    std::memcpy(payload, slot->value.payload, sizeof(slot->value.payload));
    value0 = slot->value.value0;
    value1 = slot->value.value1;
    return true;
}
