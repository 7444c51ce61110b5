/*
 * Supplies the preload layer's thread hooks, a pair of functions joined by one thread-local
 * handle: the loading thread fills it when attaching and has to be the one that detaches.
 */
#include "Runtime/Player/LoadingThreadScripting.h"

#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace
{
thread_local ScriptingThread* t_AttachedThread = nullptr;

void AttachLoadingThread()
{
    if (ScriptingRuntimeIsRunning())
        t_AttachedThread = ScriptingThreadAttach(ScriptingGetDomain());
}

void DetachLoadingThread()
{
    if (t_AttachedThread != nullptr)
        ScriptingThreadDetach(t_AttachedThread);
    // Cleared so that another call on this thread would not detach the same handle twice.
    t_AttachedThread = nullptr;
}

void InstallHooks(void*)
{
    SetLoadingThreadHooks({&AttachLoadingThread, &DetachLoadingThread});
}

void ClearHooks(void*)
{
    SetLoadingThreadHooks({});
}
} // namespace

void RegisterLoadingThreadScriptingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InstallHooks, &ClearHooks, 0, nullptr);
}
