#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"

namespace
{
// The cached list of the kind, or one built into `temporary` for this transfer.
const ScriptFieldCommandArray& GetScriptFieldCommands(const ScriptFieldKindFunctions& kind, RuntimeClass* scriptClass,
                                                      MonoScriptCache* scriptCache, ScriptFieldCommandList& temporary)
{
    bool depthLimitReported = false;
    if (const ScriptFieldCommandArray* cached = GetCachedScriptFieldCommands(scriptCache, kind.key, depthLimitReported))
        return *cached;
    const ScriptFieldBuildState state{scriptClass, scriptClass, &GetCommonScriptingClasses(), 0, kind.key};
    BuildScriptFieldCommandList(kind, state, temporary);
    return temporary.commands;
}
} // namespace

void TransferScriptFields(BinaryReadTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache)
{
    ScriptFieldCommandList temporary;
    const ScriptFieldCommandArray& commands =
        GetScriptFieldCommands(GetScriptFieldBinaryReadFunctions(), scriptClass, scriptCache, temporary);
    ScriptFieldContext context;
    context.isObject = true;
    context.instance = reinterpret_cast<uint8_t*>(instance);
    context.klass = scriptClass;
    RunScriptFieldCommands(commands.data(), commands.size(), &transfer, context);
}

void TransferScriptFields(BinaryWriteTransfer&, ManagedObject*, RuntimeClass*, MonoScriptCache*) {}
void TransferScriptFields(SwappedBinaryReadTransfer&, ManagedObject*, RuntimeClass*, MonoScriptCache*) {}
void TransferScriptFields(InstanceIdRemapTransfer&, ManagedObject*, RuntimeClass*, MonoScriptCache*) {}
void TransferScriptFields(TypeTreeBuildTransfer&, ManagedObject*, RuntimeClass*, MonoScriptCache*) {}
void TransferScriptFields(TypeTreeConvertingRead&, ManagedObject*, RuntimeClass*, MonoScriptCache*) {}
