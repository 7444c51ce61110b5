/*
 * Draws small meshes and procedural geometry through the immediate-mode entry points and checks
 * what reached a recording device. The fixture installs that device globally and builds a mesh
 * whose sub-meshes differ in index count, so the recorded ranges show which one was drawn. Tests
 * clear the recorded calls after their own set-up, make the draw, then read back draws, matrices,
 * frame counters or captured log text. Device and capabilities are process-wide state, so the
 * fixture puts the capabilities back and detaches the device after each test.
 */
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/InternalCalls/Graphics/GLBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/GraphicsBindings.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Meshes drawn now with the active pass, procedural draws and the scripts' matrix push and pop, on
// the recording device.

namespace
{
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, not values: 0.0 and -0.0 count as different. That suits matrices that are
    // saved and put back, but not ones that are recomputed.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate({x, y, z});
    return m;
}

class ImmediateMeshDrawingTest : public MeshTest
{
protected:
    // The capabilities are copied in the initialiser list, before a test body can change them
    // through the reference GetGraphicsCaps returns.
    ImmediateMeshDrawingTest() : m_SavedCaps(GetGraphicsCaps())
    {
        SetGfxDevice(&device);
        // The meshes built here are given positions only, so the vertex channel is the only one
        // requested.
        bindings.channelMask = 1u << kShaderChannelVertex;
    }
    ~ImmediateMeshDrawingTest() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        // Runs before the device member is destroyed, so the global pointer does not outlive the
        // object it points to.
        SetGfxDevice(nullptr);
    }

    // Three sub-meshes over one quad's corners: sub-mesh i has i + 1 triangles, so a draw's index
    // count names the sub-mesh it drew.
    Mesh& MakeThreeSubMeshes()
    {
        Mesh& mesh = MakeMesh();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(positions, 4);
        mesh.SetSubMeshCount(3);
        const int32_t triangles[9] = {0, 1, 2, 0, 2, 3, 0, 1, 3};
        // Each sub-mesh takes a prefix of the same array: 3, 6 and 9 indices. The counts must stay
        // distinct multiples of three, because DrawnSubMeshes turns them back into sub-mesh
        // numbers.
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles, 3 * (i + 1), i));
        return mesh;
    }
    // The sub-meshes the recorded draws drew, from their index counts.
    std::vector<int> DrawnSubMeshes() const
    {
        // A range of 9 indices gives 9 / 3 - 1 = 2. Ranges are flattened in order, so one draw
        // with three ranges and three draws with one range each give the same list. The result
        // means something only for meshes from MakeThreeSubMeshes.
        std::vector<int> drawn;
        for (const RecordingGfxDevice::Draw& draw : device.draws)
            for (const DrawBuffersRange& range : draw.ranges)
                drawn.push_back(int(range.indexCount / 3) - 1);
        return drawn;
    }

    RecordingGfxDevice device;
    ShaderChannelBindings bindings;

private:
    GraphicsCapabilities m_SavedCaps;
};
} // namespace

TEST_F(ImmediateMeshDrawingTest, SubsetIndicesPastTheLastOrNegativeDrawTheLastSubMesh)
{
    Mesh& mesh = MakeThreeSubMeshes();
    struct Case
    {
        int32_t index;
        int expected;
    };
    // With three sub-meshes, 7 and both negative indices land on 2. Here -1 means the last
    // sub-mesh, whereas DrawMeshNow takes it as all of them.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}, {-5, 2}};
    for (const Case& c : cases)
    {
        device.ClearCalls();
        DrawMeshSubset(bindings, mesh, c.index, nullptr);
        // The braces make a one-element list holding the expected number, not a vector of that
        // length, so a second draw would also fail the comparison.
        EXPECT_EQ(DrawnSubMeshes(), std::vector<int>{c.expected}) << "index " << c.index;
        // The same clamp on buffers the caller prepared itself.
        device.ClearCalls();
        MeshDrawRecord record;
        ASSERT_TRUE(mesh.PrepareDrawBuffers(record, bindings.channelMask, nullptr));
        DrawPreparedSubMesh(record, mesh, bindings, c.index);
        EXPECT_EQ(DrawnSubMeshes(), std::vector<int>{c.expected}) << "prepared, index " << c.index;
    }
}

TEST_F(ImmediateMeshDrawingTest, DrawMeshNowDrawsEverySubMeshForMinusOneAndRestoresViewAndWorld)
{
    Mesh& mesh = MakeThreeSubMeshes();
    const Matrix4x4f view = Translation(0, 0, -5);
    const Matrix4x4f world = Translation(1, 2, 3);
    const Matrix4x4f placed = Translation(-4, 0, 0);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    // Drops the calls made by the set-up above, so the count of SetWorldMatrixAndType below covers
    // DrawMeshNow alone.
    device.ClearCalls();

    Graphics::DrawMeshNow(bindings, mesh, placed, -1);
    EXPECT_EQ(DrawnSubMeshes(), (std::vector<int>{0, 1, 2}));
    const std::vector<GfxDeviceCall> typed = device.CallsOf("SetWorldMatrixAndType");
    // One call for three sub-meshes: the placement is set once for the whole mesh, not again for
    // each sub-mesh.
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));

    // One index draws that sub-mesh alone, at the position and rotation given.
    device.ClearCalls();
    Graphics::DrawMeshNowWithMatrix(bindings, mesh, Vector3f(5, 6, 7), Quaternionf(0, 0, 0, 1), 1);
    EXPECT_EQ(DrawnSubMeshes(), std::vector<int>{1});
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
}

TEST_F(ImmediateMeshDrawingTest, ProceduralDrawsCountTheirWorkOrAreRefused)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    struct Case
    {
        bool instancing;
        bool compute;
        bool indirect;
        int32_t instances;
        int32_t buffer;
        const char* error;
        int32_t addedVertices;
    };
    // Each refused row breaks one condition: two instances without instancing, an indirect draw
    // without compute support, then buffer 0 with everything supported. A single instance passes
    // without instancing. Direct draws add vertices times instances, 6 * 2 = 12; the indirect call
    // carries no vertex count and adds 1.
    const Case cases[] = {
        {false, false, false, 1, 0, nullptr, 6},
        {false, false, false, 2, 0, "Can't do instanced Graphics.DrawProcedural", 0},
        {true, false, false, 2, 0, nullptr, 12},
        {true, false, true, 1, 3, "Can't do indirect Graphics.DrawProcedural", 0},
        {true, true, true, 1, 0, "Graphics.DrawProcedural with invalid buffer", 0},
        {true, true, true, 1, 3, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        caps.hasInstancing = c.instancing;
        caps.supportsComputeShaders = c.compute;
        device.ClearCalls();
        // Has to be a copy, since the counters move during the draw. Comparing differences also
        // keeps counts from earlier rows out of the result.
        const GfxDeviceStats before = device.GetFrameStats();
        // Created anew for each row, so an error logged by one row cannot satisfy or spoil the
        // next.
        LogCapture capture;
        if (c.indirect)
            Graphics::DrawProceduralIndirect(0, c.buffer, 16);
        else
            Graphics::DrawProcedural(0, 6, c.instances);
        const GfxDeviceStats& after = device.GetFrameStats();
        const size_t draws =
            device.CallsOf("DrawNullGeometry").size() + device.CallsOf("DrawNullGeometryIndirect").size();
        SCOPED_TRACE(testing::Message() << "instancing " << c.instancing << " compute " << c.compute << " indirect "
                                        << c.indirect << " instances " << c.instances << " buffer " << c.buffer);
        // A refused draw must leave no trace: it logs its message, records no geometry call and
        // leaves the draw and vertex counters as they were.
        if (c.error != nullptr)
        {
            EXPECT_TRUE(Contains(capture.Text(), c.error)) << capture.Text();
            EXPECT_EQ(draws, 0u);
            EXPECT_EQ(after.drawCalls, before.drawCalls);
            EXPECT_EQ(after.vertices, before.vertices);
            continue;
        }
        EXPECT_EQ(capture.Text(), "");
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(after.drawCalls - before.drawCalls, 1);
        EXPECT_EQ(after.batches - before.batches, 1);
        // Triangles and primitives are expected to grow by the same total as vertices, 12 for the
        // instanced row, not by a third of it.
        EXPECT_EQ(after.triangles - before.triangles, c.addedVertices);
        EXPECT_EQ(after.primitives - before.primitives, c.addedVertices);
        EXPECT_EQ(after.vertices - before.vertices, c.addedVertices);
    }
}

TEST_F(ImmediateMeshDrawingTest, ScriptPushAndPopPutTheDeviceMatricesBack)
{
    // Each matrix moves along a different axis, so a pop that mixed up two of them would fail the
    // comparisons.
    const Matrix4x4f view = Translation(0, 0, -3), world = Translation(1, 0, 0), projection = Translation(0, 2, 0);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    GL_PushMatrix();
    // These writes go straight to the device, so the pop has to bring back the values held at the
    // push.
    device.SetViewMatrix(Translation(9, 9, 9));
    device.SetWorldMatrix(Translation(8, 8, 8));
    device.SetProjectionMatrix(Translation(7, 7, 7));
    GL_PopMatrix();
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));
    // Depth 1 after the pop shows that push and pop balance on all three stacks; an entry left
    // behind would carry over into later users of these shared stacks.
    for (MatrixStack* stack : {&GetWorldMatrixStack(), &GetViewMatrixStack(), &GetProjectionMatrixStack()})
        EXPECT_EQ(stack->depth, 1);
}

TEST_F(ImmediateMeshDrawingTest, ScriptDrawsWithoutASetPassAreRefused)
{
    // The record of a set pass outlives a single draw, so it is cleared first; otherwise a pass
    // left by earlier code could let the draws through.
    ClearImmediateModeState();
    const ScriptingVector3 position{0, 0, 0};
    const ScriptingQuaternion rotation{0, 0, 0, 1};
    ScriptingMatrix4x4 matrix{};
    LogCapture capture;
    // Both calls pass a null mesh and still have to log the missing pass, so that check must not
    // be preceded by a silent return on the mesh.
    Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(nullptr, &position, &rotation, 0);
    Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, &matrix, 0);
    EXPECT_EQ(CountOf(capture.Text(), "DrawMesh requires material.SetPass before!"), 2u);
    EXPECT_TRUE(device.draws.empty());
}
