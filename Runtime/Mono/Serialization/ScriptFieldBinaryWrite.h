#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

#include <string>

// The binary write of script fields (key 3): the stream the binary read consumes, in command
// order, native byte order, aligned to 4 after every value narrower than 4 bytes and after every
// string. Curve, gradient, offsets and style fields that hold null are written as a newly
// constructed wrapper's value and stay null; a null class-typed nested field or array element is
// replaced by a new constructed object, which is stored. OnBeforeSerialize runs on each class just
// before its fields. Runs on the thread that writes the object.
const ScriptFieldKindFunctions& GetScriptFieldBinaryWriteFunctions();

// The run functions of array and callback commands of this kind.
void WriteArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void WriteNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void SerializationCallbackCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context);
// Enters the element functions of arrays and lists into the kind's table.
void FillScriptArrayWriteFunctions(ScriptFieldKindFunctions& functions);

// A managed string's stored text: its UTF-8 up to the first zero byte; empty for null.
std::string ScriptStringStoredText(ManagedObject* string);
