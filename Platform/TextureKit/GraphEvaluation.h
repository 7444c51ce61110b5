#pragma once

// The evaluator's arithmetic: a graph's node images computed in floats, and the finished texels of
// an output (channels shuffled, converted to bytes, a mip chain, block-encoded where asked). The
// formulas are part of the format's contract and written out here so that a test can evaluate them
// itself. Rows run bottom up; every value is an RGBA quadruple of floats, nominally 0..1.
//
// - Gradient: t = (i + 0.5) / n along its axis; c0 + (c1 - c0) * t.
// - Noise: lattice value NoiseLattice(ix mod cells, iy mod cells, seed); f = (x + 0.5) * cells / w,
//   smoothstep weights s = t * t * (3 - 2 * t), bilinear as a + (b - a) * s, x before y; grey, alpha 1.
// - Blend: a + (f - a) * opacity * mask.r, per channel, f = b (copy), a * b (multiply), a + b (add).
// - Levels: clamp((v - inLow) / (inHigh - inLow), 0, 1), then outLow + t * (outHigh - outLow).
// - Height to normal: central differences with wrap, (-dx * k, -dy * k, 1) normalised, * 0.5 + 0.5.
// - Bytes: 0 at or below 0 (and NaN), 255 at or above 1, else uint8(v * 255 + 0.5).

#include "Platform/TextureKit/GraphPackage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mirel::TextureKit
{
// The noise lattice's value at a cell: 24 hashed bits scaled into [0, 1).
float NoiseLattice(uint32_t x, uint32_t y, uint32_t seed);
uint8_t ToByte(float value);

// An image set on an image input node.
struct InputImage
{
    std::vector<uint8_t> texels;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct FloatImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Four per texel.
    std::vector<float> texels;
};

// The size a graph's outputs are computed at: its output size node's, else its header's.
void GraphSize(const GraphPackage& graph, uint32_t& width, uint32_t& height);

// The images of the nodes the wanted outputs need, by node index (empty for the others). images
// of image input nodes come from `inputImages` (by node index; missing or empty: the node's colour).
std::vector<FloatImage> EvaluateGraph(const GraphPackage& graph, const std::vector<uint32_t>& wantedOutputUids,
                                      const std::vector<InputImage>& inputImages);

// Mip levels a chain has: 0 asks for the full chain for the size, larger counts are cut to it.
uint32_t MipLevelCount(uint32_t width, uint32_t height, uint32_t mipCount);
// Bytes of a level in a kit format (block formats round up to whole 4 x 4 blocks).
size_t LevelSize(uint32_t format, uint32_t width, uint32_t height);

// The texels of every level, largest first, of level 0 in RGBA8 (width x height x 4 bytes), in the
// kit format kFormatRGBA8, kFormatDXT1 or kFormatDXT5.
std::vector<uint8_t> BuildMipChain(const std::vector<uint8_t>& level0, uint32_t width, uint32_t height,
                                   uint32_t levelCount, uint32_t format);
} // namespace Mirel::TextureKit
