// Each vertex kernel family over 100,000 vertices (the matrix products over a 1,024-entry bone
// palette) against a plain scalar loop producing the same output, both timed in the same run;
// "ratio" = kernel time / scalar time.
//
// At -O2 GCC turns parts of the vertex reference loops into two-lane vector code (paired products
// and stores), and then they are no longer the scalar loops the kernels are measured against. So
// the reference loops alone are built without tree vectorisation, each in its own function; they
// are otherwise built like the rest of the file (same -O level) and still load and store every
// field through memcpy.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Math/VertexKernels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

using namespace NeonVertexKernels;

namespace
{
using Bytes = std::vector<unsigned char>;

constexpr size_t kVertexCount = 100000;
constexpr size_t kMatrixCount = 1024;
// Influence indices are drawn from 0 to 63 to stay inside this palette.
constexpr size_t kBoneCount = 64;

// Every entry is drawn from -2 to 2, so the result is a general matrix, not a rotation. Drawing
// advances the shared generator, so the order of calls decides what later data looks like.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = value(random);
    return m;
}

// Fills the buffer with floats in whole groups of four bytes. A remainder would stay zero: with
// size 10, floats land at 0 and 4 and bytes 8 and 9 keep their initial zero. The uv and tangent
// bytes are therefore valid floats as well.
Bytes RandomFloats(std::mt19937& random, size_t size)
{
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    Bytes bytes(size);
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        const float f = value(random);
        std::memcpy(&bytes[i], &f, 4);
    }
    return bytes;
}

// Copies 12 bytes, which relies on Vector3f being three packed floats. Going through memcpy lets p
// have any alignment, as the fields are addressed by byte offset.
Vector3f ReadVector(const unsigned char* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

void WriteVector(unsigned char* p, const Vector3f& v)
{
    std::memcpy(p, &v, 12);
}

#if defined(__clang__)
// Clang has no per-function switch for its vectorisers; the figures are taken from GCC builds.
#define SCALAR_REFERENCE __attribute__((noinline))
#else
// Both attributes are needed: if the loop were inlined, it would be compiled under its caller's
// settings and could be vectorised after all.
#define SCALAR_REFERENCE __attribute__((noinline, optimize("no-tree-vectorize")))
#endif

// Both sides' writes reach memory before their clocks stop.
template <typename Kernel, typename Reference>
void CompareKernel(benchmark::State& state, size_t items, Kernel&& kernel, Reference&& reference)
{
    // Both callables run over the same number of items, so one unit count serves both sides of the
    // ratio.
    CompareWithReference(
        state, {.ours = "kernel", .reference = "scalar", .unitsPerRound = double(items)},
        [&] {
            kernel();
            benchmark::ClobberMemory();
        },
        [&] {
            reference();
            benchmark::ClobberMemory();
        });
}

// ---- Stream transforms: source vertex = position, normal, 8 bytes of uv, tangent ----------------

SCALAR_REFERENCE void ScalarTransform(const Bytes& source, const Matrix4x4f& m, Bytes& dst, VertexLayout layout,
                                      size_t copySize)
{
    // The offsets follow from the layout and the copied size. PNT with 8 copied bytes gives
    // copyOffset 24, tangentOffset 32 and both strides 48; P with none gives 12 for all four.
    // TransformStream sizes the buffers with the same formulas, so a change here must be made
    // there too.
    const bool hasNormal = layout != kVertexLayoutP;
    const bool hasTangent = layout == kVertexLayoutPNT;
    const size_t copyOffset = hasNormal ? 24 : 12;
    const size_t tangentOffset = copyOffset + copySize;
    const size_t stride = tangentOffset + (hasTangent ? 16 : 0);
    const size_t dstStride = (hasNormal ? 24 : 12) + copySize + (hasTangent ? 16 : 0);
    for (size_t i = 0; i < kVertexCount; ++i)
    {
        const unsigned char* in = source.data() + i * stride;
        unsigned char* out = dst.data() + i * dstStride;
        WriteVector(out, m.MultiplyPoint3(ReadVector(in)));
        size_t offset = 12;
        if (hasNormal)
        {
            // The normal goes through the vector product, unlike the position, and is written as
            // it comes out: no step here brings it back to unit length.
            WriteVector(out + 12, m.MultiplyVector3(ReadVector(in + 12)));
            offset = 24;
        }
        // With copySize 0, as in TransformP, this copies nothing.
        std::memcpy(out + offset, in + copyOffset, copySize);
        if (hasTangent)
        {
            // Only the first three tangent components are transformed; the fourth is copied
            // unchanged. For PNT with 8 copied bytes the vector lands at byte 32 and the fourth
            // component at byte 44.
            WriteVector(out + offset + copySize, m.MultiplyVector3(ReadVector(in + tangentOffset)));
            std::memcpy(out + offset + copySize + 12, in + tangentOffset + 12, 4);
        }
    }
}

// Builds one matrix and one interleaved source stream from a fixed seed, picks the kernel for the
// layout, and times it against ScalarTransform on the same input. Both sides write to the same
// dst, so they work on the same output memory.
void TransformStream(benchmark::State& state, VertexLayout layout, size_t copySize)
{
    std::mt19937 random(1);
    const Matrix4x4f m = RandomMatrix(random);
    const bool hasNormal = layout != kVertexLayoutP;
    const bool hasTangent = layout == kVertexLayoutPNT;
    // Must agree with the offsets that ScalarTransform works out for itself, since that function
    // indexes source and dst without checking their sizes.
    const size_t copyOffset = hasNormal ? 24 : 12;
    const size_t tangentOffset = copyOffset + copySize;
    const size_t stride = tangentOffset + (hasTangent ? 16 : 0);
    const size_t dstStride = (hasNormal ? 24 : 12) + copySize + (hasTangent ? 16 : 0);
    const Bytes source = RandomFloats(random, kVertexCount * stride);
    Bytes dst(kVertexCount * dstStride);
    // The table lookup is done once, before timing, so the measured part holds just the indirect
    // call and the kernel's work.
    const TransformVerticesStridedFunction transform =
        TransformVerticesStrided[TransformVerticesStridedIndex(layout, copySize)];
    CompareKernel(
        state, kVertexCount,
        [&] {
            // The kernel gets the end of the source instead of a vertex count, so the source must
            // be a whole number of strides long. In layouts without a tangent, tangentOffset
            // equals stride and the last argument points at the second vertex, as there is no
            // tangent to point to.
            transform(source.data(), source.data() + source.size(), source.data() + copyOffset, m, dst.data(), stride,
                      source.data() + tangentOffset);
        },
        [&] { ScalarTransform(source, m, dst, layout, copySize); });
}

// Positions alone: a 12-byte stride and no copied bytes.
void TransformP(benchmark::State& state)
{
    TransformStream(state, kVertexLayoutP, 0);
}
void TransformPNCopy8(benchmark::State& state)
{
    TransformStream(state, kVertexLayoutPN, 8);
}
// The widest stream case, 48 bytes a vertex: position 12, normal 12, copied bytes 8, tangent 16.
void TransformPNTCopy8(benchmark::State& state)
{
    TransformStream(state, kVertexLayoutPNT, 8);
}

// ---- Skinning ------------------------------------------------------------------------------------

// influences holds kVertexCount records of the kind bonesPerVertex names.
SCALAR_REFERENCE void ScalarSkin(const std::vector<Matrix4x4f>& bones, const Bytes& source, const void* influences,
                                 Bytes& dst, int bonesPerVertex, VertexLayout layout)
{
    // Skinned vertices carry no uv, so PNT is 12 + 12 + 16 = 40 bytes. Source and output share
    // this stride.
    const size_t stride = layout == kVertexLayoutP ? 12 : layout == kVertexLayoutPN ? 24 : 40;
    // Three typed views of one pointer. Only the view that matches bonesPerVertex may be read, as
    // the record sizes differ and the other two would index wrongly.
    const uint32_t* oneBone = static_cast<const uint32_t*>(influences);
    const BoneInfluence2* twoBones = static_cast<const BoneInfluence2*>(influences);
    const BoneInfluence4* fourBones = static_cast<const BoneInfluence4*>(influences);
    for (size_t i = 0; i < kVertexCount; ++i)
    {
        Matrix4x4f s;
        if (bonesPerVertex == 1)
        {
            // One-bone records are bare indices without a weight, so the bone matrix is used
            // whole.
            s = bones[oneBone[i]];
        }
        else
        {
            // A count other than 1 or 2 is read as four-bone records, so callers must pass 1, 2 or
            // 4.
            const float* w = bonesPerVertex == 2 ? twoBones[i].weight : fourBones[i].weight;
            const uint32_t* b = bonesPerVertex == 2 ? twoBones[i].boneIndex : fourBones[i].boneIndex;
            // The first bone assigns and the later ones add, so s needs no clearing. With weights
            // 0.25 and 0.5 and entries 2 and 4, the blended entry is 0.5 + 2 = 2.5. The weights
            // are used as given, without dividing by their sum.
            for (int e = 0; e < 16; ++e)
                s[e] = w[0] * bones[b[0]][e];
            for (int k = 1; k < bonesPerVertex; ++k)
                for (int e = 0; e < 16; ++e)
                    s[e] += w[k] * bones[b[k]][e];
        }
        const unsigned char* in = source.data() + i * stride;
        unsigned char* out = dst.data() + i * stride;
        WriteVector(out, s.MultiplyPoint3(ReadVector(in)));
        if (layout != kVertexLayoutP)
            WriteVector(out + 12, s.MultiplyVector3(ReadVector(in + 12)));
        if (layout == kVertexLayoutPNT)
        {
            // The tangent follows the normal directly at byte 24, and its fourth component at byte
            // 36 is carried over unskinned.
            WriteVector(out + 24, s.MultiplyVector3(ReadVector(in + 24)));
            std::memcpy(out + 36, in + 36, 4);
        }
    }
}

// Fills all three kinds of influence record whichever one the case uses. The random draws
// therefore do not depend on bonesPerVertex, and cases with the same layout share bones and source
// vertices.
void Skin(benchmark::State& state, int bonesPerVertex, VertexLayout layout)
{
    std::mt19937 random(2);
    std::vector<Matrix4x4f> bones(kBoneCount);
    for (Matrix4x4f& bone : bones)
        bone = RandomMatrix(random);
    const size_t stride = layout == kVertexLayoutP ? 12 : layout == kVertexLayoutPN ? 24 : 40;
    const Bytes source = RandomFloats(random, kVertexCount * stride);
    std::vector<uint32_t> oneBone(kVertexCount);
    std::vector<BoneInfluence2> twoBones(kVertexCount);
    std::vector<BoneInfluence4> fourBones(kVertexCount);
    // This distribution includes both ends, so the upper bound has to be kBoneCount - 1; neither
    // side is told the palette's size.
    std::uniform_int_distribution<uint32_t> index(0, kBoneCount - 1);
    // Weights are not normalised: four of them may sum to anything from 0 up to 2. That changes
    // the positions, not the number of operations.
    std::uniform_real_distribution<float> weight(0.0f, 0.5f);
    for (size_t i = 0; i < kVertexCount; ++i)
    {
        oneBone[i] = index(random);
        // Braced lists are evaluated left to right, so the draws happen in a fixed order, weights
        // before indices, and the seed alone determines the records.
        twoBones[i] = {{weight(random), weight(random)}, {index(random), index(random)}};
        fourBones[i] = {{weight(random), weight(random), weight(random), weight(random)},
                        {index(random), index(random), index(random), index(random)}};
    }
    // The element types are unrelated, so each pointer is cast to const void* to give the
    // conditional one type. The chosen record kind must match the bonesPerVertex used for the
    // kernel lookup below.
    const void* influences = bonesPerVertex == 1 ? static_cast<const void*>(oneBone.data())
                             : bonesPerVertex == 2 ? static_cast<const void*>(twoBones.data())
                                                   : static_cast<const void*>(fourBones.data());
    // Skinning keeps the vertex layout, so the output is exactly as large as the source.
    Bytes dst(source.size());
    const SkinVerticesFunction skin = SkinVertices[SkinVerticesIndex(bonesPerVertex, layout)];
    CompareKernel(
        state, kVertexCount,
        [&] { skin(bones.data(), source.data(), source.data() + source.size(), influences, dst.data()); },
        [&] { ScalarSkin(bones, source, influences, dst, bonesPerVertex, layout); });
}

// The one-bone case involves no blending: the cost is fetching a matrix and applying it to two
// vectors.
void Skin1BonePN(benchmark::State& state)
{
    Skin(state, 1, kVertexLayoutPN);
}
void Skin2BonesPN(benchmark::State& state)
{
    Skin(state, 2, kVertexLayoutPN);
}
void Skin4BonesP(benchmark::State& state)
{
    Skin(state, 4, kVertexLayoutP);
}
// The heaviest skinning case: the reference spends 4 x 16 = 64 products per vertex on blending
// before it transforms three vectors.
void Skin4BonesPNT(benchmark::State& state)
{
    Skin(state, 4, kVertexLayoutPNT);
}

// ---- Sprites -------------------------------------------------------------------------------------

SCALAR_REFERENCE void ScalarSprites(const Bytes& source, const Matrix4x4f& m, Bytes& dst, uint32_t color,
                                    SpriteVertexFormat format)
{
    const bool hasNormal = format != kSpriteVertexPlain;
    const bool hasTangent = format == kSpriteVertexWithNormalTangent;
    // The base of 24 is position 12, colour 4 and uv 8. A normal brings it to 36 and a tangent to
    // 52. This is the output stride only; the source advances by sizeof(SpriteVertex).
    const size_t stride = 24 + (hasNormal ? 12 : 0) + (hasTangent ? 16 : 0);
    // Normal and tangent come from the matrix axes, not from the source, so they are computed once
    // and repeated for all vertices. The sign on the z axis makes the normal point against it.
    const Vector3f normal = -m.GetAxisZ();
    const Vector3f tangent = m.GetAxisX();
    // Kept in a variable because memcpy needs an address to copy from.
    const float tangentW = -1.0f;
    for (size_t i = 0; i < kVertexCount; ++i)
    {
        const unsigned char* in = source.data() + i * sizeof(SpriteVertex);
        unsigned char* out = dst.data() + i * stride;
        WriteVector(out, m.MultiplyPoint3(ReadVector(in)));
        size_t offset = 12;
        if (hasNormal)
        {
            WriteVector(out + 12, normal);
            offset = 24;
        }
        // The colour comes from the argument, the same for all vertices. From the source just the
        // first 20 bytes of a vertex are read: the position and the 8 bytes after it.
        std::memcpy(out + offset, &color, 4);
        std::memcpy(out + offset + 4, in + 12, 8);
        if (hasTangent)
        {
            // Fixed offsets work here because a tangent comes only together with a normal: colour
            // then sits at 24, uv at 28, and the tangent starts at 36.
            WriteVector(out + 36, tangent);
            std::memcpy(out + 48, &tangentW, 4);
        }
    }
}

// Expands one shared source stream into the chosen output format. The seed and the draws are the
// same for both formats, so they differ only in what is written per vertex.
void Sprites(benchmark::State& state, SpriteVertexFormat format)
{
    std::mt19937 random(3);
    const Matrix4x4f m = RandomMatrix(random);
    const Bytes source = RandomFloats(random, kVertexCount * sizeof(SpriteVertex));
    const bool hasNormal = format != kSpriteVertexPlain;
    const bool hasTangent = format == kSpriteVertexWithNormalTangent;
    // Has to match the stride in ScalarSprites, which writes kVertexCount vertices into dst
    // without a bounds check.
    const size_t stride = 24 + (hasNormal ? 12 : 0) + (hasTangent ? 16 : 0);
    const uint32_t color = 0xFF8040C0u;
    Bytes dst(kVertexCount * stride);
    // The format value itself is the table index, so the enum's order and the table's order must
    // stay in step.
    const TransformSpriteVerticesFunction expand = TransformSpriteVertices[format];
    CompareKernel(
        state, kVertexCount, [&] { expand(source.data(), source.data() + source.size(), m, dst.data(), color); },
        [&] { ScalarSprites(source, m, dst, color, format); });
}

void SpritesPlain(benchmark::State& state)
{
    Sprites(state, kSpriteVertexPlain);
}
void SpritesWithNormalTangent(benchmark::State& state)
{
    Sprites(state, kSpriteVertexWithNormalTangent);
}

// ---- Matrix products -----------------------------------------------------------------------------

void MatrixProducts(benchmark::State& state, bool withBase)
{
    std::mt19937 random(4);
    // Drawn even when withBase is false, so that a and b hold the same matrices in both
    // benchmarks.
    const Matrix4x4f base = RandomMatrix(random);
    std::vector<Matrix4x4f> a(kMatrixCount), b(kMatrixCount), out(kMatrixCount);
    for (size_t i = 0; i < kMatrixCount; ++i)
    {
        a[i] = RandomMatrix(random);
        b[i] = RandomMatrix(random);
    }
    CompareKernel(
        state, kMatrixCount,
        [&] {
            if (withBase)
                MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), out.data(), kMatrixCount);
            else
                MultiplyMatrixArray4x4(a.data(), b.data(), out.data(), kMatrixCount);
        },
        [&] {
            // This loop is a plain lambda without SCALAR_REFERENCE, so it is compiled with the
            // file's ordinary settings, unlike the vertex loops above.
            for (size_t i = 0; i < kMatrixCount; ++i)
            {
                if (withBase)
                {
                    // The order matters, as matrix products do not commute: base times a first,
                    // then that result times b. This makes two products per entry, 2,048 a round
                    // against 1,024 without a base.
                    Matrix4x4f rootBone;
                    ::MultiplyMatrices4x4(base, a[i], rootBone);
                    ::MultiplyMatrices4x4(rootBone, b[i], out[i]);
                }
                else
                {
                    ::MultiplyMatrices4x4(a[i], b[i], out[i]);
                }
            }
        });
}

void MatrixArray(benchmark::State& state)
{
    MatrixProducts(state, false);
}
void MatrixArrayWithBase(benchmark::State& state)
{
    MatrixProducts(state, true);
}
}

// The registration macro takes a function whose only parameter is the state and names the
// benchmark after it, which is why each combination of layout, bone count or format has its own
// small wrapper.
BENCHMARK(TransformP);
BENCHMARK(TransformPNCopy8);
BENCHMARK(TransformPNTCopy8);
BENCHMARK(Skin1BonePN);
BENCHMARK(Skin2BonesPN);
BENCHMARK(Skin4BonesP);
BENCHMARK(Skin4BonesPNT);
BENCHMARK(SpritesPlain);
BENCHMARK(SpritesWithNormalTangent);
BENCHMARK(MatrixArray);
BENCHMARK(MatrixArrayWithBase);
