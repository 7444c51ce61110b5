#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The level's sun: the quality level's shadow distance set, as the level wakes, to reach from the
// level's camera past the grounds behind the bridge. The level's camera stands farther back than
// the quality levels' own distances reach, so without it no shadow would be drawn. Main thread.
namespace Game
{
class SunShadowDistance : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SunShadowDistance, MirelEngine::MonoBehaviour, "Game", "SunShadowDistance")

    // From the camera, in world units; 0 or less leaves the quality level's own.
    MIREL_FIELD(float, distance) = 0.0f;

    void Awake();
    MIREL_METHOD(Awake)
};
} // namespace Game
