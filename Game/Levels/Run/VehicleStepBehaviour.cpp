/*
 * Builds and logs the missing-vehicle error outside the class template, which keeps the Debug
 * include out of the template's header.
 */
#include "Game/Levels/Run/VehicleStepBehaviour.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game
{

void VehicleStepDetail::ReportMissingVehicle(Tarnwell::InjectableBehaviour* behaviour)
{
    Ref<Tarnwell::InjectableBehaviour> self(behaviour);
    Ref<System::String> message =
        System::String::Concat(System::String::New("No VehicleBody beside "), self->ToString());
    MirelEngine::Debug::DebugLogErrorWithContext(message, self);
}

} // namespace Game
