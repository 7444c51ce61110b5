// One terrain of 10,000 trees and one grass layer culled and queued for a camera moving one unit a
// frame (mesh trees near, billboard leaves far, grass patches around the camera), against
// submitting every tree as a mesh in the same run. The counters "queued_ours" and
// "queued_reference" give the renderers queued or listed for culling per frame, "mesh_trees" and
// "billboard_draws" the tree renderers' share of ours.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/DetailRenderer.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

namespace
{
// Builds a terrain database, a tree prefab, a grass layer and a camera once, then times two ways
// of queueing them on each frame. Both sides fill the same intermediate renderer list, the one
// kept for the camera, so each must empty it before the other starts. Near trees come back as
// scene nodes instead of list entries and are added to the count by hand. Tree positions are
// stored as fractions of the terrain's side, and the constant below turns them into world units.
constexpr float kSide = 1000.0f;

void CullTreesAndGrass(benchmark::State& state)
{
    StartEngineClasses();
    RecordingGfxDevice device;
    // With recording off, the cost of keeping device calls stays out of the timings.
    device.recording = false;
    SetGfxDevice(&device);
    MeshIntermediateRenderer::GetPool().Start();
    // The billboards' shader, standing in without programs as the default shader: enough for the
    // billboard material, so that the billboards are queued as in the player.
    auto* mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGlobalManager(kManagerScriptMapper, mapper);
    auto* billboardShader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    billboardShader->SetScriptAndParse(
        R"(Shader "Hidden/TerrainEngine/BillboardTree" { Properties { _MainTex ("Atlas", 2D) = "white" {} } SubShader { Pass { } } })");
    mapper->AddShader(*billboardShader, core::string("Hidden/TerrainEngine/BillboardTree"));

    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    data->SetHeightmapResolution(129, 129);
    data->SetSize(Vector3f(kSide, 50.0f, kSide));
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(4);
    const Vector3f corners[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 6, 0)};
    mesh->SetVertices(corners, 3);
    const int32_t triangle[3] = {0, 1, 2};
    mesh->SetTrianglesFromScript(triangle, 3, 0);
    mesh->RecalculateBounds();
    Mirel::Material* material = Mirel::Material::Create();
    GameObject& prefab = CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    // The prefab uses the same mesh and material that the reference loop submits, so both sides
    // handle the same tree.
    prefab.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    prefab.QueryComponent<Renderer>()->SetMaterialCount(1);
    prefab.QueryComponent<Renderer>()->SetMaterialAt(PPtr<Mirel::Material>(material->GetInstanceID()), 0);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(prefab.GetInstanceID()), 1.0f});
    uint32_t seed = 17;
    // The unsigned product wraps modulo 2^32. The top 24 bits divided by 2^24 give a value from 0
    // up to but not including 1, which a float holds exactly. From seed 17 the first state is
    // 1042201148, shifted to 4071098, which gives about 0.2427. The fixed seed repeats the same
    // sequence on every run.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int32_t i = 0; i < 10000; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(next(), 0.0f, next());
        tree.widthScale = tree.heightScale = 1.0f;
        tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        trees.GetInstances().push_back(tree);
    }
    // Runs after the prototype, its prefab's mesh and material and all instances are in place, and
    // before the tree renderer is built on this database.
    trees.RefreshPrototypes();
    auto* grass = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    grass->ResetToDefaults();
    grass->ResizeChecked(4, 4, 5, false);
    DetailDatabase& details = data->GetDetailDatabase();
    DetailPrototype blade;
    blade.prototypeTexture = PPtr<Texture2D>(grass->GetInstanceID());
    details.GetDetailPrototypes().push_back(blade);
    // Must come before the loop, which fills the patches that exist at that point. The 64 entries
    // per patch are 8 by 8 cells with 2 objects each, and layer 0 is the blade prototype added
    // above.
    details.SetResolution(32, 8);
    for (DetailPatch& patch : details.GetPatches())
    {
        patch.layerIndices = {0};
        patch.numberOfObjects.assign(64, 2);
    }

    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    // The terrain's diagonal is about 1414 units, so the far plane cuts off no tree wherever the
    // camera stands on its path.
    camera.SetFarClipPlane(3000.0f);
    TreeRenderer ours(trees, Vector3f(0, 0, 0));
    DetailRenderer grassRenderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    const dynamic_array<Light*> lights(kMemTempAlloc);
    IntermediateRendererList& list = GetIntermediateRendererListFor(&camera);
    Vector3f position(100.0f, 10.0f, 100.0f);
    // Kept outside the loop because clear() leaves a vector's capacity in place, so later frames
    // can reuse the storage. The last frame's size is also read for a counter after the loop.
    std::vector<SceneNode> meshTrees;
    std::vector<AABB> meshTreeBounds;
    // These are overwritten every frame, so the reported counters describe the last frame, not an
    // average.
    uint32_t oursQueued = 0;
    uint32_t billboardDraws = 0;
    uint32_t referenceQueued = 0;
    {
        BenchmarkComparison comparison(state, {.ours = "culled", .reference = "all_meshes", .unitsPerRound = 1});
        for (auto _ : state)
        {
            position.x += 1.0f;
            // x runs from 100 to 900 and the step to 901 goes back to 100, a cycle of 801 frames
            // that keeps the camera over the terrain.
            if (position.x > 900.0f)
                position.x = 100.0f;
            // The move is outside both timed lambdas, and both sides see the same camera position.
            cameraObject.GetTransform().SetPosition(position);
            comparison.TimeOurs([&] {
                ours.Render(camera, lights, 0, 2000.0f, 50.0f, 5.0f);
                // Read before the grass is queued into the same list, since afterwards the
                // billboards could no longer be told apart from the patches.
                billboardDraws = list.GetCount();
                meshTrees.clear();
                meshTreeBounds.clear();
                ours.CollectTreeRenderers(meshTrees, meshTreeBounds);
                grassRenderer.Render(camera, 0, true, 80.0f, 1.0f);
                oursQueued = list.GetCount() + uint32_t(meshTrees.size());
                // Without this the reference's count would include our entries. Each side pays for
                // its own clearing inside its timed part.
                list.Clear(0);
            });
            comparison.TimeReference([&] {
                Matrix4x4f matrix;
                for (const TreeInstance& tree : trees.GetInstances())
                {
                    // A stored x of 0.25 becomes 250 units. The height is fixed at 0, as it is in
                    // the instances.
                    matrix.SetTranslate(Vector3f(tree.position.x * kSide, 0.0f, tree.position.z * kSide));
                    CreateMeshIntermediateRenderer(matrix, mesh, PPtr<Mirel::Material>(material->GetInstanceID()), 0,
                                                   kShadowCastingOn, true, 0, &camera);
                }
                referenceQueued = list.GetCount();
                list.Clear(0);
            });
        }
        comparison.Report();
    }
    state.counters["queued_ours"] = double(oursQueued);
    state.counters["mesh_trees"] = double(meshTrees.size());
    state.counters["billboard_draws"] = double(billboardDraws);
    state.counters["queued_reference"] = double(referenceQueued);
    DestroyObjectHighLevel(&cameraObject);
    DestroyObjectHighLevel(&prefab);
    data->CleanupBeforeDestroy();
    DestroySingleObject(data);
    DestroySingleObject(mesh);
    DestroySingleObject(material);
    DestroySingleObject(grass);
    // The manager table must let go of the mapper before it is destroyed, or it would keep a
    // dangling pointer.
    SetGlobalManager(kManagerScriptMapper, nullptr);
    DestroySingleObject(mapper);
    DestroySingleObject(billboardShader);
    MeshIntermediateRenderer::GetPool().Stop();
    // The device is a local of this function, so the global pointer has to be reset before it goes
    // out of scope.
    SetGfxDevice(nullptr);
}
BENCHMARK(CullTreesAndGrass)->Unit(benchmark::kMillisecond);
} // namespace
