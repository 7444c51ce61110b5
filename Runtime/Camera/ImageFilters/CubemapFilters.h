#pragma once

#include <cstdint>

// The filters reflection probes run on cubemaps: blending two, and blurring a mip chain for glossy reflections.

class RenderTexture;
class Texture;

// The filters reflection probes run on cube render textures: a blend of two cubemaps into a third
// ("Hidden/CubeBlend"), and the blurred mip chain glossy reflections sample ("Hidden/CubeCopy",
// "Hidden/CubeBlur"). Each face is drawn as a quad over the 0-1 square whose texture coordinates
// are the face's corner directions. The three materials are made on first use (hidden) and kept
// until CleanupCubemapFilters. A missing shader makes a filter answer false or -1 without drawing
// or logging. Main thread (they talk to the device).
//
//   if (BlendCubemaps(probeA, probeB, blended, 0.25f))
//       ... blended now holds three quarters of A and one of B on every mip ...

// Draws every mip of target from a and b with "_value" = factor clamped to [0, 1]; false (nothing
// drawn) without the blend shader or a target. The back buffer is active again afterwards.
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* target, float factor);

// Blurs mips firstMip..lastMip (unsigned: -1 is every mip) of a's chain for the faces in faceMask
// (bit j is face j), odd mips built in the work cubemap b and even ones in a. Once the 1-pixel mip
// is built and finish is set, b takes the whole blurred chain and a the glossy resample of it;
// otherwise (a and b differ) b's odd mips are copied back into a. 1 when face 5 was finished (a is
// then trilinear), 0 while work is left, -1 without a, b or either shader. The device matrices are
// restored and the back buffer is active again afterwards; a frame is begun and ended around the
// work when the device is outside one.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool skipSeed, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish);

// Destroys the three materials; the next call makes them again from the shaders found then.
void CleanupCubemapFilters();
