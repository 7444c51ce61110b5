/*
 * Builds a small grid of random layer weights and uses it to mix layer images into one target. The
 * constructor fixes the sizes, fills a flat array one layer plane after another and publishes it
 * as its last step. Get, Set and BlendLayer then fetch that array through get_Weights and find
 * their place in it with Index, so the plane layout must stay the same in the constructor and in
 * Index.
 */
#include "Game/Framework/Utilities/Math/LayerWeightGrid.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Slot views the field as one bare object pointer, which needs the two to have the same size.
static_assert(sizeof(Ref<LayerWeightGrid::Weights>) == sizeof(System::Object*));

System::Object** Slot(Ref<LayerWeightGrid::Weights>& field)
{
    return reinterpret_cast<System::Object**>(&field);
}
} // namespace

LayerWeightGrid::LayerWeightGrid(int32_t width, int32_t height, int32_t layers, bool normalise, float randomness)
    : sizeX(width > 1 ? width : 1)
    , sizeY(height > 1 ? height : 1)
    , layerCount(layers)
{
    // Counted in 64 bits: the weights are allocated only for a count an array can hold.
    const int64_t plane = int64_t(sizeX) * sizeY;
    const int64_t values = plane * layers;
    if (layers < 0 || plane > INT32_MAX || values > INT32_MAX)
        SR::Raise<System::OverflowException>();
    planeSize = int32_t(plane);
    valueCount = int32_t(values);
    Ref<Weights> made = Weights::New(valueCount);
    float* data = made->Data();
    const float share = layerCount == 0 ? 1.0f : 1.0f / float(layerCount);
    for (int32_t i = 0; i < valueCount; ++i)
    {
        // One draw is taken for each weight, even with a randomness of 0. With 4 layers the share
        // is 0.25, so a randomness of 1 and r in [0, 1] give 0.125 to 0.375.
        const float r = RandomValue();
        data[i] = MirelEngine::MathfClamp01(share + share * randomness * (r - 0.5f));
    }
    if (normalise)
    {
        for (int32_t y = 0; y < sizeY; ++y)
        {
            for (int32_t x = 0; x < sizeX; ++x)
            {
                float sum = 0.0f;
                for (int32_t layer = 0; layer < layerCount; ++layer)
                    sum += data[RowIndex(x, y) + LayerOffset(layer)];
                // A cell whose weights are all 0 keeps them, as 1 / 0 would turn them into NaNs.
                const float scale = sum == 0.0f ? 1.0f : 1.0f / sum;
                for (int32_t layer = 0; layer < layerCount; ++layer)
                    data[RowIndex(x, y) + LayerOffset(layer)] *= scale;
            }
        }
    }
    // Stored only after filling and normalising, so that no reader meets a half-made array.
    __atomic_store_n(Slot(weights), made.GetObject(), __ATOMIC_SEQ_CST);
}

Ref<LayerWeightGrid::Weights> LayerWeightGrid::get_Weights()
{
    return Ref<Weights>::FromObject(__atomic_load_n(Slot(weights), __ATOMIC_SEQ_CST));
}

void LayerWeightGrid::BlendLayer(Ref<ColorGrid> target, Ref<ColorGrid> source, int32_t width, int32_t height,
                                 int32_t layer)
{
    // Loaded once, so the whole blend reads a single array.
    Ref<Weights> values = get_Weights();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // Index wraps x and y, which tiles the grid: with sizeX 3, x = 7 reads column 1.
            const float w = (*values)[Index(layer, x, y)];
            MirelEngine::Color& out = (*target)(x, y);
            const MirelEngine::Color& in = (*source)(x, y);
            out = out + in * w;
            out.r = MirelEngine::MathfClamp01(out.r);
            out.g = MirelEngine::MathfClamp01(out.g);
            out.b = MirelEngine::MathfClamp01(out.b);
        }
    }
}

float LayerWeightGrid::RandomValue()
{
    return MirelEngine::Random::get_value();
}

} // namespace Tarnwell
