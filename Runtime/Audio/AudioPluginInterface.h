/*
 * Fixes the binary boundary between the host and an effect plugin: records and function pointer
 * types, with no code that runs. An AudioEffectDefinition describes one effect and carries its
 * entry points. Each entry point receives an AudioEffectState, which leads to the plugin's own
 * data and, for a spatializer, to the AudioEffectSpatializerData. Field order, width and padding
 * are part of the contract, so no field may be moved, widened or inserted, and the asserted sizes
 * hold for 8-byte pointers.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The native audio effect interface that registered plugins implement: an effect definition (name,
// parameters, a table of functions) and the state record every function of one unit receives. The
// layouts are the plugins' contract, checked byte for byte by the static asserts below.

using AudioEffectCallback = int (*)(struct AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(struct AudioEffectState* state, float* in, float* out, uint32_t length,
                                           int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int (*)(struct AudioEffectState* state, uint32_t position);
using AudioEffectSetParameterCallback = int (*)(struct AudioEffectState* state, int index, float value);
using AudioEffectGetParameterCallback = int (*)(struct AudioEffectState* state, int index, float* value,
                                                char* valueText);
// 0: the result is to be used.
using AudioEffectDistanceAttenuationCallback = int (*)(struct AudioEffectState* state, float distance,
                                                       float attenuation, float* result);

// These bits belong in AudioEffectDefinition::flags; the state flags below are a separate set for
// AudioEffectState::flags, and equal values mean different things there.
constexpr uint64_t kAudioEffectFlagSideChainTarget = 1u << 0;
constexpr uint64_t kAudioEffectFlagSpatializer = 1u << 1;
constexpr uint32_t kAudioEffectStateFlagPlaying = 1u << 0;
constexpr uint32_t kAudioEffectStateFlagPaused = 1u << 1;
// The value is 8: bit 2 is skipped, so the flags are not consecutive.
constexpr uint32_t kAudioEffectStateFlagSideChainTarget = 1u << 3;
constexpr uint32_t kAudioEffectHostInterfaceVersion = 0x10300;

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
};

struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t numParameters;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameterDefinitions;
    AudioEffectSetParameterCallback setFloatParameter;
    AudioEffectGetParameterCallback getFloatParameter;
    void* getFloatBuffer;
};

struct AudioEffectSpatializerData
{
    // AudioSource::UpdateChannel fills both matrices: with a listener present, this one is its
    // world-to-local matrix, and sourceMatrix is the source's local-to-world matrix.
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    // In degrees from 0 to 360, not the 0 to 1 fraction the source's curve stores.
    float spread;
    float stereoPan;
    // May be null; the source's own rolloff then stands.
    AudioEffectDistanceAttenuationCallback distanceAttenuationCallback;
};

// What a plugin sees of its unit's state: the first 80 bytes of the host's record.
struct AudioEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    // Four bytes of padding follow, which put hostState at offset 48.
    uint32_t flags;
    void* hostState;
    AudioEffectSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    void* reserved;
};

// Two 16-byte texts, an 8-byte pointer and five 4-byte floats make 60 bytes; tail padding rounds
// them up to 64.
static_assert(sizeof(AudioEffectParameterDefinition) == 64);
static_assert(sizeof(AudioEffectDefinition) == 136);
static_assert(offsetof(AudioEffectDefinition, name) == 32 && offsetof(AudioEffectDefinition, create) == 64 &&
              offsetof(AudioEffectDefinition, getFloatBuffer) == 128);
static_assert(sizeof(AudioEffectSpatializerData) == 152);
static_assert(offsetof(AudioEffectState, effectData) == 32 && offsetof(AudioEffectState, flags) == 40 &&
              offsetof(AudioEffectState, hostState) == 48 && offsetof(AudioEffectState, dspBufferSize) == 64 &&
              offsetof(AudioEffectState, hostAPIVersion) == 68);
static_assert(sizeof(AudioEffectState) == 80);
