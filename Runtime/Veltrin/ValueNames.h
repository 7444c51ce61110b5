#pragma once

// The fixed table of well-known value names and their identifiers (the CRC-32 of the name), so
// that code refers to a value by table index. The order is part of the interface.

#include <cstdint>

namespace veltrin
{
struct ValueNameEntry
{
    uint32_t id;
    const char* name;
};

constexpr uint32_t kValueNameCount = 103;
enum WellKnownValueName : uint32_t
{
    kGravityWeightValueName = 43,
    kPositionXValueName = 92,
    kQuaternionXValueName = 95,
    kScaleXValueName = 99,
    kDynamicCurveValueName = 102,
};

// Built on first use, safely from any number of threads; the same table afterwards.
const ValueNameEntry* GetValueNameTable();
// The index is not checked: callers pass constants from 0 to 102.
uint32_t GetValueNameId(uint32_t index);
} // namespace veltrin
