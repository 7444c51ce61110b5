#include "Game/Levels/Scene/PeriodicHingeMotor.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

// A barrier on a hinge joint whose motor the scene set up (force 50, free spin on), in a physics
// world without gravity.
class PeriodicHingeMotorTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
        m_Object = MakeGameObject("Barrier");
        m_Object->AddComponent<ME::Rigidbody>()->set_useGravity(false);
        m_Joint = m_Object->AddComponent<ME::HingeJoint>();
        ME::JointMotor motor = m_Joint->get_motor();
        motor.m_Force = 50.0f;
        motor.m_FreeSpin = 1;
        m_Joint->set_motor(motor);
    }

    void TearDown() override
    {
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    struct Reversal
    {
        double at;
        float velocity;
    };

    // Every change of the motor's target velocity over the seconds from the motor's first frame.
    std::vector<Reversal> Run(const Ref<Game::PeriodicHingeMotor>& motor, double seconds)
    {
        std::vector<Reversal> reversals;
        Frame();
        const double started = m_Time->GetDynamicTime().time;
        float last = 0.0f;
        while (m_Time->GetDynamicTime().time - started < seconds)
        {
            const ME::JointMotor now = m_Joint->get_motor();
            if (now.m_TargetVelocity != last)
            {
                last = now.m_TargetVelocity;
                reversals.push_back({m_Time->GetDynamicTime().time - started, last});
            }
            EXPECT_EQ(now.m_Force, 50.0f);
            EXPECT_EQ(now.m_FreeSpin, 1);
            Frame();
        }
        EXPECT_EQ(motor->joint.Get(), m_Joint.Get());
        return reversals;
    }

    framework_test::PhysicsWorld m_World;
    Ref<ME::GameObject> m_Object;
    Ref<ME::HingeJoint> m_Joint;
};

TEST_F(PeriodicHingeMotorTest, TheMotorReversesEveryIntervalAndKeepsItsOtherSettings)
{
    struct Case
    {
        float interval, speed;
    };
    for (const Case& c : {Case{2.0f, 200.0f}, Case{0.5f, -30.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.speed << " every " << c.interval);
        Ref<Game::PeriodicHingeMotor> motor = AddScript<Game::PeriodicHingeMotor>(m_Object);
        motor->interval = c.interval;
        motor->speed = c.speed;
        const std::vector<Reversal> reversals = Run(motor, 2.0 * c.interval + 0.1);
        // +speed from the start (the first call comes with the start, at once), then -speed and
        // +speed one interval apart.
        ASSERT_EQ(reversals.size(), 3u);
        for (size_t i = 0; i < reversals.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(reversals[i].velocity, i % 2 == 0 ? c.speed : -c.speed);
            EXPECT_NEAR(reversals[i].at, double(c.interval) * double(i), framework_test::FrameworkTest::kFrameTime + 1e-6);
        }
        ME::Object::DestroyImmediate(Ref<ME::Object>(motor.Get()), false);
        ME::JointMotor rest = m_Joint->get_motor();
        rest.set_targetVelocity(0.0f);
        m_Joint->set_motor(rest);
    }
    EXPECT_EQ(TakeLog(), "");
}

// A joint that breaks away leaves the motor alternating its sign with nothing to drive.
TEST_F(PeriodicHingeMotorTest, ADestroyedJointIsLeftAloneAndTheSignStillAlternates)
{
    Ref<Game::PeriodicHingeMotor> motor = AddScript<Game::PeriodicHingeMotor>(m_Object);
    Frames(2);
    ASSERT_EQ(motor->direction, -1);
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Joint.Get()), false);
    for (int i = 0; i < 130; ++i)
        Frame();
    EXPECT_EQ(motor->direction, 1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
