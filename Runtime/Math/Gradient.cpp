/*
 * Evaluates colour and alpha ramps in integer arithmetic, either directly from the keys or through
 * a baked table. Direct evaluation and baking share EvaluateAt, which searches the colour and
 * alpha keys separately, since their times are independent. BakeOptimizedGradient must fill a
 * table before EvaluateOptimizedGradient reads it, and a later change to the gradient needs a new
 * bake.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>

// Starts as opaque white from time 0 to 65535; the first key times are zero through value
// initialisation.
Gradient::Gradient() : m_ColorKeyTimes(), m_AlphaKeyTimes(), m_NumColorKeys(2), m_NumAlphaKeys(2)
{
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorKeyTimes[1] = 65535;
    m_AlphaKeyTimes[1] = 65535;
}

void Gradient::RepairKeyCounts()
{
    m_NumColorKeys = std::min<uint8_t>(m_NumColorKeys, kGradientMaxNumKeys);
    m_NumAlphaKeys = std::min<uint8_t>(m_NumAlphaKeys, kGradientMaxNumKeys);
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        // Copied channel by channel, because the a byte of slot 1 belongs to alpha key 1, which
        // may be valid.
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorKeyTimes[0] = 0;
        m_ColorKeyTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaKeyTimes[0] = 0;
        m_AlphaKeyTimes[1] = 65535;
    }
}

namespace
{
// The first segment j whose end is at or after time (clamped to the keys' span) and the 0 ... 256
// blend factor inside it; false when there is none. All arithmetic wraps at 32 bits.
bool FindSegment(const uint16_t* keyTimes, int count, uint32_t time, int* segment, uint32_t* factor)
{
    // Needs at least one key; the callers ask for two before calling.
    const uint32_t first = keyTimes[0];
    const uint32_t last = keyTimes[count - 1];
    if (time < first)
        time = first;
    if (time > last)
        time = last;
    for (int j = 0; j + 1 < count; ++j)
    {
        if (time <= keyTimes[j + 1])
        {
            // Keys at the same time would divide by zero, hence the length of 1. Over a full span
            // of 65535, time 32768 gives the factor 128 and time 65535 gives 256.
            uint32_t length = uint32_t(keyTimes[j + 1]) - uint32_t(keyTimes[j]);
            if (length == 0)
                length = 1;
            *segment = j;
            *factor = (((time - keyTimes[j]) << 16) / length) >> 8;
            return true;
        }
    }
    return false;
}

uint32_t EvaluateAt(const Gradient& gradient, int colorCount, int alphaCount, uint32_t time)
{
    // Red, green and blue are kept at their place in the packed word, while alpha stays 0 to 255
    // until the final shift.
    uint32_t red = 0xFF;
    uint32_t green = 0xFF00;
    uint32_t blue = 0xFF0000;
    uint32_t alpha = 0xFF;
    int j;
    uint32_t f;
    if (colorCount >= 2 && FindSegment(gradient.m_ColorKeyTimes, colorCount, time, &j, &f))
    {
        // Two channels per multiply: red and blue in one word, green and alpha in another.
        const uint32_t t = gradient.m_Keys[j].GetUInt32();
        const uint32_t u = gradient.m_Keys[j + 1].GetUInt32();
        // A falling channel makes the difference wrap, but the bits lost lie above those the masks
        // keep. Green and alpha are shifted down before the multiply, so their product needs no
        // shift back.
        const uint32_t rb = (t & 0x00FF00FFu) + ((((u & 0x00FF00FFu) - (t & 0x00FF00FFu)) * f) >> 8);
        const uint32_t ga = (t & 0xFF00FF00u) + (((u >> 8) & 0x00FF00FFu) - ((t & 0xFF00FF00u) >> 8)) * f;
        red = rb & 0xFFu;
        blue = rb & 0x00FF0000u;
        green = ga & 0x0000FF00u;
        alpha = ga >> 24;
    }
    // Overrides the alpha blended from the colour keys; with fewer than two alpha keys that one
    // remains.
    if (alphaCount >= 2 && FindSegment(gradient.m_AlphaKeyTimes, alphaCount, time, &j, &f))
    {
        const uint32_t aj = gradient.m_Keys[j].a;
        const uint32_t ak = gradient.m_Keys[j + 1].a;
        alpha = (aj + (((ak - aj) * f) >> 8)) & 0xFFu;
    }
    return red | green | blue | (alpha << 24);
}
} // namespace

void BakeOptimizedGradient(const Gradient& gradient, OptimizedGradient* out)
{
    // Counts are repaired on every read; the clamp keeps a gradient filled in by code within the
    // merged table as well.
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, kGradientMaxNumKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, kGradientMaxNumKeys);

    uint32_t times[OptimizedGradient::kMaxTimes];
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = gradient.m_ColorKeyTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = gradient.m_AlphaKeyTimes[i];
    // Sorting must come first, since std::unique removes only neighbouring duplicates.
    std::sort(times, times + count);
    count = int(std::unique(times, times + count) - times);

    for (int i = 0; i < count; ++i)
    {
        out->times[i] = times[i];
        out->colors[i] = ColorRGBA32::FromUInt32(EvaluateAt(gradient, colorCount, alphaCount, times[i]));
    }
    for (int k = 1; k < count; ++k)
    {
        uint32_t length = times[k] - times[k - 1];
        if (length == 0)
            length = 1;
        // The added 1 lets the factor reach 256 at the segment's end: for length 65535, 257 *
        // 65535 >> 16 is 256, while 256 * 65535 >> 16 would be 255.
        out->reciprocals[k] = 16777216u / length + 1;
    }
    out->count = uint32_t(count);
}

uint32_t GradientTime16(float t)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        return 65535;
    return uint32_t(t * 65535.0f + 0.5f);
}

ColorRGBA32 EvaluateGradient8(const Gradient& gradient, float t)
{
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, kGradientMaxNumKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, kGradientMaxNumKeys);
    return ColorRGBA32::FromUInt32(EvaluateAt(gradient, colorCount, alphaCount, GradientTime16(t)));
}

ColorRGBA32 EvaluateOptimizedGradient(const OptimizedGradient& table, float t)
{
    const uint32_t count = std::min<uint32_t>(table.count, OptimizedGradient::kMaxTimes);
    if (count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    const uint32_t time = std::clamp(GradientTime16(t), table.times[0], table.times[count - 1]);
    uint32_t k = 0;
    // Stopping at k + 2 == count keeps entry k + 1 valid. A time equal to a key time selects the
    // segment ending there, except at the first key.
    while (k + 2 < count && table.times[k + 1] < time)
        ++k;
    const uint32_t f = (table.reciprocals[k + 1] * (time - table.times[k])) >> 16;
    const ColorRGBA32 from = table.colors[k];
    const ColorRGBA32 to = table.colors[k + 1];
    auto blend = [f](uint8_t a, uint8_t b) {
        // The difference is signed so that falling channels work: 255 to 0 at f = 128 gives 255 -
        // 128 = 127, and f = 256 gives exactly b.
        const int32_t delta = int32_t(b) - int32_t(a);
        return uint8_t(int32_t(a) + ((delta * int32_t(f)) >> 8));
    };
    return ColorRGBA32(blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), blend(from.a, to.a));
}
