/*
 * Drives the immediate-mode renderer through a recording device and checks what reaches that
 * device. Results are read in three ways: raw vertices from the dynamic vertex buffers, the
 * recorded draws with their ranges and strides, and the argument text of the logged calls. The
 * draws are looked at after End, which closes a recording. Each test makes its own device, so no
 * state passes from one to the next.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using ImmediateVertex = struct ImmediateModeRenderer::Vertex;

// The vertices a chunk's buffer holds (mode 1: one buffer a chunk).
const ImmediateVertex* ChunkVertices(RecordingGfxDevice& device, size_t chunk)
{
    // at() turns a chunk that was never made into an exception instead of a stray read. The
    // returned pointer looks into the device's recorded bytes, so use it only while the device
    // lives.
    auto& vbo = *static_cast<GenericDynamicVBO*>(device.GetDynamicVBO());
    return reinterpret_cast<const ImmediateVertex*>(device.BufferBytes(vbo.GetVertexBuffers().at(chunk))->data());
}

struct Point
{
    float x, y, z;
};

std::vector<Point> RecordedVertices(const RecordingGfxDevice& device)
{
    std::vector<Point> points;
    for (const GfxDeviceCall& call : device.CallsOf("ImmediateVertex"))
    {
        // Zeroed first, so a call that fails to parse still adds a defined point and the number of
        // points stays equal to the number of calls.
        Point p{};
        EXPECT_EQ(std::sscanf(call.arguments.c_str(), "%f, %f, %f", &p.x, &p.y, &p.z), 3);
        points.push_back(p);
    }
    return points;
}
} // namespace

TEST(ImmediateModeRendererTests, BeginWhileRecordingIsIgnoredAndTheVertexCarriesTheCurrentAttributes)
{
    RecordingGfxDevice device;
    ImmediateModeRenderer& immediate = device.GetImmediateModeRenderer();
    immediate.Begin(kPrimitiveTriangles, nullptr);
    // Were this Begin obeyed, the topology would change to lines and the check below would fail.
    immediate.Begin(kPrimitiveLines, nullptr);
    EXPECT_EQ(immediate.GetTopology(), kPrimitiveTriangles);
    immediate.Color(0.5f, 0.25f, 0, 1);
    immediate.Normal(0, 1, 0);
    // Fills every coordinate set at once. The next call replaces set 1 alone, and set 4 lies past
    // the four sets a vertex holds, so set 3 must still read 7.
    immediate.TexCoordAll(7, 8, 9);
    immediate.TexCoord(1, 1, 2, 3);
    immediate.TexCoord(4, 9, 9, 9);
    for (int i = 0; i < 3; ++i)
        immediate.Vertex(float(i), 0, 0);
    immediate.End();
    EXPECT_FALSE(immediate.IsRecording());

    const ImmediateVertex& v = ChunkVertices(device, 0)[2];
    EXPECT_EQ(v.position[0], 2.0f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.color[1], 0.25f);
    EXPECT_EQ(v.texCoords[0][0], 7.0f);
    EXPECT_EQ(v.texCoords[1][2], 3.0f);
    EXPECT_EQ(v.texCoords[3][0], 7.0f);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 3u);
    // 12 bytes of position, 12 of normal, 16 of colour and 4 x 12 of coordinates make 88.
    EXPECT_EQ(device.draws[0].streams[0].stride, 88);
    // Position, colour, normal and four coordinates: the default bindings.
    EXPECT_EQ(device.draws[0].channels, 0x7Fu);
}

TEST(ImmediateModeRendererTests, TooFewVerticesForOnePrimitiveEndTheRecordingWithoutADraw)
{
    RecordingGfxDevice device;
    ImmediateModeRenderer& immediate = device.GetImmediateModeRenderer();
    immediate.Begin(kPrimitiveTriangles, nullptr);
    immediate.Vertex(0, 0, 0);
    immediate.Vertex(1, 0, 0);
    immediate.End();
    EXPECT_FALSE(immediate.IsRecording());
    EXPECT_TRUE(device.draws.empty());
}

TEST(ImmediateModeRendererTests, LongStripsContinueAcrossChunksAndLineStripsDoNot)
{
    struct Case
    {
        int32_t topology;
        uint32_t secondCount;
    };
    for (const Case c : {Case{kPrimitiveTriangleStrip, 234}, Case{kPrimitiveLineStrip, 232}})
    {
        SCOPED_TRACE(c.topology);
        RecordingGfxDevice device;
        ImmediateModeRenderer& immediate = device.GetImmediateModeRenderer();
        immediate.Begin(c.topology, nullptr);
        for (int i = 0; i < 1000; ++i)
            immediate.Vertex(float(i), 0, 0);
        immediate.End();
        ASSERT_EQ(device.draws.size(), 2u);
        // The first chunk takes 768 of the 1000 vertices, which leaves 232. A triangle strip
        // repeats the last two, 766 and 767, at the head of the next chunk, giving 234; a line
        // strip repeats none.
        EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 768u);
        EXPECT_EQ(device.draws[1].ranges[0].vertexCount, c.secondCount);
        EXPECT_EQ(device.draws[1].ranges[0].topology, c.topology);
        const ImmediateVertex* second = ChunkVertices(device, 1);
        if (c.topology == kPrimitiveTriangleStrip)
        {
            EXPECT_EQ(second[0].position[0], 766.0f);
            EXPECT_EQ(second[1].position[0], 767.0f);
            EXPECT_EQ(second[2].position[0], 768.0f);
        }
        else
            EXPECT_EQ(second[0].position[0], 768.0f);
    }
}

TEST(ImmediateModeRendererTests, RefusedChunkIgnoresEverythingUpToEnd)
{
    RecordingGfxDevice device;
    // Set before Begin, because the refusal is felt there: recording is already off when Begin
    // returns.
    device.bufferWritesSucceed = false;
    ImmediateModeRenderer& immediate = device.GetImmediateModeRenderer();
    immediate.Begin(kPrimitiveTriangles, nullptr);
    EXPECT_FALSE(immediate.IsRecording());
    for (int i = 0; i < 3; ++i)
        immediate.Vertex(0, 0, 0);
    immediate.End();
    EXPECT_TRUE(device.draws.empty());
}

TEST(ImmediateModeRendererTests, CubeIsTwentyFourQuadCornersAroundTheCentre)
{
    RecordingGfxDevice device;
    device.ImmediateShape(kImmediateShapeCube, 0, 0, 0, 1);
    const std::vector<std::string> names = device.CallNames({"ImmediateBegin", "ImmediateNormal", "ImmediateEnd"});
    EXPECT_EQ(names, (std::vector<std::string>{"ImmediateBegin", "ImmediateNormal", "ImmediateEnd"}));
    EXPECT_EQ(device.CallsOf("ImmediateBegin")[0].arguments, "2, null");
    EXPECT_EQ(device.CallsOf("ImmediateNormal")[0].arguments, "0, 0, 0");
    const std::vector<Point> points = RecordedVertices(device);
    ASSERT_EQ(points.size(), 24u);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[0].y, -1.0f);
    EXPECT_EQ(points[0].z, -1.0f);
    for (const Point& p : points)
        EXPECT_TRUE(std::fabs(p.x) == 1 && std::fabs(p.y) == 1 && std::fabs(p.z) == 1);
    // Six faces of four corners are the 24 vertices; each quad becomes two triangles, so 6 x 6 =
    // 36 indices.
    ASSERT_EQ(device.draws.size(), 1u);
    // Quads are drawn as triangles.
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 36u);
}

TEST(ImmediateModeRendererTests, SphereIsADodecahedronOfTrianglesAtItsCircumradius)
{
    RecordingGfxDevice device;
    device.ImmediateShape(kImmediateShapeSphere, 1, 2, 3, 1);
    EXPECT_EQ(device.CallsOf("ImmediateBegin")[0].arguments, "0, null");
    const std::vector<Point> points = RecordedVertices(device);
    // Twelve pentagons of three triangles each: 12 x 3 x 3 = 108 vertices.
    ASSERT_EQ(points.size(), 108u);
    for (const Point& p : points)
    {
        const float d = std::sqrt((p.x - 1) * (p.x - 1) + (p.y - 2) * (p.y - 2) + (p.z - 3) * (p.z - 3));
        // The table's three-digit values put the nearest vertices a hair below 1.2582.
        EXPECT_GE(d, 1.2582f - 2e-5f);
        EXPECT_LE(d, 1.2589f);
    }
    const float r = 1.258408f;
    // Centre plus radius times table entry: 1 + 1.258408 x 0.188 is about 1.2366.
    EXPECT_NEAR(points[1].x, 1 + r * 0.188f, 1e-5);
    EXPECT_NEAR(points[2].y, 2 + r * 0.357f, 1e-5);

    // Without this the second count would include the first sphere's 108 vertices. A size of zero
    // still sends all of its own.
    device.ClearCalls();
    device.ImmediateShape(kImmediateShapeSphere, 0, 0, 0, 0);
    EXPECT_EQ(RecordedVertices(device).size(), 108u);
}

TEST(ImmediateModeRendererTests, UnknownShapeLogsAndMakesNoImmediateCall)
{
    RecordingGfxDevice device;
    LogCapture log;
    // 2 is neither the cube nor the sphere, so the outer call is the only one recorded.
    device.ImmediateShape(2, 0, 0, 0, 1);
    EXPECT_EQ(device.CallNames(), (std::vector<std::string>{"ImmediateShape"}));
    EXPECT_NE(log.Text().find("Unknown ImmediateShape"), std::string::npos);
}
