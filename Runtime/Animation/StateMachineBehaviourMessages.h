#pragma once

// The hooks of state-machine scripts that the animation module calls by name, in the order of the
// script method table's animation slots (from kScriptFirstAnimationSlot on). The animation module
// enters them when it starts (Runtime/Player/AnimationScripting).
inline constexpr const char* kStateMachineBehaviourMessages[] = {
    "OnStateEnter",  "OnStateExit",         "OnStateUpdate",      "OnStateMove",
    "OnStateIK",     "OnStateMachineEnter", "OnStateMachineExit",
};
inline constexpr int kStateMachineBehaviourMessageCount =
    int(sizeof(kStateMachineBehaviourMessages) / sizeof(kStateMachineBehaviourMessages[0]));
