#pragma once

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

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
// The same for the byte-swapped read, and its element functions of the kinds read the same way in
// both byte orders.
void SwappedReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context);
void FillScriptArraySwappedReadFunctions(ScriptFieldKindFunctions& functions);
// Enters the functions of the kinds that are read the same way in both byte orders (all but the
// plain values) for the byte-swapped read.
void FillScriptFieldSwappedReadFunctions(ScriptFieldKindFunctions& functions);

// The read of a curve, gradient, offsets or style value in either byte order, and its copy into
// a wrapper's native value.
void ReadScriptWrapperNative(AnimationCurve& curve, BinaryReadTransfer& transfer);
void ReadScriptWrapperNative(AnimationCurve& curve, SwappedBinaryReadTransfer& transfer);
void ReadScriptWrapperNative(Gradient& gradient, BinaryReadTransfer& transfer);
void ReadScriptWrapperNative(Gradient& gradient, SwappedBinaryReadTransfer& transfer);
void ReadScriptWrapperNative(RectOffset& offsets, BinaryReadTransfer& transfer);
void ReadScriptWrapperNative(RectOffset& offsets, SwappedBinaryReadTransfer& transfer);
void ReadScriptWrapperNative(GUIStyle& style, BinaryReadTransfer& transfer);
void ReadScriptWrapperNative(GUIStyle& style, SwappedBinaryReadTransfer& transfer);
template <class Native>
void CopyScriptWrapperNative(Native& destination, const Native& source)
{
    destination = source;
}
void CopyScriptWrapperNative(GUIStyle& destination, const GUIStyle& source);
