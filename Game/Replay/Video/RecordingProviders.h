#pragma once

#include "ScriptAPI/Core/Component.h"

// The recording back ends a recording object can switch between, as components on that object:
// the default one and two alternatives, each saying whether it can run on this device. The
// provider chooser of the same object picks one. Main thread.
namespace Game
{

class RecordingProvider : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RecordingProvider, MirelEngine::MonoBehaviour, "Game", "RecordingProvider")

    // Set in the scene where the back end is known to be missing.
    MIREL_FIELD(bool, available) = true;

    virtual bool IsAvailable() { return available; }
    MIREL_METHOD(IsAvailable)
};

class DefaultRecordingProvider final : public RecordingProvider
{
    MIREL_CLASS(DefaultRecordingProvider, RecordingProvider, "Game", "DefaultRecordingProvider")
};

class FirstAlternativeProvider final : public RecordingProvider
{
    MIREL_CLASS(FirstAlternativeProvider, RecordingProvider, "Game", "FirstAlternativeProvider")
};

class SecondAlternativeProvider final : public RecordingProvider
{
    MIREL_CLASS(SecondAlternativeProvider, RecordingProvider, "Game", "SecondAlternativeProvider")
};

} // namespace Game
