#pragma once

// The common base of the audio components.

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"

#include <cstdint>

// The one class the audio source and the listener derive from (class id 180): it adds no stored
// fields, only what both do with their velocity. Abstract; main thread.
class AudioBehaviour : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)

public:
    // When a component's velocity is measured: left to the component (auto), at every fixed step,
    // or every frame.
    enum VelocityUpdateMode : int32_t
    {
        kVelocityUpdateAuto = 0,
        kVelocityUpdateFixed = 1,
        kVelocityUpdateDynamic = 2,
    };

    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}

protected:
    // Auto becomes fixed-step when the game object or one above it has a rigid body, whose motion
    // moves in fixed steps, else every frame; decided once, on the first update.
    void ResolveVelocityUpdateMode(VelocityUpdateMode& mode);
};
