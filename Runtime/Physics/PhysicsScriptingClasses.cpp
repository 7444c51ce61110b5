/*
 * Looks up the managed classes by name and keeps them in one shared ScriptingClassTable; the four
 * public functions forward to it, so that building, rebuilding and releasing act on the same
 * storage.
 */
#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

// Assigns every entry on each fill, a failed lookup included, so a rebuild leaves no class pointer
// from the previous fill behind.
void FillTable(PhysicsScriptingClasses& table)
{
    table.clothSphereColliderPair = FindScriptingClass(kEngineAssembly, kEngineNamespace, "ClothSphereColliderPair");
    table.collision = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "Collision");
    table.contactPoint = FindScriptingClass(kEngineAssembly, kEngineNamespace, "ContactPoint");
    table.controllerColliderHit = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "ControllerColliderHit");
    table.raycastHit = FindScriptingClass(kEngineAssembly, kEngineNamespace, "RaycastHit");
}

using Storage = ScriptingClassTable<PhysicsScriptingClasses, &FillTable>;
} // namespace

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    return Storage::Get();
}

const PhysicsScriptingClasses* GetPhysicsScriptingClassesIfBuilt()
{
    return Storage::IfBuilt();
}

void RebuildPhysicsScriptingClasses()
{
    Storage::Rebuild();
}

void ReleasePhysicsScriptingClasses()
{
    Storage::Release();
}
