#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// The managed classes of "MirelEngine.dll" that native animation code makes values of or checks
// script signatures against: events, legacy states, animators, their state, clip and transition
// records, the controller playable and the skeleton's bone records. Looked up once by name, in
// this order; built on first use, which also registers the rebuild and the release with the script
// manager, so that the table follows the managed code when it is reloaded (a class handle cached
// anywhere else goes stale then). A required class that is missing is logged when the table is
// built; every entry may be null and every user checks. Main thread.
struct AnimationScriptingClasses
{
    RuntimeClass* animationEvent = nullptr;         // required
    RuntimeClass* animationState = nullptr;         // optional
    RuntimeClass* animator = nullptr;               // optional
    RuntimeClass* animatorClipInfo = nullptr;       // optional
    RuntimeClass* animatorStateInfo = nullptr;      // required
    RuntimeClass* animatorTransitionInfo = nullptr; // required
    // In "MirelEngine.Experimental.Director".
    RuntimeClass* animatorControllerPlayable = nullptr; // optional
    RuntimeClass* humanBone = nullptr;                  // required
    RuntimeClass* skeletonBone = nullptr;               // required
};

const AnimationScriptingClasses& GetAnimationScriptingClasses();
// Null until the table is built, and again once it is released.
const AnimationScriptingClasses* GetAnimationScriptingClassesIfBuilt();

// The pair registered with the script manager: the rebuild at the start of every fill of its core
// class cache, the release when the scripting domain goes.
void RebuildAnimationScriptingClasses();
void ReleaseAnimationScriptingClasses();
