/*
 * Checks a loft layer that sweeps a surface through several cross-sections set along one path,
 * blending from one to the next. The fixture supplies the loft, the layer and a straight path 10
 * long along z; tests add sections in rising position, since a span is the gap between neighbours
 * in the list. PrepareBuild sizes the grid and BuildMesh fills it row by row, so surface queries
 * come after both. Rows have 5 points in these tests, which makes vertex r * 5 + c point c of row
 * r.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/MultiSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class MultiSectionLayerTest : public SplineTest
{
protected:
    void SetUp() override
    {
        SplineTest::SetUp();
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        m_Layer = AddScript<MultiSectionLayer>(m_Loft->get_gameObject());
        Ref<Spline> path = Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 10}});
        path->constantSpeed = true;
        m_Layer->pathShape = Shape({path});
    }
    // A straight section of the half width at the path position, drawn in the XZ plane.
    Ref<LoftSection> AddSection(float halfWidth, float position)
    {
        // A half width of 1 gives a line from x = -1 to 1. Sections join the list in call order
        // and are not sorted here, so callers add them by rising position.
        Ref<Spline> line = Polyline({Vector3{-halfWidth, 0, 0}, Vector3{halfWidth, 0, 0}});
        line->constantSpeed = true;
        Ref<LoftSection> section(SR::New<LoftSection>());
        section->shape = Shape({line});
        section->position = position;
        m_Layer->sections->Add(section);
        return section;
    }
    std::vector<int32_t> Head(const Ref<LoftLayerBase::IndexArray>& indices, size_t count)
    {
        // The count must not exceed the length of the array, as the end of the range is not
        // checked.
        return std::vector<int32_t>(indices->begin(), indices->begin() + count);
    }

    Ref<LoftObject> m_Loft;
    Ref<MultiSectionLayer> m_Layer;
};

TEST_F(MultiSectionLayerTest, FindSpanLocatesThePositionBetweenSections)
{
    AddSection(1, 0.0f);
    // Starting at -1 makes a call that left t untouched show up.
    float t = -1.0f;
    EXPECT_EQ(m_Layer->FindSpan(t, 0.3f), 0);
    EXPECT_EQ(t, 0.3f); // one section: the position passes through
    AddSection(1, 0.5f);
    AddSection(1, 1.0f);
    struct Case
    {
        float position;
        int32_t span;
        float t;
    };
    // t is (position - span start) / span length and is not clamped: -0.5 in the span from 0 to
    // 0.5 gives -1. A position on an inner section opens the next span, so 0.5 is span 1 with t =
    // 0. The last section closes its span, so 1.0 is span 1 with t = 1.
    const Case cases[] = {{0.25f, 0, 0.5f}, {0.5f, 1, 0.0f}, {1.0f, 1, 1.0f}, {-0.5f, 0, -1.0f}, {0.75f, 1, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(m_Layer->FindSpan(t, c.position), c.span);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST_F(MultiSectionLayerTest, PreparationSizesTheGridAndKeepsItsArrays)
{
    AddSection(1, 0.0f);
    AddSection(2, 1.0f);
    ASSERT_TRUE(m_Layer->CanBuild());
    ASSERT_TRUE(m_Layer->PrepareBuild(m_Loft, 0));
    // 17 rows of 5 points leave 16 by 4 cells, each with two triangles, or six indices.
    EXPECT_EQ(m_Layer->verts->GetLength(), 17 * 5);
    EXPECT_EQ(m_Layer->tris->GetLength(), 6 * 16 * 4);
    EXPECT_EQ((*m_Layer->sections)[0]->points->GetLength(), 5);
    // The second section is 4 wide in four steps, so its second point lies at -2 + 1 = -1.
    EXPECT_TRUE(Near((*(*m_Layer->sections)[1]->points)[1], Vector3{-1, 0, 0}));
    Ref<LoftLayerBase::PointArray> kept = m_Layer->verts;
    Ref<LoftLayerBase::IndexArray> keptTris = m_Layer->tris;
    m_Layer->PrepareBuild(m_Loft, 0);
    // The size has not changed, so the second preparation keeps the same array objects instead of
    // allocating new ones.
    EXPECT_EQ(m_Layer->verts.Get(), kept.Get());
    EXPECT_EQ(m_Layer->tris.Get(), keptTris.Get());
    // No path: nothing is prepared.
    m_Layer->pathShape = nullptr;
    EXPECT_FALSE(m_Layer->PrepareBuild(m_Loft, 0));
    EXPECT_EQ(m_Layer->HelpPageId(), 2121);
}

TEST_F(MultiSectionLayerTest, RowsBlendTheSectionsAndWindAsSet)
{
    AddSection(1, 0.0f);
    AddSection(2, 1.0f);
    m_Layer->PrepareBuild(m_Loft, 0);
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 0), 6 * 16 * 4);
    // The first cell has corners 0 and 1 in row 0 and 5 and 6 in row 1. Flipping reverses the
    // order within each triangle, from 6, 5, 0 to 0, 5, 6, and so turns the face round.
    EXPECT_EQ(Head(m_Layer->tris, 6), (std::vector<int32_t>{6, 5, 0, 0, 1, 6}));
    // Row 8 stands half way: the section is 3 wide there, at z 5.
    EXPECT_TRUE(Near((*m_Layer->verts)[8 * 5], Vector3{-1.5f, 0, 5}));
    EXPECT_TRUE(Near((*m_Layer->verts)[16 * 5 + 4], Vector3{2, 0, 10}));
    EXPECT_TRUE(Near(m_Layer->SurfacePointAt(m_Loft, 0.0f, 0.5f), Vector3{-1.5f, 0, 5}));
    m_Layer->flipFaces = true;
    m_Layer->BuildMesh(m_Loft, 0);
    EXPECT_EQ(Head(m_Layer->tris, 6), (std::vector<int32_t>{0, 5, 6, 6, 1, 0}));
    // Fewer than two sections build nothing.
    m_Layer->sections->RemoveAt(1);
    (*m_Layer->verts)[0] = Vector3{9, 9, 9};
    // The start index comes back unchanged and the marker written into the first vertex survives,
    // so the grid was left alone.
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 3), 3);
    EXPECT_TRUE(Near((*m_Layer->verts)[0], Vector3{9, 9, 9}));
}

TEST_F(MultiSectionLayerTest, RowsPerSpanBuildsTheRowsItSized)
{
    AddSection(1, 0.0f);
    AddSection(2, 0.5f);
    AddSection(1, 1.0f);
    m_Layer->rowsPerSpan = true;
    m_Layer->stepsPerSpan = 2;
    m_Loft->BuildLoftMesh();
    // Two spans of two steps are four steps, which need 4 + 1 = 5 rows.
    ASSERT_EQ(m_Layer->rowCount, 5);
    EXPECT_EQ(m_Loft->vertexCount, 5 * 5);
    // The rows run to the end of the path: row 2 at the middle section, row 4 at the end.
    EXPECT_TRUE(Near((*m_Layer->verts)[2 * 5], Vector3{-2, 0, 5}));
    EXPECT_TRUE(Near((*m_Layer->verts)[4 * 5], Vector3{-1, 0, 10}));
}

TEST_F(MultiSectionLayerTest, CapsFollowTheSweepWithOppositeWindings)
{
    // A closed square section at both ends.
    for (float position : {0.0f, 1.0f})
    {
        // The closed square is sampled at five points like the open lines, so a cap has five
        // vertices of its own.
        Ref<Spline> square =
            Polyline({Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 0, 1}, Vector3{0, 0, 1}}, true);
        Ref<LoftSection> section(SR::New<LoftSection>());
        section->shape = Shape({square});
        section->position = position;
        m_Layer->sections->Add(section);
    }
    m_Layer->startCap = true;
    m_Layer->endCap = true;
    m_Layer->PrepareBuild(m_Loft, 0);
    m_Layer->BuildMesh(m_Loft, 0);
    ASSERT_EQ(m_Layer->verts->GetLength(), 85);
    ASSERT_GE(m_Layer->capTriangles->Count(), 3);
    // Cap triangles are numbered within one cap and shifted by its first vertex: the start cap
    // follows the 85 grid vertices, and the end cap begins at 85 + 5 = 90. The caps face opposite
    // ways, so the end cap reverses the order where the start cap keeps it, and flipCaps swaps the
    // two.
    for (bool flip : {false, true})
    {
        m_Layer->flipCaps = flip;
        m_Layer->BuildMesh(m_Loft, 0);
        for (int32_t j = 0; j + 2 < m_Layer->capTriangles->Count(); j += 3)
        {
            const int32_t t0 = (*m_Layer->capTriangles)[j], t2 = (*m_Layer->capTriangles)[j + 2];
            const int32_t e0 = (*m_Layer->endCapTriangles)[j], e2 = (*m_Layer->endCapTriangles)[j + 2];
            EXPECT_EQ((*m_Layer->startCapTris)[j], 85 + (flip ? t2 : t0));
            EXPECT_EQ((*m_Layer->endCapTris)[j], 90 + (flip ? e0 : e2));
        }
    }
    // Vertex 80 = 16 * 5 is the first of the last row, where the end cap sits. Grid and caps
    // together have 85 + 5 + 5 = 95 vertices.
    EXPECT_TRUE(Near((*m_Layer->endCapVerts)[0], (*m_Layer->verts)[80]));
    EXPECT_EQ(m_Layer->GetVertexCount(), 95);
}

TEST_F(MultiSectionLayerTest, LoftWithColoursTakesTheLayerWithoutColours)
{
    AddSection(1, 0.0f);
    AddSection(2, 1.0f);
    m_Loft->useColours = true;
    m_Loft->BuildLoftMesh();
    EXPECT_EQ(m_Loft->vertexCount, 85);
    // The colour array still needs one entry for each vertex of the mesh, even where the layer
    // brings no colours.
    EXPECT_EQ(m_Loft->colours->GetLength(), 85);
}

TEST_F(MultiSectionLayerTest, GridQueriesReadTheBuiltRows)
{
    AddSection(1, 0.0f);
    AddSection(1, 1.0f);
    m_Loft->BuildLoftMesh();
    Vector3 ahead;
    Vector3 up;
    const Vector3 a = m_Layer->SurfacePointUp(m_Loft, ahead, up, 1.25f, 0.5f, 0.0f);
    // 1.25 across wraps to 0.25, a quarter of the way from x = -1 to 1, which is -0.5. Half way
    // along the path is z = 5.
    const Vector3 b = m_Layer->SurfacePointUp(m_Loft, ahead, up, 0.25f, 0.5f, 0.0f);
    EXPECT_TRUE(Near(a, b));
    EXPECT_TRUE(Near(b, Vector3{-0.5f, 0, 5}));
    const Vector3 back = m_Layer->SurfacePoint(m_Loft, ahead, 0.0f, -0.1f, 0.0f);
    const Vector3 rowStep = (*m_Layer->verts)[5] - (*m_Layer->verts)[0];
    // Before the start of the path the surface is carried on backwards along the first row step
    // instead of being held at row 0.
    EXPECT_TRUE(Near(back, (*m_Layer->verts)[0] - rowStep * 1.0f));

    // Shape links come over section by section, only from a layer of this kind.
    Ref<MultiSectionLayer> other = AddScript<MultiSectionLayer>(MakeGameObject("Other"));
    // Two empty sections stand ready to match the two of the source, as links are copied index by
    // index.
    other->sections->Add(Ref<LoftSection>(SR::New<LoftSection>()));
    other->sections->Add(Ref<LoftSection>(SR::New<LoftSection>()));
    other->CopyShapeLinks(Ref<LoftLayerBase>(m_Layer.Get()));
    EXPECT_EQ((*other->sections)[1]->shape.Get(), (*m_Layer->sections)[1]->shape.Get());
    EXPECT_EQ((*other->sections)[1]->shapeName->ToUTF8(), "Shape");
    Ref<LoftLayerBase> plain = AddScript<SweptSectionLayer>(MakeGameObject("Plain"));
    EXPECT_THROW(other->CopyShapeLinks(plain), SR::ManagedException);
}

} // namespace
} // namespace spline_test
