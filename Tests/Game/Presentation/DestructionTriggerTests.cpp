#include "Game/Vehicles/DestructionTrigger.h"

#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

// The destruction trigger: Triggered once at once, Exploding after the delay of scaled time, and
// the explosion kept for listeners that subscribe while it is pending.
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::DestructionTrigger;
using Game::ExplosionHandler;
using SR::Ref;

Ref<ExplosionHandler> Counter(int* count)
{
    return Ref<ExplosionHandler>(ExplosionHandler::FromLambda([count]() { ++*count; }));
}

class DestructionTriggerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Trigger = AddScript<DestructionTrigger>(MakeGameObject("Car"));
        // Six frames of 1/60 s.
        m_Trigger->m_Delay = 0.1f;
        Frame();
    }

    Ref<DestructionTrigger> m_Trigger;
    int m_Triggered = 0;
    int m_Exploding = 0;
};

TEST_F(DestructionTriggerTest, RaisesTriggeredAtOnceAndExplodingAfterTheDelayOnce)
{
    m_Trigger->AddTriggeredHandler(Counter(&m_Triggered));
    m_Trigger->AddExplodingHandler(Counter(&m_Exploding));
    m_Trigger->Trigger();
    EXPECT_TRUE(m_Trigger->get_IsTriggered());
    EXPECT_EQ(m_Triggered, 1);
    Frames(3);
    EXPECT_EQ(m_Exploding, 0);
    m_Trigger->Trigger();
    Frames(6);
    EXPECT_EQ(m_Triggered, 1);
    EXPECT_EQ(m_Exploding, 1);
    Frames(12);
    EXPECT_EQ(m_Exploding, 1);
}

// Nobody listened to the explosion when the trigger was pulled; one that subscribes before the
// delay has run out still hears it.
TEST_F(DestructionTriggerTest, ExplosionReachesAHandlerThatSubscribesWhileItIsPending)
{
    m_Trigger->Trigger();
    Frames(2);
    m_Trigger->AddExplodingHandler(Counter(&m_Exploding));
    Frames(8);
    EXPECT_EQ(m_Exploding, 1);
}

TEST_F(DestructionTriggerTest, DisabledExplosionWarnsOnceAndRaisesNothing)
{
    m_Trigger->m_ExplosionDisabled = true;
    m_Trigger->AddTriggeredHandler(Counter(&m_Triggered));
    m_Trigger->AddExplodingHandler(Counter(&m_Exploding));
    TakeLog();
    m_Trigger->Trigger();
    m_Trigger->Trigger();
    Frames(12);
    EXPECT_TRUE(m_Trigger->get_IsTriggered());
    EXPECT_EQ(m_Triggered + m_Exploding, 0);
    EXPECT_EQ(CountOf(TakeLog(), DestructionTrigger::kExplosionDisabledWarning), 1);
}

// The setter is the way back: a trigger set idle again can be pulled again.
TEST_F(DestructionTriggerTest, SetterReturnsItToIdle)
{
    m_Trigger->AddTriggeredHandler(Counter(&m_Triggered));
    m_Trigger->Trigger();
    m_Trigger->set_IsTriggered(false);
    m_Trigger->Trigger();
    EXPECT_EQ(m_Triggered, 2);
}

} // namespace
