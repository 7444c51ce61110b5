#pragma once

// The internal calls of the managed legacy Animation and AnimationState classes
// ("MirelEngine.Animation::...", "MirelEngine.AnimationState::..."), and the two services the
// legacy states take from the scripting layer: the twins of states (pointer holders of the managed
// AnimationState, kept by a strong handle and cleared when the state goes) and the firing of clip
// events on the scripts of the component's game object, which animators use too. A state twin
// whose state is gone raises NullReferenceException with "GetRef".
void RegisterAnimationBindings();

class AnimationState;
class Component;
struct AnimationEvent;
struct AnimatorClipInfo;
struct AnimatorStateInfo;

// Calls the event's function on every script of the receiver's game object while it is active in
// the hierarchy (false when it is not): with no argument, or with the one the parameter's type
// takes (float, int, string, enum, an engine object whose class fits, or a new AnimationEvent
// telling the legacy state or the animator's state and clip that fired it). A function of another
// parameter type or of more parameters is not called and logs an error for its script. Each call
// refuses immediate destruction; a handler that destroys the receiver or its game object ends the
// delivery.
bool FireAnimationEventOnScripts(const AnimationEvent& event, Component& receiver, AnimationState* legacyState,
                                 const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
