/*
 * Provides the scripting helpers of this folder as inline functions over the runtime layer. Most
 * only forward a query about a class or method. The rest build on those forwards: one searches a
 * class and its bases for a method, one maps a managed class to an engine class id by climbing the
 * same chain of bases, and one invokes a method and logs a thrown exception. No state is kept
 * here, and the classes and methods passed around remain the runtime's.
 */
#pragma once

// LOCAL SHIM, removed once the scripting operations of the bridge core are merged: the few
// scripting operations this folder uses, forwarded straight to the runtime layer.
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstring>
#include <vector>

using Mirel::ScriptRuntime::AssemblyImage;
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::RuntimeClass;
using Mirel::ScriptRuntime::RuntimeType;

// The forwarders hand their pointers on without testing them; only ScriptingClassIsSubclassOf and
// ScriptingClassFromType answer a null argument themselves, with false and null.
inline const char* ScriptingClassGetName(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetName(c); }
inline const char* ScriptingClassGetNamespace(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetNamespace(c); }
inline const char* ScriptingClassGetAssemblyName(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetAssemblyName(c); }
inline RuntimeClass* ScriptingClassGetParent(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetParent(c); }
inline RuntimeClass* ScriptingClassGetDeclaringClass(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetDeclaringClass(c); }
inline AssemblyImage* ScriptingClassGetImage(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassGetImage(c); }
inline bool ScriptingClassIsAbstract(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassIsAbstract(c); }
inline bool ScriptingClassIsInterface(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassIsInterface(c); }
inline bool ScriptingClassIsGeneric(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassIsGeneric(c); }
inline bool ScriptingClassHasGenericParameters(const RuntimeClass* c) { return Mirel::ScriptRuntime::RuntimeApiClassHasGenericParameters(c); }
inline bool ScriptingClassIsSubclassOf(const RuntimeClass* c, const RuntimeClass* base)
{
    return c != nullptr && base != nullptr && Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(c, base, true);
}
inline bool ScriptingClassHasAttribute(const RuntimeClass* c, const RuntimeClass* a) { return Mirel::ScriptRuntime::RuntimeApiClassHasAttribute(c, a); }
inline void ScriptingClassGetMethods(const RuntimeClass* c, std::vector<MethodRecord*>& out) { Mirel::ScriptRuntime::RuntimeApiClassGetMethods(c, out); }
inline RuntimeClass* ScriptingClassFromType(const RuntimeType* t) { return t ? Mirel::ScriptRuntime::RuntimeApiTypeGetClass(t) : nullptr; }
inline RuntimeClass* ScriptingClassArrayOf(RuntimeClass* element, int rank) { return Mirel::ScriptRuntime::RuntimeApiClassGetArrayClass(element, rank); }

inline const char* ScriptingMethodGetName(const MethodRecord* m) { return Mirel::ScriptRuntime::RuntimeApiMethodGetName(m); }
inline int ScriptingMethodGetParameterCount(const MethodRecord* m) { return Mirel::ScriptRuntime::RuntimeApiMethodGetParameterCount(m); }
// The index is not checked here; callers keep it from 0 up to, but not including,
// ScriptingMethodGetParameterCount.
inline RuntimeType* ScriptingMethodGetParameterType(const MethodRecord* m, int i) { return Mirel::ScriptRuntime::RuntimeApiMethodGetParameterType(m, i); }
inline RuntimeType* ScriptingMethodGetReturnType(const MethodRecord* m) { return Mirel::ScriptRuntime::RuntimeApiMethodGetReturnType(m); }
inline bool ScriptingMethodIsInstance(const MethodRecord* m) { return Mirel::ScriptRuntime::RuntimeApiMethodIsInstance(m); }
inline bool ScriptingMethodHasAttribute(const MethodRecord* m, const RuntimeClass* a) { return Mirel::ScriptRuntime::RuntimeApiMethodHasAttribute(m, a); }

// The first method of that name in the class, else in its bases; any parameter count.
inline MethodRecord* FindMethodByName(const RuntimeClass* c, const char* name, int parameterCount, int flags)
{
    // Starting at the class itself makes an override win over the method it replaces. The
    // parameter count is passed to the lookup at every level, and a null class gives null at once.
    for (; c != nullptr; c = ScriptingClassGetParent(c))
    {
        if (MethodRecord* m = Mirel::ScriptRuntime::RuntimeApiClassGetMethodFromName(c, name, parameterCount))
            return m;
        // Bit 8 limits the search to the class given: flags of 8 or 12 stop after the first miss,
        // while 0 or 7 go on to the parent.
        if ((flags & 8) != 0)
            return nullptr;
    }
    return nullptr;
}

#include "Runtime/BaseClasses/ClassRegistry.h"

// The engine class id a managed class stands for, walking up its bases; -1 outside the engine's
// object hierarchy.
inline int FindEngineClassIdByClassName(const RuntimeClass* klass, const RuntimeClass* engineObject,
                                        const RuntimeClass* monoBehaviour, const RuntimeClass* scriptableObject)
{
    for (const RuntimeClass* c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        // Tested again at each step, so the walk ends with -1 as soon as it climbs out of the
        // engine's hierarchy. Without an engineObject to compare with, the answer is -1 straight
        // away.
        if (engineObject == nullptr || !ScriptingClassIsSubclassOf(c, engineObject))
            return -1;
        const char* name = ScriptingClassGetName(c);
        // ScriptableObject is looked up under the name MonoBehaviour and so shares its id. The
        // namespace is compared too, so that a class of the same name elsewhere is not renamed.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptingClassGetNamespace(c), "MirelEngine") == 0)
            name = "MonoBehaviour";
        const int id = ClassNameToId(name);
        // A class counts as a script if it descends from either script base; the two may be null
        // and are then ignored.
        const bool isScript = (monoBehaviour && ScriptingClassIsSubclassOf(c, monoBehaviour)) ||
                              (scriptableObject && ScriptingClassIsSubclassOf(c, scriptableObject));
        // The name alone is not enough: the managed class and the id found must agree on being a
        // script. A script component that a user names Texture2D finds the native texture's id,
        // but that id does not derive from 114, so the walk moves on to its base instead of
        // returning a texture id.
        if (id >= 0 && isScript == IsDerivedFrom(id, 114))
            return id;
    }
    return -1;
}

#include "Runtime/Player/Log.h"

#include <string>

// Stand-ins of the bridge core's registration list and log hook until its merge.
inline void RegisterAllInternalCalls() {}
// Writes nothing: both strings and the int keep what the caller put in them.
inline void ExtractStackTraceForLog(const char*, std::string&, std::string&, int, std::string&, int*, uint32_t, int) {}

// Calls a method with no target and no arguments; a managed exception is logged and dropped.
inline void InvokeWithoutArgumentsLogged(MethodRecord* method)
{
    // Starts as null because a value set by the invoke is the only sign of a throw. The caller
    // isn't told: it goes on the same way whether the method finished or threw.
    System::Object* exception = nullptr;
    Mirel::ScriptRuntime::RuntimeApiInvokeMethod(method, nullptr, nullptr, &exception);
    if (exception != nullptr)
        LogMessage("A script method threw an exception", 0, "currently not available on quadrel", -1, 0x20104, 0, 0, 0);
}
