#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Color.h"

// Per-cell weights of several layers on a small grid, random around an even share and optionally
// normalised per cell, tiled over an image of any size to mix layer images into one. The weights'
// reference is read and written with full barriers, so a thread that sees it sees the whole array;
// the contents are not synchronised. Construction and blending on the main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class LayerWeightGrid final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LayerWeightGrid, System::Object, "Tarnwell", "LayerWeightGrid")

    using Weights = Mirel::ScriptRuntime::ManagedArray<float>;
    using ColorGrid = Mirel::ScriptRuntime::ManagedArray2D<MirelEngine::Color>;

    // Sizes below 1 become 1; a negative layer count, or more weights than an array holds, raise
    // OverflowException.
    LayerWeightGrid(int32_t width, int32_t height, int32_t layers, bool normalise, float randomness);

    MIREL_FIELD_F(int32_t, sizeX, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, sizeY, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, layerCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, planeSize, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, valueCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Weights>, weights, Mirel::ScriptRuntime::kFieldPrivate);

    // x and y wrap by the truncating remainder, so negative coordinates stay negative and fail the
    // bounds check; the layer does not wrap.
    float Get(int32_t layer, int32_t x, int32_t y) { return (*get_Weights())[Index(layer, x, y)]; }
    void Set(int32_t layer, int32_t x, int32_t y, float value) { (*get_Weights())[Index(layer, x, y)] = value; }
    int32_t Index(int32_t layer, int32_t x, int32_t y) { return RowIndex(WrapX(x), WrapY(y)) + LayerOffset(layer); }
    int32_t RowIndex(int32_t x, int32_t y) { return x + RowOffset(y); }
    int32_t RowOffset(int32_t y) { return sizeX * y; }
    int32_t LayerOffset(int32_t layer) { return planeSize * layer; }
    int32_t WrapX(int32_t x) { return x % sizeX; }
    int32_t WrapY(int32_t y) { return y % sizeY; }
    // (sizeX, sizeY) as the two fields of a 2-vector of integers would give them.
    void GetSize(int32_t& width, int32_t& height)
    {
        width = sizeX;
        height = sizeY;
    }
    Ref<Weights> get_Weights();
    // target[x, y] += source[x, y] * weight, all four channels; red, green and blue then held to
    // [0, 1], alpha not.
    void BlendLayer(Ref<ColorGrid> target, Ref<ColorGrid> source, int32_t width, int32_t height, int32_t layer);
    static float RandomValue();
    static float Half() { return 0.5f; }

    MIREL_METHOD(Get)
    MIREL_METHOD(Set)
    MIREL_METHOD(Index)
    MIREL_METHOD(RowIndex)
    MIREL_METHOD(RowOffset)
    MIREL_METHOD(LayerOffset)
    MIREL_METHOD(WrapX)
    MIREL_METHOD(WrapY)
    MIREL_METHOD(GetSize)
    MIREL_METHOD(get_Weights)
    MIREL_METHOD(BlendLayer)
    MIREL_METHOD(RandomValue)
    MIREL_METHOD(Half)
};

} // namespace Tarnwell
