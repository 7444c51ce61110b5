#pragma once

#include "Kits/Splines/Rope/DavoRopeRecords.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>

// The level ropes' distance tie: two rope points moved half the error each towards `length`
// apart at every relaxation step; previous positions stay. The rope kit's length tie does the
// work. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RopeDistanceConstraint final : public Kits::Splines::DavoRopeLengthConstraint
{
    MIREL_CLASS(RopeDistanceConstraint, Kits::Splines::DavoRopeLengthConstraint, "Game", "RopeDistanceConstraint")

    static Ref<RopeDistanceConstraint> New(int32_t firstIndex, int32_t secondIndex, float length)
    {
        Ref<RopeDistanceConstraint> c(Mirel::ScriptRuntime::New<RopeDistanceConstraint>());
        c->p1 = firstIndex;
        c->p2 = secondIndex;
        c->length = length;
        c->active = true;
        return c;
    }
};

} // namespace Game
