#pragma once

#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// Small static helpers of the flow: whether an operation is over, and the order of ranked entries
// (kind 1 first, then the larger value first). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One ranked entry: its kind and its value.
class RankedEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RankedEntry, System::Object, "Game", "RankedEntry")
    RankedEntry() = default;
    RankedEntry(int32_t entryKind, float entryValue) : kind(entryKind), value(entryValue) {}
    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(float, value) = 0.0f;
};

class OperationStatus final : public System::Object
{
    MIREL_CLASS(OperationStatus, System::Object, "Game", "OperationStatus")

    static constexpr int32_t kLeadingKind = 1;

    // No operation counts as finished; else completed or failed.
    static bool IsFinished(Ref<Tarnwell::IOperation> operation) { return Tarnwell::IsFinished(operation); }
    // Negative when a sorts first: kind-1 entries before all others; within either group the
    // larger value first; equal values compare equal.
    static int32_t CompareEntries(Ref<RankedEntry> a, Ref<RankedEntry> b)
    {
        const bool aLeads = a->kind == kLeadingKind;
        const bool bLeads = b->kind == kLeadingKind;
        if (aLeads != bLeads)
            return aLeads ? -1 : 1;
        if (a->value == b->value)
            return 0;
        return a->value > b->value ? -1 : 1;
    }
    MIREL_METHOD(IsFinished)
    MIREL_METHOD(CompareEntries)
};

} // namespace Game
