#pragma once

// The 155 channels a humanoid clip animates (motion and root transforms, the four goals, the body
// and finger muscles, the translation offsets), each a binding slot with a fixed position and
// name, found by its identifier: the CRC-32 of the name. Both tables are process-wide, filled
// once and read-only afterwards.

#include <cstdint>

namespace veltrin::skeleton
{
struct EulerSignTable;
}

namespace veltrin::human
{
constexpr int32_t kBindingSlotCount = 155;
constexpr int32_t kBindingSlotNameSize = 128;

// Fills the slot names and the identifier table on the first call, safely from any thread; later
// calls change nothing. The animator's class set-up calls it; the look-ups build them too.
void BuildBindingSlotTable();
// The slot of the identifier, or -1.
int32_t FindBindingSlot(uint32_t identifier);
// The name of slot 0 to 154 (not checked).
const char* GetBindingSlotName(int32_t slot);
// The Euler sign table this start-up unit fills together with the slots.
const skeleton::EulerSignTable& GetBindingEulerSignTable();
} // namespace veltrin::human
