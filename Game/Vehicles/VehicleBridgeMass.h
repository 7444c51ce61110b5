#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"

// The mass a vehicle brings to the bridge parts it touches, kept on the vehicle's root (which has
// no rigid body of its own). Main thread.
namespace Game
{

class VehicleBridgeMass : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleBridgeMass, MirelEngine::MonoBehaviour, "Game", "VehicleBridgeMass")

    static constexpr const char* kOnRigidBody = "VehicleBridgeMass belongs on the vehicle's root, which has no rigid body";

    MIREL_FIELD_F(float, mass, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Total mass used on interaction with bridge parts.">) = 1.0f;

    // An object with a rigid body is reported: the marker is on the wrong object.
    void Start();
    MIREL_METHOD(Start)
};

} // namespace Game
