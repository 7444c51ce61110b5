/*
 * Builds seeded copies of small meshes through the scatter layers and checks the arrays they
 * write. A fixture makes a road and a host loft, attaches a layer to the host, and takes it
 * through CanBuild, PrepareBuild and BuildMesh in that order. The source meshes have known vertex
 * and index counts, so the data of copy c is found by plain arithmetic on c. Where the host's
 * handling of a layer matters, a test runs the host's full build instead.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Scatter/MultiMaterialSurfaceScatterLayer.h"
#include "Kits/Splines/Scatter/PathScatterLayer.h"
#include "Kits/Splines/Scatter/SurfaceScatterLayer.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Kits/Splines/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

// Seeded copies strewn over another loft's road or along a curve: counts and index offsets, what
// a seed repeats, the scroll, density curves (one that is nowhere above zero among them), the
// upright stance, a switched-off layer and the twist of a closed and an open curve.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

// 24 vertices on a 2 x 3 x 4 grid of unit steps, 36 indices walking them; 2 sub-meshes when asked.
Ref<ME::Mesh> Block(int32_t subMeshes = 1)
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    Ref<LoftLayerBase::PointArray> points = LoftLayerBase::PointArray::New(24);
    // Grid steps are scaled by 0.1, so the block measures 0.1 by 0.2 by 0.3. Vertex 7 has 7 % 2 =
    // 1, 3 % 3 = 0 and 7 / 6 = 1, which puts it at (0.1, 0, 0.1).
    for (int32_t i = 0; i < 24; ++i)
        (*points)[i] = Vector3{float(i % 2), float((i / 2) % 3), float(i / 6)} * 0.1f;
    mesh->set_vertices(points);
    mesh->set_uv(LoftLayerBase::UVArray::New(24));
    mesh->set_subMeshCount(subMeshes);
    const int32_t each = 36 / subMeshes;
    for (int32_t s = 0; s < subMeshes; ++s)
    {
        Ref<LoftLayerBase::IndexArray> indices = LoftLayerBase::IndexArray::New(each);
        // The walk runs on from one sub-mesh to the next and wraps at 24: the second of two starts
        // at 18 and its seventh index is 0. That lets a test tell the sub-meshes' output apart.
        for (int32_t i = 0; i < each; ++i)
            (*indices)[i] = (s * each + i) % 24;
        mesh->SetTriangles(indices, s);
    }
    return mesh;
}

// Two vertices: the origin and one a unit along x.
Ref<ME::Mesh> Stick()
{
    Ref<ME::Mesh> mesh = LineMesh(3, 1.0f);
    // Vertices 1 and 2 mark the mesh's x and up axes; subtracting a copy's vertex 0 from them
    // leaves the rotated axes, free of its place.
    Ref<LoftLayerBase::PointArray> points = LoftLayerBase::PointArray::New(3);
    (*points)[1] = Vector3{1, 0, 0};
    (*points)[2] = Vector3{0, 1, 0};
    mesh->set_vertices(points);
    return mesh;
}

Ref<ME::AnimationCurve> Curve(std::initializer_list<std::pair<float, float>> keys)
{
    Ref<ME::AnimationCurve> curve(SR::New<ME::AnimationCurve>());
    for (const auto& [t, v] : keys)
        curve->AddKey(ME::KeyframeCtor(t, v));
    return curve;
}

// The three suites below are aliases of this fixture. A test may add several layers to the host,
// since Build drives one layer directly.
class ScatterLayerTest : public CloneTest
{
protected:
    void SetUp() override
    {
        CloneTest::SetUp();
        m_Road = Road();
        m_Host = AddScript<LoftObject>(MakeGameObject("Host"));
    }
    template <class Layer>
    Ref<Layer> OnRoad()
    {
        Ref<Layer> layer = AddScript<Layer>(m_Host->get_gameObject());
        layer->surfaceLoft = m_Road;
        layer->layerIndex = 0;
        return layer;
    }
    Ref<PathScatterLayer> OnPath(Ref<SplineShape> path)
    {
        Ref<PathScatterLayer> layer = AddScript<PathScatterLayer>(m_Host->get_gameObject());
        layer->pathShape = path;
        return layer;
    }
    // Runs the layer's build steps in order, with firstVertex as the offset added to the indices
    // it writes. An ASSERT that fails in here ends this helper, not the calling test, though that
    // test is still marked as failed.
    template <class Layer>
    void Build(const Ref<Layer>& layer, int32_t firstVertex = 0)
    {
        ASSERT_TRUE(layer->CanBuild());
        ASSERT_TRUE(layer->PrepareBuild(m_Host, 0));
        layer->BuildMesh(m_Host, firstVertex);
    }
    // Copies the vertices out, so that a later build can't change what a test compares against.
    static std::vector<Vector3> Vertices(const Ref<LoftLayerBase>& layer)
    {
        return std::vector<Vector3>(layer->verts->begin(), layer->verts->end());
    }

    Ref<LoftObject> m_Road;
    Ref<LoftObject> m_Host;
};
using SurfaceScatterLayerTest = ScatterLayerTest;
using MultiMaterialScatterLayerTest = ScatterLayerTest;
using PathScatterLayerTest = ScatterLayerTest;

TEST_F(SurfaceScatterLayerTest, CopiesFollowOneAnotherInTheArraysWithTheirIndicesOffset)
{
    Ref<SurfaceScatterLayer> layer = OnRoad<SurfaceScatterLayer>();
    layer->sourceMesh = Block();
    // A start at vertex 7 makes a lost index offset show up. Four copies of 24 vertices and 36
    // indices give 96 and 144. Source index 25 wraps to vertex 1, so copy 2 has 7 + 48 + 1 = 56 at
    // entry 97.
    Build(layer, 7);
    ASSERT_EQ(layer->GetVertexCount(), 96);
    ASSERT_EQ(layer->tris->GetLength(), 144);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ((*layer->tris)[c * 36 + 25], 7 + c * 24 + 1) << c;
    EXPECT_NEAR(layer->inverseLength, 0.1f, 1e-5f);
}

TEST_F(SurfaceScatterLayerTest, OneSeedRepeatsThePlacesAndAnotherMovesEveryCopy)
{
    Ref<SurfaceScatterLayer> layer = OnRoad<SurfaceScatterLayer>();
    layer->sourceMesh = Block();
    layer->scaleMax = Vector3{1, 1, 1};
    layer->rotationJitter = Vector3{0, 45, 0};
    layer->randomSeed = 5;
    Build(layer);
    const std::vector<Vector3> first = Vertices(layer);
    // The build has to seed the generator itself, or the state left here would shift the second
    // set of places.
    ME::Random::set_seed(77); // whatever the generator did in between
    Build(layer);
    EXPECT_EQ(Vertices(layer), first);
    layer->randomSeed = 6;
    Build(layer);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_FALSE(Near((*layer->verts)[c * 24], first[size_t(c) * 24], 1e-3f)) << c;
}

TEST_F(SurfaceScatterLayerTest, DensityCurveChoosesWhereCopiesGoAndAFlatZeroOneStillPlacesThem)
{
    struct Case
    {
        const char* name;
        Ref<ME::AnimationCurve> curve;
        // A least of -1 lies before the road's start and so sets no real bound. In the first case
        // the curve leaves zero at 0.499, which on a road of 10 is z 4.99.
        float least; // smallest z of a copy's first vertex
    };
    const Case cases[] = {
        {"second half", Curve({{0.0f, 0.0f}, {0.499f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}), 4.99f},
        {"nowhere above 0", FlatCurve(0.0f), -1.0f},
        {"below 0", FlatCurve(-1.0f), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<SurfaceScatterLayer> layer = OnRoad<SurfaceScatterLayer>();
        layer->sourceMesh = Block();
        layer->copyCount = 24;
        layer->useDensityCurve = true;
        layer->densityCurve = c.curve;
        Build(layer);
        for (int32_t k = 0; k < 24; ++k)
        {
            const Vector3 v = (*layer->verts)[k * 24];
            EXPECT_GE(v.z, c.least) << k;
            EXPECT_LE(v.z, 10.01f) << k;
        }
    }
}

TEST_F(SurfaceScatterLayerTest, ScrollAdvancesByTheSpeedOverTheLengthAndWraps)
{
    if (!ME::Application::get_isPlaying())
        GTEST_SKIP() << "the scroll moves only while playing";
    Ref<SurfaceScatterLayer> layer = OnRoad<SurfaceScatterLayer>();
    layer->sourceMesh = Block();
    layer->scrollSpeed = 2.0f;
    layer->Update(); // before the first build nothing moves
    EXPECT_EQ(layer->scroll, 0.0f);
    Build(layer);
    // Cleared so that the check below sees Update itself ask for a rebuild.
    m_Host->rebuild = false;
    layer->scroll = 0.9f;
    const float dt = ME::Time::get_deltaTime();
    ASSERT_GT(dt, 0.0f);
    // Scroll is a fraction of the length, so a frame adds speed x inverseLength x dt. With dt 0.02
    // the speed is 100 and the step 100 x 0.1 x 0.02 = 0.2; from 0.9 that reaches 1.1, which wraps
    // to 0.1.
    layer->scrollSpeed = 0.2f / (0.1f * dt); // 0.2 in one frame
    layer->Update();
    EXPECT_NEAR(layer->scroll, 0.1f, 1e-4f);
    EXPECT_TRUE(m_Host->rebuild);
    layer->scrollSpeed = 2.0f;
    layer->scroll = 0.0f;
    layer->Update();
    EXPECT_NEAR(layer->scroll, 0.2f * dt, 1e-6f);
}

TEST_F(SurfaceScatterLayerTest, WithoutAligningCopiesStandUprightTurnedHalfRound)
{
    Ref<SurfaceScatterLayer> layer = OnRoad<SurfaceScatterLayer>();
    layer->sourceMesh = Stick();
    layer->copyCount = 5;
    Build(layer);
    for (int32_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE(c);
        const Vector3 origin = (*layer->verts)[c * 3];
        // Up turns down; x, across a road along +z, turns to -x.
        EXPECT_TRUE(Near((*layer->verts)[c * 3 + 2] - origin, Vector3{0, -1, 0}, 1e-3f));
        // A half turn about the road flips x along with up, while one about x leaves x alone. Both
        // stand the stick on its head, so either sign is accepted.
        EXPECT_TRUE(Near((*layer->verts)[c * 3 + 1] - origin, Vector3{1, 0, 0}, 1e-3f) ||
                    Near((*layer->verts)[c * 3 + 1] - origin, Vector3{-1, 0, 0}, 1e-3f));
    }
    // Another loft's layer that is not swept is the runtime's cast error.
    Ref<SurfaceScatterLayer> other = OnRoad<SurfaceScatterLayer>();
    other->sourceMesh = Stick();
    other->surfaceLoft = m_Host;
    // After the refresh the host's own layer 0 is a scatter layer, not a swept one. PrepareBuild
    // still succeeds and the cast fails in BuildMesh, so the steps are called one by one here.
    m_Host->RefreshLayers();
    ASSERT_TRUE(other->PrepareBuild(m_Host, 1));
    EXPECT_EQ(RaisedClass([&] { other->BuildMesh(m_Host, 0); }), "InvalidCastException");
}

TEST_F(MultiMaterialScatterLayerTest, EverySubMeshKeepsItsMaterialAndTheCopiesOfItsTriangles)
{
    Ref<MultiMaterialSurfaceScatterLayer> layer = OnRoad<MultiMaterialSurfaceScatterLayer>();
    layer->source = SourceObject(Block(2));
    layer->copyCount = 3;
    Build(layer, 10);
    EXPECT_EQ(layer->GetVertexCount(), 72);
    ASSERT_EQ(layer->GetSubMeshCount(), 2);
    EXPECT_EQ(layer->triangleTotal, 36);
    for (int32_t s = 0; s < 2; ++s)
    {
        const std::vector<int32_t> out = Indices(layer->GetSubMeshTriangles(s));
        ASSERT_EQ(out.size(), 54u);
        // Indices are grouped by sub-mesh and then by copy, while the vertex offset counts whole
        // copies. For s 1 and c 2, entry 37 is 10 + 48 + 19 = 77.
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(out[size_t(c) * 18 + 1], 10 + c * 24 + (s * 18 + 1) % 24) << s << " " << c;
    }
}

TEST_F(MultiMaterialScatterLayerTest, SwitchedOffTheLayerBuildsNothingAndKeepsNoTriangles)
{
    Ref<MultiMaterialSurfaceScatterLayer> layer = OnRoad<MultiMaterialSurfaceScatterLayer>();
    layer->source = SourceObject(Block(2));
    layer->copyCount = 2;
    m_Host->BuildLoftMesh();
    ASSERT_EQ(layer->GetVertexCount(), 48);
    layer->scatterOn = false;
    m_Host->rebuild = true;
    EXPECT_EQ(RaisedClass([&] { m_Host->BuildLoftMesh(); }), "");
    EXPECT_EQ(layer->GetVertexCount(), 0);
    // The arrays are empty, not null, and both of the source's sub-meshes still answer.
    EXPECT_EQ(layer->GetSubMeshTriangles(0)->GetLength(), 0);
    EXPECT_EQ(layer->GetSubMeshTriangles(1)->GetLength(), 0);
}

TEST_F(PathScatterLayerTest, CopiesAlongACurveAndTheLookAheadRaised)
{
    Ref<PathScatterLayer> layer = OnPath(Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})}));
    layer->sourceMesh = Block();
    // A look-ahead below 0.1 is raised in the field itself, so the second build finds 0.1 and
    // leaves it.
    layer->aheadStep = 0.05f;
    Build(layer, 3);
    EXPECT_EQ(layer->GetVertexCount(), 96);
    ASSERT_EQ(layer->tris->GetLength(), 144);
    EXPECT_EQ((*layer->tris)[3 * 36], 3 + 3 * 24 + 0);
    EXPECT_FLOAT_EQ(layer->aheadStep, 0.1f);
    Build(layer, 3);
    EXPECT_FLOAT_EQ(layer->aheadStep, 0.1f);
    // A density curve that is nowhere above zero still places every copy on the curve.
    layer->useDensityCurve = true;
    layer->densityCurve = FlatCurve(0.0f);
    Build(layer);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR((*layer->verts)[c * 24].x, 0.0f, 0.5f) << c;
}

TEST_F(PathScatterLayerTest, TwistRollsByTheCurveAtTheWrappedOrClampedPosition)
{
    // A closed loop of 40 whose quarter lies half way along its second edge, and a line of 10.
    Ref<SplineShape> loop = Shape({Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 5}, Vector3{10, 0, 5}, Vector3{10, 0, -5},
                                             Vector3{0, 0, -5}, Vector3{0, 0, 0}}, true)});
    // Makes 0.25 a share of the length: 10 of 40, which is the first edge's 5 plus 5 of the
    // second's 10.
    loop->Curve(0)->constantSpeed = true;
    Ref<SplineShape> line = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})});
    struct Case
    {
        Ref<SplineShape> path;
        float at; // where the twist curve is read
    };
    const Case cases[] = {{loop, 0.25f}, {line, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        Ref<PathScatterLayer> layer = OnPath(c.path);
        layer->sourceMesh = Stick();
        layer->copyCount = 1;
        // With no range the single copy sits at 1.25, past the end of both paths. The loop wraps
        // that to 0.25 and the line clamps it to 1.
        layer->alongStart = 1.25f;
        layer->alongRange = 0.0f;
        layer->twistOn = true;
        layer->twistAmount = 90.0f;
        layer->twistCurve = Curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
        Build(layer);
        const Vector3 x = (*layer->verts)[1] - (*layer->verts)[0];
        // Reading the same curve keeps the check free of how it eases between its keys. Rolled
        // about the path, the stick's unit x axis rises by the sine of the roll: at 1 that is 90
        // degrees and a rise of 1.
        const float roll = 90.0f * layer->twistCurve->Evaluate(c.at);
        EXPECT_NEAR(x.y, std::sin(roll * 0.017453292f), 2e-3f) << roll;
    }
}

TEST_F(PathScatterLayerTest, DrapingOntoATargetWithoutAColliderLeavesTheCopiesAsBuilt)
{
    Ref<PathScatterLayer> layer = OnPath(Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})}));
    layer->sourceMesh = Block();
    Build(layer);
    const std::vector<Vector3> built = Vertices(layer);
    layer->conform = true;
    layer->SetConformTarget(MakeGameObject("Bare"));
    EXPECT_TRUE(layer->conformCollider.IsNull());
    Build(layer);
    // This holds because both builds use one seed. The offsets are still allocated, one for each
    // of the 96 vertices.
    EXPECT_EQ(Vertices(layer), built);
    ASSERT_FALSE(layer->conformOffsets.IsNull());
    EXPECT_EQ(layer->conformOffsets->GetLength(), 96);
}

} // namespace
} // namespace spline_test
