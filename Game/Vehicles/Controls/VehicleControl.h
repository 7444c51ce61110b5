#pragma once

#include "Game/Vehicles/Controls/ValueRamp.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// One of the vehicle's driving controls as stored with the driving input: the engine key that
// holds it (0 for none), its ramp, how fast the axis it drives falls back to 0 once it is let go,
// and whether an on-screen button holds it. The control record is made with its ramp. Main thread
// only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleControl final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleControl, System::Object, "Game", "VehicleControl")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    VehicleControl() { ramp = Mirel::ScriptRuntime::New<ValueRamp>(); }

    // An engine key code (MirelEngine.KeyCode); 0 is no key.
    MIREL_FIELD(int32_t, keyCode) = 0;
    MIREL_FIELD(Ref<ValueRamp>, ramp);
    // Axis units per second.
    MIREL_FIELD(float, decayRate) = 1.0f;
    MIREL_FIELD(bool, pressed) = false;
};

} // namespace Game
