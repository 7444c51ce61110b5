#pragma once

// What the compute shader code and a device exchange about compute programs: the tables a
// program's reflection fills per kernel (ResolveComputeProgramResources), the uniform a value is
// set through (SetComputeUniform), and the resources bound before a dispatch
// (UpdateComputeResources). Entries are keyed by shader property id.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

// A compiled compute program; each backend derives its own cell.
class ComputeProgram
{
protected:
    ComputeProgram() = default;
    ~ComputeProgram() = default;
};

// A value uniform of a compute program.
struct ComputeUniformParam
{
    int32_t nameID = -1;
    // The uniform's location, or its byte offset within its constant buffer.
    int32_t location = -1;
    // 0 float, 1 signed integer, 2 boolean, 5 unsigned integer.
    int32_t baseType = 0;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t arraySize = 1;
};

// A constant buffer (uniform block) as every kernel of a shader shares it.
struct ComputeConstantBufferParam
{
    int32_t nameID = -1;
    int32_t size = 0;
    std::vector<ComputeUniformParam> uniforms;
};

// A counter binding of a buffer: the atomic-counter binding point and the byte offset of its
// counter there; either negative means none.
struct ComputeCounterBinding
{
    int32_t binding = -1;
    int32_t offset = -1;
};

// The tables of one kernel.
struct ComputeKernelResources
{
    struct ConstantBuffer
    {
        int32_t nameID;
        int32_t size;
    };
    struct Texture
    {
        int32_t nameID;
        int32_t unit;
        int32_t sampler;
        int32_t extra;
    };
    struct Image
    {
        int32_t nameID;
        int32_t binding;
    };
    // Kept beside each image entry: {4, binding}.
    struct ImageExtra
    {
        int32_t kind;
        int32_t binding;
    };
    struct Buffer
    {
        int32_t nameID;
        int32_t binding;
        ComputeCounterBinding counter;
    };

    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Texture> textures;
    std::vector<Image> images;
    std::vector<ImageExtra> imageExtras;
    std::vector<Buffer> buffers;
};

// The resources of one dispatch.
struct ComputeResourceBindings
{
    struct Texture
    {
        TextureId texture;
        int32_t unit;
        // The inline sampler kind (0-3 point/bilinear, clamp/repeat; 4 the texture's own).
        int32_t samplerKind;
    };
    // A buffer the kernel reads.
    struct Buffer
    {
        int32_t buffer;
        int32_t binding;
        ComputeCounterBinding counter;
    };
    // A resource the kernel writes: bind with the sign bit set is a texture id bound as an image
    // at the unit in the other bits; otherwise a compute buffer id bound at that storage binding.
    struct RandomWriteTarget
    {
        int32_t resource;
        int32_t bind;
        ComputeCounterBinding counter;
    };

    const Texture* textures = nullptr;
    int32_t textureCount = 0;
    // Sampler states of backends with separate samplers; devices that sample through inline
    // samplers (samplerKind) read none.
    const uint32_t* samplers = nullptr;
    int32_t samplerCount = 0;
    const Buffer* buffers = nullptr;
    int32_t bufferCount = 0;
    const RandomWriteTarget* targets = nullptr;
    int32_t targetCount = 0;
};

constexpr int32_t kComputeBindImageBit = int32_t(0x80000000u);

// Compute buffer type bits.
constexpr uint32_t kComputeBufferAppend = 0x2;
constexpr uint32_t kComputeBufferCounter = 0x4;
constexpr uint32_t kComputeBufferIndirectArguments = 0x100;

// The render-texture format of the render texture whose colour texture has the id, or -1 when no
// live render texture has it. The texture subsystem installs the lookup; without one every
// answer is -1, so nothing is bound as an image.
using RenderTextureFormatLookup = int32_t (*)(TextureId texture);
void SetRenderTextureFormatLookup(RenderTextureFormatLookup lookup);
int32_t FindRenderTextureFormat(TextureId texture);
