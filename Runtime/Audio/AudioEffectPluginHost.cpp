#include "Runtime/Audio/AudioEffectPluginHost.h"

#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Plugins/NativePlugins.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

using namespace Mirel::AudioKit;

struct AudioEffectTranslatedDefinition
{
    DSPDescription description;
    AudioEffectDefinition definition;
    std::vector<AudioEffectParameterDefinition> parameters;
    std::vector<DSPParameterDesc> kitParameters;
    std::vector<std::string> descriptions;
    std::atomic<int> references{1};
};

namespace
{
// The host's record of one unit: what the plugin sees, then the host's own part.
struct HostEffectState
{
    AudioEffectState visible;
    AudioEffectTranslatedDefinition* translated;
    DSP* unit;
};

constexpr Result kPluginFailed = kErrUnsupported;

void AddReference(AudioEffectTranslatedDefinition* translated)
{
    translated->references.fetch_add(1, std::memory_order_relaxed);
}

void DropReference(AudioEffectTranslatedDefinition* translated)
{
    if (translated->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        MIREL_DELETE(translated, kMemAudio);
}

HostEffectState* StateOf(DSP* dsp)
{
    void* data = nullptr;
    if (dsp == nullptr || dsp->getUserData(&data) != kOk)
        return nullptr;
    return static_cast<HostEffectState*>(data);
}

Result FromPlugin(int result)
{
    return result == 0 ? kOk : kPluginFailed;
}

// The values the plugin reads at the start of every call.
void Refresh(HostEffectState& state)
{
    const AudioHostState& host = GetAudioHostState();
    const uint32_t hostFlags = host.flags.load(std::memory_order_relaxed);
    state.visible.flags = (state.visible.flags & ~3u) | (hostFlags & 3u);
    state.visible.currentDSPTick = host.dspTick.load(std::memory_order_relaxed);
    state.visible.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.visible.dspBufferSize = host.dspBufferLength.load(std::memory_order_relaxed);
}

Result HostCreate(DSP* dsp)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    state->unit = dsp;
    Refresh(*state);
    const AudioEffectDefinition& definition = state->translated->definition;
    if ((definition.flags & kAudioEffectFlagSpatializer) != 0)
    {
        auto* data = static_cast<AudioEffectSpatializerData*>(
            MIREL_MALLOC(kMemAudio, sizeof(AudioEffectSpatializerData)));
        std::memset(data, 0, sizeof(*data));
        for (int i = 0; i < 4; ++i)
        {
            data->listenerMatrix[i * 5] = 1.0f;
            data->sourceMatrix[i * 5] = 1.0f;
        }
        state->visible.spatializerData = data;
    }
    return definition.create != nullptr ? FromPlugin(definition.create(&state->visible)) : kOk;
}

void FreeState(HostEffectState* state)
{
    if (state->visible.spatializerData != nullptr)
        MIREL_FREE(kMemAudio, state->visible.spatializerData);
    DropReference(state->translated);
    MIREL_FREE(kMemAudio, state);
}

Result HostRelease(DSP* dsp)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    dsp->setUserData(nullptr);
    const AudioEffectDefinition& definition = state->translated->definition;
    const Result result = definition.release != nullptr ? FromPlugin(definition.release(&state->visible)) : kOk;
    FreeState(state);
    return result;
}

Result HostReset(DSP* dsp)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    const AudioEffectDefinition& definition = state->translated->definition;
    return definition.reset != nullptr ? FromPlugin(definition.reset(&state->visible)) : kOk;
}

Result HostRead(DSP* dsp, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    Refresh(*state);
    const AudioEffectDefinition& definition = state->translated->definition;
    const Result result = definition.process != nullptr
                              ? FromPlugin(definition.process(&state->visible, in, out, length, inChannels, outChannels))
                              : kOk;
    state->visible.previousDSPTick = state->visible.currentDSPTick;
    return result;
}

Result HostSetPosition(DSP* dsp, uint32_t position)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    const AudioEffectDefinition& definition = state->translated->definition;
    return definition.setPosition != nullptr ? FromPlugin(definition.setPosition(&state->visible, position)) : kOk;
}

Result HostSetParameter(DSP* dsp, int index, float value)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    const AudioEffectDefinition& definition = state->translated->definition;
    return definition.setFloatParameter != nullptr
               ? FromPlugin(definition.setFloatParameter(&state->visible, index, value))
               : kOk;
}

Result HostGetParameter(DSP* dsp, int index, float* value, char* valueText)
{
    HostEffectState* state = StateOf(dsp);
    if (state == nullptr)
        return kErrInvalidHandle;
    const AudioEffectDefinition& definition = state->translated->definition;
    return definition.getFloatParameter != nullptr
               ? FromPlugin(definition.getFloatParameter(&state->visible, index, value, valueText))
               : kOk;
}

void CopyText(char* target, size_t targetSize, const char* source, size_t sourceSize)
{
    const size_t count = strnlen(source, sourceSize);
    const size_t kept = std::min(count, targetSize - 1);
    std::memcpy(target, source, kept);
    target[kept] = '\0';
}

AudioEffectTranslatedDefinition* Translate(const AudioEffectDefinition& definition)
{
    auto* translated = MIREL_NEW(AudioEffectTranslatedDefinition, kMemAudio);
    translated->definition = definition;
    const uint32_t count = definition.parameterDefinitions != nullptr ? definition.numParameters : 0;
    translated->parameters.assign(definition.parameterDefinitions, definition.parameterDefinitions + count);
    translated->descriptions.resize(count);
    translated->kitParameters.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = translated->parameters[i];
        DSPParameterDesc& kit = translated->kitParameters[i];
        kit.min = parameter.min;
        kit.max = parameter.max;
        kit.defaultValue = parameter.defaultValue;
        CopyText(kit.name, sizeof(kit.name), parameter.name, sizeof(parameter.name));
        CopyText(kit.label, sizeof(kit.label), parameter.unit, sizeof(parameter.unit));
        if (parameter.description != nullptr)
            translated->descriptions[i] = parameter.description;
    }
    // The descriptions point into the host's copies, made before any pointer is taken.
    for (uint32_t i = 0; i < count; ++i)
    {
        translated->kitParameters[i].description = translated->descriptions[i].c_str();
        translated->parameters[i].description = translated->descriptions[i].c_str();
    }
    translated->definition.numParameters = count;
    translated->definition.parameterDefinitions = count != 0 ? translated->parameters.data() : nullptr;

    DSPDescription& description = translated->description;
    CopyText(description.name, sizeof(description.name), definition.name, sizeof(definition.name));
    description.version = definition.pluginVersion;
    description.numParameters = int(count);
    description.paramDesc = count != 0 ? translated->kitParameters.data() : nullptr;
    description.create = &HostCreate;
    description.release = &HostRelease;
    description.reset = &HostReset;
    description.read = &HostRead;
    description.setPosition = &HostSetPosition;
    description.setParameter = &HostSetParameter;
    description.getParameter = &HostGetParameter;
    return translated;
}
} // namespace

AudioEffectDefinitionWrapper::AudioEffectDefinitionWrapper(const AudioEffectDefinition& definition)
    : m_Translated(Translate(definition))
{
}

AudioEffectDefinitionWrapper::AudioEffectDefinitionWrapper(const AudioEffectDefinitionWrapper& other)
    : seen(other.seen), m_Translated(other.m_Translated)
{
    AddReference(m_Translated);
}

AudioEffectDefinitionWrapper::~AudioEffectDefinitionWrapper()
{
    DropReference(m_Translated);
}

const AudioEffectDefinition& AudioEffectDefinitionWrapper::GetDefinition() const
{
    return m_Translated->definition;
}

std::vector<AudioEffectDefinitionWrapper*>& GetAudioEffectDefinitions()
{
    static std::vector<AudioEffectDefinitionWrapper*> s_None;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return s_None;
    std::vector<AudioEffectDefinitionWrapper*>& list = manager->GetEffectDefinitionWrappers();
    if (list.capacity() < 1024)
        list.reserve(1024);
    for (AudioEffectDefinitionWrapper* wrapper : list)
        wrapper->seen = false;
    const int32_t plugins = GetNativePluginCount();
    for (int32_t plugin = 0; plugin < plugins; ++plugin)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int32_t count = GetPluginAudioEffects(plugin, &definitions);
        for (int32_t i = 0; i < count && definitions != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            const auto found = std::find_if(list.begin(), list.end(), [&](AudioEffectDefinitionWrapper* wrapper) {
                return std::strncmp(wrapper->GetDefinition().name, definition->name, sizeof(definition->name)) == 0;
            });
            if (found != list.end())
            {
                (*found)->seen = true;
                continue;
            }
            auto* wrapper = MIREL_NEW(AudioEffectDefinitionWrapper, kMemAudio, *definition);
            wrapper->seen = true;
            list.push_back(wrapper);
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->seen)
        {
            ++i;
            continue;
        }
        MIREL_DELETE(list[i], kMemAudio);
        list[i] = list.back();
        list.pop_back();
    }
    return list;
}

void GetSpatializerEffectDefinitions(std::vector<AudioEffectDefinitionWrapper*>& list)
{
    for (AudioEffectDefinitionWrapper* wrapper : GetAudioEffectDefinitions())
        if ((wrapper->GetDefinition().flags & kAudioEffectFlagSpatializer) != 0)
            list.push_back(wrapper);
}

AudioEffectState* GetAudioEffectUnitState(DSP* unit)
{
    HostEffectState* state = StateOf(unit);
    return state != nullptr ? &state->visible : nullptr;
}

DSP* CreateAudioEffectUnit(const AudioEffectDefinitionWrapper& wrapper, System* system, void* effectData,
                           float* sideChainBuffer, AudioEffectSpatializerData** spatializerData, Result* result)
{
    if (system == nullptr)
        return nullptr;
    auto* state = static_cast<HostEffectState*>(MIREL_MALLOC(kMemAudio, sizeof(HostEffectState)));
    std::memset(state, 0, sizeof(*state));
    state->visible.structSize = sizeof(AudioEffectState);
    state->visible.effectData = effectData;
    state->visible.sideChainBuffer = sideChainBuffer;
    state->visible.hostState = &GetAudioHostState().dspTick;
    state->visible.hostAPIVersion = kAudioEffectHostInterfaceVersion;
    state->translated = wrapper.GetTranslated();
    AddReference(state->translated);
    if ((wrapper.GetDefinition().flags & kAudioEffectFlagSideChainTarget) != 0)
        state->visible.flags |= kAudioEffectStateFlagSideChainTarget;

    DSPDescription description = state->translated->description;
    description.userData = state;
    DSP* unit = nullptr;
    const Result created = system->createDSP(&description, &unit);
    if (result != nullptr)
        *result = created;
    if (created != kOk || unit == nullptr)
    {
        FreeState(state);
        return nullptr;
    }
    if (spatializerData != nullptr && state->visible.spatializerData != nullptr)
        *spatializerData = state->visible.spatializerData;
    return unit;
}
