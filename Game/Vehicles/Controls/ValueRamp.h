#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Time.h"

#include <algorithm>

// One control's ramp: while the control is held its value rises at riseSpeed per second up to 1,
// and it drops to 0 at once when the control is let go. Stored with the control it belongs to.
// Main thread only.
namespace Game
{

class ValueRamp final : public System::Object
{
    MIREL_CLASS(ValueRamp, System::Object, "Game", "ValueRamp")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    // Per second.
    MIREL_FIELD(float, riseSpeed) = 3.0f;
    // In [0, 1].
    MIREL_FIELD(float, value) = 0.0f;

    float get_Value() { return value; }
    void set_Value(float v) { value = v; }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)

    // One frame of the engine's frame time.
    void Update(bool held) { UpdateBy(held, MirelEngine::Time::get_deltaTime()); }
    MIREL_METHOD(Update)
    // A frame longer than the whole rise still ends at 1.
    void UpdateBy(bool held, float deltaTime)
    {
        value = held ? value + deltaTime * riseSpeed : 0.0f;
        value = std::clamp(value, 0.0f, 1.0f);
    }
};

} // namespace Game
