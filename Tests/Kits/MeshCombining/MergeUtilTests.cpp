/*
 * Tests the helpers around a merge on small meshes built by hand: sub-mesh and uv analysis,
 * material lists, the atlas asset's material-to-rectangle map, fallback uvs, bones and tangents.
 * The last two tests turn to the merger itself, its default settings and its channel-by-channel
 * writes. Expected values follow from the tiny inputs, so a changed vertex count, uv or material
 * list changes the numbers checked. Warnings are counted as well as results, with TakeLog clearing
 * the captured text in between.
 */
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

// Four vertices and one index list per sub-mesh.
Ref<ME::Mesh> Submeshes(std::initializer_list<std::vector<int32_t>> lists)
{
    // The strip has six vertices, so the lists may use indices 0 to 5. Its own single triangle
    // list is replaced by the ones given.
    Ref<ME::Mesh> mesh = MergeTest::StripMesh(6);
    // Set before the lists go in, so that slot s exists when SetTriangles fills it.
    mesh->set_subMeshCount(int32_t(lists.size()));
    int32_t s = 0;
    for (const std::vector<int32_t>& list : lists)
    {
        Ref<ME::Mesh::IndexArray> indices = ME::Mesh::IndexArray::New(int32_t(list.size()));
        std::copy(list.begin(), list.end(), indices->begin());
        mesh->SetTriangles(indices, s++);
    }
    return mesh;
}

using MergeUtilities = MergeTest;

TEST_F(MergeUtilities, SubmeshSharingIsClassified)
{
    struct Case
    {
        std::vector<int32_t> first, second;
        int32_t expected;
    };
    // 0 means nothing in common, 1 a shared vertex, 2 a shared triangle. {0, 1, 2} and {2, 3, 4}
    // meet only in vertex 2; {2, 0, 1} is the first triangle rotated and still counts as the same
    // one. An empty list shares nothing.
    const Case cases[] = {
        {{0, 1, 2}, {3, 4, 5}, 0},
        {{0, 1, 2}, {2, 3, 4}, 1},
        {{0, 1, 2}, {2, 0, 1}, 2},
        {{}, {0, 1, 2}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        MeshUvAnalysis analysis{};
        EXPECT_EQ(MergeUtil::ClassifySubmeshSharing(Submeshes({c.first, c.second}), analysis), c.expected);
        // A shared triangle implies shared vertices, so result 2 must set both flags and result 1
        // only the first.
        EXPECT_EQ(analysis.submeshesShareVertices, c.expected > 0);
        EXPECT_EQ(analysis.submeshesShareTriangles, c.expected == 2);
    }
}

TEST_F(MergeUtilities, UvBoundsReportLeavingTheUnitSquare)
{
    Ref<ME::Mesh> mesh = StripMesh(3);
    ME::Rect bounds{};
    MeshUvAnalysis analysis{};
    // The strip's uvs have x = 0, 1/3 and 2/3, yet the rectangle reported is the full unit square,
    // not a tight fit of width 2/3.
    EXPECT_FALSE(MergeUtil::MeasureUvRect(mesh, bounds, analysis, -1));
    EXPECT_TRUE(bounds == ME::RectCtor(0, 0, 1, 1));
    Ref<ME::Mesh::Vector2Array> uvs = mesh->get_uv();
    (*uvs)[1] = ME::Vector2{1.5f, 0.2f};
    mesh->set_uv(uvs);
    // Vertex 1 now has x = 1.5 while the smallest x is still 0, which gives the width of 1.5 and a
    // true result.
    EXPECT_TRUE(MergeUtil::MeasureUvRect(mesh, bounds, analysis, 0));
    EXPECT_FLOAT_EQ(bounds.RectGetWidth(), 1.5f);
    EXPECT_TRUE(analysis.uvsOutsideUnitSquare);
    // A sub-mesh index past the count leaves the bounds as given.
    const ME::Rect given = ME::RectCtor(3, 3, 1, 1);
    // This rectangle differs from both earlier results, so a write to the bounds would show.
    bounds = given;
    EXPECT_FALSE(MergeUtil::MeasureUvRect(mesh, bounds, analysis, 1));
    EXPECT_TRUE(bounds == given);
}

TEST_F(MergeUtilities, MoreMaterialsThanSubmeshesAreCutWithAWarning)
{
    // Two sub-meshes against three material slots: the result is cut to two entries, with one
    // warning for the whole object.
    Ref<ME::GameObject> object = Source(Submeshes({{0, 1, 2}, {3, 4, 5}}));
    Ref<ME::Material::MaterialArray> three = ME::Material::MaterialArray::New(3);
    for (Ref<ME::Material>& material : *three)
        material = m_Material;
    object->GetComponent<ME::Renderer>()->set_sharedMaterials(three);
    TakeLog();
    EXPECT_EQ(MergeUtil::ResolveMaterials(object)->GetLength(), 2);
    EXPECT_EQ(CountOf(TakeLog(), "the extra materials are left out"), 1u);
}

TEST_F(MergeUtilities, AnAssetForARenderersOwnMaterials)
{
    for (int32_t count : {1, 3})
    {
        Ref<ME::GameObject> object = Source(3);
        // Each slot gets a material of its own. The map is keyed by material, so one material in
        // several slots would bring its count below the number of slots.
        Ref<ME::Material::MaterialArray> materials = ME::Material::MaterialArray::New(count);
        for (Ref<ME::Material>& material : *materials)
            material = SR::New<ME::Material>(Ref<ME::Shader>());
        object->GetComponent<ME::Renderer>()->set_sharedMaterials(materials);
        Ref<AtlasResultAsset> asset = AtlasResultAsset::ForRendererMaterials(object->GetComponent<ME::Renderer>());
        EXPECT_EQ(asset->isMultiMaterial, count > 1);
        ASSERT_EQ(asset->targetEntries->GetLength(), count);
        EXPECT_EQ(asset->MaterialRectMap()->Count(), count);
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE((*asset->bakedMaterialRects)[i] == ME::RectCtor(0, 0, 1, 1));
            // A single material yields an entry that is null; with three, each slot has a real
            // target entry.
            EXPECT_EQ((*asset->targetEntries)[i].IsNull(), count == 1);
        }
    }
    // Lists of different lengths give an empty map and one warning.
    Ref<AtlasResultAsset> uneven = AtlasWithRect(ME::RectCtor(0, 0, 1, 1));
    // One material now faces two rectangles. They are paired by index, so the map is left empty
    // rather than built from the part that matches.
    uneven->bakedMaterialRects = AtlasResultAsset::RectArray::New(2);
    TakeLog();
    EXPECT_EQ(uneven->MaterialRectMap()->Count(), 0);
    EXPECT_EQ(CountOf(TakeLog(), "lists differ"), 1u);

    // A material listed twice, and two missing materials: the first rectangle of each, one warning.
    Ref<ME::Material> shared(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<AtlasResultAsset> repeated = AtlasWithRect(ME::RectCtor(0, 0, 1, 1));
    // Slots 0 and 2 hold the same material, 1 and 3 stay null. The x of each rectangle equals its
    // slot, which tells the slots apart: the shared material must keep x = 0 and null, a valid key
    // here, x = 1.
    repeated->bakedMaterials = ME::Material::MaterialArray::New(4);
    (*repeated->bakedMaterials)[0] = shared;
    (*repeated->bakedMaterials)[2] = shared;
    repeated->bakedMaterialRects = AtlasResultAsset::RectArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*repeated->bakedMaterialRects)[i] = ME::RectCtor(float(i), 0, 1, 1);
    Ref<AtlasResultAsset::RectMap> map = repeated->MaterialRectMap();
    EXPECT_EQ(map->Count(), 2);
    EXPECT_TRUE(map->Get(shared) == ME::RectCtor(0, 0, 1, 1));
    EXPECT_TRUE(map->Get(Ref<ME::Material>()) == ME::RectCtor(1, 0, 1, 1));
    EXPECT_EQ(CountOf(TakeLog(), "more than once"), 1u);
    // The description names the missing materials and a missing list gives the headings alone.
    EXPECT_EQ(CountOf(repeated->Describe()->ToUTF8(), "  - null\n"), 3u);
    repeated->bakedMaterials = nullptr;
    EXPECT_EQ(repeated->Describe()->ToUTF8(), "Shaders of the baked materials:\nBaked materials:\n");
}

TEST_F(MergeUtilities, TheAdapterFillsMissingExtraUvsAndOwnBones)
{
    // Built without uvs, so the adapter has to supply one fallback value of (0.5, 0.5) for each of
    // the 12 vertices.
    Ref<ME::Mesh> bare = StripMesh(12, false);
    TakeLog();
    // The fallback notice is a warning: threshold Error holds it back while the array is filled
    // all the same, and the second call at Warning lets it through.
    Ref<ME::Mesh::Vector2Array> uvs = EngineFeatureAdapter::ReadExtraUvs(bare, MergeLogLevel::Error);
    ASSERT_EQ(uvs->GetLength(), 12);
    EXPECT_TRUE((*uvs)[11].x == 0.5f && (*uvs)[11].y == 0.5f);
    EXPECT_FALSE(Contains(TakeLog(), "filled with the fallback uv"));
    EngineFeatureAdapter::ReadExtraUvs(bare, MergeLogLevel::Warning);
    EXPECT_EQ(CountOf(TakeLog(), "filled with the fallback uv"), 1u);

    Ref<ME::GameObject> object = Source(3);
    // A plain mesh renderer has no bones of its own, so its object's transform stands in as the
    // only one. A null renderer gives a null array, not an empty one.
    Ref<EngineFeatureAdapter::TransformArray> bones = EngineFeatureAdapter::BonesOf(object->GetComponent<ME::Renderer>());
    ASSERT_EQ(bones->GetLength(), 1);
    EXPECT_EQ((*bones)[0].Get(), object->get_transform().Get());
    EXPECT_TRUE(EngineFeatureAdapter::BonesOf(nullptr).IsNull());
}

TEST_F(MergeUtilities, TangentsFollowTheUvGradient)
{
    // A quad in the xy plane, uvs along x and y, normals (0, 0, -1): tangent (1, 0, 0, -1); a vertex
    // of no triangle gets (0, 0, 0, 1).
    using SMM = SingleMeshMerger;
    Ref<SMM::VertexArray> vertices = SMM::VertexArray::New(5);
    Ref<SMM::Vector2Array> uvs = SMM::Vector2Array::New(5);
    Ref<SMM::VertexArray> normals = SMM::VertexArray::New(5);
    // Uvs are copied from x and y, so u grows along +x and v along +y. The normal (0, 0, -1)
    // crossed with the tangent (1, 0, 0) gives (0, -1, 0), which points against v, hence w = -1.
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    for (int32_t i = 0; i < 5; ++i)
    {
        (*vertices)[i] = corners[i];
        (*uvs)[i] = ME::Vector2{corners[i].x, corners[i].y};
        (*normals)[i] = Vector3{0, 0, -1};
    }
    // The quad's two triangles sit in separate lists but share vertices 0 and 2, so contributions
    // have to add up across lists. Vertex 4 is in neither list.
    Ref<SMM::IndexLists> lists = SMM::IndexLists::New(2);
    (*lists)[0] = SMM::IndexArray::New(3);
    (*lists)[1] = SMM::IndexArray::New(3);
    const int32_t first[] = {0, 1, 2};
    const int32_t second[] = {0, 2, 3};
    std::copy(first, first + 3, (*lists)[0]->begin());
    std::copy(second, second + 3, (*lists)[1]->begin());
    Ref<SMM::Vector4Array> tangents = SMM::Vector4Array::New(5);
    SMM::ComputeTangents(lists, vertices, uvs, normals, tangents);
    for (int32_t i = 0; i < 4; ++i)
    {
        const ME::Vector4 t = (*tangents)[i];
        EXPECT_TRUE(std::abs(t.x - 1) < 1e-5f && std::abs(t.y) < 1e-5f && t.z == 0 && t.w == -1) << i;
    }
    const ME::Vector4 lone = (*tangents)[4];
    EXPECT_TRUE(lone.x == 0 && lone.y == 0 && lone.z == 0 && lone.w == 1);
}

using MergerSettings = MergeTest;

TEST_F(MergerSettings, DefaultsAndTheSecondaryUvChannel)
{
    // Made directly, since Merger() would already change the log level and set an atlas.
    Ref<SingleMeshMerger> merger(SR::New<SingleMeshMerger>());
    EXPECT_EQ(merger->get_logLevel(), MergeLogLevel::Info);
    EXPECT_EQ(merger->get_validationLevel(), MergeValidationLevel::Thorough);
    EXPECT_EQ(merger->get_rendererKind(), MergeRendererKind::Plain);
    EXPECT_EQ(merger->get_outputMode(), MergeOutputMode::SceneObject);
    EXPECT_EQ(merger->get_lightmapHandling(), LightmapHandling::Ignore);
    EXPECT_TRUE(merger->get_includeNormals() && merger->get_includeTangents() && merger->get_includeUvs());
    EXPECT_FALSE(merger->get_includeColors() || merger->get_includeExtraUvs() || merger->UsesSecondaryUvs());
    // Ignore, the default, carries no secondary uvs, as checked above. Of the other modes only the
    // two that take them from the sources do; generating them needs no carried channel.
    const std::pair<LightmapHandling, bool> handlings[] = {{LightmapHandling::KeepExisting, true},
                                                           {LightmapHandling::CopySecondaryUvs, true},
                                                           {LightmapHandling::GenerateSecondaryUvs, false}};
    for (const auto& [handling, carried] : handlings)
    {
        merger->set_lightmapHandling(handling);
        EXPECT_EQ(merger->UsesSecondaryUvs(), carried);
    }
}

TEST_F(MergerSettings, WritesTouchOnlyTheChosenChannels)
{
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({Source(6), Source(3)}), nullptr, false));
    merger->WriteMesh();
    // Kept so that the end of the test can tell an emptied mesh from a newly created one.
    Ref<ME::Mesh> mesh = merger->mergedMesh;
    ASSERT_EQ(mesh->get_vertexCount(), 9);
    // Normals alone on an unchanged vertex count: no clearing, the triangles stay.
    (*merger->normalBuffer)[0] = Vector3{0, 1, 0};
    // The edit above is in the merger's buffer only; this write brings it to the mesh. The 6 + 3 =
    // 9 indices must survive, although triangles are not among the channels chosen.
    merger->WriteMesh(false, false, true, false, false, false, false, false, false, nullptr);
    EXPECT_EQ(mesh->get_triangles()->GetLength(), 9);
    EXPECT_EQ((*mesh->get_normals())[0].y, 1.0f);
    // Colours are not carried: one error, the rest is written.
    TakeLog();
    merger->WriteMesh(false, true, false, false, false, true, false, false, false, nullptr);
    EXPECT_EQ(CountOf(TakeLog(), "colours are not carried"), 1u);
    EXPECT_EQ(mesh->get_vertexCount(), 9);
    // An empty merger's write leaves an empty mesh, the same engine object.
    merger->EmptyMergedMesh();
    EXPECT_EQ(merger->mergedMesh.Get(), mesh.Get());
    EXPECT_EQ(mesh->get_vertexCount(), 0);
}

} // namespace
} // namespace merge_test
