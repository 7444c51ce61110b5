#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// Four-lane single-precision kernels for the per-vertex work of mesh transformation, skinned-mesh
// rendering, dynamic batching and the graphics backends. The name is the one those callers dispatch
// on; on x86-64 the four lanes are SSE2 registers. Every kernel walks raw memory with fixed layouts,
// uses nothing but its arguments and may run on any thread.
//
// Vertex layouts (packed floats): P = position (12 bytes), PN = position, normal (24 bytes),
// PNT = position, normal, tangent with sign in w (40 bytes). A point is transformed as
// M.c3 + x*M.c0 + y*M.c1 + z*M.c2, a direction without the translation; only three lanes of a
// position, normal or tangent direction are stored.
//
// Destinations must not overlap sources: a 12-byte field is written as a 16-byte store that the
// next field (or the next vertex) overwrites, so a kernel may touch the first bytes of the next
// destination vertex before it has read the matching source. Nothing is ever written past the end
// of a destination, and no source is read past its last field.
namespace NeonVertexKernels
{
// The 16 floats copied.
void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// destination = transpose of source; destination may be source.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a * b, column by column: out.cj = sum over k of b.cj[k] * a.ck. out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i] for i < count.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base * a[i]) * b[i] for i < count: root * bone * bind pose, the skinning set-up.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

enum VertexLayout
{
    kVertexLayoutP,
    kVertexLayoutPN,
    kVertexLayoutPNT,
    kVertexLayoutCount
};

// Copied byte counts covered by the stream transforms: 0, 4, ..., 20.
constexpr size_t kMaxTransformCopySize = 20;
constexpr int kTransformCopySizeCount = 6;

// Transforms a source walked from srcBegin to srcEnd in steps of srcStride (srcEnd - srcBegin a
// multiple of it); copySrc and tangentSrc advance by the same stride. The position starts each
// source vertex and the normal follows it. The destination is packed: position, normal (PN, PNT),
// the copied bytes, then the tangent with its w kept (PNT). copySrc is unused for copy size 0 and
// tangentSrc outside PNT; either may then be null. Sources need no alignment.
using TransformVerticesStridedFunction = void (*)(const void* srcBegin, const void* srcEnd, const void* copySrc,
                                                  const Matrix4x4f& matrix, void* dst, size_t srcStride,
                                                  const void* tangentSrc);
// P group first, then PN, then PNT; within a group by copy size 0, 4, 8, 12, 16, 20.
extern const TransformVerticesStridedFunction TransformVerticesStrided[kVertexLayoutCount * kTransformCopySizeCount];

// copySize must be a multiple of 4 up to kMaxTransformCopySize; longer copies take the caller's
// generic path.
constexpr int TransformVerticesStridedIndex(VertexLayout layout, size_t copySize)
{
    return int(layout) * kTransformCopySizeCount + int(copySize / 4);
}

// Bone influence records, one per vertex. One bone is a bare uint32_t index.
struct BoneInfluence2
{
    float weight[2];
    uint32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    uint32_t boneIndex[4];
};

// Skins a packed P, PN or PNT source from srcBegin to srcEnd into a destination of the same layout,
// one influence record per vertex. The skin matrix is the weighted sum of the bone matrices over all
// 16 elements, with the weights as stored; normals and tangents are not renormalised and the tangent
// w is copied. Bone indices are trusted: the mesh checked them against the bone count when loaded.
using SkinVerticesFunction = void (*)(const Matrix4x4f* bones, const void* srcBegin, const void* srcEnd,
                                      const void* influences, void* dst);
// 1 bone (P, PN, PNT), then 2 bones, then 4 bones.
extern const SkinVerticesFunction SkinVertices[3 * kVertexLayoutCount];

// bonesPerVertex is 1, 2 or 4.
constexpr int SkinVerticesIndex(int bonesPerVertex, VertexLayout layout)
{
    return (bonesPerVertex == 4 ? 2 : bonesPerVertex - 1) * kVertexLayoutCount + int(layout);
}

// A sprite source vertex: position, texture coordinate; 20 bytes.
struct SpriteVertex
{
    float position[3];
    float uv[2];
};

enum SpriteVertexFormat
{
    // position M*p, colour, texture coordinate: 24 bytes.
    kSpriteVertexPlain,
    // position, normal = -M.c2, colour, texture coordinate: 36 bytes.
    kSpriteVertexWithNormal,
    // position, normal, colour, texture coordinate, tangent = (M.c0.xyz, -1): 52 bytes.
    kSpriteVertexWithNormalTangent,
    kSpriteVertexFormatCount
};

// Expands sprite vertices from srcBegin to srcEnd (a whole number of SpriteVertex) with one colour.
// An output with normal and tangent of 4 MiB or more (4-byte aligned) is written with streaming
// stores, fenced before the call returns, so it is not left in the cache; smaller outputs are.
using TransformSpriteVerticesFunction = void (*)(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix,
                                                 void* dst, uint32_t color);
extern const TransformSpriteVerticesFunction TransformSpriteVertices[kSpriteVertexFormatCount];
}
