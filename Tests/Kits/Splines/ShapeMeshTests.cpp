/*
 * Builds a shape's own meshes and checks counts, index order, heights and UVs against numbers
 * worked out from short outlines. MeshShape switches the mesh on, the test sets the remaining
 * fields, and BuildMesh fills the shape's lists and its mesh; one test leaves that to the frame
 * update. Swept kinds are counted in rings along the curve, the filled kind in samples round the
 * outline. Several tests build one shape twice to see what the second build keeps or replaces.
 */
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The shape's own meshes: the filled outline with walls, the swept tube, box and ribbon, and
// draping them onto a collider.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using ShapeMesh = SplineTest;

Ref<SplineShape> MeshShape(SplineTest& test, Ref<SplineShape> shape, int32_t type)
{
    (void)test;
    shape->makeMesh = true;
    shape->meshType = type;
    return shape;
}

TEST_F(ShapeMesh, SweptCountsFollowStepSidesAndCaps)
{
    struct Case
    {
        int32_t type;
        bool caps;
        bool uvs;
        // Ten segments have 11 rings. A tube ring has 9 vertices, its 8 sides plus one to close
        // the seam: 11 x 9 = 99, and two caps add 18. The box also has 9 a ring, with 8 for its
        // caps; the ribbon has 2, so 22.
        int32_t vertices;
        // Two triangles for each side of a segment: 10 x 8 x 2 = 160 for the tube, 10 x 4 x 2 = 80
        // for the box. Caps add 16 and 4.
        int32_t triangles;
    };
    // A straight curve of length 1 sampled every 0.1: ten segments.
    const Case cases[] = {
        {SplineShape::kMeshTube, false, true, 99, 160},
        {SplineShape::kMeshTube, true, true, 117, 176},
        {SplineShape::kMeshBox, false, true, 99, 80},
        {SplineShape::kMeshBox, true, true, 107, 84},
        {SplineShape::kMeshRibbon, false, true, 22, 20},
    };
    for (const Case& c : cases)
    {
        Ref<SplineShape> shape = MeshShape(*this, Shape({Polyline({{0, 0, 0}, {0, 0, 1}})}), c.type);
        shape->caps = c.caps;
        shape->generateUVs = c.uvs;
        shape->BuildMesh();
        SCOPED_TRACE(c.type * 10 + c.caps);
        EXPECT_EQ(shape->meshSegments, 10);
        EXPECT_EQ(shape->meshVertices->GetLength(), c.vertices);
        EXPECT_EQ(shape->meshTriangles->GetLength(), c.triangles * 3);
        EXPECT_EQ(shape->mesh->get_vertexCount(), c.vertices);
    }
}

TEST_F(ShapeMesh, AnAnimatedShapeRebuildsItsMeshEveryFrame)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {0, 0, 1}})});
    shape->meshType = SplineShape::kMeshTube;
    shape->animate = true;
    Frame();
    // Animating alone makes no mesh while makeMesh is off; once it is on, the next frame builds
    // one without a call to BuildMesh.
    EXPECT_TRUE(shape->mesh.IsNull());
    shape->makeMesh = true;
    Frame();
    ASSERT_FALSE(shape->mesh.IsNull());
    EXPECT_EQ(shape->mesh->get_vertexCount(), 99);
}

TEST_F(ShapeMesh, TubeCapsFanSevenTrianglesAndLeaveTheLastTwoZero)
{
    Ref<SplineShape> shape = MeshShape(*this, Shape({Polyline({{0, 0, 0}, {0, 0, 1}})}), SplineShape::kMeshTube);
    shape->caps = true;
    shape->BuildMesh();
    const int32_t* t = shape->meshTriangles->Data();
    // The start fan from vertex 0, the end fan from vertex 9, then the body.
    EXPECT_EQ(t[0], 0);
    // The two fans wind opposite ways, 0 2 1 and 9 10 11, since the caps face away from each
    // other. Seven triangles are 21 indices, so the end fan starts at 21 and the body at 42.
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[21], 9);
    EXPECT_EQ(t[22], 10);
    EXPECT_EQ(t[23], 11);
    EXPECT_EQ(t[42], 18);
    // There is room for 16 cap triangles and the fans fill 14. The 6 indices left at 0 are two
    // triangles of no area, which draw nothing.
    const int32_t length = shape->meshTriangles->GetLength();
    for (int32_t i = length - 6; i < length; ++i)
        EXPECT_EQ(t[i], 0) << i;
    // Every body ring lies 0.05 from the curve.
    for (int32_t i = 18; i < 117; ++i)
    {
        const Vector3 v = shape->meshVertices->Data()[i];
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 0.05f, 1e-4f) << i;
    }
}

TEST_F(ShapeMesh, SweepsWithoutSegmentsOrTooManyVerticesAreRefused)
{
    struct Case
    {
        float step;
        int32_t sides;
    };
    // A step of 0, a curve shorter than a step, no sides, and far more than one mesh can hold.
    const Case cases[] = {{0.0f, 8}, {20.0f, 8}, {1.0f, 0}, {0.0001f, 8}};
    for (const Case& c : cases)
    {
        Ref<SplineShape> shape = MeshShape(*this, Shape({Polyline({{0, 0, 0}, {0, 0, 1}})}), SplineShape::kMeshTube);
        shape->BuildMesh();
        // A good build comes first, so the final checks show that a refused one leaves the old
        // segment count and mesh in place. The last case would need 10,001 rings of 9, or 90,009
        // vertices.
        ASSERT_EQ(shape->mesh->get_vertexCount(), 99);
        shape->stepDistance = c.step;
        shape->tubeSides = c.sides;
        shape->BuildMesh();
        SCOPED_TRACE(c.step);
        EXPECT_EQ(shape->meshSegments, 10);
        EXPECT_EQ(shape->mesh->get_vertexCount(), 99);
    }
}

TEST_F(ShapeMesh, FillExtrudesWallsAndAnOptionalBottom)
{
    struct Case
    {
        float height;
        bool bottom;
        // Walls repeat the outline twice, with one more vertex in both rows to close the ring: n +
        // 2(n + 1) = 3n + 2. The bottom adds another n, giving 4n + 2.
        int32_t extraVertices; // beyond n, in units of n, plus the two closing wall vertices
        bool bottomTriangles;
        bool walls;
    };
    const Case cases[] = {
        {0.0f, true, 0, false, false},
        {-2.0f, true, 0, false, false},
        {1.0f, false, 2, false, true},
        {1.0f, true, 3, true, true},
    };
    for (const Case& c : cases)
    {
        Ref<SplineShape> shape = MeshShape(
            *this, Shape({Polyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {0, 0, 0}}, true)}), SplineShape::kMeshFill);
        shape->fillHeight = c.height;
        shape->closeBottom = c.bottom;
        shape->BuildMesh();
        SCOPED_TRACE(c.height + (c.bottom ? 10.0f : 0.0f));
        ASSERT_GT(shape->capTriangles->Count(), 0);
        ME::Mesh& mesh = *shape->mesh;
        const int32_t capCount = mesh.GetTriangles(0)->GetLength();
        const int32_t vertexCount = mesh.get_vertexCount();
        const int32_t samples = c.extraVertices == 0 ? vertexCount : (vertexCount - 2) / (c.extraVertices + 1);
        EXPECT_EQ(vertexCount, samples * (c.extraVertices + 1) + (c.walls ? 2 : 0));
        EXPECT_GE(shape->fillHeight, 0.0f);
        EXPECT_EQ(mesh.get_subMeshCount(), 3);
        // A bottom or wall that isn't built still holds one triangle, 3 indices, and the mesh
        // keeps its three sub-meshes.
        EXPECT_EQ(mesh.GetTriangles(1)->GetLength(), c.bottomTriangles ? capCount : 3);
        EXPECT_EQ(mesh.GetTriangles(2)->GetLength(), c.walls ? 6 * samples : 3);
        if (c.bottomTriangles)
        {
            // The bottom starts from the cap's last index, as the reversed order turns its face
            // down, moved on by n to reach its own vertices.
            EXPECT_EQ(mesh.GetTriangles(1)->Data()[0], mesh.GetTriangles(0)->Data()[capCount - 1] + samples);
        }
    }
}

TEST_F(ShapeMesh, FillCapUVsAreFractionsOfTheKnotBox)
{
    Ref<SplineShape> shape = MeshShape(
        *this, Shape({Polyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {0, 0, 0}}, true)}), SplineShape::kMeshFill);
    // Fill samples lie a tenth of stepDistance apart, so 10 gives one per unit. Vertex 5 is 4
    // along the first edge and 1 along the second; in a box of 4 by 2 that is u 4 / 4 = 1 and v 1
    // / 2 = 0.5.
    shape->stepDistance = 10.0f;
    shape->BuildMesh();
    // Samples every 1 along the outline: vertex 2 is (2, 0, 0), vertex 5 is (4, 0, 1).
    ASSERT_GT(shape->fillVertices->Count(), 5);
    EXPECT_TRUE(Near((*shape->fillVertices)[5], Vector3{4, 0, 1}));
    EXPECT_NEAR((*shape->fillUVs)[5].x, 1.0f, 1e-5f);
    EXPECT_NEAR((*shape->fillUVs)[5].y, 0.5f, 1e-5f);
}

TEST_F(ShapeMesh, ConformDropsAFlatMeshOntoTheGround)
{
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    // A box 1 high centred at -0.5 has its top at 0, so a fully draped mesh ends at the offset,
    // 0.1.
    ground->get_transform()->set_position(Vector3{0.0f, -0.5f, 0.0f});
    SR::RefCast<ME::BoxCollider>(ground->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{100, 1, 100});
    Ref<SplineShape> shape = MeshShape(
        *this, Shape({Polyline({{0, 2, 0}, {4, 2, 0}, {4, 2, 2}, {0, 2, 2}, {0, 2, 0}}, true)}), SplineShape::kMeshFill);
    shape->conform = true;
    shape->SetConformTarget(ground);
    shape->conformOffset = 0.1f;
    shape->BuildMesh();
    Ref<SplineShape::PointArray> vertices = shape->mesh->get_vertices();
    ASSERT_GT(vertices->GetLength(), 3);
    for (const Vector3& v : *vertices)
        EXPECT_NEAR(v.y, 0.1f, 1e-3f); // the physics query's own tolerance

    // Half way, and a target without a collider leaves the heights alone.
    shape->conformAmount = 0.5f;
    shape->BuildMesh();
    EXPECT_NEAR(shape->mesh->get_vertices()->Data()[0].y, 1.05f, 1e-3f);
    shape->SetConformTarget(MakeGameObject("Bare"));
    shape->BuildMesh();
    EXPECT_NEAR(shape->mesh->get_vertices()->Data()[0].y, 2.0f, 1e-4f);
}

TEST_F(ShapeMesh, FillOutlinesAreCappedAtFifteenHundredSamples)
{
    // A closed 5 x 5 square: 20 long, sampled every 0.01 would be 2000 samples.
    Ref<SplineShape> shape =
        MeshShape(*this, Shape({Polyline({{0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {0, 0, 5}, {0, 0, 0}}, true)}),
                  SplineShape::kMeshFill);
    shape->stepDistance = 0.1f;
    shape->BuildMesh();
    EXPECT_NEAR(float(shape->fillVertices->Count()), float(SplineShape::kMaxFillSamples), 2.0f);
    // Now 20 / 0.1 = 200 samples fit under the cap; the count also shows that the list is
    // refilled, not added to.
    shape->stepDistance = 1.0f;
    shape->BuildMesh();
    EXPECT_NEAR(float(shape->fillVertices->Count()), 200.0f, 2.0f);
}

TEST_F(ShapeMesh, FillUVsStayFiniteForAFlatOutlineAndAZeroHeightCurve)
{
    struct Case
    {
        // Either case leaves an extent of 0 where a UV is a fraction of it: the outline's depth,
        // or the height of the walls.
        bool flatOutline, zeroCurve;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(c.flatOutline);
        // A flat outline has no extent across; a height curve of 0 gives walls of no height.
        Ref<SplineShape> shape =
            MeshShape(*this,
                      Shape({c.flatOutline ? Polyline({{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {0, 0, 0}}, true)
                                           : Polyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {0, 0, 0}}, true)}),
                      SplineShape::kMeshFill);
        shape->fillHeight = 1.0f;
        shape->useHeightCurve = c.zeroCurve;
        shape->heightCurve = Ref<ME::AnimationCurve>(SR::New<ME::AnimationCurve>());
        shape->heightCurve->AddKey(ME::KeyframeCtor(0.0f, 0.0f));
        shape->heightCurve->AddKey(ME::KeyframeCtor(1.0f, 0.0f));
        shape->BuildMesh();
        EXPECT_GT(shape->fillUVs->Count(), 0);
        int32_t nonFinite = 0;
        for (int32_t i = 0; i < shape->fillUVs->Count(); ++i)
        {
            const ME::Vector2 uv = (*shape->fillUVs)[i];
            nonFinite += std::isfinite(uv.x) && std::isfinite(uv.y) ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 0);
    }
}

} // namespace
} // namespace spline_test
