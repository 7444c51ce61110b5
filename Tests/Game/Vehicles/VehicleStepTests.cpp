#include "Game/GameLayers.h"
#include "Game/Levels/Run/AirTimeTracker.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Run/Stunts.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Collision.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"
#include "Tests/Game/Vehicles/VehicleStepTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::AirTimeStunt;
using Game::AirTimeTracker;
using Game::BackFlipStunt;
using Game::FrontFlipStunt;
using Game::Stunt;
using ME::Vector3;
using SR::Ref;
using vehicle_test::IdleScoreEvaluator;
using vehicle_test::RecordingVehicleStep;

// The sound and zone suites' level and car, with the stunt ledger and an evaluator that needs
// nothing beside the state machine. The car's grounded state follows its wheels' contact, which a
// test sets; its body turns only as a test turns it. A step is one fixed step of the vehicle.
class VehicleStepTest : public vehicle_test::VehicleSceneTest
{
protected:
    static void SetUpTestSuite()
    {
        VehicleSceneTest::SetUpTestSuite();
        OpenAssemblies("VehicleStepTests.dll", &vehicle_test::RegisterVehicleStepTestClasses);
    }

    void SetUp() override
    {
        VehicleSceneTest::SetUp();
        m_Ledger = AddScript<Game::StuntLedger>(m_Level);
        m_Evaluator = AddScript<IdleScoreEvaluator>(m_Level);
        Frames(2);
        TakeLog();
    }

    // The car with a T on its body, injected and stepping.
    template <class T>
    Ref<T> MakeCarWith()
    {
        MakeCar(Vector3{0.0f, 0.0f, 0.0f}, false);
        SetContact(true);
        m_Vehicle->add_FixedStepDone(Game::VehicleEventHandler::FromLambda([this] { ++m_Steps; }));
        Ref<T> behaviour = AddScript<T>(m_Vehicle->get_gameObject());
        Frames(2);
        EXPECT_EQ(TakeLog(), "");
        return behaviour;
    }

    // Engine frames until the vehicle has made this many fixed steps more: a frame is shorter than
    // a fixed step, so none overshoots.
    void Steps(int count)
    {
        const int target = m_Steps + count;
        for (int frames = 0; m_Steps < target; ++frames)
        {
            ASSERT_LT(frames, 4 * count + 60) << "the vehicle does not step";
            Frame();
        }
    }
    static int StepsOf(float seconds) { return static_cast<int>(std::lround(seconds / ME::Time::get_fixedDeltaTime())); }

    // Airborne from the next step on, grounded again at the first step with wheel contact.
    void SetContact(bool touching)
    {
        // Each wheel step uses one step of contact up: this lasts for any test.
        for (const Ref<Game::VehicleWheel>& wheel : *m_Vehicle->wheels)
            wheel->contactCounter = touching ? 1 << 20 : 0;
        if (!touching)
            m_Vehicle->isGrounded = false;
    }
    void TurnTo(float degrees) { m_Bodies[0]->MoveRotation(ME::QuaternionEuler(0.0f, 0.0f, degrees)); }

    // A hit on a collider of this layer, with contacts of these normals.
    void Hit(int32_t layer, const std::vector<Vector3>& normals)
    {
        Ref<ME::GameObject> other = MakeGameObject("Other");
        other->set_layer(layer);
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Collider = vehicle_test::AddComponent<ME::BoxCollider>(other);
        collision->m_Contacts = ME::ContactPointArray::New(static_cast<int32_t>(normals.size()));
        for (size_t i = 0; i < normals.size(); ++i)
            (*collision->m_Contacts)[static_cast<int32_t>(i)].m_Normal = normals[i];
        m_Vehicle->RaiseCollided(collision);
    }

    // The committed stunts as "air <seconds> <points>", "front <points>", "back <points>".
    static std::string Describe(Game::StuntLedger::StuntList& stunts)
    {
        std::string text;
        for (const Ref<Stunt>& stunt : stunts)
        {
            if (!text.empty())
                text += ", ";
            if (Ref<AirTimeStunt> air = SR::RefCast<AirTimeStunt>(stunt); !air.IsNull())
                text += "air " + std::to_string(air->seconds) + " " + std::to_string(air->points);
            else if (!SR::RefCast<FrontFlipStunt>(stunt).IsNull())
                text += "front " + std::to_string(stunt->points);
            else if (!SR::RefCast<BackFlipStunt>(stunt).IsNull())
                text += "back " + std::to_string(stunt->points);
            else
                text += "other";
        }
        return text;
    }
    std::string Committed() { return Describe(*m_Ledger->committedStunts); }
    std::string Pending() { return Describe(*m_Ledger->pendingStunts); }

    Ref<Game::StuntLedger> m_Ledger;
    Ref<IdleScoreEvaluator> m_Evaluator;
    int m_Steps = 0;
};

TEST_F(VehicleStepTest, TheHooksRunPerVehicleStepOnlyWhileTheRunIsUndecided)
{
    Ref<RecordingVehicleStep> step = MakeCarWith<RecordingVehicleStep>();
    EXPECT_EQ(step->vehicle.Get(), m_Vehicle.Get());
    EXPECT_EQ(step->vehicleComponent.Get(), m_BodyCollider.Get());
    EXPECT_EQ(step->stuntLedger.Get(), m_Ledger.Get());
    EXPECT_EQ(step->scoreEvaluator.Get(), static_cast<Game::ScoreEvaluator*>(m_Evaluator.Get()));
    step->Take();

    Steps(2);
    EXPECT_EQ(step->Take(), "running intact running intact");
    m_Trigger->m_IsTriggered = true;
    Steps(1);
    EXPECT_EQ(step->Take(), "running");
    for (Game::RunResult result : {Game::RunResult::Won, Game::RunResult::Failed})
    {
        m_Evaluator->result = result;
        Steps(1);
        EXPECT_EQ(step->Take(), "") << static_cast<int>(result);
    }

    // Disabled, it stops listening; enabled again, it says so and steps again.
    m_Evaluator->result = Game::RunResult::None;
    m_Trigger->m_IsTriggered = false;
    step->set_enabled(false);
    Steps(2);
    EXPECT_EQ(step->Take(), "");
    step->set_enabled(true);
    Steps(1);
    EXPECT_EQ(step->Take(), "subscribed running intact");
}

TEST_F(VehicleStepTest, WithoutAVehicleBesideItTheBehaviourReportsItAndNeverSteps)
{
    Ref<ME::GameObject> loose = MakeGameObject("Loose", m_Level);
    Ref<RecordingVehicleStep> step = AddScript<RecordingVehicleStep>(loose);
    Frames(3);
    EXPECT_NE(TakeLog().find("No VehicleBody beside Loose"), std::string::npos);
    EXPECT_TRUE(step->vehicle.IsNull());
    EXPECT_EQ(step->Take(), "subscribed");
}

class AirTimeTrackerTest : public VehicleStepTest
{
protected:
    void SetUp() override
    {
        VehicleStepTest::SetUp();
        m_Tracker = MakeCarWith<AirTimeTracker>();
        // The car stands on its wheels: the first step landed an empty jump.
        ASSERT_FALSE(m_Tracker->jumpActive);
        ASSERT_EQ(m_Tracker->vehicleComponent.Get(), m_Bodies[0].Get());
    }

    // Takes off, spends these steps in the air turning by `turn` degrees each, and lands.
    void Jump(int steps, float turn = 0.0f)
    {
        float angle = m_Tracker->lastAngle;
        SetContact(false);
        for (int i = 0; i < steps; ++i)
        {
            angle += turn;
            TurnTo(angle);
            Steps(1);
        }
        SetContact(true);
        Steps(1);
    }

    Ref<AirTimeTracker> m_Tracker;
};

TEST_F(AirTimeTrackerTest, AJumpLandedOnTheWheelsLandsItsWholeSecondsWithItsFlips)
{
    struct Case
    {
        float seconds;
        float turn;
        const char* landed;
    };
    // 2.9 s: two seconds; 0.9 s: none; 200 degrees forward from 100 end at 300, a front flip
    // queued in the air and landed before the jump's air time.
    const Case cases[] = {
        {2.9f, 0.0f, "air 2 2000"},
        {0.9f, 0.0f, ""},
        {2.9f, 200.0f / StepsOf(2.9f), "front 2200, air 2 2000"},
    };
    for (const Case& c : cases)
    {
        m_Ledger->ClearStunts();
        TurnTo(100.0f);
        m_Tracker->lastAngle = 100.0f;
        Jump(StepsOf(c.seconds), c.turn);
        EXPECT_EQ(Committed(), c.landed) << c.seconds << " s, " << c.turn;
        EXPECT_EQ(Pending(), "") << c.seconds;
        for (const Ref<Stunt>& stunt : *m_Ledger->committedStunts)
        {
            if (Ref<AirTimeStunt> air = SR::RefCast<AirTimeStunt>(stunt); !air.IsNull())
            {
                EXPECT_NEAR(air->airTime, c.seconds, 1e-3f);
            }
        }
        EXPECT_FALSE(m_Tracker->jumpActive);
        EXPECT_FALSE(m_Tracker->timing);
    }
}

TEST_F(AirTimeTrackerTest, AFlipNeedsTheMinimumRotationAndAnEndInItsWindow)
{
    struct Case
    {
        float start;
        float turn;
        int steps;
        const char* queued;
    };
    const Case cases[] = {
        // +200 ending at 300: a front flip; ending at 200: not yet, at 260 it is one.
        {100.0f, 10.0f, 20, "front 2200"},
        {0.0f, 10.0f, 20, ""},
        {0.0f, 10.0f, 26, "front 2200"},
        // -200 ending at 100: a back flip; -180 ending at 120: not yet.
        {300.0f, -10.0f, 20, "back 2200"},
        {300.0f, -10.0f, 18, ""},
        // Far enough, but past the window: +220 ending at 60, -220 ending at 240.
        {200.0f, 10.0f, 22, ""},
        {100.0f, -10.0f, 22, ""},
    };
    for (const Case& c : cases)
    {
        m_Ledger->ClearStunts();
        TurnTo(c.start);
        m_Tracker->lastAngle = c.start;
        m_Tracker->ResetRotation();
        SetContact(false);
        float angle = c.start;
        for (int i = 0; i < c.steps; ++i)
        {
            angle += c.turn;
            TurnTo(angle);
            Steps(1);
        }
        EXPECT_EQ(Pending(), c.queued) << c.start << " by " << c.turn << " x " << c.steps;
        SetContact(true);
        Steps(1);
    }
}

TEST_F(AirTimeTrackerTest, ARoofLandingQueuesTheAirTimeAndDiscardsTheJumpAfterTheGraceTime)
{
    // 1.5 s in the air, the first 20 steps turning forward from 100 to 300: a front flip pending.
    TurnTo(100.0f);
    m_Tracker->lastAngle = 100.0f;
    SetContact(false);
    for (int i = 0; i < StepsOf(1.5f); ++i)
    {
        if (i < 20)
            TurnTo(110.0f + 10.0f * i);
        Steps(1);
    }
    ASSERT_EQ(Pending(), "front 2200");

    Hit(Game::GameLayers::kLevelLayer, {Vector3{0.0f, 1.0f, 0.0f}});
    Steps(1);
    EXPECT_EQ(Pending(), "front 2200, air 1 1000");
    EXPECT_FALSE(m_Tracker->timing);
    ASSERT_GT(m_Tracker->cooldown, 0.0f);
    EXPECT_LT(m_Tracker->cooldown, m_Evaluator->airTimeCooldown);

    // No flips in the grace time: turning back 220 degrees to 80 would be a back flip.
    const int grace = static_cast<int>(std::ceil(m_Tracker->cooldown / ME::Time::get_fixedDeltaTime()));
    for (int i = 0; i < grace - 1; ++i)
    {
        TurnTo(300.0f - 20.0f * (i + 1));
        Steps(1);
    }
    EXPECT_EQ(Pending(), "front 2200, air 1 1000");
    Steps(1);
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(Committed(), "");
    EXPECT_EQ(m_Tracker->airTime, 0.0f);

    // Back on its wheels later, nothing is left to land.
    SetContact(true);
    Steps(1);
    EXPECT_EQ(Committed(), "");
}

TEST_F(AirTimeTrackerTest, OnlyUpwardContactsOfOtherObjectsCountAsATouchDown)
{
    struct Case
    {
        int32_t layer;
        std::vector<Vector3> normals;
        bool touched;
    };
    const Case cases[] = {
        {Game::GameLayers::kLevelLayer, {{0.0f, 1.0f, 0.0f}}, true},
        {Game::GameLayers::kDeckLayer, {{1.0f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.8f}}, true},
        {Game::GameLayers::kLevelLayer, {{0.0f, 0.5f, 0.866f}}, false},
        {Game::GameLayers::kLevelLayer, {{0.0f, -1.0f, 0.0f}}, false},
        {Game::GameLayers::kVehicleLayer, {{0.0f, 1.0f, 0.0f}}, false},
        {Game::GameLayers::kWheelLayer, {{0.0f, 1.0f, 0.0f}}, false},
    };
    for (const Case& c : cases)
    {
        m_Tracker->touchedGround = false;
        Hit(c.layer, c.normals);
        EXPECT_EQ(m_Tracker->touchedGround, c.touched) << c.layer << " " << c.normals.back().y;
    }
}

TEST_F(AirTimeTrackerTest, AWreckedVehicleGainsNeitherAirTimeNorFlips)
{
    m_Trigger->m_IsTriggered = true;
    TurnTo(100.0f);
    m_Tracker->lastAngle = 100.0f;
    Jump(StepsOf(2.9f), 200.0f / StepsOf(2.9f));
    EXPECT_EQ(Committed(), "");
    EXPECT_EQ(Pending(), "");
}

TEST_F(AirTimeTrackerTest, EnteringDrivingDropsTheJumpInProgress)
{
    SetContact(false);
    Steps(StepsOf(1.2f));
    m_Ledger->QueueStunt(SR::New<FrontFlipStunt>(m_Ledger->frontFlipPoints));
    SetState(Game::LevelState::Driving, Game::LevelState::Driving);
    Frames(2);
    EXPECT_TRUE(m_Tracker->jumpActive);
    EXPECT_FALSE(m_Tracker->timing);
    EXPECT_EQ(m_Tracker->airTime, 0.0f);
    EXPECT_EQ(Pending(), "");

    // The jump goes on untimed: its landing queues no air time.
    Steps(StepsOf(1.2f));
    SetContact(true);
    Steps(1);
    EXPECT_EQ(Committed(), "");
}

} // namespace
