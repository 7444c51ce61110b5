/*
 * Deforms a mesh's vertex stream on the CPU, driven by one record that carries the input, the
 * bones, the blend-shape weights and the output. SkinJob passes the record to DeformSkinnedMesh,
 * which adds blend shapes into a scratch copy, then skins that copy, or the input itself when no
 * weight applies, into the output. The vector routines are tried first and the portable kernels
 * take what they decline. The input stream is never written. Record, matrices and weights share
 * one allocation, so a single free ends them all.
 */
#include "Runtime/Filters/Mesh/MeshSkinning.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr size_t kRecordAlignment = 64;

// Works for powers of two only: with 64, a value of 100 becomes 163 & ~63 = 128, and 128 stays
// 128.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// The weighted sum of the vertex's bone matrices over all sixteen elements.
template <int Bones>
void CombineMatrices(const Matrix4x4f* bones, const void* influences, uint32_t vertex, float out[16])
{
    if constexpr (Bones == 1)
    {
        // With one bone per vertex the influence is a bare index without a weight, so the matrix
        // is taken as it is.
        const uint32_t index = static_cast<const uint32_t*>(influences)[vertex];
        std::memcpy(out, bones[index].GetPtr(), sizeof(float) * 16);
    }
    else
    {
        using Record = std::conditional_t<Bones == 2, BoneInfluenceTwo, BoneInfluence>;
        const Record& record = static_cast<const Record*>(influences)[vertex];
        // Indices must lie below the number of matrices in the array. The first bone assigns
        // instead of adding, so out needs no clearing between vertices. Weights are used as given:
        // a pair of 0.5 and 0.25 would scale the result to 0.75, so they should sum to one.
        const float* first = bones[uint32_t(record.boneIndex[0])].GetPtr();
        for (int e = 0; e < 16; ++e)
            out[e] = first[e] * record.weight[0];
        for (int b = 1; b < Bones; ++b)
        {
            const float* m = bones[uint32_t(record.boneIndex[b])].GetPtr();
            for (int e = 0; e < 16; ++e)
                out[e] += m[e] * record.weight[b];
        }
    }
}

// Column-major product with the translation in m[12] to m[14] and no perspective divide. The
// copies through memcpy allow vertices at any byte alignment.
void TransformPoint(const float m[16], const uint8_t* in, uint8_t* out)
{
    float v[3];
    std::memcpy(v, in, sizeof(v));
    const float r[3] = {m[12] + v[0] * m[0] + v[1] * m[4] + v[2] * m[8],
                        m[13] + v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                        m[14] + v[0] * m[2] + v[1] * m[6] + v[2] * m[10]};
    std::memcpy(out, r, sizeof(r));
}

// As TransformPoint but without the translation, so directions are turned and scaled, not moved.
// The length is not restored: a scale of 2 turns (0, 1, 0) into (0, 2, 0). The input is copied out
// first, so in and out may be the same address, which DeformSkinnedMesh uses.
void TransformDirection(const float m[16], const uint8_t* in, uint8_t* out)
{
    float v[3];
    std::memcpy(v, in, sizeof(v));
    const float r[3] = {v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                        v[0] * m[2] + v[1] * m[6] + v[2] * m[10]};
    std::memcpy(out, r, sizeof(r));
}

// Each vertex is copied whole, then its position, normal and tangent direction are replaced, so
// whatever else the stride holds (the tangent's sign among it) comes through and nothing outside
// a vertex is touched.
template <int Bones, bool Normals, bool Tangents>
void SkinGeneric(const SkinMeshInfo& info, const uint8_t* source, uint8_t* destination)
{
    const Matrix4x4f* bones = info.skinMatrices;
    const size_t inStride = size_t(info.inputStride), outStride = size_t(info.outputStride);
    // The smaller stride bounds the copy, so it neither reads past a source vertex nor writes past
    // a destination one.
    const size_t copied = std::min(inStride, outStride);
    float m[16];
    for (uint32_t v = 0; v < uint32_t(info.vertexCount); ++v)
    {
        const uint8_t* in = source + v * inStride;
        uint8_t* out = destination + v * outStride;
        // Must come before the transforms, which overwrite parts of the copy; they read from in,
        // not from out.
        std::memcpy(out, in, copied);
        CombineMatrices<Bones>(bones, info.influences, v, m);
        TransformPoint(m, in, out);
        if constexpr (Normals)
            TransformDirection(m, in + info.normalOffset, out + info.normalOffset);
        if constexpr (Tangents)
            TransformDirection(m, in + info.tangentOffset, out + info.tangentOffset);
    }
}

// Picks the kernel once per stream, so the vertex loop has no channel tests. Tangents without
// normals take the last branch, where they come through the copy unchanged.
template <int Bones>
void SkinGenericForChannels(const SkinMeshInfo& info, const uint8_t* source, uint8_t* destination)
{
    if (info.hasNormals && info.hasTangents)
        SkinGeneric<Bones, true, true>(info, source, destination);
    else if (info.hasNormals)
        SkinGeneric<Bones, true, false>(info, source, destination);
    else
        SkinGeneric<Bones, false, false>(info, source, destination);
}

// Changes three floats only, so a tangent's fourth component, its sign, is left alone.
void AddScaled(uint8_t* target, const Vector3f& delta, float weight)
{
    float v[3];
    std::memcpy(v, target, sizeof(v));
    v[0] += weight * delta.x;
    v[1] += weight * delta.y;
    v[2] += weight * delta.z;
    std::memcpy(target, v, sizeof(v));
}
} // namespace

// The counts size the block but are not stored in the record; the caller fills in boneCount and
// weightCount along with the rest.
SkinMeshInfo* AllocSkinMeshInfo(int32_t boneCount, int32_t weightCount, bool oneMatrixWithoutBones)
{
    if (boneCount < 0 || weightCount < 0)
        return nullptr;
    const size_t matrices = boneCount > 0 ? size_t(boneCount) : (oneMatrixWithoutBones ? 1 : 0);
    // The matrices start on a 64-byte boundary and the weights follow directly. If the record took
    // 200 bytes and a matrix 64, three matrices would start at 256 and the weights at 448.
    const size_t matrixOffset = AlignUp(sizeof(SkinMeshInfo), kRecordAlignment);
    const size_t weightOffset = matrixOffset + matrices * sizeof(Matrix4x4f);
    const size_t total = weightOffset + size_t(weightCount) * sizeof(float);
    auto* block = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemTempJobAlloc, total, int(kRecordAlignment)));
    if (block == nullptr)
        return nullptr;
    auto* info = new (block) SkinMeshInfo();
    // An array without room gets a null pointer, which DeformSkinnedMesh tests to decide which
    // steps apply.
    info->skinMatrices = matrices > 0 ? reinterpret_cast<Matrix4x4f*>(block + matrixOffset) : nullptr;
    info->blendShapeWeights = weightCount > 0 ? reinterpret_cast<float*>(block + weightOffset) : nullptr;
    info->freeAfterSkinning = true;
    return info;
}

void FreeSkinMeshInfo(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The record owns one reference to its mesh data. The matrices and weights need no free of
    // their own, since they lie in the same block.
    if (info->meshData != nullptr)
        info->meshData->Release();
    info->~SkinMeshInfo();
    MIREL_FREE(kMemTempJobAlloc, info);
}

void ApplyBlendShapeFrame(const SkinMeshInfo& info, const BlendShapeData& shapes, uint32_t frame, float weight,
                          void* destination)
{
    weight = std::min(weight, 1.0f);
    // Written as a negated comparison so that a NaN weight is rejected along with small and
    // negative ones.
    if (!(weight > kBlendShapeWeightEpsilon) || frame >= shapes.shapes.size())
        return;
    const MeshBlendShape& shape = shapes.shapes[frame];
    // The mesh refuses frames past its vertices; a record is still never read outside its arrays.
    const size_t first = shape.firstVertex;
    // Checked before the subtraction below, which would otherwise wrap. With 100 stored vertices,
    // a frame starting at 90 and claiming 20 gets 10.
    if (first > shapes.vertices.size())
        return;
    const size_t count = std::min<size_t>(shape.vertexCount, shapes.vertices.size() - first);
    // A channel takes deltas only when both the stream and the frame have it. Tangent deltas also
    // require normals on both sides.
    const bool normalsAndTangents = info.hasNormals && info.hasTangents && shape.hasNormals && shape.hasTangents;
    const bool normalsOnly = !normalsAndTangents && info.hasNormals && shape.hasNormals;
    auto* base = static_cast<uint8_t*>(destination);
    const size_t stride = size_t(info.inputStride);
    for (size_t i = first; i < first + count; ++i)
    {
        const BlendShapeVertex& delta = shapes.vertices[i];
        // Each delta names its target vertex, so a frame can list just the vertices it moves; one
        // that names a vertex outside the stream is skipped.
        if (delta.index >= uint32_t(info.vertexCount))
            continue;
        uint8_t* vertex = base + delta.index * stride;
        AddScaled(vertex, delta.vertex, weight);
        if (normalsAndTangents || normalsOnly)
            AddScaled(vertex + info.normalOffset, delta.normal, weight);
        if (normalsAndTangents)
            AddScaled(vertex + info.tangentOffset, delta.tangent, weight);
    }
}

void ApplyBlendShapes(const SkinMeshInfo& info, void* destination)
{
    // The destination needs room for vertexCount * inputStride bytes. The frames then add to this
    // copy, so the effects of several channels accumulate.
    std::memcpy(destination, info.input, size_t(info.vertexCount) * size_t(info.inputStride));
    if (info.blendShapeData == nullptr)
        return;
    const BlendShapeData& shapes = *info.blendShapeData;
    // A negative count is raised to zero first; converted to size_t directly, it would become huge
    // and the channel count would take over as the limit.
    const size_t channels = std::min<size_t>(size_t(std::max(info.weightCount, 0)), shapes.channels.size());
    for (size_t c = 0; c < channels; ++c)
    {
        const float w = info.blendShapeWeights[c];
        if (!(w > kBlendShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = shapes.channels[c];
        if (channel.frameIndex < 0 || channel.frameCount <= 0)
            continue;
        const size_t firstFrame = size_t(channel.frameIndex);
        const size_t frameCount = size_t(channel.frameCount);
        // The start is compared before it is subtracted, so the remaining length cannot wrap.
        if (firstFrame > shapes.fullWeights.size() || frameCount > shapes.fullWeights.size() - firstFrame)
            continue;
        const float* full = shapes.fullWeights.data() + firstFrame;
        // Up to the first frame the blend runs from the undeformed mesh: with a full weight of 50,
        // a weight of 25 applies the frame at 0.5. With a single frame, a ratio above 1 is cut to
        // 1 in ApplyBlendShapeFrame.
        if (frameCount == 1 || w < full[0])
        {
            ApplyBlendShapeFrame(info, shapes, uint32_t(firstFrame), w / full[0], destination);
            continue;
        }
        // Past the last frame's full weight there is no frame to blend towards: the last one applies
        // fully.
        if (w >= full[frameCount - 1])
        {
            ApplyBlendShapeFrame(info, shapes, uint32_t(firstFrame + frameCount - 1), 1.0f, destination);
            continue;
        }
        size_t j = 0;
        // Finds the two frames around w; the check above guarantees that a later frame ends the
        // search. With full weights 30, 60 and 100 and w = 75, j stops at 1 and t = 15 / 40 =
        // 0.375, so frame 1 applies at 0.625 and frame 2 at 0.375.
        while (j < frameCount - 1 && full[j + 1] < w)
            ++j;
        const float t = (w - full[j]) / (full[j + 1] - full[j]);
        ApplyBlendShapeFrame(info, shapes, uint32_t(firstFrame + j), 1.0f - t, destination);
        ApplyBlendShapeFrame(info, shapes, uint32_t(firstFrame + j + 1), t, destination);
    }
}

void SkinMeshGeneric(const SkinMeshInfo& info, const void* source, void* destination)
{
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    // A bone count other than 1, 2 or 4 leaves the destination untouched.
    switch (info.bonesPerVertex)
    {
    case 1: SkinGenericForChannels<1>(info, in, out); break;
    case 2: SkinGenericForChannels<2>(info, in, out); break;
    case 4: SkinGenericForChannels<4>(info, in, out); break;
    default: break;
    }
}

bool SkinMeshVectorized(const SkinMeshInfo& info, const void* source, void* destination)
{
    using namespace NeonVertexKernels;
    if (info.hasTangents && !info.hasNormals)
        return false;
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return false;
    // The strides are those of packed floats: 12 for a position, 24 with a normal, 40 with a
    // four-float tangent as well. Any other offset or stride is declined.
    VertexLayout layout = kVertexLayoutP;
    int32_t stride = 12;
    if (info.hasNormals && info.hasTangents)
    {
        layout = kVertexLayoutPNT;
        stride = 40;
        if (info.normalOffset != 12 || info.tangentOffset != 24)
            return false;
    }
    else if (info.hasNormals)
    {
        layout = kVertexLayoutPN;
        stride = 24;
        if (info.normalOffset != 12)
            return false;
    }
    if (info.inputStride != stride || info.outputStride != stride)
        return false;
    const auto* begin = static_cast<const uint8_t*>(source);
    SkinVertices[SkinVerticesIndex(info.bonesPerVertex, layout)](
        info.skinMatrices, begin, begin + size_t(info.vertexCount) * size_t(stride), info.influences, destination);
    return true;
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    void* output = info.mappedOutput != nullptr ? info.mappedOutput : info.output;
    if (output == nullptr || info.input == nullptr || info.vertexCount <= 0)
        return;
    const size_t bytes = size_t(info.vertexCount) * size_t(info.inputStride);
    // Weights that apply nothing cost nothing: without one above the threshold the stream is copied.
    bool weights = false;
    if (info.blendShapeData != nullptr && info.blendShapeWeights != nullptr)
        for (int32_t c = 0; c < info.weightCount && !weights; ++c)
            weights = info.blendShapeWeights[c] > kBlendShapeWeightEpsilon;
    // Bones need all three parts; if one is missing, the stream is treated as having none.
    const bool bones = info.boneCount > 0 && info.skinMatrices != nullptr && info.influences != nullptr;
    if (!weights && !bones)
    {
        std::memcpy(output, info.input, bytes);
        // A lone matrix without bones is the root's scale, for a cloth's positions.
        if (info.skinMatrices != nullptr)
        {
            auto* vertex = static_cast<uint8_t*>(output);
            for (int32_t v = 0; v < info.vertexCount; ++v, vertex += info.outputStride)
                TransformDirection(info.skinMatrices->GetPtr(), vertex, vertex);
        }
        return;
    }
    const void* source = info.input;
    void* scratch = nullptr;
    if (weights)
    {
        // Blend shapes go into a separate buffer because the input must stay unchanged and the
        // bone kernels need source and destination apart. If the allocation fails, the output is
        // left as it was.
        scratch = MIREL_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
        if (scratch == nullptr)
            return;
        ApplyBlendShapes(info, scratch);
        if (bones)
            source = scratch;
        else
            std::memcpy(output, scratch, bytes);
    }
    // The vector path declines before it writes anything, so the portable kernels start from the
    // same state.
    if (bones && !SkinMeshVectorized(info, source, output))
        SkinMeshGeneric(info, source, output);
    if (scratch != nullptr)
        MIREL_FREE(kMemTempJobAlloc, scratch);
}

void SkinJob(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    DeformSkinnedMesh(*info);
    // AllocSkinMeshInfo sets this flag, so by default the record is gone when the job ends and the
    // caller must not touch or free it again.
    if (info->freeAfterSkinning)
        FreeSkinMeshInfo(info);
}
