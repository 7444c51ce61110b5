#pragma once

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/TransferKinds.h"

// Transfers a script object's stored fields, one overload per transfer kind.

struct MonoScriptCache;

// Transfers the stored fields of a script object's class, after the script component's own
// fields: one overload per transfer kind. instance is the component's managed object, scriptClass
// its class and scriptCache the script's record (null: nothing is cached, the list is built for
// this transfer). On the thread that transfers the object; it must be attached to the runtime.
void TransferScriptFields(BinaryReadTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
void TransferScriptFields(BinaryWriteTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
void TransferScriptFields(InstanceIdRemapTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
void TransferScriptFields(SwappedBinaryReadTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
// The fields' nodes under the open node; a null class-typed nested field gets its object.
void TransferScriptFields(TypeTreeBuildTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
// The fields looked up by name under the open node, whose expected type name the caller has set to
// the script class's name (so that renames registered under it apply).
void TransferScriptFields(TypeTreeConvertingRead& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                          MonoScriptCache* scriptCache);
