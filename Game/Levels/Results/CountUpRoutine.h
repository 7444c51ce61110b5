#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Flow/UnscaledWait.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Counts a figure up to its target in even steps: each step hands the setter the next value, tells
// the owner's listeners and waits the delay in unscaled seconds. The step is the target divided by
// the step count (truncated; the whole target when that gives 0), and the last step lands on the
// target exactly; a target of 0 or less calls nothing. Yielded from a routine, which walks it and
// its waits in place. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using FigureSetter = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

class CountUpRoutine final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CountUpRoutine, System::Object, "Game", "CountUpRoutine")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    CountUpRoutine() = default;
    CountUpRoutine(int32_t targetValue, int32_t stepCount, Ref<FigureSetter> figureSetter, float stepDelay,
                   Ref<Tarnwell::InjectableBehaviour> notified)
        : target(targetValue), steps(stepCount), setter(figureSetter), delay(stepDelay), owner(notified)
    {
    }

    MIREL_FIELD(int32_t, target) = 0;
    MIREL_FIELD(int32_t, steps) = 0;
    MIREL_FIELD(Ref<FigureSetter>, setter);
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD(Ref<Tarnwell::InjectableBehaviour>, owner);
    // The value last handed to the setter.
    MIREL_FIELD(int32_t, current) = 0;
    MIREL_FIELD_F(Ref<System::Object>, wait, Mirel::ScriptRuntime::kFieldPrivate);

    // The step size: target / steps toward zero (0 for no steps), the target itself for 0 or below.
    static int32_t StepSize(int32_t target, int32_t steps);
    MIREL_METHOD(StepSize)

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return wait; }
    void Reset() override { current = 0; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

} // namespace Game
