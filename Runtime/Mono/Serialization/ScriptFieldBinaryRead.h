#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

// The binary read of script fields (key 1): the stored values in command order, back to back in
// native byte order, realigned to 4 after every value narrower than 4 bytes and after every
// string. Values reach the managed object in place; strings, nested objects and the wrappers of
// curves, gradients, offsets and styles that the fields lack are made on the reading thread, and
// OnAfterDeserialize runs on each class as soon as its fields are read. Stored counts and lengths
// are held to what the data can hold. Runs on the thread that reads the object.
const ScriptFieldKindFunctions& GetScriptFieldBinaryReadFunctions();

// The run functions of nested-class and array commands of this kind.
void ReadNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void ReadArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
// The element function of arrays of nested classes.
void ReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context);
// Enters the element functions of arrays and lists into the kind's table.
void FillScriptArrayReadFunctions(ScriptFieldKindFunctions& functions);
