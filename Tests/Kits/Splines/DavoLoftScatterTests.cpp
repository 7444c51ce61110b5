/*
 * Scatters copies of a source object over a small road loft and compares each recorded item with
 * the object it produced. The fixture builds the loft first and then points the scatter at it, so
 * a test only changes the settings it is about and calls Scatter itself. Items hold the drawn
 * values, from which the tests work out the expected position, scale and rotation. The random
 * generator is shared with the tests, so its seed and the order of draws matter.
 */
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/OnLoft/DavoLoftScatter.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Seeded copies on a flat straight road: what a seed repeats, the default ranges, the names,
// where and how each copy stands, and clearing.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Splines;

// A straight curve from a to b whose handles sit at the thirds, so that its points move evenly.
Ref<Spline> ScatterCurve(Vector3 a, Vector3 b)
{
    Ref<Spline> spline(Mirel::ScriptRuntime::New<Spline>());
    const Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    return spline;
}

// The values drawn for one copy, held apart from the scatter's items so that they can still be
// compared after the next run clears those.
struct Draw
{
    float alpha, cross, scale, rot;
};

class DavoLoftScatterTest : public SplineTest
{
protected:
    void SetUp() override
    {
        SplineTest::SetUp();
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        Ref<SweptSectionLayer> layer = AddScript<SweptSectionLayer>(m_Loft->get_gameObject());
        layer->pathShape = Shape({ScatterCurve(Vector3{0, 0, 0}, Vector3{0, 0, 20})});
        // The section runs from x 1 to x -1, so a cross of 0 lies at x 1 and a cross of 0.25 at x
        // 0.5. Swapping the ends would break the position formula in the defaults test.
        layer->sectionShape = Shape({ScatterCurve(Vector3{1, 0, 0}, Vector3{-1, 0, 0})});
        layer->includeKnots = false;
        layer->sectionStep = 0.5f;
        layer->pathStep = 1.0f;
        m_Loft->BuildLoftMesh();
        Ref<ME::GameObject> holder = MakeGameObject("Scatter");
        holder->SetActive(false); // no start entry: the tests scatter by hand
        m_Scatter = AddScript<DavoLoftScatter>(holder);
        m_Scatter->source = MakeGameObject("Rock");
        // Copies go under an object of the test's, so that they go with it (also those of a
        // scatter that raised half-way).
        m_Scatter->parent = MakeGameObject("Copies")->get_transform();
        m_Scatter->loft = m_Loft;
        m_Scatter->layer = 0;
        m_Scatter->count = 6;
        m_Scatter->seed = 7;
    }
    // Reads the current items in list order, so entry i of two runs with the same settings
    // describes the same copy.
    std::vector<Draw> Draws()
    {
        std::vector<Draw> draws;
        for (int32_t i = 0; i < m_Scatter->items->Count(); ++i)
        {
            const DavoLoftScatterItem& item = *(*m_Scatter->items)[i];
            draws.push_back({item.alpha, item.cross, item.scale, item.rot});
        }
        return draws;
    }

    Ref<LoftObject> m_Loft;
    Ref<DavoLoftScatter> m_Scatter;
};

TEST_F(DavoLoftScatterTest, OneSeedRepeatsTheDrawsInTheirOrder)
{
    // A yaw range with some width is needed here, since the default one yields 0 for each copy and
    // would hide a missing or misplaced yaw draw.
    m_Scatter->rotMin = -90.0f;
    m_Scatter->rotMax = 90.0f;
    m_Scatter->Scatter();
    const std::vector<Draw> first = Draws();
    ASSERT_EQ(first.size(), 6u);
    ME::Random::set_seed(12345); // whatever the generator did in between
    m_Scatter->Scatter();
    const std::vector<Draw> second = Draws();
    ASSERT_EQ(second.size(), 6u); // cleared first
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Exact equality is intended: the same seed and the same sequence of draws must give
        // identical floats, not merely close ones.
        EXPECT_EQ(first[i].alpha, second[i].alpha);
        EXPECT_EQ(first[i].cross, second[i].cross);
        EXPECT_EQ(first[i].scale, second[i].scale);
        EXPECT_EQ(first[i].rot, second[i].rot);
    }
    // The four draws of a copy come in the order alpha, cross, scale, yaw.
    ME::Random::set_seed(7);
    // Each Range call advances the generator, so these lines must stay in this order. They also
    // show that Scatter draws nothing between seeding and the first alpha. The scale limits 0.75
    // and 1.25 are the scatter's defaults.
    EXPECT_EQ(first[0].alpha, ME::Random::Range(0.0f, 1.0f));
    EXPECT_EQ(first[0].cross, ME::Random::Range(0.0f, 1.0f));
    EXPECT_EQ(first[0].scale, ME::Random::Range(0.75f, 1.25f));
    EXPECT_EQ(first[0].rot, ME::Random::Range(-90.0f, 90.0f));
}

TEST_F(DavoLoftScatterTest, DefaultsGiveScalesAroundOneAndNoExtraYaw)
{
    m_Scatter->count = 40;
    Ref<ME::Transform> parent = MakeGameObject("Rocks")->get_transform();
    m_Scatter->parent = parent;
    m_Scatter->Scatter();
    ASSERT_EQ(m_Scatter->items->Count(), 40);
    // The rotation expected on a flat road: forward along the path, up along +y.
    const ME::Quaternion alongRoad = ME::QuaternionLookRotationUp(Vector3{0, 0, 1}, Vector3{0, 1, 0});
    for (int32_t i = 0; i < 40; ++i)
    {
        const DavoLoftScatterItem& item = *(*m_Scatter->items)[i];
        SCOPED_TRACE(i);
        EXPECT_GE(item.scale, 0.75f);
        EXPECT_LE(item.scale, 1.25f);
        EXPECT_EQ(item.rot, 0.0f);
        Ref<ME::Transform> t = item.obj->get_transform();
        EXPECT_EQ(t->get_parent().Get(), parent.Get());
        EXPECT_EQ(item.obj->get_name()->ToUTF8(), "Rock Scatter " + std::to_string(i));
        // For example, a cross of 0.25 and an alpha of 0.5 on this road of length 20 give (0.5, 0,
        // 10).
        EXPECT_TRUE(Near(t->get_position(), Vector3{1.0f - 2.0f * item.cross, 0.0f, 20.0f * item.alpha}, 1e-3f));
        EXPECT_TRUE(Near(t->get_localScale(), Vector3{item.scale, item.scale, item.scale}));
        const ME::Quaternion r = t->get_rotation();
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::fabs(r.x * alongRoad.x + r.y * alongRoad.y + r.z * alongRoad.z + r.w * alongRoad.w), 1.0f,
                    1e-5f);
    }
}

TEST_F(DavoLoftScatterTest, AFullFixedBlendIgnoresTheSurfaceFrame)
{
    m_Scatter->count = 3;
    m_Scatter->fixedRotationBlend = 1.0f;
    m_Scatter->fixedRotation = Vector3{0.0f, 0.0f, 90.0f};
    m_Scatter->rotation = Vector3{10.0f, 20.0f, 0.0f};
    // Equal limits fix the drawn yaw at 30 whatever the seed, so the result can be written down in
    // advance.
    m_Scatter->rotMin = m_Scatter->rotMax = 30.0f;
    m_Scatter->upOffset = 2.0f;
    m_Scatter->Scatter();
    // The drawn yaw adds to the y angle of rotation, 20 + 30 = 50, and that turn is applied inside
    // the fixed one, hence the order of the product.
    const ME::Quaternion expected = ME::QuaternionEuler(0.0f, 0.0f, 90.0f) * ME::QuaternionEuler(10.0f, 50.0f, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
    {
        const DavoLoftScatterItem& item = *(*m_Scatter->items)[i];
        const ME::Quaternion r = item.obj->get_transform()->get_rotation();
        EXPECT_NEAR(std::fabs(r.x * expected.x + r.y * expected.y + r.z * expected.z + r.w * expected.w), 1.0f, 1e-5f);
        // The offset follows the road's up and not the copy's: the fixed turn of 90 degrees about
        // z would send the copy's own up sideways along x and leave y at 0.
        EXPECT_NEAR(item.obj->get_transform()->get_position().y, 2.0f, 1e-3f);
    }
}

TEST_F(DavoLoftScatterTest, ClearingRemovesTheEarlierCopiesEvenWithNoneToMake)
{
    m_Scatter->Scatter();
    // The copies are noted before any clearing, because the items that lead to them are gone
    // afterwards. Only the first six are held; the six of the second run are covered by the item
    // count alone.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> earlier;
    for (int32_t i = 0; i < m_Scatter->items->Count(); ++i)
        earlier.push_back((*m_Scatter->items)[i]->obj);
    // Without clearing, copies add up.
    m_Scatter->clearFirst = false;
    m_Scatter->Scatter();
    EXPECT_EQ(m_Scatter->items->Count(), 12);

    m_Scatter->clearFirst = true;
    // A count of 0 must still reach the clearing step, so the list goes from 12 to 0 instead of
    // being left alone.
    m_Scatter->count = 0;
    m_Scatter->Scatter();
    EXPECT_EQ(m_Scatter->items->Count(), 0);
    Frame(); // a deferred destroy lands at the frame's end
    for (const Ref<ME::GameObject>& copy : earlier)
        EXPECT_FALSE(ME::IsAlive(Ref<ME::Object>(copy.Get())));
    // Clearing removes copies only; the source has to survive for later runs.
    EXPECT_TRUE(ME::IsAlive(Ref<ME::Object>(m_Scatter->source.Get())));
}

TEST_F(DavoLoftScatterTest, MissingPartsDoNothingAndBadLayersRaise)
{
    // A negative layer means there is nothing to do, unlike an index past the last layer, which
    // raises below.
    m_Scatter->layer = -1;
    m_Scatter->Scatter();
    m_Scatter->layer = 0;
    m_Scatter->source = nullptr;
    m_Scatter->Scatter();
    EXPECT_EQ(m_Scatter->items->Count(), 0);
    // The source is put back so that the layer index is the only thing left to refuse.
    m_Scatter->source = MakeGameObject("Rock");
    m_Scatter->layer = 3;
    EXPECT_THROW(m_Scatter->Scatter(), Mirel::ScriptRuntime::ManagedException);
    // A layer that follows no path is the wrong kind.
    Ref<LoftObject> other = AddScript<LoftObject>(MakeGameObject("Other"));
    AddScript<FixedLayer>(other->get_gameObject());
    other->BuildLoftMesh();
    m_Scatter->loft = other;
    // Index 0 exists on this loft, so the error comes from the kind of layer and not from the
    // range.
    m_Scatter->layer = 0;
    EXPECT_THROW(m_Scatter->Scatter(), Mirel::ScriptRuntime::ManagedException);
}

} // namespace
} // namespace spline_test
