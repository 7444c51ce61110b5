/*
 * Keeps two groups of boxed records behind slot numbers that start at 1, with a selector that
 * gates copying from the first group to the second.
 */
#include "Game/Framework/Utilities/Data/DataRecords.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool IsSlot(int32_t slot)
{
    return slot >= 1 && slot <= FourSlotValues::kSlotCount;
}
} // namespace

FourSlotValues::FourSlotValues()
{
    firstSlots = SlotArray::New(kSlotCount);
    secondSlots = SlotArray::New(kSlotCount);
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        (*firstSlots)[i] = SR::Box(FlagValueRecord());
        (*secondSlots)[i] = SR::Box(FlagValueRecord());
    }
}

void FourSlotValues::CopyFirstToSecond()
{
    if (selector != 0)
        return;
    // Copies references, not records. A later SetFirst puts a new box in the first group, so the
    // second keeps the earlier value until the next copy.
    for (int32_t i = 0; i < kSlotCount; ++i)
        (*secondSlots)[i] = (*firstSlots)[i];
}

Ref<System::Object> FourSlotValues::GetFirst(int32_t slot)
{
    // Slots 1 to 4 map to indexes 0 to 3.
    return IsSlot(slot) ? (*firstSlots)[slot - 1] : nullptr;
}

Ref<System::Object> FourSlotValues::GetSecond(int32_t slot)
{
    return IsSlot(slot) ? (*secondSlots)[slot - 1] : nullptr;
}

void FourSlotValues::SetFirst(FlagValueRecord value, int32_t slot, int32_t newSelector)
{
    selector = newSelector;
    if (IsSlot(slot))
        (*firstSlots)[slot - 1] = SR::Box(value);
}

} // namespace Tarnwell
