/*
 * Fills a flat array with jittered, optionally normalised layer weights at construction, then lets
 * Accumulate add a weighted layer image to a target. The constructor and Weight share one layout,
 * layer * plane + row * width + column, and must change together.
 */
#include "Game/Framework/Utilities/Math/RandomWeightTable.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

RandomWeightTable::RandomWeightTable(int32_t w, int32_t h, int32_t layerCount, bool normalise, float jitter)
    : width(w > 1 ? w : 1)
    , height(h > 1 ? h : 1)
    , layers(layerCount)
{
    // Counted in 64 bits: only a count an array can hold is allocated.
    const int64_t plane = int64_t(width) * height;
    const int64_t count = plane * layers;
    if (layers < 0 || plane > INT32_MAX || count > INT32_MAX)
        SR::Raise<System::OverflowException>();
    weights = Weights::New(int32_t(count));
    float* data = weights->Data();
    const float share = layers == 0 ? 1.0f : 1.0f / float(layers);
    // Draws once for each weight in storage order, even with a jitter of 0, and so advances the
    // engine's shared generator by the count.
    for (int64_t i = 0; i < count; ++i)
        data[i] = MirelEngine::MathfClamp01(share + share * jitter * (MirelEngine::Random::get_value() - 0.5f));
    if (!normalise)
        return;
    for (int64_t cell = 0; cell < plane; ++cell)
    {
        float sum = 0.0f;
        for (int32_t layer = 0; layer < layers; ++layer)
            sum += data[layer * plane + cell];
        // Weights that are all 0 stay so; dividing them would give NaNs.
        if (sum == 0.0f)
            continue;
        for (int32_t layer = 0; layer < layers; ++layer)
            data[layer * plane + cell] /= sum;
    }
}

float RandomWeightTable::Weight(int32_t layer, int32_t x, int32_t y) const
{
    // The remainders tile the table. With width 4 and height 2, layer 1 at (5, 3) reads 8 + 4 + 1
    // = 13.
    return (*weights)[layer * width * height + width * (y % height) + (x % width)];
}

void RandomWeightTable::Accumulate(const Ref<ColorGrid>& target, const Ref<ColorGrid>& source, int32_t w, int32_t h,
                                   int32_t layer)
{
    // Checked ahead of the loops, so a missing grid raises even when w or h is 0.
    if (target.IsNull() || source.IsNull())
        SR::ThrowNullReference();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            (*target)(x, y) = (*target)(x, y) + (*source)(x, y) * Weight(layer, x, y);
}

} // namespace Tarnwell
