#pragma once

#include <cstdint>

// The reflection-probe and light-probe values the render loops set for a renderer before it draws.

class DrawBatcher;

// One probe of a reflection-probe blend.
struct ReflectionProbeBlendProbe
{
    float boxCenter[3];
    float boxExtents[3];
    int32_t textureID;
    float hdrDecode[4];
    // The probe position, then 1 for box projection or 0.
    float position[4];
};

// Two reflection probes (slots) and the blend factor from the first to the second, as the probe
// manager hands them to renderers; compared byte for byte by the loops.
struct ReflectionProbeBlock
{
    ReflectionProbeBlendProbe probes[2];
    float blendFactor;
};

// The blend record with where it goes.
struct ReflectionProbeApplier
{
    ReflectionProbeBlock data;
    void* userData;
    DrawBatcher* batcher;
};

// The spherical-harmonics coefficients of a light probe: 9 per colour channel, red, green, blue,
// in the order L0, L1 (3), L2 (5); a second set beside them; where they go.
struct LightProbeApplier
{
    float coefficients[27];
    float secondCoefficients[27];
    DrawBatcher* batcher;
    void* userData;
};

// Flushes the batcher's pending draws, then writes "mirel_SpecCube0"/"1" and their "_HDR",
// "_BoxMin", "_BoxMax" and "_ProbePosition" vectors into the device's built-in values and the
// batcher's sheet.
void SetReflectionProbeProperties(DrawBatcher& batcher, const ReflectionProbeBlock& probes);
// Flushes, then writes "mirel_SHAr" ... "mirel_SHC" from the coefficients into the device's built-in
// values and the batcher's sheet.
void SetLightProbeProperties(DrawBatcher& batcher, const float coefficients[27]);

// Clears the record, stores the user pointer and batcher, and applies it.
void InitReflectionProbeApplier(ReflectionProbeApplier& applier, DrawBatcher& batcher, void* userData);
// Stores batcher and user pointer, clears both coefficient sets and applies them.
void InitLightProbeApplier(LightProbeApplier& applier, DrawBatcher& batcher, void* userData);
