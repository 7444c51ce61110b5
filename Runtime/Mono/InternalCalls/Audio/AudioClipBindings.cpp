/*
 * Forwards the managed AudioClip calls to the native clip that Self resolves from the managed
 * receiver.
 */
#include "Runtime/Mono/InternalCalls/Audio/AudioClipBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
AudioClip* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<AudioClip>(&self);
}

float AudioClip_get_length(ManagedObject* self)
{
    return Self(self)->GetLength();
}

// The bool result crosses to managed code as an int32_t of 1 or 0, as the preload flag does too;
// the return type must keep that width to fit the managed declaration.
int32_t AudioClip_UnloadAudioData(ManagedObject* self)
{
    return Self(self)->UnloadAudioData() ? 1 : 0;
}

int32_t AudioClip_get_preloadAudioData(ManagedObject* self)
{
    return Self(self)->GetPreloadAudioData() ? 1 : 0;
}
} // namespace

void RegisterAudioClipBindings()
{
    RegisterInternalCall("MirelEngine.AudioClip::get_length", &AudioClip_get_length);
    RegisterInternalCall("MirelEngine.AudioClip::UnloadAudioData", &AudioClip_UnloadAudioData);
    RegisterInternalCall("MirelEngine.AudioClip::get_preloadAudioData", &AudioClip_get_preloadAudioData);
}
