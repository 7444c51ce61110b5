#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class MeshIntermediateRendererTest : public MeshTest
{
protected:
    MeshIntermediateRendererTest()
    {
        SetGfxDevice(&device);
        matrix.SetIdentity();
        matrix.Get(0, 3) = 10.0f;
    }
    ~MeshIntermediateRendererTest() override
    {
        GetRendererScene().ClearIntermediateRenderers();
        // Nodes without a material make the internal default one; it goes with the test.
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        SetGfxDevice(nullptr);
    }

    // The quad as sub-mesh 0 and its first triangle again as sub-mesh 1.
    Mesh& MakeTwoSubMeshes()
    {
        Mesh& mesh = MakeQuad();
        mesh.SetSubMeshCount(2);
        const int32_t triangle[3] = {0, 1, 2};
        EXPECT_TRUE(mesh.SetTrianglesFromScript(triangle, 3, 1));
        return mesh;
    }
    MeshIntermediateRenderer* Make(Mesh* mesh, int32_t subset, Camera* camera = nullptr)
    {
        MeshIntermediateRenderer* renderer = CreateMeshIntermediateRenderer(matrix, mesh, PPtr<Mirel::Material>(), 4,
                                                                            kShadowCastingOn, true, subset, camera);
        EXPECT_NE(renderer, nullptr);
        return renderer;
    }

    RecordingGfxDevice device;
    Matrix4x4f matrix;
};

TEST_F(MeshIntermediateRendererTest, ASubsetOutsideTheMeshBecomesZero)
{
    Mesh& mesh = MakeTwoSubMeshes();
    struct Case
    {
        int32_t given;
        int32_t expected;
    };
    for (const Case& c : {Case{5, 0}, {2, 0}, {-1, 0}, {1, 1}, {0, 0}})
    {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Make(&mesh, c.given)->GetSubsetIndex(0), c.expected);
    }
    EXPECT_EQ(Make(nullptr, 3)->GetSubsetIndex(0), 0);
}

// The renderer takes the mesh's local bounds through its matrix (none without a mesh) and joins
// the camera's list when given one, else the scene's shared list.
TEST_F(MeshIntermediateRendererTest, TakesTheMeshBoundsAndJoinsTheListItIsGiven)
{
    Mesh& mesh = MakeQuad();
    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    IntermediateRendererList& shared = GetRendererScene().GetIntermediateRenderers();
    const uint32_t sharedBefore = shared.GetCount();

    MeshIntermediateRenderer* own = Make(&mesh, 0, &camera);
    ASSERT_EQ(camera.GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetNodes()[0].renderer, own);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetNodes()[0].layer, 4);
    EXPECT_EQ(shared.GetCount(), sharedBefore);
    AABB bounds;
    own->GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(10.5f, 0.5f, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0.5f, 0.5f, 0));

    MeshIntermediateRenderer* none = Make(nullptr, 0);
    EXPECT_EQ(shared.GetCount(), sharedBefore + 1);
    none->GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    EXPECT_FALSE(none->CanBatch());

    // The camera's list goes with the camera; the pool gets its renderer back.
    const uint32_t live = MeshIntermediateRenderer::GetPool().GetLiveCount();
    DestroyObjectHighLevel(&cameraObject);
    EXPECT_EQ(MeshIntermediateRenderer::GetPool().GetLiveCount(), live - 1);
    EXPECT_TRUE(mesh.GetIntermediateUsers().IsEmpty());
}

// A mesh with pending changes is uploaded before its node is made; the node is a mesh renderer's
// with the renderer's sub-set and one material entry. Once the mesh is destroyed the renderer has
// nothing to draw and gives no node.
TEST_F(MeshIntermediateRendererTest, AMeshDestroyedBeforeCullingGivesNoNode)
{
    Mesh& mesh = MakeTwoSubMeshes();
    MeshIntermediateRenderer* renderer = Make(&mesh, 1);
    EXPECT_EQ(mesh.GetIntermediateUsers().GetCount(), 1u);
    EXPECT_TRUE(renderer->CanBatch());
    ASSERT_NE(mesh.GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged), 0);

    RenderNodeQueue queue;
    ASSERT_EQ(renderer->AddToRenderNodeQueue(queue, 2, 0, -1), 0);
    EXPECT_EQ(mesh.GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged), 0) << "uploaded";
    const RenderNode& node = queue.nodes[0];
    EXPECT_EQ(node.nodeType, kRenderNodeMeshRenderer);
    EXPECT_EQ(node.listIndex, 2);
    EXPECT_NE(node.flags & kRenderNodeCanBatch, 0);
    ASSERT_EQ(node.materialCount, 1);
    EXPECT_EQ(queue.GetSubsetIndices(node)[0], 1);
    EXPECT_EQ(queue.GetMaterials(node)[0].tagValue, -1) << "no material: the default one";
    EXPECT_EQ(node.worldMatrix.Get(0, 3), 10.0f);
    // The mesh renderers' node: the mesh's shared records, held, and their routines.
    const MeshRenderData* data = queue.GetMeshData(node);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mesh, &mesh.GetSharedData());
    EXPECT_EQ(data->rendering, mesh.GetSharedRenderingData());
    EXPECT_EQ(data->instanceID, mesh.GetInstanceID());
    EXPECT_EQ(data->rendering->GetRefCount(), 2);
    EXPECT_EQ(node.renderCallback, &DrawMeshRenderNode);
    EXPECT_EQ(node.renderBatchCallback, &DrawMeshNodeBatch);
    EXPECT_EQ(node.cleanupCallback, &CleanupMeshRenderNode);

    // Bounds changes keep the renderer; the mesh going leaves it with nothing.
    mesh.RecalculateBounds();
    EXPECT_EQ(renderer->GetMesh(), &mesh);
    Destroy(mesh);
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_FALSE(renderer->CanBatch());
    EXPECT_FALSE(renderer->GetUserNode().IsInList());
    EXPECT_EQ(renderer->AddToRenderNodeQueue(queue, 2, 1, -1), -1);
    EXPECT_EQ(queue.count, 1u);
    device.ClearCalls();
    renderer->Render(0, ShaderChannelBindings());
    EXPECT_TRUE(device.calls.empty());
}

// The draw: the renderer's custom properties, then its own sub-mesh of the mesh, whatever sub-set
// the caller names.
TEST_F(MeshIntermediateRendererTest, DrawsItsSubMeshWithItsProperties)
{
    Mesh& mesh = MakeTwoSubMeshes();
    MeshIntermediateRenderer* renderer = Make(&mesh, 1);
    ShaderPropertySheet* block = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
    block->SetFloat(9001, false, 3.0f);
    block->ComputeHash();
    renderer->SetPropertyBlock(*block);
    block->Release();

    ShaderChannelBindings bindings;
    bindings.channelMask = 1;
    device.ClearCalls();
    renderer->Render(0, bindings);
    const std::vector<std::string> names = device.CallNames({"SetShaderProperties", "DrawBuffers"});
    EXPECT_EQ(names, (std::vector<std::string>{"SetShaderProperties", "DrawBuffers"}));
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].firstIndexByte, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 3u);
    EXPECT_EQ(device.draws[0].channels, 1u);

    // Its node draws the same range under the renderer's matrix.
    RenderNodeQueue queue;
    ASSERT_EQ(renderer->AddToRenderNodeQueue(queue, -1, -1, -1), 0);
    device.ClearCalls();
    queue.nodes[0].renderCallback(queue, 0, bindings, queue.GetSubsetIndices(queue.nodes[0])[0]);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].firstIndexByte, mesh.GetSubMesh(1).firstByte);
    const std::vector<GfxDeviceCall> world = device.CallsOf("SetWorldMatrixAndType");
    ASSERT_EQ(world.size(), 1u);
    EXPECT_NE(world[0].arguments.find("10"), std::string::npos) << world[0].arguments;
}
} // namespace
