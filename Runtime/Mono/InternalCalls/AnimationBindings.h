#pragma once

// The internal calls of the managed legacy Animation and AnimationState classes
// ("MirelEngine.Animation::...", "MirelEngine.AnimationState::..."), and the two services the
// legacy states take from the scripting layer: the twins of states (pointer holders of the managed
// AnimationState, kept by a strong handle and cleared when the state goes) and the firing of clip
// events on the scripts of the component's game object. A state twin whose state is gone raises
// NullReferenceException with "GetRef".
void RegisterAnimationBindings();

class Animation;
class AnimationState;
struct AnimationEvent;

// Calls the event's function on every script component of the receiver's game object while it is
// active: with no argument, or with one taken from the event by the parameter's type (float, int,
// enum, string, object reference); a method with more parameters logs an error.
void FireAnimationEventOnScripts(const AnimationEvent& event, Animation& receiver, AnimationState* state);
