#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

// A routine step that waits a number of seconds of the engine's unscaled frame time, so that it
// runs on while the game is paused by a time scale of 0. Each step first adds the frame's unscaled
// time, then waits one frame while the total is short of the duration; a duration of 0 or less
// ends at once without waiting a frame. Yielded from a routine, which walks it in place. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class UnscaledWait final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UnscaledWait, System::Object, "Game", "UnscaledWait")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    UnscaledWait() = default;
    explicit UnscaledWait(float seconds) : duration(seconds) {}

    MIREL_FIELD(float, duration) = 0.0f;
    MIREL_FIELD(float, elapsed) = 0.0f;

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override { elapsed = 0.0f; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

} // namespace Game
