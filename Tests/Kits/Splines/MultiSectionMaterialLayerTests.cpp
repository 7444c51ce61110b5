/*
 * Checks a loft layer that sweeps several cross-sections along a path, where the sections are cut
 * into strips by their knot materials and blended strip by strip. The fixture gives the layer a
 * path 10 long with a step of 5, which makes two rows, and two materials with ids 1 and 2. Tests
 * add sections with Wall, then prepare the layer alone or build the whole loft and read the strips
 * back. Sections meant to blend carry the same ids in the same order, so that their strips pair
 * up.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/MultiSectionMaterialLayer.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class MultiSectionMaterialLayerTest : public SplineTest
{
protected:
    void SetUp() override
    {
        SplineTest::SetUp();
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        m_Layer = AddScript<MultiSectionMaterialLayer>(m_Loft->get_gameObject());
        Ref<Spline> path = Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 10}});
        path->constantSpeed = true;
        m_Layer->pathShape = Shape({path});
        m_Layer->pathStep = 5.0f;
        for (int32_t id : {1, 2})
        {
            Ref<LoftMaterial> material(SR::New<LoftMaterial>());
            material->id = id;
            material->steps = 2;
            m_Layer->materials->Add(material);
        }
    }
    // Uninstall belongs here because a failed ASSERT leaves the test body at once, while gtest
    // still runs TearDown.
    void TearDown() override
    {
        SplineTest::TearDown();
        m_World.Uninstall();
    }
    // A wall section: knots at x = 0 .. 3 (times the width) with the material ids, at the position.
    Ref<LoftSection> Wall(std::initializer_list<int32_t> ids, float width, float position)
    {
        // A width of 2 puts four knots at 0, 2, 4 and 6. An empty id list leaves the curve without
        // knots, which serves as the section that cannot be built.
        Ref<Spline> curve(SR::New<Spline>());
        float x = 0.0f;
        for (int32_t id : ids)
        {
            const Vector3 p{x, 0, 0};
            curve->AddKnot(p, p, p)->materialId = id;
            x += width;
        }
        curve->CalculateLength();
        Ref<LoftSection> section(SR::New<LoftSection>());
        section->shape = Shape({curve});
        section->position = position;
        m_Layer->sections->Add(section);
        return section;
    }

    Ref<LoftObject> m_Loft;
    Ref<MultiSectionMaterialLayer> m_Layer;
    framework_test::PhysicsWorld m_World;
};

TEST_F(MultiSectionMaterialLayerTest, SectionsCutAlikeBlendStripByStrip)
{
    Wall({1, 1, 2, 2}, 1.0f, 0.0f);
    Wall({1, 1, 2, 2}, 2.0f, 1.0f);
    m_Layer->alignSection = false;
    ASSERT_TRUE(m_Layer->CanBuild());
    m_Loft->BuildLoftMesh();
    ASSERT_EQ(m_Loft->mesh->get_subMeshCount(), 2);
    const Ref<MaterialStrip> first = (*(*m_Layer->sections)[0]->strips)[0];
    const Ref<MaterialStrip> second = (*(*m_Layer->sections)[0]->strips)[1];
    // Knots 0..2 in two spans of two steps, then knot 2..3 in one span.
    EXPECT_EQ(first->points->Count(), 5);
    // A stretch between two knots takes the material's two steps: 2 * 2 + 1 = 5 points for the
    // first strip and 1 * 2 + 1 = 3 for the second. Two rows of both make 16 vertices.
    EXPECT_EQ(second->points->Count(), 3);
    EXPECT_EQ(second->materialIndex, 1);
    EXPECT_EQ(m_Loft->vertexCount, 2 * 5 + 2 * 3);
    // The last row is the second section: twice as wide.
    EXPECT_TRUE(Near((*second->vertices)[3 + 2], Vector3{6, 0, 10}));
    // The strips meet at x = 2 of 3, so the first covers the fractions 0 to 2/3. One third across
    // is its middle, x = 1. On the last row half of the width of 6 is x = 3.
    EXPECT_NEAR(first->acrossEnd, 2.0f / 3.0f, 1e-5f);
    EXPECT_TRUE(Near(m_Layer->SurfacePointAt(m_Loft, 1.0f / 3.0f, 0.0f), Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(m_Layer->EvaluatePoint(0.5f, 1.0f), Vector3{3, 0, 10}));
    // A span starts on a section's own position.
    Wall({1, 1, 2, 2}, 1.0f, 2.0f);
    // The third section at 2.0 makes the one at 1.0 an inner section, so 1.0 opens span 1 with t =
    // 0 instead of closing span 0.
    float t = -1.0f;
    EXPECT_EQ(m_Layer->FindSpan(t, 1.0f), 1);
    EXPECT_EQ(t, 0.0f);
}

TEST_F(MultiSectionMaterialLayerTest, UnknownIdsTakeTheFirstEntryAndSectionsWithoutKnotsBuildNothing)
{
    Wall({7, 7}, 1.0f, 0.0f);
    Wall({7, 7}, 1.0f, 1.0f);
    m_Layer->PrepareBuild(m_Loft, 0);
    EXPECT_EQ((*m_Layer->strips)[0]->materialIndex, 0);
    // One section without knots is enough to stop the build, though the other two are complete.
    Wall({}, 1.0f, 0.5f);
    EXPECT_FALSE(m_Layer->CanBuild());
}

TEST_F(MultiSectionMaterialLayerTest, MissedDrapeRaysKeepTheLastHeights)
{
    m_World.Install();
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    // The box reaches from y = -4 to -2 and lies under the whole of the walls, so draped vertices
    // land at -2. The walls themselves are drawn at y = 0, which tells a kept height from one that
    // was reset.
    ground->get_transform()->set_position(Vector3{1, -3, 5});
    SR::RefCast<ME::BoxCollider>(ground->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{20, 2, 30});
    Wall({1, 1}, 1.0f, 0.0f);
    Wall({1, 1}, 1.0f, 1.0f);
    m_Layer->conform = true;
    m_Layer->rayStartHeight = 10.0f;
    m_Layer->SetConformTarget(ground);
    Frame();
    m_Loft->BuildLoftMesh();
    ASSERT_GT((*m_Layer->strips)[0]->vertices->Count(), 0);
    EXPECT_NEAR((*(*m_Layer->strips)[0]->vertices)[0].y, -2.0f, 1e-4f);
    // The box is 20 wide, so at x = 500 it begins at 490, far from the walls between 0 and 1.
    ground->get_transform()->set_position(Vector3{500, -3, 5});
    Frame();
    m_Loft->BuildLoftMesh();
    const Ref<MaterialStrip> missed = (*m_Layer->strips)[0];
    for (int32_t i = 0; i < missed->vertices->Count(); ++i)
        EXPECT_NEAR((*missed->vertices)[i].y, -2.0f, 1e-4f) << i;
}

} // namespace
} // namespace spline_test
