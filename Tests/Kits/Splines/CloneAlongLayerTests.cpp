/*
 * Builds mesh and object clone layers on a host loft that follow layer 0 of a second, road loft,
 * and compares their counts, indices and vertex positions with values worked out by hand. The
 * fixture makes both lofts, its helpers add a layer to the host, and Build runs the check, prepare
 * and build steps in that order. Preparing settles the repeat count and vertex count that building
 * relies on. The later tests rewire the loft link to the host itself, to see what copying,
 * building and dependency checks make of it.
 */
#include "Kits/Splines/Clones/CloneAlongLayer.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Kits/Splines/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Start, middle and end pieces laid along another loft's flat road: counts and index offsets, the
// repeat count that fills the road, where the pieces land, the object layer's half turn, the
// copy's loft link and the followed layer's failures.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class CloneLayerAlongLayer : public CloneTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lofts and game objects below are made on top of
        // it.
        CloneTest::SetUp();
        m_Road = Road();
        m_Host = AddScript<LoftObject>(MakeGameObject("Host"));
    }
    Ref<MeshCloneAlongLayer> MeshLayer()
    {
        // Each call adds another component to the same host, so a test that uses both helpers has
        // two layers side by side.
        Ref<MeshCloneAlongLayer> layer = AddScript<MeshCloneAlongLayer>(m_Host->get_gameObject());
        layer->surfaceLoft = m_Road;
        layer->layerIndex = 0;
        layer->crossAlpha = 0.5f;
        return layer;
    }
    Ref<ObjectCloneAlongLayer> ObjectLayer()
    {
        Ref<ObjectCloneAlongLayer> layer = AddScript<ObjectCloneAlongLayer>(m_Host->get_gameObject());
        layer->surfaceLoft = m_Road;
        layer->layerIndex = 0;
        // Zero turns filling off, so the repeat count a test sets stays as it is.
        layer->fillFraction = 0.0f;
        return layer;
    }
    template <class Layer>
    void Build(const Ref<Layer>& layer, int32_t vertexBase = 0)
    {
        // A failed assertion here leaves only this helper; the calling test carries on with
        // whatever was built so far.
        ASSERT_TRUE(layer->CanBuild());
        ASSERT_TRUE(layer->PrepareBuild(m_Host, 0));
        layer->BuildMesh(m_Host, vertexBase);
    }

    Ref<LoftObject> m_Road;
    Ref<LoftObject> m_Host;
};

TEST_F(CloneLayerAlongLayer, ThreePiecesCountOnceEachAndTheMiddleRepeats)
{
    Ref<MeshCloneAlongLayer> mesh = MeshLayer();
    // Slots 0, 1 and 2 are start, middle and end. With three middle copies that makes 4 + 3 * 8 +
    // 4 = 32 vertices.
    mesh->SetSource(LineMesh(4, 1.0f), 0)->SetSource(LineMesh(8, 2.0f), 1)->SetSource(LineMesh(4, 1.0f), 2);
    mesh->SetSource(LineMesh(5, 1.0f), 3); // no such piece
    mesh->repeatCount = 3;
    Build(mesh, 100);
    EXPECT_EQ(mesh->GetVertexCount(), 32);
    // Each copy brings one triangle, so five copies give 15 indices, and copy k begins at entry
    // 3k.
    const std::vector<int32_t> tris = Indices(mesh->tris);
    ASSERT_EQ(tris.size(), 15u);
    // Start, then the middle copies at 4, 12 and 20, then the end at 28.
    EXPECT_EQ(std::vector<int32_t>(tris.begin() + 6, tris.begin() + 9), (std::vector<int32_t>{112, 113, 114}));
    // Entry 12 opens the fifth copy, the end piece: base 100 plus the 4 + 24 vertices before it.
    EXPECT_EQ(tris[12], 128);

    // The object layer keeps each piece's sub-meshes, the middle's three times as long.
    Ref<ObjectCloneAlongLayer> object = ObjectLayer();
    // This start piece has two sub-meshes, so the layer has 2 + 1 + 1 = 4, numbered 0 to 3 in
    // piece order.
    object->startSource = SourceObject(LineMesh(4, 1.0f, 2));
    object->middleSource = SourceObject(LineMesh(8, 2.0f));
    object->endSource = SourceObject(LineMesh(4, 1.0f));
    object->repeatCount = 3;
    Build(object, 100);
    EXPECT_EQ(object->GetVertexCount(), 32);
    ASSERT_EQ(object->GetSubMeshCount(), 4);
    EXPECT_EQ(Indices(object->GetSubMeshTriangles(1)), (std::vector<int32_t>{101, 102, 103}));
    // The middle's copies share one sub-mesh, each shifted by the 8 vertices of the copy before:
    // 104, 112, 120.
    EXPECT_EQ(Indices(object->GetSubMeshTriangles(2)),
              (std::vector<int32_t>{104, 105, 106, 112, 113, 114, 120, 121, 122}));
    EXPECT_EQ(Indices(object->GetSubMeshTriangles(3)), (std::vector<int32_t>{128, 129, 130}));
    EXPECT_EQ(RaisedClass([&] { object->GetSubMeshTriangles(4); }), "ArgumentOutOfRangeException");
}

TEST_F(CloneLayerAlongLayer, FillFractionFitsTheMiddleIntoTheFollowedPath)
{
    struct Case
    {
        float fill, gap, globalScale;
        int32_t repeats;
    };
    // A road of 10 and a middle 2 long; the stored count is 7.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, 5}, {0.0f, 0.0f, 1.0f, 7}, {0.5f, 0.5f, 1.0f, 2}, {1.0f, 0.5f, 2.0f, 2},
        {1.0f, -2.0f, 1.0f, 0}, // a zero step
        {1.0f, -3.0f, 1.0f, 0}, // a negative one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fill << " " << c.gap << " " << c.globalScale);
        Ref<MeshCloneAlongLayer> layer = MeshLayer();
        layer->SetSource(LineMesh(3, 2.0f), 1);
        layer->repeatCount = 7;
        layer->fillFraction = c.fill;
        layer->middleGap = c.gap;
        layer->globalScale = c.globalScale;
        // Preparing alone is enough, as this is the step that overwrites repeatCount. The result
        // is not checked, because some cases end with no copies at all.
        layer->PrepareBuild(m_Host, 0);
        EXPECT_EQ(layer->repeatCount, c.repeats);
        // The start and end have no source and add nothing, so the count is three vertices a copy:
        // 15 for five, none for zero.
        EXPECT_EQ(layer->GetVertexCount(), 3 * c.repeats);
    }
}

TEST_F(CloneLayerAlongLayer, PiecesFollowOneAnotherAlongTheRoad)
{
    // Without frames a copy stands on the road's middle and runs along it.
    Ref<MeshCloneAlongLayer> layer = MeshLayer();
    layer->useFrame = false;
    layer->SetSource(LineMesh(3, 1.0f), 0)->SetSource(LineMesh(3, 2.0f), 1)->SetSource(LineMesh(3, 1.0f), 2);
    layer->repeatCount = 2;
    layer->middleGap = 0.5f;
    Build(layer);
    // Three z values a piece: the start covers 0 to 1, the middles 1 to 3 and 3.5 to 5.5, the end
    // 5.5 to 6.5. The gap lies only between middle copies, not next to the start or end.
    const float expected[] = {0, 0.5f, 1, 1, 2, 3, 3.5f, 4.5f, 5.5f, 5.5f, 6, 6.5f};
    ASSERT_EQ(layer->GetVertexCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR((*layer->verts)[i].z, expected[i], 2e-3f);
        EXPECT_NEAR(std::fabs((*layer->verts)[i].x), 0.5f, 2e-3f);
    }
    // With no middle copy the end piece starts one gap earlier than with the middle off.
    layer->repeatCount = 0;
    // The middle takes 2n + 0.5(n - 1) for n copies: 4.5 for two, but -0.5 for none, which pulls
    // the end piece back.
    Build(layer);
    // Vertex 3 is the first of the end piece, right after the start's three.
    const float withMiddle = (*layer->verts)[3].z;
    layer->middleOn = false;
    Build(layer);
    EXPECT_NEAR((*layer->verts)[3].z, withMiddle + 0.5f, 2e-3f);
}

TEST_F(CloneLayerAlongLayer, ObjectPiecesAreTurnedHalfRoundAboutTheTravelDirection)
{
    Ref<MeshCloneAlongLayer> mesh = MeshLayer();
    mesh->SetSource(LineMesh(3, 1.0f), 1);
    Ref<ObjectCloneAlongLayer> object = ObjectLayer();
    object->middleSource = SourceObject(LineMesh(3, 1.0f));
    // These settings take away the object layer's own turns and offsets, and put it on the same
    // line across the road as the mesh layer, so that only the half turn is left to differ.
    object->sourceRotation = Vector3{0, 0, 0};
    object->axis = 2;
    object->alphaStart = 0.0f;
    object->crossAlpha = 0.5f;
    Build(mesh);
    Build(object);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Vector3 m = (*mesh->verts)[i];
        const Vector3 o = (*object->verts)[i];
        // Half a turn about z negates x and y and keeps z.
        EXPECT_TRUE(Near(o, Vector3{-m.x, -m.y, m.z}, 2e-3f)) << o.x << "," << o.y << " vs " << m.x << "," << m.y;
    }
    // Were the mesh flat at y = 0, the negated y above would match without any turn, so a vertex
    // must stand clearly off it.
    EXPECT_GT(std::fabs((*mesh->verts)[1].y), 0.2f);
}

TEST_F(CloneLayerAlongLayer, TangentStepIsRaisedToATenthAndStaysSo)
{
    Ref<ObjectCloneAlongLayer> object = ObjectLayer();
    object->useFrame = false;
    object->middleSource = SourceObject(LineMesh(3, 1.0f));
    Build(object);
    const Vector3 before = (*object->verts)[1];
    object->tangentStep = 0.0f;
    Build(object);
    // The raised value is written back to the field, not just used for the one build.
    EXPECT_FLOAT_EQ(object->tangentStep, 0.1f);
    EXPECT_TRUE(Near((*object->verts)[1], before));
}

TEST_F(CloneLayerAlongLayer, CopiesFollowTheNewLoftOnlyWhereTheyFollowedTheirOwn)
{
    Ref<MeshCloneAlongLayer> own = MeshLayer();
    // This layer follows the loft it sits on, while the other follows the road, so the two copies
    // should treat their links differently.
    own->surfaceLoft = m_Host;
    Ref<ObjectCloneAlongLayer> third = ObjectLayer();
    Ref<ME::GameObject> target = MakeGameObject("Target");
    Ref<LoftObject> targetLoft = AddScript<LoftObject>(target);
    // A marked array set by hand lets the test follow who holds it after the copy.
    own->verts = LoftLayerBase::PointArray::New(2);
    Ref<LoftLayerBase::PointArray> kept = own->verts;
    // The mesh layer returns null even though it does add a copy, which is therefore fetched from
    // the target below. The object layer returns its copy.
    EXPECT_TRUE(own->CopyTo(target).IsNull());
    Ref<ME::Component> copy = third->CopyTo(target);
    ASSERT_FALSE(copy.IsNull());
    EXPECT_EQ(target->GetComponent<MeshCloneAlongLayer>()->surfaceLoft.Get(), targetLoft.Get());
    EXPECT_EQ(target->GetComponent<MeshCloneAlongLayer>()->verts.Get(), kept.Get());
    // The vertex array is handed over, not shared: the copy holds the same array and the source is
    // left with none.
    EXPECT_TRUE(own->verts.IsNull());
    EXPECT_EQ(target->GetComponent<ObjectCloneAlongLayer>()->surfaceLoft.Get(), m_Road.Get());
}

TEST_F(CloneLayerAlongLayer, FollowedLayerMustExistAndBeSwept)
{
    Ref<MeshCloneAlongLayer> layer = MeshLayer();
    layer->SetSource(LineMesh(3, 1.0f), 1);
    layer->PrepareBuild(m_Host, 0);
    // The index is changed only after a good prepare, so the failure comes from looking up the
    // layer during the build.
    layer->layerIndex = 3;
    EXPECT_EQ(RaisedClass([&] { layer->BuildMesh(m_Host, 0); }), "IndexOutOfRangeException");
    // The lookup happens even for a null argument, so a bad index raises here too.
    EXPECT_EQ(RaisedClass([&] { layer->DependsOnA(Ref<System::Object>(), 0); }), "IndexOutOfRangeException");
    // A loft whose first layer is a clone layer is not a surface.
    layer->surfaceLoft = m_Host;
    layer->layerIndex = 0;
    // The host has to list its layers before one can be looked up. Its layer 0 is then this clone
    // layer itself, which cannot be cast to a swept one.
    m_Host->RefreshLayers();
    EXPECT_EQ(RaisedClass([&] { layer->BuildMesh(m_Host, 0); }), "InvalidCastException");
    // DependsOnA matches the followed layer, here the layer itself, and DependsOnB the followed
    // loft. Neither needs the layer to be a swept one, so both answer where BuildMesh raised.
    EXPECT_TRUE(layer->DependsOnA(Ref<System::Object>(layer.Get()), 0));
    EXPECT_TRUE(layer->DependsOnB(Ref<System::Object>(m_Host.Get()), 0));
    EXPECT_FALSE(layer->DependsOnB(Ref<System::Object>(m_Road.Get()), 0));
}

} // namespace
} // namespace spline_test
