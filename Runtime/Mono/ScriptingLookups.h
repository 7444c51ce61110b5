#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// Finding managed classes and methods by name, once, at start or on first use; never per frame.
// The assembly name of these lookups is reported in messages but takes no part in the search:
// every class is searched through the script manager's assemblies (FindClassInAssemblies).

// Quiet: null when the class is missing.
RuntimeClass* FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
// Logs "Unable to find type [%s]%s.%s" when the class is missing.
RuntimeClass* RequireScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
// The class, then FindMethodByName with any parameter count and no flags. Logs "Unable to find
// method %s in [%s]%s.%s" when either is missing.
MethodRecord* FindScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName);
// The same without a message.
MethodRecord* TryFindScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                     const char* methodName);

// FindMethodByName with any parameter count, then (unless flag bit 3 is set) the same in each base
// class; null for a null class. Script components find their messages with kFindMethodInstanceOnly.
MethodRecord* FindMethodInClassHierarchy(const RuntimeClass* klass, const char* name, int flags);
// The class, then each base in turn, each searched alone; stops before the stop class.
MethodRecord* FindMethodOverrideBelow(const char* name, const RuntimeClass* klass, const RuntimeClass* stopClass);
// Walks up while the class is generic and is not the stop class.
RuntimeClass* GetFirstNonGenericClass(RuntimeClass* klass, const RuntimeClass* stopClass);

// The engine class id a managed class stands for, going up its base chain: a script class gives
// 114, a managed Camera the id of Camera; -1 for a class outside the engine's object hierarchy. A
// script class named like an engine class does not take that class's id.
ClassID FindEngineClassIdByClassName(const RuntimeClass* klass);
