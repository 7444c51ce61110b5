#pragma once

#include "ScriptAPI/Core/Component.h"

// A developers' panel of two immediate-mode buttons, each playing one fixed sound through the
// audio controller, to hear the sound table on a device. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioTestButtons : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AudioTestButtons, MirelEngine::MonoBehaviour, "Game", "AudioTestButtons")

    static constexpr const char* kFirstLabel = "Build link";
    static constexpr const char* kFirstAudioId = "BuildLink";
    static constexpr const char* kSecondLabel = "Crash";
    static constexpr const char* kSecondAudioId = "VehicleCrash";

    void OnGUI();
};

} // namespace Game
