/*
 * Keeps one table of the managed animation classes and hands it out through free functions that
 * forward to a storage template. FillTable is given to that template as an argument and does the
 * lookups, so the functions here hold no state of their own and all act on the same table.
 */
#include "Runtime/Mono/Subsystems/AnimationScriptingClasses.h"

#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";
constexpr const char* kDirectorNamespace = "MirelEngine.Experimental.Director";

// Both kinds of lookup can leave an entry null. A class added here needs its field in the struct
// too, and the Require or Find form according to whether its absence deserves a log line.
void FillTable(AnimationScriptingClasses& table)
{
    table.animationEvent = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "AnimationEvent");
    table.animationState = FindScriptingClass(kEngineAssembly, kEngineNamespace, "AnimationState");
    table.animator = FindScriptingClass(kEngineAssembly, kEngineNamespace, "Animator");
    table.animatorClipInfo = FindScriptingClass(kEngineAssembly, kEngineNamespace, "AnimatorClipInfo");
    table.animatorStateInfo = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "AnimatorStateInfo");
    table.animatorTransitionInfo = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "AnimatorTransitionInfo");
    table.animatorControllerPlayable =
        FindScriptingClass(kEngineAssembly, kDirectorNamespace, "AnimatorControllerPlayable");
    table.humanBone = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "HumanBone");
    table.skeletonBone = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "SkeletonBone");
}

using Storage = ScriptingClassTable<AnimationScriptingClasses, &FillTable>;
} // namespace

const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    return Storage::Get();
}

const AnimationScriptingClasses* GetAnimationScriptingClassesIfBuilt()
{
    return Storage::IfBuilt();
}

void RebuildAnimationScriptingClasses()
{
    Storage::Rebuild();
}

void ReleaseAnimationScriptingClasses()
{
    Storage::Release();
}
