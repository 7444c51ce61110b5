/*
 * Holds one process-wide set of solver values and copies them out on request to worlds, fixture
 * definitions and steps.
 */
#include "Platform/PhysicsKit2D/PhysicsKit2D.h"

namespace PhysicsKit2D
{
const Tuning kPackageTuning{};

namespace
{
Tuning s_Tuning{};
} // namespace

const Tuning& GetTuning()
{
    return s_Tuning;
}

void SetTuning(const Tuning& tuning)
{
    // Worlds already set up keep their flags until ApplyTuning runs on them again, but new
    // iteration counts take effect at the next Step.
    s_Tuning = tuning;
}

void ApplyTuning(World& world)
{
    world.SetAllowSleeping(s_Tuning.allowSleeping);
    world.SetWarmStarting(s_Tuning.warmStarting);
    world.SetContinuousPhysics(s_Tuning.continuousPhysics);
}

FixtureDef MakeFixtureDef()
{
    FixtureDef def;
    def.restitutionThreshold = s_Tuning.velocityThreshold;
    return def;
}

void Step(World& world, float dt)
{
    world.Step(dt, s_Tuning.velocityIterations, s_Tuning.positionIterations);
}

bool ShapesOverlap(const Shape& a, const Transform& transformA, const Shape& b, const Transform& transformB)
{
    // Tests child pairs until one overlaps: an open chain of 5 vertices has 4 edge children, so
    // against a circle it takes at most 4 tests.
    for (int32_t i = 0; i < a.GetChildCount(); ++i)
    {
        for (int32_t j = 0; j < b.GetChildCount(); ++j)
        {
            if (b2TestOverlap(&a, i, &b, j, transformA, transformB))
                return true;
        }
    }
    return false;
}
} // namespace PhysicsKit2D
