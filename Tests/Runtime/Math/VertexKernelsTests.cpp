/*
 * Checks matrix, vertex transform, skinning and sprite kernels against scalar references or
 * against other calls of the same kernels. The vertex tests fill a source buffer with seeded
 * random floats, pick a kernel from a function table by layout, bone count or sprite format, and
 * run it into a buffer prefilled with guard bytes. Computed fields are mostly compared with a
 * tolerance, while copied bytes and calls that must be equivalent are compared exactly. Where a
 * destination carries guard bytes, they are checked last, so a kernel that writes past its output
 * fails even when the vertices are right.
 */
#include "Runtime/Math/VertexKernels.h"

#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace NeonVertexKernels;

namespace
{
using Bytes = std::vector<unsigned char>;

// Bytes after each destination that no kernel may touch.
constexpr size_t kGuardSize = 32;
// Nonzero, so that a stray write of zeros is noticed as well.
constexpr unsigned char kGuardByte = 0xA5;
// Packed bytes per vertex without copied bytes: position 12, normal 12 more, tangent 16 more
// because it carries a fourth float, w.
constexpr size_t kLayoutSize[kVertexLayoutCount] = {12, 24, 40};
const char* const kLayoutName[kVertexLayoutCount] = {"P", "PN", "PNT"};

// Fills the bottom row too, so the result is generally not affine and a product kernel cannot pass
// by assuming 0, 0, 0, 1 there.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = value(random);
    return m;
}

// Floats in [-4, 4) at every 4 bytes of each vertex from its start (copied bytes get the same,
// which is as good as any); the rest stays zero.
void FillVertices(std::mt19937& random, unsigned char* begin, size_t stride, size_t count)
{
    // The condition j + 4 <= stride keeps each float inside its vertex. A stride of 19 gets floats
    // at 0, 4, 8 and 12, and the last 3 bytes are left alone.
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j + 4 <= stride; j += 4)
        {
            const float f = value(random);
            // Copied bytewise because an odd start or stride puts the float at an address where a
            // float store would be misaligned.
            std::memcpy(begin + i * stride + j, &f, 4);
        }
}

void FillRandom(std::mt19937& random, Bytes& bytes)
{
    // Treats the whole buffer as one vertex whose stride is the buffer size, which gives a float
    // at every multiple of 4 that fits.
    FillVertices(random, bytes.data(), bytes.size(), 1);
}

// Reads through memcpy, so p may have any alignment; the strided tests pass odd addresses.
float ReadFloat(const unsigned char* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

Vector3f ReadVector(const unsigned char* p)
{
    return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
}

::testing::AssertionResult Close(const Vector3f& actual, const Vector3f& expected)
{
    // The bound is absolute near zero and relative for large values: 1e-5 for an expected 0, 1e-4
    // for an expected 9. Writing the test as a negated <= makes a NaN lane fail, since every
    // ordered comparison with NaN is false.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-5f * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "lane " << i << ": " << actual[i] << " vs " << expected[i];
    return ::testing::AssertionSuccess();
}

// Fills the output area as well as the tail with the guard byte, so an output byte the kernel
// skips keeps that value instead of a harmless-looking zero.
Bytes GuardedDestination(size_t size)
{
    return Bytes(size + kGuardSize, kGuardByte);
}

::testing::AssertionResult GuardIntact(const Bytes& dst, size_t size)
{
    // Scans from size to the real end of the buffer, which can be more than kGuardSize bytes when
    // the caller allocated slack for alignment. The reported index counts from the end of the
    // output.
    for (size_t i = size; i < dst.size(); ++i)
        if (dst[i] != kGuardByte)
            return ::testing::AssertionFailure() << "byte " << i - size << " past the end was written";
    return ::testing::AssertionSuccess();
}

// The weighted sum of bone matrices over all 16 elements, in influence order.
Matrix4x4f ReferenceSkinMatrix(const Matrix4x4f* bones, int boneCount, const unsigned char* influence)
{
    // A single-bone record is just a 4-byte index with an implied weight of 1.
    if (boneCount == 1)
    {
        uint32_t index;
        std::memcpy(&index, influence, 4);
        return bones[index];
    }
    // The loop below accumulates into s, so it has to start from zero.
    Matrix4x4f s;
    s.SetZero();
    for (int k = 0; k < boneCount; ++k)
    {
        // All weights come first, then all indices. With two bones the weights are at bytes 0 and
        // 4 and the indices at 8 and 12; with four, the indices start at 16.
        const float weight = ReadFloat(influence + 4 * k);
        uint32_t index;
        std::memcpy(&index, influence + 4 * (boneCount + k), 4);
        for (int e = 0; e < 16; ++e)
            s[e] += weight * bones[index][e];
    }
    return s;
}
}

TEST(VertexKernels, MatrixProductsMatchScalarProduct)
{
    // A fixed seed repeats the same draws on each run, so a failing trial can be reproduced.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial)
    {
        const Matrix4x4f a = RandomMatrix(random);
        const Matrix4x4f b = RandomMatrix(random);
        // The leading :: selects the scalar function that takes references; the kernel of the same
        // name takes pointers and is reached through its namespace.
        Matrix4x4f expected;
        ::MultiplyMatrices4x4(a, b, expected);
        Matrix4x4f out;
        NeonVertexKernels::MultiplyMatrices4x4(&a, &b, &out);
        EXPECT_TRUE(MatricesNear(out, expected, 1e-5f));

        // The result is built in registers, so the output may be an operand.
        Matrix4x4f inPlace = a;
        NeonVertexKernels::MultiplyMatrices4x4(&inPlace, &b, &inPlace);
        EXPECT_TRUE(MatricesNear(inPlace, expected, 1e-5f));
    }
}

TEST(VertexKernels, IdentityOperandReturnsTheOtherExactly)
{
    std::mt19937 random(11);
    // Multiplying by 1 and adding products with 0 loses nothing in floating point, so both sides
    // are compared exactly rather than with MatricesNear.
    const Matrix4x4f identity = Matrix4x4f::Identity();
    const Matrix4x4f m = RandomMatrix(random);
    Matrix4x4f left;
    Matrix4x4f right;
    NeonVertexKernels::MultiplyMatrices4x4(&identity, &m, &left);
    NeonVertexKernels::MultiplyMatrices4x4(&m, &identity, &right);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(left[i], m[i]) << i;
        EXPECT_EQ(right[i], m[i]) << i;
    }
}

TEST(VertexKernels, CopyAndTransposeAreExact)
{
    std::mt19937 random(3);
    const Matrix4x4f m = RandomMatrix(random);
    Matrix4x4f copy;
    CopyMatrix4x4(&m, &copy);
    EXPECT_EQ(std::memcmp(&copy, &m, sizeof(m)), 0);

    Matrix4x4f transposed;
    TransposeMatrix4x4(&m, &transposed);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(transposed.Get(row, column), m.Get(column, row));
    // Output and input are the same matrix here, so the kernel must read an element before
    // overwriting its mirror. Transposing twice has to restore every bit of m.
    TransposeMatrix4x4(&transposed, &transposed);
    EXPECT_EQ(std::memcmp(&transposed, &m, sizeof(m)), 0);
}

TEST(VertexKernels, MatrixArraysMatchScalarProducts)
{
    std::mt19937 random(5);
    for (size_t count : {size_t(1), size_t(3), size_t(8)})
    {
        const Matrix4x4f base = RandomMatrix(random);
        std::vector<Matrix4x4f> a(count), b(count);
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = RandomMatrix(random);
            b[i] = RandomMatrix(random);
        }
        // One extra element at the end holds a sentinel, which shows whether a kernel writes past
        // count matrices.
        std::vector<Matrix4x4f> products(count + 1), skin(count + 1);
        const Matrix4x4f sentinel = Matrix4x4f::Identity();
        products[count] = skin[count] = sentinel;
        MultiplyMatrixArray4x4(a.data(), b.data(), products.data(), count);
        MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), skin.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE(MatricesNear(products[i], a[i] * b[i], 1e-5f)) << i;
            // The base is applied on the left of each pair. With factors in [-2, 2), elements of
            // base * a can reach 4 * 2 * 2 = 16 and those of the full product 4 * 16 * 2 = 128,
            // and two roundings add up, hence the wider tolerance.
            EXPECT_TRUE(MatricesNear(skin[i], (base * a[i]) * b[i], 1e-4f)) << i;
        }
        EXPECT_EQ(std::memcmp(&products[count], &sentinel, sizeof(sentinel)), 0);
        EXPECT_EQ(std::memcmp(&skin[count], &sentinel, sizeof(sentinel)), 0);
    }
}

TEST(VertexKernels, StreamTransformsMatchScalarLoop)
{
    // Packed sources (stride = the fields read, so the last vertex ends the buffer) and padded ones
    // at an odd stride and an odd start, so that no field is aligned.
    struct Case { size_t count; size_t padding; size_t startOffset; };
    // Each case is count, padding, start offset. Layout P without copied bytes under {5, 7, 3} has
    // stride 12 + 7 = 19 and a buffer of 3 + 5 * 19 = 98 bytes, with vertices at 3, 22, 41, 60 and
    // 79.
    const Case cases[] = {{1, 0, 0}, {2, 0, 0}, {7, 0, 0}, {1, 7, 3}, {5, 7, 3}, {6, 1, 1}};
    std::mt19937 random(13);
    const Matrix4x4f m = RandomMatrix(random);
    for (int layout = 0; layout < kVertexLayoutCount; ++layout)
        for (size_t copySize = 0; copySize <= kMaxTransformCopySize; copySize += 4)
            for (const Case& c : cases)
            {
                SCOPED_TRACE(::testing::Message() << kLayoutName[layout] << " copy " << copySize << " count "
                                                  << c.count << " padding " << c.padding);
                const bool hasNormal = layout != kVertexLayoutP;
                const bool hasTangent = layout == kVertexLayoutPNT;
                // Source vertex: position, [normal], [copied bytes], [tangent], padding.
                const size_t copyOffset = hasNormal ? 24 : 12;
                const size_t tangentOffset = copyOffset + copySize;
                // For PNT with 8 copied bytes and 7 of padding, the copied bytes start at 24, the
                // tangent at 32, and the stride is 32 + 16 + 7 = 55.
                const size_t stride = tangentOffset + (hasTangent ? 16 : 0) + c.padding;
                Bytes source(c.startOffset + c.count * stride);
                FillVertices(random, source.data() + c.startOffset, stride, c.count);
                const unsigned char* begin = source.data() + c.startOffset;
                // The output drops the padding: the same PNT example packs into 40 + 8 = 48 bytes
                // per vertex.
                const size_t dstStride = kLayoutSize[layout] + copySize;
                Bytes dst = GuardedDestination(c.count * dstStride);

                // The table entry is chosen by layout and copy size together. The copied bytes and
                // the tangent have their own start pointers, which advance by the source stride
                // like the position; a field that the variant lacks is passed as null.
                TransformVerticesStrided[TransformVerticesStridedIndex(VertexLayout(layout), copySize)](
                    begin, begin + c.count * stride, copySize ? begin + copyOffset : nullptr, m, dst.data(), stride,
                    hasTangent ? begin + tangentOffset : nullptr);

                for (size_t i = 0; i < c.count; ++i)
                {
                    const unsigned char* in = begin + i * stride;
                    const unsigned char* out = dst.data() + i * dstStride;
                    EXPECT_TRUE(Close(ReadVector(out), m.MultiplyPoint3(ReadVector(in)))) << "position " << i;
                    // Follows the packed output in the order position, [normal], [copied bytes],
                    // [tangent], so offset must be advanced past each field that is present before
                    // the next is checked.
                    size_t offset = 12;
                    if (hasNormal)
                    {
                        // Normals go through the plain 3x3 part of m, without translation, inverse
                        // transpose or renormalisation.
                        EXPECT_TRUE(Close(ReadVector(out + 12), m.MultiplyVector3(ReadVector(in + 12))))
                            << "normal " << i;
                        offset = 24;
                    }
                    // With a copySize of 0 this compares nothing and passes.
                    EXPECT_EQ(std::memcmp(out + offset, in + copyOffset, copySize), 0) << "copied bytes " << i;
                    offset += copySize;
                    if (hasTangent)
                    {
                        const unsigned char* t = in + tangentOffset;
                        EXPECT_TRUE(Close(ReadVector(out + offset), m.MultiplyVector3(ReadVector(t))))
                            << "tangent " << i;
                        // The fourth tangent float is carried over bit for bit, not transformed.
                        EXPECT_EQ(std::memcmp(out + offset + 12, t + 12, 4), 0) << "tangent w " << i;
                    }
                }
                EXPECT_TRUE(GuardIntact(dst, c.count * dstStride));
            }
}

TEST(VertexKernels, IdentityTransformWithEightCopiedBytesReproducesSourcePacked)
{
    std::mt19937 random(17);
    const Matrix4x4f identity = Matrix4x4f::Identity();
    constexpr size_t kCount = 3;
    constexpr size_t kStride = 64;
    for (int layout = 0; layout < kVertexLayoutCount; ++layout)
    {
        SCOPED_TRACE(kLayoutName[layout]);
        Bytes source(kCount * kStride);
        FillRandom(random, source);
        // In the 64-byte source vertex the position is at 0, the normal at 12, the tangent at 24
        // and the copied bytes at 40; what follows 48 must not reach the output.
        const size_t fields = layout == kVertexLayoutP ? 12 : 24;
        const size_t dstStride = kLayoutSize[layout] + 8;
        Bytes expected;
        for (size_t i = 0; i < kCount; ++i)
        {
            const unsigned char* in = source.data() + i * kStride;
            expected.insert(expected.end(), in, in + fields);
            // The copied bytes precede the tangent in the output although they follow it in the
            // source, which shows that the two pointers are independent of each other's order.
            expected.insert(expected.end(), in + 40, in + 48);
            if (layout == kVertexLayoutPNT)
                expected.insert(expected.end(), in + 24, in + 40);
        }
        Bytes dst = GuardedDestination(kCount * dstStride);
        // The tangent pointer is passed for P and PN too, and their output must still hold no
        // tangent.
        TransformVerticesStrided[TransformVerticesStridedIndex(VertexLayout(layout), 8)](
            source.data(), source.data() + source.size(), source.data() + 40, identity, dst.data(), kStride,
            source.data() + 24);
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + ptrdiff_t(expected.size())), expected);
        EXPECT_TRUE(GuardIntact(dst, expected.size()));
    }
}

TEST(VertexKernels, SkinningMatchesWeightedBoneSum)
{
    constexpr int kBoneCount = 6;
    std::mt19937 random(19);
    Matrix4x4f bones[kBoneCount];
    for (Matrix4x4f& bone : bones)
        bone = RandomMatrix(random);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> boneIndex(0, kBoneCount - 1);

    for (int boneCount : {1, 2, 4})
        for (int layout = 0; layout < kVertexLayoutCount; ++layout)
            for (size_t count : {size_t(1), size_t(2), size_t(5)})
            {
                SCOPED_TRACE(::testing::Message()
                             << boneCount << " bones " << kLayoutName[layout] << " count " << count);
                const size_t stride = kLayoutSize[layout];
                // 4 bytes for one bone, 16 for two and 32 for four: a float weight and a 32-bit
                // index per influence, except that a single bone stores no weight.
                const size_t recordSize = boneCount == 1 ? 4 : 8 * size_t(boneCount);
                Bytes source(count * stride);
                FillRandom(random, source);
                // Weights as stored, deliberately not summing to one.
                Bytes influences(count * recordSize);
                for (size_t i = 0; i < count; ++i)
                {
                    unsigned char* record = influences.data() + i * recordSize;
                    const size_t indexOffset = boneCount == 1 ? 0 : 4 * size_t(boneCount);
                    for (int k = 0; k < boneCount; ++k)
                    {
                        // Indices are drawn independently, so a record may name the same bone
                        // twice, and both weights must then count.
                        const uint32_t index = boneIndex(random);
                        std::memcpy(record + indexOffset + 4 * k, &index, 4);
                        if (boneCount > 1)
                        {
                            const float w = weight(random);
                            std::memcpy(record + 4 * k, &w, 4);
                        }
                    }
                }
                Bytes dst = GuardedDestination(count * stride);

                // Source and output share the same packed layout, and the influence records are
                // read in step with the vertices, one per vertex.
                SkinVertices[SkinVerticesIndex(boneCount, VertexLayout(layout))](
                    bones, source.data(), source.data() + source.size(), influences.data(), dst.data());

                for (size_t i = 0; i < count; ++i)
                {
                    // The reference blends the matrices first and transforms once. As the weights
                    // are not normalised, the translation is scaled by their sum as well, and a
                    // kernel that normalised them would fail here.
                    const Matrix4x4f s = ReferenceSkinMatrix(bones, boneCount, influences.data() + i * recordSize);
                    const unsigned char* in = source.data() + i * stride;
                    const unsigned char* out = dst.data() + i * stride;
                    EXPECT_TRUE(Close(ReadVector(out), s.MultiplyPoint3(ReadVector(in)))) << "position " << i;
                    if (layout != kVertexLayoutP)
                    {
                        EXPECT_TRUE(Close(ReadVector(out + 12), s.MultiplyVector3(ReadVector(in + 12))))
                            << "normal " << i;
                    }
                    if (layout == kVertexLayoutPNT)
                    {
                        EXPECT_TRUE(Close(ReadVector(out + 24), s.MultiplyVector3(ReadVector(in + 24))))
                            << "tangent " << i;
                        // The tangent's w is independent of bones and weights: it comes through
                        // unscaled even where the weights sum to something other than one.
                        EXPECT_EQ(std::memcmp(out + 36, in + 36, 4), 0) << "tangent w " << i;
                    }
                }
                EXPECT_TRUE(GuardIntact(dst, count * stride));
            }
}

TEST(VertexKernels, TwoBoneSkinReducesToOneBoneExactly)
{
    std::mt19937 random(23);
    const Matrix4x4f bones[2] = {RandomMatrix(random), RandomMatrix(random)};
    constexpr size_t kCount = 3;
    // Every vertex uses bone 0 alone, which is what both two-bone sets below must reduce to.
    const uint32_t oneBone[kCount] = {0, 0, 0};
    // Half and half of one bone, and all of the first bone with none of the other.
    const BoneInfluence2 halves[kCount] = {{{0.5f, 0.5f}, {0, 0}}, {{0.5f, 0.5f}, {0, 0}}, {{0.5f, 0.5f}, {0, 0}}};
    const BoneInfluence2 firstOnly[kCount] = {{{1.0f, 0.0f}, {0, 1}}, {{1.0f, 0.0f}, {0, 1}}, {{1.0f, 0.0f}, {0, 1}}};
    for (int layout = 0; layout < kVertexLayoutCount; ++layout)
    {
        SCOPED_TRACE(kLayoutName[layout]);
        const size_t size = kCount * kLayoutSize[layout];
        Bytes source(size);
        FillRandom(random, source);
        Bytes expected(size), fromHalves(size), fromFirst(size);
        const VertexLayout l = VertexLayout(layout);
        SkinVertices[SkinVerticesIndex(1, l)](bones, source.data(), source.data() + size, oneBone, expected.data());
        SkinVertices[SkinVerticesIndex(2, l)](bones, source.data(), source.data() + size, halves, fromHalves.data());
        SkinVertices[SkinVerticesIndex(2, l)](bones, source.data(), source.data() + size, firstOnly, fromFirst.data());
        // Equality is bitwise because 0.5 * x + 0.5 * x and 1 * x + 0 * y both give x without
        // rounding for these values. It also requires the one-bone and two-bone kernels to do the
        // remaining arithmetic identically.
        EXPECT_EQ(fromHalves, expected);
        EXPECT_EQ(fromFirst, expected);
    }
}

TEST(VertexKernels, SpriteVerticesExpandWithConstantColour)
{
    std::mt19937 random(29);
    const Matrix4x4f m = RandomMatrix(random);
    // The four bytes differ from one another, so a kernel that reorders them is caught.
    const uint32_t color = 0x80FF4020u;
    // Position, colour and uv take 12 + 4 + 8 = 24 bytes; a normal adds 12 and a tangent 16 more.
    const size_t strides[kSpriteVertexFormatCount] = {24, 36, 52};
    for (int format = 0; format < kSpriteVertexFormatCount; ++format)
        for (size_t count : {size_t(1), size_t(4)})
        {
            SCOPED_TRACE(::testing::Message() << "format " << format << " count " << count);
            Bytes source(count * sizeof(SpriteVertex));
            FillRandom(random, source);
            const size_t stride = strides[format];
            Bytes dst = GuardedDestination(count * stride);
            TransformSpriteVertices[format](source.data(), source.data() + source.size(), m, dst.data(), color);
            for (size_t i = 0; i < count; ++i)
            {
                const unsigned char* in = source.data() + i * sizeof(SpriteVertex);
                const unsigned char* out = dst.data() + i * stride;
                EXPECT_TRUE(Close(ReadVector(out), m.MultiplyPoint3(ReadVector(in)))) << "position " << i;
                size_t offset = 12;
                if (format != kSpriteVertexPlain)
                {
                    // The normal is the negated z axis of the matrix, the same for every vertex
                    // and not normalised, so it is compared exactly.
                    EXPECT_EQ(ReadVector(out + 12), -m.GetAxisZ()) << "normal " << i;
                    offset = 24;
                }
                // The colour follows the position, or the normal when there is one, and must be
                // stored with the same bytes as the uint32_t in memory.
                EXPECT_EQ(std::memcmp(out + offset, &color, 4), 0) << "colour " << i;
                EXPECT_EQ(std::memcmp(out + offset + 4, in + 12, 8), 0) << "uv " << i;
                if (format == kSpriteVertexWithNormalTangent)
                {
                    // The tangent is the matrix's x axis with a constant w of -1, again
                    // independent of the source vertex.
                    EXPECT_EQ(ReadVector(out + 36), m.GetAxisX()) << "tangent " << i;
                    EXPECT_EQ(ReadFloat(out + 48), -1.0f) << "tangent w " << i;
                }
            }
            EXPECT_TRUE(GuardIntact(dst, count * stride));
        }
}

// The kernels may work through several vertices per step and finish the rest one at a time; every
// count and every destination alignment must give each vertex exactly what a single-vertex call
// gives it, reading only the source range and writing only the destination range.
TEST(VertexKernels, SpriteVerticesMatchSingleVertexCallsAtEveryCountAndAlignment)
{
    std::mt19937 random(31);
    const Matrix4x4f m = RandomMatrix(random);
    const uint32_t color = 0x7FC01234u;
    const size_t strides[kSpriteVertexFormatCount] = {24, 36, 52};
    std::vector<size_t> counts;
    for (size_t count = 1; count <= 9; ++count)
        counts.push_back(count);
    // Runs of neighbouring counts leave different remainders for a kernel that handles vertices in
    // groups: 68 to 71 leave 0 to 3 in groups of four.
    for (size_t count : {size_t(67), size_t(68), size_t(69), size_t(70), size_t(71), size_t(131)})
        counts.push_back(count);
    for (int format = 0; format < kSpriteVertexFormatCount; ++format)
        for (size_t count : counts)
            for (size_t misalignment : {0, 4, 8, 12, 2})
            {
                SCOPED_TRACE(::testing::Message()
                             << "format " << format << " count " << count << " misalignment " << misalignment);
                const size_t stride = strides[format];
                Bytes source(count * sizeof(SpriteVertex));
                FillRandom(random, source);
                // Bytes before the destination, from a 16-aligned start, must stay as they were too.
                Bytes buffer = GuardedDestination(misalignment + count * stride + 15);
                // Distance to the next 16-byte boundary: an address with remainder 5 gives 11. The
                // outer modulo turns 16 into 0 when the buffer is already aligned. The result is
                // at most 15, which the extra 15 bytes of the buffer cover.
                const size_t start = (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
                // All strides are multiples of 4, so with a misalignment of 2 no vertex in the
                // output ever starts on a 4-byte boundary.
                unsigned char* dst = buffer.data() + start + misalignment;
                TransformSpriteVertices[format](source.data(), source.data() + source.size(), m, dst, color);
                for (size_t i = 0; i < count; ++i)
                {
                    // The vertex gets a buffer of its own, so the single call has no neighbouring
                    // vertices to draw on.
                    const Bytes one(source.begin() + std::ptrdiff_t(i * sizeof(SpriteVertex)),
                                    source.begin() + std::ptrdiff_t((i + 1) * sizeof(SpriteVertex)));
                    Bytes expected = GuardedDestination(stride);
                    TransformSpriteVertices[format](one.data(), one.data() + one.size(), m, expected.data(), color);
                    // A bitwise comparison means that grouped and single processing must round the
                    // same way, not merely come close.
                    EXPECT_EQ(std::memcmp(dst + i * stride, expected.data(), stride), 0) << "vertex " << i;
                }
                for (size_t i = 0; i < start + misalignment; ++i)
                    EXPECT_EQ(buffer[i], kGuardByte) << "byte " << i << " before the destination was written";
                EXPECT_TRUE(GuardIntact(buffer, start + misalignment + count * stride));
            }
}

// Outputs of several MiB take another store path than small ones, in groups of vertices from the
// first 16-byte boundary on (or not at all where the destination never reaches one); an output that
// large must hold the same bytes as the same vertices expanded in small calls, at every alignment.
TEST(VertexKernels, LargeSpriteOutputsMatchSmallCalls)
{
    std::mt19937 random(37);
    const Matrix4x4f m = RandomMatrix(random);
    const uint32_t color = 0x01FE7F80u;
    const size_t strides[kSpriteVertexFormatCount] = {24, 36, 52};
    // Gives outputs of 2400072, 3600108 and 5200156 bytes for the three formats. The count is odd,
    // so groups of any even size leave a remainder.
    constexpr size_t kCount = 100003;
    constexpr size_t kChunk = 1000;
    Bytes source(kCount * sizeof(SpriteVertex));
    FillVertices(random, source.data(), sizeof(SpriteVertex), kCount);
    for (int format = 0; format < kSpriteVertexFormatCount; ++format)
        for (size_t misalignment : {0, 4, 8, 12, 2})
        {
            SCOPED_TRACE(::testing::Message() << "format " << format << " misalignment " << misalignment);
            const size_t size = kCount * strides[format];
            Bytes whole = GuardedDestination(15 + misalignment + size);
            // Combines the distance to the next 16-byte boundary with the wanted misalignment; the
            // 15 spare bytes cover the largest such distance.
            const size_t offset = (16 - reinterpret_cast<uintptr_t>(whole.data()) % 16) % 16 + misalignment;
            TransformSpriteVertices[format](source.data(), source.data() + source.size(), m, whole.data() + offset,
                                            color);
            Bytes chunked = GuardedDestination(size);
            for (size_t first = 0; first < kCount; first += kChunk)
            {
                // Clamps the last chunk: after 100 full ones, it covers vertices 100000 to 100002.
                const size_t end = std::min(first + kChunk, kCount);
                TransformSpriteVertices[format](source.data() + first * sizeof(SpriteVertex),
                                                source.data() + end * sizeof(SpriteVertex), m,
                                                chunked.data() + first * strides[format], color);
            }
            EXPECT_EQ(std::memcmp(whole.data() + offset, chunked.data(), size), 0);
            EXPECT_TRUE(GuardIntact(whole, offset + size));
        }
}

TEST(VertexKernels, EmptyRangesWriteNothing)
{
    const Matrix4x4f m = Matrix4x4f::Identity();
    const Matrix4x4f bones[1] = {m};
    const unsigned char source[64] = {};
    // With an output size of 0 the buffer consists of guard bytes alone, so any write inside it is
    // detected.
    Bytes dst = GuardedDestination(0);
    // Walks the whole table, so every layout and copy size is called with begin equal to end. The
    // pointers are valid and non-null; only the range is empty.
    for (const TransformVerticesStridedFunction transform : TransformVerticesStrided)
        transform(source, source, source, m, dst.data(), 40, source);
    for (const SkinVerticesFunction skin : SkinVertices)
        skin(bones, source, source, source, dst.data());
    for (const TransformSpriteVerticesFunction sprite : TransformSpriteVertices)
        sprite(source, source, m, dst.data(), 0xFFFFFFFFu);
    // The matrix array kernels take a count instead of an end pointer, so 0 is their empty range.
    // The cast merely passes the guard bytes as the destination.
    MultiplyMatrixArray4x4(bones, bones, reinterpret_cast<Matrix4x4f*>(dst.data()), 0);
    MultiplyMatrixArrayWithBase4x4(&m, bones, bones, reinterpret_cast<Matrix4x4f*>(dst.data()), 0);
    EXPECT_TRUE(GuardIntact(dst, 0));
}
