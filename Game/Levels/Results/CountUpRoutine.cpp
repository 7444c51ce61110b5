#include "Game/Levels/Results/CountUpRoutine.h"

#include <algorithm>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

int32_t CountUpRoutine::StepSize(int32_t target, int32_t steps)
{
    const int32_t step = steps == 0 ? 0 : target / steps;
    // A negative step (a negative step count) would count away from the target for ever.
    return step <= 0 ? target : step;
}

bool CountUpRoutine::MoveNext()
{
    if (current >= target)
        return false;
    // Taken from the distance left so that a target near the integer limit cannot overflow.
    current += std::min(StepSize(target, steps), target - current);
    if (!setter.IsNull())
        setter->Invoke(current);
    if (!owner.IsNull())
        owner->NotifyChanged();
    wait = Ref<System::Object>(SR::New<UnscaledWait>(delay));
    return true;
}

} // namespace Game
