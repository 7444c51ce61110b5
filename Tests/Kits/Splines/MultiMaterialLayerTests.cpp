/*
 * Checks how a loft layer splits one cross-section into a strip per run of knot materials and
 * turns the strips into submeshes. The fixture holds a loft, a layer on the same game object, a
 * path 10 long along z and two materials; the test adds the section. PrepareBuild cuts the strips
 * and counts the path rows, and BuildMesh then fills the vertices and triangles of the strips.
 * Tests call the first alone, supply strips by hand and call the second, or let BuildLoftMesh run
 * the whole. The last test stands apart and checks the starting values of small record classes.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/MultiMaterialLayer.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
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

class MultiMaterialLayerTest : public SplineTest
{
protected:
    // Materials 1 and 2 land at indices 0 and 1, which the tests count on. No section is set, so a
    // test has to call Section before it builds.
    void SetUp() override
    {
        SplineTest::SetUp();
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        m_Layer = AddScript<MultiMaterialLayer>(m_Loft->get_gameObject());
        Ref<Spline> path = Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 10}});
        path->constantSpeed = true;
        m_Layer->pathShape = Shape({path});
        Material(1);
        Material(2);
    }
    // gtest calls this even after a failed ASSERT has ended the test early, so an installed
    // physics world does not outlast its test. It also runs after tests that never called Install.
    void TearDown() override
    {
        SplineTest::TearDown();
        m_World.Uninstall();
    }
    Ref<LoftMaterial> Material(int32_t id)
    {
        Ref<LoftMaterial> material(SR::New<LoftMaterial>());
        material->id = id;
        m_Layer->materials->Add(material);
        return material;
    }
    // A straight section along x through knots at x = 0, 1, 2, ... with the given material ids.
    void Section(std::initializer_list<int32_t> ids)
    {
        // Ids {1, 1, 2, 2} give four knots and a length of 3. A knot's id covers the stretch that
        // begins at it, so material 1 reaches from x = 0 to 2 and material 2 from 2 to 3; the last
        // knot only closes the section.
        Ref<Spline> curve(SR::New<Spline>());
        float x = 0.0f;
        for (int32_t id : ids)
        {
            const Vector3 p{x, 0, 0};
            curve->AddKnot(p, p, p)->materialId = id;
            x += 1.0f;
        }
        curve->constantSpeed = true;
        curve->CalculateLength();
        m_Layer->sectionShape = Shape({curve});
    }
    std::vector<float> Xs(const Ref<MaterialStrip>& strip)
    {
        std::vector<float> xs;
        for (int32_t i = 0; i < strip->points->Count(); ++i)
            xs.push_back((*strip->points)[i].x);
        return xs;
    }
    // Strips of the given point counts, the first `disabled` of them with a disabled material.
    void Strips(std::initializer_list<int32_t> counts, int32_t rows)
    {
        // Takes the place of the cutting done by PrepareBuild, so that BuildMesh can be tried with
        // known point and row counts. A PrepareBuild afterwards would cut the strips anew from the
        // section.
        m_Layer->strips->Clear();
        int32_t index = 0;
        for (int32_t count : counts)
        {
            Ref<MaterialStrip> strip(SR::New<MaterialStrip>());
            // The strips take the materials in turn, so with two materials strip 0 uses entry 0
            // and strip 1 uses entry 1. The material list must not be empty, as its count is the
            // divisor.
            strip->materialIndex = index++ % m_Layer->materials->Count();
            for (int32_t i = 0; i < count; ++i)
            {
                // Points and UVs are added in pairs, so that one index serves both lists.
                strip->points->Add(Vector3{float(i), 0, 0});
                strip->pointUVs->Add(ME::Vector2{0, float(i)});
            }
            m_Layer->strips->Add(strip);
        }
        m_Layer->pathRows = rows;
    }

    Ref<LoftObject> m_Loft;
    Ref<MultiMaterialLayer> m_Layer;
    framework_test::PhysicsWorld m_World;
};

TEST_F(MultiMaterialLayerTest, KnotMaterialsCutTheSectionIntoStrips)
{
    Section({1, 1, 2, 2});
    ASSERT_TRUE(m_Layer->CanBuild());
    m_Layer->PrepareBuild(m_Loft, 0);
    ASSERT_EQ(m_Layer->GetSubMeshCount(), 2);
    const Ref<MaterialStrip> first = (*m_Layer->strips)[0];
    const Ref<MaterialStrip> second = (*m_Layer->strips)[1];
    // Both strips hold the third knot; the boundary fraction comes from its lengthAtEnd.
    EXPECT_EQ(Xs(first), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(Xs(second), (std::vector<float>{2, 3}));
    EXPECT_EQ(second->materialIndex, 1);
    EXPECT_FLOAT_EQ(first->acrossEnd, m_Layer->sectionShape->Curve(0)->Knot(2)->lengthAtEnd / 3.0f);
    EXPECT_FLOAT_EQ(second->acrossStart, first->acrossEnd);
    EXPECT_EQ(second->acrossEnd, 1.0f);
    EXPECT_FLOAT_EQ((*second->pointUVs)[1].y, 1.0f);

    // One material: one strip over the whole section, every knot the step passes included.
    Section({2, 2, 2, 2});
    // A second preparation replaces the strips of the first: one is left, not three.
    m_Layer->PrepareBuild(m_Loft, 0);
    ASSERT_EQ(m_Layer->GetSubMeshCount(), 1);
    EXPECT_EQ(Xs((*m_Layer->strips)[0]), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ((*m_Layer->strips)[0]->materialIndex, 1);
    // Without knots: the end sample once per knot passed, not once more at the end.
    (*m_Layer->materials)[1]->includeKnots = false;
    m_Layer->PrepareBuild(m_Loft, 0);
    EXPECT_EQ(Xs((*m_Layer->strips)[0]), (std::vector<float>{0, 3, 3}));
    // No material has the id 7, and the lookup falls back to the first entry.
    EXPECT_EQ(m_Layer->FindMaterialIndex(7), 0);
}

TEST_F(MultiMaterialLayerTest, StepsBelowTheLeastAreRaisedToIt)
{
    // A step of 0 would never get across the section and one of -1 would walk away from the end;
    // both are taken as 0.01. The section is 1 long, so 100 steps give 101 points, and the path
    // gives 10 / 0.01 = 1000 rows.
    Section({1, 1});
    (*m_Layer->materials)[0]->step = 0.0f;
    m_Layer->pathStep = -1.0f;
    m_Layer->PrepareBuild(m_Loft, 0);
    // A hundredth at a time; float steps may land one sample short of the end before it.
    const Ref<MaterialStrip> fine = (*m_Layer->strips)[0];
    EXPECT_GE(fine->points->Count(), 101);
    EXPECT_LE(fine->points->Count(), 102);
    EXPECT_TRUE(Near((*fine->points)[fine->points->Count() - 1], Vector3{1, 0, 0}));
    EXPECT_EQ(m_Layer->pathRows, 1000);
    struct Case
    {
        float length;
        int32_t rows;
    };
    // The row count is the path length over the step, rounded up, and at least 2: 10.2 / 0.5 =
    // 20.4 gives 21, while 0.3 / 0.5 = 0.6 would give 1 and is raised.
    for (const Case& c : {Case{10.2f, 21}, Case{0.3f, 2}})
    {
        Ref<Spline> path = Polyline({Vector3{0, 0, 0}, Vector3{0, 0, c.length}});
        m_Layer->pathShape = Shape({path});
        m_Layer->pathStep = 0.5f;
        m_Layer->PrepareStripRows();
        EXPECT_EQ(m_Layer->pathRows, c.rows) << c.length;
    }
}

TEST_F(MultiMaterialLayerTest, EachStripIsASubMeshOfItsOwnRows)
{
    Section({1, 2});
    Strips({3, 4}, 5);
    // Five rows have four gaps, with two triangles for each gap between neighbouring points: 48
    // indices for 3 points and 72 for 4. The return value is the given start plus that total of
    // 120.
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 0), 6 * 4 * 2 + 6 * 4 * 3);
    const Ref<MaterialStrip> second = (*m_Layer->strips)[1];
    ASSERT_GE(second->triangles->Count(), 3);
    // Vertex numbers run on from strip to strip. The first strip takes 3 * 5 = 15, so the second
    // starts at 15, and 20 = 15 + 4 + 1 is the second point of its next row.
    EXPECT_EQ((std::vector<int32_t>{(*second->triangles)[0], (*second->triangles)[1], (*second->triangles)[2]}),
              (std::vector<int32_t>{20, 16, 15}));
    EXPECT_EQ(second->vertices->Count(), 20);
    EXPECT_EQ(m_Layer->GetVertexCount(), 35);

    // A frozen layer answers what the build answered.
    m_Layer->frozen = true;
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 10), 10 + 120);
    m_Layer->frozen = false;

    // A disabled material's strip gets nothing and moves no index; it is still counted.
    (*m_Layer->materials)[0]->enabled = false;
    // New strips are needed because the old ones still hold the vertices of the first build.
    Strips({3, 4}, 5);
    EXPECT_EQ(m_Layer->BuildMesh(m_Loft, 0), 6 * 4 * 3);
    EXPECT_EQ((*m_Layer->strips)[0]->vertices->Count(), 0);
    // With nothing emitted before it, the second strip now starts at vertex 0, so its first index
    // is 0 + 4 + 1 = 5.
    EXPECT_EQ((*(*m_Layer->strips)[1]->triangles)[0], 5);
    EXPECT_EQ(m_Layer->GetVertexCount(), 35);
    // There are only two strips, so submesh 5 is out of range and the answer is null.
    EXPECT_TRUE(m_Layer->GetSubMeshMaterial(5).IsNull());
}

TEST_F(MultiMaterialLayerTest, LoftBuildsOneSubMeshPerStripAndQueriesFindTheStrip)
{
    Section({1, 1, 2, 2});
    m_Layer->pathStep = 5.0f;
    m_Loft->BuildLoftMesh();
    EXPECT_EQ(m_Loft->mesh->get_subMeshCount(), 2);
    // A path of 10 with a step of 5 has two rows, and the strips have three and two points across.
    EXPECT_EQ(m_Loft->vertexCount, 2 * 3 + 2 * 2);
    // Across 1.3 wraps to 0.3, inside the first strip.
    const Vector3 wrapped = m_Layer->SurfacePointAt(m_Loft, 1.3f, 0.0f);
    EXPECT_TRUE(Near(wrapped, m_Layer->SurfacePointAt(m_Loft, 0.3f, 0.0f)));
    EXPECT_TRUE(Near(wrapped, Vector3{0.6f, 0, 0}));
}

TEST_F(MultiMaterialLayerTest, MissedDrapeRaysKeepTheLastHeights)
{
    m_World.Install();
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    // The box is 2 high around y = -3, so its top is at -2. It spans x from -9 to 11 and z from
    // -10 to 20, which covers the whole section and path.
    ground->get_transform()->set_position(Vector3{1, -3, 5});
    SR::RefCast<ME::BoxCollider>(ground->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{20, 2, 30});
    Section({1, 1});
    m_Layer->pathStep = 5.0f;
    m_Layer->conform = true;
    m_Layer->rayStartHeight = 10.0f;
    m_Layer->SetConformTarget(ground);
    // The frame comes between placing the collider and building, so that the rays meet it where it
    // now stands.
    Frame();
    m_Loft->BuildLoftMesh();
    const Ref<MaterialStrip> draped = (*m_Layer->strips)[0];
    ASSERT_GT(draped->vertices->Count(), 0);
    EXPECT_NEAR((*draped->vertices)[0].y, -2.0f, 1e-4f);
    // The ground goes away from under the section: every ray misses on the next build.
    ground->get_transform()->set_position(Vector3{500, -3, 5});
    Frame();
    m_Loft->BuildLoftMesh();
    const Ref<MaterialStrip> missed = (*m_Layer->strips)[0];
    // The build makes a new strip object, so the heights checked below were carried over to it and
    // are not just old vertices left in place.
    ASSERT_NE(missed.Get(), draped.Get());
    for (int32_t i = 0; i < missed->vertices->Count(); ++i)
        EXPECT_NEAR((*missed->vertices)[i].y, -2.0f, 1e-4f) << i;
}

TEST_F(SplineTest, PlainRecordsKeepWhatTheirConstructorsAreGiven)
{
    Ref<LoftMaterial> material(SR::New<LoftMaterial>());
    EXPECT_TRUE(material->uvRotate.x == 0.0f && material->uvRotate.y == 0.0f);
    EXPECT_EQ(material->settingFloat1, 1.0f);
    EXPECT_EQ(material->settingFloat2, 0.0f);

    Ref<LoftMaterial> target(SR::New<LoftMaterial>());
    // The two indices differ, 3 and 7, so a constructor that mixed them up would show.
    Ref<DavoObjectRecord> record(SR::New<DavoObjectRecord>(Ref<System::Object>(target.Get()), 3, 7, 1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(record->object.Get(), target.Get());
    EXPECT_EQ(record->index, 7) << "the second index is kept";
    ASSERT_FALSE(record->key.IsNull());
    EXPECT_EQ(record->key->object.Get(), target.Get());
    EXPECT_EQ(record->key->index, 3) << "the key takes the first";
    EXPECT_EQ(record->value1 + record->value4, 5.0f);

    Ref<DavoSixFloatRecord> six(SR::New<DavoSixFloatRecord>());
    EXPECT_EQ(six->value1, 1.0f);
    EXPECT_EQ(six->value6, 1.0f);
    EXPECT_EQ(six->value2 + six->value3 + six->value4 + six->value5, 0.0f);
    EXPECT_FALSE(Ref<DavoEmptyRecord>(SR::New<DavoEmptyRecord>()).IsNull());
}

} // namespace
} // namespace spline_test
