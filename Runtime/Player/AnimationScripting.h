#pragma once

// The scripting bridge of the animation module for state-machine behaviours.

class RuntimeCallbackRegistry;

// The animation module's side of the scripting bridge for state-machine behaviours. At start it
// enters the hooks (Runtime/Animation/StateMachineBehaviourMessages.h) into the animation slots of
// the script method table, each with its check: a hook is found in the script's own classes below
// the behaviour base, a state's hook of 3 or 4 parameters must take (Animator, AnimatorStateInfo,
// int[, AnimatorControllerPlayable]), a state machine's of 2 or 3 (Animator, int[,
// AnimatorControllerPlayable]), and one of another count is taken as found. It also installs the
// controllers' behaviour scripting (copies, readiness and hook calls, where a hook is called only
// with arguments its parameters can take). At shut-down it empties both again.
void RegisterAnimationScriptingModule(RuntimeCallbackRegistry& registry);
