#include "Kits/Splines/Clones/CloneAlongSpline.h"
#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Splines/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Pieces laid along a curve of the path shape: the source axis, the repeat count, the two layers'
// gaps, curves closed and open, and the drape onto a collider.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class CloneLayerAlongSpline : public CloneTest
{
protected:
    void SetUp() override
    {
        CloneTest::SetUp();
        m_Loft = AddScript<LoftObject>(MakeGameObject("Host"));
        m_Path = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})});
    }
    void TearDown() override
    {
        CloneTest::TearDown();
        m_World.Uninstall();
    }
    template <class Layer>
    Ref<Layer> Add()
    {
        Ref<Layer> layer = AddScript<Layer>(m_Loft->get_gameObject());
        layer->pathShape = m_Path;
        layer->axis = 2;
        return layer;
    }
    template <class Layer>
    void Build(const Ref<Layer>& layer)
    {
        ASSERT_TRUE(layer->CanBuild());
        ASSERT_TRUE(layer->PrepareBuild(m_Loft, 0));
        layer->BuildMesh(m_Loft, 0);
    }
    // Three vertices from x -1 to 1 at z 0.
    static Ref<ME::Mesh> AlongX()
    {
        Ref<ME::Mesh> mesh = LineMesh(3, 1.0f);
        Ref<LoftLayerBase::PointArray> points = LoftLayerBase::PointArray::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*points)[i] = Vector3{float(i - 1), 0.0f, 0.0f};
        mesh->set_vertices(points);
        mesh->RecalculateBounds();
        return mesh;
    }

    Ref<LoftObject> m_Loft;
    Ref<SplineShape> m_Path;
    framework_test::PhysicsWorld m_World;
};

TEST_F(CloneLayerAlongSpline, AxisChoosesTheSourceDirectionLaidAlongTheCurve)
{
    // Along z the source runs on unchanged; along x it is first turned so that x runs along.
    Ref<MeshCloneAlongSpline> layer = Add<MeshCloneAlongSpline>();
    layer->middleSource = LineMesh(3, 2.0f);
    Build(layer);
    EXPECT_NEAR((*layer->verts)[2].z, 2.0f, 2e-3f);
    EXPECT_NEAR(std::fabs((*layer->verts)[2].x), 0.5f, 2e-3f);
    // The quarter turn takes x onto -z; the piece still starts at the curve's start.
    layer->middleSource = AlongX();
    layer->axis = 0;
    Build(layer);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR((*layer->verts)[i].z, float(2 - i), 2e-3f) << i;
        EXPECT_NEAR((*layer->verts)[i].x, 0.0f, 2e-3f) << i;
    }
}

TEST_F(CloneLayerAlongSpline, ObjectGapsScaleWithTheGlobalScaleAndMeshGapsDoNot)
{
    Ref<MeshCloneAlongSpline> mesh = Add<MeshCloneAlongSpline>();
    mesh->middleSource = LineMesh(3, 1.0f);
    Ref<ObjectCloneAlongSpline> object = Add<ObjectCloneAlongSpline>();
    object->middleSource = SourceObject(LineMesh(3, 1.0f));
    mesh->globalScale = object->globalScale = 2.0f;
    mesh->middleGap = object->middleGap = 1.0f;
    mesh->repeatCount = object->repeatCount = 2;
    Build(mesh);
    Build(object);
    // Copy 1 ends at 2; copy 2 starts one gap on.
    EXPECT_NEAR((*mesh->verts)[3].z - (*mesh->verts)[2].z, 1.0f, 2e-3f);
    EXPECT_NEAR((*object->verts)[3].z - (*object->verts)[2].z, 2.0f, 2e-3f);
    EXPECT_EQ(object->GetSubMeshCount(), 1);
    EXPECT_EQ(Indices(object->GetSubMeshTriangles(0)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(CloneLayerAlongSpline, FillFractionCountsFromTheCurveLength)
{
    struct Case
    {
        bool object;
        float gap;
        int32_t repeats;
    };
    // A curve of 10 and a middle of 2 scaled by 2 along the curve: the mesh layer scales the gap
    // with the piece (step 6), the object layer only by the global scale (step 5).
    const Case cases[] = {{true, 1.0f, 2}, {false, 1.0f, 1}, {true, -5.0f, 0}, {false, -3.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.object << " " << c.gap);
        if (c.object)
        {
            Ref<ObjectCloneAlongSpline> layer = Add<ObjectCloneAlongSpline>();
            layer->middleSource = SourceObject(LineMesh(3, 2.0f));
            layer->fillFraction = 1.0f;
            layer->middleScale = Vector3{1, 1, 2};
            layer->middleGap = c.gap;
            layer->PrepareBuild(m_Loft, 0);
            EXPECT_EQ(layer->repeatCount, c.repeats);
        }
        else
        {
            Ref<MeshCloneAlongSpline> layer = Add<MeshCloneAlongSpline>();
            layer->middleSource = LineMesh(3, 2.0f);
            layer->fillFraction = 1.0f;
            layer->middleScale = Vector3{1, 1, 2};
            layer->middleGap = c.gap;
            layer->PrepareBuild(m_Loft, 0);
            EXPECT_EQ(layer->repeatCount, c.repeats);
        }
    }
}

TEST_F(CloneLayerAlongSpline, PastTheEndAClosedCurveWrapsAndAnOpenOneRunsStraight)
{
    // A square loop of 40 against an open line of 10.
    Ref<SplineShape> loop = Shape({Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 10}, Vector3{10, 0, 10},
                                             Vector3{10, 0, 0}, Vector3{0, 0, 0}}, true)});
    loop->Curve(0)->constantSpeed = true;
    m_Path->Curve(0)->constantSpeed = true;
    Ref<MeshCloneAlongSpline> layer = Add<MeshCloneAlongSpline>();
    layer->middleSource = LineMesh(3, 2.0f);
    layer->alphaStart = 1.0f;
    Build(layer);
    EXPECT_NEAR((*layer->verts)[2].z, 12.0f, 2e-2f); // straight on past the open end
    layer->pathShape = loop;
    Build(layer);
    EXPECT_NEAR((*layer->verts)[2].z, 2.0f, 2e-2f) << (*layer->verts)[2].x;
}

TEST_F(CloneLayerAlongSpline, DrapeMovesHitVerticesByTheBlendAndDropsMissesToTheirLastHeight)
{
    m_World.Install();
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    ground->get_transform()->set_position(Vector3{0, -3, 2});
    SR::RefCast<ME::BoxCollider>(ground->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{4, 2, 2});
    Frame();
    Ref<MeshCloneAlongSpline> layer = Add<MeshCloneAlongSpline>();
    layer->middleSource = LineMesh(3, 4.0f); // z 0, 2 and 4: only the middle one over the ground
    layer->conformOn = true;
    layer->rayHeight = 5.0f;
    layer->SetConformTarget(ground);
    ASSERT_FALSE(layer->conformCollider.IsNull());
    m_Loft->conformBlend = 0.5f;
    Build(layer);
    // The ground's top is at -2; vertex 1 stood 0.25 above the lowest point and goes half way.
    EXPECT_NEAR((*layer->verts)[1].y, 0.5f * (0.25f + (-2.0f + 0.25f)), 1e-3f);
    EXPECT_NEAR((*layer->verts)[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR((*layer->verts)[2].y, 0.0f, 1e-4f);
    // Without a target the vertices stay as built.
    layer->SetConformTarget(Ref<ME::GameObject>());
    layer->conformCollider = nullptr;
    Build(layer);
    EXPECT_NEAR((*layer->verts)[1].y, 0.25f, 1e-4f);
}

} // namespace
} // namespace spline_test
