#pragma once

// What the skinned-mesh code hands a device that skins on the GPU: a pose buffer holding the bone
// matrices of one skinned renderer, and the description of one skinning request.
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

// One request of SkinOnGPU: the source vertices (position, then normal and tangent where the
// channel mask has them, packed floats), the per-vertex bone influences, the pose, and the vertex
// buffer the skinned vertices are written into.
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
};
