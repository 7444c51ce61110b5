#pragma once

// What the skinned-mesh code hands a device that skins on the GPU (a pose buffer holding the bone
// matrices of one skinned renderer) and the record of one renderer's skinning.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The device-independent pose buffer. A device makes it (CreateSkinPoseBuffer), fills it
// (UpdateSkinPoseBuffer) and deletes it (DeleteSkinPoseBuffer); only that device's thread uses it.
class GPUSkinPoseBuffer
{
public:
    // How many bones the buffer holds room for.
    virtual int32_t GetBoneCapacity() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;
};

struct BlendShapeData;
class SharedMeshData;
class Matrix4x4f;

// One skinned renderer's deformation of one frame. The GPU part is one request of SkinOnGPU: the
// source vertices (position, then normal and tangent where the channel mask has them, packed
// floats), the per-vertex bone influences, the pose, and the vertex buffer the skinned vertices
// are written into. The CPU part is what a skin job reads and writes: the first vertex stream in
// and out, the bone influences, the skin matrices and the blend-shape weights, which live in the
// same block after the record (AllocSkinMeshInfo).
struct SkinMeshInfo
{
    VertexStreamSource source;
    GfxBuffer* destination = nullptr;
    GPUSkinPoseBuffer* poseBuffer = nullptr;
    // 1 influence: one 32-bit bone index per vertex; 2 and 4: the float weights, then the 32-bit
    // indices.
    GfxBuffer* boneBuffer = nullptr;
    int32_t vertexCount = 0;
    // 1, 2 or 4.
    int32_t bonesPerVertex = 0;
    // Bit 0 positions are captured, bit 1 normals and bit 7 tangents are present (the vertex
    // channel bits).
    uint32_t channelMask = 0;
    // The last request of the frame: the queued requests run now.
    bool lastThisFrame = false;

    // Set by the device job just before it runs: replaces output.
    void* mappedOutput = nullptr;
    // The mesh's influences for bonesPerVertex: uint32 indices, or weights then indices.
    const void* influences = nullptr;
    // Skin matrices (0: no bone skinning).
    int32_t boneCount = 0;
    const void* input = nullptr;
    void* output = nullptr;
    int32_t inputStride = 0;
    int32_t outputStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    // Blend-shape weights to apply, from channel 0 on.
    int32_t weightCount = 0;
    Matrix4x4f* skinMatrices = nullptr;
    float* blendShapeWeights = nullptr;
    // Null when no weight is applied.
    const BlendShapeData* blendShapeData = nullptr;
    // The job frees the record when done.
    bool freeAfterSkinning = true;
    bool onGPU = false;
    // One reference, held while a job may still read the input.
    SharedMeshData* meshData = nullptr;
};
