/*
 * Resolves managed classes and methods by name and walks class parent chains. The name lookups go
 * through FindClassInAssemblies and, for methods, FindMethodByName; the logging variants still
 * return null after their error entry, so a caller has to test the result either way. Nothing is
 * cached here, so each call repeats its search. The engine class id lookup also depends on the
 * common scripting classes and answers -1 while their object class is null.
 */
#include "Runtime/Mono/ScriptingLookups.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/CommonScriptingClasses.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

// Passing null for a %s is undefined behaviour, so absent names print as empty text.
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}
} // namespace

RuntimeClass* FindScriptingClass(const char*, const char* nameSpace, const char* name)
{
    return FindClassInAssemblies(nameSpace, name);
}

RuntimeClass* RequireScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    RuntimeClass* klass = FindClassInAssemblies(nameSpace, name);
    if (klass == nullptr)
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "Unable to find type [%s]%s.%s", OrEmpty(assemblyName),
                      OrEmpty(nameSpace), OrEmpty(name));
        LogMessage(message, 0, "", 42, kLogError, 0, 0, 0);
    }
    return klass;
}

MethodRecord* TryFindScriptingMethod(const char*, const char* nameSpace, const char* className,
                                     const char* methodName)
{
    RuntimeClass* klass = FindClassInAssemblies(nameSpace, className);
    if (klass == nullptr)
        return nullptr;
    return FindMethodByName(klass, methodName, -1, 0);
}

MethodRecord* FindScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName)
{
    // A missing class and a missing method both arrive here as null, so the message names both
    // without telling which one failed.
    MethodRecord* method = TryFindScriptingMethod(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "Unable to find method %s in [%s]%s.%s", OrEmpty(methodName),
                      OrEmpty(assemblyName), OrEmpty(nameSpace), OrEmpty(className));
        LogMessage(message, 0, "", 28, kLogError, 0, 0, 0);
    }
    return method;
}

MethodRecord* FindMethodInClassHierarchy(const RuntimeClass* klass, const char* name, int flags)
{
    // FindMethodByName already walks the bases unless bit 3 keeps it to the class.
    if (klass == nullptr)
        return nullptr;
    return FindMethodByName(klass, name, -1, flags);
}

MethodRecord* FindMethodOverrideBelow(const char* name, const RuntimeClass* klass, const RuntimeClass* stopClass)
{
    for (const RuntimeClass* c = klass; c != nullptr && c != stopClass; c = ScriptingClassGetParent(c))
    {
        // The class-only flag keeps each search from running on into the bases, past stopClass.
        // With C deriving from B and B from A, and A as the stop, a method declared only in A
        // gives null.
        if (MethodRecord* method = FindMethodByName(c, name, -1, kFindMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

RuntimeClass* GetFirstNonGenericClass(RuntimeClass* klass, const RuntimeClass* stopClass)
{
    while (klass != nullptr && klass != stopClass && ScriptingClassIsGeneric(klass))
    {
        RuntimeClass* parent = ScriptingClassGetParent(klass);
        // A generic class without a parent is returned itself, so the result is null only for a
        // null klass.
        if (parent == nullptr)
            break;
        klass = parent;
    }
    return klass;
}

ClassID FindEngineClassIdByClassName(const RuntimeClass* klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.object == nullptr)
        return -1;
    for (const RuntimeClass* c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        if (!ScriptingClassIsDerivedFrom(c, common.object))
            return -1;
        const char* name = ScriptingClassGetName(c);
        // ScriptableObject has its name swapped so that its subclasses resolve to the same id as
        // script components.
        if (c == common.scriptableObject ||
            (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptingClassGetNamespace(c), "MirelEngine") == 0))
            name = "MonoBehaviour";
        const ClassID id = ClassNameToId(name);
        if (id >= 0 && FindClassRecord(id) != nullptr)
        {
            const bool scriptClass = (common.monoBehaviour && ScriptingClassIsDerivedFrom(c, common.monoBehaviour)) ||
                                     (common.scriptableObject && ScriptingClassIsDerivedFrom(c, common.scriptableObject));
            const bool scriptEngineClass = IsDerivedFrom(id, kMonoBehaviourClassID);
            // Both sides must agree on being a script. A script named Camera finds the Camera id,
            // but true against false rejects it; the walk goes on to MonoBehaviour, where both are
            // true.
            if (scriptClass == scriptEngineClass)
                return id;
        }
    }
    return -1;
}
