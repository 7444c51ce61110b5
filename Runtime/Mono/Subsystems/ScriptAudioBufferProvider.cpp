#include "Runtime/Mono/Subsystems/ScriptAudioBufferProvider.h"

#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstring>

namespace
{
ScriptingArray* NewFloatArray(int32_t length)
{
    return ScriptingArrayNew(ScriptingGetCoreClasses().single, sizeof(float), length);
}

float* FloatsOf(ScriptingArray* array)
{
    return static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
}
} // namespace

ScriptAudioBufferProvider::~ScriptAudioBufferProvider()
{
    ReleaseArray();
}

void ScriptAudioBufferProvider::ReleaseArray()
{
    ScriptingGCHandleFree(m_FilterArrayHandle);
    m_FilterArrayHandle = {};
    m_FilterArray = nullptr;
    m_FilterArrayLength = 0;
}

void ScriptAudioBufferProvider::Initialise()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    Mutex::AutoLock lock(m_FilterLock);
    uint32_t blockLength = 0;
    int outputChannels = 0;
    int maxInputChannels = 0;
    Mirel::AudioKit::System* system = manager->GetFMODSystem();
    MIREL_AUDIO_CHECK(system->getDSPBufferSize(&blockLength, nullptr));
    MIREL_AUDIO_CHECK(system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr));
    ReleaseArray();
    // The kit runs every unit on the mix at the output's channel count, so that is the usual block;
    // sized for the widest input the usual block would miss the cache on every call.
    (void)maxInputChannels;
    const int32_t length = int32_t(blockLength) * outputChannels;
    m_FilterArray = NewFloatArray(length);
    m_FilterArrayHandle = ScriptingGCHandleNew(reinterpret_cast<ManagedObject*>(m_FilterArray));
    m_FilterArrayLength = length;
}

ScriptingArray* ScriptAudioBufferProvider::GetFilterArray(int32_t length)
{
    if (m_FilterArray != nullptr && length == m_FilterArrayLength)
        return m_FilterArray;
    // Every array answered holds the requested count, cached or not: the filter copies a whole
    // block into it.
    ScriptingArray* array = NewFloatArray(length);
    const int32_t kept = std::min(length, m_FilterArrayLength);
    if (m_FilterArray != nullptr && kept > 0)
        std::memcpy(FloatsOf(array), FloatsOf(m_FilterArray), size_t(kept) * sizeof(float));
    return array;
}
