/*
 * Connects the audio slot's calls to the audio manager, the clip code and the script filters.
 * RegisterAudioModule hands two callbacks to the runtime registry: one installs the module in the
 * slot, the other takes it out. Calls that need the manager look it up each time, so they may
 * arrive before it is loaded or after it is gone and then do nothing or return a neutral result.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Platform/AudioKit/DSP.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListenerPause.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
// Its address, not its value, tells this registration from others.
int s_RegistrationMark = 0;

void CreateAudioModule(void*)
{
    // A filled slot is left alone, so running the start-up twice installs no second module.
    if (GetAudioModule() == nullptr)
        InstallModuleInterface<AudioModule, IAudio>(&SetAudioModule, kMemAudio);
}

void DestroyAudioModule(void*)
{
    UninstallModuleInterface<AudioModule, IAudio>(&GetAudioModule, &SetAudioModule, kMemAudio);
}
} // namespace

void AudioModule::SetListenerPause(bool pause)
{
    // The flag is the process's own; the manager re-applies the pausing when it changes.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
    else
        SetAudioListenerPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    // Unlike the listener pause there is no process-wide flag to fall back on: without a manager
    // the request is dropped.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    // The manager's update ends with the sound manager's, which starts plays whose loads finished.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

AudioClip* AudioModule::CreateAudioClipFromWWW(WWW* download, bool stream, bool compressed, int audioType)
{
    // Null comes back both when no object could be produced and when the download cannot be opened
    // as a stream; in either case the caller has nothing to free.
    auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->CreateLegacyData();
    clip->ResetToDefaults();
    if (clip->InitStream(download, stream, compressed, Mirel::AudioKit::SoundType(audioType)))
        return clip;
    // Out of the id map and gone: nobody was handed the clip.
    DestroySingleObject(clip);
    return nullptr;
}

bool AudioModule::IsAudioTypeSupported(const char* path)
{
    return path != nullptr && AudioClip::IsSupportedURLType(path);
}

void* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    // The caller owns the filter and gives it back through DestroyAudioCustomFilter.
    return new AudioCustomFilter(behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

void* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    // Asks for an existing unit, so a mere query does not create one as GetOrCreateFilterDSP may.
    return filter != nullptr ? filter->GetExistingDSP() : nullptr;
}

int AudioModule::SetDSPBypass(void* dsp, bool bypass)
{
    // The pointer must be a unit from one of the filter queries above: the cast below cannot check
    // its type.
    if (dsp == nullptr)
        return Mirel::AudioKit::kErrInvalidParam;
    return MIREL_AUDIO_CHECK(static_cast<Mirel::AudioKit::DSP*>(dsp)->setBypass(bypass));
}

void AudioModule::ReapplySettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->InitializeAfterLoad(mode);
}

bool AudioModule::SetOutputDevice(const Mirel::AudioKit::Guid* device)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDevice(device);
}

int AudioModule::GetNumDrivers()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetFMODSystem() != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

void RegisterAudioModule(RuntimeCallbackRegistry& registry)
{
    // Contains and Register must be given the same callbacks and mark, or a second call would add
    // the module again.
    if (registry.Contains(&CreateAudioModule, &DestroyAudioModule, &s_RegistrationMark))
        return;
    registry.Register(&CreateAudioModule, &DestroyAudioModule, 0, &s_RegistrationMark);
}
