#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"

namespace
{
AudioFilterScripting s_Scripting;
} // namespace

void SetAudioFilterScripting(const AudioFilterScripting& scripting)
{
    s_Scripting = scripting;
}

const AudioFilterScripting& GetAudioFilterScripting()
{
    return s_Scripting;
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DSP != nullptr || manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr ||
        s_Scripting.read == nullptr)
        return;
    // The provider is made here, on the main thread, so the first block on the mixer thread finds
    // it ready.
    manager->GetScriptBufferProvider();
    Mirel::AudioKit::DSPDescription dspdesc;
    dspdesc.read = s_Scripting.read;
    dspdesc.userData = this;
    if (ReportAudioKitResult(manager->GetFMODSystem()->createDSP(&dspdesc, &m_DSP), __FILE__, __LINE__,
                             "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)") != Mirel::AudioKit::kOk)
    {
        m_DSP = nullptr;
        return;
    }
    MIREL_AUDIO_CHECK(m_DSP->setBypass(true));
    m_ScriptDomain = s_Scripting.currentDomain != nullptr ? s_Scripting.currentDomain() : nullptr;
}

Mirel::AudioKit::DSP* AudioCustomFilter::GetDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // A source that plays this unit stops before the unit goes.
    if (AudioSource* source = m_Source)
    {
        m_Source = nullptr;
        source->Stop(true);
    }
    MIREL_AUDIO_CHECK(m_DSP->release());
    m_DSP = nullptr;
    m_Source = nullptr;
    m_Listener = nullptr;
}

AudioCustomFilter* GetAudioCustomFilterOfDSP(Mirel::AudioKit::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != Mirel::AudioKit::kOk)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}
