#pragma once

#include <cstdint>

// Reflection probe captures: the pooled cubemap targets, the renders into them and their mip convolution.

class RenderTexture;
struct ReflectionProbe;

// The pooled render target of one reflection-probe capture: the texture the capture renders into
// and the scratch one its mip convolution works in. The probe manager makes, fills and reuses
// the records.
struct ProbeRenderTarget
{
    // A 128-bit hash of the texture description the target was made for.
    uint64_t key[2];
    uint8_t free;
    RenderTexture* cubemap;
    RenderTexture* workCubemap;
    // The target made its two textures and destroys them when the pool is let go.
    uint8_t ownsTextures;

    // Key cleared, free, no textures, owning none.
    static void Init(ProbeRenderTarget& target);
};

// Renders a probe with the manager's hidden camera into the target's cubemap: a cube probe (type
// 0, or no probe for the sky alone) the faces of faceMask (bit i is face i; 63 every face, which
// also lets the old colour go), a planar probe (type 1) one orthographic view. Other types
// capture nothing. The probe's shadow distance stands in for the quality level's during the
// capture. Main thread.
void CaptureReflectionProbe(ProbeRenderTarget& target, const ReflectionProbe* probe, int32_t faceMask,
                            bool occlusionCulling);
void CaptureReflectionProbeCube(const ReflectionProbe* probe, RenderTexture* cubemap, int32_t faceMask,
                                bool occlusionCulling);
void CaptureReflectionProbePlanar(const ReflectionProbe& probe, RenderTexture* texture, bool occlusionCulling);

// The blurred mip chain of a captured cubemap (ConvolveCubemap with the work cubemap); nothing for
// a cubemap without mips. ConvolveCubemap's answer, or -1 when nothing ran.
int32_t ConvolveReflectionProbeTarget(ProbeRenderTarget& target, bool skipSeed, uint32_t faceMask,
                                      int32_t firstMip, int32_t lastMip, bool finish);

// Non-zero while a cube capture runs: the sky's lighting then gives the sun no colour.
int32_t GetReflectionProbeCaptureCount();
