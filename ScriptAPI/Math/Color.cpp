#include "ScriptAPI/Math/Color.h"

#include <cstdio>

namespace MirelEngine
{
namespace
{
uint8_t ChannelToByte(float channel)
{
    if (channel < 0.0f)
        channel = 0.0f;
    else if (channel > 1.0f)
        channel = 1.0f;
    // NaN passes both tests; its conversion is 0 here, as the truncation of a float that is no
    // number gives nothing else meaningful (and the cast of NaN itself would be undefined).
    if (channel != channel)
        return 0;
    return uint8_t(int32_t(channel * 255.0f) & 0xff);
}
} // namespace

Color32 ColorToColor32(const Color& c)
{
    return Color32{ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a)};
}

Color Color32ToColor(const Color32& c)
{
    return Color{float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f};
}

Ref<System::String> Color::ColorToString() const
{
    char text[160];
    std::snprintf(text, sizeof(text), "RGBA(%.3f, %.3f, %.3f, %.3f)", double(r), double(g), double(b), double(a));
    return System::String::New(text);
}

} // namespace MirelEngine
