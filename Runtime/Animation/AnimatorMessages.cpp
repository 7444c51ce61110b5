#include "Runtime/Animation/Animator.h"

// The animator's script deliveries of state-machine behaviour messages and animation events.
// Until they are wired in, nothing is delivered and the pending events are dropped.

bool SendStateMachineBehaviourMessages(Animator&, int32_t)
{
    return false;
}

void FireAnimationEvents(Animator& animator)
{
    animator.GetPendingEvents().clear();
}
