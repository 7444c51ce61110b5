#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

PhysicsScriptingClasses* s_Table = nullptr;
bool s_PairRegistered = false;

void BuildTable()
{
    PhysicsScriptingClasses* table = MIREL_NEW(PhysicsScriptingClasses, kMemScriptManager);
    table->clothSphereColliderPair = FindScriptingClass(kEngineAssembly, kEngineNamespace, "ClothSphereColliderPair");
    table->collision = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "Collision");
    table->contactPoint = FindScriptingClass(kEngineAssembly, kEngineNamespace, "ContactPoint");
    table->controllerColliderHit = RequireScriptingClass(kEngineAssembly, kEngineNamespace, "ControllerColliderHit");
    table->raycastHit = FindScriptingClass(kEngineAssembly, kEngineNamespace, "RaycastHit");
    s_Table = table;
}
} // namespace

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    if (s_Table == nullptr)
    {
        // Registered once: the manager keeps a fixed number of pairs, and a rebuilt table is still
        // this table's business.
        if (!s_PairRegistered)
        {
            s_PairRegistered = true;
            RegisterCallbackPair(&RebuildPhysicsScriptingClasses, &ReleasePhysicsScriptingClasses);
        }
        BuildTable();
    }
    return *s_Table;
}

const PhysicsScriptingClasses* GetPhysicsScriptingClassesIfBuilt()
{
    return s_Table;
}

void RebuildPhysicsScriptingClasses()
{
    ReleasePhysicsScriptingClasses();
    BuildTable();
}

void ReleasePhysicsScriptingClasses()
{
    PhysicsScriptingClasses* table = s_Table;
    s_Table = nullptr;
    MIREL_DELETE(table, kMemScriptManager);
}
