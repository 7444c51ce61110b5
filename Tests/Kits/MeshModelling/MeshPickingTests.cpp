/*
 * Checks how rays and screen positions pick faces and edges of editable meshes. The fixture starts
 * the script manager for the mesh classes, builds meshes from quads or shapes and records them, so
 * that tear-down can destroy them while the scripts still run. Ray tests read the returned hit
 * record for face, distance and point; edge tests look through a camera set up so that world units
 * equal pixels. Culling, ties between hits, the distance limit and the pixel limit are each pinned
 * at their boundary or in both outcomes.
 */
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/Operations/MeshPicking.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Ray.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mesh_test::mesh_picking
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::MeshEdge;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::MeshPicking;
using Kits::MeshModelling::MeshRayHit;
using Kits::MeshModelling::RayCulling;
using Kits::MeshModelling::ShapeBuilder;
using ME::Vector2;
using ME::Vector3;

class MeshPickingTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        // The pixel positions in the edge test count on this size: half of it, 512 by 384, is the
        // screen's centre.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // The meshes go first, while the script manager still runs, then the references, then the
        // manager; the base tear-down comes last. Destroying the game object takes its mesh
        // component along.
        for (const Ref<EditableMesh>& mesh : m_Meshes)
            ME::Object::DestroyImmediate(Ref<ME::Object>(mesh->get_gameObject().Get()), false);
        m_Meshes.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    // Quads facing +z, each at the given depth, over the unit square from the origin.
    Ref<EditableMesh> Quads(std::initializer_list<float> depths)
    {
        // Four points a quad, in the order lower left, lower right, upper left, upper right. The
        // face index of a quad is its position in the list of depths.
        std::vector<Vector3> all;
        for (float z : depths)
            for (Vector3 p : {Vector3{0, 0, z}, Vector3{1, 0, z}, Vector3{0, 1, z}, Vector3{1, 1, z}})
                all.push_back(p);
        Ref<EditableMesh::PositionArray> positions(EditableMesh::PositionArray::New(int32_t(all.size())));
        for (size_t i = 0; i < all.size(); ++i)
            (*positions)[int32_t(i)] = all[i];
        return Keep(EditableMesh::CreateFromQuads(positions));
    }
    // Records a mesh for destruction in TearDown and hands it back, so creation can be wrapped in
    // a single expression. A mesh that does not pass through here is not destroyed by this
    // fixture.
    Ref<EditableMesh> Keep(Ref<EditableMesh> mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // An orthographic camera at z = -10 looking along +z over the 1024 x 768 screen: a world unit on
    // the z = 0 plane is one pixel, the origin at the screen's centre.
    Ref<ME::Camera> PixelCamera()
    {
        Ref<ME::GameObject> rig = MakeGameObject("Camera");
        rig->get_transform()->set_position(Vector3{0, 0, -10});
        Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(rig->AddComponent(SR::TypeOf<ME::Camera>()));
        camera->set_orthographic(true);
        // The size is measured from the centre of the view to its top, so 384 covers the 768
        // pixels of height.
        camera->set_orthographicSize(384.0f);
        return camera;
    }

    ::Object* m_Scripts = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<EditableMesh>> m_Meshes;
};

const float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(MeshPickingTest, CullingDecidesWhichSideOfATriangleARayMayHit)
{
    Ref<EditableMesh> quad = Quads({0.0f});
    const ME::Ray fromFront = ME::RayCtor(Vector3{0.25f, 0.25f, 5}, Vector3{0, 0, -1});
    const ME::Ray fromBehind = ME::RayCtor(Vector3{0.25f, 0.25f, -5}, Vector3{0, 0, 1});
    struct Case
    {
        // Held by reference, because the trace below tells the two rays apart by address. A copy
        // would make every case report as coming from behind.
        const ME::Ray& ray;
        RayCulling culling;
        bool hits;
    };
    // The quad faces +z, so the ray moving along -z meets its front. CullBack accepts that one,
    // CullFront the opposite one and CullNone both.
    const Case cases[] = {
        {fromFront, RayCulling::CullBack, true},   {fromBehind, RayCulling::CullBack, false},
        {fromFront, RayCulling::CullFront, false}, {fromBehind, RayCulling::CullFront, true},
        {fromFront, RayCulling::CullNone, true},   {fromBehind, RayCulling::CullNone, true},
    };
    for (const Case& c : cases)
    {
        // The tens digit is the culling mode and the last digit is 0 for the front ray and 1 for
        // the one from behind.
        SCOPED_TRACE(int(c.culling) * 10 + (&c.ray == &fromFront ? 0 : 1));
        Ref<MeshRayHit> hit;
        EXPECT_EQ(MeshPicking::Raycast(c.ray, quad, hit, c.culling, kInfinity), c.hits);
        // A miss also returns a record, with face -1 and infinite distance, so callers must go by
        // the return value and not by a null check.
        ASSERT_FALSE(hit.IsNull());
        EXPECT_EQ(hit->faceIndex, c.hits ? 0 : -1);
        if (c.hits)
        {
            EXPECT_NEAR(hit->distance, 5.0f, 1e-5f);
            ExpectNear(hit->point, Vector3{0.25f, 0.25f, 0});
        }
        else
            EXPECT_EQ(hit->distance, kInfinity);
    }
}

TEST_F(MeshPickingTest, TheNearestHitWinsAndALaterTriangleWinsATie)
{
    // From z = 5 the quads lie 5, 4 and 4 units away. Faces 1 and 2 tie, and face 2 wins because a
    // later hit at an equal distance replaces the earlier one.
    Ref<EditableMesh> quads = Quads({0.0f, 1.0f, 1.0f});
    Ref<MeshRayHit> hit;
    ASSERT_TRUE(MeshPicking::Raycast(ME::RayCtor(Vector3{0.25f, 0.25f, 5}, Vector3{0, 0, -1}), quads, hit));
    EXPECT_EQ(hit->faceIndex, 2);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
    ExpectNear(hit->normal, Vector3{0, 0, 1});
}

// The limit is a world-space length: on an object scaled by two, a hit three world units away
// is beyond a limit of two, though it lies 1.5 units along the object-space ray.
TEST_F(MeshPickingTest, TheDistanceLimitIsComparedInWorldSpace)
{
    Ref<EditableMesh> quad = Quads({1.0f});
    quad->get_transform()->set_localScale(Vector3{2, 2, 2});
    // The scaled quad lies at world z = 2, three units from the origin of the ray. In object space
    // the ray starts at z = 2.5 and the quad is at 1, which gives 1.5.
    const ME::Ray ray = ME::RayCtor(Vector3{0.5f, 0.5f, 5}, Vector3{0, 0, -1});
    Ref<MeshRayHit> hit;
    EXPECT_FALSE(MeshPicking::Raycast(ray, quad, hit, RayCulling::CullBack, 2.0f));
    EXPECT_EQ(hit->faceIndex, -1);
    ASSERT_TRUE(MeshPicking::Raycast(ray, quad, hit, RayCulling::CullBack, 3.5f));
    // The limit is in world units, but the reported distance and point stay in object space. A
    // caller that wants world values has to transform them.
    EXPECT_NEAR(hit->distance, 1.5f, 1e-5f);
    ExpectNear(hit->point, Vector3{0.25f, 0.25f, 1});
}

TEST_F(MeshPickingTest, RaycastAllThroughABoxKeepsEntryAndExitInFaceOrder)
{
    Ref<EditableMesh> cube = Keep(ShapeBuilder::BuildCube(Vector3{1, 1, 1}));
    Ref<MeshPicking::HitList> hits;
    // At y = 0.1 and z = 0.2 the ray stays clear of the diagonals of the side faces, where it
    // could meet two triangles of one face.
    ASSERT_TRUE(MeshPicking::RaycastAll(ME::RayCtor(Vector3{-5, 0.1f, 0.2f}, Vector3{1, 0, 0}), cube, hits,
                                        RayCulling::CullNone));
    ASSERT_EQ(hits->Count(), 2);
    // The right face (+x) comes before the left one in the cube's faces.
    EXPECT_EQ((*hits)[0]->faceIndex, 1);
    // The cube reaches from -0.5 to 0.5, so the ray leaves at 5.5 and enters at 4.5. The farther
    // hit is listed first, which shows that the list is not sorted by distance.
    EXPECT_NEAR((*hits)[0]->distance, 5.5f, 1e-5f);
    EXPECT_EQ((*hits)[1]->faceIndex, 3);
    EXPECT_NEAR((*hits)[1]->distance, 4.5f, 1e-5f);
    ASSERT_TRUE(MeshPicking::RaycastAll(ME::RayCtor(Vector3{-5, 0.1f, 0.2f}, Vector3{1, 0, 0}), cube, hits,
                                        RayCulling::CullBack));
    // The same list reference is passed again, and the count of 1 shows that earlier hits do not
    // pile up. What remains is the entry face, the one turned towards the ray.
    ASSERT_EQ(hits->Count(), 1);
    EXPECT_EQ((*hits)[0]->faceIndex, 3);
}

TEST_F(MeshPickingTest, EdgesArePickedOnlyWithinTwentyPixelsAndWithBothEndsOnScreen)
{
    Ref<ME::Camera> camera = PixelCamera();
    Ref<EditableMesh::PositionArray> world(EditableMesh::PositionArray::New(4));
    (*world)[0] = Vector3{-50, 0, 0};
    (*world)[1] = Vector3{50, 0, 0};
    (*world)[2] = Vector3{-50, 30, 0};
    (*world)[3] = Vector3{50, 30, 0};
    Ref<MeshEdge::EdgeArray> edges(MeshEdge::EdgeArray::New(1));
    (*edges)[0] = MeshEdge::Make(0, 1);
    struct Case
    {
        float pixelsAbove;
        bool picked;
    };
    // The edge lies on the screen's middle row, so the offset is its distance from the pointer.
    // 19.5 pixels is close enough and exactly 20 is not.
    for (const Case& c : {Case{0, true}, Case{19.5f, true}, Case{20, false}, Case{-25, false}})
    {
        SCOPED_TRACE(c.pixelsAbove);
        Ref<MeshEdge> edge;
        EXPECT_EQ(MeshPicking::PickEdge(camera, edges, world, Vector2{512, 384 + c.pixelsAbove}, edge), c.picked);
        // A pick returns the very edge object from the array, not an equal copy.
        EXPECT_EQ(edge.Get() == (*edges)[0].Get(), c.picked);
    }
    // The nearer of two edges, unless it has an end behind the camera.
    (*world)[3] = Vector3{50, 30, 0};
    Ref<MeshEdge::EdgeArray> two(MeshEdge::EdgeArray::New(2));
    (*two)[0] = MeshEdge::Make(0, 1);
    (*two)[1] = MeshEdge::Make(2, 3);
    Ref<MeshEdge> edge;
    // The pointer is 18 pixels above the first edge and 12 below the second, so both are in reach
    // and the nearer one wins.
    ASSERT_TRUE(MeshPicking::PickEdge(camera, two, world, Vector2{512, 384 + 18}, edge));
    EXPECT_EQ(edge.Get(), (*two)[1].Get());
    (*world)[3] = Vector3{50, 30, -20};
    // Vertex 3 is now at z = -20, behind the camera at -10. The second edge drops out although its
    // other end is visible, and the first, 18 pixels away, is taken.
    ASSERT_TRUE(MeshPicking::PickEdge(camera, two, world, Vector2{512, 384 + 18}, edge));
    EXPECT_EQ(edge.Get(), (*two)[0].Get());
}
} // namespace
} // namespace mesh_test::mesh_picking
