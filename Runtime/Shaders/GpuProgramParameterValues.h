#pragma once

#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>
#include <vector>

// Resolving a program's parameter values into its packed stream, and what they were taken from.

class RuntimeCallbackRegistry;
class ShaderPropertySheet;

// What PrepareValues took from anywhere but the material's sheet, so that the stream can be patched
// later without resolving again: the value's offset in the sheet it came from (the built-in
// index; -1 when missing), its property id and where its bytes are in the stream.
struct GpuProgramValueDependency
{
    int32_t position;
    int32_t propertyID;
    uint64_t streamOffset;
    int32_t reserved;
};
struct GpuProgramTextureDependency
{
    int32_t position;
    int32_t propertyID;
    uint64_t streamOffset;
    int32_t textureUnit;
    int32_t samplerIndex;
};
struct GpuProgramDependencyRecorder
{
    std::vector<GpuProgramValueDependency> floats;
    std::vector<GpuProgramValueDependency> vectors;
    std::vector<GpuProgramValueDependency> matrices;
    std::vector<GpuProgramTextureDependency> textures;
    std::vector<GpuProgramValueDependency> buffers;
    void Clear()
    {
        floats.clear();
        vectors.clear();
        matrices.clear();
        textures.clear();
        buffers.clear();
    }
};

// Resolves every parameter (material sheet, global sheet, the current device's built-ins,
// defaults) and appends the packed stream (GpuProgramParameters.h) to out. Rebuilds the name index
// when parameters were added. anyTextureMissing is set when a texture was found nowhere.
void PrepareValues(GpuProgramParameters& parameters, const ShaderPropertySheet* materialSheet,
                   const ShaderPropertySheet* globalSheet, GpuProgramParamsStream& out,
                   GpuProgramDependencyRecorder* recorder, bool& anyTextureMissing);
// Only the values present in the sheet, for a backend to apply over those already set; no buffer
// section.
void PrepareOverrideValues(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                           GpuProgramParamsStream& out);

// The runtime module that gives the device layer PrepareOverrideValues, through which a device's
// SetShaderProperties packs a renderer's sheet (SetShaderPropertyOverridePreparer).
void RegisterShaderPropertyOverridesModule(RuntimeCallbackRegistry& registry);
