/*
 * Builds, publishes and frees the one table of handles that the entry list describes. BuildTable
 * expands the list into a LookUp call per entry: the member's pointer type picks the class or
 * method overload, and the requirement picks the lookup function. The table stays in s_Table until
 * a release or rebuild deletes it.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
enum EntryRequirement
{
    kRequired,
    kOptional,
};

constexpr const char* kEngineAssembly = "MirelEngine.dll";

using common_scripting_detail::s_Table;

// Overload for class entries; the unnamed parameter takes the list's null method name.
void LookUp(RuntimeClass*& entry, const char* nameSpace, const char* className, const char*, EntryRequirement requirement)
{
    entry = requirement == kRequired ? RequireScriptingClass(kEngineAssembly, nameSpace, className)
                                     : FindScriptingClass(kEngineAssembly, nameSpace, className);
}

// Overload for methods. Mind the names: the Find function serves required entries here, but
// optional ones in the class overload.
void LookUp(MethodRecord*& entry, const char* nameSpace, const char* className, const char* methodName,
            EntryRequirement requirement)
{
    entry = requirement == kRequired ? FindScriptingMethod(kEngineAssembly, nameSpace, className, methodName)
                                     : TryFindScriptingMethod(kEngineAssembly, nameSpace, className, methodName);
}

CommonScriptingClasses& BuildTable()
{
    CommonScriptingClasses* table = MIREL_NEW(CommonScriptingClasses, kMemScriptManager);
    // Published before the lookups, so that a lookup that itself asks for the table gets this one.
    s_Table = table;
#define MIREL_COMMON_LOOK_UP(member, kind, nameSpace, className, methodName, requirement) \
    LookUp(table->member, nameSpace, className, methodName, requirement);
    MIREL_COMMON_SCRIPTING_ENTRIES(MIREL_COMMON_LOOK_UP)
#undef MIREL_COMMON_LOOK_UP
    return *table;
}
} // namespace

CommonScriptingClasses* common_scripting_detail::s_Table = nullptr;

const CommonScriptingClasses& common_scripting_detail::BuildCommonScriptingClasses()
{
    return BuildTable();
}

const CommonScriptingClasses* GetCommonScriptingClassesIfBuilt()
{
    return s_Table;
}

void RebuildCommonScriptingClasses()
{
    // BuildTable replaces s_Table without freeing what it held, so the release comes first.
    ReleaseCommonScriptingClasses();
    BuildTable();
}

void ReleaseCommonScriptingClasses()
{
    CommonScriptingClasses* table = s_Table;
    s_Table = nullptr;
    MIREL_DELETE(table, kMemScriptManager);
}
