#include "Runtime/Audio/AudioModule.h"

#include "Platform/AudioKit/DSP.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
int s_RegistrationMark = 0;

void CreateAudioModule(void*)
{
    if (GetAudioModule() == nullptr)
        InstallModuleInterface<AudioModule, IAudio>(&SetAudioModule, kMemAudio);
}

void DestroyAudioModule(void*)
{
    UninstallModuleInterface<AudioModule, IAudio>(&GetAudioModule, &SetAudioModule, kMemAudio);
}
} // namespace

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

void* AudioModule::GetDSPFromAudioCustomFilter(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

void AudioModule::SetBypassOnDSP(void* dsp, bool bypass)
{
    if (dsp != nullptr)
        MIREL_AUDIO_CHECK(static_cast<Mirel::AudioKit::DSP*>(dsp)->setBypass(bypass));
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

void RegisterAudioModule(RuntimeCallbackRegistry& registry)
{
    if (registry.Contains(&CreateAudioModule, &DestroyAudioModule, &s_RegistrationMark))
        return;
    registry.Register(&CreateAudioModule, &DestroyAudioModule, 0, &s_RegistrationMark);
}
