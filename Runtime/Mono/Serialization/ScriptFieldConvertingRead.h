#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

// The converting read of script fields (key 5): data written by another layout of the script,
// described by its stored type tree. Every command looks its field up by name under the current
// stored node: a field stored with its own type is read, one stored with another type is converted
// through the reader's conversion table (or left as it is when there is no conversion), and an
// absent one keeps its value. Numbers and value types are read straight into the object; strings,
// references and the wrapped native values read into a temporary that is assigned only when the
// field's node was found. Nested classes and arrays of them are read in place; OnAfterDeserialize
// runs on each class when its fields are done. Runs on the thread that reads the object.
const ScriptFieldKindFunctions& GetScriptFieldConvertingReadFunctions();

struct ScriptFieldCommandCache;
struct ScriptFieldConvertingReadPlan;

// Runs the class's list of this kind over the object, with the cache's plan for the stored layout
// of the read's current node (made on the first read of that layout while the cache has room for
// one); without a cache, or beyond its room, every command looks its field up as usual.
void RunScriptFieldConvertingRead(const ScriptFieldCommandArray& commands, ScriptFieldCommandCache* cache,
                                  TypeTreeConvertingRead& read, const ScriptFieldContext& context);
void DestroyScriptFieldConvertingReadPlan(ScriptFieldConvertingReadPlan* plan);

void ConvertingReadNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void ConvertingReadArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
// The element function of arrays of nested classes.
void ConvertingReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context);
// Enters the element functions of arrays and lists into the kind's table.
void FillScriptArrayConvertingReadFunctions(ScriptFieldKindFunctions& functions);

// Looks up the named object reference (any stored type name) and reads its "m_FileID" and
// "m_PathID" into an instance id; instanceID is left alone when the field is absent.
void TransferScriptPPtrConvertingRead(TypeTreeConvertingRead& transfer, InstanceID& instanceID, const char* name);
