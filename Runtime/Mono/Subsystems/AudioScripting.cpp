/*
 * Connects native audio code with scripts in two ways: a notice sent when the audio configuration
 * changes, and a read function that runs a script's audio filter on a block of samples.
 * InstallAudioScripting hands both over as function pointers. For a filter block, the samples go
 * from the unit's input into a managed float array, are changed in place by the script, and are
 * copied to the unit's output. The buffer provider made and deleted here supplies that array and
 * the lock that guards it.
 */
#include "Runtime/Mono/Subsystems/AudioScripting.h"

#include "Platform/AudioKit/DSP.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/Subsystems/AudioScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Subsystems/ScriptAudioBufferProvider.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <algorithm>
#include <cstring>

using Mirel::AudioKit::DSP;
using Mirel::AudioKit::Result;

namespace
{
// Fits arrays of float alone, as the element size is fixed here. Both copies below ask for the
// address only when there is at least one sample to move.
float* FloatsOf(ScriptingArray* array)
{
    return static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
}

// The kit passes the input of a unit that fails a block on unchanged: that is what a filter that
// did not run, or whose script threw, must do to the mix.
constexpr Result kPassThrough = Mirel::AudioKit::kErrNotReady;

// The early returns all come before SetInCallback(true) and the attach, so they have nothing to
// undo; past that point there is a single exit, which undoes both.
Result ReadScriptFilter(DSP* dsp, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(dsp);
    MonoBehaviour* behaviour = filter != nullptr ? filter->GetBehaviour() : nullptr;
    if (behaviour == nullptr || !behaviour->GetEnabled())
        return kPassThrough;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptAudioBufferProvider* provider = manager != nullptr ? manager->PeekScriptBufferProvider() : nullptr;
    if (provider == nullptr)
        return kPassThrough;
    filter->SetInCallback(true);
    // The kit's own mixer thread is attached for its whole life; any other thread for this call.
    ScriptingThread* attached = nullptr;
    if (ScriptingThreadCurrent() == nullptr)
        attached = ScriptingThreadAttach(static_cast<ScriptingDomain*>(filter->GetScriptDomain()));
    Result result = kPassThrough;
    {
        // Held from fetching the array until the result has been copied out: the cached array is
        // shared, and another filter using it meanwhile would overwrite the samples the script
        // works on.
        Mutex::AutoLock lock(provider->GetFilterLock());
        // Counts floats, not frames: 512 frames with 2 input channels give 1024.
        const int32_t count = int32_t(length) * inChannels;
        ScriptingArray* samples = provider->GetFilterArray(count);
        // A fresh array is held by nothing but this frame; the handle keeps it for the script, as
        // the provider's keeps the cached one.
        const ScriptingGCHandle handle =
            samples != provider->GetCachedArray() ? ScriptingGCHandleNew(reinterpret_cast<ManagedObject*>(samples)) : 0;
        if (count > 0)
            std::memcpy(FloatsOf(samples), in, size_t(count) * sizeof(float));
        ManagedObject* instance = behaviour->GetInstance();
        MethodRecord* method = behaviour->GetMethod(kScriptAudioFilterRead);
        if (instance != nullptr && method != nullptr)
        {
            ScriptingInvocation invocation(method, instance);
            invocation.instanceID = behaviour->GetInstanceID();
            invocation.Arguments().AddArray(samples);
            invocation.Arguments().AddInt(inChannels);
            ManagedObject* exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
            {
                // The smaller side bounds the copy, so neither buffer is overrun. With 512 frames,
                // 2 channels in and 1 out, the array holds 1024 floats and the output 512, so 512
                // are copied; with 1 in and 2 out it is 512 again.
                const int32_t written = std::min(count, int32_t(length) * outChannels);
                if (written > 0)
                    std::memcpy(out, FloatsOf(samples), size_t(written) * sizeof(float));
                result = Mirel::AudioKit::kOk;
            }
        }
        ScriptingGCHandleFree(handle);
    }
    filter->SetInCallback(false);
    if (attached != nullptr)
        ScriptingThreadDetach(attached);
    return result;
}

void* CurrentScriptDomain()
{
    return ScriptingGetDomain();
}

// The class check has to come before the static_cast, which verifies nothing itself. With create
// false, a component that has no unit yet is not given one.
DSP* ComponentFilterUnit(Component& component, bool create)
{
    if (component.GetDynamicClassID() != MonoBehaviour::kClassID)
        return nullptr;
    auto& behaviour = static_cast<MonoBehaviour&>(component);
    return static_cast<DSP*>(create ? behaviour.GetAudioFilterUnit() : behaviour.GetExistingAudioFilterUnit());
}

// An existing provider is set up again in place, so pointers to it stay valid.
ScriptAudioBufferProvider* MakeBufferProvider(ScriptAudioBufferProvider* existing)
{
    if (existing == nullptr)
        return new ScriptAudioBufferProvider();
    existing->Initialise();
    return existing;
}

void DestroyBufferProvider(ScriptAudioBufferProvider* provider)
{
    delete provider;
}
} // namespace

void SendAudioConfigurationChangedToScripts(bool deviceWasChanged)
{
    if (!ScriptingRuntimeIsRunning())
        return;
    // Asking for the record may build it through managed lookups, which is why the running check
    // comes first.
    MethodRecord* method = GetAudioScriptingClasses().invokeOnAudioConfigurationChanged;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddBoolean(deviceWasChanged);
    invocation.Invoke();
}

void InstallAudioScripting()
{
    SetAudioConfigurationScriptInvoker(&SendAudioConfigurationChangedToScripts);
    AudioFilterScripting filters;
    filters.read = &ReadScriptFilter;
    filters.currentDomain = &CurrentScriptDomain;
    filters.componentUnit = &ComponentFilterUnit;
    filters.makeBufferProvider = &MakeBufferProvider;
    filters.destroyBufferProvider = &DestroyBufferProvider;
    SetAudioFilterScripting(filters);
}
