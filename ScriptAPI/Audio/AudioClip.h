#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// MirelEngine.AudioClip: the script side of a sound asset: its length, its preload flag and the
// unloading of its audio data, each one internal call (a null or destroyed clip raises
// NullReferenceException). The audio code finds the two PCM callback methods by name; they pass
// the request on to the clip's reader and set-position callbacks, when it has them. Main thread.
namespace MirelEngine
{

class AudioClip : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioClip, Object, "MirelEngine", "AudioClip")
    AudioClip() {}

    // PCMReaderCallback: the samples to fill. PCMSetPositionCallback: the new position in samples.
    using PCMReaderCallback = Mirel::ScriptRuntime::Delegate<void(Ref<Mirel::ScriptRuntime::ManagedArray<float>>)>;
    using PCMSetPositionCallback = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

    MIREL_FIELD_F(Ref<PCMReaderCallback>, m_PCMReaderCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PCMSetPositionCallback>, m_PCMSetPositionCallback, Mirel::ScriptRuntime::kFieldPrivate);

    float get_length() { return s_GetLength(this); }
    bool UnloadAudioData() { return s_UnloadAudioData(this) != 0; }
    bool get_preloadAudioData() { return s_GetPreloadAudioData(this) != 0; }

    void InvokePCMReaderCallback_Internal(Ref<Mirel::ScriptRuntime::ManagedArray<float>> data)
    {
        if (!m_PCMReaderCallback.IsNull())
            m_PCMReaderCallback->Invoke(data);
    }
    void InvokePCMSetPositionCallback_Internal(int32_t position)
    {
        if (!m_PCMSetPositionCallback.IsNull())
            m_PCMSetPositionCallback->Invoke(position);
    }
    MIREL_METHOD(get_length)
    MIREL_METHOD(UnloadAudioData)
    MIREL_METHOD(get_preloadAudioData)
    MIREL_METHOD(InvokePCMReaderCallback_Internal)
    MIREL_METHOD(InvokePCMSetPositionCallback_Internal)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetLength, float(O*), "MirelEngine.AudioClip::get_length()");
    MIREL_BOUND_MEMBER(s_UnloadAudioData, int32_t(O*), "MirelEngine.AudioClip::UnloadAudioData()");
    MIREL_BOUND_MEMBER(s_GetPreloadAudioData, int32_t(O*), "MirelEngine.AudioClip::get_preloadAudioData()");
};

} // namespace MirelEngine
