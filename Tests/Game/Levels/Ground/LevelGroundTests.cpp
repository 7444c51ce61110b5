#include "Game/Levels/Ground/LevelGroundBuilder.h"
#include "Game/Levels/Ground/LevelGroundPoint.h"
#include "Game/Levels/Ground/LevelGroundNames.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using ME::Vector3;
using Game::LevelGroundBuilder;
using Game::LevelGroundBuilderCore;
using Game::LevelGroundPoint;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Builders on the framework's headless engine, with a physics world for their mesh colliders.
class LevelGroundTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
    }

    void TearDown() override
    {
        // The meshes the builds made go with their builders.
        for (const Ref<LevelGroundBuilder>& builder : m_Builders)
            if (IsAlive(builder.Get()))
                builder->ClearMeshes();
        m_Builders.clear();
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

public:
    Ref<LevelGroundBuilder> MakeBuilder(const char* name = "Ground")
    {
        m_Builders.push_back(AddScript<LevelGroundBuilder>(MakeGameObject(name)));
        return m_Builders.back();
    }

    // A point of the index under the builder at the world position, named as the builder names it.
    Ref<LevelGroundPoint> AddPoint(const Ref<LevelGroundBuilder>& builder, int32_t index, Vector3 position,
                                   bool isCurve = false)
    {
        return AddPoint(builder->get_transform(), index, position, isCurve);
    }
    Ref<LevelGroundPoint> AddPoint(const Ref<ME::Transform>& parent, int32_t index, Vector3 position,
                                   bool isCurve = false)
    {
        Ref<ME::GameObject> object = LevelGroundPoint::CreatePoint(index, parent);
        m_Made.push_back(object->EngineObjectGetInstanceID());
        object->set_name(Text(Game::LevelGroundNames::kPointNamePrefix + std::to_string(index)));
        object->get_transform()->set_position(position);
        Ref<LevelGroundPoint> point = object->GetComponent<LevelGroundPoint>();
        point->isCurve = isCurve;
        return point;
    }

    static Ref<ME::Mesh> FilterMesh(const Ref<LevelGroundBuilder>& builder)
    {
        Ref<ME::MeshFilter> filter = builder->GetComponent<ME::MeshFilter>();
        return IsAlive(filter.Get()) ? filter->get_sharedMesh() : Ref<ME::Mesh>();
    }
    static Ref<ME::Mesh> ColliderMesh(const Ref<LevelGroundBuilder>& builder)
    {
        Ref<ME::MeshCollider> collider = builder->GetComponent<ME::MeshCollider>();
        return IsAlive(collider.Get()) ? collider->get_sharedMesh() : Ref<ME::Mesh>();
    }
    static int32_t MeshCount() { return ME::Resources::FindObjectsOfTypeAll<ME::Mesh>()->GetLength(); }

    // The vertices a sub-mesh's triangles use.
    static std::vector<Vector3> SubMeshVertices(const Ref<ME::Mesh>& mesh, int32_t subMesh)
    {
        Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
        Ref<ME::Mesh::IndexArray> triangles = mesh->GetTriangles(subMesh);
        std::vector<Vector3> used;
        for (int32_t i = 0; i < triangles->GetLength(); ++i)
            used.push_back((*vertices)[(*triangles)[i]]);
        return used;
    }

    framework_test::PhysicsWorld m_World;
    // Live components, which their game objects keep for the collector.
    Mirel::ScriptRuntime::TracedVector<Ref<LevelGroundBuilder>> m_Builders;
};

// --- The body ---

// Along +x with the default settings the body is a box below and behind the path: each face's
// vertices lie on its plane; the rim adds the lips and the lower step behind. The collider shares
// the filter's mesh, a rebuild destroys the mesh the last build made, and no part mesh outlives
// its build.
TEST_F(LevelGroundTest, AStraightPathBuildsABoxOfSixSubMeshesAndNineteenWithTheRim)
{
    Ref<LevelGroundBuilder> builder = MakeBuilder();
    AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f});
    AddPoint(builder, 1, Vector3{10.0f, 0.0f, 0.0f});
    const int32_t meshesBefore = MeshCount();
    builder->Build();
    Ref<ME::Mesh> mesh = FilterMesh(builder);
    ASSERT_TRUE(IsAlive(mesh.Get())) << TakeLog();
    EXPECT_EQ(MeshCount(), meshesBefore + 1);
    EXPECT_EQ(ColliderMesh(builder).Get(), mesh.Get());
    EXPECT_EQ(mesh->get_name()->ToUTF8(), "Ground");
    EXPECT_EQ(mesh->get_subMeshCount(), 6);
    ExpectNear(mesh->get_bounds().BoundsGetMin(), Vector3{0.0f, -5.0f, -2.0f}, "min");
    ExpectNear(mesh->get_bounds().BoundsGetMax(), Vector3{10.0f, 0.0f, 0.0f}, "max");
    struct Face
    {
        int32_t subMesh;
        const char* name;
        float Vector3::*axis;
        float value;
    };
    const Face faces[] = {{0, "start cap", &Vector3::x, 0.0f}, {1, "top", &Vector3::y, 0.0f},
                          {2, "back", &Vector3::z, -2.0f},     {3, "front", &Vector3::z, 0.0f},
                          {4, "bottom", &Vector3::y, -5.0f},   {5, "end cap", &Vector3::x, 10.0f}};
    for (const Face& face : faces)
    {
        SCOPED_TRACE(face.name);
        const std::vector<Vector3> used = SubMeshVertices(mesh, face.subMesh);
        EXPECT_EQ(used.size(), 6u);
        for (const Vector3& v : used)
            EXPECT_NEAR(v.*face.axis, face.value, 1e-4f);
    }

    builder->withRim = true;
    builder->Build();
    Ref<ME::Mesh> rimmed = FilterMesh(builder);
    ASSERT_TRUE(IsAlive(rimmed.Get()));
    EXPECT_FALSE(IsAlive(mesh.Get()));
    EXPECT_EQ(MeshCount(), meshesBefore + 1);
    EXPECT_EQ(ColliderMesh(builder).Get(), rimmed.Get());
    EXPECT_EQ(rimmed->get_subMeshCount(), 19);
    // The lips reach rimDepth beyond both ends, the rim rimDepth behind the body.
    ExpectNear(rimmed->get_bounds().BoundsGetMin(), Vector3{-1.0f, -5.0f, -3.0f}, "rim min");
    ExpectNear(rimmed->get_bounds().BoundsGetMax(), Vector3{11.0f, 0.0f, 0.0f}, "rim max");
    for (const Vector3& v : SubMeshVertices(rimmed, 11))
        EXPECT_NEAR(v.y, 0.0f, 1e-4f) << "rim top at the path's height";
    for (const Vector3& v : SubMeshVertices(rimmed, 13))
        EXPECT_NEAR(v.y, -3.0f, 1e-4f) << "rim bottom rimHeight below";
}

// A build replaces the filter's and the collider's meshes; it destroys only a mesh it made itself,
// so a shared asset mesh keeps its data. Clearing lets go of a foreign mesh the same way.
TEST_F(LevelGroundTest, ABuildDestroysOnlyAMeshItMade)
{
    Ref<LevelGroundBuilder> builder = MakeBuilder();
    AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f});
    AddPoint(builder, 1, Vector3{4.0f, 0.0f, 0.0f});
    Ref<ME::Mesh> asset(SR::New<ME::Mesh>());
    m_Made.push_back(asset->EngineObjectGetInstanceID());
    asset->set_vertices(Ref<ME::Mesh::VertexArray>(ME::Mesh::VertexArray::New(3)));
    Ref<ME::GameObject> object = builder->get_gameObject();
    object->AddComponent<ME::MeshFilter>()->set_sharedMesh(asset);
    object->AddComponent<ME::MeshCollider>()->set_sharedMesh(asset);

    builder->Build();
    ASSERT_TRUE(IsAlive(asset.Get()));
    EXPECT_EQ(asset->get_vertexCount(), 3);
    Ref<ME::Mesh> built = FilterMesh(builder);
    EXPECT_NE(built.Get(), asset.Get());
    EXPECT_EQ(ColliderMesh(builder).Get(), built.Get());

    builder->Build();
    EXPECT_FALSE(IsAlive(built.Get()));
    EXPECT_TRUE(IsAlive(FilterMesh(builder).Get()));

    object->GetComponent<ME::MeshFilter>()->set_sharedMesh(asset);
    builder->ClearMeshes();
    EXPECT_TRUE(IsAlive(asset.Get()));
    EXPECT_TRUE(FilterMesh(builder).IsNull());
    EXPECT_TRUE(ColliderMesh(builder).IsNull());
}

// Paths a designer or a scene may hand over: each builds what it can, or nothing, and never a mesh
// of positions that are not numbers.
TEST_F(LevelGroundTest, DegeneratePathsBuildWhatTheyCan)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(LevelGroundTest&, const Ref<LevelGroundBuilder>&)> setUp;
        // 0: no mesh.
        int32_t subMeshes;
        // Triangles of the top.
        int32_t topTriangleIndices;
        const char* error;
    };
    auto point = [](Vector3 p, bool curve = false) {
        return [=](LevelGroundTest& test, const Ref<LevelGroundBuilder>& builder) {
            test.AddPoint(builder, int32_t(builder->GetPoints()->Count()), p, curve);
        };
    };
    auto both = [](auto a, auto b) {
        return [=](LevelGroundTest& test, const Ref<LevelGroundBuilder>& builder) {
            a(test, builder);
            b(test, builder);
        };
    };
    // Collapsed records with a mesh filter and no mesh, restored by Init.
    auto collapsed = [](Vector3 second) {
        return [=](LevelGroundTest&, const Ref<LevelGroundBuilder>& builder) {
            builder->get_gameObject()->AddComponent<ME::MeshFilter>();
            builder->collapsed = true;
            for (int32_t i = 0; i < 2; ++i)
                builder->collapsedPoints->Add(SR::New<Game::GroundPointRecord>(
                    i, Text("Point" + std::to_string(i)), i == 0 ? Vector3{0.0f, 0.0f, 0.0f} : second, false,
                    SR::New<Game::CurveHandles>()));
        };
    };
    const Case cases[] = {
        {"no point left", [](LevelGroundTest& test, const Ref<LevelGroundBuilder>& builder) {
             Ref<LevelGroundPoint> only = test.AddPoint(builder, 0, Vector3{1.0f, 0.0f, 0.0f});
             builder->Build();
             ME::Object::DestroyImmediate(Ref<ME::Object>(only->get_gameObject().Get()), false);
         }, 0, 0, nullptr},
        {"one point", point({2.0f, 1.0f, 0.0f}), 6, 0, nullptr},
        {"coincident points", both(point({2.0f, 1.0f, 0.0f}), point({2.0f, 1.0f, 0.0f})), 6, 6, nullptr},
        {"a curve on the last point", both(point({0.0f, 0.0f, 0.0f}), point({3.0f, 0.0f, 0.0f}, true)), 6, 6, nullptr},
        {"collapsed, restored at load", collapsed({3.0f, 0.0f, 0.0f}), 6, 6, nullptr},
        {"NaN refused at load", collapsed({nan, 0.0f, 0.0f}), 0, 0, LevelGroundBuilderCore::kNotFiniteRefused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LevelGroundBuilder> builder = MakeBuilder(c.name);
        c.setUp(*this, builder);
        TakeLog();
        if (builder->collapsed)
            builder->Init();
        else
            builder->Build();
        const std::string log = TakeLog();
        Ref<ME::Mesh> mesh = FilterMesh(builder);
        if (c.subMeshes == 0)
        {
            EXPECT_TRUE(mesh.IsNull());
            EXPECT_TRUE(ColliderMesh(builder).IsNull());
        }
        else
        {
            ASSERT_TRUE(IsAlive(mesh.Get())) << log;
            EXPECT_EQ(mesh->get_subMeshCount(), c.subMeshes);
            EXPECT_EQ(mesh->GetTriangles(1)->GetLength(), c.topTriangleIndices);
            EXPECT_EQ(ColliderMesh(builder).Get(), mesh.Get());
            Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
            for (int32_t i = 0; i < vertices->GetLength(); ++i)
                EXPECT_TRUE(std::isfinite((*vertices)[i].x) && std::isfinite((*vertices)[i].y));
        }
        if (c.error != nullptr)
            EXPECT_NE(log.find(c.error), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("rror"), std::string::npos) << log;
        // A builder that was collapsed is collapsed again, with no point objects left.
        if (builder->collapsed)
        {
            EXPECT_EQ(builder->GetPoints()->Count(), 0);
            ASSERT_FALSE(builder->collapsedPoints.IsNull());
            EXPECT_EQ(builder->collapsedPoints->Count(), 2);
        }
    }
}

// --- The path ---

// A curve's new handles stand at their default offsets; its segment adds the stored number of
// samples (20 for a stored count of 0 or below), the last on the next point, which follows again
// as itself. A curve flag on the last point is ignored and its out-handle removed.
TEST_F(LevelGroundTest, ACurveSegmentAddsItsSamplesEndingOnTheNextPoint)
{
    struct Case
    {
        int32_t segments;
        int32_t samples;
    };
    for (const Case c : {Case{20, 20}, Case{4, 4}, Case{0, 20}, Case{-3, 20}})
    {
        SCOPED_TRACE(c.segments);
        Ref<LevelGroundBuilder> builder = MakeBuilder();
        Ref<LevelGroundPoint> first = AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f}, true);
        Ref<LevelGroundPoint> second = AddPoint(builder, 1, Vector3{10.0f, 0.0f, 0.0f});
        Ref<LevelGroundPoint> last = AddPoint(builder, 2, Vector3{14.0f, 0.0f, 0.0f}, true);
        last->EnsureOutHandle(Vector3{0.0f, 1.0f, 0.0f});
        ASSERT_FALSE(last->Handles()->outHandle.IsNull());
        first->Handles()->segments = c.segments;
        builder->DrawPathGizmos();
        ASSERT_FALSE(first->Handles()->outHandle.IsNull());
        ASSERT_FALSE(second->Handles()->inHandle.IsNull());
        ExpectNear(first->Handles()->outHandle->get_localPosition(), Vector3{1.0f, 5.0f, 0.0f}, "out");
        ExpectNear(second->Handles()->inHandle->get_localPosition(), Vector3{-1.0f, 5.0f, 0.0f}, "in");
        EXPECT_EQ(first->Handles()->outHandle->get_gameObject()->get_name()->ToUTF8(),
                  std::string(Game::LevelGroundNames::kOutHandlePrefix) + "Point0");
        EXPECT_EQ(first->Handles()->outHandle->GetComponent<Game::CurveHandleMarker>()->index, 0);

        Ref<LevelGroundBuilderCore::PositionList> path = LevelGroundBuilderCore::PathPositions(builder->GetPoints());
        ASSERT_EQ(path->Count(), 3 + c.samples);
        EXPECT_TRUE(first->isFirst);
        EXPECT_TRUE(last->isLast);
        EXPECT_FALSE(IsAlive(last->Handles()->outHandle.Get()));
        ExpectNear((*path)[c.samples], Vector3{10.0f, 0.0f, 0.0f}, "the last sample");
        EXPECT_EQ((*path)[c.samples + 1].x, 10.0f);
        EXPECT_EQ((*path)[c.samples + 2].x, 14.0f);
        // The curve rises towards its handles between the points.
        EXPECT_GT((*path)[c.samples / 2].y, 1.0f);
    }
}

// Adding continues after the highest index, five units to the right of its point; the first point
// of an empty builder sits at the builder and renames the builder uniquely.
TEST_F(LevelGroundTest, AddPointContinuesAfterTheLastIndex)
{
    Ref<LevelGroundBuilder> empty = MakeBuilder("Unnamed");
    Ref<ME::GameObject> firstPoint = empty->AddPoint();
    m_Made.push_back(firstPoint->EngineObjectGetInstanceID());
    EXPECT_EQ(firstPoint->get_name()->ToUTF8(), "Point0");
    EXPECT_EQ(empty->get_gameObject()->get_name()->ToUTF8(), "Ground0");

    Ref<LevelGroundBuilder> builder = MakeBuilder();
    AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f});
    AddPoint(builder, 4, Vector3{9.0f, 2.0f, 0.0f});
    AddPoint(builder, 1, Vector3{3.0f, 0.0f, 0.0f});
    Ref<ME::GameObject> added = builder->AddPoint();
    m_Made.push_back(added->EngineObjectGetInstanceID());
    EXPECT_EQ(added->GetComponent<LevelGroundPoint>()->index, 5);
    EXPECT_EQ(added->get_name()->ToUTF8(), "Point5");
    ExpectNear(added->get_transform()->get_position(), Vector3{14.0f, 2.0f, 0.0f}, "added");
    Ref<Game::GroundPointObjectList> points = builder->GetPoints();
    ASSERT_EQ(points->Count(), 4);
    const int32_t sorted[] = {0, 1, 4, 5};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*points)[i]->GetComponent<LevelGroundPoint>()->index, sorted[i]);
}

// Collapsing keeps each point as a record and leaves no point objects; expanding makes them again
// with their names, local positions, curve flags and handle offsets, in index order.
TEST_F(LevelGroundTest, CollapseThenExpandRestoresThePath)
{
    Ref<LevelGroundBuilder> builder = MakeBuilder();
    builder->get_transform()->set_position(Vector3{1.0f, 2.0f, 0.0f});
    Ref<LevelGroundPoint> a = AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f}, true);
    Ref<LevelGroundPoint> b = AddPoint(builder, 1, Vector3{8.0f, 1.0f, 0.0f}, true);
    AddPoint(builder, 2, Vector3{12.0f, 1.0f, 0.0f});
    a->EnsureOutHandle(Vector3{2.0f, 3.0f, 0.0f});
    b->EnsureInHandle(Vector3{-2.0f, 1.0f, 0.0f});
    b->EnsureOutHandle(Vector3{1.5f, -0.5f, 0.0f});
    builder->DrawPathGizmos();
    // The designer drags a handle; the selected point's gizmo keeps the offset.
    b->Handles()->inHandle->set_localPosition(Vector3{-3.0f, 2.0f, 0.0f});
    b->OnDrawGizmosSelected();

    struct Shape
    {
        std::string name;
        Vector3 local;
        bool curve;
        Vector3 out, in;
        bool hasOut, hasIn;
    };
    auto shapes = [&] {
        std::vector<Shape> all;
        Ref<Game::GroundPointObjectList> points = builder->GetPoints();
        for (int32_t i = 0; i < points->Count(); ++i)
        {
            Ref<LevelGroundPoint> p = (*points)[i]->GetComponent<LevelGroundPoint>();
            Ref<Game::CurveHandles> h = p->Handles();
            all.push_back({(*points)[i]->get_name()->ToUTF8(), (*points)[i]->get_transform()->get_localPosition(),
                           p->isCurve, IsAlive(h->outHandle.Get()) ? h->outHandle->get_localPosition() : Vector3{},
                           IsAlive(h->inHandle.Get()) ? h->inHandle->get_localPosition() : Vector3{},
                           IsAlive(h->outHandle.Get()), IsAlive(h->inHandle.Get())});
        }
        return all;
    };
    const std::vector<Shape> before = shapes();
    ASSERT_EQ(before.size(), 3u);

    builder->collapsed = true;
    builder->ToggleCollapse();
    EXPECT_EQ(builder->GetPoints()->Count(), 0);
    EXPECT_EQ(builder->get_transform()->get_childCount(), 0);
    ASSERT_EQ(builder->collapsedPoints->Count(), 3);
    EXPECT_EQ((*builder->collapsedPoints)[1]->name->ToUTF8(), "Point1");

    builder->collapsed = false;
    builder->ToggleCollapse();
    EXPECT_TRUE(builder->collapsedPoints.IsNull());
    const std::vector<Shape> after = shapes();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].name, before[i].name);
        ExpectNear(after[i].local, before[i].local, "local position");
        EXPECT_EQ(after[i].curve, before[i].curve);
        EXPECT_EQ(after[i].hasOut, before[i].hasOut);
        EXPECT_EQ(after[i].hasIn, before[i].hasIn);
        ExpectNear(after[i].out, before[i].out, "out-handle");
        ExpectNear(after[i].in, before[i].in, "in-handle");
    }
    ExpectNear(after[1].in, Vector3{-3.0f, 2.0f, 0.0f}, "the dragged handle");
}

// --- Initialization and materials ---

// A builder whose Init meets others of its name rebuilds them all and renames the others uniquely.
TEST_F(LevelGroundTest, InitRebuildsBuildersOfOneNameAndRenamesTheOthers)
{
    Ref<LevelGroundBuilder> first = MakeBuilder("Ground0");
    AddPoint(first, 0, Vector3{0.0f, 0.0f, 0.0f});
    AddPoint(first, 1, Vector3{4.0f, 0.0f, 0.0f});
    // The second one's points are in place before it initializes as it is added.
    Ref<ME::GameObject> object = MakeGameObject("Ground0");
    AddPoint(object->get_transform(), 0, Vector3{8.0f, 0.0f, 0.0f});
    AddPoint(object->get_transform(), 1, Vector3{12.0f, 0.0f, 0.0f});
    m_Builders.push_back(AddScript<LevelGroundBuilder>(object));
    Ref<LevelGroundBuilder> second = m_Builders.back();
    EXPECT_TRUE(IsAlive(FilterMesh(first).Get()));
    EXPECT_TRUE(IsAlive(FilterMesh(second).Get()));
    EXPECT_EQ(second->get_gameObject()->get_name()->ToUTF8(), "Ground0");
    EXPECT_EQ(first->get_gameObject()->get_name()->ToUTF8(), "Ground1");
}

// Vertex handles: nothing until asked for; then one handle per vertex under a root at the builder,
// whose moves reach the mesh's vertices on the next update; taken away when no longer wanted.
TEST_F(LevelGroundTest, VertexHandlesEditTheBuiltMesh)
{
    Ref<LevelGroundBuilder> builder = MakeBuilder();
    builder->get_transform()->set_position(Vector3{2.0f, 1.0f, 0.0f});
    AddPoint(builder, 0, Vector3{2.0f, 1.0f, 0.0f});
    AddPoint(builder, 1, Vector3{6.0f, 1.0f, 0.0f});
    builder->Build();
    Frames(2);
    EXPECT_EQ(builder->get_transform()->get_childCount(), 2);

    builder->showVertexHandles = true;
    Frame();
    Ref<ME::Transform> root = builder->get_HandleRoot();
    ASSERT_TRUE(IsAlive(root.Get()));
    EXPECT_EQ(root->get_parent().Get(), builder->get_transform().Get());
    Ref<ME::Mesh> mesh = FilterMesh(builder);
    ASSERT_EQ(root->get_childCount(), mesh->get_vertexCount());
    ExpectNear(root->GetChild(0)->get_position(),
               builder->get_transform()->TransformPoint((*mesh->get_vertices())[0]), "a handle at its vertex");
    root->GetChild(0)->set_localPosition(Vector3{0.5f, 7.0f, 0.25f});
    Frame();
    ExpectNear((*mesh->get_vertices())[0], Vector3{0.5f, 7.0f, 0.25f}, "the moved vertex");
    EXPECT_NEAR(mesh->get_bounds().BoundsGetMax().y, 7.0f, 1e-4f);

    builder->showVertexHandles = false;
    Frame();
    EXPECT_FALSE(IsAlive(root.Get()));
    EXPECT_EQ(builder->get_transform()->get_childCount(), 2);
}

TEST_F(LevelGroundTest, ApplyMaterialsFillsTheSlotsItIsAskedFor)
{
    Ref<ME::Material> surface(SR::New<ME::Material>(Ref<ME::Shader>()));
    Ref<ME::Material> side(SR::New<ME::Material>(Ref<ME::Shader>()));
    for (const Ref<ME::Material>& material : {surface, side})
        m_Made.push_back(material->EngineObjectGetInstanceID());
    auto prepared = [&](const char* name, bool rim, int32_t slots) {
        Ref<LevelGroundBuilder> builder = MakeBuilder(name);
        AddPoint(builder, 0, Vector3{0.0f, 0.0f, 0.0f});
        AddPoint(builder, 1, Vector3{4.0f, 0.0f, 0.0f});
        builder->withRim = rim;
        builder->useMaterials = true;
        builder->surfaceMaterial = surface;
        builder->sideMaterial = side;
        builder->Build();
        Ref<ME::MeshRenderer> renderer = builder->get_gameObject()->AddComponent<ME::MeshRenderer>();
        renderer->set_sharedMaterials(Ref<ME::Material::MaterialArray>(ME::Material::MaterialArray::New(slots)));
        return builder;
    };

    Ref<LevelGroundBuilder> rimmed = prepared("Rimmed", true, 0);
    rimmed->applyAllMaterials = true;
    rimmed->sideMaterialChanged = true;
    rimmed->ApplyMaterials();
    Ref<ME::Material::MaterialArray> slots = rimmed->meshRenderer->get_sharedMaterials();
    ASSERT_EQ(slots->GetLength(), 19);
    for (int32_t i = 0; i < 19; ++i)
        EXPECT_EQ((*slots)[i].Get(), (i == 1 || i >= 6 ? surface : side).Get()) << "slot " << i;
    EXPECT_FALSE(rimmed->applyAllMaterials);
    EXPECT_FALSE(rimmed->sideMaterialChanged);

    // Without the rim and without a change flag no slot is chosen: up to five slots become six
    // empty ones, more are kept.
    for (const auto& [slotsBefore, slotsAfter] : {std::pair{3, 6}, std::pair{8, 8}})
    {
        Ref<LevelGroundBuilder> plain = prepared("Plain", false, slotsBefore);
        plain->ApplyMaterials();
        EXPECT_EQ(plain->meshRenderer->get_sharedMaterials()->GetLength(), slotsAfter);
    }

    Ref<LevelGroundBuilder> refused = prepared("Refused", false, 2);
    refused->useMaterials = false;
    refused->sideMaterialChanged = true;
    TakeLog();
    refused->ApplyMaterials();
    const std::string log = TakeLog();
    EXPECT_NE(log.find(LevelGroundBuilderCore::kApplyMaterialsRefused), std::string::npos) << log;
    EXPECT_TRUE(refused->sideMaterialChanged);
    EXPECT_EQ(refused->get_gameObject()->GetComponent<ME::MeshRenderer>()->get_sharedMaterials()->GetLength(), 2);
}

} // namespace
