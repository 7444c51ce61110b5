#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include "ScriptAPI/Core/Time.h"

namespace classic_gesture_test
{

void RecognizerTest::SetUp()
{
    ClassicGestureTest::SetUp();
    m_Source = MakeSource();
    // Past the clock's start-up step to a whole second, so that frames of binary fractions land on
    // exact times and the thresholds compare as written.
    while (Now() < 0.75f)
        Step(0.25);
    Step(1.0 - static_cast<double>(Now()));
}

void RecognizerTest::MarkPasses()
{
    ClassicGestures::ZavodeRereriva::add_OnFingersUpdated(
        ClassicGestures::FingersUpdatedEventHandler::FromLambda([] { Trace() += "|"; }));
}

float RecognizerTest::Now()
{
    return MirelEngine::Time::get_time();
}

} // namespace classic_gesture_test
