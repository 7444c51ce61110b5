#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The values built-in shader parameters read, by index (BuiltinShaderParamNames): the vectors
// that have a place in the block, the matrix slots (per-draw matrices 0 ... 5, then the matrices
// from slot 7) and the texture-environment entries. Plain data, copied whole between devices.
struct BuiltinShaderParamValues
{
    static constexpr int kMatrixSlotCount = 24;
    static constexpr int kMatrixSlotOffset = kBuiltinPerDrawMatrixCount + 1;
    static constexpr int kTexEnvCount = 24;

    struct Vector4
    {
        float x, y, z, w;
    };

    Vector4 vectors[kBuiltinVectorBlockCount];
    Matrix4x4f matrices[kMatrixSlotCount];
    int32_t texEnvs[kTexEnvCount][4];

    // Zeroed, with the x of vectors 8 ... 15 (the light positions) at 1 and every
    // texture-environment entry {0, 0, 5, -1}.
    BuiltinShaderParamValues();

    Vector4& Vector(int index) { return vectors[index]; }
    // The vector of a built-in name (FindVectorParam); a name that is none is passed over.
    void SetVector(const char* name, float x, float y, float z, float w)
    {
        const int32_t index = FindVectorParam(name);
        if (index >= 0)
            vectors[index] = {x, y, z, w};
    }
    void SetVector(const char* name, const float value[4]) { SetVector(name, value[0], value[1], value[2], value[3]); }
    Matrix4x4f& Matrix(int index) { return matrices[kMatrixSlotOffset + index]; }
};
