/*
 * Tests the editable mesh model and the engine mesh built from it: creation from quads, submeshes,
 * colliders, texture projection, normals, rebuilding, ownership of the mesh, storage and
 * selection. Most tests create a mesh through MakeQuads, change the model's public arrays and call
 * a build or refresh method, then read the engine mesh back through CurrentMesh. Objects passed to
 * Keep are destroyed in TearDown; materials and loose meshes belong to the test that made them.
 * Vertices are numbered four to a quad, so corner k of quad f is vertex 4f + k.
 */
#include "Game/GameAssembly.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/TestSupport/EngineTwinLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mesh_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::MeshCheckResult;
using Kits::MeshModelling::MeshDefaults;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::MeshFace;
using Kits::MeshModelling::VertexGroup;
using ME::Vector2;
using ME::Vector3;
using Ints = std::vector<int32_t>;

// A reference can stay non-null after its engine object was destroyed, so tests of destruction ask
// this instead of IsNull.
bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}

// Wraps the same pointer under the base type, so identity is kept and no copy is made.
template <class T>
Ref<ME::Object> AsObject(const Ref<T>& object)
{
    return Ref<ME::Object>(object.Get());
}

// A unit quad's four corners from the origin along the two axes, in CreateFromQuads order.
std::vector<Vector3> Quad(Vector3 origin, Vector3 u, Vector3 v)
{
    // With the triangles (0, 1, 2) and (1, 3, 2) the face looks along u cross v: u = +x and v = +y
    // face +z, while u = -z and v = +y face +x.
    return {origin, origin + u, origin + v, origin + u + v};
}

// Joins the lists without checking that each holds four points, which lets a test pass six and
// provoke the refusal.
Ref<EditableMesh::PositionArray> PositionsOf(const std::vector<std::vector<Vector3>>& quads)
{
    std::vector<Vector3> all;
    for (const auto& quad : quads)
        all.insert(all.end(), quad.begin(), quad.end());
    Ref<EditableMesh::PositionArray> positions(EditableMesh::PositionArray::New(int32_t(all.size())));
    for (size_t i = 0; i < all.size(); ++i)
        (*positions)[int32_t(i)] = all[i];
    return positions;
}

// Reads the stored bytes into the object's fields, as a scene load does; true when all were used.
bool ReadScriptFields(System::Object* object, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, data.size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    // Both conditions are needed: a field layout that differs from the stored one can leave bytes
    // unread without the reader calling the data corrupted.
    return transfer.GetCachedReader().GetPosition() == data.size() && !transfer.IsCorrupted();
}

// Compared before and after a call to show that the call left no game object behind.
int32_t GameObjectCount()
{
    return ME::Resources::FindObjectsOfTypeAll<ME::GameObject>()->GetLength();
}

// Gives the tests a physics world and a script manager that knows the two component classes, and
// owns the objects they create.
class EditableMeshTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_World.Install();
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // Objects go first, while the script manager and the physics world are still up. The check
        // is needed because some tests destroy a kept object themselves.
        for (const Ref<ME::GameObject>& object : m_Objects)
            if (Alive(AsObject(object)))
                ME::Object::DestroyImmediate(AsObject(object), false);
        m_Objects.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
        m_World.Uninstall();
    }

    // Null passes through unrecorded, so a refused creation still reaches the caller's own null
    // check.
    Ref<EditableMesh> Keep(const Ref<EditableMesh>& mesh)
    {
        if (!mesh.IsNull())
            m_Objects.push_back(mesh->get_gameObject());
        return mesh;
    }
    Ref<ME::GameObject> Keep(const Ref<ME::GameObject>& object)
    {
        m_Objects.push_back(object);
        return object;
    }
    Ref<EditableMesh> MakeQuads(const std::vector<std::vector<Vector3>>& quads)
    {
        return Keep(EditableMesh::CreateFromQuads(PositionsOf(quads)));
    }
    // An engine copy of the mesh's object, as a scene's duplication makes one.
    Ref<EditableMesh> EngineCopy(const Ref<EditableMesh>& mesh)
    {
        // The copy starts out pointing at the original's engine mesh, which is what the ownership
        // test relies on. The cast below holds because the source is itself a game object.
        Ref<ME::Object> copy = ME::Object::ObjectInstantiate(AsObject(mesh->get_gameObject()));
        Ref<ME::GameObject> object(static_cast<ME::GameObject*>(copy.Get()));
        Keep(object);
        return object->GetComponent<EditableMesh>();
    }

    framework_test::PhysicsWorld m_World;
    ::Object* m_Scripts = nullptr;
    // Filled by Keep and emptied by TearDown; a reference here may already be dead.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> m_Objects;
};

TEST_F(EditableMeshTest, CreateFromQuadsMakesOneFacePerFourPositionsOrRefusesWithOneWarning)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    ASSERT_FALSE(mesh.IsNull()) << TakeLog();
    ASSERT_EQ(mesh->FaceCount(), 2);
    // The second face repeats the first one's pattern shifted by four: 0, 1, 2, 1, 3, 2 becomes 4,
    // 5, 6, 5, 7, 6.
    EXPECT_EQ(VectorOf((*mesh->faces)[0]->triangles), Ints({0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(VectorOf((*mesh->faces)[1]->triangles), Ints({4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(mesh->GetComponent<MeshEntity>()->Role(), 0);
    const std::string id = std::to_string(mesh->Id());
    EXPECT_EQ(mesh->get_gameObject()->get_name()->ToUTF8(), std::string(EditableMesh::kObjectNamePrefix) + "Shape" + id);
    Ref<ME::Mesh> built = mesh->CurrentMesh();
    ASSERT_TRUE(Alive(AsObject(built)));
    EXPECT_EQ(built->get_name()->ToUTF8(), EditableMesh::kMeshNamePrefix + id);
    EXPECT_EQ(built->get_vertexCount(), 8);
    EXPECT_EQ(mesh->IndexCount(), 12);
    TakeLog();

    // Six positions do not divide into fours. The unchanged object count shows that the refusal
    // leaves no half-made object in the scene.
    const int32_t objectsBefore = GameObjectCount();
    EXPECT_TRUE(EditableMesh::CreateFromQuads(PositionsOf({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}}))
                    .IsNull());
    EXPECT_EQ(GameObjectCount(), objectsBefore);
    const std::string log = TakeLog();
    EXPECT_NE(log.find(EditableMesh::kQuadCountWarning), std::string::npos) << log;
    // The first and the last place where the warning is found are the same, so it was written
    // once.
    EXPECT_EQ(log.find(EditableMesh::kQuadCountWarning), log.rfind(EditableMesh::kQuadCountWarning));
}

TEST_F(EditableMeshTest, SubMeshesFollowTheFirstAppearanceOfEachMaterialWithTheFallbackForNone)
{
    // The faces get m1, none, m2 and m1 in that order. That makes three submeshes, with the fourth
    // face's indices 12 to 15 appended to the first submesh.
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({2, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({4, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({6, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    Ref<ME::Material> m1(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<ME::Material> m2(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<MeshFace::FaceArray> faces = mesh->faces;
    (*faces)[0]->material = m1;
    (*faces)[1]->material = Ref<ME::Material>();
    (*faces)[2]->material = m2;
    (*faces)[3]->material = m1;
    mesh->BuildMesh();
    mesh->RefreshMesh();
    Ref<ME::Mesh> built = mesh->CurrentMesh();
    ASSERT_EQ(built->get_subMeshCount(), 3);
    EXPECT_EQ(VectorOf(built->GetTriangles(0)), Ints({0, 1, 2, 1, 3, 2, 12, 13, 14, 13, 15, 14}));
    EXPECT_EQ(VectorOf(built->GetTriangles(1)), Ints({4, 5, 6, 5, 7, 6}));
    auto materials = mesh->GetComponent<ME::MeshRenderer>()->get_sharedMaterials();
    ASSERT_EQ(materials->GetLength(), 3);
    EXPECT_TRUE((*materials)[0] == m1);
    EXPECT_TRUE((*materials)[1] == MeshDefaults::FallbackMaterial());
    EXPECT_TRUE(Alive(AsObject((*materials)[1])));
    EXPECT_TRUE((*materials)[2] == m2);
    // The renderer only refers to these materials and TearDown knows only game objects, so the
    // test has to destroy them.
    ME::Object::DestroyImmediate(AsObject(m1), false);
    ME::Object::DestroyImmediate(AsObject(m2), false);
}

// Bounds centred at (0, 1, 0) with size (2, 2, 4): extents (1, 1, 2).
TEST_F(EditableMeshTest, CollidersPresentAreFittedToTheBoundsUnlessCustom)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({-1, 0, -2}, {2, 0, 0}, {0, 0, 4}), Quad({-1, 2, -2}, {2, 0, 0}, {0, 0, 4})});
    Ref<ME::GameObject> object = mesh->get_gameObject();
    Ref<ME::BoxCollider> box = object->AddComponent<ME::BoxCollider>();
    Ref<ME::SphereCollider> sphere = object->AddComponent<ME::SphereCollider>();
    Ref<ME::CapsuleCollider> capsule = object->AddComponent<ME::CapsuleCollider>();
    mesh->RefreshMesh();
    ExpectNear(box->get_center(), Vector3{0, 1, 0});
    ExpectNear(box->get_size(), Vector3{2, 2, 4});
    ExpectNear(sphere->get_center(), Vector3{0, 1, 0});
    // The sphere takes the largest extent, 2 along z. The capsule's radius is 2 as well, and its
    // height is the full size along y, from 0 to 2.
    EXPECT_FLOAT_EQ(sphere->get_radius(), 2.0f);
    EXPECT_FLOAT_EQ(capsule->get_radius(), 2.0f);
    EXPECT_FLOAT_EQ(capsule->get_height(), 2.0f);

    // Moving the corner to x = -5 makes the mesh six units wide, from -5 to 1. The box staying at
    // 2 shows that the refresh left the colliders alone.
    mesh->customColliders = true;
    (*mesh->positions)[0] = Vector3{-5, 0, -2};
    mesh->BuildMesh();
    mesh->RefreshMesh();
    ExpectNear(box->get_size(), Vector3{2, 2, 4});
}

TEST_F(EditableMeshTest, PositionGroupsCollectVerticesByTheRoundedKey)
{
    // Groups come in the order in which their first vertex appears, and the indices inside a group
    // ascend. Here 0.004 falls on the key of 0, so vertices 0 and 2 join.
    auto groups = EditableMesh::BuildPositionGroups(
        ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0.004f, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    ASSERT_EQ(groups->GetLength(), 3);
    EXPECT_EQ(VectorOf((*groups)[0]->indices), Ints({0, 2}));
    EXPECT_EQ(VectorOf((*groups)[1]->indices), Ints({1, 3}));
    EXPECT_EQ(VectorOf((*groups)[2]->indices), Ints({4}));
    // Grouping goes by key and not by distance: 0.999 and 1 are only 0.001 apart, yet they stay
    // separate, while 0 and 0.004 above are joined.
    EXPECT_EQ(EditableMesh::BuildPositionGroups(ArrayOf<Vector3>({{0.999f, 0, 0}, {1, 0, 0}}))->GetLength(), 2);
}

TEST_F(EditableMeshTest, FacesOfOneProjectionGroupAreProjectedAsOneAndLockedFacesKeepTheirs)
{
    // Three unit quads along x; faces 1 and 3 share projection group 3.
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({1, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({2, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    (*mesh->faces)[0]->projectionGroup = 3;
    (*mesh->faces)[2]->projectionGroup = 3;
    // The two grouped quads cover x 0..1 and 2..3, so they are measured as one area three wide.
    // The quad between them is not in the group and is measured alone.
    mesh->RefreshTexCoords();
    ExpectNear((*mesh->faces)[0]->uvSettings->lastSize, Vector2{3, 1});
    ExpectNear((*mesh->faces)[2]->uvSettings->lastSize, Vector2{3, 1});
    ExpectNear((*mesh->faces)[1]->uvSettings->lastSize, Vector2{1, 1});

    (*mesh->faces)[1]->uvLocked = true;
    // Vertices 4 to 7 belong to the locked face. The value 9 is one that projecting this quad
    // would not give, so finding it in the engine mesh proves the stored coordinates were used.
    for (int32_t v = 4; v < 8; ++v)
        (*mesh->texCoords)[v] = Vector2{9, 9};
    mesh->RefreshMesh();
    auto uv = mesh->CurrentMesh()->get_uv();
    for (int32_t v = 4; v < 8; ++v)
        ExpectNear((*uv)[v], Vector2{9, 9});
}

TEST_F(EditableMeshTest, TexCoordsOfTheWrongLengthReprojectEveryFaceAndClearTheLocks)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {2, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    (*mesh->faces)[1]->uvLocked = true;
    mesh->texCoords = ArrayOf<Vector2>({{5, 5}});
    // The model now holds one coordinate for eight vertices and the engine mesh holds none, so
    // neither place has an array of the right length left.
    mesh->CurrentMesh()->set_uv(ArrayOf<Vector2>({}));
    Ref<EditableMesh::FaceList> one(EditableMesh::FaceList::New());
    one->Add((*mesh->faces)[0]);
    // Only the first face is passed, but an array made anew has nothing to keep for the others.
    // The second face is therefore projected too, and its lock is dropped.
    mesh->RefreshTexCoords(one);
    EXPECT_FALSE((*mesh->faces)[1]->uvLocked);
    ASSERT_EQ(mesh->texCoords->GetLength(), 8);
    ExpectNear((*mesh->faces)[1]->uvSettings->lastSize, Vector2{1, 1});
}

// Two faces meeting at the edge x = 1, y = 1: one facing +x, one facing +y.
TEST_F(EditableMeshTest, FacesOfOneSmoothingGroupShareTheirCornerNormals)
{
    struct Case
    {
        int32_t group;
        bool smooth;
    };
    // Groups 1 to 24 smooth, and the cases sit on the edges of that range: 1 and 24 inside, 0 and
    // 25 just outside, and -1 for a negative number.
    const Case cases[] = {{1, true}, {24, true}, {0, false}, {25, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.group);
        Ref<EditableMesh> mesh = MakeQuads({Quad({1, 0, 1}, {0, 0, -1}, {0, 1, 0}), Quad({0, 1, 1}, {1, 0, 0}, {0, 0, -1})});
        for (int32_t f = 0; f < 2; ++f)
            (*mesh->faces)[f]->smoothGroup = c.group;
        mesh->RefreshNormals();
        auto normals = mesh->CurrentMesh()->get_normals();
        // Vertex 2 of face 0 is (1, 1, 1), vertex 4 of face 1 is (0, 1, 1)... the shared corners are
        // face 0's top (2, 3) and face 1's near edge (4, 5).
        const float h = std::sqrt(0.5f);
        if (c.smooth)
        {
            // Vertices 2 and 5 both lie at (1, 1, 1). The face normals (1, 0, 0) and (0, 1, 0) add
            // up to (1, 1, 0), which normalises to about 0.7071 in x and y.
            ExpectNear((*normals)[2], Vector3{h, h, 0}, 1e-5f);
            ExpectNear((*normals)[5], Vector3{h, h, 0}, 1e-5f);
        }
        else
        {
            // Without a valid group, vertices at the same position keep the normal of their own
            // face.
            ExpectNear((*normals)[2], Vector3{1, 0, 0}, 1e-5f);
            ExpectNear((*normals)[5], Vector3{0, 1, 0}, 1e-5f);
        }
    }
}

TEST_F(EditableMeshTest, TangentsFollowTheTextureUAxis)
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    // Texture coordinates equal the x and y positions, so u grows along +x and the tangent is (1,
    // 0, 0). Normal cross tangent is then +y, the direction of v, which gives w = +1.
    mesh->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2, 1, 3, 2}));
    mesh->set_normals(ArrayOf<Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    EditableMesh::ComputeTangents(mesh);
    auto tangents = VectorOf(mesh->get_tangents());
    ASSERT_EQ(tangents.size(), 4u);
    for (const ME::Vector4& t : tangents)
    {
        EXPECT_NEAR(t.x, 1.0f, 1e-5f);
        EXPECT_NEAR(t.y, 0.0f, 1e-5f);
        EXPECT_NEAR(t.z, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(t.w, 1.0f);
    }
    ME::Object::DestroyImmediate(AsObject(mesh), false);
}

TEST_F(EditableMeshTest, SetFacesDropsNullFacesWithOneWarningNamingTheirNumber)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    TakeLog();
    // Slot 1 is never filled and stays null, so two faces survive and the warning has to end with
    // the count 1.
    Ref<MeshFace::FaceArray> three(MeshFace::FaceArray::New(3));
    (*three)[0] = (*mesh->faces)[0];
    (*three)[2] = (*mesh->faces)[1];
    mesh->SetFaces(three);
    EXPECT_EQ(mesh->FaceCount(), 2);
    EXPECT_NE(TakeLog().find(std::string(EditableMesh::kNullFacesWarning) + "1"), std::string::npos);
}

TEST_F(EditableMeshTest, FreeGroupNumbersAndDuplicates)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({0, 0, 2}, {1, 0, 0}, {0, 1, 0})});
    EXPECT_EQ(mesh->FreeProjectionGroup(), 1);
    EXPECT_EQ(mesh->FreePartGroup(0), 0);
    // Numbers 1, 2 and 4 are taken. The answer 3 shows that the first gap is filled, not that the
    // highest number is raised to 5.
    const int32_t used[3] = {1, 2, 4};
    for (int32_t f = 0; f < 3; ++f)
        (*mesh->faces)[f]->projectionGroup = used[f];
    EXPECT_EQ(mesh->FreeProjectionGroup(), 3);

    // A role other than 0 on the source shows that the duplicate starts again with role 0 and does
    // not inherit it.
    mesh->GetComponent<MeshEntity>()->SetRole(2);
    Ref<EditableMesh> copy = Keep(EditableMesh::Duplicate(mesh));
    EXPECT_EQ(copy->GetComponent<MeshEntity>()->Role(), 0);
    EXPECT_EQ(copy->get_gameObject()->get_name()->ToUTF8(),
              mesh->get_gameObject()->get_name()->ToUTF8() + EditableMesh::kDuplicateSuffix);
    // Different pointers mean a deep copy: editing the duplicate's mesh or triangle arrays cannot
    // change the source.
    EXPECT_NE(copy->CurrentMesh().Get(), mesh->CurrentMesh().Get());
    EXPECT_NE((*copy->faces)[0]->triangles.Get(), (*mesh->faces)[0]->triangles.Get());
}

// As a scene loads: the stored model is in place before the object wakes, and the mesh filter
// holds no mesh (or one without normals).
TEST_F(EditableMeshTest, AnObjectWhoseMeshIsMissingOrUnlitRebuildsItWhenItWakes)
{
    Ref<EditableMesh> source = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    for (bool withUnlitMesh : {false, true})
    {
        SCOPED_TRACE(withUnlitMesh);
        Ref<ME::GameObject> object = Keep(MakeGameObject("Loaded"));
        // Inactive before the component is added, so waking is held back until the model is in
        // place; SetActive(true) below then triggers the check of the mesh.
        object->SetActive(false);
        Ref<EditableMesh> mesh = object->AddComponent<EditableMesh>();
        mesh->positions = source->positions;
        mesh->texCoords = source->texCoords;
        mesh->vertexColors = source->vertexColors;
        mesh->positionGroups = source->positionGroups;
        mesh->faces = source->faces;
        Ref<ME::Mesh> unlit;
        if (withUnlitMesh)
        {
            // This mesh has positions but no normals and no triangles, so it exists and still has
            // to be replaced.
            unlit = Ref<ME::Mesh>(SR::New<ME::Mesh>());
            unlit->set_vertices(source->positions);
            mesh->SetMesh(unlit);
        }
        object->SetActive(true);
        Ref<ME::Mesh> rebuilt = mesh->CurrentMesh();
        ASSERT_TRUE(Alive(AsObject(rebuilt))) << TakeLog();
        EXPECT_EQ(rebuilt->get_vertexCount(), 8);
        // Neither face has a material, so both fall into one submesh.
        EXPECT_EQ(rebuilt->get_subMeshCount(), 1);
        EXPECT_EQ(rebuilt->get_name()->ToUTF8(), EditableMesh::kMeshNamePrefix + std::to_string(mesh->Id()));
        ExpectNear((*rebuilt->get_normals())[0], Vector3{0, 0, 1});
        if (withUnlitMesh)
        {
            // The rebuild also destroys the mesh it replaces; otherwise nothing would own it any
            // more.
            EXPECT_FALSE(Alive(AsObject(unlit)));
        }
    }
}

TEST_F(EditableMeshTest, DestroyingAnEngineCopyKeepsTheOriginalsMesh)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    Ref<ME::Mesh> own = mesh->CurrentMesh();
    Ref<EditableMesh> copy = EngineCopy(mesh);
    // Both components hold the same engine mesh at this point, so destroying the copy must not
    // take it away from the original.
    ASSERT_EQ(copy->CurrentMesh().Get(), own.Get());
    ME::Object::DestroyImmediate(AsObject(copy->get_gameObject()), false);
    EXPECT_TRUE(Alive(AsObject(own)));
    EXPECT_TRUE(mesh->CurrentMesh() == own);
    // The original's own mesh still goes with it.
    ME::Object::DestroyImmediate(AsObject(mesh->get_gameObject()), false);
    EXPECT_FALSE(Alive(AsObject(own)));
}

TEST_F(EditableMeshTest, CheckMeshSeparatesAMeshNamedForAnotherObjectAndKeepsAnObjectWhoseRebuildFails)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    EXPECT_EQ(mesh->CheckMesh(), MeshCheckResult::Valid);
    Ref<EditableMesh> copy = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    Ref<ME::Mesh> shared = mesh->CurrentMesh();
    Ref<ME::Mesh> ownBefore = copy->CurrentMesh();
    Ref<EditableMesh::IndexArray> trianglesBefore = (*copy->faces)[0]->triangles;
    // The mesh name carries its owner's id. Giving the copy a mesh named for another id is how
    // CheckMesh can tell that it is shared.
    copy->SetMesh(shared);
    EXPECT_EQ(copy->CheckMesh(), MeshCheckResult::MadeUnique);
    EXPECT_NE(copy->CurrentMesh().Get(), shared.Get());
    EXPECT_EQ(copy->CurrentMesh()->get_name()->ToUTF8(), EditableMesh::kMeshNamePrefix + std::to_string(copy->Id()));
    EXPECT_EQ(shared->get_name()->ToUTF8(), EditableMesh::kMeshNamePrefix + std::to_string(mesh->Id()));
    EXPECT_EQ(mesh->CheckMesh(), MeshCheckResult::Valid);
    // Separation reaches the model as well: the face gets a new triangle array, not just a new
    // engine mesh.
    EXPECT_NE((*copy->faces)[0]->triangles.Get(), trianglesBefore.Get());
    // SetMesh took this mesh away from its object, so it no longer goes with the object and is
    // destroyed here.
    ME::Object::DestroyImmediate(AsObject(ownBefore), false);

    Ref<ME::GameObject> object = copy->get_gameObject();
    // With neither positions nor a living mesh the rebuild has nothing to work from. The result is
    // still Rebuilt, so the failure shows only in the warning, while object and component stay
    // alive.
    copy->positions = Ref<EditableMesh::PositionArray>();
    ME::Object::DestroyImmediate(AsObject(copy->CurrentMesh()), false);
    TakeLog();
    EXPECT_EQ(copy->CheckMesh(), MeshCheckResult::Rebuilt);
    EXPECT_TRUE(Alive(AsObject(object)));
    EXPECT_TRUE(Alive(AsObject(copy)));
    EXPECT_NE(TakeLog().find(EditableMesh::kRebuildFailedWarning), std::string::npos);
}
} // namespace
} // namespace mesh_test

namespace mesh_test
{
namespace
{
TEST_F(EditableMeshTest, TheFallbackMaterialComesFromOneTemporaryCubeUntilItIsDestroyed)
{
    Ref<ME::Material> first = MeshDefaults::FallbackMaterial();
    ASSERT_TRUE(Alive(AsObject(first)));
    // Counted after the first call, when the temporary cube is already gone. The same count after
    // the second material is made shows that its cube was removed too.
    const int32_t objects = GameObjectCount();
    EXPECT_TRUE(MeshDefaults::FallbackMaterial() == first);
    EXPECT_EQ(GameObjectCount(), objects);
    // The flag true lets DestroyImmediate remove an asset. The next call has to notice that the
    // held material is dead and make another.
    ME::Object::DestroyImmediate(AsObject(first), true);
    Ref<ME::Material> second = MeshDefaults::FallbackMaterial();
    EXPECT_TRUE(Alive(AsObject(second)));
    EXPECT_FALSE(second == first);
    EXPECT_EQ(GameObjectCount(), objects);
}

TEST_F(EditableMeshTest, HiddenRolesSwitchTheRendererOffWhenTheObjectWakes)
{
    // Roles 2 and 3 switch the renderer off and role 1 leaves it on. The role is set while the
    // object is inactive, so the switch has to happen on waking.
    for (const auto& [role, enabled] : std::vector<std::pair<int32_t, bool>>{{3, false}, {2, false}, {1, true}})
    {
        SCOPED_TRACE(role);
        Ref<ME::GameObject> object = Keep(MakeGameObject("Entity"));
        object->SetActive(false);
        Ref<ME::MeshRenderer> renderer = object->AddComponent<ME::MeshRenderer>();
        object->AddComponent<MeshEntity>()->SetRole(role);
        object->SetActive(true);
        EXPECT_EQ(renderer->get_enabled(), enabled);
    }
}

TEST_F(EditableMeshTest, FaceNormalsAverageTheTrianglesOfTheFace)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    // Both triangles of the flat quad face +z, so their average is exactly +z.
    ExpectNear(Kits::MeshModelling::MeshMath::FaceNormal(*mesh, (*mesh->faces)[0]), Vector3{0, 0, 1});
    (*mesh->texCoords)[0] = Vector2{0, 0};
    (*mesh->texCoords)[1] = Vector2{1, 0};
    (*mesh->texCoords)[2] = Vector2{0, 1};
    Vector3 normal{};
    Vector3 tangent{};
    Vector3 bitangent{};
    // The three vectors are filled by reference. With u set to grow along x and v along y at the
    // first triangle's corners, the tangent is +x and the bitangent +y.
    Kits::MeshModelling::MeshMath::FaceTangentFrame(*mesh, (*mesh->faces)[0], normal, tangent, bitangent);
    ExpectNear(tangent, Vector3{1, 0, 0});
    ExpectNear(bitangent, Vector3{0, 1, 0});
}
} // namespace
} // namespace mesh_test

namespace mesh_test
{
namespace
{
// Faces 1 and 4 share projection group 7; face 3 is in it too but locked.
TEST_F(EditableMeshTest, RefreshingOneFaceOfAProjectionGroupReprojectsTheUnlockedRest)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({1, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({2, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({3, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    Ref<MeshFace::FaceArray> faces = mesh->faces;
    for (int32_t f : {0, 2, 3})
        (*faces)[f]->projectionGroup = 7;
    (*faces)[2]->uvLocked = true;
    // Zero serves as a marker: projecting a unit quad gives it a size, so a face that still shows
    // (0, 0) afterwards was not projected.
    for (int32_t f = 0; f < 4; ++f)
        (*faces)[f]->uvSettings->lastSize = Vector2{0, 0};
    Ref<EditableMesh::FaceList> one(EditableMesh::FaceList::New());
    one->Add((*faces)[0]);
    mesh->RefreshTexCoords(one);
    // Faces 1 and 4 span x 0..1 and 3..4 together: four wide.
    ExpectNear((*faces)[0]->uvSettings->lastSize, Vector2{4, 1});
    // This face was not in the passed list; it is projected because it shares the group with the
    // one that was.
    ExpectNear((*faces)[3]->uvSettings->lastSize, Vector2{4, 1});
    // The locked member is neither projected nor counted as a reason to reproject, and the next
    // face is in no shared group, so both keep the marker.
    ExpectNear((*faces)[2]->uvSettings->lastSize, Vector2{0, 0});
    ExpectNear((*faces)[1]->uvSettings->lastSize, Vector2{0, 0});
}

TEST_F(EditableMeshTest, ANewMeshStartsWithZeroTexCoordsUntilTheRefreshProjectsThem)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({2, 3, 0}, {2, 0, 0}, {0, 2, 0})});
    // The old mesh is destroyed and the reference cleared, so BuildMesh has to make a new one and
    // cannot reuse its coordinates.
    ME::Object::DestroyImmediate(AsObject(mesh->CurrentMesh()), false);
    mesh->SetMesh(Ref<ME::Mesh>());
    mesh->BuildMesh();
    auto zero = VectorOf(mesh->CurrentMesh()->get_uv());
    ASSERT_EQ(zero.size(), 4u);
    for (const Vector2& uv : zero)
        ExpectNear(uv, Vector2{0, 0});
    mesh->RefreshMesh();
    // Repeat moves the projection to the origin: the quad spans two units each way.
    ExpectNear((*mesh->faces)[0]->uvSettings->lastSize, Vector2{2, 2});
    Ref<EditableMesh::TexCoordArray> uv = mesh->CurrentMesh()->get_uv();
    // The quad lies at x 2..4. A maximum of 2 shows coordinates running from 0 to 2; without the
    // move to the origin it would be 4.
    float maxU = 0.0f;
    for (const Vector2& c : *uv)
        maxU = std::max(maxU, c.x);
    EXPECT_FLOAT_EQ(maxU, 2.0f);
}
// A script manager started as the player starts it, with the game assembly (which holds the kits)
// in its list: the serializer stores nested records only of the listed assemblies' classes.
class StoredEditableMeshTest : public EditableMeshTest
{
protected:
    // The order matters: the runtime starts first, the assembly names are set before
    // InitializeAfterLoad, and the manager is registered before the base SetUp runs.
    void SetUp() override
    {
        std::string folder = (std::filesystem::temp_directory_path() / "MeshAssembliesXXXXXX").string();
        // mkdtemp replaces the X characters in the given buffer, so folder holds the real path
        // afterwards.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        for (const char* name : {"mscorlib.dll", "MirelEngine.dll", Game::kGameAssemblyName})
            std::ofstream(folder + "/" + name, std::ios::binary) << MakeAssemblyMarkerText(name);
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv));
        m_Started = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Started->SetAssemblyNames({core::string("MirelEngine.dll"), core::string(Game::kGameAssemblyName)});
        m_Started->InitializeAfterLoad(0);
        // The marker files are needed only while the runtime and the manager start, so the folder
        // can go before the test body runs.
        std::filesystem::remove_all(folder);
        SetGlobalManager(kManagerMonoManager, m_Started);
        for (SR::RuntimeClass* klass : {EditableMesh::StaticClass(), MeshEntity::StaticClass()})
            CreateMonoScriptForClass(klass)->Rebuild(klass);
        EditableMeshTest::SetUp();
    }
    void TearDown() override
    {
        // The base fixture is taken down first, because its objects and its own script manager
        // were set up on top of this one.
        EditableMeshTest::TearDown();
        ::Object* manager = m_Started;
        framework_test::StopScriptManager(manager);
        // The started manager took the process's class lookups with it.
        SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
    }

    // Set in SetUp and stopped in TearDown; not used after that.
    MonoManager* m_Started = nullptr;
};

// The model is saved with the scene through the script field serializer, nested records included,
// and the loaded copy rebuilds its mesh from it when it wakes.
TEST_F(StoredEditableMeshTest, TheStoredModelReadsBackAsWrittenAndRebuildsOnWakeUp)
{
    // The second quad stands at right angles to the first along x = 1, so vertices 1 and 4
    // coincide, as do 3 and 6. Position group 1 therefore holds a vertex of both faces, which
    // makes it a useful one to compare after loading.
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({1, 0, 0}, {0, 0, 1}, {0, 1, 0})});
    Ref<ME::Material> planks(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<MeshFace> second = (*mesh->faces)[1];
    // The values set on this face differ from those of a new one, so a field skipped by the
    // serializer would show up as a mismatch.
    second->material = planks;
    second->smoothGroup = 4;
    second->partGroup = 2;
    second->uvLocked = true;
    second->uvSettings->angle = 30;
    second->uvSettings->fillMode = Kits::MeshModelling::UvFillMode::StretchToFill;
    (*mesh->vertexColors)[5] = ME::Color{1, 0, 0, 1};
    mesh->selectedEdges = Ref<EditableMesh::EdgeArray>(EditableMesh::EdgeArray::New(1));
    (*mesh->selectedEdges)[0] = Kits::MeshModelling::MeshEdge::Make(6, 7);
    // Refreshed before writing so that derived values such as lastSize are current in the stored
    // bytes.
    mesh->RefreshMesh();

    std::vector<uint8_t> stored = WriteScriptFields(mesh.Get());
    ASSERT_FALSE(stored.empty());
    Ref<ME::GameObject> object = Keep(MakeGameObject("Loaded"));
    // Inactive until the fields are read; otherwise the component would wake with an empty model
    // and nothing to rebuild from.
    object->SetActive(false);
    Ref<EditableMesh> loaded = object->AddComponent<EditableMesh>();
    ASSERT_TRUE(ReadScriptFields(loaded.Get(), stored));
    object->SetActive(true);

    ASSERT_EQ(loaded->faces->GetLength(), 2);
    Ref<MeshFace> read = (*loaded->faces)[1];
    EXPECT_TRUE(read->Equals(second));
    EXPECT_EQ(VectorOf(read->uniqueIndices), VectorOf(second->uniqueIndices));
    ASSERT_FALSE(read->edgeCache.IsNull());
    // Two triangles have six edges, but the diagonal 1-2 of the quad belongs to both and is left
    // out, which leaves the four outer edges.
    EXPECT_EQ(read->edgeCache->GetLength(), 4);
    EXPECT_EQ(read->smoothGroup, 4);
    EXPECT_EQ(read->partGroup, 2);
    EXPECT_TRUE(read->uvLocked);
    // The material is stored as a reference, so the loaded face points at the same object and not
    // at a copy.
    EXPECT_TRUE(read->material == planks);
    ASSERT_FALSE(read->uvSettings.IsNull());
    EXPECT_FLOAT_EQ(read->uvSettings->angle, 30.0f);
    EXPECT_EQ(read->uvSettings->fillMode, Kits::MeshModelling::UvFillMode::StretchToFill);
    ExpectNear(read->uvSettings->lastSize, second->uvSettings->lastSize);
    EXPECT_EQ(loaded->positionGroups->GetLength(), mesh->positionGroups->GetLength());
    EXPECT_EQ(VectorOf((*loaded->positionGroups)[1]->indices), VectorOf((*mesh->positionGroups)[1]->indices));
    EXPECT_FLOAT_EQ((*loaded->vertexColors)[5].r, 1.0f);
    EXPECT_EQ((*loaded->selectedEdges)[0]->b, 7);
    // Written again, the copy gives the same bytes: nothing was lost or added on the way.
    EXPECT_EQ(WriteScriptFields(loaded.Get()), stored);
    Ref<ME::Mesh> rebuilt = loaded->CurrentMesh();
    ASSERT_TRUE(Alive(AsObject(rebuilt)));
    // The loaded object builds a mesh of its own. It has two submeshes because one face has no
    // material and the other has planks.
    EXPECT_NE(rebuilt.Get(), mesh->CurrentMesh().Get());
    EXPECT_EQ(rebuilt->get_vertexCount(), 8);
    EXPECT_EQ(rebuilt->get_subMeshCount(), 2);
    ME::Object::DestroyImmediate(AsObject(planks), false);
}

TEST_F(EditableMeshTest, ReplaceGeometryDropsTheOldMeshAndBuildsTheNewModelWithTheGivenGroups)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    Ref<ME::Mesh> old = mesh->CurrentMesh();
    Ref<MeshFace::FaceArray> faces(MeshFace::FaceArray::New(1));
    (*faces)[0] = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 1, 3, 2}));
    // Groups the caller chose, not the ones the positions would give.
    Ref<EditableMesh::GroupArray> groups(EditableMesh::GroupArray::New(1));
    (*groups)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({0, 1, 2, 3}));
    mesh->ReplaceGeometry(PositionsOf({Quad({0, 0, 0}, {2, 0, 0}, {0, 2, 0})}), faces, groups);

    // The replaced mesh is destroyed and not just detached, so a reference taken before the call
    // is dead afterwards.
    EXPECT_FALSE(Alive(AsObject(old)));
    Ref<ME::Mesh> built = mesh->CurrentMesh();
    ASSERT_TRUE(Alive(AsObject(built)));
    EXPECT_EQ(built->get_vertexCount(), 4);
    EXPECT_EQ(VectorOf(built->GetTriangles(0)), Ints({0, 1, 2, 1, 3, 2}));
    // The given array itself is kept. Four distinct corners would give four groups of one vertex,
    // so a single group can only be the caller's.
    EXPECT_EQ(mesh->positionGroups.Get(), groups.Get());
    ASSERT_EQ(mesh->texCoords->GetLength(), 4);
    // The zero coordinates are projected by the refresh: Repeat spans the two-unit quad.
    ExpectNear((*faces)[0]->uvSettings->lastSize, Vector2{2, 2});
    float maxU = 0.0f;
    for (const Vector2& c : *built->get_uv())
        maxU = std::max(maxU, c.x);
    EXPECT_FLOAT_EQ(maxU, 2.0f);
}

TEST_F(EditableMeshTest, RebuildMeshInPlaceRewritesTheSameMeshFromTheModel)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0})});
    Ref<ME::Mesh> own = mesh->CurrentMesh();
    Ref<ME::Material> m1(SR::New<ME::Material>(Ref<ME::Shader>()));
    auto renderer = mesh->GetComponent<ME::MeshRenderer>();
    // Taken before the face gets its material, to show below that the renderer's list stays as it
    // was.
    auto materialsBefore = VectorOf(renderer->get_sharedMaterials());
    (*mesh->faces)[1]->material = m1;
    // A second coordinate set that the model does not hold, added so that its disappearance shows
    // the mesh was cleared before it was rewritten.
    own->set_uv2(ArrayOf<Vector2>({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}));
    (*mesh->positions)[0] = Vector3{-1, 0, 0};
    (*mesh->texCoords)[0] = Vector2{9, 9};
    mesh->RebuildMeshInPlace();

    EXPECT_TRUE(mesh->CurrentMesh() == own);
    ExpectNear((*own->get_vertices())[0], Vector3{-1, 0, 0});
    // The new face material splits the mesh into two submeshes, although this call does not give
    // the renderer a material for the second.
    ASSERT_EQ(own->get_subMeshCount(), 2);
    EXPECT_EQ(VectorOf(own->GetTriangles(1)), Ints({4, 5, 6, 5, 7, 6}));
    // Stored coordinates of the right length are kept, not projected again.
    ExpectNear((*own->get_uv())[0], Vector2{9, 9});
    EXPECT_EQ(own->get_uv2()->GetLength(), 0);
    ASSERT_EQ(own->get_normals()->GetLength(), 8);
    EXPECT_EQ(VectorOf(renderer->get_sharedMaterials()), materialsBefore);

    // Coordinates of the wrong length are projected afresh.
    mesh->texCoords = ArrayOf<Vector2>({{9, 9}});
    mesh->RebuildMeshInPlace();
    EXPECT_EQ(mesh->texCoords->GetLength(), 8);
    EXPECT_EQ(own->get_uv()->GetLength(), 8);

    mesh->SetMesh(Ref<ME::Mesh>());
    // The call rewrites an existing mesh and does not create one, so having none is an error.
    EXPECT_THROW(mesh->RebuildMeshInPlace(), SR::ManagedException);
    // Put back so that the mesh is again destroyed together with its object in TearDown.
    mesh->SetMesh(own);
    ME::Object::DestroyImmediate(AsObject(m1), false);
}

TEST_F(EditableMeshTest, FaceTexCoordWritesChangeOnlyTheEngineMeshAtEachFacesVertices)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({0, 0, 2}, {1, 0, 0}, {0, 1, 0})});
    auto storedBefore = VectorOf(mesh->texCoords);
    auto meshBefore = VectorOf(mesh->CurrentMesh()->get_uv());
    // The faces are listed out of order, 2 then 0, to show that coordinates are matched by place
    // in the list: the values from 20 up go to vertices 8 to 11 and those from 10 up to vertices 0
    // to 3.
    Ref<MeshFace::FaceArray> list(MeshFace::FaceArray::New(2));
    (*list)[0] = (*mesh->faces)[2];
    (*list)[1] = (*mesh->faces)[0];
    Ref<SR::ManagedArray<Ref<EditableMesh::TexCoordArray>>> coords(
        SR::ManagedArray<Ref<EditableMesh::TexCoordArray>>::New(2));
    (*coords)[0] = ArrayOf<Vector2>({{20, 0}, {21, 0}, {22, 0}, {23, 0}});
    (*coords)[1] = ArrayOf<Vector2>({{0, 10}, {0, 11}, {0, 12}, {0, 13}});
    mesh->WriteFacesTexCoords(list, coords);

    auto written = VectorOf(mesh->CurrentMesh()->get_uv());
    ASSERT_EQ(written.size(), 12u);
    for (int32_t j = 0; j < 4; ++j)
    {
        ExpectNear(written[size_t(j)], Vector2{0, 10.0f + float(j)});
        // The middle face was not listed, so its four vertices keep the coordinates they had.
        ExpectNear(written[size_t(4 + j)], meshBefore[size_t(4 + j)]);
        ExpectNear(written[size_t(8 + j)], Vector2{20.0f + float(j), 0});
    }
    // The model's own array is untouched, so a later refresh from the model would not know of
    // these values.
    EXPECT_EQ(VectorOf(mesh->texCoords), storedBefore);
}

TEST_F(EditableMeshTest, SelectionsHoldFacesWithTheirVerticesAndEdgesOrEdgesOrVertices)
{
    Ref<EditableMesh> mesh = MakeQuads({Quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Quad({2, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                        Quad({4, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    // Copies the ends out as plain numbers, so edges can be compared by value.
    auto pairs = [](const Ref<EditableMesh::EdgeArray>& edges) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Ref<Kits::MeshModelling::MeshEdge>& e : *edges)
            out.emplace_back(e->a, e->b);
        return out;
    };
    mesh->SelectFaceIndices(ArrayOf<int32_t>({2, 0}));
    // Vertices are the faces' triangle indices in the order of the selection, repeats included:
    // six for face 2, then six for face 0. Edges come to four per face, eight in all.
    EXPECT_EQ(VectorOf(mesh->selectedVertices), Ints({8, 9, 10, 9, 11, 10, 0, 1, 2, 1, 3, 2}));
    ASSERT_EQ(mesh->selectedEdges->GetLength(), 8);
    EXPECT_EQ(pairs(mesh->selectedEdges)[0], std::make_pair(8, 9));
    // The selection holds copies of the edges, so changing a selected edge does not change the
    // face.
    EXPECT_NE((*mesh->selectedEdges)[0].Get(), (*(*mesh->faces)[2]->Edges())[0].Get());
    EXPECT_EQ(mesh->SelectedFaces()->GetLength(), 2);

    mesh->AddFaceToSelection(2);
    // Adding does not look for duplicates, so face 2 is now in the list twice.
    EXPECT_EQ(VectorOf(mesh->selectedFaceIndices), Ints({2, 0, 2}));
    // The face is found by its content, since a copy is passed, and only the first match goes: 2,
    // 0, 2 becomes 0, 2. A face that matches nothing changes nothing.
    mesh->DeselectFace(MeshFace::CopyOf((*mesh->faces)[2]));
    EXPECT_EQ(VectorOf(mesh->selectedFaceIndices), Ints({0, 2}));
    mesh->DeselectFace(MeshFace::Make(ArrayOf<int32_t>({7, 7, 7})));
    EXPECT_EQ(VectorOf(mesh->selectedFaceIndices), Ints({0, 2}));
    // The argument is a place in the selection and not a face number: removing place 0 from 0, 2
    // leaves face 2.
    mesh->DeselectFaceAt(0);
    EXPECT_EQ(VectorOf(mesh->selectedFaceIndices), Ints({2}));

    // A bad index keeps the whole previous selection.
    EXPECT_THROW(mesh->SelectFaceIndices(ArrayOf<int32_t>({1, 9})), SR::ManagedException);
    EXPECT_EQ(VectorOf(mesh->selectedFaceIndices), Ints({2}));
    EXPECT_EQ(mesh->selectedVertices->GetLength(), 6);
    EXPECT_EQ(mesh->selectedEdges->GetLength(), 4);

    Ref<EditableMesh::EdgeArray> given(EditableMesh::EdgeArray::New(2));
    (*given)[0] = Kits::MeshModelling::MeshEdge::Make(1, 2);
    (*given)[1] = Kits::MeshModelling::MeshEdge::Make(2, 3);
    mesh->SelectEdges(given);
    (*given)[0]->a = 9;
    // The vertices are both ends of each edge in order, so vertex 2 appears twice. The edge still
    // starts at 1 although the caller's was changed to 9 afterwards, because SelectEdges copies
    // them.
    EXPECT_EQ(VectorOf(mesh->selectedVertices), Ints({1, 2, 2, 3}));
    EXPECT_EQ(pairs(mesh->selectedEdges)[0], std::make_pair(1, 2));
    EXPECT_EQ(mesh->SelectedFaceCount(), 0);

    mesh->SelectVertices(ArrayOf<int32_t>({5, 5}));
    // Repeated vertices are kept and counted, and selecting vertices empties the edge selection.
    EXPECT_EQ(mesh->SelectedVertexCount(), 2);
    EXPECT_EQ(mesh->selectedEdges->GetLength(), 0);
    mesh->ClearSelection();
    EXPECT_EQ(mesh->selectedFaceIndices->GetLength() + mesh->selectedEdges->GetLength() +
                  mesh->selectedVertices->GetLength(),
              0);
}
} // namespace
} // namespace mesh_test
