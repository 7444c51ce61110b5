/*
 * Checks the byte layout and values that TransformVertices and TransformSpriteVertices write,
 * using one matrix whose results can be worked out by hand. Each test sizes a byte buffer for the
 * expected vertex, checks the returned byte count, or just the values, and then reads the output
 * back as floats by index. Those indices depend on the order of the fields, so a field added or
 * dropped shifts all that follow.
 */
#include "Runtime/Filters/Mesh/VertexTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Doubles x and then moves by (10, 20, 30), so the point (1, 2, 3) becomes (12, 22, 33).
Matrix4x4f ScaleAndMove()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.SetPosition(Vector3f(10, 20, 30));
    return m;
}

// Copying avoids reading a byte buffer through a float pointer; trailing bytes short of a whole
// float are dropped.
std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}
} // namespace

TEST(VertexTransform, KernelAndGenericLoopsWriteTheSameLayout)
{
    // Position, normal, two copied words, tangent: 48 bytes a vertex, two vertices.
    struct Source
    {
        float position[3], normal[3], copy[2], tangent[4];
    };
    const Source source[2] = {{{1, 2, 3}, {1, 1, 0}, {7, 8}, {0, 1, 0, -1}}, {{0, 0, 0}, {0, 0, 1}, {9, 10}, {1, 0, 0, 1}}};
    const Matrix4x4f m = ScaleAndMove();
    std::vector<uint8_t> kernel(2 * 48), generic(2 * 52);
    EXPECT_EQ(TransformVertices(kernel.data(), m, 2, source, 12, 32, sizeof(Source), &source[0].copy, 8, sizeof(Source), 0),
              kernel.size());
    // Asking for a colour forces the generic loop; the same fields around it.
    EXPECT_EQ(TransformVertices(generic.data(), m, 2, source, 12, 32, sizeof(Source), &source[0].copy, 8, sizeof(Source),
                                kTransformAddColor),
              2 * 56u - 8);
    const std::vector<float> k = Floats(kernel);
    // The colour takes float 6, so the copied words move from 6 to 7 and the tangent from 8 to 9.
    const std::vector<float> g = Floats(generic);
    EXPECT_EQ(k[0], 12.0f);
    EXPECT_EQ(k[1], 22.0f);
    EXPECT_EQ(k[3], 2.0f); // normal x scaled, not renormalised
    EXPECT_EQ(k[6], 7.0f);
    EXPECT_EQ(k[11], -1.0f); // tangent w kept
    for (int i : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(g[size_t(i)], k[size_t(i)]);
    // Four 0xFF bytes read as a float are a NaN, which equals nothing, so the colour is compared
    // as bytes.
    EXPECT_EQ(std::memcmp(&generic[24], "\xFF\xFF\xFF\xFF", 4), 0);
    EXPECT_EQ(g[7], 7.0f);
    EXPECT_EQ(g[9], k[8]);
}

TEST(VertexTransform, FlagsAddWhatTheSourceLacks)
{
    const float position[3] = {1, 1, 1};
    std::vector<uint8_t> out(52);
    EXPECT_EQ(TransformVertices(out.data(), ScaleAndMove(), 1, position, -1, -1, 12, nullptr, 0, 0,
                                kTransformAddNormal | kTransformAddColor | kTransformAddTexCoord | kTransformAddTangent),
              52u);
    const std::vector<float> f = Floats(out);
    EXPECT_EQ(f[0], 12.0f);
    EXPECT_EQ(f[5], 1.0f);  // 3x3 times (0, 0, 1)
    EXPECT_EQ(f[7], 0.0f);  // texture coordinate
    EXPECT_EQ(f[9], 2.0f);  // first column
    EXPECT_EQ(f[12], 1.0f); // tangent w

    const float normal[6] = {0, 0, 0, 1, 1, 0};
    std::vector<uint8_t> inverse(24);
    TransformVertices(inverse.data(), ScaleAndMove(), 1, normal, 12, -1, 24, nullptr, 0, 0,
                      kTransformInverseTransposeNormals);
    // The inverse transpose halves x where the matrix doubles it: (1, 1, 0) gives (0.5, 1, 0).
    EXPECT_FLOAT_EQ(Floats(inverse)[3], 0.5f);
    EXPECT_FLOAT_EQ(Floats(inverse)[4], 1.0f);
}

TEST(VertexTransform, SpritesTakeTheMatrixColumns)
{
    const float sprite[5] = {1, 0, 0, 0.25f, 0.75f};
    const Matrix4x4f m = ScaleAndMove();
    struct Case
    {
        bool normals, tangents;
        size_t bytes;
    };
    for (const Case& c : {Case{false, false, 24}, Case{true, false, 36}, Case{true, true, 52}, Case{false, true, 40}})
    {
        std::vector<uint8_t> out(c.bytes);
        EXPECT_EQ(TransformSpriteVertices(out.data(), m, sizeof(sprite), sprite, 0x11223344u, c.normals, c.tangents), c.bytes);
        const std::vector<float> f = Floats(out);
        EXPECT_EQ(f[0], 12.0f);
        // In floats: position 3, optional normal 3, colour 1, texture coordinate 2, optional
        // tangent 4.
        const size_t colour = c.normals ? 6 : 3;
        uint32_t word;
        std::memcpy(&word, &out[colour * 4], 4);
        EXPECT_EQ(word, 0x11223344u);
        EXPECT_EQ(f[colour + 2], 0.75f);
        if (c.normals)
        {
            EXPECT_EQ(f[5], -1.0f);
        }
        if (c.tangents)
        {
            EXPECT_EQ(f[colour + 3], 2.0f);
            EXPECT_EQ(f.back(), -1.0f);
        }
    }
}
