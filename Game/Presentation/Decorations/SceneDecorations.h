#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Small decorations of the game's scenes: a bobber that scatters copies of a prefab under itself
// and bobs up and down, a spinner that turns about its up axis from a random start angle, and a
// component that only carries one switch for others to read. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Bobbing applies only the change of its vertical offset each frame, so moving the object
// meanwhile is kept and no drift accumulates. Its copies are children and bob with it.
class PrefabScatterBobber : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PrefabScatterBobber, MirelEngine::MonoBehaviour, "Game", "PrefabScatterBobber")

    // A game object; anything else raises InvalidCastException when copied.
    MIREL_FIELD(Ref<MirelEngine::Object>, prefab);
    MIREL_FIELD(int32_t, count) = 0;
    // Edge of the cube, from the object's position, in which copies are placed.
    MIREL_FIELD(float, area) = 0.0f;
    // Scale of the random offsets: each coordinate is a whole-range draw of area / spacing steps.
    MIREL_FIELD(float, spacing) = 0.0f;
    MIREL_FIELD(float, bobHeight) = 0.0f;
    // Degrees per second.
    MIREL_FIELD(float, bobSpeed) = 0.0f;
    // Degrees.
    MIREL_FIELD(float, bobAngle) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, bobOffset){0.0f, 0.0f, 0.0f};

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
};

class RandomSpinner : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RandomSpinner, MirelEngine::MonoBehaviour, "Game", "RandomSpinner")

    // Degrees per second about the object's own up axis.
    MIREL_FIELD(float, spinSpeed) = 0.0f;

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
};

// Data only: the switch is read by other components.
class EnabledFlagComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(EnabledFlagComponent, MirelEngine::MonoBehaviour, "Game", "EnabledFlagComponent")

    MIREL_FIELD(bool, enabledFlag) = true;
};

} // namespace Game
