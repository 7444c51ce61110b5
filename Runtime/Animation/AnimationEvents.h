#pragma once

// Animation events: one clip event delivered to the scripts of the game object of the component
// that plays the clip, with the legacy state or the animator's state and clip that fired it. The
// scripting layer installs the delivery; without it events are dropped. Main thread, with
// immediate destruction disabled around every script call.

#include "Runtime/Animation/AnimatorStateInfo.h"

class AnimationState;
class Component;
struct AnimationEvent;

// Calls the event's function on every script of the receiver's game object; false when the game
// object is not active in the hierarchy. legacyState, stateInfo and clipInfo may each be null.
using AnimationEventFunction = bool (*)(const AnimationEvent& event, Component& receiver, AnimationState* legacyState,
                                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
void SetAnimationEventFunction(AnimationEventFunction function);
AnimationEventFunction GetAnimationEventFunction();

// The installed delivery; false without one.
bool FireAnimationEvent(const AnimationEvent& event, Component& receiver, AnimationState* legacyState,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
