#include "Game/Framework/Components/RaycastCollisionDetection.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;
using SR::Ref;
using Tarnwell::RaycastCollisionDetection;
using Tarnwell::SweepHit;
using Tarnwell::SweepResponse;
using Tarnwell::VelocityProvider;

constexpr int32_t kSweepLayer = 8;

// What the handler answers, hit by hit (the last answer repeats), and what it saw.
std::vector<SweepResponse> g_Answers;
std::vector<Vector3> g_Positions;
std::vector<float> g_Times;
Vector3 g_Velocity{};
int32_t g_LayerSeenByHandler = -1;

class SweepProbe : public ME::MonoBehaviour, public Tarnwell::ISweepHitHandler
{
    MIREL_CLASS(SweepProbe, ME::MonoBehaviour, "UtilityTests", "SweepProbe")
    MIREL_IMPLEMENTS(Tarnwell::ISweepHitHandler)

    SweepResponse OnSweepHit(Ref<SweepHit> hit) override
    {
        g_Positions.push_back(hit->position);
        g_Times.push_back(hit->time);
        g_LayerSeenByHandler = get_gameObject()->get_layer();
        const size_t index = g_Positions.size() - 1;
        if (g_Answers.empty())
            return SweepResponse::Unhandled;
        return g_Answers[index < g_Answers.size() ? index : g_Answers.size() - 1];
    }
    MIREL_METHOD(OnSweepHit)
};

void RegisterSweepTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<SweepProbe>(image);
}

Vector3 CurrentVelocity()
{
    return g_Velocity;
}

class RaycastSweep : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("SweepTests.dll", &RegisterSweepTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install(kSweepLayer, RaycastCollisionDetection::SweepLayerName);
        g_Answers.clear();
        g_Positions.clear();
        g_Times.clear();
        g_Velocity = Vector3{4.0f, 0.0f, 0.0f};
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    // A thin wall across the x axis whose near face is at x.
    void Wall(float x)
    {
        Ref<ME::GameObject> wall = MakeGameObject("Wall");
        wall->get_transform()->set_position(Vector3{x + 0.05f, 0.0f, 0.0f});
        Ref<ME::BoxCollider> box = SR::RefCast<ME::BoxCollider>(wall->AddComponent(SR::TypeOf<ME::BoxCollider>()));
        box->set_size(Vector3{0.1f, 10.0f, 10.0f});
    }

    // A unit sphere body at the origin, gravity off, with the probe and the sweep.
    Ref<RaycastCollisionDetection> Body(bool withProbe = true)
    {
        Ref<ME::GameObject> body = MakeGameObject("Body");
        body->AddComponent(SR::TypeOf<ME::SphereCollider>());
        m_Body = SR::RefCast<ME::Rigidbody>(body->AddComponent(SR::TypeOf<ME::Rigidbody>()));
        m_Body->set_useGravity(false);
        if (withProbe)
            AddScript<SweepProbe>(body);
        Ref<RaycastCollisionDetection> sweep = AddScript<RaycastCollisionDetection>(body);
        sweep->Start();
        return sweep;
    }

    static Ref<VelocityProvider> Provider() { return VelocityProvider::Bind<&CurrentVelocity>(); }
    float X() { return m_Body->get_position().x; }
    // The share of the displacement of length 4 along x at which each hit was reported.
    static std::vector<float> Fractions()
    {
        std::vector<float> fractions;
        for (const Vector3& position : g_Positions)
            fractions.push_back(position.x / 4.0f);
        return fractions;
    }

    framework_test::PhysicsWorld m_World;
    Ref<ME::Rigidbody> m_Body;
};

TEST_F(RaycastSweep, HitsArriveNearestFirstWithTheirFractionsAndIgnoredOnesLetTheBodyThrough)
{
    Wall(3.5f);
    Wall(1.5f);
    Ref<RaycastCollisionDetection> sweep = Body();
    g_Answers = {SweepResponse::IgnoreHit};
    sweep->Sweep(Provider(), 1.0f);
    ASSERT_EQ(g_Positions.size(), 2u);
    EXPECT_NEAR(Fractions()[0], 0.25f, 1e-4f);
    EXPECT_NEAR(Fractions()[1], 0.75f, 1e-4f);
    EXPECT_NEAR(g_Times[1] - g_Times[0], 0.5f, 1e-4f);
    EXPECT_NEAR(X(), 4.0f, 1e-4f);
    // The handler runs with the body on its own layer; the sweep layer is left again after.
    EXPECT_EQ(g_LayerSeenByHandler, 0);
    EXPECT_EQ(sweep->get_gameObject()->get_layer(), 0);
}

TEST_F(RaycastSweep, StopAndBounceMoveTheBodyToTheirShareOfTheWay)
{
    struct Case
    {
        const char* name;
        float wall;
        SweepResponse answer;
        int32_t maxBounces;
        float expectedX;
    };
    const Case cases[] = {
        {"stop at a quarter", 1.5f, SweepResponse::StopAtHit, 1, 1.0f},
        // 0.495 of the way, then the rest of the step again at the provider's new velocity.
        {"bounce at half", 2.5f, SweepResponse::BounceAtHit, 1, 1.98f - 2.0f},
        {"bounce without bounces left", 2.5f, SweepResponse::BounceAtHit, 0, 1.98f},
        {"pass through", 2.5f, SweepResponse::PassThrough, 1, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wall(c.wall);
        Ref<RaycastCollisionDetection> sweep = Body();
        sweep->maxBounces = c.maxBounces;
        g_Answers = {c.answer};
        g_Positions.clear();
        g_Velocity = Vector3{4.0f, 0.0f, 0.0f};
        // The bounce turns the body round.
        sweep->Sweep(VelocityProvider::FromLambda([] {
            Vector3 velocity = g_Velocity;
            if (!g_Positions.empty())
                velocity = Vector3{-4.0f, 0.0f, 0.0f};
            return velocity;
        }),
                     1.0f);
        EXPECT_NEAR(X(), c.expectedX, 1e-4f);
        TearDown();
        SetUp();
    }
}

TEST_F(RaycastSweep, NothingIsCastAtRestOrWithAnEmptyMask)
{
    Wall(1.5f);
    Ref<RaycastCollisionDetection> sweep = Body();
    g_Velocity = Vector3{0.0f, 0.0f, 0.0f};
    sweep->Sweep(Provider(), 1.0f);
    EXPECT_TRUE(g_Positions.empty());
    EXPECT_NEAR(X(), 0.0f, 1e-6f);

    sweep->layerMask = ME::LayerMask{0};
    g_Velocity = Vector3{4.0f, 0.0f, 0.0f};
    sweep->Sweep(Provider(), 1.0f);
    EXPECT_TRUE(g_Positions.empty());
    EXPECT_NEAR(X(), 4.0f, 1e-4f);
}

TEST_F(RaycastSweep, AnAutomaticBounceSnapsTheBodyAndGivesItsVelocityBackAtTheNextStep)
{
    Wall(2.5f);
    Ref<RaycastCollisionDetection> sweep = Body();
    sweep->maxBounces = 0;
    const float step = ME::Time::get_fixedDeltaTime();
    m_Body->set_velocity(Vector3{4.0f / step, 0.0f, 0.0f});
    g_Answers = {SweepResponse::BounceAtHit, SweepResponse::PassThrough};
    TakeLog();
    sweep->FixedUpdate();
    EXPECT_NEAR(X(), 1.98f, 1e-3f);
    EXPECT_EQ(ME::Vector3SqrMagnitudeStatic(m_Body->get_velocity()), 0.0f);
    sweep->FixedUpdate();
    EXPECT_NEAR(m_Body->get_velocity().x, 4.0f / step, 1e-2f);
    // One warning for the component, not one per step.
    const std::string log = TakeLog();
    const std::string warning = "sweeps cast without the contact offset";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("contact offset must be greater than zero"), std::string::npos) << log;
}

TEST_F(RaycastSweep, WithoutExactlyOneHandlerNothingIsSweptUntilOneIsSet)
{
    Wall(1.5f);
    Ref<RaycastCollisionDetection> sweep = Body(false);
    TakeLog();
    sweep->Sweep(Provider(), 1.0f);
    EXPECT_NE(TakeLog().find("no ISweepHitHandler"), std::string::npos);
    EXPECT_NEAR(X(), 0.0f, 1e-6f);

    sweep->SetHitHandler(Tarnwell::SweepHitHandler::FromLambda([](Ref<SweepHit> hit) {
        g_Positions.push_back(hit->position);
        return SweepResponse::StopAtHit;
    }));
    sweep->Sweep(Provider(), 1.0f);
    ASSERT_EQ(g_Positions.size(), 1u);
    EXPECT_NEAR(X(), 1.0f, 1e-4f);
}

TEST_F(RaycastSweep, MoveToReportsEveryHitAndEndsAtTheTarget)
{
    Wall(1.5f);
    Wall(3.5f);
    Ref<RaycastCollisionDetection> sweep = Body();
    g_Answers = {SweepResponse::StopAtHit};
    sweep->MoveTo(Vector3{4.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(g_Positions.size(), 2u);
    EXPECT_NEAR(X(), 4.0f, 1e-4f);
}

} // namespace
