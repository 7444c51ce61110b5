/*
 * Checks billboard drawing from the camera values given to shaders through to the index and vertex
 * bytes that reach the device. The fixture installs a recording device and makes small kinds of
 * card; the batch tests then begin, fill and flush the fixture's holder. What a flush wrote is
 * read back from the buffers of the recorded draws, so those checks see the final bytes and not
 * the queue. Corners and cards are placed at their own ordinals, so one coordinate tells where a
 * vertex came from.
 */
#include "Runtime/Camera/Renderers/BillboardRendering.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Rows 0 and 2 take the given vectors in their first three columns and row 1 is zeroed there; the
// fourth row and column stay as in the identity. Reading the vectors by index from x needs x, y
// and z to lie next to each other.
Matrix4x4f WithRows(const Vector3f& row0, const Vector3f& row2)
{
    Matrix4x4f m = Matrix4x4f::Identity();
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = (&row0.x)[c];
        m.Get(1, c) = 0.0f;
        m.Get(2, c) = (&row2.x)[c];
    }
    return m;
}

BuiltinShaderParamValues::Vector4 Builtin(const BuiltinShaderParamValues& values, const char* name)
{
    // The name must be one FindVectorParam knows, because its result indexes the array directly.
    return values.vectors[FindVectorParam(name)];
}

class BillboardTest : public MeshTest
{
protected:
    BillboardTest() { SetGfxDevice(&device); }
    ~BillboardTest() override
    {
        // The kinds are released while the device is still installed; the members device and
        // holder are destroyed only after this body.
        for (BillboardData* data : m_Kinds)
            data->Release();
        SetGfxDevice(nullptr);
    }

    // A kind of vertexCount corners and the given per-billboard indices.
    BillboardData& MakeKind(uint32_t vertexCount, std::vector<uint16_t> indices)
    {
        BillboardData* data = MIREL_NEW(BillboardData, kMemTerrain, kMemTerrain);
        // Corner v lies at (v, -v), for example corner 2 at (2, -2), so x alone identifies it in a
        // written vertex.
        for (uint32_t v = 0; v < vertexCount; ++v)
            data->vertices.push_back(Vector2f(float(v), -float(v)));
        for (uint16_t i : indices)
            data->indices.push_back(i);
        data->imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 0.5f, 0.5f));
        // The fixture holds the reference made here until its destructor. The list stores
        // pointers, so the returned kind stays valid when later ones are added.
        m_Kinds.push_back(data);
        return *data;
    }

    struct DrawnGroup
    {
        std::vector<uint16_t> indices;
        std::vector<BillboardVertex> vertices;
    };
    // Reads back only the first range and stream 0. The index start is a byte offset while the
    // vertex start is a count scaled by the stride, so both results begin at this draw's own first
    // element, whatever lies before it in the buffers.
    DrawnGroup Drawn(const RecordingGfxDevice::Draw& draw)
    {
        DrawnGroup out;
        const DrawBuffersRange& range = draw.ranges[0];
        const std::vector<uint8_t>* indexBytes = device.BufferBytes(draw.indexBuffer);
        out.indices.resize(range.indexCount);
        std::memcpy(out.indices.data(), indexBytes->data() + range.firstIndexByte, range.indexCount * 2);
        const std::vector<uint8_t>* vertexBytes = device.BufferBytes(draw.streams[0].buffer);
        out.vertices.resize(range.vertexCount);
        std::memcpy(out.vertices.data(),
                    vertexBytes->data() + size_t(range.baseVertex + range.firstVertex) * kBillboardVertexStride,
                    range.vertexCount * kBillboardVertexStride);
        return out;
    }

    ShaderChannelBindings Pass() const
    {
        ShaderChannelBindings pass;
        pass.channelMask = kBillboardChannelMask;
        return pass;
    }

    RecordingGfxDevice device;
    BillboardBatchHolder holder;

private:
    std::vector<BillboardData*> m_Kinds;
};
} // namespace

TEST_F(BillboardTest, CameraBasisComesFromTheViewRowsWithANonNegativeAngle)
{
    struct Case
    {
        Vector3f row0, row2;
        Vector3f tangent, normal;
        float angle;
    };
    const float pi = 3.14159265f;
    // In each case the expected normal is (t.z, 0, -t.x) for tangent t, and the angle is that of
    // (normal.x, normal.z) from +x. A normal of (0, 0, -1) has the arctangent -pi/2, so a full
    // turn is added to give 3 * pi / 2.
    const Case cases[] = {
        // Looking along -x: the card turns to face along x.
        {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f},
        {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, pi},
        {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, pi / 2},
        {{-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}, 3 * pi / 2},
        // Straight down and straight up: the tangent is the first row.
        {{1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 3 * pi / 2},
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet keywords;
        BuiltinShaderParamValues values;
        SetBillboardCameraParams(keywords, values, true, WithRows(c.row0, c.row2), Vector3f(1, 2, 3));
        const auto tangent = Builtin(values, "mirel_BillboardTangent");
        const auto normal = Builtin(values, "mirel_BillboardNormal");
        const auto params = Builtin(values, "mirel_BillboardCameraParams");
        EXPECT_NEAR(tangent.x, c.tangent.x, 1e-6f);
        EXPECT_NEAR(tangent.y, c.tangent.y, 1e-6f);
        EXPECT_NEAR(tangent.z, c.tangent.z, 1e-6f);
        EXPECT_NEAR(normal.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(normal.z, c.normal.z, 1e-6f);
        EXPECT_EQ(normal.w, 0.0f);
        EXPECT_NEAR(params.w, c.angle, 1e-5f);
        // Where 0 is expected, the tolerance above would accept a value just below it; this check
        // does not.
        EXPECT_GE(params.w, 0.0f);
        EXPECT_EQ(params.x, 1.0f);
        EXPECT_EQ(params.z, 3.0f);
        EXPECT_TRUE(keywords.IsEnabled(GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
        // The keyword is still on from the first call, so passing false has to switch it off, not
        // just leave it alone.
        SetBillboardCameraParams(keywords, values, false, WithRows(c.row0, c.row2), Vector3f(1, 2, 3));
        EXPECT_FALSE(keywords.IsEnabled(GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
    }
}

TEST_F(BillboardTest, SavedStateRestoresOnlyWhatASetChanged)
{
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    const int32_t keyword = GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    SetBillboardCameraParams(keywords, values, false, WithRows({0, 0, -1}, {1, 0, 0}), Vector3f(5, 6, 7));
    const auto before = Builtin(values, "mirel_BillboardCameraParams");
    {
        SavedBillboardState saved(keywords, values);
        // Changes both the keyword and the position, so Restore has two things to put back: the
        // keyword to off and x from 9 to 5.
        saved.Set(true, Matrix4x4f::Identity(), Vector3f(9, 9, 9));
        EXPECT_TRUE(keywords.IsEnabled(keyword));
        saved.Restore();
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_EQ(Builtin(values, "mirel_BillboardCameraParams").x, before.x);
    // Without a Set, what others wrote meanwhile stays.
    SavedBillboardState untouched(keywords, values);
    // Enabled after the state was saved: a Restore that wrote the saved state back regardless
    // would switch it off again.
    keywords.Enable(keyword);
    untouched.Restore();
    EXPECT_TRUE(keywords.IsEnabled(keyword));
}

TEST_F(BillboardTest, ShaderPropertiesHoldTheCountItsInverseTurnSizeAndRectangles)
{
    BillboardData& kind = MakeKind(4, {0, 1, 2, 0, 2, 3});
    kind.size[0] = 2.0f;
    kind.size[1] = 3.0f;
    kind.size[2] = 0.5f;
    kind.imageTexCoords.push_back(Vector4f(0.5f, 0.0f, 0.5f, 0.5f));
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetBillboardShaderProperties(sheet, kind);
    const auto vector = [&](const char* name) { return sheet.GetVector(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID(name))); };
    EXPECT_EQ(vector("mirel_BillboardInfo").x, 2.0f);
    // Images per radian: 2 / 6.2831855 is about 0.318, so an angle of pi multiplies to 1, half way
    // round the two images.
    EXPECT_FLOAT_EQ(vector("mirel_BillboardInfo").y, 2.0f / 6.2831855f);
    EXPECT_EQ(vector("mirel_BillboardSize").y, 3.0f);
    EXPECT_EQ(vector("mirel_BillboardSize").w, 0.0f);
    // The second rectangle starts at 0.5 and the one from MakeKind at 0, so a mix-up of the two
    // would show.
    EXPECT_EQ(vector("mirel_BillboardImageTexCoords1").x, 0.5f);
    // A negative index means not found: with two rectangles, nothing is set under number 2.
    EXPECT_LT(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("mirel_BillboardImageTexCoords2")), 0);
}

TEST_F(BillboardTest, GeometryOffsetsEveryIndexOfOddAndEvenCountsFromTheGroupsFirstInstance)
{
    struct Case
    {
        uint32_t vertices;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {{4, {0, 1, 2, 0, 2, 3}}, {3, {0, 1, 2}}, {5, {0, 1, 2, 2, 3, 4, 4}}};
    for (const Case& c : cases)
    {
        BillboardData& kind = MakeKind(c.vertices, c.indices);
        std::vector<BillboardInstance> instances;
        for (int i = 0; i < 4; ++i)
            instances.push_back({&kind, Vector3f(float(i), 0, 0), {1.0f, 2.0f, 0.25f, 0.0f}});
        const uint32_t count = uint32_t(c.indices.size());
        // The filler is far above the largest expected index, 2 * 5 + 4 = 14, so an index that was
        // never written fails the comparison.
        std::vector<uint16_t> indices(2 * count, 0xEEEE);
        std::vector<BillboardVertex> vertices(2 * c.vertices);
        // Instances 2 and 3 of a group starting at instance 1.
        FillBillboardGeometry(vertices.data(), indices.data(), kind, instances.data(), 1, 2, 4);
        // Output starts at the front of the arrays, but the indices count from the group's first
        // instance, 1. With 4 corners, instance 2 gets 4, 5, 6, 4, 6, 7 and instance 3 gets 8, 9,
        // 10, 8, 10, 11.
        for (uint32_t k = 0; k < 2; ++k)
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_EQ(indices[k * count + i], uint16_t((k + 1) * c.vertices + c.indices[i]))
                    << count << " indices, instance " << k << ", index " << i;
        EXPECT_EQ(vertices[c.vertices].position.x, 3.0f);
        EXPECT_EQ(vertices[1].corner.x, 1.0f);
        EXPECT_EQ(vertices[1].params[2], 0.25f);
    }
}

TEST_F(BillboardTest, TwoKindsDrawTwiceEachFromIndexZeroAndTheHolderEmpties)
{
    BillboardData& quads = MakeKind(4, {0, 1, 2, 0, 2, 3});
    BillboardData& triangles = MakeKind(3, {0, 1, 2});
    // The 2 is no upper limit: all six cards below are accepted.
    BeginBillboardBatch(holder, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(AddBillboard(holder, i % 2 == 0 ? &quads : &triangles, Vector3f(float(i), 0, 0), 1, 1, 0, 0));
    // Nothing is queued for a card without area.
    EXPECT_FALSE(AddBillboard(holder, &quads, Vector3f(0, 0, 0), 0.0f, 1.0f, 0, 0));
    EXPECT_FALSE(AddBillboard(holder, &quads, Vector3f(0, 0, 0), 1.0f, -1.0f, 0, 0));
    EXPECT_EQ(holder.batch->instances.size(), 6u);
    FlushBillboardBatch(holder, Pass());
    EXPECT_EQ(holder.batch, nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    const DrawnGroup first = Drawn(device.draws[0]);
    const DrawnGroup second = Drawn(device.draws[1]);
    // Three quads of 6 indices make 18 and three triangles make 9. The highest indices are 2 * 4 +
    // 3 = 11 and 2 * 3 + 2 = 8, each counted from its own group's first vertex.
    ASSERT_EQ(first.indices.size(), 18u);
    ASSERT_EQ(second.indices.size(), 9u);
    EXPECT_EQ(first.indices[0], 0u);
    EXPECT_EQ(first.indices[17], 11u);
    EXPECT_EQ(second.indices[0], 0u);
    EXPECT_EQ(second.indices[8], 8u);
    // The first group keeps its queued order; the swaps that gathered it moved the rest.
    EXPECT_EQ(first.vertices[4].position.x, 2.0f);
    EXPECT_EQ(first.vertices[8].position.x, 4.0f);
    // Queued as 0 1 2 3 4 5 with the quads even. Swapping 2 with 1 gives 0 2 1 3 4 5, then
    // swapping 4 with 1 gives 0 2 4 3 1 5, which leaves the triangles as 3, 1, 5.
    EXPECT_EQ(second.vertices[0].position.x, 3.0f);
    EXPECT_EQ(second.vertices[3].position.x, 1.0f);
    EXPECT_EQ(second.vertices[6].position.x, 5.0f);

    // An empty batch draws nothing and the holder stays empty.
    BeginBillboardBatch(holder, 0);
    FlushBillboardBatch(holder, Pass());
    EXPECT_EQ(holder.batch, nullptr);
    EXPECT_EQ(device.draws.size(), 2u);
    // Nor is an area-less card drawn alone.
    DrawBillboard(Pass(), quads, 0.0f, 1.0f, 0, 0);
    EXPECT_EQ(device.draws.size(), 2u);
    DrawBillboard(Pass(), quads, 1.0f, 1.0f, 0, 0);
    EXPECT_EQ(device.draws.size(), 3u);
}

TEST_F(BillboardTest, AGroupIsCutBeforeItsVerticesPassSixteenBitIndices)
{
    // 20,000 cards of 4 corners: 80,000 vertices, more than 16-bit indices reach from one base.
    BillboardData& quads = MakeKind(4, {0, 1, 2, 0, 2, 3});
    // 16384 cards of 4 corners fill exactly 65536 vertices, numbered 0 to 65535. With one corner
    // the limit is 65535, one less than that division would give.
    EXPECT_EQ(GetBillboardGroupLimit(4), 16384u);
    EXPECT_EQ(GetBillboardGroupLimit(1), 65535u);
    BeginBillboardBatch(holder, 20000);
    for (int i = 0; i < 20000; ++i)
        AddBillboard(holder, &quads, Vector3f(float(i), 0, 0), 1, 1, 0, 0);
    FlushBillboardBatch(holder, Pass());
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 65536u);
    EXPECT_EQ(device.draws[1].ranges[0].vertexCount, (20000u - 16384u) * 4u);
    for (const RecordingGfxDevice::Draw& draw : device.draws)
    {
        const DrawnGroup group = Drawn(draw);
        // Both draws start again at index 0, and the last index is one less than the vertex count:
        // 65535 for the first and 3616 * 4 - 1 = 14463 for the second.
        EXPECT_EQ(group.indices.front(), 0u);
        EXPECT_EQ(group.indices.back(), uint16_t(draw.ranges[0].vertexCount - 1));
    }
    // The second draw goes on with card 16384, so none is lost or repeated at the cut.
    EXPECT_EQ(Drawn(device.draws[1]).vertices[0].position.x, 16384.0f);
}
