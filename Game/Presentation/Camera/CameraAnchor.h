#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Marks the point of a vehicle that the driving camera follows; looked up among the children of the
// vehicle's root when the vehicle spawns. No state.
namespace Game
{

class CameraAnchor : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CameraAnchor, MirelEngine::MonoBehaviour, "Game", "CameraAnchor")
};

} // namespace Game
