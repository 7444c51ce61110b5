#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Marks a rigid body of a vehicle whose mass the vehicle leaves out of its total mass; the body
// still counts for the centre of mass. No state.
namespace Game
{

class VehicleMassExclusion : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleMassExclusion, MirelEngine::MonoBehaviour, "Game", "VehicleMassExclusion")
};

} // namespace Game
