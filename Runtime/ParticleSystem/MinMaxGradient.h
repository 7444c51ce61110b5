#pragma once

#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// The colour counterpart of MinMaxCurve: one colour, a gradient over normalised time, or a random
// blend between two colours or two gradients, all in 8-bit fixed point. Per-particle loops
// evaluate gradients through tables baked for one update call. Written on the main thread, read
// by update jobs.
enum MinMaxGradientState : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
};

// Each channel c0 + floor((c1 - c0) × f / 256), f in 0 ... 256.
ColorRGBA32 Blend8(ColorRGBA32 from, ColorRGBA32 to, uint32_t factor);
// Each channel (c × (m + 1)) >> 8: a module colour of 255 keeps the particle's, 0 clears it.
ColorRGBA32 MultiplyColor8(ColorRGBA32 color, ColorRGBA32 module);
// Bits 15 to 22 of the first output of a generator seeded with seed + constant: 0 ... 255.
uint32_t RandomByte(uint32_t seed, uint32_t constant);

class MinMaxGradient
{
public:
    MinMaxGradient();

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The colour at normalised time t for the particle's random byte (0 ... 255); an unknown
    // state blends the gradients.
    ColorRGBA32 Evaluate(float t, uint32_t randomByte) const;
    // The max table always, the min table only when the gradients are blended (any state past the
    // two colours).
    void BuildOptimized(OptimizedGradient& maxTable, OptimizedGradient& minTable) const;
    // The same as Evaluate, through tables BuildOptimized filled.
    ColorRGBA32 EvaluateOptimized(const OptimizedGradient& maxTable, const OptimizedGradient& minTable, float t,
                                  uint32_t randomByte) const;

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = kMinMaxGradientColor;
};

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}
