#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

// The remap of object references held in script fields.

class InstanceIdRemapTransfer;

// The remap of script fields (key 263: only the commands that can reach an object reference):
// every reference of the object, its styles and its nested classes is shown to the transfer's
// functor with the meta flags of its field ORed onto the enclosing ones; with write-back the
// answers replace the references. Each reference field is assigned again either way, and only
// with the twin of an object of the field's class. OnBeforeSerialize runs on every remap,
// OnAfterDeserialize only on one that writes back. Runs on the caller's thread.
const ScriptFieldKindFunctions& GetScriptFieldRemapFunctions();

// Pushes the flags (when not 0) around showing the id to the functor; the id takes the answer
// when the transfer writes back.
void RemapInstanceID(InstanceIdRemapTransfer& transfer, InstanceID& instanceID, uint32_t metaFlags);

void RemapPPtrField(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapPPtrArray(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapGUIStyleField(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapGUIStyleArray(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void RemapSerializationCallbackCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
