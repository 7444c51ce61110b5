#pragma once

#include <cstdint>

// Vertex channels 0 ... 7; a channel mask uses bit n for channel n.
enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

constexpr int kShaderInputCount = 28;

// The channel a shader's vertex input name stands for ("VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1" ... "TEXCOORD3", "TANGENT"), compared without regard to ASCII case; -1 for any other
// name ("TEXCOORD0" included).
int32_t GetShaderChannelFromName(const char* name);
// The name of a channel 0 ... 7; null for any other value.
const char* GetShaderChannelName(int channel);

// Which vertex channel feeds each input of a shader.
struct ShaderChannelBindings
{
    uint32_t inputMask = 0;
    uint32_t channelMask = 0;
    int8_t channels[kShaderInputCount];

    ShaderChannelBindings();
    // Feeds `input` (-1: none) from `channel`; the channel counts as used either way.
    void Bind(int32_t channel, int32_t input);
};
static_assert(sizeof(ShaderChannelBindings) == 36);
