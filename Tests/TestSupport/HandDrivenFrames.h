#pragma once

#include "Platform/Host/TimeSinceStartup.h"
#include "Platform/Tween/TweenRegistry.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/TestSupport/TestHelpers.h"

// A time manager on a hand-driven clock and a delayed-call manager in their slots, and frames run
// the way the player loop runs them: the clock, the frame-start pass, each fixed step with the
// behaviours' FixedUpdate and its pass, Update and its pass, the tweens' step, LateUpdate and its
// pass, the end of the frame. For suites that run script components without the whole player.
class HandDrivenFrames
{
public:
    void Start()
    {
        TestClock::now = 10.0;
        m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
        delayed = static_cast<DelayedCallManager*>(
            ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerDelayedCallManager, delayed);
    }

    void Stop()
    {
        SetGlobalManager(kManagerDelayedCallManager, nullptr);
        DestroySingleObject(delayed);
        delayed = nullptr;
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(time);
        time = nullptr;
        Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock);
    }

    void Frame(double seconds)
    {
        TestClock::now += seconds;
        time->Update();
        delayed->RunPass(DelayedCallMode::FrameStart);
        while (time->StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            delayed->RunPass(DelayedCallMode::FixedStep);
        }
        GetBehaviourManager().Update();
        delayed->RunPass(DelayedCallMode::Frame);
        Mirel::Tween::StepTweens(time->GetDeltaTime(), static_cast<float>(time->GetUnscaledDeltaTime()));
        GetLateBehaviourManager().Update();
        delayed->RunPass(DelayedCallMode::Frame);
        delayed->RunPass(DelayedCallMode::EndOfFrame);
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;

private:
    Mirel::Host::TimeSinceStartupSource m_PreviousClock = nullptr;
};
