#pragma once

#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <cstdint>

// The colour gradient: a colour and alpha ramp over time 0 to 1.

constexpr int kGradientMaxNumKeys = 8;

// A colour ramp over time 0 to 1: up to eight colour keys and eight alpha keys, each with a 16-bit
// time (0 is 0.0, 65535 is 1.0). Key slot i holds colour key i in r, g, b and alpha key i in a.
// Key times ascend within each count; reads repair counts that the bake could not use. Plain
// value owned by whoever embeds it (particle modules, line and trail renderers); any thread.
class Gradient
{
public:
    Gradient();

    static const char* GetTypeString() { return "GradientNEW"; }
    static constexpr uint64_t kMinimumStoredSize = 68;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Brings stored counts into 2 ... 8: counts above 8 become 8 (the key arrays hold no more), and
    // a count below 2 becomes a constant ramp from key 0 spanning the whole time axis.
    void RepairKeyCounts();

    ColorRGBA32 m_Keys[kGradientMaxNumKeys];
    uint16_t m_ColorKeyTimes[kGradientMaxNumKeys];
    uint16_t m_AlphaKeyTimes[kGradientMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

namespace gradient_detail
{
inline constexpr const char* kKeyNames[kGradientMaxNumKeys] = {"key0", "key1", "key2", "key3",
                                                               "key4", "key5", "key6", "key7"};
inline constexpr const char* kColorTimeNames[kGradientMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                     "ctime4", "ctime5", "ctime6", "ctime7"};
inline constexpr const char* kAlphaTimeNames[kGradientMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                     "atime4", "atime5", "atime6", "atime7"};
} // namespace gradient_detail

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], gradient_detail::kKeyNames[i], kAcceptAnyTypeNameMetaFlag);
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_ColorKeyTimes[i], gradient_detail::kColorTimeNames[i], kAcceptAnyTypeNameMetaFlag);
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaKeyTimes[i], gradient_detail::kAlphaTimeNames[i], kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kAcceptAnyTypeNameMetaFlag);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        RepairKeyCounts();
}

// A gradient baked for per-particle evaluation with integer arithmetic: the colour at every key
// time of either kind, merged and ascending, with the 24-bit fixed-point reciprocal of each
// segment's length. 49 words; filled by BakeOptimizedGradient, read by the particle code.
struct OptimizedGradient
{
    static constexpr int kMaxTimes = 2 * kGradientMaxNumKeys;

    ColorRGBA32 colors[kMaxTimes];
    // On the 0 ... 65535 scale.
    uint32_t times[kMaxTimes];
    // Entry k (k >= 1): 16777216 / (times[k] - times[k - 1], or 1 when equal) + 1. Entry 0 unused.
    uint32_t reciprocals[kMaxTimes];
    uint32_t count;
};
static_assert(sizeof(OptimizedGradient) == 49 * sizeof(uint32_t));

// Fills the table from the gradient; counts beyond eight keys are not used. Any thread.
void BakeOptimizedGradient(const Gradient& gradient, OptimizedGradient* out);

// A normalised time on the 0 ... 65535 scale: 0 below 0, 65535 above 1, else rounded.
uint32_t GradientTime16(float t);
// The gradient at t in 8-bit fixed point: the colour keys blended (all four bytes), then the alpha
// keys' alpha in place of the blended one; white and opaque without two colour keys.
ColorRGBA32 EvaluateGradient8(const Gradient& gradient, float t);
// The baked table at t: one interval search and one blend; white and opaque with fewer than two
// times.
ColorRGBA32 EvaluateOptimizedGradient(const OptimizedGradient& table, float t);
