#pragma once

#include <cstdint>

// The built-in shader parameters: uniforms no material supplies (transforms, lights, fog, time,
// ambient and lightmap data, default textures), recognised by name and read from the device's
// built-in block. Four groups, each indexed from 0: per-draw matrices (set by the device at every
// draw), matrices, vectors and textures. Lookups are exact and case-sensitive.

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinMatrixCount = 17;
// Every vector has a place in the device's block: the shader module writes some past the first
// 90 (the colour-space dielectric value at 97).
constexpr int kBuiltinVectorCount = 118;
constexpr int kBuiltinVectorBlockCount = kBuiltinVectorCount;
constexpr int kBuiltinTextureCount = 24;

// Indices the device's common part writes.
constexpr int kBuiltinMatrixProjection = 1;
constexpr int kBuiltinVectorProjectionParams = 38;
constexpr int kBuiltinVectorLODFade = 60;

// Builds the sorted lookup lists once; later calls do nothing. Part of the property-name
// registry's start-up; Cleanup frees the lists.
void InitBuiltinParamNames();
void CleanupBuiltinParamNames();

// The index of a built-in name in its group (aliases included), or -1.
int32_t FindPerDrawMatrixParam(const char* name);
int32_t FindMatrixParam(const char* name);
int32_t FindVectorParam(const char* name);
int32_t FindTextureParam(const char* name);

// The name at an index of a group; the index must lie within the group.
const char* GetPerDrawMatrixParamName(int32_t index);
const char* GetMatrixParamName(int32_t index);
const char* GetVectorParamName(int32_t index);
const char* GetTextureParamName(int32_t index);

// Where a program reads one per-draw matrix.
struct BuiltinMatrixParamBinding
{
    // Uniform location or byte offset in its block; negative: the program does not read it.
    int32_t location = -1;
    int16_t rows = 0;
    int16_t columns = 0;
    // 0 a plain uniform; else the block id in the low 16 bits and the block size in the high 16.
    uint32_t blockKey = 0;
};
static_assert(sizeof(BuiltinMatrixParamBinding) == 12);

// When `name` is a per-draw matrix, writes its binding into bindings[index] and returns true.
bool SetPerDrawMatrixBinding(BuiltinMatrixParamBinding bindings[kBuiltinPerDrawMatrixCount], const char* name,
                             int32_t location, int32_t rows, int32_t columns, uint32_t blockKey);
