#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/OnLoft/DavoWalkLoft.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The two loft walkers on a flat straight road: the distance and alpha bookkeeping, where they
// stand, how they turn, and the queries relative to them.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Splines;

// A straight curve from a to b whose handles sit at the thirds, so that its points move evenly.
Ref<Spline> WalkCurve(Vector3 a, Vector3 b)
{
    Ref<Spline> spline(Mirel::ScriptRuntime::New<Spline>());
    const Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    return spline;
}

bool NearRotation(ME::Quaternion a, ME::Quaternion b)
{
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return dot > 1.0f - 1e-5f;
}

class DavoWalkLoftTest : public SplineTest
{
protected:
    // A road along +Z of the given length, two units wide; the section runs from x = `from` to
    // x = -`from`, which decides which side each walker takes as up.
    void Road(float length, float from)
    {
        m_Loft = AddScript<LoftObject>(MakeGameObject("Loft"));
        m_Layer = AddScript<SweptSectionLayer>(m_Loft->get_gameObject());
        m_Layer->pathShape = Shape({WalkCurve(Vector3{0, 0, 0}, Vector3{0, 0, length})});
        m_Layer->sectionShape = Shape({WalkCurve(Vector3{from, 0, 0}, Vector3{-from, 0, 0})});
        m_Layer->includeKnots = false;
        m_Layer->sectionStep = 0.5f;
        m_Layer->pathStep = 1.0f;
        m_Loft->BuildLoftMesh();
    }
    template <class Walker>
    Ref<Walker> Walking()
    {
        Ref<Walker> walker = AddScript<Walker>(MakeGameObject("Walker"));
        walker->surface = m_Loft;
        walker->layer = 0;
        walker->crossAlpha = 0.5f;
        return walker;
    }

    Ref<LoftObject> m_Loft;
    Ref<SweptSectionLayer> m_Layer;
};

TEST_F(DavoWalkLoftTest, DistanceWrapsOverThePathAndDrivesAlpha)
{
    Road(20.0f, 1.0f);
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    walker->animate = true;
    walker->speed = 5.0f;
    walker->mode = 1;
    const float dt = ME::Time::get_deltaTime();
    ASSERT_GT(dt, 0.0f);
    float expected = 0.0f;
    bool wrapped = false;
    for (int i = 0; i < 300; ++i) // 25 units of travel at 1/60 s
    {
        walker->Walk();
        expected += 5.0f * dt;
        if (expected >= 20.0f)
        {
            expected -= 20.0f;
            wrapped = true;
        }
        ASSERT_GE(walker->distance, 0.0f);
        ASSERT_LT(walker->distance, 20.0f);
        ASSERT_NEAR(walker->distance, expected, 1e-3f);
        ASSERT_FLOAT_EQ(walker->alpha, walker->distance / 20.0f);
    }
    EXPECT_TRUE(wrapped);
    // Standing on the road's centre line at the distance walked, facing along it.
    const Vector3 at = walker->get_transform()->get_position();
    EXPECT_TRUE(Near(at, Vector3{0.0f, 0.0f, walker->distance}, 1e-3f));
    EXPECT_TRUE(Near(walker->get_transform()->TransformGetForward(), Vector3{0, 0, 1}));
    EXPECT_TRUE(Near(walker->get_transform()->TransformGetUp(), Vector3{0, 1, 0}));
}

TEST_F(DavoWalkLoftTest, ModeChoosesWhetherDistanceOrAlphaLeads)
{
    Road(40.0f, 1.0f);
    for (const bool smooth : {false, true})
    {
        SCOPED_TRACE(smooth);
        float alpha = 0.0f, distance = 0.0f;
        auto run = [&](auto walker, int32_t mode, float storedAlpha, float storedDistance) {
            walker->mode = mode;
            walker->alpha = storedAlpha;
            walker->distance = storedDistance;
            walker->Walk();
            alpha = walker->alpha;
            distance = walker->distance;
        };
        auto walk = [&](int32_t mode, float storedAlpha, float storedDistance) {
            if (smooth)
                run(Walking<DavoWalkLoftSmooth>(), mode, storedAlpha, storedDistance);
            else
                run(Walking<DavoWalkLoft>(), mode, storedAlpha, storedDistance);
        };
        walk(1, 0.9f, 10.0f);
        EXPECT_FLOAT_EQ(alpha, 0.25f);
        EXPECT_FLOAT_EQ(distance, 10.0f);
        walk(0, 0.5f, 3.0f);
        EXPECT_FLOAT_EQ(alpha, 0.5f);
        EXPECT_FLOAT_EQ(distance, 20.0f);
    }
}

TEST_F(DavoWalkLoftTest, APathOfNoLengthLeavesTheWalkerWhereItWas)
{
    Road(0.0f, 1.0f);
    ASSERT_EQ(m_Layer->pathShape->Curve(0)->length, 0.0f);
    const Vector3 start{3.0f, 4.0f, 5.0f};
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    Ref<DavoWalkLoftSmooth> smooth = Walking<DavoWalkLoftSmooth>();
    for (const Ref<ME::Transform>& t : {walker->get_transform(), smooth->get_transform()})
        t->set_position(start);
    walker->animate = smooth->animate = true;
    walker->speed = smooth->speed = 5.0f;
    walker->mode = smooth->mode = 1;
    walker->Walk();
    smooth->Walk();
    EXPECT_TRUE(Near(walker->get_transform()->get_position(), start));
    EXPECT_TRUE(Near(smooth->get_transform()->get_position(), start));
    EXPECT_EQ(walker->distance, 0.0f);
    EXPECT_EQ(smooth->alpha, 0.0f);
    EXPECT_TRUE(Near(walker->GetLocalPointAt(1.0f, 0.5f), Vector3{}));
    EXPECT_TRUE(Near(smooth->GetLayerPosAt(1.0f, 0.5f), Vector3{}));
}

TEST_F(DavoWalkLoftTest, TheFirstWalkSnapsThenTheWalkerTurnsAtItsRate)
{
    Road(20.0f, 1.0f);
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    walker->rotSpeed = 2.0f;
    walker->alpha = 0.5f;
    walker->Walk();
    const ME::Quaternion onRoad = ME::QuaternionLookRotationUp(Vector3{0, 0, 1}, Vector3{0, 1, 0});
    EXPECT_TRUE(NearRotation(walker->get_transform()->get_rotation(), onRoad));
    EXPECT_FALSE(walker->initRotation);

    const ME::Quaternion away = ME::QuaternionEuler(0.0f, 90.0f, 0.0f);
    walker->get_transform()->set_rotation(away);
    walker->Walk();
    const ME::Quaternion expected = ME::Quaternion::Slerp(away, onRoad, ME::Time::get_deltaTime() * 2.0f);
    EXPECT_TRUE(NearRotation(walker->get_transform()->get_rotation(), expected));
}

TEST_F(DavoWalkLoftTest, TiltReplacesTheSurfaceRotationBeforeTheFinalRotate)
{
    Road(20.0f, 1.0f);
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    walker->alpha = 0.5f;
    walker->tilt = Vector3{30.0f, 0.0f, 0.0f};
    walker->rotate = Vector3{0.0f, 0.0f, 45.0f};
    const ME::Quaternion onRoad = ME::QuaternionLookRotationUp(Vector3{0, 0, 1}, Vector3{0, 1, 0});
    struct Case
    {
        float amount;
        ME::Quaternion before;
    };
    const Case cases[] = {{0.0f, onRoad}, {1.0f, ME::QuaternionEuler(30.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        walker->tiltAmount = c.amount;
        walker->initRotation = true;
        walker->Walk();
        EXPECT_TRUE(NearRotation(walker->get_transform()->get_rotation(),
                                 c.before * ME::QuaternionEuler(0.0f, 0.0f, 45.0f)));
    }
}

TEST_F(DavoWalkLoftTest, UpOffsetRaisesAlongEachWalkersUp)
{
    // The frame walker's up is the surface normal; the smooth one's the cross of forward and
    // across, so each road is drawn the way round that puts up at +Y.
    Road(20.0f, 1.0f);
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    walker->alpha = 0.25f;
    walker->upOffset = 0.5f;
    walker->Walk();
    EXPECT_TRUE(Near(walker->get_transform()->get_position(), Vector3{0.0f, 0.5f, 5.0f}, 1e-3f));
    // Queries are in the walker's own space: two units ahead is two units forward of it.
    EXPECT_TRUE(Near(walker->GetLocalPointAhead(2.0f, 0.5f), Vector3{0.0f, 0.0f, 2.0f}, 1e-3f));
    EXPECT_TRUE(Near(walker->GetLocalPointAt(5.0f, 0.0f), Vector3{1.0f, 0.0f, 0.0f}, 1e-3f));

    Road(20.0f, -1.0f);
    Ref<DavoWalkLoftSmooth> smooth = Walking<DavoWalkLoftSmooth>();
    smooth->alpha = 0.25f;
    smooth->upOffset = 0.5f;
    smooth->Walk();
    EXPECT_TRUE(Near(smooth->get_transform()->get_position(), Vector3{0.0f, 0.5f, 5.0f}, 1e-3f));
    EXPECT_TRUE(Near(smooth->get_transform()->TransformGetForward(), Vector3{0, 0, 1}));
    EXPECT_TRUE(Near(smooth->GetLocalPointAhead(2.0f), Vector3{0.0f, 0.0f, 2.0f}, 1e-3f));
    // The raw layer point is on the road itself.
    EXPECT_TRUE(Near(smooth->GetLayerPos(0.25f, 0.5f), Vector3{0.0f, 0.0f, 5.0f}, 1e-3f));
}

TEST_F(DavoWalkLoftTest, MissingOrWrongLayersFollowEachWalkersRules)
{
    Road(20.0f, 1.0f);
    Ref<DavoWalkLoft> walker = Walking<DavoWalkLoft>();
    Ref<DavoWalkLoftSmooth> smooth = Walking<DavoWalkLoftSmooth>();
    walker->layer = smooth->layer = -1;
    walker->Walk();
    EXPECT_TRUE(Near(walker->GetLocalPointAt(5.0f, 0.5f), Vector3{}));
    // Past the layers: the frame walker's index error, the smooth walker does nothing.
    walker->layer = smooth->layer = 1;
    EXPECT_THROW(walker->Walk(), Mirel::ScriptRuntime::ManagedException);
    smooth->Walk();
    EXPECT_TRUE(Near(smooth->GetLayerPos(0.5f, 0.5f), Vector3{}));
}

} // namespace
} // namespace spline_test
