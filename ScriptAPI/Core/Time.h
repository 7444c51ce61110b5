#pragma once

#include "ScriptAPI/Core/BoundMember.h"

// MirelEngine.Time, as far as the math helpers need it so far: the frame's delta time. The time
// API grows this class with the rest of the engine's clocks. Main thread.
namespace MirelEngine
{

class Time : public System::Object
{
    MIREL_CLASS(Time, System::Object, "MirelEngine", "Time")

public:
    // The seconds the current frame advances the game clock by (the fixed step inside fixed
    // updates).
    static float get_deltaTime() { return s_GetDeltaTime(); }

    MIREL_BOUND_MEMBER(s_GetDeltaTime, float(), "MirelEngine.Time::get_deltaTime()");
};

} // namespace MirelEngine
