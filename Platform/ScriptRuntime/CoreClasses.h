#pragma once

#include "Platform/ScriptRuntime/RuntimeTypes.h"

// The classes of the core library that the runtime itself needs, filled when the runtime starts.
namespace Mirel::ScriptRuntime
{

struct CoreClasses
{
    AssemblyImage* coreImage = nullptr;
    AssemblyImage* engineImage = nullptr;
    RuntimeClass* object = nullptr;
    RuntimeClass* valueType = nullptr;
    RuntimeClass* enumClass = nullptr;
    RuntimeClass* voidClass = nullptr;
    RuntimeClass* boolean = nullptr;
    RuntimeClass* charClass = nullptr;
    RuntimeClass* sbyte = nullptr;
    RuntimeClass* byte = nullptr;
    RuntimeClass* int16 = nullptr;
    RuntimeClass* uint16 = nullptr;
    RuntimeClass* int32 = nullptr;
    RuntimeClass* uint32 = nullptr;
    RuntimeClass* int64 = nullptr;
    RuntimeClass* uint64 = nullptr;
    RuntimeClass* single = nullptr;
    RuntimeClass* doubleClass = nullptr;
    RuntimeClass* intPtr = nullptr;
    RuntimeClass* string = nullptr;
    RuntimeClass* array = nullptr;
    RuntimeClass* type = nullptr;
    RuntimeClass* attribute = nullptr;
    RuntimeClass* listDefinition = nullptr;
    RuntimeClass* dictionaryDefinition = nullptr;
    RuntimeClass* delegate = nullptr;
    RuntimeClass* multicastDelegate = nullptr;
    RuntimeClass* exception = nullptr;
    RuntimeClass* stackDefinition = nullptr;
    RuntimeClass* queueDefinition = nullptr;
    RuntimeClass* hashSetDefinition = nullptr;
    RuntimeClass* linkedListDefinition = nullptr;
    RuntimeClass* linkedListNodeDefinition = nullptr;
};

// The record itself is read inline: type resolution asks it for every field and parameter.
extern CoreClasses g_CoreClasses;
inline const CoreClasses& GetCoreClasses()
{
    return g_CoreClasses;
}

} // namespace Mirel::ScriptRuntime
