#pragma once

#include "Kits/Splines/Rope/DavoRopeRecords.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>

// The level ropes' end pin: one rope point held at an anchor transform, the next kept `length`
// from it, both without velocity. The rope kit's transform tie does the work. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RopeEndConstraint final : public Kits::Splines::DavoRopeTransformLengthConstraint
{
    MIREL_CLASS(RopeEndConstraint, Kits::Splines::DavoRopeTransformLengthConstraint, "Game", "RopeEndConstraint")

    static Ref<RopeEndConstraint> New(int32_t pinnedIndex, int32_t otherIndex, float length,
                                      const Ref<MirelEngine::Transform>& anchor)
    {
        Ref<RopeEndConstraint> c(Mirel::ScriptRuntime::New<RopeEndConstraint>());
        c->p1 = pinnedIndex;
        c->p2 = otherIndex;
        c->distance = length;
        c->obj = anchor;
        c->active = true;
        return c;
    }
};

} // namespace Game
