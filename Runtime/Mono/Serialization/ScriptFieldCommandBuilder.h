#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <cstdint>

// Building the command lists of script field serialization: the field kinds and each transfer kind's functions.

struct CommonScriptingClasses;

// The kinds of stored script fields. Every transfer kind has one run function per field kind for
// single fields and one for array elements; char fields share the ushort functions and
// enumerations those of int or byte. Bool has its own entry so that a kind may keep bools 0 or 1.
enum class ScriptFieldKind : uint8_t
{
    kNone,
    kBool,
    kSByte,
    kByte,
    kShort,
    kUShort,
    kInt,
    kUInt,
    kLong,
    kULong,
    kFloat,
    kDouble,
    kString,
    kVector3,
    kVector2,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix,
    kBounds,
    kColor,
    kColor32,
    kLayerMask,
    kCurve,
    kGradient,
    kOffsets,
    kStyle,
    kObjectReference,
    kCount,
};
constexpr size_t kScriptFieldKindCount = size_t(ScriptFieldKind::kCount);

// The run functions of one transfer kind; the list builder is the same for all of them. A kind
// that has no function for a field kind leaves the entry null, and such fields get no command.
struct ScriptFieldKindFunctions
{
    ScriptFieldKey key = 0;
    ScriptFieldRunFunction single[kScriptFieldKindCount] = {};
    ScriptFieldRunFunction elements[kScriptFieldKindCount] = {};
    ScriptFieldRunFunction nestedField = nullptr;
    ScriptFieldRunFunction arrayField = nullptr;
    ScriptFieldRunFunction nestedArrayElements = nullptr;
    ScriptFieldRunFunction callback = nullptr;
    // Optional: reshapes a finished list for running (the read joins runs of plain values).
    void (*finishList)(ScriptFieldCommandArray& commands) = nullptr;
};

// One field while a list is built: what the runtime describes of it (type, its class, code and
// class name, flags, offset, name; filled in place by one call) and the build's own values.
struct ScriptFieldInfo : ScriptingFieldDescription
{
    FieldRecord* field = nullptr;
    ScriptFieldKey key = 0;
    uint32_t metaFlags = 0;
    uint32_t depth = 0;
    const CommonScriptingClasses* common = nullptr;
};

// One build: the class whose fields are walked, the class the build began with (kept while the
// build descends into base classes), the depth and the list's key.
struct ScriptFieldBuildState
{
    RuntimeClass* walkedClass = nullptr;
    RuntimeClass* scriptClass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    uint32_t depth = 0;
    ScriptFieldKey key = 0;
};

// The kind of a field or element of the class and type code: the primitives by code, then the
// engine's value types, enumerations over Int32 and Byte, curves, gradients, offsets, the GUI
// module's style class and engine object references, in that order. An enumeration over any other
// type logs "Unsupported enum type '%s' used for field '%s' in class '%s'" for the field and is of
// no kind. addedMetaFlags and references receive the kind's meta flags and whether it can hold
// object references.
ScriptFieldKind ClassifyScriptField(const FieldRecord* field, RuntimeClass* klass, int32_t typeCode,
                                    const CommonScriptingClasses& common, uint32_t& addedMetaFlags, bool& references);
// The bytes a kind's stored form takes at the least, alone and as one element of an array.
uint32_t ScriptFieldKindMinimumStoredSize(ScriptFieldKind kind);
uint32_t ScriptFieldKindElementStoredSize(ScriptFieldKind kind);

// The field rules: whether a field gets a command. Sets the info's meta flags.
bool IsSerializableScriptField(ScriptFieldCommandList& list, RuntimeClass* walkedClass, uint32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common);
// A one-dimensional array class, or the core library's generic list.
bool IsArrayOrListClass(RuntimeClass* klass);
// A [Serializable], concrete, non-interface class of one of the script assemblies the script
// manager loaded.
bool IsSerializableNestedClass(RuntimeClass* klass);

// How a kind joins plain values that lie back to back both in the stream and in the object, so
// that a run of them costs one call: the widths its run functions stand for (0 for any other
// function) and the functions of the joined commands.
struct ScriptFieldRunJoining
{
    // A plain value of that many stored bytes that no alignment follows.
    uint32_t (*joinableWidth)(ScriptFieldRunFunction run) = nullptr;
    // A 1- or 2-byte value that the alignment follows.
    uint32_t (*alignedSmallWidth)(ScriptFieldRunFunction run) = nullptr;
    // One command for a run of joinable values; its byte count is in minimumStoredSize.
    ScriptFieldRunFunction plainRun = nullptr;
    // One command for a run of aligned small values, followed by the fields' own commands.
    ScriptFieldRunFunction alignedSmallRun = nullptr;
};
// Rewrites a finished list with its runs joined; nested lists are joined within themselves.
void JoinScriptFieldPlainRuns(ScriptFieldCommandArray& commands, const ScriptFieldRunJoining& joining);

// Builds the whole list of a script class for running: BuildScriptFieldCommands at top level, then
// the kind's finish step.
void BuildScriptFieldCommandList(const ScriptFieldKindFunctions& kind, const ScriptFieldBuildState& state,
                                 ScriptFieldCommandList& list);

// Appends the commands of the state's walked class (its base classes' first) to the list; at top
// level with the class's serialization callbacks around them.
void BuildScriptFieldCommands(const ScriptFieldKindFunctions& kind, const ScriptFieldBuildState& state,
                              ScriptFieldCommandList& list, bool topLevel);
