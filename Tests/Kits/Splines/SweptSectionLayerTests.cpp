/*
 * Checks the layer that sweeps a section curve along a path: its vertex grid, triangles, UVs,
 * caps, height shaping, settings and surface queries. Vertices are stored row by row, so point p
 * of row r sits at r times the section's point count plus p, and many expectations rest on that
 * index. The fixture makes a loft with one layer. PrepareBuild has to run before BuildMesh,
 * because it fixes the row and point counts and provides the arrays that building fills.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class SweptSectionLayerTest : public SplineTest
{
protected:
    // A loft whose one layer sweeps the section (drawn in the XZ plane) along the path.
    void Sweep(std::initializer_list<Vector3> path, std::initializer_list<Vector3> section)
    {
        // Each call makes a new loft and layer, so settings from one case do not reach the next.
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        m_Layer = AddScript<SweptSectionLayer>(m_Loft->get_gameObject());
        m_Layer->pathShape = Shape({Polyline(path)});
        m_Layer->sectionShape = Shape({Polyline(section)});
        // Off, so the point count follows from sectionStep alone.
        m_Layer->includeKnots = false;
    }
    // A 10-unit path along +Z and a 2-unit section from x -1 to 1, sampled at three points.
    void StraightRoad()
    {
        Sweep({Vector3{0, 0, 0}, Vector3{0, 0, 10}}, {Vector3{-1, 0, 0}, Vector3{1, 0, 0}});
        m_Layer->sectionStep = 1.0f;
    }
    void Prepare()
    {
        // A failure here returns from Prepare only; the calling test goes on.
        ASSERT_TRUE(m_Layer->CanBuild());
        m_Layer->PrepareBuild(m_Loft, 0);
    }
    int32_t Build(int32_t firstVertex = 0)
    {
        Prepare();
        return m_Layer->BuildMesh(m_Loft, firstVertex);
    }
    std::vector<int32_t> Indices(const Ref<LoftLayerBase::IndexArray>& indices)
    {
        return std::vector<int32_t>(indices->begin(), indices->end());
    }

    Ref<LoftObject> m_Loft;
    Ref<SweptSectionLayer> m_Layer;
};
using SweptSectionLayerSurface = SweptSectionLayerTest;

Vector3 Vector3Of(ME::Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}

TEST_F(SweptSectionLayerTest, RowsFollowThePathStepRaisedToTheLeastStep)
{
    struct Case
    {
        float step;
        float fraction;
        int32_t rows;
    };
    // The row count is the used length over the step: 10 / 0.5 gives 20, and 5 / 0.3 = 16.67 gives
    // 17. A long step still leaves two rows, the fewest that can form a quad. Steps of zero or
    // below are raised to 0.01, so 10 / 0.01 gives 1000.
    const Case cases[] = {
        {0.5f, 1.0f, 20}, {100.0f, 1.0f, 2}, {0.3f, 0.5f, 17},
        {0.0f, 1.0f, 1000}, {-2.0f, 1.0f, 1000}, // at most one row per 0.01
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        StraightRoad();
        m_Layer->pathStep = c.step;
        m_Layer->pathLength = c.fraction;
        Prepare();
        EXPECT_EQ(m_Layer->pathRows, c.rows);
        EXPECT_EQ(m_Layer->GetVertexCount(), c.rows * 3);
        // Three points a row make two quads in each gap between rows, six indices apiece: 20 rows
        // give 19 * 2 * 6 = 228.
        EXPECT_EQ(m_Layer->tris->GetLength(), (c.rows - 1) * 2 * 6);
        EXPECT_NEAR(m_Layer->builtPathLength, 10.0f * c.fraction, 1e-4f);
    }
}

TEST_F(SweptSectionLayerTest, SectionSamplesAddThePassedKnots)
{
    struct Case
    {
        float step;
        bool knots;
        int32_t points;
    };
    // A section of length 4 with knots at 0, 1, 3 and 4 along it.
    const Case cases[] = {{0.5f, false, 9}, {0.5f, true, 9 + 2}, {0.0f, false, 401}, {10.0f, false, 1}};
    // Sampling gives one point more than the steps that fit: 4 / 0.5 + 1 = 9. The inner knots at 1
    // and 3 are added although samples already fall there, but the end knots are not, hence 11.
    // Step 0 counts as 0.01 and gives 401; a step longer than the section leaves one point.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.knots);
        Sweep({Vector3{0, 0, 0}, Vector3{0, 0, 10}},
              {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{3, 0, 0}, Vector3{4, 0, 0}});
        m_Layer->sectionShape->Curve(0)->constantSpeed = true;
        m_Layer->sectionStep = c.step;
        m_Layer->includeKnots = c.knots;
        Prepare();
        EXPECT_EQ(m_Layer->sectionPoints->GetLength(), c.points);
        EXPECT_EQ(m_Layer->sectionLast, c.points - 1);
    }
    // The default section rotation stands the XZ drawing up: x stays, z becomes y.
    EXPECT_TRUE(Near((*m_Layer->sectionPoints)[0], Vector3{0, 0, 0}));
    Sweep({Vector3{0, 0, 0}, Vector3{0, 0, 10}}, {Vector3{0, 0, 0}, Vector3{0, 0, 2}});
    Prepare();
    // sectionStep keeps its default here, so the end point is found through sectionLast.
    EXPECT_TRUE(Near((*m_Layer->sectionPoints)[m_Layer->sectionLast], Vector3{0, 2, 0}));
}

TEST_F(SweptSectionLayerTest, TwoRowsOfThreePointsMakeTwoQuads)
{
    StraightRoad();
    m_Layer->pathStep = 100.0f;
    EXPECT_EQ(Build(10), 10 + 12);
    // Indices include the first vertex passed in: row 0 is 10 to 12 and row 1 is 13 to 15. The
    // first quad is split along 10 and 14.
    EXPECT_EQ(Indices(m_Layer->tris), (std::vector<int32_t>{14, 11, 10, 13, 14, 10, 15, 12, 11, 14, 15, 11}));
    m_Layer->flipFaces = true;
    m_Layer->BuildMesh(m_Loft, 0);
    // Each triangle is the earlier one read backwards: 14, 11, 10 without the offset of 10 is 4,
    // 1, 0 and becomes 0, 1, 4.
    EXPECT_EQ(Indices(m_Layer->tris), (std::vector<int32_t>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
    // The rows stand across the path: row 1 is the section moved to the path's end.
    EXPECT_TRUE(Near((*m_Layer->verts)[0], Vector3{-1, 0, 0}));
    EXPECT_TRUE(Near((*m_Layer->verts)[5], Vector3{1, 0, 10}));
}

TEST_F(SweptSectionLayerTest, DefaultUVsAreDistancesAcrossAndAlong)
{
    StraightRoad();
    m_Layer->pathStep = 4.0f;
    m_Layer->pathShape->Curve(0)->constantSpeed = true;
    Build();
    // Rows at 0, 5 and 10 along the path; points at 0, 1 and 2 across.
    EXPECT_TRUE(Near(Vector3Of((*m_Layer->uvs)[5]), Vector3{2, 5, 0}));
    m_Layer->uvAlongFromStart = true;
    m_Layer->pathStart = 0.25f;
    m_Layer->pathLength = 0.5f;
    Build();
    EXPECT_NEAR((*m_Layer->uvs)[0].y, 0.0f, 1e-5f);
    m_Layer->uvAlongFromStart = false;
    Build();
    // Measured from the path's own start, the first row lies at 0.25 * 10 = 2.5.
    EXPECT_NEAR((*m_Layer->uvs)[0].y, 2.5f, 1e-4f);
}

TEST_F(SweptSectionLayerTest, CapsAreSubMeshesOfTheirOwnWithOppositeWindings)
{
    struct Case
    {
        bool start, end;
        int32_t subMeshes;
        bool firstIsStart;
    };
    // The sweep is one sub-mesh and each cap adds one. Sub-mesh 1 is the start cap if there is
    // one, otherwise the end cap.
    const Case cases[] = {{false, false, 1, false}, {true, false, 2, true}, {false, true, 2, false}, {true, true, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << c.end);
        StraightRoad();
        m_Layer->startCap = c.start;
        m_Layer->endCap = c.end;
        m_Layer->pathStep = 100.0f;
        Prepare();
        EXPECT_EQ(m_Layer->GetSubMeshCount(), c.subMeshes);
        if (c.subMeshes > 1)
        {
            EXPECT_EQ(m_Layer->GetSubMeshTriangles(1).Get(),
                      (c.firstIsStart ? m_Layer->startCapTris : m_Layer->endCapTris).Get());
        }
    }
    // A closed square section: both caps share its triangulation, the end cap turned round.
    Sweep({Vector3{0, 0, 0}, Vector3{0, 0, 10}},
          {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 0, 1}, Vector3{0, 0, 1}, Vector3{0, 0, 0}});
    m_Layer->pathStep = 100.0f;
    // Fine enough for a cap of several triangles once the repeated closing point is dropped.
    m_Layer->sectionStep = 0.5f;
    m_Layer->startCap = true;
    m_Layer->endCap = true;
    Build();
    // The outline is 4 long, so n is 4 / 0.5 + 1 = 9 and two rows make c 18. Start cap indices
    // begin at 18 and end cap indices at 27, so matching corners differ by n, and the reversed
    // winding swaps a triangle's first and last.
    const int32_t c = m_Layer->verts->GetLength();
    const int32_t n = m_Layer->sectionPoints->GetLength();
    // Held as copies, because the rebuild with flipCaps changes the layer's lists.
    const std::vector<int32_t> start = Indices(m_Layer->startCapTris);
    const std::vector<int32_t> end = Indices(m_Layer->endCapTris);
    ASSERT_EQ(start.size(), end.size());
    ASSERT_GE(start.size(), 6u);
    EXPECT_EQ(start[0] + n, end[2]);
    EXPECT_EQ(start[2] + n, end[0]);
    EXPECT_GE(start[0], c);
    m_Layer->flipCaps = true;
    m_Layer->BuildMesh(m_Loft, 0);
    EXPECT_EQ(Indices(m_Layer->startCapTris)[0], start[2]);
    EXPECT_EQ(Indices(m_Layer->endCapTris)[0], end[2]);
    // Cap vertices are the first and last rows.
    EXPECT_TRUE(Near((*m_Layer->endCapVerts)[0], (*m_Layer->verts)[n]));
}

TEST_F(SweptSectionLayerTest, FrozenLayerReturnsAtOnceAndWritesNothing)
{
    StraightRoad();
    Prepare();
    // Set only after preparing, so the arrays exist. The row and section values below do not fit
    // them, and an ordinary build would overwrite the marker in vertex 0.
    m_Layer->frozen = true;
    m_Layer->pathRows = 5;
    m_Layer->sectionFirst = 0;
    m_Layer->sectionLast = 8;
    (*m_Layer->verts)[0] = Vector3{7, 7, 7};
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 10), 34);
    EXPECT_TRUE(Near((*m_Layer->verts)[0], Vector3{7, 7, 7}));
}

TEST_F(SweptSectionLayerTest, CurvesWithoutKnotsBuildNothing)
{
    StraightRoad();
    Ref<Spline> empty(SR::New<Spline>());
    m_Layer->sectionShape->splines->set_Item(0, empty);
    // Goes through the loft, since the fixture's Build asserts CanBuild. Here the section has a
    // curve without knots; below, the path shape has no curve at all.
    m_Loft->BuildLoftMesh();
    EXPECT_EQ(m_Loft->vertexCount, 0);
    StraightRoad();
    m_Layer->pathShape->splines->Clear();
    m_Loft->BuildLoftMesh();
    EXPECT_FALSE(m_Layer->CanBuild());
    EXPECT_EQ(m_Loft->vertexCount, 0);
}

TEST_F(SweptSectionLayerTest, HeightShapingAndTwist)
{
    StraightRoad();
    m_Layer->pathStep = 100.0f;
    // The clamp comes before the offset: height 0 is raised to 1, then 0.5 is added. The other
    // order would end at 1.
    m_Layer->clampMin = true;
    m_Layer->minHeight = 1.0f;
    m_Layer->meshOffset = Vector3{0, 0.5f, 0};
    Build();
    for (const Vector3& v : *m_Layer->verts)
        EXPECT_NEAR(v.y, 1.5f, 1e-5f);

    // Pulling the heights of a flat section leaves them finite and in place.
    StraightRoad();
    m_Layer->pathStep = 100.0f;
    // All heights are equal, so their range is zero. Dividing by it would give a NaN or infinite
    // height, which EXPECT_EQ rejects.
    m_Layer->lerpTop = true;
    m_Layer->topTarget = 4.0f;
    m_Layer->lerpBottom = true;
    m_Layer->bottomTarget = -4.0f;
    Build();
    for (const Vector3& v : *m_Layer->verts)
        EXPECT_EQ(v.y, 0.0f);

    // A quarter roll of every row turns the flat section upright.
    StraightRoad();
    m_Layer->pathStep = 100.0f;
    m_Layer->twistOn = true;
    m_Layer->twistCurve = Ref<ME::AnimationCurve>(SR::New<ME::AnimationCurve>());
    // A value of 1 turns a row by 90 degrees, and the single key holds for every row. Vertex 0
    // goes from x -1 to x 0; fabs below leaves the direction of the roll open.
    m_Layer->twistCurve->AddKey(ME::KeyframeCtor(0.0f, 1.0f));
    Build();
    EXPECT_NEAR(std::fabs((*m_Layer->verts)[0].y), 1.0f, 1e-4f);
    EXPECT_NEAR((*m_Layer->verts)[0].x, 0.0f, 1e-4f);
    // The path's own twist is taken off.
    m_Layer->pathShape->Curve(0)->Knot(0)->twist = 90.0f;
    m_Layer->pathShape->Curve(0)->Knot(1)->twist = 90.0f;
    Build();
    // Both knots carry 90 degrees, so the roll of 90 less the path's 90 is 0.
    EXPECT_TRUE(Near((*m_Layer->verts)[0], Vector3{-1, 0, 0}));
}

TEST_F(SweptSectionLayerTest, SettingsServices)
{
    StraightRoad();
    EXPECT_EQ(m_Layer->HelpPageId(), 2098);
    EXPECT_NEAR(m_Layer->LayerLength(), 10.0f, 1e-4f);
    EXPECT_NEAR(m_Layer->SectionCurveLength(), 2.0f, 1e-4f);
    m_Layer->pathShape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 5}, Vector3{0, 0, 10}})});
    m_Layer->ResetCurvesToKnots();
    // Keys at each knot's lengthAtEnd: 0.5, 1, and 0 for the open curve's last knot.
    ASSERT_EQ(m_Layer->twistCurve->get_length(), 3);
    // Keys are ordered by time, not by knot: the last knot's 0 comes first, which makes item 1 the
    // 0.5 key.
    EXPECT_NEAR(m_Layer->twistCurve->get_Item(1).time, 0.5f, 1e-5f);
    EXPECT_EQ(m_Layer->offsetYCurve->get_Item(1).value, 0.0f);
    EXPECT_EQ(m_Layer->scaleXCurve->get_length(), 3);
    EXPECT_EQ(m_Layer->scaleYCurve->get_Item(2).value, 1.0f);

    // An edited curve of the layer rebuilds its loft; an index out of range is reset instead.
    m_Loft->realtime = false;
    // With realtime and rebuild off, the vertices counted below come from the SectionChanged call.
    m_Loft->rebuild = false;
    m_Layer->SectionChanged(m_Layer->sectionShape->Curve(0));
    EXPECT_GT(m_Loft->vertexCount, 0);
    m_Layer->pathCurve = 4;
    m_Layer->SectionChanged(m_Layer->sectionShape->Curve(0));
    EXPECT_EQ(m_Layer->pathCurve, 0);

    // A copy keeps the arrays and this layer lets go of them.
    Ref<LoftLayerBase::PointArray> built = m_Layer->verts;
    m_Layer->CopyTo(MakeGameObject("Copy"));
    EXPECT_TRUE(m_Layer->verts.IsNull());
    Ref<SweptSectionLayer> copy = ME::GameObject::Find(System::String::New("Copy"))->GetComponent<SweptSectionLayer>();
    // The same array object is expected, not a clone with equal contents.
    EXPECT_EQ(copy->verts.Get(), built.Get());
    EXPECT_EQ(copy->pathStep, m_Layer->pathStep);
}

// The suite name is an alias of the fixture class, which gives these tests a suite of their own
// with the same setup.
TEST_F(SweptSectionLayerSurface, GridQueriesReadTheBuiltVertices)
{
    StraightRoad();
    m_Layer->pathStep = 4.0f; // three rows
    Build();
    ASSERT_EQ(m_Layer->pathRows, 3);
    auto vertex = [&](int row, int point) { return (*m_Layer->verts)[row * 3 + point]; };
    EXPECT_TRUE(Near(m_Layer->SurfacePointAt(m_Loft, 0.0f, 0.0f), vertex(0, 0)));
    // The first fraction runs across the section and the second along the path, so the halves meet
    // at the middle point of row 1.
    EXPECT_TRUE(Near(m_Layer->SurfacePointAt(m_Loft, 0.5f, 0.5f), vertex(1, 1)));
    // Along wraps for the point query: 1.25 is 0.25.
    EXPECT_TRUE(Near(m_Layer->SurfacePointAt(m_Loft, 0.5f, 1.25f), (vertex(0, 1) + vertex(1, 1)) * 0.5f));
    // Before the start the point moves back by path distance in row spacings.
    Vector3 ahead;
    // -0.1 of the 10-unit path is a distance of 1, applied as one whole row spacing of 5 units, so
    // the point lands at z -5 and not -1.
    const Vector3 before = m_Layer->SurfacePoint(m_Loft, ahead, 0.0f, -0.1f, 0.0f);
    const Vector3 spacing = vertex(1, 0) - vertex(0, 0);
    EXPECT_TRUE(Near(before, vertex(0, 0) - spacing * 1.0f));
    // Past the end the last row pair extrapolates.
    const Vector3 past = m_Layer->SurfacePoint(m_Loft, ahead, 0.0f, 0.99995f, 0.0f);
    // 0.99995 of the path is 0.0005 units short of its end, more than the default tolerance of
    // Near allows.
    EXPECT_TRUE(Near(past, vertex(2, 0), 1e-2f));

    Vector3 normal, acrossDir, alongDir;
    m_Layer->SurfaceFrame(m_Loft, ahead, normal, acrossDir, alongDir, 0.25f, 0.25f, 0.1f);
    EXPECT_TRUE(Near(acrossDir, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(alongDir, Vector3{0, 0, 1}));
    // This is the cross product of across and along: (1, 0, 0) with (0, 0, 1) gives (0, -1, 0).
    EXPECT_TRUE(Near(normal, Vector3{0, -1, 0}));
    m_Layer->SurfacePointNormal(m_Loft, ahead, normal, 0.25f, 0.25f, 0.1f);
    EXPECT_TRUE(Near(normal, Vector3{0, -1, 0}));
    Vector3 upDir;
    m_Layer->SurfacePointUp(m_Loft, ahead, upDir, 0.25f, 0.25f, 0.1f);
    EXPECT_TRUE(Near(upDir, (*m_Layer->sectionNormals)[0]));
}

TEST_F(SweptSectionLayerSurface, DrapeWithoutTargetCopiesTheSweepAndBreaksFollowTheRows)
{
    StraightRoad();
    m_Layer->conform = true;
    m_Layer->pathStep = 4.0f;
    Build();
    // unconformedVerts holds the sweep before draping; with no target the two arrays must match.
    ASSERT_FALSE(m_Layer->unconformedVerts.IsNull());
    for (int32_t i = 0; i < m_Layer->verts->GetLength(); ++i)
        EXPECT_TRUE(Near((*m_Layer->verts)[i], (*m_Layer->unconformedVerts)[i]));
    EXPECT_EQ(m_Layer->lowestPoint, 0.0f);

    m_Layer->findBreaks = true;
    m_Layer->FindBreaks();
    // The straight road has no break in between, so only the first and last of its three rows are
    // listed.
    ASSERT_EQ(m_Layer->breakRows->Count(), 2);
    EXPECT_EQ((*m_Layer->breakRows)[0], 0);
    EXPECT_EQ((*m_Layer->breakRows)[1], 2);
}

} // namespace
} // namespace spline_test
