/*
 * Gives the audio manager two functions that share a thread-local handle: the attach stores it,
 * and the detach, which has to run on the same thread to see it, hands it back and clears it.
 */
#include "Runtime/Player/AudioMixerThreadScripting.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace
{
thread_local ScriptingThread* t_AttachedThread = nullptr;

void AttachMixerThread()
{
    if (ScriptingRuntimeIsRunning())
        t_AttachedThread = ScriptingThreadAttach(ScriptingGetDomain());
}

void DetachMixerThread()
{
    // Null when the runtime was not running at the attach, so there is nothing to undo.
    if (t_AttachedThread != nullptr)
        ScriptingThreadDetach(t_AttachedThread);
    t_AttachedThread = nullptr;
}

void InstallHooks(void*)
{
    SetAudioMixerThreadHooks({&AttachMixerThread, &DetachMixerThread});
}

void ClearHooks(void*)
{
    SetAudioMixerThreadHooks({});
}
} // namespace

void RegisterAudioMixerThreadScriptingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InstallHooks, &ClearHooks, 0, nullptr);
}
