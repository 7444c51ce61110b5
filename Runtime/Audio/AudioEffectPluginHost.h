#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/AudioPluginInterface.h"

#include <cstdint>
#include <vector>

// The host of native audio effects: each effect definition is translated once into a kit DSP
// description, units are made from it on request, and the kit's unit callbacks reach the effect's
// functions with the unit's state record. Enumeration, creation and release on the main thread;
// the process, reset, position and parameter callbacks on the kit's mixer thread.

// A translated definition, shared by its wrappers and by every unit made from it; freed with its
// parameter copies when the last reference goes.
struct AudioEffectTranslatedDefinition;

// One entry of the audio manager's wrapper list: a counted reference to a translated definition.
class AudioEffectDefinitionWrapper
{
public:
    explicit AudioEffectDefinitionWrapper(const AudioEffectDefinition& definition);
    AudioEffectDefinitionWrapper(const AudioEffectDefinitionWrapper& other);
    AudioEffectDefinitionWrapper& operator=(const AudioEffectDefinitionWrapper&) = delete;
    ~AudioEffectDefinitionWrapper();

    const AudioEffectDefinition& GetDefinition() const;
    AudioEffectTranslatedDefinition* GetTranslated() const { return m_Translated; }
    bool seen = false;

private:
    AudioEffectTranslatedDefinition* m_Translated;
};

// The wrappers of every definition the registered plugins list now, in the audio manager's list
// (refreshed: new ones appended, vanished ones released); empty while audio is disabled.
std::vector<AudioEffectDefinitionWrapper*>& GetAudioEffectDefinitions();
// Appends the wrappers whose definition is a spatializer.
void GetSpatializerEffectDefinitions(std::vector<AudioEffectDefinitionWrapper*>& list);

// The state a unit of the host's hands its plugin, or null for a unit that is not one of them.
AudioEffectState* GetAudioEffectUnitState(Mirel::AudioKit::DSP* unit);

// A unit of the effect, or null (a create function that fails makes the kit's createDSP fail with
// result 80). spatializerData, when given, receives the unit's spatializer record, if it has one.
Mirel::AudioKit::DSP* CreateAudioEffectUnit(const AudioEffectDefinitionWrapper& wrapper, Mirel::AudioKit::System* system,
                                            void* effectData, float* sideChainBuffer,
                                            AudioEffectSpatializerData** spatializerData,
                                            Mirel::AudioKit::Result* result = nullptr);
