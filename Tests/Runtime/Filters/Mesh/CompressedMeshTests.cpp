/*
 * Checks the bit-packed vectors behind compressed meshes, then whole records decoded into meshes.
 * The vector tests pin down exact bytes and bit sizes. The mesh tests either compress a quad and
 * decode it into a second mesh, or fill a record by hand to reach layouts and damage that Compress
 * would not be asked for. A record that does not add up must log one message and leave the target
 * mesh as it was.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Reads single floats 4 bytes apart from item 0; with -1 as the last argument the whole vector
// comes back.
std::vector<float> Unpacked(const PackedBitVector& vector)
{
    std::vector<float> out(vector.m_NumItems);
    vector.UnpackFloats(out.data(), 1, 4, 0, -1);
    return out;
}
} // namespace

TEST(PackedBitVector, PacksFloatsLeastSignificantBitFirst)
{
    PackedBitVector vector;
    const float values[3] = {0.0f, 1.0f, 0.5f};
    vector.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(vector.m_Range, 1.0f);
    EXPECT_EQ(vector.m_Start, 0.0f);
    // With 2 bits, 0, 1 and 0.5 become 0, 3 and 2, as 1.5 rounds up. The byte is 0 + (3 << 2) + (2
    // << 4) = 0x2C, and the last value decodes to 2 / 3.
    EXPECT_EQ(Contents(vector.m_Data), (std::vector<uint8_t>{0x2C}));
    const std::vector<float> back = Unpacked(vector);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 1.0f);
    EXPECT_NEAR(back[2], 0.666667f, 1e-6f);

    const float same[3] = {2.0f, 2.0f, 2.0f};
    vector.PackFloats(same, 1, 4, 3, 16, false);
    // Equal values have no range, so no bits are stored and the start value alone restores them.
    EXPECT_EQ(vector.m_BitSize, 0);
    EXPECT_TRUE(vector.m_Data.empty());
    EXPECT_EQ(Unpacked(vector), (std::vector<float>{2.0f, 2.0f, 2.0f}));

    const float spread[2] = {0.0f, 3.0f};
    vector.PackFloats(spread, 1, 4, 2, 16, true);
    // With the last argument true, the bit size grows with the range: a range of 3 adds 2 bits to
    // the 16 asked for.
    EXPECT_EQ(vector.m_BitSize, 18);
}

TEST(PackedBitVector, WideItemsKeepTheirTopValue)
{
    // 24 bits and more: quantised in single precision the largest value wraps to 0.
    PackedBitVector vector;
    const float values[2] = {0.0f, 1000.0f};
    vector.PackFloats(values, 1, 4, 2, 20, true);
    EXPECT_EQ(vector.m_BitSize, 30);
    // Compared exactly on purpose. The top code, 2^30 - 1, does not fit a float and would round to
    // 2^30, whose low 30 bits are zero.
    EXPECT_EQ(Unpacked(vector)[1], 1000.0f);
}

TEST(PackedBitVector, PacksIntegers)
{
    PackedBitVector vector;
    const uint32_t values[3] = {5, 1, 0};
    vector.PackInts(values, 3);
    // The largest value, 5, sets the width. The byte is 5 + (1 << 3) = 0x0D, and the ninth bit
    // spills into a second byte.
    EXPECT_EQ(vector.m_BitSize, 3);
    EXPECT_EQ(Contents(vector.m_Data), (std::vector<uint8_t>{0x0D, 0x00}));
    uint32_t back[3];
    vector.UnpackInts(back);
    EXPECT_EQ(back[0], 5u);
    EXPECT_EQ(back[1], 1u);
    const uint32_t zeros[2] = {};
    vector.PackInts(zeros, 2);
    // A largest value of 0 needs no bits, so no data is stored.
    EXPECT_EQ(vector.m_BitSize, 0);
    EXPECT_TRUE(vector.m_Data.empty());
}

TEST_F(MeshTest, SkinWeightsQuantiseToThirtyFirsts)
{
    struct Case
    {
        BoneInfluence in;
        float expected[4];
    };
    // The parts add up to 31, with the last non-zero weight taking the remainder. 0.5 and 0.3 give
    // 15 and 9, cut down from 15.5 and 9.3, and 0.2 gets 31 - 24 = 7 although 6.2 would be cut to
    // 6.
    const Case cases[] = {
        {{{0.5f, 0.3f, 0.2f, 0.0f}, {1, 2, 3, 0}}, {15 / 31.0f, 9 / 31.0f, 7 / 31.0f, 0.0f}},
        {{{1.0f, 0.0f, 0.0f, 0.0f}, {4, 0, 0, 0}}, {1.0f, 0.0f, 0.0f, 0.0f}},
        {{{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f}},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeQuad();
        const BoneInfluence skin[4] = {c.in, c.in, c.in, c.in};
        ASSERT_TRUE(mesh.SetBoneWeights(skin, 4));
        CompressedMesh record;
        record.Compress(mesh, GetMeshCompressionSettings(1));
        Mesh& decoded = MakeMesh();
        record.Decompress(decoded);
        ASSERT_EQ(decoded.GetBoneWeights().size(), 4u);
        // Looks at the last of four equal vertices, so the decoder must have got through the three
        // before it correctly.
        const BoneInfluence& out = decoded.GetBoneWeights()[3];
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(out.weight[k], c.expected[k]) << k;
        EXPECT_EQ(out.boneIndex[0], c.in.boneIndex[0]);
        // A bone index is expected back only with a weight; a fourth weight of 0 gives index 0.
        EXPECT_EQ(out.boneIndex[3], c.in.weight[3] != 0.0f ? c.in.boneIndex[3] : 0);
    }
}

TEST_F(MeshTest, DecodesTextureCoordinateLayouts)
{
    struct Case
    {
        uint32_t uvInfo;
        uint32_t uvItems;
        int dimension0;
        int dimension1;
    };
    // The record has two vertices, so 8 floats are two sets of 2 and 4 floats are one. In 0x76 the
    // low digit 6 goes with three components and the 7 with four: 2 * (3 + 4) = 14.
    const Case cases[] = {{0, 8, 2, 2}, {0, 4, 2, 0}, {0x76, 14, 3, 4}};
    for (const Case& c : cases)
    {
        CompressedMesh record;
        const float positions[6] = {0, 0, 0, 1, 1, 1};
        // Two groups of three floats, 12 bytes apart, which make two vertices.
        record.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
        std::vector<float> uv(c.uvItems);
        for (size_t i = 0; i < uv.size(); ++i)
            uv[i] = float(i);
        record.m_UV.PackFloats(uv.data(), int(uv.size()), 0, 1, 16, true);
        record.m_UVInfo = c.uvInfo;
        Mesh& mesh = MakeMesh();
        record.Decompress(mesh);
        EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, c.dimension0);
        EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, c.dimension1);
        if (c.dimension1 != 0)
        {
            std::vector<float> second(size_t(2 * c.dimension1));
            mesh.GetUV(1, second.data(), c.dimension1);
            // The sets are stored one after the other. As the floats count up from 0, the second
            // set starts with 2 * 3 = 6 when the first has three components.
            EXPECT_NEAR(second[0], float(2 * c.dimension0), 1e-3f);
        }
    }
}

TEST_F(MeshTest, CorruptRecordsLeaveTheMeshAlone)
{
    auto positions = [](CompressedMesh& record, int items) {
        std::vector<float> values(size_t(items), 0.5f);
        // One value differs so that the range is not 0; otherwise no bits would be stored and
        // there would be nothing to cut short.
        values[0] = 0.0f;
        record.m_Vertices.PackFloats(values.data(), items, 0, 1, 16, false);
    };
    struct Case
    {
        const char* name;
        void (*damage)(CompressedMesh&);
    };
    const Case cases[] = {
        {"10 position items", [](CompressedMesh& r) {
             // Ten floats do not divide into vertices of three.
             std::vector<float> v(10, 1.0f);
             v[0] = 0.0f;
             r.m_Vertices.PackFloats(v.data(), 10, 0, 1, 16, false);
         }},
        {"6 normal items for 2 vertices", [](CompressedMesh& r) {
             // Two vertices need four floats, as a normal stores two components and a sign.
             const float n[6] = {0, 1, 0, 1, 0, 1};
             r.m_Normals.PackFloats(n, 6, 0, 1, 8, false);
             const uint32_t signs[2] = {1, 1};
             r.m_NormalSigns.PackInts(signs, 2);
         }},
        {"short texture coordinates", [](CompressedMesh& r) {
             // Three floats cannot give both vertices a full coordinate.
             const float uv[3] = {0, 1, 2};
             r.m_UV.PackFloats(uv, 3, 0, 1, 8, false);
             r.m_UVInfo = 0x5;
         }},
        {"short bits", [](CompressedMesh& r) { r.m_Vertices.m_Data.resize(3); }},
        {"weights for more vertices", [](CompressedMesh& r) {
             // The value 31 is a full weight, so these describe three vertices where the positions
             // give two.
             const uint32_t w[3] = {31, 31, 31};
             r.m_Weights.PackInts(w, 3);
             const uint32_t b[3] = {0, 0, 0};
             r.m_BoneIndices.PackInts(b, 3);
         }},
        {"weights without bone indices", [](CompressedMesh& r) {
             // The weights fit the two vertices here, but nothing says which bones they belong to.
             const uint32_t w[2] = {31, 31};
             r.m_Weights.PackInts(w, 2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedMesh record;
        // Two valid vertices go in first, and the damage then changes or adds to them.
        positions(record, 6);
        c.damage(record);
        Mesh& mesh = MakeQuad();
        LogCapture log;
        record.Decompress(mesh);
        EXPECT_EQ(CountOf(log.Text(), "Corrupt compressed mesh"), 1u);
        // The quad has four vertices and the record two, so a partly applied record would change
        // this count.
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
        EXPECT_EQ(mesh.GetSharedData().indexBuffer.size(), 12u);
    }
}

TEST_F(MeshTest, NormalsAndColoursRebuildOnDecode)
{
    Mesh& mesh = MakeQuad();
    // The first two normals differ only in the sign of z, which has to be stored separately from x
    // and y.
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, Normalize(Vector3f(1, 1, 1))};
    mesh.SetNormals(normals, 4);
    const ColorRGBAf bright[4] = {{1.5f, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    mesh.SetColors(bright, 4);
    CompressedMesh record;
    record.Compress(mesh, GetMeshCompressionSettings(1));
    Mesh& decoded = MakeMesh();
    record.Decompress(decoded);
    Vector3f back[4];
    decoded.GetNormals(back);
    EXPECT_NEAR(back[0].z, 1.0f, 1e-2f);
    EXPECT_NEAR(back[1].z, -1.0f, 1e-2f);
    // z exactly 0 stores the sign 0 and decodes as -0.
    EXPECT_TRUE(std::signbit(back[2].z));
    // The diagonal normal has three equal components, about 0.577, so it also covers a z that is
    // neither 0 nor 1.
    EXPECT_NEAR(back[3].y, normals[3].y, 1e-2f);
    // A component above 1 keeps the colours in floats.
    EXPECT_EQ(decoded.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    ColorRGBAf colors[4];
    decoded.GetColors(colors);
    // Clamping to 1, as a byte format would need, fails this check.
    EXPECT_NEAR(colors[0].r, 1.5f, 1e-2f);
}
