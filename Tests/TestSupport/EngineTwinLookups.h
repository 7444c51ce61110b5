#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// The scripting manager's class lookups for processes that open the real "MirelEngine.dll"
// without a script manager (test suites, benchmarks, fuzz targets): an engine object's twin is of
// the assembly's class of the same name as its engine class, or of its nearest base's;
// MirelEngine.Object for classes the assembly does not have. Install with
// SetScriptingManagerLookups(&kEngineTwinLookups) once the assembly is open.
namespace test_support
{
inline RuntimeClass* EngineTwinClassNamed(const char* name)
{
    namespace SR = Mirel::ScriptRuntime;
    RuntimeClass* engineObject = MirelEngine::Object::StaticClass();
    RuntimeClass* klass =
        name != nullptr ? SR::RuntimeApiFindClass(SR::RuntimeApiClassGetImage(engineObject), "MirelEngine", name) : nullptr;
    return klass != nullptr && SR::RuntimeApiClassIsSubclassOf(klass, engineObject, false) ? klass : nullptr;
}

inline RuntimeClass* EngineTwinClassForId(ClassID classID)
{
    for (ClassID id = classID; id > 0 && FindClassRecord(id) != nullptr; id = GetSuperClassId(id))
    {
        if (RuntimeClass* klass = EngineTwinClassNamed(ClassIdToName(id)))
            return klass;
    }
    return MirelEngine::Object::StaticClass();
}

inline int32_t EngineClassIdForTwinClass(const RuntimeClass* klass)
{
    if (klass == MirelEngine::Object::StaticClass())
        return 0;
    const char* name = Mirel::ScriptRuntime::RuntimeApiClassGetName(klass);
    return EngineTwinClassNamed(name) == klass ? ClassNameToId(name) : -1;
}

inline const ScriptingManagerLookups kEngineTwinLookups = {nullptr, nullptr, &EngineTwinClassForId,
                                                           &EngineClassIdForTwinClass};
} // namespace test_support
