#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// MirelEngine.AudioListener: the listener of the scene's sound. Its static pause stops all sound
// while set and lets it go on where it was when cleared; each access is one internal call. Main
// thread.
namespace MirelEngine
{

class AudioListener : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioListener, Behaviour, "MirelEngine", "AudioListener")
    AudioListener() {}

    static bool get_pause() { return s_GetPause() != 0; }
    static void set_pause(bool value) { s_SetPause(value ? 1 : 0); }

    MIREL_BOUND_MEMBER(s_GetPause, int32_t(), "MirelEngine.AudioListener::get_pause()");
    MIREL_BOUND_MEMBER(s_SetPause, void(int32_t), "MirelEngine.AudioListener::set_pause(System.Boolean)");
};

} // namespace MirelEngine
