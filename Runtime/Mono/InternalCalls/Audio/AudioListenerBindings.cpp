/*
 * Reads and writes one pause flag for the whole listener side; the calls are static, so there is
 * no receiver to resolve. The flag crosses as an integer, 1 or 0 when read.
 */
#include "Runtime/Mono/InternalCalls/Audio/AudioListenerBindings.h"

#include "Runtime/Audio/AudioListenerPause.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
int32_t AudioListener_get_pause()
{
    return GetAudioListenerPause() ? 1 : 0;
}

void AudioListener_set_pause(int32_t value)
{
    SetAudioListenerPause(ScriptingBoolToBool(value));
}
} // namespace

void RegisterAudioListenerBindings()
{
    RegisterInternalCall("MirelEngine.AudioListener::get_pause", &AudioListener_get_pause);
    RegisterInternalCall("MirelEngine.AudioListener::set_pause", &AudioListener_set_pause);
}
