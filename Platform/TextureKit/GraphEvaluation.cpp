/*
 * Evaluates a graph into float images and turns finished images into mip chains in the requested
 * format. EvaluateGraph marks the nodes the wanted outputs depend on and runs them in order, each
 * node function filling one RGBA image from its sources' images. Every image of a graph has the
 * size GraphSize gives, which is why the node functions can use one index across source and
 * result. Values stay unclamped floats between nodes unless a node limits them, and ToByte brings
 * them into 0..255 at the end. BuildMipChain then works on those bytes alone.
 */
#include "Platform/TextureKit/GraphEvaluation.h"

#include "Platform/TextureKit/BlockEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace Mirel::TextureKit
{
namespace
{
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Eases 0..1 with zero slope at both ends, so neighbouring noise cells meet without a visible
// crease. 0.25 gives 0.0625 * 2.5 = 0.15625.
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

void Fill(FloatImage& image, const float colour[4])
{
    for (size_t i = 0; i < image.texels.size(); i += 4)
        std::memcpy(&image.texels[i], colour, sizeof(float) * 4);
}

// Blends from the colour in floats[0..3] to the one in floats[4..7], along y when ints[0] is 1 and
// along x otherwise.
void Gradient(const GraphNode& node, FloatImage& image)
{
    const bool alongY = node.ints[0] == 1;
    const uint32_t n = alongY ? image.height : image.width;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            // Sampled at texel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875, so
            // neither end colour is reached exactly.
            const float t = (static_cast<float>(alongY ? y : x) + 0.5f) / static_cast<float>(n);
            float* texel = &image.texels[(size_t{y} * image.width + x) * 4];
            for (int c = 0; c < 4; ++c)
                texel[c] = node.floats[c] + (node.floats[4 + c] - node.floats[c]) * t;
        }
}

// Interpolates between random values at the corners of a grid of cells x cells. The same seed and
// cell count give the same picture.
void Noise(const GraphNode& node, FloatImage& image)
{
    const auto seed = static_cast<uint32_t>(node.ints[0]);
    // Has to be at least 1, because the lattice indexes below are taken modulo it.
    const auto cells = static_cast<uint32_t>(node.ints[1]);
    for (uint32_t y = 0; y < image.height; ++y)
    {
        // Position in cells. With 8 texels and 2 cells, texel 5 lies at 5.5 * 2 / 8 = 1.375: cell
        // 1, and 0.375 of the way through it.
        const float fy = (static_cast<float>(y) + 0.5f) * static_cast<float>(cells) / static_cast<float>(image.height);
        const float iy = std::floor(fy);
        const float sy = Smooth(fy - iy);
        const uint32_t y0 = static_cast<uint32_t>(iy) % cells;
        const uint32_t y1 = (y0 + 1) % cells;
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const float fx =
                (static_cast<float>(x) + 0.5f) * static_cast<float>(cells) / static_cast<float>(image.width);
            const float ix = std::floor(fx);
            const float sx = Smooth(fx - ix);
            const uint32_t x0 = static_cast<uint32_t>(ix) % cells;
            const uint32_t x1 = (x0 + 1) % cells;
            const float bottom = Lerp(NoiseLattice(x0, y0, seed), NoiseLattice(x1, y0, seed), sx);
            const float top = Lerp(NoiseLattice(x0, y1, seed), NoiseLattice(x1, y1, seed), sx);
            const float v = Lerp(bottom, top, sy);
            float* texel = &image.texels[(size_t{y} * image.width + x) * 4];
            texel[0] = texel[1] = texel[2] = v;
            texel[3] = 1.0f;
        }
    }
}

// Mixes the mode's result over a by a weight. Modes other than multiply and add give b itself, and
// alpha is treated like the colours.
void Blend(const GraphNode& node, const FloatImage& a, const FloatImage& b, const FloatImage* mask, FloatImage& out)
{
    const auto mode = static_cast<BlendMode>(node.ints[0]);
    for (size_t i = 0; i < out.texels.size(); i += 4)
    {
        // The mask's red channel scales the node's opacity; without a mask the opacity applies
        // evenly.
        const float weight = node.floats[0] * (mask != nullptr ? mask->texels[i] : 1.0f);
        for (size_t c = 0; c < 4; ++c)
        {
            const float av = a.texels[i + c];
            const float bv = b.texels[i + c];
            const float f = mode == BlendMode::kMultiply ? av * bv : mode == BlendMode::kAdd ? av + bv : bv;
            // Not clamped: adding 0.8 and 0.5 at weight 0.5 gives 0.8 + 0.5 * 0.5 = 1.05, which
            // later nodes see as it is.
            out.texels[i + c] = av + (f - av) * weight;
        }
    }
}

// Remaps the colour channels and passes alpha through. The two input levels have to differ, since
// their difference is the divisor.
void Levels(const GraphNode& node, const FloatImage& source, FloatImage& out)
{
    const float inLow = node.floats[0], inHigh = node.floats[1], outLow = node.floats[2], outHigh = node.floats[3];
    for (size_t i = 0; i < out.texels.size(); i += 4)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            // With input levels 0.2 and 0.6, 0.3 becomes 0.25. Swapped levels invert the ramp:
            // from 0.6 to 0.2 the same value gives 0.75. Clamping limits t only, so the result
            // stays between the two output levels.
            const float t = std::clamp((source.texels[i + c] - inLow) / (inHigh - inLow), 0.0f, 1.0f);
            out.texels[i + c] = outLow + t * (outHigh - outLow);
        }
        out.texels[i + 3] = source.texels[i + 3];
    }
}

void HeightToNormal(const GraphNode& node, const FloatImage& height, FloatImage& out)
{
    const uint32_t w = out.width, h = out.height;
    // Only the red channel of the source counts as height.
    auto at = [&](uint32_t x, uint32_t y) { return height.texels[(size_t{y} * w + x) * 4]; };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Neighbours wrap round the edges, so a tiling height map gives a tiling normal map.
            // Adding w before subtracting 1 keeps the unsigned index from going below 0 at x = 0.
            const float dx = at((x + 1) % w, y) - at((x + w - 1) % w, y);
            const float dy = at(x, (y + 1) % h) - at(x, (y + h - 1) % h);
            const float nx = -dx * node.floats[0], ny = -dy * node.floats[0];
            // The 1 is the normal's z before scaling, so the length is never 0, even on flat
            // ground.
            const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
            float* texel = &out.texels[(size_t{y} * w + x) * 4];
            // Packs -1..1 into 0..1. A flat area gives (0.5, 0.5, 1). A slope with dx 0.5 at
            // strength 2 has nx = -1 and length 1.414, so red is about 0.146.
            texel[0] = nx / length * 0.5f + 0.5f;
            texel[1] = ny / length * 0.5f + 0.5f;
            texel[2] = 1.0f / length * 0.5f + 0.5f;
            texel[3] = 1.0f;
        }
}

void Image(const GraphNode& node, const InputImage* image, FloatImage& out)
{
    // With no image set, the node's own colour stands in for the picture.
    if (image == nullptr || image->width == 0 || image->height == 0)
    {
        Fill(out, node.floats);
        return;
    }
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
        {
            // Nearest-texel lookup without filtering: a 2-texel row stretched to 8 uses texel 0
            // for x 0 to 3 and texel 1 for 4 to 7. The product is formed in size_t so it does not
            // wrap at 32 bits where size_t is wider.
            const size_t sx = size_t{x} * image->width / out.width;
            const size_t sy = size_t{y} * image->height / out.height;
            const uint8_t* texel = &image->texels[(sy * image->width + sx) * 4];
            for (size_t c = 0; c < 4; ++c)
                out.texels[(size_t{y} * out.width + x) * 4 + c] = static_cast<float>(texel[c]) / 255.0f;
        }
}

size_t IndexOf(const std::unordered_map<uint32_t, size_t>& index, uint32_t uid)
{
    // Throws std::out_of_range for a UID no node carries, so references must have been resolved
    // before evaluation.
    return index.at(uid);
}
} // namespace

// A hash of the lattice point and the seed. It has no state, so cells sharing a corner get the
// same value there, and the unsigned products wrap by definition.
float NoiseLattice(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = (seed * 0x9E3779B9u) ^ (x * 0x85EBCA6Bu) ^ (y * 0xC2B2AE35u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The upper 24 bits divided by 2 to the 24th. A float holds such a number exactly, so the
    // result is at least 0 and strictly below 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

uint8_t ToByte(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
    // and never reaches the cast.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// The package's own size applies unless the graph has a size node; with several of them the last
// one wins. Node values 8 and 9 give 256 x 512, and a negative value gives a side of 1.
void GraphSize(const GraphPackage& graph, uint32_t& width, uint32_t& height)
{
    uint32_t log2Width = graph.log2Width, log2Height = graph.log2Height;
    for (const GraphNode& node : graph.nodes)
        if (node.kind == NodeKind::kOutputSize)
        {
            // A set value may be anything; the size stays within the format's range.
            log2Width = static_cast<uint32_t>(std::clamp(node.ints[0], 0, static_cast<int32_t>(kMaxLog2Size)));
            log2Height = static_cast<uint32_t>(std::clamp(node.ints[1], 0, static_cast<int32_t>(kMaxLog2Size)));
        }
    width = 1u << log2Width;
    height = 1u << log2Height;
}

// Returns one image per node, at the node's index; nodes that were not needed keep an empty one.
// inputImages uses the same indexes.
std::vector<FloatImage> EvaluateGraph(const GraphPackage& graph, const std::vector<uint32_t>& wantedOutputUids,
                                      const std::vector<InputImage>& inputImages)
{
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        index.emplace(graph.nodes[i].uid, i);

    // Sources come before the nodes that read them, so one backward pass marks what is needed.
    std::vector<bool> needed(graph.nodes.size(), false);
    for (const GraphOutput& output : graph.outputs)
        if (std::find(wantedOutputUids.begin(), wantedOutputUids.end(), output.uid) != wantedOutputUids.end())
            needed[IndexOf(index, output.sourceUid)] = true;
    // Going backwards, a node's mark is final when it is reached, because its readers all come
    // later in the list. A source of 0 means an unused slot.
    for (size_t i = graph.nodes.size(); i-- > 0;)
        if (needed[i])
            for (uint32_t source : graph.nodes[i].sources)
                if (source != 0)
                    needed[IndexOf(index, source)] = true;

    uint32_t width = 0, height = 0;
    GraphSize(graph, width, height);
    // Sized once before the loop, so the references and pointers into it stay valid while later
    // images are filled.
    std::vector<FloatImage> images(graph.nodes.size());
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        if (!needed[i])
            continue;
        const GraphNode& node = graph.nodes[i];
        FloatImage& image = images[i];
        image.width = width;
        image.height = height;
        image.texels.assign(size_t{width} * height * 4, 0.0f);
        // Gives null for an unused slot. The source's image is already complete, since sources
        // come earlier in the node order.
        auto source = [&](int slot) -> const FloatImage* {
            return node.sources[slot] != 0 ? &images[IndexOf(index, node.sources[slot])] : nullptr;
        };
        switch (node.kind)
        {
        case NodeKind::kConstant:
            Fill(image, node.floats);
            break;
        case NodeKind::kGradient:
            Gradient(node, image);
            break;
        case NodeKind::kNoise:
            Noise(node, image);
            break;
        case NodeKind::kBlend:
            // The first two sources are required and dereferenced directly; the third, the mask,
            // may be null.
            Blend(node, *source(0), *source(1), source(2), image);
            break;
        case NodeKind::kLevels:
            Levels(node, *source(0), image);
            break;
        case NodeKind::kHeightToNormal:
            HeightToNormal(node, *source(0), image);
            break;
        case NodeKind::kImageInput:
            Image(node, i < inputImages.size() ? &inputImages[i] : nullptr, image);
            break;
        case NodeKind::kTime:
        {
            // Keeps the fractional part, so the value repeats with every whole unit: 2.75 and
            // -0.25 both give 0.75. Infinite or NaN times become 0.
            const float t = std::isfinite(node.floats[0]) ? node.floats[0] - std::floor(node.floats[0]) : 0.0f;
            const float grey[4] = {t, t, t, 1.0f};
            Fill(image, grey);
            break;
        }
        // Has no picture of its own; GraphSize has already used its value.
        case NodeKind::kOutputSize:
            break;
        }
    }
    return images;
}

uint32_t MipLevelCount(uint32_t width, uint32_t height, uint32_t mipCount)
{
    // Counts halvings of the longer side down to 1: 256 x 64 has 9 levels. A request of 0 means
    // all of them, and a larger request is cut to that number.
    uint32_t full = 1;
    for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
        ++full;
    return mipCount == 0 ? full : std::min(mipCount, full);
}

size_t LevelSize(uint32_t format, uint32_t width, uint32_t height)
{
    // Sides are rounded up to whole blocks of 4: 6 x 5 takes 2 x 2 blocks, 32 bytes in DXT1, and 1
    // x 1 still takes one full block.
    const size_t blocks = size_t{(width + 3) / 4} * ((height + 3) / 4);
    switch (format)
    {
    case kFormatDXT1:
        return blocks * 8;
    case kFormatDXT5:
        return blocks * 16;
    default:
        return size_t{width} * height * 4;
    }
}

// Appends the levels largest first, with nothing between them. level0 must hold width * height * 4
// bytes. Each smaller level is made from the uncompressed one above it, so block compression
// losses do not build up down the chain.
std::vector<uint8_t> BuildMipChain(const std::vector<uint8_t>& level0, uint32_t width, uint32_t height,
                                   uint32_t levelCount, uint32_t format)
{
    std::vector<uint8_t> chain;
    std::vector<uint8_t> level = level0;
    for (uint32_t l = 0; l < levelCount; ++l)
    {
        if (format == kFormatDXT1 || format == kFormatDXT5)
        {
            const size_t blockSize = format == kFormatDXT1 ? 8 : 16;
            for (uint32_t by = 0; by < height; by += 4)
                for (uint32_t bx = 0; bx < width; bx += 4)
                {
                    // Levels smaller than a block repeat their edge texels.
                    uint8_t block[64];
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 4; ++x)
                        {
                            // Clamping to the last row and column fills the block: for a 2 x 2
                            // level, columns 0 to 3 read texels 0, 1, 1, 1.
                            const size_t sx = std::min(bx + x, width - 1), sy = std::min(by + y, height - 1);
                            std::memcpy(&block[(y * 4 + x) * 4], &level[(sy * width + sx) * 4], 4);
                        }
                    // Large enough for either format; only the first blockSize bytes are appended.
                    uint8_t encoded[16];
                    if (format == kFormatDXT1)
                        EncodeDXT1Block(block, encoded);
                    else
                        EncodeDXT5Block(block, encoded);
                    chain.insert(chain.end(), encoded, encoded + blockSize);
                }
        }
        else
        {
            chain.insert(chain.end(), level.begin(), level.end());
        }
        // Leaves before computing a level nobody asked for.
        if (l + 1 == levelCount)
            break;
        // A 2 x 2 box, rounded; a side of 1 stays 1 and averages its one texel twice.
        const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        std::vector<uint8_t> next(size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // Sides from GraphSize are powers of two, so halving is exact until a side reaches
                // 1; from there the clamp makes both coordinates 0.
                const size_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
                const size_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
                for (size_t c = 0; c < 4; ++c)
                {
                    const unsigned sum = level[(y0 * width + x0) * 4 + c] + level[(y0 * width + x1) * 4 + c] +
                                         level[(y1 * width + x0) * 4 + c] + level[(y1 * width + x1) * 4 + c];
                    // Adding 2 before dividing by 4 rounds to nearest with halves going up: 1, 1,
                    // 2 and 2 sum to 6 and give 2, where plain division would give 1.
                    next[(size_t{y} * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        // Level, width and height have to change together, as the next pass computes its offsets
        // from them.
        level = std::move(next);
        width = w;
        height = h;
    }
    return chain;
}
} // namespace Mirel::TextureKit
