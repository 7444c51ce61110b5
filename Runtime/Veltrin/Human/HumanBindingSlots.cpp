/*
 * Composes the 155 slot names from the bone, muscle and finger names, hashes each name into an
 * identifier and sorts the slot and identifier pairs, all inside one function-local static.
 * Whichever public function is called first pays for the build, and later calls only read the
 * result. Names are indexed directly by slot, while the identifier table is in hash order and so
 * carries its slot along. The pointers and references handed out lead into that static, so callers
 * must not free them.
 */
#include "Runtime/Veltrin/Human/HumanBindingSlots.h"

#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/Human/HumanNames.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace veltrin::human
{
namespace
{
// The blocks follow one another without gaps: 14 + 4 goals x 7 = 42, the muscles fill 42 to 93,
// each hand takes 20, and 134 + 7 bones x 3 axes = 155. Resizing one block means moving every
// later start and the slot count.
constexpr int32_t kFirstGoalSlot = 14;
constexpr int32_t kFirstMuscleSlot = 42;
constexpr int32_t kFirstLeftFingerSlot = 94;
constexpr int32_t kFirstRightFingerSlot = 114;
constexpr int32_t kFirstTranslationSlot = 134;

struct SlotIdentifier
{
    uint32_t slot;
    uint32_t identifier;
};

struct SlotTables
{
    char names[kBindingSlotCount][kBindingSlotNameSize] = {};
    SlotIdentifier identifiers[kBindingSlotCount] = {};
    // This unit's own copy of the Euler sign table, filled with the slots before any animator
    // exists.
    skeleton::EulerSignTable eulerSigns = {};
};

// A name composed by appending with truncation, never past the cell's last byte.
class NameBuilder
{
public:
    NameBuilder& Append(const char* text)
    {
        // One byte is held back for the terminator, so a full cell leaves room 0 and further
        // appends copy nothing.
        const size_t room = sizeof(m_Text) - 1 - m_Length;
        const size_t count = std::min(room, std::strlen(text));
        std::memcpy(m_Text + m_Length, text, count);
        m_Length += count;
        m_Text[m_Length] = '\0';
        return *this;
    }
    const char* Text() const { return m_Text; }

private:
    char m_Text[kBindingSlotNameSize] = {};
    size_t m_Length = 0;
};

void WriteSlot(SlotTables& tables, int32_t slot, const char* name)
{
    // strncpy leaves no terminator when the name fills the cell, hence the explicit last byte.
    std::strncpy(tables.names[slot], name, kBindingSlotNameSize);
    tables.names[slot][kBindingSlotNameSize - 1] = '\0';
}

constexpr const char* kRootSlotNames[kFirstGoalSlot] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w",
};
// Each goal's seven components, appended to the goal bone's name.
constexpr const char* kGoalComponents[7][2] = {{"T", ".x"}, {"T", ".y"}, {"T", ".z"}, {"Q", ".x"},
                                               {"Q", ".y"}, {"Q", ".z"}, {"Q", ".w"}};
// The goal bones (left foot, right foot, left hand, right hand) and the translation offsets'
// bones, as human bone numbers.
constexpr int32_t kGoalBones[4] = {5, 6, 17, 18};
// The order fixes the slot numbers: entry 3, bone 1, owns slots 143 to 145.
constexpr int32_t kTranslationBones[7] = {7, 8, 9, 1, 2, 11, 12};
constexpr const char* kAxes[3] = {".x", ".y", ".z"};

SlotTables MakeTables()
{
    SlotTables tables;
    for (int32_t slot = 0; slot < kFirstGoalSlot; ++slot)
        WriteSlot(tables, slot, kRootSlotNames[slot]);
    for (int32_t goal = 0; goal < 4; ++goal)
        for (int32_t k = 0; k < 7; ++k)
        {
            NameBuilder name;
            name.Append(GetBoneName(kGoalBones[goal])).Append(kGoalComponents[k][0]).Append(kGoalComponents[k][1]);
            // Goal 1 with k 6 lands in 14 + 7 + 6 = 27, the right foot's "Q.w".
            WriteSlot(tables, kFirstGoalSlot + 7 * goal + k, name.Text());
        }
    for (int32_t muscle = 0; muscle < kMuscleCount; ++muscle)
        WriteSlot(tables, kFirstMuscleSlot + muscle, GetMuscleName(muscle));
    const struct
    {
        const char* hand;
        int32_t base;
    } hands[2] = {{"LeftHand.", kFirstLeftFingerSlot}, {"RightHand.", kFirstRightFingerSlot}};
    for (const auto& hand : hands)
        for (int32_t finger = 0; finger < kFingerCount; ++finger)
            for (int32_t muscle = 0; muscle < kFingerMuscleCount; ++muscle)
            {
                NameBuilder name;
                name.Append(hand.hand).Append(GetFingerName(finger)).Append(".").Append(GetFingerMuscleName(muscle));
                // The right hand's finger 2, muscle 3 lands in 114 + 8 + 3 = 125.
                WriteSlot(tables, hand.base + 4 * finger + muscle, name.Text());
            }
    for (int32_t dof = 0; dof < 7; ++dof)
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            NameBuilder name;
            name.Append(GetBoneName(kTranslationBones[dof])).Append("TDOF").Append(kAxes[axis]);
            WriteSlot(tables, kFirstTranslationSlot + 3 * dof + axis, name.Text());
        }
    // Hashes the stored text, after any truncation, so an identifier always matches what
    // GetBindingSlotName returns. This has to follow all the name loops.
    for (int32_t slot = 0; slot < kBindingSlotCount; ++slot)
    {
        const char* name = tables.names[slot];
        tables.identifiers[slot] =
            SlotIdentifier{uint32_t(slot), CRC32Finish(CRC32Update(CRC32Init(), name, std::strlen(name)))};
    }
    skeleton::FillEulerSignTable(tables.eulerSigns);
    // Stable, so slots with equal identifiers would stay in slot order and FindBindingSlot would
    // return the lowest.
    std::stable_sort(std::begin(tables.identifiers), std::end(tables.identifiers),
                     [](const SlotIdentifier& a, const SlotIdentifier& b) { return a.identifier < b.identifier; });
    return tables;
}

// Made on first use, safely from any thread.
const SlotTables& Tables()
{
    static const SlotTables s_Tables = MakeTables();
    return s_Tables;
}
} // namespace

void BuildBindingSlotTable()
{
    Tables();
}

int32_t FindBindingSlot(uint32_t identifier)
{
    for (const SlotIdentifier& pair : Tables().identifiers)
        if (pair.identifier == identifier)
            return int32_t(pair.slot);
    return -1;
}

const char* GetBindingSlotName(int32_t slot)
{
    return Tables().names[slot];
}

const skeleton::EulerSignTable& GetBindingEulerSignTable()
{
    return Tables().eulerSigns;
}
} // namespace veltrin::human
