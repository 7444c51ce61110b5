#include "Kits/Splines/Meshes/DavoLathe.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

// The lathe's profile and sweep, and the page mesh's faces.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using Lathe = SplineTest;
using PageMesh = SplineTest;

TEST_F(Lathe, ProfileSamplesAndRings)
{
    struct Case
    {
        bool closed;
        bool doubleSided;
        int32_t profilePoints;
    };
    const Case cases[] = {{false, false, 17}, {true, false, 25}, {false, true, 17}};
    for (const Case& c : cases)
    {
        Ref<SplineShape> shape = Shape({Polyline({{-1, 0, 0}, {-1, 0, 1}, {-2, 0, 2}}, c.closed)});
        Ref<ME::GameObject> object = MakeGameObject("Lathe");
        SR::RefCast<ME::BoxCollider>(object->AddComponent(SR::TypeOf<ME::BoxCollider>()));
        Ref<DavoLathe> lathe = AddScript<DavoLathe>(object);
        lathe->shape = shape;
        lathe->doubleSided = c.doubleSided;
        Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
        lathe->BuildMesh(mesh);
        SCOPED_TRACE(c.closed * 2 + c.doubleSided);
        const int32_t b = lathe->profile->points->Count();
        EXPECT_EQ(b, c.profilePoints);
        if (c.closed)
        {
            EXPECT_TRUE(Near((*lathe->profile->points)[b - 1], (*lathe->profile->points)[0]));
        }
        // Nine rings over 360 degrees, the last on the first but with its own vertices.
        const int32_t single = 9 * b;
        EXPECT_EQ(mesh->get_vertexCount(), single * (c.doubleSided ? 2 : 1));
        EXPECT_EQ(mesh->get_subMeshCount(), c.doubleSided ? 2 : 1);
        EXPECT_TRUE(Near((*lathe->verts)[8 * b + 3], (*lathe->verts)[3]));
        EXPECT_TRUE(Near((*lathe->normals)[0], (*lathe->normals)[1]));
        EXPECT_EQ(mesh->GetTriangles(0)->GetLength(), 8 * (b - 1) * 6);
        if (c.doubleSided)
        {
            Ref<SplineShape::IndexArray> front = mesh->GetTriangles(0), back = mesh->GetTriangles(1);
            EXPECT_EQ(back->Data()[0], front->Data()[2] + single);
            EXPECT_EQ(back->Data()[2], front->Data()[0] + single);
        }
        // The collider spans the sampled points (the closing knot does not widen it): smallest x
        // is -1.875 at 7/8 of the last segment, height 1.875.
        Ref<ME::BoxCollider> box = object->GetComponent<ME::BoxCollider>();
        EXPECT_TRUE(Near(box->get_size(), c.closed ? Vector3{2, 2, 1} : Vector3{1.875f, 1.875f, 0.9375f}));
    }
}

TEST_F(Lathe, NoSegmentsLeavesTheMesh)
{
    Ref<DavoLathe> lathe = AddScript<DavoLathe>(MakeGameObject("Lathe"));
    lathe->shape = Shape({Polyline({{-1, 0, 0}, {-1, 0, 1}, {-2, 0, 2}})});
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    lathe->BuildMesh(mesh);
    lathe->segments = 0;
    lathe->BuildMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 9 * 17);
}

TEST_F(PageMesh, FacesFollowTheExtents)
{
    struct Case
    {
        float width, height;
        int32_t segs, lengthSegs;
        int32_t vertices, front, back, edges;
        int32_t storedSegs;
    };
    const Case cases[] = {
        {1.0f, 0.1f, 10, 10, 330, 200, 200, 80, 10},
        {0.0f, 0.1f, 10, 10, 2 * 2 * 11, 0, 0, 40, 10},
        {1.0f, 0.0f, 10, 10, 242, 200, 200, 0, 10},
        {1.0f, 0.1f, 0, 0, 4 + 4 + 4 * 4, 2, 2, 8, 1},
        {1.0f, 0.1f, 500, 1, 4 * 2 * 201 + 2 * 2 * 2, 400, 400, 804, 200},
    };
    for (const Case& c : cases)
    {
        Ref<ME::GameObject> object = MakeGameObject("Page");
        object->AddComponent<ME::MeshFilter>();
        Ref<DavoPageMesh> page = AddScript<DavoPageMesh>(object);
        page->width = c.width;
        page->height = c.height;
        page->widthSegs = c.segs;
        page->lengthSegs = c.lengthSegs;
        page->Rebuild();
        SCOPED_TRACE(c.vertices);
        Ref<ME::Mesh> mesh = object->GetComponent<ME::MeshFilter>()->get_sharedMesh();
        ASSERT_FALSE(mesh.IsNull());
        EXPECT_EQ(page->widthSegs, c.storedSegs);
        EXPECT_EQ(mesh->get_vertexCount(), c.vertices);
        EXPECT_EQ(mesh->get_subMeshCount(), 3);
        EXPECT_EQ(mesh->GetTriangles(0)->GetLength(), c.front * 3);
        EXPECT_EQ(mesh->GetTriangles(1)->GetLength(), c.back * 3);
        EXPECT_EQ(mesh->GetTriangles(2)->GetLength(), c.edges * 3);
    }
}

TEST_F(PageMesh, QuarterTurnRotatesOnlyTheLargeFaces)
{
    Ref<ME::GameObject> object = MakeGameObject("Page");
    object->AddComponent<ME::MeshFilter>();
    Ref<DavoPageMesh> page = AddScript<DavoPageMesh>(object);
    page->widthSegs = page->lengthSegs = 1;
    page->uvRotate = 90.0f;
    page->Rebuild();
    Ref<SplineShape::UVArray> uv = object->GetComponent<ME::MeshFilter>()->get_sharedMesh()->get_uv();
    // Front vertex 0 is the (0, 0) corner; a quarter turn about the centre moves it to a neighbour.
    EXPECT_NEAR(uv->Data()[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(uv->Data()[0].y, 1.0f, 1e-5f);
    // The first edge face is not turned.
    EXPECT_NEAR(uv->Data()[8].y, 0.0f, 1e-5f);
}

} // namespace
} // namespace spline_test
