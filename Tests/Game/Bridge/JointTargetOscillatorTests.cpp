#include "Game/Bridge/JointTargetOscillator.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

// A body on a configurable joint with the oscillator beside it, in a physics world without
// gravity; the joint's target is read on its native side, where the oscillator's sets land.
class JointTargetOscillatorTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
    }

    void TearDown() override
    {
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    struct Switch
    {
        double at;
        float y;
    };

    // Every change of the joint's target over the seconds after the oscillator was added, at the
    // time since its first frame.
    std::vector<Switch> Run(float amplitude, float interval, double seconds)
    {
        Ref<ME::GameObject> object = MakeGameObject("Barrier");
        object->AddComponent<ME::Rigidbody>()->set_useGravity(false);
        Ref<ME::ConfigurableJoint> joint = object->AddComponent<ME::ConfigurableJoint>();
        auto& native = *static_cast<Mirel::ConfigurableJoint*>(static_cast<::Object*>(joint->EngineObjectGetNativePointer()));
        Ref<Game::JointTargetOscillator> oscillator = AddScript<Game::JointTargetOscillator>(object);
        oscillator->amplitude = amplitude;
        oscillator->interval = interval;

        std::vector<Switch> switches;
        Frame();
        const double started = m_Time->GetDynamicTime().time;
        float last = native.GetTargetPosition().y;
        switches.push_back({0.0, last});
        while (m_Time->GetDynamicTime().time - started < seconds)
        {
            Frame();
            EXPECT_EQ(native.GetTargetPosition().x, 0.0f);
            EXPECT_EQ(native.GetTargetPosition().z, 0.0f);
            if (native.GetTargetPosition().y != last)
            {
                last = native.GetTargetPosition().y;
                switches.push_back({m_Time->GetDynamicTime().time - started, last});
            }
        }
        EXPECT_EQ(oscillator->joint.Get(), joint.Get());
        return switches;
    }

    framework_test::PhysicsWorld m_World;
};

TEST_F(JointTargetOscillatorTest, TheTargetAlternatesAboveAndBelowTheAnchorEveryInterval)
{
    struct Case
    {
        float amplitude, interval;
    };
    // The defaults; a negative amplitude swaps the two targets; a shorter interval.
    for (const Case& c : {Case{10.0f, 2.0f}, Case{-10.0f, 2.0f}, Case{3.0f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message() << c.amplitude << " every " << c.interval);
        const std::vector<Switch> switches = Run(c.amplitude, c.interval, 3.0 * c.interval + 0.1);
        // Set at once on the first frame, then each switch in the first frame at or after one
        // interval from the one before (each wait starts where the last one ended).
        ASSERT_EQ(switches.size(), 4u);
        EXPECT_EQ(switches[0].y, c.amplitude);
        for (size_t i = 1; i < switches.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(switches[i].y, i % 2 == 0 ? c.amplitude : -c.amplitude);
            const double gap = switches[i].at - switches[i - 1].at;
            EXPECT_GE(gap, double(c.interval) - 1e-6);
            EXPECT_LT(gap, double(c.interval) + framework_test::FrameworkTest::kFrameTime + 1e-6);
        }
    }
    EXPECT_EQ(TakeLog(), "");
}

// A joint that breaks away leaves the oscillator switching its side without a target to set.
TEST_F(JointTargetOscillatorTest, ADestroyedJointIsLeftAloneAndTheSidesStillAlternate)
{
    Ref<ME::GameObject> object = MakeGameObject("Barrier");
    object->AddComponent<ME::Rigidbody>()->set_useGravity(false);
    Ref<ME::ConfigurableJoint> joint = object->AddComponent<ME::ConfigurableJoint>();
    Ref<Game::JointTargetOscillator> oscillator = AddScript<Game::JointTargetOscillator>(object);
    Frame();
    ME::Object::DestroyImmediate(Ref<ME::Object>(joint.Get()), false);
    for (int i = 0; i < 130; ++i)
        Frame();
    EXPECT_EQ(oscillator->direction, -1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
