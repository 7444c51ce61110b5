#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// An authoring aid: at start-up the object's children are set onto the ground below it (the
// first hit of a ray straight down within kReach world units), each keeping its x and z. No
// ground within reach changes nothing. Main thread.
namespace Game
{

class GroundSnapper : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GroundSnapper, MirelEngine::MonoBehaviour, "Game", "GroundSnapper")

    static constexpr float kReach = 10.0f;

    void Start() { Snap(); }
    void Snap();
    MIREL_METHOD(Start)
    MIREL_METHOD(Snap)
};

} // namespace Game
