/*
 * Tests how a merger packs several source meshes into shared vertex, uv, bone and triangle buffers
 * and keeps them consistent as sources come, go, move or hide. Each test makes sources with the
 * fixture, passes them to AddAndRemoveByIds, and then reads the merger's buffers and per-object
 * entries directly. The strip meshes put vertex i at x = i, so a position in the buffer tells
 * which source and vertex it came from. Log messages count as part of the result, so the log is
 * emptied with TakeLog before a step whose messages are checked.
 */
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected)
{
    // The tolerance is absolute. Floats between 2048 and 4096 lie about 0.00024 apart, so for a
    // value such as 3099 only an exact match passes.
    if (std::abs(actual.x - expected.x) < 1e-4f && std::abs(actual.y - expected.y) < 1e-4f &&
        std::abs(actual.z - expected.z) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The object must have a renderer, as every object made by Source does.
bool RendererOn(const Ref<ME::GameObject>& object) { return object->GetComponent<ME::Renderer>()->get_enabled(); }

using SingleMeshMergerPass = MergeTest;

TEST_F(SingleMeshMergerPass, RemovingTheFirstObjectShiftsTheLaterOnesDown)
{
    // The sources stand 1000 apart and each strip is 100 long, so the ranges 1000 to 1099, 2000 to
    // 2099 and 3000 to 3099 never overlap.
    Ref<ME::GameObject> a = Source(StripMesh(100), "a", Vector3{1000, 0, 0});
    Ref<ME::GameObject> b = Source(StripMesh(100), "b", Vector3{2000, 0, 0});
    Ref<ME::GameObject> c = Source(StripMesh(100), "c", Vector3{3000, 0, 0});
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a, b, c}), nullptr, false));
    ASSERT_EQ(merger->vertexBuffer->GetLength(), 300);
    Ref<SingleMeshMerger::IndexArray> before = (*merger->triangleBuffers)[0];
    // A strip of 100 vertices has 33 whole triangles, hence 99 indices; its last vertex belongs to
    // no triangle.
    ASSERT_EQ(before->GetLength(), 3 * 99);
    // The first index of b is 0 in its own mesh and is stored with b's first vertex, 100, added.
    EXPECT_EQ((*before)[99], 100);

    ASSERT_TRUE(merger->AddAndRemoveByIds(nullptr, Ids({a}), false));
    EXPECT_FALSE(merger->ContainsObject(a));
    ASSERT_EQ(merger->vertexBuffer->GetLength(), 200);
    // The buffer now starts with b's first vertex and ends with c's last, 3000 + 99, so the ranges
    // moved down without changing order.
    EXPECT_TRUE(Near((*merger->vertexBuffer)[0], Vector3{2000, 0, 0}));
    EXPECT_TRUE(Near((*merger->vertexBuffer)[199], Vector3{3099, 0, 0}));
    EXPECT_EQ(merger->entries->get_Item(0)->firstVertex, 0);
    EXPECT_EQ(merger->entries->get_Item(1)->firstVertex, 100);
    Ref<SingleMeshMerger::IndexArray> after = (*merger->triangleBuffers)[0];
    ASSERT_EQ(after->GetLength(), 2 * 99);
    // The indices must follow the vertices: b's now run from 0 to 98, and c's from 100 to 198,
    // because vertex 99 is b's unused last one.
    for (int32_t i = 0; i < after->GetLength(); ++i)
        ASSERT_EQ((*after)[i], (i < 99 ? i : 100 + (i - 99))) << i;
    // With a's 99 indices gone, the place where c's triangles begin drops from 198 to 99. An entry
    // left at the old value would make a later removal cut out the wrong range.
    EXPECT_EQ(merger->EntryFor(c->EngineObjectGetInstanceID())->triangleStarts->Data()[0], 99);
}

// A pass over the limit leaves the merger and the sources exactly as they were: the sources are
// hidden only once the pass has succeeded.
TEST_F(SingleMeshMergerPass, AtTheVertexLimitAFailedPassChangesNothing)
{
    struct Case
    {
        int32_t total;
        bool merges;
    };
    // The limit is exclusive: 65534 vertices still merge and 65535 are refused.
    for (const Case c : {Case{65534, true}, Case{65535, false}})
    {
        SCOPED_TRACE(c.total);
        Ref<ME::GameObject> big = Source(60000, "big");
        // The second source brings 5534 or 5535 vertices, so the first pass always fits and only
        // the second one reaches the limit.
        Ref<ME::GameObject> small = Source(c.total - 60000, "small");
        Ref<SingleMeshMerger> merger = Merger();
        ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({big}), nullptr, true));
        // Holding on to the arrays allows a check for identity afterwards: a refused pass must
        // leave the very same arrays in place, not equal copies.
        Ref<SingleMeshMerger::VertexArray> kept = merger->vertexBuffer;
        Ref<SingleMeshMerger::IndexLists> keptTriangles = merger->triangleBuffers;
        TakeLog();
        EXPECT_EQ(merger->AddAndRemoveByIds(Objects({small}), nullptr, true), c.merges);
        EXPECT_EQ(merger->ContainsObject(small), c.merges);
        // The last argument asks for the sources to be hidden, and this source may lose its
        // renderer only if it was merged.
        EXPECT_EQ(RendererOn(small), !c.merges);
        // Hidden by the first pass, and a refused second pass does not bring it back.
        EXPECT_FALSE(RendererOn(big));
        if (!c.merges)
        {
            EXPECT_EQ(merger->vertexBuffer.Get(), kept.Get());
            EXPECT_EQ(merger->triangleBuffers.Get(), keptTriangles.Get());
            EXPECT_EQ(merger->vertexBuffer->GetLength(), 60000);
            EXPECT_EQ(merger->MergedObjectCount(), 1);
            EXPECT_TRUE(Contains(TakeLog(), "65535 vertices"));
        }
        else
            EXPECT_EQ(merger->vertexBuffer->GetLength(), 65534);
    }
}

TEST_F(SingleMeshMergerPass, AnObjectAlreadyMergedIsSkippedAndTheOthersAdded)
{
    Ref<ME::GameObject> a = Source(6, "a");
    Ref<ME::GameObject> b = Source(9, "b");
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a}), nullptr, false));
    TakeLog();
    // A source that is merged already does not fail the pass. Only b's nine vertices are added to
    // a's six, which makes 15 rather than 21.
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a, b}), nullptr, false));
    EXPECT_EQ(CountOf(TakeLog(), "is merged already"), 1u);
    EXPECT_EQ(merger->vertexBuffer->GetLength(), 15);
    // Removed and re-added in one pass, the object moves to the end.
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a}), Ids({a}), false));
    EXPECT_EQ(merger->VertexCountOf(a->EngineObjectGetInstanceID()), 6);
    // Taking a out moves b down to 0 to 8, so a's six vertices start again at 9.
    EXPECT_EQ(merger->EntryFor(a->EngineObjectGetInstanceID())->firstVertex, 9);
}

using SingleMeshMergerChannels = MergeTest;

TEST_F(SingleMeshMergerChannels, ASourceWithoutUvsOrTangentsGetsFallbacks)
{
    // The mesh keeps its normals but has neither uvs nor tangents, so tangents would have to be
    // worked out from uvs that all coincide.
    Ref<ME::GameObject> bare = Source(StripMesh(6, false, true, false), "bare");
    Ref<SingleMeshMerger> merger = Merger();
    TakeLog();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({bare}), nullptr, false));
    // Every uv is the fallback, so the first triangle has no uv area: one error, zero tangents.
    EXPECT_EQ(CountOf(TakeLog(), "no uv area"), 1u);
    // The buffer still has one tangent per vertex, all zero, so it stays parallel to the vertex
    // buffer.
    ASSERT_EQ(merger->tangentBuffer->GetLength(), 6);
    for (const ME::Vector4& t : *merger->tangentBuffer)
        EXPECT_TRUE(t.x == 0 && t.y == 0 && t.z == 0 && t.w == 0);
    // The fallback is the middle of the texture, and the fixture's atlas maps onto the whole
    // texture, so the value arrives unchanged.
    for (const ME::Vector2& uv : *merger->uvBuffer)
        EXPECT_TRUE(uv.x == 0.5f && uv.y == 0.5f);
}

TEST_F(SingleMeshMergerChannels, UvsMoveIntoTheMaterialsAtlasRectangle)
{
    Ref<ME::Mesh> mesh = StripMesh(3);
    Ref<ME::Mesh::Vector2Array> uvs = ME::Mesh::Vector2Array::New(3);
    (*uvs)[0] = ME::Vector2{0, 0};
    (*uvs)[1] = ME::Vector2{1, 1};
    (*uvs)[2] = ME::Vector2{0.5f, 0.5f};
    mesh->set_uv(uvs);
    // Has to be set before Merger is called, since the merger is made over the fixture's current
    // atlas result.
    m_Atlas = AtlasWithRect(ME::RectCtor(0.5f, 0, 0.5f, 0.5f));
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({Source(mesh)}), nullptr, false));
    // Each uv is scaled by the rectangle's size and shifted by its minimum: (1, 1) becomes (0.5 +
    // 0.5, 0 + 0.5) = (1, 0.5).
    const ME::Vector2 expected[] = {{0.5f, 0}, {1, 0.5f}, {0.75f, 0.25f}};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ((*merger->uvBuffer)[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ((*merger->uvBuffer)[i].y, expected[i].y) << i;
    }
}

// A vertex reached by two sub-meshes is placed once, in the first one's rectangle, with a warning.
TEST_F(SingleMeshMergerChannels, ASharedVertexKeepsTheFirstSubmeshsRectangle)
{
    Ref<ME::Mesh> mesh = StripMesh(6);
    Ref<ME::Mesh::Vector2Array> uvs = ME::Mesh::Vector2Array::New(6);
    // With every uv at (1, 1), a vertex lands on the far corner of its rectangle, so its x alone
    // tells which rectangle was applied: 0.5 for the first and 0.5 + 0.25 = 0.75 for the second.
    std::fill(uvs->begin(), uvs->end(), ME::Vector2{1, 1});
    mesh->set_uv(uvs);
    mesh->set_subMeshCount(2);
    Ref<ME::Mesh::IndexArray> first = ME::Mesh::IndexArray::New(3);
    Ref<ME::Mesh::IndexArray> second = ME::Mesh::IndexArray::New(3);
    // Vertex 2 is used by both sub-meshes, and vertex 5 by neither.
    const int32_t a[] = {0, 1, 2};
    const int32_t b[] = {2, 3, 4};
    std::copy(a, a + 3, first->begin());
    std::copy(b, b + 3, second->begin());
    mesh->SetTriangles(first, 0);
    mesh->SetTriangles(second, 1);
    Ref<ME::Material> other(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<ME::GameObject> object = Source(mesh);
    Ref<ME::Material::MaterialArray> materials = ME::Material::MaterialArray::New(2);
    (*materials)[0] = m_Material;
    (*materials)[1] = other;
    object->GetComponent<ME::Renderer>()->set_sharedMaterials(materials);
    m_Atlas = AtlasWithRect(ME::RectCtor(0, 0, 0.5f, 0.5f));
    // Materials and rectangles are matched by index, so both arrays are replaced together and have
    // the same length.
    m_Atlas->bakedMaterials = materials;
    m_Atlas->bakedMaterialRects = AtlasResultAsset::RectArray::New(2);
    (*m_Atlas->bakedMaterialRects)[0] = ME::RectCtor(0, 0, 0.5f, 0.5f);
    (*m_Atlas->bakedMaterialRects)[1] = ME::RectCtor(0.5f, 0.5f, 0.25f, 0.25f);
    Ref<SingleMeshMerger> merger = Merger();
    TakeLog();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({object}), nullptr, false));
    EXPECT_EQ(CountOf(TakeLog(), "shares vertices between sub-meshes"), 1u);
    // Vertex 2 keeps 0.5 from the first sub-mesh although the second one uses it too. Vertex 5 is
    // reached by no triangle, so its uv stays at 1.
    const float expected[] = {0.5f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ((*merger->uvBuffer)[i].x, expected[i]) << i;
}

TEST_F(SingleMeshMergerChannels, PlainRenderersInASkinnedMergeBringOneBoneEach)
{
    Ref<ME::GameObject> a = Source(StripMesh(6), "a", Vector3{5, 0, 0});
    Ref<ME::GameObject> b = Source(StripMesh(3), "b", Vector3{7, 0, 0});
    Ref<SingleMeshMerger> merger = Merger();
    // The kind is chosen before the first pass, which then fills the bone buffers and makes a
    // skinned output renderer.
    merger->set_rendererKind(MergeRendererKind::Skinned);
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a, b}), nullptr, false));
    // One bone per source, in the order of merging: the source's own transform.
    ASSERT_EQ(merger->boneBuffer->GetLength(), 2);
    EXPECT_EQ((*merger->boneBuffer)[0].Get(), a->get_transform().Get());
    EXPECT_EQ((*merger->boneBuffer)[1].Get(), b->get_transform().Get());
    EXPECT_EQ(merger->EntryFor(b->EngineObjectGetInstanceID())->firstBone, 1);
    ASSERT_EQ(merger->boneWeightBuffer->GetLength(), 9);
    for (int32_t i = 0; i < 9; ++i)
    {
        const ME::BoneWeight& w = (*merger->boneWeightBuffer)[i];
        EXPECT_EQ(w.m_Weight0, 1.0f);
        EXPECT_EQ(w.m_Weight1 + w.m_Weight2 + w.m_Weight3, 0.0f);
        // Each vertex follows a single bone with full weight. The first six belong to a and use
        // bone 0; the last three use bone 1, the same number that b's entry gives as its first
        // bone.
        EXPECT_EQ(w.m_BoneIndex0, i < 6 ? 0 : 1) << i;
    }
    const ME::Matrix4x4 identity = ME::Matrix4x4GetIdentity();
    // An identity bind pose fits vertices stored in the source's own space, because the bone's
    // transform alone then carries them into the world. The comparison is of raw bytes, so nearly
    // equal would not do.
    EXPECT_EQ(std::memcmp(&(*merger->bindPoseBuffer)[1], &identity, sizeof identity), 0);
    // Skinned output keeps positions in the source's own space.
    EXPECT_TRUE(Near((*merger->vertexBuffer)[6], Vector3{0, 0, 0}));
    // The output renderer is skinned and got the bones.
    Ref<ME::SkinnedMeshRenderer> output = SR::RefCast<ME::SkinnedMeshRenderer>(merger->get_outputRenderer());
    // The cast gives null if the output renderer is of another kind, and the test must stop before
    // using it.
    ASSERT_FALSE(output.IsNull());
    EXPECT_EQ(output->get_bones()->GetLength(), 2);
}

TEST_F(SingleMeshMergerChannels, MirroredSourcesGetReversedWinding)
{
    struct Case
    {
        Vector3 scale;
        bool mirrored;
    };
    // An odd number of negative axes mirrors an object, while two of them amount to a rotation.
    // The second case catches a check that merely looks for a negative scale.
    for (const Case c : {Case{{-1, 1, 1}, true}, Case{{-1, -1, 1}, false}, Case{{1, 1, 1}, false}})
    {
        Ref<ME::GameObject> object = Source(3);
        object->get_transform()->set_localScale(c.scale);
        EXPECT_EQ(SingleMeshMerger::IsMirrored(object->get_transform()->get_localToWorldMatrix()), c.mirrored);
        Ref<SingleMeshMerger> merger = Merger();
        ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({object}), nullptr, false));
        // The strip's only triangle is 0, 1, 2. Reversed, it starts with 1, as in 1, 0, 2, so the
        // first index is enough to tell the two windings apart.
        EXPECT_EQ((*(*merger->triangleBuffers)[0])[0], c.mirrored ? 1 : 0);
    }
}

using SingleMeshMergerOutput = MergeTest;

TEST_F(SingleMeshMergerOutput, AFreshMergerMakesOneOutputObjectWithOneRendererChild)
{
    Ref<SingleMeshMerger> merger = Merger();
    // An empty list is a valid pass: it succeeds and still makes the output object.
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({}), nullptr, false));
    Ref<ME::GameObject> output = merger->get_outputObject();
    ASSERT_TRUE(ME::IsAlive(Ref<ME::Object>(output.Get())));
    EXPECT_EQ(output->get_name()->ToUTF8(), std::string(SingleMeshMerger::kOutputPrefix) + "Test");
    ASSERT_EQ(output->get_transform()->get_childCount(), 1);
    Ref<ME::GameObject> child = output->get_transform()->GetChild(0)->get_gameObject();
    Ref<ME::MeshFilter> filter = child->GetComponent<ME::MeshFilter>();
    ASSERT_TRUE(ME::IsAlive(Ref<ME::Object>(filter.Get())));
    // The filter shows the merger's own mesh object, so what is written to that mesh later appears
    // without assigning it again.
    EXPECT_EQ(filter->get_sharedMesh().Get(), merger->mergedMesh.Get());
    EXPECT_EQ(merger->get_outputRenderer().Get(), child->GetComponent<ME::MeshRenderer>().Get());
    // A second pass reuses the child.
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({Source(3)}), nullptr, false));
    EXPECT_EQ(output->get_transform()->get_childCount(), 1);
}

TEST_F(SingleMeshMergerOutput, ValidationRefusesDuplicatesBeforeAnyChange)
{
    struct Case
    {
        MergeValidationLevel level;
        bool accepted;
    };
    // Thorough validation finds the duplicate before the pass starts. Basic validation lets it
    // through, and the pass then handles it like any source that is merged already.
    for (const Case c : {Case{MergeValidationLevel::Thorough, false}, Case{MergeValidationLevel::Basic, true}})
    {
        Ref<ME::GameObject> a = Source(6, "a");
        Ref<SingleMeshMerger> merger = Merger();
        merger->set_validationLevel(c.level);
        TakeLog();
        EXPECT_EQ(merger->AddAndRemoveByIds(Objects({a, a}), nullptr, false), c.accepted);
        // Let through, the second copy is skipped with a warning.
        EXPECT_EQ(CountOf(TakeLog(), "is merged already"), c.accepted ? 1u : 0u);
        // Refused, a fresh merger still has a vertex buffer, of length zero, rather than a null
        // one.
        EXPECT_EQ(merger->vertexBuffer->GetLength(), c.accepted ? 6 : 0);
        EXPECT_EQ(merger->MergedObjectCount(), c.accepted ? 1 : 0);
        // Refused before the output object is made.
        EXPECT_EQ(merger->get_outputObject().IsNull(), !c.accepted);
    }
}

TEST_F(SingleMeshMergerOutput, HiddenObjectsLeaveTheWrittenTriangles)
{
    Ref<SingleMeshMerger::GameObjectArray> all = SingleMeshMerger::GameObjectArray::New(5);
    // Strips of 3, 6, 9, 12 and 15 vertices, 45 in all; the different sizes make each object's
    // start in the buffers unmistakable.
    for (int32_t i = 0; i < 5; ++i)
        (*all)[i] = Source(StripMesh(3 * (i + 1)), "s", Vector3{float(100 * i), 0, 0});
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(all, nullptr, false));
    // The first list is shown and the second hidden; null leaves that side out.
    ASSERT_TRUE(merger->SetObjectsVisible(nullptr, Objects({(*all)[1], (*all)[3]})));
    merger->WriteMesh();
    Ref<ME::Mesh::IndexArray> written = merger->mergedMesh->get_triangles();
    // Objects 0, 2 and 4: 3 + 9 + 15 indices, each object's own vertices.
    ASSERT_EQ(written->GetLength(), 27);
    // Hiding removes indices but moves no vertices: object 2 still starts at vertex 9 and object 4
    // at 3 + 6 + 9 + 12 = 30.
    EXPECT_EQ((*written)[3], 3 + 6);
    EXPECT_EQ((*written)[12], 3 + 6 + 9 + 12);
    // The merger's own triangle list keeps all 45 indices; only the written mesh leaves out the
    // hidden ones.
    EXPECT_EQ((*merger->triangleBuffers)[0]->GetLength(), 45);
    EXPECT_EQ(merger->mergedMesh->get_vertexCount(), 45);
    // An object not merged is refused and nothing changes.
    EXPECT_FALSE(merger->SetObjectsVisible(Objects({(*all)[1], Source(3)}), nullptr));
    // Object 1 was a valid entry in the refused list, yet it stays hidden, so the list is accepted
    // or refused as a whole.
    EXPECT_FALSE(merger->EntryFor((*all)[1]->EngineObjectGetInstanceID())->visible);
}

using SingleMeshMergerRefresh = MergeTest;

TEST_F(SingleMeshMergerRefresh, AMovedObjectShiftsExactlyItsRange)
{
    Ref<ME::GameObject> a = Source(StripMesh(6), "a", Vector3{0, 0, 0});
    Ref<ME::GameObject> b = Source(StripMesh(9), "b", Vector3{10, 0, 0});
    Ref<ME::GameObject> c = Source(StripMesh(6), "c", Vector3{20, 0, 0});
    Ref<SingleMeshMerger> merger = Merger();
    ASSERT_TRUE(merger->AddAndRemoveByIds(Objects({a, b, c}), nullptr, false));
    // A copy of the values, needed because the refresh writes into the existing buffer and would
    // change what is compared.
    std::vector<Vector3> before(merger->vertexBuffer->begin(), merger->vertexBuffer->end());
    Ref<SingleMeshMerger::VertexArray> buffer = merger->vertexBuffer;
    b->get_transform()->set_position(Vector3{11, 0, 0});
    // One flag alone is set, and it is enough to bring the vertex positions up to date.
    merger->RefreshObjects(Objects({b}), false, true, false, false, false, false, false, false, false);
    EXPECT_EQ(merger->vertexBuffer.Get(), buffer.Get());
    for (int32_t i = 0; i < 21; ++i)
    {
        // Behind a's six vertices, b owns 6 to 14. Just these move by one unit, while the
        // neighbours on both sides stay put.
        const bool moved = i >= 6 && i < 15;
        EXPECT_TRUE(Near((*buffer)[i], before[size_t(i)] + (moved ? Vector3{1, 0, 0} : Vector3{0, 0, 0}))) << i;
    }
    // A source whose vertex count changed is refused; the others are still refreshed.
    b->GetComponent<ME::MeshFilter>()->set_sharedMesh(StripMesh(10));
    c->get_transform()->set_position(Vector3{22, 0, 0});
    TakeLog();
    merger->RefreshObjects(Objects({b, c}), false, true, false, false, false, false, false, false, false);
    EXPECT_EQ(CountOf(TakeLog(), "changed its vertex count"), 1u);
    // The refused source keeps the positions of its last successful refresh, 11 and not 10,
    // because ten vertices do not fit its range of nine. The first vertex of c, at 15, shows that
    // the refresh went on after the refusal.
    EXPECT_TRUE(Near((*buffer)[6], Vector3{11, 0, 0}));
    EXPECT_TRUE(Near((*buffer)[15], Vector3{22, 0, 0}));
}

} // namespace
} // namespace merge_test
