/*
 * Routes a script object's fields to the function table of each transfer kind. The binary, remap
 * and swapped overloads go through RunScriptFieldTransfer, which takes the command list cached for
 * the script or builds one for this run, then runs it on a context for the object. The type tree
 * overload hands over entirely, and the converting read fetches its list the same way but runs it
 * with its own function. The write, remap and converting overloads do nothing without an object.
 */
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryWrite.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldRemap.h"
#include "Runtime/Mono/Serialization/ScriptFieldSwappedRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldTypeTree.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"

namespace
{
// The cached list of the kind, or one built into `temporary` for this transfer.
const ScriptFieldCommandArray& GetScriptFieldCommands(const ScriptFieldKindFunctions& kind, RuntimeClass* scriptClass,
                                                      MonoScriptCache* scriptCache, ScriptFieldCommandList& temporary)
{
    bool depthLimitReported = false;
    // The key selects the list, so the commands of different transfer kinds do not mix.
    if (const ScriptFieldCommandArray* cached = GetCachedScriptFieldCommands(scriptCache, kind.key, depthLimitReported))
        return *cached;
    const ScriptFieldBuildState state{scriptClass, scriptClass, &GetCommonScriptingClasses(), 0, kind.key};
    BuildScriptFieldCommandList(kind, state, temporary);
    return temporary.commands;
}

void RunScriptFieldTransfer(const ScriptFieldKindFunctions& kind, void* transfer, ManagedObject* instance,
                            RuntimeClass* scriptClass, MonoScriptCache* scriptCache)
{
    // Declared here because the returned commands may live inside it; it has to stay in scope
    // until the run below has finished.
    ScriptFieldCommandList temporary;
    const ScriptFieldCommandArray& commands = GetScriptFieldCommands(kind, scriptClass, scriptCache, temporary);
    ScriptFieldContext context;
    context.isObject = true;
    context.instance = reinterpret_cast<uint8_t*>(instance);
    context.klass = scriptClass;
    RunScriptFieldCommands(commands.data(), commands.size(), transfer, context);
}
} // namespace

void TransferScriptFields(BinaryReadTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    // A null instance is passed on, where the write and the remap return early.
    RunScriptFieldTransfer(GetScriptFieldBinaryReadFunctions(), &transfer, instance, scriptClass, scriptCache);
}

// Only an object has fields to write.
void TransferScriptFields(BinaryWriteTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    if (instance != nullptr)
        RunScriptFieldTransfer(GetScriptFieldBinaryWriteFunctions(), &transfer, instance, scriptClass, scriptCache);
}

// References live in the object's fields, so with no instance there is nothing to show to the
// functor and nowhere to store an answer.
void TransferScriptFields(InstanceIdRemapTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    if (instance != nullptr)
        RunScriptFieldTransfer(GetScriptFieldRemapFunctions(), &transfer, instance, scriptClass, scriptCache);
}

// Never cached: the cache answers no list for this key, and one is built for every object.
void TransferScriptFields(SwappedBinaryReadTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    // No null check: without an instance the commands still run and consume the bytes, which
    // leaves the stream at the data that follows.
    RunScriptFieldTransfer(GetScriptFieldSwappedReadFunctions(), &transfer, instance, scriptClass, scriptCache);
}

void TransferScriptFields(TypeTreeBuildTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    // This kind does not use the common runner because it can append a ready-made tree kept with
    // the script instead of running the commands.
    TransferScriptFieldsTypeTree(transfer, instance, scriptClass, scriptCache);
}
// Only an object has fields to fill: every field is found by name, so there is nothing to pass over.
void TransferScriptFields(TypeTreeConvertingRead& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    if (instance == nullptr)
        return;
    ScriptFieldCommandList temporary;
    const ScriptFieldCommandArray& commands =
        GetScriptFieldCommands(GetScriptFieldConvertingReadFunctions(), scriptClass, scriptCache, temporary);
    ScriptFieldContext context;
    context.isObject = true;
    context.instance = reinterpret_cast<uint8_t*>(instance);
    context.klass = scriptClass;
    // Plans are kept with the cached lists only.
    ScriptFieldCommandCache* cache =
        scriptCache != nullptr ? scriptCache->fieldCommandCache.load(std::memory_order_acquire) : nullptr;
    // With no script cache the commands come from temporary and cache is null, so the run gets no
    // place to keep a plan.
    RunScriptFieldConvertingRead(commands, cache, transfer, context);
}
