#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// A small table of random weights per layer, tiled over an image: each cell's weight starts at an
// even share of the layers and is jittered around it, optionally normalised so that a cell's
// layers sum to one. Accumulate adds a layer image, weighted, into a target without clamping, so
// that several passes average into one picture. Main thread: construction draws from the engine's
// shared random generator.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class RandomWeightTable final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RandomWeightTable, System::Object, "Tarnwell", "RandomWeightTable")

    using Weights = Mirel::ScriptRuntime::ManagedArray<float>;
    using ColorGrid = Mirel::ScriptRuntime::ManagedArray2D<MirelEngine::Color>;

    // Width and height below 1 become 1; a negative layer count, or more weights than an array
    // holds, raise OverflowException.
    RandomWeightTable(int32_t width, int32_t height, int32_t layers, bool normalise, float jitter);

    MIREL_FIELD(int32_t, width) = 1;
    MIREL_FIELD(int32_t, height) = 1;
    MIREL_FIELD(int32_t, layers) = 0;
    // Layer by layer, row by row.
    MIREL_FIELD(Ref<Weights>, weights);

    float Weight(int32_t layer, int32_t x, int32_t y) const;
    // target[x, y] += source[x, y] x the layer's weight of (x mod width, y mod height), for x below
    // w and y below h; the sum is not clamped.
    void Accumulate(const Ref<ColorGrid>& target, const Ref<ColorGrid>& source, int32_t w, int32_t h, int32_t layer);

    MIREL_METHOD(Accumulate)
};

} // namespace Tarnwell
