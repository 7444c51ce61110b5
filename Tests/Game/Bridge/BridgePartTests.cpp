/*
 * Checks the mechanics of bridge joints and links: forces, stress, damping, impulses, breaking,
 * cost and layers. The fixture first puts the budget and damping doubles into the scene and lets a
 * frame pass, so that links made later can be given them. Tests then place joints, connect them
 * with Link and call single steps such as ComputeStep, FixedStep or Break by hand, so that little
 * but the effect in question plays a part. Positions, joint velocities and forces are in grid
 * units; bodies and impulses are in world units, which are twice as large and have x mirrored.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Bridge/Parts/StressDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::LinkRole;
using Game::PartMaterial;
using ME::Vector2;
using SR::Ref;

// The run evaluation's budget answer, as the scene's one instance.
class BudgetDouble final : public Tarnwell::InjectableBehaviour, public Game::ICanAffordMore
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BudgetDouble, Tarnwell::InjectableBehaviour, "BridgePartTests", "BudgetDouble")
    MIREL_IMPLEMENTS(Game::ICanAffordMore)
    BudgetDouble() : InjectableBehaviour() { isSingleton = true; }

    // Tests switch this to make the budget refuse. The constructor marks the double as a
    // singleton, so that it is the one instance handed to everything that asks for the interface.
    MIREL_FIELD(bool, affordable) = true;

    bool CanAffordMore() override { return affordable; }
    MIREL_METHOD(CanAffordMore)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class DampingDouble final : public Tarnwell::InjectableBehaviour, public Game::IBridgeContactDamping
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DampingDouble, Tarnwell::InjectableBehaviour, "BridgePartTests", "DampingDouble")
    MIREL_IMPLEMENTS(Game::IBridgeContactDamping)
    DampingDouble() : InjectableBehaviour() { isSingleton = true; }

    // A constant answer, so that what a link gets from its damping source does not vary between
    // tests.
    float get_bridgeContactDamping() override { return 0.5f; }
    MIREL_METHOD(get_bridgeContactDamping)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterBridgePartTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<BudgetDouble>(image);
    SR::RegisterClass<DampingDouble>(image);
}

// Shares the two service doubles and the builders for joints and links. Anchors are joints with
// isFixed set; they take no motion, which keeps the expected numbers simple.
class BridgePartTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("BridgePartTests.dll", &RegisterBridgePartTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        UseJointPrefab();
        Ref<ME::GameObject> services = MakeGameObject("Services");
        m_Budget = AddScript<BudgetDouble>(services);
        AddScript<DampingDouble>(services);
        // The services have to be awake before the first link asks for its dependencies, so this
        // frame comes before any test makes one.
        Frame();
        // A static field outlives a test, so it is put back here in case an earlier one left it
        // on.
        BridgeJoint::freeBuild = false;
    }

    Ref<BridgeJoint> Joint(float x, float y, bool fixed = false)
    {
        Ref<BridgeJoint> joint = m_Controller->CreateJoint(false, x, y);
        // Writes the field itself. SetFixed would do more: going from fixed to free it gives the
        // joint a body, which most tests do not want here.
        joint->isFixed = fixed;
        return joint;
    }

    // A link injected with its stress display, then set up between the joints.
    Ref<BridgeLink> Link(Ref<BridgeJoint> a, Ref<BridgeJoint> b, PartMaterial material = PartMaterial::Basic,
                         bool preview = false, bool invalid = false)
    {
        Ref<ME::GameObject> object = MakeGameObject("Link");
        AddScript<Game::StressDisplay>(object);
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        // The waking scripts get their dependencies during these frames. Setup uses them, so it
        // has to come after.
        Frames(2);
        link->Setup(material, a, b, LinkRole::Support, preview, invalid);
        return link;
    }

    // A joint with a body whose rotation about x and y is frozen, moving at the grid velocity.
    static void Move(const Ref<BridgeJoint>& joint, Vector2 velocity)
    {
        // The velocity is kept by the body, so the body is made first.
        joint->SetPhysical(true, true);
        joint->SetGridVelocity(velocity.x, velocity.y);
    }

    static void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    Ref<BudgetDouble> m_Budget;
};

TEST_F(BridgePartTest, TheForceLawPushesShortenedLinksPullsStretchedOnesAndCablesOnlyPull)
{
    struct Case
    {
        PartMaterial material;
        float length;
        float force;
    };
    // With a rest length of 2, a difference of 0.04 gives 100, positive when shortened and
    // negative when stretched. At that rate 0.0009 would give about 2.25, far more than the
    // tolerance, so the expected 0 shows a small dead zone around the rest length. None behaves as
    // Basic does.
    const Case cases[] = {
        {PartMaterial::Basic, 1.96f, 100.0f}, {PartMaterial::Basic, 2.04f, -100.0f},
        {PartMaterial::Cable, 1.96f, 0.0f},   {PartMaterial::Cable, 2.04f, -100.0f},
        {PartMaterial::Basic, 2.0009f, 0.0f}, {PartMaterial::Basic, 2.0f, 0.0f},
        {PartMaterial::None, 1.96f, 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m_Controller->ComputeLinkForce(c.material, 2.0f, c.length), c.force, 0.05f)
            << static_cast<int>(c.material) << " at " << c.length;
}

TEST_F(BridgePartTest, ClampVelocityKeepsTenUnitsAndTenRadiansPerSecond)
{
    Ref<BridgeJoint> joint = Joint(0.0f, 0.0f);
    joint->SetPhysical(true, false);
    joint->body->set_velocity(ME::Vector3{12.0f, 0.0f, 0.0f});
    joint->body->set_angularVelocity(ME::Vector3{0.0f, 0.0f, 20.0f});
    m_Controller->ClampVelocity(joint->body);
    EXPECT_NEAR(joint->body->get_velocity().x, 10.0f, 1e-4f);
    EXPECT_NEAR(joint->body->get_angularVelocity().z, 10.0f, 1e-4f);
    joint->body->set_velocity(ME::Vector3{0.0f, 9.0f, 0.0f});
    m_Controller->ClampVelocity(joint->body);
    EXPECT_NEAR(joint->body->get_velocity().y, 9.0f, 1e-4f);
    // A missing body is accepted, so callers need no check of their own.
    m_Controller->ClampVelocity(nullptr);
}

TEST_F(BridgePartTest, SetupConnectsRegistersAndNumbersTheLink)
{
    Ref<BridgeJoint> a = Joint(0.0f, 0.0f);
    Ref<BridgeJoint> b = Joint(2.0f, 0.0f);
    Ref<BridgeLink> first = Link(a, b, PartMaterial::Reinforced);
    Ref<BridgeLink> second = Link(b, Joint(2.0f, 1.5f));
    // Ids follow the order of set-up, so this holds as long as no other link is set up between the
    // two.
    EXPECT_EQ(second->linkId, first->linkId + 1);
    EXPECT_FALSE(first->stressDisplay.IsNull());
    EXPECT_FALSE(first->vehicleRegistry.IsNull());
    // The set-up places the visual: 2 grid units are 4 world units.
    EXPECT_FLOAT_EQ(first->visualLength, 4.0f);

    // Reinforced weighs 2 per grid unit here, so 2 units weigh 4. The second link is Basic, 1 per
    // unit, and weighs 1.5. Joint b carries half of both, 2 + 0.75, on top of its own 1.
    EXPECT_FLOAT_EQ(first->restLength, 2.0f);
    EXPECT_FLOAT_EQ(first->mass, 4.0f);
    EXPECT_TRUE(first->isActive);
    EXPECT_FALSE(first->isDeck);
    EXPECT_EQ(first->IndexOfEnd(b), 1);
    // Each joint carries half of each of its links.
    EXPECT_FLOAT_EQ(a->mass, 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(b->mass, 1.0f + 2.0f + 0.75f);
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), 2);
    ExpectNear(first->GetVector(), Vector2{2.0f, 0.0f});
    EXPECT_FALSE(first->usesVertexColours);

    // A preview shows as invalid when asked, or when the budget allows no more; a built link never.
    Ref<BridgeJoint> c = m_Controller->CreateJoint(true, 5.0f, 5.0f);
    EXPECT_FALSE(Link(a, c, PartMaterial::Basic, true)->showInvalid);
    EXPECT_TRUE(Link(a, c, PartMaterial::Basic, true, true)->showInvalid);
    m_Budget->affordable = false;
    Ref<BridgeLink> unaffordable = Link(a, c, PartMaterial::Basic, true);
    EXPECT_TRUE(unaffordable->showInvalid);
    // Previews are kept in a list of their own, and the three made above leave the built links at
    // two. The next link joins a and b a second time and is accepted, which makes three built
    // ones.
    EXPECT_EQ(m_Controller->GetLinks(true)->Count(), 3);
    EXPECT_FALSE(Link(a, b)->showInvalid);
    EXPECT_EQ(TakeLog(), "");

    // A missing joint stops the set-up.
    Ref<BridgeLink> loose = Link(a, nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "a joint is missing"));
    EXPECT_FALSE(loose->isActive);
    EXPECT_TRUE(loose->GetEnd(0).IsNull());
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), 3);
}

TEST_F(BridgePartTest, ASpringForceIsComputedOncePerStepAndActsOppositelyOnTheEnds)
{
    Ref<BridgeJoint> a = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> b = Joint(1.96f, 0.0f, true);
    Ref<BridgeLink> link = Link(a, b);
    // The link was built at its present length, so it starts without force. This call also stores
    // a force for the current step, and that is why forceTime is reset below.
    EXPECT_NEAR(link->GetInstantStress(), 0.0f, 1e-6f);
    link->restLength = 2.0f;
    // Marks the stored force as out of date. Without it the new rest length would have no effect
    // until the next fixed step.
    link->forceTime = -std::numeric_limits<float>::infinity();

    // Shortened: end 1 is pushed along the vector, end 0 against it, equally.
    ExpectNear(link->ForceOn(b), Vector2{100.0f, 0.0f}, 0.05f);
    ExpectNear(link->ForceOn(a), Vector2{-100.0f, 0.0f}, 0.05f);
    // A force of 100 gives a stress of 0.2, so the part's strength is 500 here, and a stress of 1
    // is reached when the force equals it.
    EXPECT_NEAR(link->GetInstantStress(), 0.2f, 1e-4f);

    // Within one fixed step the force is not measured again.
    b->get_transform()->set_position(Game::GridMath::GridToWorld(3.0f, 0.0f));
    ExpectNear(link->ForceOn(b), Vector2{100.0f, 0.0f}, 0.05f);

    EXPECT_EQ(TakeLog(), "");
    ExpectNear(link->ForceOn(Joint(9.0f, 9.0f)), Vector2{0.0f, 0.0f});
    EXPECT_TRUE(Contains(TakeLog(), "not an end"));
}

TEST_F(BridgePartTest, StressSmoothsTowardTheInstantStressAndBreaksOnlyPastOne)
{
    Ref<BridgeJoint> a = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> b = Joint(1.96f, 0.0f, true);
    Ref<BridgeLink> link = Link(a, b);
    link->restLength = 2.0f;

    // Outside the simulation stress is 0.
    link->FixedStep();
    EXPECT_EQ(link->stress, 0.0f);

    m_Controller->isSimulating = true;
    const float s = link->GetInstantStress();
    const float k = m_Controller->stressSmoothing;
    for (int n = 1; n <= 5; ++n)
    {
        link->FixedStep();
        // Each step mixes the old stress, weighted k, with one part of the instant stress: (k *
        // stress + s) / (k + 1). Starting from 0 that leaves (k / (k + 1)) to the power n of the
        // gap after n steps. With k = 4, for example, the first step covers a fifth of it. The
        // zero checked above is needed as the starting point.
        EXPECT_NEAR(link->stress, s * (1.0f - std::pow(k / (k + 1.0f), static_cast<float>(n))), 1e-5f) << n;
    }
    EXPECT_GT(link->stressDisplay->value, 0.0f);
    // The display's value follows behind the link's stress, so it has left 0 but not yet caught
    // up.
    EXPECT_LT(link->stressDisplay->value, link->stress);

    // Breaking is the frame's: the controller's fixed steps, which would smooth the stress again,
    // are kept out.
    m_Controller->isSimulating = false;
    // Exactly 1 still holds; the comparison is strict.
    link->stress = 1.0f;
    Frame();
    EXPECT_FALSE(link->isBroken);
    link->stress = 1.0001f;
    Frame();
    EXPECT_TRUE(link->isBroken);
}

TEST_F(BridgePartTest, ABreakingLinkDetachesFallsWithItsEndsVelocityAndIsReported)
{
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> free = Joint(2.0f, 0.0f);
    Ref<BridgeLink> link = Link(anchor, free);
    Move(free, Vector2{0.0f, -1.0f});
    int broken = 0;
    // The lambda refers to the test's locals, so the link and the counter have to live as long as
    // the controller may raise the event. The count shows that the event comes once.
    m_Controller->add_LinkBroken(Game::LinkBrokenHandler::FromLambda([&](Ref<BridgeLink> which) {
        EXPECT_EQ(which.Get(), link.Get());
        ++broken;
    }));
    // Set to true first, so that the change made by Break can be seen.
    m_Controller->bridgeIntact = true;
    link->Break();

    EXPECT_TRUE(link->isBroken);
    EXPECT_EQ(broken, 1);
    EXPECT_FALSE(m_Controller->bridgeIntact);
    ASSERT_TRUE(link->HasBody());
    EXPECT_FLOAT_EQ(link->body->get_mass(), 2.0f);
    // The mean of (0, 0) and (0, -1) in grid units is (0, -1) in world units.
    EXPECT_NEAR(link->body->get_velocity().y, -1.0f, 1e-4f);
    EXPECT_TRUE(link->GetEnd(0).IsNull());
    EXPECT_TRUE(link->GetEnd(1).IsNull());
    // The free joint had no other link and goes; the anchor stays.
    EXPECT_FALSE(free->IsRegistered());
    EXPECT_TRUE(anchor->IsRegistered());
    EXPECT_EQ(anchor->GetLinks()->Count(), 0);
    // The ends are gone by now, yet the length is still known, so Break must not lose it. A force
    // needs both ends, and without them it is zero rather than an error.
    EXPECT_FLOAT_EQ(link->GetCurrentLength(), 2.0f);
    ExpectNear(link->ComputeSpringForce(), Vector2{0.0f, 0.0f});
    // The break sound needs an audio controller.
    EXPECT_TRUE(Contains(TakeLog(), "no audio controller exists to play BridgeLinkBreak"));
}

TEST_F(BridgePartTest, BrokenDebrisFallsAndGoesAfterAWhileOnlyWhenBrokenPartsAreRemoved)
{
    Ref<BridgeLink> link = Link(Joint(0.0f, 0.0f, true), Joint(2.0f, 0.0f, true));
    link->Break();
    TakeLog();
    // Moves the break three seconds into the past instead of running that much simulated time.
    link->breakTime = ME::Time::get_fixedTime() - 3.0f;
    for (int32_t mode : {0, 1})
    {
        m_Controller->brokenPartMode = mode;
        link->FixedStep();
        Frame();
        EXPECT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(link.Get()))) << mode;
    }
    m_Controller->brokenPartMode = 2;
    // Set again because the frames above moved the clock on. The step asks for the removal and the
    // following frame gives it time to happen, after which the link has left the controller's list
    // too.
    link->breakTime = ME::Time::get_fixedTime() - 3.0f;
    link->FixedStep();
    Frame();
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(link.Get())));
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), 0);
}

TEST_F(BridgePartTest, PricesRoundToWholeFiftiesAndAnchorsCostNothing)
{
    struct Case
    {
        PartMaterial material;
        int32_t pricePerLength;
        float length;
        int32_t cost;
    };
    // The figures fit the price per length times (length + 1), cut down to a multiple of 50: 10 *
    // 6.4 = 64 gives 50, 10 * 4.94 = 49.4 gives 0, and 100 * 2.2 = 220 gives 200. The second case
    // would be 50 if it went to the nearest multiple.
    const Case cases[] = {
        {PartMaterial::Basic, 10, 5.4f, 50},
        {PartMaterial::Basic, 10, 3.94f, 0},
        {PartMaterial::Basic, 100, 2.0f, 300},
        {PartMaterial::Basic, 100, 1.2f, 200},
        // No material: Basic's price, as its strength is Basic's.
        {PartMaterial::None, 100, 2.0f, 300},
    };
    Ref<BridgeJoint> a = Joint(0.0f, 0.0f, true);
    for (const Case& c : cases)
    {
        m_Controller->basicSettings->pricePerLength = c.pricePerLength;
        EXPECT_EQ(Link(a, Joint(c.length, 0.0f), c.material)->GetCost(), c.cost) << c.length;
    }
    EXPECT_EQ(Joint(3.0f, 3.0f)->GetPrice(), 200);
    EXPECT_EQ(a->GetPrice(), 0);
}

TEST_F(BridgePartTest, AJointWithoutLinksFeelsOnlyDragAndWeight)
{
    m_Controller->jointDrag = 0.5f;
    m_Controller->maxJointSpeed = 10.0f;
    Ref<BridgeJoint> joint = Joint(0.0f, 0.0f);
    Move(joint, Vector2{1.0f, 0.5f});
    // Left unset on purpose: ComputeStep fills it with the velocity it starts from, while the
    // return value is the force.
    Vector2 velocity;
    const Vector2 force = joint->ComputeStep(velocity);
    ExpectNear(velocity, Vector2{1.0f, 0.5f});
    // Drag -h * mass * jointDrag * 2 in world units, h the half world velocity; weight (0, -1).
    ExpectNear(force, Vector2{-0.5f, -0.25f - 1.0f});

    // Past maxJointSpeed the drag keeps the magnitude of that speed.
    m_Controller->maxJointSpeed = 0.1f;
    m_Controller->jointGravity = 0.0f;
    const Vector2 limited = joint->ComputeStep(velocity);
    EXPECT_NEAR(limited.Vector2Magnitude(), 0.1f * 1.0f * 0.5f, 1e-5f);
    EXPECT_LT(ME::Vector2Dot(limited, Vector2{1.0f, 0.5f}), 0.0f);
}

TEST_F(BridgePartTest, MotionAlongALinkToAnAnchorDecaysAndMotionAcrossItStays)
{
    m_Controller->jointGravity = 0.0f;
    m_Controller->jointDrag = 0.0f;
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> joint = Joint(2.0f, 0.0f);
    Link(anchor, joint);
    Move(joint, Vector2{1.0f, 2.0f});
    Vector2 velocity;
    const Vector2 force = joint->ComputeStep(velocity);
    // The damping is an exponential decay over one fixed step. The part of the velocity along the
    // link shrinks to e times itself and cannot change sign, however strong the damping; the 2
    // across the link is untouched. Toward an anchor the joint takes the whole change, since the
    // other end cannot share it.
    const float e = std::exp(-(m_Controller->relativeDamping * ME::Time::get_fixedDeltaTime()));
    ExpectNear(velocity, Vector2{1.0f - (1.0f - e) * 1.0f, 2.0f});
    ExpectNear(force, Vector2{0.0f, 0.0f});

    // An anchor does not move and feels nothing.
    Vector2 still{5.0f, 5.0f};
    ExpectNear(anchor->ComputeStep(still), Vector2{0.0f, 0.0f});
    ExpectNear(still, Vector2{0.0f, 0.0f});
}

TEST_F(BridgePartTest, ASlackCableNeitherPushesNorDamps)
{
    m_Controller->jointGravity = 0.0f;
    m_Controller->jointDrag = 0.0f;
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> joint = Joint(1.9f, 0.0f);
    Ref<BridgeLink> cable = Link(anchor, joint, PartMaterial::Cable);
    // Raised after the set-up, which took 1.9 as the rest length. The joint now moves outward at 1
    // inside the slack, and a damped link would slow it.
    cable->restLength = 2.0f;
    Move(joint, Vector2{1.0f, 0.0f});
    Vector2 velocity;
    ExpectNear(joint->ComputeStep(velocity), Vector2{0.0f, 0.0f});
    ExpectNear(velocity, Vector2{1.0f, 0.0f});
}

TEST_F(BridgePartTest, AFixedStepWritesTheNewVelocityWithTheLastImpulseOnly)
{
    m_Controller->jointGravity = 0.0f;
    m_Controller->jointDrag = 0.0f;
    Ref<BridgeJoint> joint = Joint(0.0f, 0.0f);
    Move(joint, Vector2{0.0f, 0.0f});
    joint->AddImpulse(ME::Vector3{4.0f, 0.0f, 0.0f});
    // Replaces the first impulse. A world impulse of 2 on a mass of 1, halved into grid units,
    // gives the velocity of (0, 1) expected below; a sum would also show the 4 in x, as -2. The
    // step uses the pending velocity up and clears it.
    joint->AddImpulse(ME::Vector3{0.0f, 2.0f, 0.0f});
    joint->FixedStep();
    ExpectNear(joint->GetGridVelocity(), Vector2{0.0f, 1.0f});
    ExpectNear(joint->pendingVelocity, Vector2{0.0f, 0.0f});

    // Free building: only the pending velocity is written.
    joint->SetGridVelocity(3.0f, 3.0f);
    BridgeJoint::freeBuild = true;
    // World -2 in x is grid +1. The velocity of (3, 3) set before is replaced and not added to, so
    // the result is (1, 0).
    joint->AddImpulse(ME::Vector3{-2.0f, 0.0f, 0.0f});
    joint->FixedStep();
    // Put back at once, because the flag is static and would reach into whatever runs next.
    BridgeJoint::freeBuild = false;
    ExpectNear(joint->GetGridVelocity(), Vector2{1.0f, 0.0f});

    // A joint without mass takes no impulse instead of an infinite one.
    m_Controller->jointMass = 0.0f;
    Ref<BridgeJoint> massless = Joint(4.0f, 0.0f);
    Move(massless, Vector2{0.0f, 0.0f});
    EXPECT_EQ(massless->mass, 0.0f);
    EXPECT_FLOAT_EQ(massless->body->get_mass(), 1.0f);
    massless->AddImpulse(ME::Vector3{1.0f, 0.0f, 0.0f});
    ExpectNear(massless->pendingVelocity, Vector2{0.0f, 0.0f});
    massless->FixedStep();
    EXPECT_TRUE(std::isfinite(massless->GetGridVelocity().x));
}

TEST_F(BridgePartTest, SetFixedAndGridCellMoveTheBodyAndTheTransform)
{
    Ref<BridgeJoint> joint = Joint(1.0f, 1.0f);
    // The joint is already free, so this changes nothing and makes no body. The body comes with
    // the change from fixed to free, two calls further down.
    joint->SetFixed(false);
    EXPECT_FALSE(joint->HasBody());
    joint->SetFixed(true);
    EXPECT_FALSE(joint->HasBody());
    joint->SetFixed(false);
    EXPECT_TRUE(joint->HasBody());
    ExpectNear(joint->GetGridVelocity(), Vector2{0.0f, 0.0f});

    joint->SetGridCell(3.0f, -1.0f);
    ExpectNear(joint->GetGridPosition(), Vector2{3.0f, -1.0f});
    joint->SetGridVelocity(1.0f, 1.0f);
    // Moves the transform alone; the stored cell is still (3, -1). ResetToCell goes back to that
    // cell and stops the motion as well.
    joint->get_transform()->set_position(Game::GridMath::GridToWorld(0.0f, 0.0f));
    joint->ResetToCell();
    ExpectNear(joint->GetGridPosition(), Vector2{3.0f, -1.0f});
    ExpectNear(joint->GetGridVelocity(), Vector2{0.0f, 0.0f});
}

TEST_F(BridgePartTest, AMaterialCountTableCountsFromZeroForEveryMaterial)
{
    Ref<Game::MaterialCountTable> table = SR::New<Game::MaterialCountTable>();
    // There is an entry for each material from the start, None included, so reading needs no check
    // for a missing one. Reset sets the entries to 0 and leaves them in place.
    EXPECT_EQ(table->counts->Count(), 4);
    table->set_Item(PartMaterial::Cable, table->get_Item(PartMaterial::Cable) + 2);
    EXPECT_EQ(table->get_Item(PartMaterial::Cable), 2);
    EXPECT_EQ(table->get_Item(PartMaterial::None), 0);
    table->Reset();
    EXPECT_EQ(table->get_Item(PartMaterial::Cable), 0);
    EXPECT_EQ(table->counts->Count(), 4);
}

TEST_F(BridgePartTest, LinksGoToTheLayerOfTheirRoleAndOnceBrokenToTheDebrisLayerOfTheMode)
{
    auto* tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    tags->ResetToDefaults();
    tags->AddLayerName(8, BridgeLink::kDeckLayer);
    tags->AddLayerName(9, BridgeLink::kSupportLayer);
    tags->AddLayerName(10, BridgeLink::kDebrisLayer);
    tags->AddLayerName(11, BridgeLink::kLooseDebrisLayer);
    // Installed before the link is made, because Setup already looks up the layer of its role by
    // name.
    SetGlobalManager(kManagerTagManager, tags);

    Ref<BridgeLink> link = Link(Joint(0.0f, 0.0f, true), Joint(1.0f, 0.0f, true));
    EXPECT_EQ(link->get_gameObject()->get_layer(), 9);
    link->isDeck = true;
    struct Case
    {
        bool broken;
        int32_t mode;
        int32_t layer;
    };
    // A whole link takes the layer of its role whatever the mode is. Broken, it goes to 10 in mode
    // 0 and 11 in mode 1, while mode 2 keeps the role's layer. That last case comes right after
    // layer 11, so the 8 has to be written anew.
    const Case cases[] = {{false, 0, 8}, {false, 1, 8}, {true, 0, 10}, {true, 1, 11}, {true, 2, 8}};
    for (const Case& c : cases)
    {
        m_Controller->brokenPartMode = c.mode;
        link->SetLayer(c.broken);
        EXPECT_EQ(link->get_gameObject()->get_layer(), c.layer) << c.broken << " " << c.mode;
    }

    // Cleared before the manager is destroyed, so nothing can look it up afterwards. An ASSERT
    // that left this test early would skip both lines and leave the manager installed.
    SetGlobalManager(kManagerTagManager, nullptr);
    DestroySingleObject(tags);
}

TEST_F(BridgePartTest, OnlyAPartFasterThanTwiceTheImpactSpeedSoundsItsImpact)
{
    Ref<BridgeJoint> joint = Joint(0.0f, 0.0f);
    // Without a body there is no speed to judge, and the call has to be harmless. The collision is
    // not needed either, so null will do.
    joint->OnCollisionEnter(nullptr);
    joint->SetPhysical(true, true);
    joint->body->set_velocity(ME::Vector3{0.0f, -1.9f, 0.0f});
    joint->OnCollisionEnter(nullptr);
    EXPECT_EQ(TakeLog(), "");
    joint->body->set_velocity(ME::Vector3{0.0f, -2.1f, 0.0f});
    joint->OnCollisionEnter(nullptr);
    // There is no audio controller in this scene, so the attempt to play shows as a log message.
    // That message is how these tests tell a sound from silence: 1.9 gives none, 2.1 gives one.
    EXPECT_TRUE(Contains(TakeLog(), "to play BridgeJointImpact"));

    // A link sounds only once broken.
    Ref<BridgeLink> link = Link(Joint(2.0f, 0.0f, true), Joint(3.0f, 0.0f, true));
    // A whole link has no body of its own, so it is given one. At a speed of 3 it is well past the
    // limit, and what keeps it silent is that it is not broken.
    link->SetPhysical(true, false);
    link->body->set_velocity(ME::Vector3{3.0f, 0.0f, 0.0f});
    link->OnCollisionEnter(nullptr);
    EXPECT_EQ(TakeLog(), "");
    link->isBroken = true;
    link->OnCollisionEnter(nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "to play BridgeLinkImpact"));
}

} // namespace
