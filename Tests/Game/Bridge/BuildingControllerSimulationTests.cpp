/*
 * Checks a building controller's simulation against a live physics world: starting and stopping,
 * costs, explosions, per-material lookups, gravity and the frame-rate governor. Tests build small
 * bridges in grid coordinates through the fixture's joint and link helpers, then call the
 * controller's fixed step by hand, so simulated time advances only where a test asks. The stepping
 * tests run the parts one by one to get reference values, restore the same state and demand
 * bit-equal results from the controller's combined step. Log checks take what was reported since
 * the last take, so a test that expects a report has to take it before a later check for an empty
 * log.
 */
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Bridge/Parts/StressColourBuffer.h"
#include "Game/Bridge/Parts/StressDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::LinkRole;
using Game::PartMaterial;
using SR::Ref;

::Rigidbody& NativeBody(const Ref<ME::Rigidbody>& body)
{
    // The pointer is read as the engine's base Object first and cast down from there. Nothing
    // checks the type, so the body must have a live native rigidbody behind it.
    return *static_cast<::Rigidbody*>(static_cast<::Object*>(body->EngineObjectGetNativePointer()));
}

// Adds to the bridge fixture what a stepped bridge and the governor read: a screen manager, an
// input manager and a joint prefab that collides.
class BuildingControllerSimulationTest : public bridge_test::BridgeTest
{
protected:
    // Runs once, before the first test's SetUp; the per-test set-up relies on it.
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        // Goes first because it makes m_Controller, which the joint prefab is stored in further
        // down.
        BridgeTest::SetUp();
        // The frame-rate governor reads the screen and the input.
        CreateScreenManager();
        // Made by hand and kept in m_Input, because TearDown has to destroy this same object.
        m_Input =
            static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        // Must precede the collider line, which reads the jointPrefab this call assigns.
        UseJointPrefab();
        // Joints collide, as in the game; a body without a shape is never integrated.
        m_Controller->jointPrefab->AddComponent(SR::TypeOf<ME::SphereCollider>());
    }
    void TearDown() override
    {
        // The scene's objects go first, while the input and screen managers they may read still
        // exist.
        BridgeTest::TearDown();
        // The slot is emptied before the object is destroyed, so the manager table never points at
        // a freed manager.
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        ReleaseScreenManager();
    }

    // The controller's fixed step and the physics' integration after it: the test frames step
    // no physics.
    void SimulatedSteps(int count)
    {
        // The controller steps first, so the velocities it writes are integrated in the same
        // round. A test that calls only FixedStep gets new velocities but no movement from the
        // physics.
        for (int i = 0; i < count; ++i)
        {
            m_Controller->FixedStep();
            GetPhysicsManager().FixedUpdate();
        }
    }

    Ref<BridgeJoint> Joint(float x, float y, bool fixed = false, bool preview = false)
    {
        // The coordinates are grid units. The joint is created free and becomes an anchor only by
        // the flag set afterwards, so creation itself never sees isFixed as true.
        Ref<BridgeJoint> joint = m_Controller->CreateJoint(preview, x, y);
        joint->isFixed = fixed;
        return joint;
    }

    // A link injected with its stress display, then set up between the joints.
    Ref<BridgeLink> Link(Ref<BridgeJoint> a, Ref<BridgeJoint> b, PartMaterial material = PartMaterial::Basic,
                         bool preview = false)
    {
        // The stress display is added before the link, so it is already on the object when the
        // link gets its dependencies. The frames then pass before Setup, which needs a link that
        // has been through its start-up. Each call therefore moves the whole scene on by two
        // frames, also in the middle of a test.
        Ref<ME::GameObject> object = MakeGameObject("Link");
        AddScript<Game::StressDisplay>(object);
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        Frames(2);
        link->Setup(material, a, b, LinkRole::Support, preview, false);
        return link;
    }

    // Owned by this fixture from SetUp to TearDown; the manager table only refers to it.
    InputManager* m_Input = nullptr;
};

// Starting and stopping set the flags and the cost at once but queue the work on the bodies for
// the next fixed step. The test follows that queue through a start, a lone stop, and a stop and
// start together.
TEST_F(BuildingControllerSimulationTest, AStartedBridgeGetsBodiesAtTheNextFixedStepAndFalls)
{
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> free = Joint(2.0f, 0.0f);
    Link(anchor, free);
    int steps = 0;
    m_Controller->add_BridgeStepped(Game::BridgeEventHandler::FromLambda([&] { ++steps; }));

    m_Controller->StartSimulation();
    EXPECT_TRUE(m_Controller->isSimulating);
    EXPECT_TRUE(m_Controller->bridgeIntact);
    EXPECT_TRUE(m_Controller->IsStressShown());
    // The Basic link of length 2 costs 300 and the free joint 200; the anchor adds nothing.
    EXPECT_EQ(m_Controller->costAtStart, 300 + 200);
    // The start has only queued the making of bodies, so none exists until a fixed step runs the
    // queue.
    EXPECT_FALSE(free->HasBody());

    m_Controller->FixedStep();
    ASSERT_TRUE(free->HasBody());
    EXPECT_EQ(NativeBody(free->body).GetConstraints(), 48u);
    EXPECT_FALSE(anchor->HasBody());
    // One fixed step both empties the queue and steps the bridge, so the queued start takes effect
    // before the first BridgeStepped.
    EXPECT_EQ(m_Controller->deferredActions->Count(), 0);
    EXPECT_EQ(steps, 1);

    // Read after a controller step without physics, so it is the height before any integration.
    const float startY = free->GetBodyGridPosition().y;
    SimulatedSteps(20);
    EXPECT_LT(free->GetBodyGridPosition().y, startY - 0.01f);
    EXPECT_LT(free->GetGridVelocity().y, 0.0f);
    // One step from the bare FixedStep plus the twenty simulated ones.
    EXPECT_EQ(steps, 21);

    // A stop then one fixed step drops the stop action: the body stays, nothing is stepped.
    m_Controller->StopSimulation();
    EXPECT_FALSE(m_Controller->IsStressShown());
    EXPECT_EQ(m_Controller->deferredActions->Count(), 1);
    // The count is remembered because the next fixed step must run without raising BridgeStepped.
    const int stepsBefore = steps;
    m_Controller->FixedStep();
    EXPECT_FALSE(m_Controller->isSimulating);
    EXPECT_EQ(m_Controller->deferredActions->Count(), 0);
    EXPECT_TRUE(free->HasBody());
    EXPECT_EQ(steps, stepsBefore);
    EXPECT_TRUE(m_Controller->bridgeIntact);

    // A stop and a start before the next step run both, in order: the bodies go and come back.
    m_Controller->StopSimulation();
    m_Controller->StartSimulation();
    m_Controller->FixedStep();
    EXPECT_TRUE(free->HasBody());
    // Called directly, not through the queue, so the bodies are gone without another step.
    m_Controller->DisableJointPhysics();
    EXPECT_FALSE(free->HasBody());
    EXPECT_EQ(TakeLog(), "");
}

// The step reads each joint's velocity once: a joint stepped later must still see the velocity a
// neighbour stepped before it has just written, as when every joint reads its body.
TEST_F(BuildingControllerSimulationTest, AStepGivesTheVelocitiesOfJointsSteppedOneAfterAnother)
{
    // A triangle with one anchor: the free joints a and b share a link, so what one writes feeds
    // into the other's step.
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> a = Joint(2.0f, 0.0f);
    Ref<BridgeJoint> b = Joint(2.0f, 2.0f);
    Link(anchor, a);
    Link(a, b);
    Link(anchor, b, PartMaterial::Cable);
    m_Controller->StartSimulation();
    m_Controller->FixedStep();
    // Moves a off its built place so that the links are stretched and the joints get forces; with
    // every link at rest length the comparison would show little.
    a->get_transform()->set_position(Game::GridMath::GridToWorld(2.1f, -0.05f));
    const ME::Vector2 start[] = {{0.5f, -1.0f}, {-0.25f, 0.75f}};
    // The reference loop has to walk the joints in the controller's own order, since a later joint
    // reads the velocity an earlier one has just written.
    Ref<Game::BuildingController::JointList> order = m_Controller->GetJoints(false);
    // Both runs must begin from these velocities, because the first run overwrites them.
    auto reset = [&] {
        a->SetGridVelocity(start[0].x, start[0].y);
        b->SetGridVelocity(start[1].x, start[1].y);
    };

    // Outside a step every read goes to the bodies.
    reset();
    for (int32_t i = 0; i < order->Count(); ++i)
        (*order)[i]->FixedStep();
    // Copied before the second reset, which would otherwise erase the reference result.
    const ME::Vector2 expectedA = a->GetGridVelocity(), expectedB = b->GetGridVelocity();
    reset();
    m_Controller->StepBridge();
    // Compared exactly, without a tolerance: the combined step must do the same arithmetic in the
    // same order.
    EXPECT_EQ(a->GetGridVelocity().x, expectedA.x);
    EXPECT_EQ(a->GetGridVelocity().y, expectedA.y);
    EXPECT_EQ(b->GetGridVelocity().x, expectedB.x);
    EXPECT_EQ(b->GetGridVelocity().y, expectedB.y);
    // Shows that the step changed something, so the equalities above do not hold merely because
    // nothing ran.
    EXPECT_NE(expectedA.x, start[0].x);
    EXPECT_EQ(TakeLog(), "");
}

// Inside the controller's step the parts take what the step has measured of each other (the links'
// forces and vectors, the joints' positions and velocities); a link the step does not walk sends
// its joints the long way. Either way every stress, shown value and velocity is the one of the
// parts stepped one after another outside a step.
TEST_F(BuildingControllerSimulationTest, AStepGivesEveryPartWhatItsOwnStepsGiveOneAfterAnother)
{
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> a = Joint(2.0f, 0.0f);
    Ref<BridgeJoint> b = Joint(2.0f, 2.0f);
    Ref<BridgeJoint> c = Joint(4.0f, 2.0f);
    Link(anchor, a);
    Link(a, b, PartMaterial::Reinforced);
    Link(anchor, b, PartMaterial::Cable);
    Link(b, c);
    Ref<BridgeLink> unlisted = Link(a, c);
    m_Controller->StartSimulation();
    // Joints get their bodies here, before the unlisted link is withdrawn, so the link takes part
    // in the start like the others.
    m_Controller->FixedStep();
    // Not walked by the step, still connected.
    m_Controller->UnregisterLink(unlisted);
    a->get_transform()->set_position(Game::GridMath::GridToWorld(2.1f, -0.05f));
    c->get_transform()->set_position(Game::GridMath::GridToWorld(3.9f, 2.2f));
    Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
    // Fetched after the withdrawal, so it holds the four remaining links, and the unlisted one has
    // to be reset by name below.
    Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
    const ME::Vector2 velocities[] = {{0.5f, -1.0f}, {-0.25f, 0.75f}, {0.1f, 0.2f}};
    // Free joints only, in the order of the velocities array; the two are paired by index.
    const Ref<BridgeJoint> moving[] = {a, b, c};
    const float infinity = std::numeric_limits<float>::infinity();
    // Each run starts from the same state and measures every link afresh.
    auto reset = [&] {
        for (int i = 0; i < 3; ++i)
            moving[i]->SetGridVelocity(velocities[i].x, velocities[i].y);
        for (Ref<BridgeLink> link : {(*links)[0], (*links)[1], (*links)[2], (*links)[3], unlisted})
        {
            link->stress = 0.25f;
            link->stressDisplay->value = 0.5f;
            // A time of minus infinity is older than any step, so a stored force or vector cannot
            // pass as current. Without it the second run, made at the same fixed time, could reuse
            // what the first one measured.
            link->forceTime = link->vectorTime = -infinity;
        }
    };
    struct State
    {
        std::vector<float> values;
        void Add(float value) { values.push_back(value); }
    };
    // The order is stress and shown value for each listed link, then x and y for each moving
    // joint: 4 * 2 + 3 * 2 = 14 values. A failure at index 9 is therefore the y velocity of a,
    // since the links take 0 to 7. The unlisted link's own values are not compared, only its
    // effect on the joints.
    auto capture = [&] {
        State state;
        for (int32_t i = 0; i < links->Count(); ++i)
        {
            state.Add((*links)[i]->stress);
            state.Add((*links)[i]->stressDisplay->value);
        }
        for (const Ref<BridgeJoint>& joint : moving)
        {
            state.Add(joint->GetGridVelocity().x);
            state.Add(joint->GetGridVelocity().y);
        }
        return state;
    };

    // The reference run steps all links before any joint, as the joints use the forces the links
    // measure; StepBridge must match this order.
    reset();
    for (int32_t i = 0; i < links->Count(); ++i)
        (*links)[i]->FixedStep();
    for (int32_t i = 0; i < joints->Count(); ++i)
        (*joints)[i]->FixedStep();
    const State expected = capture();
    reset();
    m_Controller->StepBridge();
    const State stepped = capture();
    // Has to stop the test on a mismatch, because the loop below indexes both lists by one size.
    ASSERT_EQ(stepped.values.size(), expected.values.size());
    for (size_t i = 0; i < expected.values.size(); ++i)
        EXPECT_EQ(stepped.values[i], expected.values[i]) << i;
    // The first link's stress has left its starting 0.25, so the reference run did measure
    // something.
    EXPECT_NE(expected.values[0], 0.25f);
    EXPECT_EQ(TakeLog(), "");
}

// The step keeps what it reads of the parts packed between steps; whatever changed in the bridge
// since (a break, a new link, a link gone from the registry, the joints' links in another order, a
// joint made an anchor), the step right after the change and the one after that still give every
// part what its own steps give one after another.
TEST_F(BuildingControllerSimulationTest, AStepAfterTheBridgeChangedGivesWhatThePartsOwnStepsGive)
{
    // Two anchors six units apart with four free joints between them, so the structure still has
    // links to step after one breaks and another leaves the registry.
    Ref<BridgeJoint> left = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> right = Joint(6.0f, 0.0f, true);
    Ref<BridgeJoint> a = Joint(2.0f, 0.0f);
    Ref<BridgeJoint> b = Joint(2.0f, 2.0f);
    Ref<BridgeJoint> c = Joint(4.0f, 2.0f);
    Ref<BridgeJoint> d = Joint(4.0f, 0.0f);
    Link(left, a);
    Link(a, d);
    Link(d, right);
    Link(a, b, PartMaterial::Reinforced);
    Link(b, c);
    Link(c, d);
    Ref<BridgeLink> diagonal = Link(b, d, PartMaterial::Cable);
    Ref<BridgeLink> brace = Link(c, right);
    m_Controller->StartSimulation();
    m_Controller->FixedStep();
    a->get_transform()->set_position(Game::GridMath::GridToWorld(2.1f, -0.05f));
    c->get_transform()->set_position(Game::GridMath::GridToWorld(3.9f, 2.2f));
    d->get_transform()->set_position(Game::GridMath::GridToWorld(4.05f, -0.1f));
    const Ref<BridgeJoint> moving[] = {a, b, c, d};
    const ME::Vector2 velocities[] = {{0.5f, -1.0f}, {-0.25f, 0.75f}, {0.1f, 0.2f}, {-0.3f, -0.4f}};
    const float infinity = std::numeric_limits<float>::infinity();

    // One alteration of the bridge, with the name that a failure is traced under.
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    // The changes pile up on one bridge: the reversed order, for instance, is tested with the
    // diagonal already broken, a to c added and the brace withdrawn. Moving an entry changes what
    // the later ones are tested on.
    const Change changes[] = {
        {"nothing", [] {}},
        // The scene has no audio controller for the break's sound, which is reported.
        {"a link breaks",
         [&] {
             // The report is taken here so that the check for an empty log at the end covers only
             // the stepping.
             diagonal->Break();
             TakeLog();
         }},
        {"a link is added", [&] { Link(a, c); }},
        {"a link leaves the registry", [&] { m_Controller->UnregisterLink(brace); }},
        {"the joints' links in reverse order",
         [&] {
             for (const Ref<BridgeJoint>& joint : moving)
             {
                 Ref<BridgeJoint::ConnectionList> listed = joint->connections;
                 Ref<BridgeJoint::ConnectionList> reversed = BridgeJoint::ConnectionList::New();
                 // The index is tested and then lowered, so three connections are visited as 2, 1,
                 // 0 and an empty list not at all.
                 for (int32_t i = listed->Count(); i-- > 0;)
                     reversed->Add((*listed)[i]);
                 // The same list object is refilled instead of being replaced, so neither the
                 // reference nor the count changes; only the order tells the step that its packed
                 // data is out of date.
                 listed->Clear();
                 for (int32_t i = 0; i < reversed->Count(); ++i)
                     listed->Add((*reversed)[i]);
             }
         }},
        {"a joint made an anchor", [&] { d->isFixed = true; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        change.apply();
        // Fetched anew for each change, since breaking, adding or withdrawing a link alters what
        // the registry gives.
        Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        // Each run starts from the same state and measures every link afresh.
        auto reset = [&] {
            for (int i = 0; i < 4; ++i)
                moving[i]->SetGridVelocity(velocities[i].x, velocities[i].y);
            for (int32_t i = 0; i < links->Count(); ++i)
            {
                (*links)[i]->stress = 0.25f;
                (*links)[i]->stressDisplay->value = 0.5f;
                (*links)[i]->forceTime = (*links)[i]->vectorTime = -infinity;
            }
        };
        // The length follows the number of listed links, two values each, plus eight for the four
        // joints. A joint turned into an anchor stays among them and is still compared.
        auto capture = [&] {
            std::vector<float> values;
            for (int32_t i = 0; i < links->Count(); ++i)
                values.insert(values.end(), {(*links)[i]->stress, (*links)[i]->stressDisplay->value});
            for (const Ref<BridgeJoint>& joint : moving)
                values.insert(values.end(), {joint->GetGridVelocity().x, joint->GetGridVelocity().y});
            return values;
        };
        reset();
        for (int32_t i = 0; i < links->Count(); ++i)
            (*links)[i]->FixedStep();
        for (int32_t i = 0; i < joints->Count(); ++i)
            (*joints)[i]->FixedStep();
        // One reference serves both steps below, as each of them starts from the same reset state.
        const std::vector<float> expected = capture();
        // The first pass meets packed data from before the change; the second runs on what the
        // first has left. An error in refreshing the data could show in either one alone.
        for (const char* step : {"right after the change", "at the next step"})
        {
            SCOPED_TRACE(step);
            reset();
            m_Controller->StepBridge();
            const std::vector<float> stepped = capture();
            ASSERT_EQ(stepped.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(stepped[i], expected[i]) << i;
        }
    }
    // The break really happened, so the later changes were tested with a broken link in the
    // bridge.
    EXPECT_TRUE(diagonal->isBroken);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(BuildingControllerSimulationTest, TheCostCountsBuiltPartsAndPreviewOnlyWhenAskedAndStaysFixedWhileSimulated)
{
    // The expected price of the link alone; the joint at its end is added in the check.
    struct Case
    {
        PartMaterial material;
        float length;
        int32_t cost;
    };
    const Case cases[] = {{PartMaterial::Basic, 2.0f, 300},
                          {PartMaterial::Basic, 1.2f, 200},
                          {PartMaterial::Reinforced, 1.0f, 1000}};
    Ref<BridgeJoint> anchor = Joint(0.0f, 0.0f, true);
    for (const Case& c : cases)
    {
        // Placed straight above the anchor at the origin, so the y coordinate is the link's
        // length.
        Ref<BridgeJoint> end = Joint(0.0f, c.length);
        Ref<BridgeLink> link = Link(anchor, end, c.material);
        // The 200 is the free end joint, so the totals are 500, 400 and 1200. A null bill is
        // accepted when only the sum is wanted.
        EXPECT_EQ(m_Controller->ComputeBuiltCost(nullptr), c.cost + 200) << c.length;
        // The next case again expects a single end joint, so by the end of the frame neither this
        // link nor its joint may still be counted.
        link->Despawn();
        Frame();
    }

    Ref<BridgeJoint> a = Joint(0.0f, 2.0f);
    Link(anchor, a);
    Link(a, Joint(2.0f, 2.0f), PartMaterial::Cable);
    Ref<BridgeJoint> shown = Joint(4.0f, 2.0f, false, true);
    Link(a, shown, PartMaterial::Basic, true);

    Ref<Game::MaterialCountTable> bill = SR::New<Game::MaterialCountTable>();
    // A leftover count for a material the bridge does not use: the computation must clear the bill
    // before filling it, or the 7 would remain.
    bill->set_Item(PartMaterial::Reinforced, 7);
    // Basic 2: 300, Cable 2: 450, two joints: 400.
    EXPECT_EQ(m_Controller->ComputeBuiltCost(bill), 300 + 450 + 400);
    EXPECT_EQ(bill->get_Item(PartMaterial::Basic), 1);
    EXPECT_EQ(bill->get_Item(PartMaterial::Cable), 1);
    EXPECT_EQ(bill->get_Item(PartMaterial::Reinforced), 0);
    // The preview: Basic 4: 500, its own joint: 200.
    EXPECT_EQ(m_Controller->ComputeCostWithPreview(bill), 300 + 450 + 400 + 500 + 200);
    // One built Basic link and the previewed one.
    EXPECT_EQ(bill->get_Item(PartMaterial::Basic), 2);

    // During the simulation: the cost of the start, whatever breaks, and the bill untouched.
    m_Controller->StartSimulation();
    // 1150, without the 700 of the preview.
    EXPECT_EQ(m_Controller->costAtStart, 300 + 450 + 400);
    // Zeroed so that a later count other than zero would reveal that the bill was written during
    // the simulation.
    bill->Reset();
    m_Controller->GetLinks(false)->get_Item(0)->Break();
    EXPECT_EQ(m_Controller->ComputeCostWithPreview(bill), 300 + 450 + 400);
    EXPECT_EQ(bill->get_Item(PartMaterial::Basic), 0);
    TakeLog();
}

// The radius is measured to joints, not to links, and includes its edge. A link breaks if a free
// joint at either end is hit; being within reach at an anchor alone does not count.
TEST_F(BuildingControllerSimulationTest, AnExplosionBreaksLinksOfJointsWithinItsRadiusButNeverAnAnchors)
{
    Ref<BridgeJoint> anchorA = Joint(0.0f, 0.0f, true);
    Ref<BridgeJoint> anchorB = Joint(1.0f, 0.0f, true);
    Ref<BridgeLink> anchored = Link(anchorA, anchorB);
    Ref<BridgeJoint> atRadius = Joint(3.0f, 0.0f);
    Ref<BridgeLink> toRadius = Link(anchorB, atRadius);
    // Its far joint is outside the radius, so it breaks through atRadius alone.
    Ref<BridgeLink> beyond = Link(atRadius, Joint(5.0f, 0.0f));
    Ref<BridgeJoint> outside = Joint(0.0f, 3.01f);
    // Its free joint is 3.01 away, just out of reach, and its other end is an anchor at the very
    // centre, so it holds.
    Ref<BridgeLink> kept = Link(anchorA, outside);
    int broken = 0;
    m_Controller->add_LinkBroken(Game::LinkBrokenHandler::FromLambda([&](Ref<BridgeLink>) { ++broken; }));

    m_Controller->Explode(0.0f, 0.0f, 3.0f);
    EXPECT_FALSE(anchored->isBroken);
    EXPECT_TRUE(toRadius->isBroken);
    EXPECT_TRUE(beyond->isBroken);
    EXPECT_FALSE(kept->isBroken);
    // The second link has both ends within the radius and the third only one, yet each raises the
    // event once.
    EXPECT_EQ(broken, 2);
    EXPECT_TRUE(Contains(TakeLog(), "BridgeLinkBreak"));
}

// The expected impulse is 100 over the distance, with distances below 2 taken as 2: at 1 unit 100
// / 2 = 50, at 4 units 100 / 4 = 25.
TEST_F(BuildingControllerSimulationTest, AnExplosionPushesBodiesWithItsForceOverTheDistanceFlooredAtTwo)
{
    // World units from the explosion point, and the impulse expected.
    struct Case
    {
        float distance;
        float impulse;
    };
    const Case cases[] = {{1.0f, 50.0f}, {4.0f, 25.0f}};
    const ME::Vector3 origin = Game::GridMath::GridToWorld(1.0f, 1.0f);
    Mirel::ScriptRuntime::TracedVector<Ref<BridgeLink>> links;
    for (const Case& c : cases)
    {
        // Anchored joints far from the explosion point, so no link breaks and only the push on the
        // bodies is tested.
        Ref<BridgeLink> link = Link(Joint(0.0f, 10.0f, true), Joint(2.0f, 10.0f, true));
        link->get_gameObject()->AddComponent(SR::TypeOf<ME::BoxCollider>());
        // Moves only the link's own object, directly above the explosion point. The distance of
        // the push is taken from here, not from the joints, and the push can only go upwards.
        link->get_transform()->set_position(origin + ME::Vector3{0.0f, c.distance, 0.0f});
        link->SetPhysical(true, false);
        links.push_back(link);
    }
    // A link without a body is not pushed.
    Ref<BridgeLink> still = Link(Joint(0.0f, 12.0f, true), Joint(2.0f, 12.0f, true));
    still->get_gameObject()->AddComponent(SR::TypeOf<ME::BoxCollider>());
    Frame();

    // No joint lies within this radius, yet the bodies are pushed: the radius limits the breaking,
    // not the impulse.
    m_Controller->Explode(1.0f, 1.0f, 0.5f);
    Frames(2);
    for (size_t i = 0; i < links.size(); ++i)
    {
        // Mass 2 (Basic, length 2); no gravity and no drag on the bodies.
        const ME::Vector3 v = links[i]->body->get_velocity();
        // The impulse over the mass gives 50 / 2 = 25 and 25 / 2 = 12.5 units per second.
        EXPECT_NEAR(v.y, cases[i].impulse / 2.0f, 1e-3f) << cases[i].distance;
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    }
    EXPECT_FALSE(still->HasBody());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(BuildingControllerSimulationTest, MaterialSetsAndStressBuffersGoByMaterialAndRole)
{
    using Sets = Game::BuildingController::MaterialArray;
    // Five separate arrays of equal size, so only their identity can tell which one was returned.
    Ref<Sets> basic = Sets::New(2), basicDeck = Sets::New(2), reinforced = Sets::New(2), reinforcedDeck = Sets::New(2),
              cable = Sets::New(2);
    m_Controller->basicSettings->materialSet = basic;
    m_Controller->basicSettings->deckMaterialSet = basicDeck;
    m_Controller->reinforcedSettings->materialSet = reinforced;
    m_Controller->reinforcedSettings->deckMaterialSet = reinforcedDeck;
    m_Controller->cableSettings->materialSet = cable;
    EXPECT_EQ(m_Controller->GetMaterialSet(PartMaterial::Basic, false).Get(), basic.Get());
    EXPECT_EQ(m_Controller->GetMaterialSet(PartMaterial::Basic, true).Get(), basicDeck.Get());
    EXPECT_EQ(m_Controller->GetMaterialSet(PartMaterial::Reinforced, false).Get(), reinforced.Get());
    EXPECT_EQ(m_Controller->GetMaterialSet(PartMaterial::Reinforced, true).Get(), reinforcedDeck.Get());
    // Cables have a single set, so asking for the deck variant gives the same one.
    EXPECT_EQ(m_Controller->GetMaterialSet(PartMaterial::Cable, true).Get(), cable.Get());
    EXPECT_TRUE(m_Controller->GetMaterialSet(PartMaterial::None, false).IsNull());
    // A value outside the known materials gives null, like None, instead of falling back to some
    // set.
    EXPECT_TRUE(m_Controller->GetMaterialSet(static_cast<PartMaterial>(7), false).IsNull());

    using Vertices = Game::BuildingController::VertexArray;
    Ref<Vertices> three = Vertices::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*three)[i] = ME::Vector3{0.5f * float(i), 1.0f, 2.0f};
    Ref<Game::StressColourBuffer> deck = m_Controller->GetStressBuffer(PartMaterial::Basic, true, three);
    ASSERT_FALSE(deck.IsNull());
    ASSERT_EQ(deck->colours->GetLength(), 3);
    // The last vertex is (1, 1, 2), which gives -1 here; the value serves below to tell whether
    // the buffer was computed again.
    EXPECT_FLOAT_EQ((*deck->values)[2], -1.0f);
    // Deck and support links of one material have separate buffers, while the cable's two lookups
    // share one.
    EXPECT_NE(deck.Get(), m_Controller->PeekStressBuffer(PartMaterial::Basic, false).Get());
    EXPECT_EQ(m_Controller->PeekStressBuffer(PartMaterial::Cable, true).Get(),
              m_Controller->PeekStressBuffer(PartMaterial::Cable, false).Get());

    // The same count keeps the arrays (and values of the mesh it was sized for); another replaces
    // them.
    Ref<Game::StressColourBuffer::ColourArray> colours = deck->colours;
    // As many vertices as before but left unfilled, so a recomputation would have changed the -1.
    Ref<Vertices> moved = Vertices::New(3);
    EXPECT_EQ(m_Controller->GetStressBuffer(PartMaterial::Basic, true, moved)->colours.Get(), colours.Get());
    EXPECT_FLOAT_EQ((*deck->values)[2], -1.0f);
    EXPECT_EQ(m_Controller->GetStressBuffer(PartMaterial::Basic, true, Vertices::New(5))->colours->GetLength(), 5);
    EXPECT_EQ(TakeLog(), "");

    EXPECT_TRUE(m_Controller->GetStressBuffer(PartMaterial::None, false, three).IsNull());
    // The log was empty just before, so this report comes from the request for None. The peek
    // below returns null for an unknown material as well.
    EXPECT_TRUE(Contains(TakeLog(), "no stress colours for material 0"));
    EXPECT_TRUE(m_Controller->PeekStressBuffer(static_cast<PartMaterial>(4), false).IsNull());
}

TEST_F(BuildingControllerSimulationTest, GravityVectorsAndTheStressSwitchFollowTheSettings)
{
    // The settings hold positive strengths; the vectors point down, hence the changed sign.
    m_Controller->gravity = 2.5f;
    m_Controller->jointGravity = 0.5f;
    EXPECT_FLOAT_EQ(m_Controller->GetGravityVector().y, -2.5f);
    EXPECT_FLOAT_EQ(m_Controller->GetGravityVector().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Controller->GetJointGravityVector().y, -0.5f);

    EXPECT_FALSE(m_Controller->IsStressShown());
    // Set directly, so nothing is queued and no bodies are made. Stress is shown only while both
    // this flag and showStress are true.
    m_Controller->isSimulating = true;
    EXPECT_TRUE(m_Controller->IsStressShown());
    m_Controller->ToggleStressDisplay();
    EXPECT_FALSE(m_Controller->showStress);
    EXPECT_FALSE(m_Controller->IsStressShown());
    m_Controller->isSimulating = false;
}

// The governor as the controller steps it: idle fixed steps lower the rate, a simulated bridge
// raises it at once.
TEST_F(BuildingControllerSimulationTest, TheFrameRateGovernorLowersAfterIdleStepsAndRisesWhenSimulated)
{
    Ref<Game::DynamicFrameRate> governor = AddScript<Game::DynamicFrameRate>(MakeGameObject("FrameRate"));
    Frame();
    // The screen's refresh rate, kept to 50-100.
    EXPECT_GE(governor->highFrameRate, 50);
    EXPECT_LE(governor->highFrameRate, 100);
    // Replaces the rate taken from the screen, so the expected values do not depend on the
    // machine.
    governor->highFrameRate = 60;
    m_Controller->frameRateGovernor = governor;
    ME::Application::set_targetFrameRate(60);

    // No input, no drag: more than 3 s of fixed steps.
    const float dt = ME::Time::get_fixedDeltaTime();
    // With a step of 0.02 s, 3 / 0.02 is 150 and the result 151. The loop then makes 150 steps,
    // which is 3 s and not yet more, so the rate must still be 60. The two steps after it pass the
    // limit even if the summed time is rounded slightly low.
    const int stepsToLow = static_cast<int>(3.0f / dt) + 1;
    for (int i = 0; i < stepsToLow - 1; ++i)
        m_Controller->FixedStep();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 60);
    m_Controller->FixedStep();
    m_Controller->FixedStep();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 16);
    // Lowered by the long idle limit, not by the short one for slow input.
    EXPECT_FALSE(governor->lowForSlowInput);

    // Simulated: high at once.
    m_Controller->isSimulating = true;
    m_Controller->FixedStep();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 60);
    m_Controller->isSimulating = false;

    // While dragging, no touch counts as slow: more than 0.2 s.
    m_Controller->dragActive = true;
    // With a step of 0.02 s this makes at least eleven steps, 0.22 s, well short of the 3 s of the
    // normal limit, so only the slow one can have lowered the rate.
    for (int i = 0; i * dt <= 0.2f + dt; ++i)
        m_Controller->FixedStep();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 16);
    EXPECT_TRUE(governor->lowForSlowInput);
    // The slow reason gone: high at once.
    m_Controller->dragActive = false;
    // Once the drag ends the governor does not wait for input or an activation; a single step
    // restores the high rate.
    m_Controller->FixedStep();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 60);
}

TEST_F(BuildingControllerSimulationTest, TheFrameRateGovernorRisesOnActivationAndNeverLowersWithoutElapsedTime)
{
    Ref<Game::DynamicFrameRate> governor = AddScript<Game::DynamicFrameRate>(MakeGameObject("FrameRate"));
    Frame();
    governor->highFrameRate = 60;
    ME::Application::set_targetFrameRate(60);
    // A thousand evaluations with no elapsed time: the limit is one of summed seconds, not of
    // calls.
    for (int i = 0; i < 1000; ++i)
        governor->UpdateRate(false, true, 0.0f);
    EXPECT_TRUE(governor->isHigh);

    // The second argument marks the input as slow, so 0.25 s is enough to pass the limit of 0.2 s.
    governor->UpdateRate(false, true, 0.25f);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 16);
    // A requested activation raises it once; the next evaluation measures again.
    governor->Activate();
    governor->UpdateRate(false, true, 0.0f);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 60);
    EXPECT_FALSE(governor->activationRequested);
    // The rise has started the idle time from zero again, and 0.25 s passes the limit once more.
    governor->UpdateRate(false, true, 0.25f);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 16);

    // Low for the normal reason, then slow: it stays low in between.
    governor->SetLow(false);
    // 0.1 s is below the slow limit, so the normal reason still stands. The next call brings the
    // sum to 0.25 s, and only the reason changes; the rate does not rise on the way.
    governor->UpdateRate(false, true, 0.1f);
    EXPECT_FALSE(governor->isHigh);
    EXPECT_FALSE(governor->lowForSlowInput);
    governor->UpdateRate(false, true, 0.15f);
    EXPECT_FALSE(governor->isHigh);
    EXPECT_TRUE(governor->lowForSlowInput);

    // Applies the rate at once, without an evaluation, and clears the idle time so that the next
    // count starts from zero.
    governor->SetHigh();
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 60);
    EXPECT_FLOAT_EQ(governor->idleSeconds, 0.0f);
}

} // namespace
