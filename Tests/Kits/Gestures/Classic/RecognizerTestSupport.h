#pragma once

#include "Kits/Gestures/Classic/GestureComponent.h"
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <string>

// What the recognizer suites share: a handler that writes one word to the trace, a mark after
// every finger update, and a fixture that makes recognizers on their own objects.
namespace classic_gesture_test
{

// Writes the word and ";" to the trace whenever the event is raised.
template <class R>
Ref<ClassicGestures::SourceEventHandler<R>> TraceWord(const char* word)
{
    return ClassicGestures::SourceEventHandler<R>::FromLambda([word](Ref<R>) {
        Trace() += word;
        Trace() += ";";
    });
}

class RecognizerTest : public ClassicGestureTest
{
protected:
    // Starts the source; the clock then stands at 1 s.
    void SetUp() override;
    // From now on every finger update ends its entry in the trace with "|"; components enabled
    // before this call write ahead of the mark.
    static void MarkPasses();

    // A component on a new object, enabled now and started by one frame (1/16 s) with no finger.
    template <class C>
    Ref<C> Make()
    {
        Ref<C> component = AddScript<C>(MakeGameObject("Recognizer"));
        Step(kShortFrame);
        return component;
    }

    // Frame lengths that keep the clock on exact times.
    static constexpr double kShortFrame = 0.0625;
    static constexpr double kLongFrame = 0.125;

    // Seconds since the last frame began, on the engine's clock.
    static float Now();

    Ref<TableSource> m_Source;
};

} // namespace classic_gesture_test
