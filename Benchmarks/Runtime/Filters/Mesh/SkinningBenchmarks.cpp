// Skinning's hot paths against the plainest way to do the same work, in the same run: 65,000
// vertices of position, normal and tangent with four bones each, skinned by the vector routine
// (ours), by the portable kernel and by a plain scalar loop that applies each bone separately; and
// a blend-shaped stream whose weights are all at or below the threshold against a bare copy of the
// stream. "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kVertices = 65000;
// Three floats of position, three of normal and four of tangent, 40 bytes per vertex. The values,
// strides and offsets below all depend on this layout.
constexpr int32_t kFloatsPerVertex = 10;
constexpr int32_t kBones = 32;

// Owns the arrays that info points into. A copy of the whole struct would have an info that still
// points at the original's arrays, and resizing a vector would leave its pointer dangling.
struct SkinInput
{
    std::vector<Matrix4x4f> bones;
    std::vector<BoneInfluence> influences;
    std::vector<float> source;
    std::vector<float> destination;
    SkinMeshInfo info;

    SkinInput()
    {
        for (int32_t b = 0; b < kBones; ++b)
        {
            // Each bone gets its own translation, rotation and y scale (1.0 for bone 0, 1.31 for
            // bone 31), so picking a wrong bone changes the result.
            Matrix4x4f m;
            m.SetTRS(Vector3f(float(b), 0.5f, -1.0f), EulerToQuaternion(Vector3f(0.1f * b, 0.2f, -0.05f * b)),
                     Vector3f(1.0f, 1.0f + 0.01f * b, 1.0f));
            bones.push_back(m);
        }
        influences.resize(kVertices);
        source.resize(size_t(kVertices) * kFloatsPerVertex);
        destination.resize(source.size());
        for (int32_t v = 0; v < kVertices; ++v)
        {
            BoneInfluence& w = influences[size_t(v)];
            // The weights sum to 1, so the blended position is a true weighted average and needs
            // no division afterwards.
            const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (int i = 0; i < 4; ++i)
            {
                w.weight[i] = weights[i];
                // The steps 0, 5, 10 and 15 stay distinct modulo 32, so a vertex never names one
                // bone twice. Vertex 3 uses bones 21, 26, 31 and 4.
                w.boneIndex[i] = (v * 7 + i * 5) % kBones;
            }
            float* p = &source[size_t(v) * kFloatsPerVertex];
            const float x = float(v % 250), z = float(v / 250);
            // In order: position, normal (0, 1, 0), tangent (1, 0, 0) and the tangent's fourth
            // component, -1.
            const float values[kFloatsPerVertex] = {x, std::sin(x * 0.1f), z, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
            std::memcpy(p, values, sizeof(values));
        }
        info.bonesPerVertex = 4;
        info.boneCount = kBones;
        // The pointers are taken only after the vectors reach their final size, because push_back
        // and resize may move their storage. The output pointer is not set here: a caller that
        // passes only info has to set it.
        info.skinMatrices = bones.data();
        info.influences = influences.data();
        info.vertexCount = kVertices;
        info.input = source.data();
        info.inputStride = info.outputStride = kFloatsPerVertex * 4;
        info.hasNormals = info.hasTangents = true;
        // Offsets are in bytes: the normal follows three floats, the tangent six.
        info.normalOffset = 12;
        info.tangentOffset = 24;
    }
};

// Each bone's matrix applied to the vertex on its own and the results summed by weight.
void PlainScalarSkin(const SkinInput& input, float* out)
{
    // Does three matrix products per bone, twelve per vertex, instead of blending the four
    // matrices first. The blended normal and tangent are not renormalised.
    for (int32_t v = 0; v < kVertices; ++v)
    {
        const float* in = &input.source[size_t(v) * kFloatsPerVertex];
        float* o = out + size_t(v) * kFloatsPerVertex;
        Vector3f p(0, 0, 0), n(0, 0, 0), t(0, 0, 0);
        const BoneInfluence& w = input.influences[size_t(v)];
        for (int i = 0; i < 4; ++i)
        {
            const Matrix4x4f& m = input.bones[size_t(w.boneIndex[i])];
            p = p + m.MultiplyPoint3(Vector3f(in[0], in[1], in[2])) * w.weight[i];
            n = n + m.MultiplyVector3(Vector3f(in[3], in[4], in[5])) * w.weight[i];
            t = t + m.MultiplyVector3(Vector3f(in[6], in[7], in[8])) * w.weight[i];
        }
        // The tangent's fourth component is copied through, as it is a sign and not part of the
        // direction being transformed.
        const float values[kFloatsPerVertex] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, in[9]};
        std::memcpy(o, values, sizeof(values));
    }
}

void SkinFourBonesPositionNormalTangent(benchmark::State& state)
{
    SkinInput input;
    // Each routine writes its own buffer and reads the shared source, so nothing has to be
    // restored between iterations.
    std::vector<float> portable(input.source.size()), scalar(input.source.size());
    BenchmarkComparison comparison(state, {.ours = "vector", .reference = "portable", .unitsPerRound = kVertices});
    // The returned number is passed to TimeReference below to book the scalar loop's time under
    // its own name; the call without it counts for the portable kernel.
    const int plain = comparison.AddReference("scalar");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            SkinMeshVectorized(input.info, input.source.data(), input.destination.data());
            benchmark::DoNotOptimize(input.destination.data());
        });
        comparison.TimeReference([&] {
            SkinMeshGeneric(input.info, input.source.data(), portable.data());
            benchmark::DoNotOptimize(portable.data());
        });
        comparison.TimeReference(
            [&] {
                PlainScalarSkin(input, scalar.data());
                benchmark::DoNotOptimize(scalar.data());
            },
            plain);
    }
    comparison.Report();
}
BENCHMARK(SkinFourBonesPositionNormalTangent)->Unit(benchmark::kMicrosecond);

// Three channels whose weights all sit at the threshold: nothing applies, only the copy is left.
void BlendShapesBelowThreshold(benchmark::State& state)
{
    SkinInput input;
    BlendShapeData shapes;
    for (int32_t c = 0; c < 3; ++c)
    {
        // Every third vertex, 0 to 64,998, gives 21,667 deltas per channel, which equals (65,000 +
        // 2) / 3 in integer division as used for the frame below.
        for (int32_t v = 0; v < kVertices; v += 3)
        {
            BlendShapeVertex delta;
            delta.vertex = Vector3f(1, 0, 0);
            delta.index = uint32_t(v);
            shapes.vertices.push_back(delta);
        }
        MeshBlendShape frame;
        // The channels' deltas lie one after another in the shared array, so the frames start at
        // 0, 21,667 and 43,334.
        frame.firstVertex = uint32_t(c) * uint32_t((kVertices + 2) / 3);
        frame.vertexCount = uint32_t((kVertices + 2) / 3);
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        // Each channel has a single frame, so channel c owns frame c.
        channel.frameIndex = c;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
    }
    // Two weights equal the threshold exactly, so the comparison's boundary is exercised as well
    // as a plain zero.
    float weights[3] = {kBlendShapeWeightEpsilon, 0.0f, kBlendShapeWeightEpsilon};
    // The copy still points into input's arrays, and the lines below add pointers to the local
    // weights and shapes, so all of these must outlive the comparison.
    SkinMeshInfo info = input.info;
    // No bones and no matrices leave the blend shapes as the only deformation requested.
    info.boneCount = 0;
    info.skinMatrices = nullptr;
    info.weightCount = 3;
    info.blendShapeWeights = weights;
    info.blendShapeData = &shapes;
    // DeformSkinnedMesh receives only info, so the destination has to be given here, unlike the
    // skinning routines above that take it as an argument.
    info.output = input.destination.data();
    std::vector<float> copy(input.source.size());
    // 65,000 * 10 floats * 4 bytes = 2,600,000 bytes a round, the amount the throughput figure is
    // based on.
    const size_t bytes = input.source.size() * sizeof(float);
    CompareWithReference(
        state, {.ours = "blend_shapes", .reference = "copy", .unitsPerRound = double(bytes),
                .unit = BenchmarkUnit::kGigabytesPerSecond, .roundsPerIteration = 8},
        [&] {
            DeformSkinnedMesh(info);
            benchmark::DoNotOptimize(input.destination.data());
        },
        [&] {
            std::memcpy(copy.data(), input.source.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BlendShapesBelowThreshold)->Unit(benchmark::kMicrosecond);
} // namespace
