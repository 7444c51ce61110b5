#pragma once

#include "Runtime/GfxDevice/GPUSkinning.h"

#include <cstdint>

// The CPU side of skinned meshes: the per-frame record's block, blend-shape application and the
// bone kernels that deform a mesh's first vertex stream. Everything here uses only the record and
// may run on any thread; each record is written by one job.
//
//   SkinMeshInfo* info = AllocSkinMeshInfo(boneCount, weightCount, false);
//   ... fill it ...
//   DeformSkinnedMesh(*info);
//   FreeSkinMeshInfo(info);

// Weights at or below this apply nothing.
constexpr float kBlendShapeWeightEpsilon = 1e-4f;

// One block: the zeroed record (free after skinning set), then room for boneCount matrices (one
// when boneCount is 0 and oneMatrixWithoutBones), then weightCount floats. Null for negative
// counts.
SkinMeshInfo* AllocSkinMeshInfo(int32_t boneCount, int32_t weightCount, bool oneMatrixWithoutBones);
// Releases the mesh data reference and frees the block; null does nothing.
void FreeSkinMeshInfo(SkinMeshInfo* info);

// Blend shapes, then bones, from input into the output (the mapped output when set); nothing
// without an output.
void DeformSkinnedMesh(SkinMeshInfo& info);
// The job entry: DeformSkinnedMesh, then the record freed when it says so.
void SkinJob(SkinMeshInfo* info);

// Copies the input stream into destination and adds the weighted frames of every channel below
// the weight count. A weight past the last frame's full weight applies the last frame fully.
void ApplyBlendShapes(const SkinMeshInfo& info, void* destination);
// The frame's deltas at min(weight, 1), into a stream laid out as the record says.
void ApplyBlendShapeFrame(const SkinMeshInfo& info, const BlendShapeData& shapes, uint32_t frame, float weight,
                          void* destination);

// Bone skinning from source into destination (which must not overlap): the portable kernels for
// every layout, and the vector routines, which decline (false) anything but the packed position,
// normal and tangent layouts.
void SkinMeshGeneric(const SkinMeshInfo& info, const void* source, void* destination);
bool SkinMeshVectorized(const SkinMeshInfo& info, const void* source, void* destination);
