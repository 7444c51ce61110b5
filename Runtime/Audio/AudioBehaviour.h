#pragma once

// The common base of the audio components.

#include "Runtime/BaseClasses/Behaviour.h"

// The one class the audio source and the listener derive from (class id 180): it adds no fields
// and no behaviour. Abstract; main thread.
class AudioBehaviour : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)

public:
    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}
};
