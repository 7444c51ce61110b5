#pragma once

#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <initializer_list>

// The combining kit suites' fixture: source objects over small strip meshes, one material, and an
// atlas result mapping it onto the whole texture (or a set rectangle).
namespace merge_test
{
using Mirel::ScriptRuntime::Ref;
using MirelEngine::Vector3;

class MergeTest : public framework_test::FrameworkTest
{
public:
    // A mesh of `vertices` vertices on the x axis (vertex i at (i, 0, 0)), uvs (i / n, i % 2)
    // unless `withUvs` is off, normals (0, 0, -1) and tangents (1, 0, 0, 1) unless off, and one
    // triangle per three vertices.
    static Ref<MirelEngine::Mesh> StripMesh(int32_t vertices, bool withUvs = true, bool withNormals = true,
                                            bool withTangents = true);

protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override;
    void TearDown() override;

    // An object showing the mesh with the fixture's material through a filter and a renderer.
    Ref<MirelEngine::GameObject> Source(const Ref<MirelEngine::Mesh>& mesh, const char* name = "Source",
                                        Vector3 position = Vector3{0, 0, 0});
    Ref<MirelEngine::GameObject> Source(int32_t vertices, const char* name = "Source")
    {
        return Source(StripMesh(vertices), name);
    }
    // A merger over the fixture's atlas result (warnings shown).
    Ref<Kits::MeshCombining::SingleMeshMerger> Merger();
    static Ref<Kits::MeshCombining::MeshMergerBase::GameObjectArray> Objects(
        std::initializer_list<Ref<MirelEngine::GameObject>> objects);
    static Ref<Kits::MeshCombining::MeshMergerBase::IdArray> Ids(std::initializer_list<Ref<MirelEngine::GameObject>> objects);
    // An asset with the fixture's material at the rectangle.
    Ref<Kits::MeshCombining::AtlasResultAsset> AtlasWithRect(MirelEngine::Rect rect);

    // The output objects take their sources' tags and layers, which need a tag manager.
    framework_test::PhysicsWorld m_World;
    Ref<MirelEngine::Material> m_Material;
    Ref<Kits::MeshCombining::AtlasResultAsset> m_Atlas;
};

} // namespace merge_test
