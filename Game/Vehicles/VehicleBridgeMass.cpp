/*
 * Checks once, at start, which object the component sits on; a live rigid body there only logs an
 * error, and mass stays readable as set.
 */
#include "Game/Vehicles/VehicleBridgeMass.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Game
{
using Mirel::ScriptRuntime::Ref;

void VehicleBridgeMass::Start()
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(GetComponent<MirelEngine::Rigidbody>().Get())))
        MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kOnRigidBody)),
                                                     Ref<MirelEngine::Object>(this));
}

} // namespace Game
