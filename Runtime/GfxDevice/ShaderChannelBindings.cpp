/*
 * Converts between shader vertex input names and channel numbers, and records in a table and two
 * bit masks which channel feeds which shader input.
 */
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <cstring>

namespace
{
const char* const kShaderChannelNames[kShaderChannelCount] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT",
};
// Longer than every channel name.
constexpr size_t kMaxChannelNameLength = 16;
} // namespace

int32_t GetShaderChannelFromName(const char* name)
{
    char upper[kMaxChannelNameLength];
    size_t length = 0;
    for (; name[length] != '\0'; ++length)
    {
        // Keeps one place for the terminator: up to 15 characters fit, and a longer name could
        // match no table entry anyway.
        if (length + 1 >= kMaxChannelNameLength)
            return kShaderChannelNone;
        const char c = name[length];
        upper[length] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    for (int32_t channel = 0; channel < kShaderChannelCount; ++channel)
        if (std::strcmp(upper, kShaderChannelNames[channel]) == 0)
            return channel;
    return kShaderChannelNone;
}

const char* GetShaderChannelName(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kShaderChannelNames[channel] : nullptr;
}

ShaderChannelBindings::ShaderChannelBindings()
{
    // memset writes bytes, so this gives -1 in each entry only because the entries are one byte
    // wide.
    std::memset(channels, -1, sizeof(channels));
}

void ShaderChannelBindings::Bind(int32_t channel, int32_t input)
{
    // Bind(3, 5) sets channels[5] to 3, bit 5 of inputMask and bit 3 of channelMask.
    if (input != -1)
    {
        channels[input] = static_cast<int8_t>(channel);
        inputMask |= 1u << input;
    }
    channelMask |= 1u << channel;
}
