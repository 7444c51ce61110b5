/*
 * Turns a script class into a flat list of commands, each a run function with the data it works
 * on. The walk goes through base classes first, tests fields against the serialization rules, then
 * treats an accepted field as an array or list, a known kind or a nested class. The commands of a
 * nested class directly follow their owner, whose subCommandCount says how many belong to it, so
 * the tree needs no pointers. Nested commands are therefore built in a list of their own first,
 * since the owner needs their count and size sum. Joining runs comes last, on the complete list.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Modules/IMGUIModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;

bool Is(const RuntimeClass* klass, const RuntimeClass* entry)
{
    // An entry that is null matches nothing, so a class the table lacks can't claim a field.
    return entry != nullptr && klass == entry;
}

// The stored form's least size per kind, alone; arrays pack 1- and 2-byte elements, so the
// element sizes of those are the same and the alignment never counts.
constexpr uint32_t kMinimumStoredSizes[kScriptFieldKindCount] = {
    0,   // none
    1,   // bool
    1,   // sbyte
    1,   // byte
    2,   // short
    2,   // ushort
    4,   // int
    4,   // uint
    8,   // long
    8,   // ulong
    4,   // float
    8,   // double
    4,   // string: its length
    12,  // vector 3
    8,   // vector 2
    16,  // vector 4
    16,  // rectangle
    16,  // quaternion
    64,  // matrix
    24,  // bounds
    16,  // colour
    4,   // colour 32
    4,   // layer mask
    16,  // curve: key count, wrap modes, rotation order
    68,  // gradient
    16,  // offsets
    344, // style
    12,  // object reference: file id, path id
};

// Names the class being walked when the limit was hit, as "Space::Name", or as the bare name when
// it has no namespace. Names too long for the buffers are cut off by snprintf.
void LogDepthLimit(RuntimeClass* walkedClass)
{
    const char* nameSpace = ScriptingClassGetNamespace(walkedClass);
    const char* name = ScriptingClassGetName(walkedClass);
    char className[512];
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        std::snprintf(className, sizeof(className), "%s::%s", nameSpace, name);
    else
        std::snprintf(className, sizeof(className), "%s", name);
    char message[1024];
    std::snprintf(message, sizeof(message),
                  "Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or more "
                  "of your serialized classes.",
                  className);
    // The script is asked for only on the main thread: finding it may load objects.
    InstanceID scriptID = 0;
    if (CurrentThreadIsMainThread())
    {
        if (MonoManager* manager = GetMonoManager())
        {
            if (MonoScript* script = manager->FindScriptForClass(walkedClass))
                scriptID = script->GetInstanceID();
        }
    }
    LogMessage(message, 0, "", 0, kLogError, scriptID, 0, 0);
}

// Every member is written, so that a command needs no clearing first (lists are rebuilt often).
void FillScriptFieldCommand(const ScriptFieldInfo& info, ScriptFieldCommandData& data)
{
    data.field = info.field;
    data.fieldName = info.name;
    data.typeName = info.className != nullptr ? info.className : ScriptingClassGetName(info.klass);
    data.fieldClass = info.klass;
    data.typeCode = info.typeCode;
    data.offset = info.offset;
    data.metaFlags = info.metaFlags;
    // The element members start out as the field's own; AddArrayFieldCommands overwrites them for
    // arrays and lists.
    data.elementClass = info.klass;
    data.elementTypeCode = info.typeCode;
    data.elementClassName = nullptr;
    data.elementFunction = nullptr;
    data.subCommandCount = 0;
    data.callbackMethod = nullptr;
    data.beforeMarker = 0;
    data.afterMarker = 0;
    data.isList = false;
    data.listItemsOffset = 0;
    data.listSizeOffset = 0;
    data.minimumStoredSize = 0;
    data.elementStoredSize = 0;
}

// Arrays and lists without asking the class: a primitive or a value type is neither, and only a
// reference type can be the generic list.
bool IsArrayOrListField(const ScriptFieldInfo& info)
{
    if (info.typeCode == SR::kTypeSZArray)
        return true;
    if (info.typeCode == SR::kTypeValueType || (info.typeCode >= SR::kTypeBoolean && info.typeCode <= SR::kTypeString))
        return false;
    return IsArrayOrListClass(info.klass);
}

// The least stored size of the commands of one class: its direct commands, each nested one
// already summed.
uint32_t SumMinimumStoredSizes(const ScriptFieldCommandArray& commands)
{
    // The step jumps over nested commands, whose bytes their owner already counts. For a nested
    // owner of two floats (size 8, subCommandCount 2) followed by an int, the loop visits index 0
    // and index 3 and gives 8 + 4 = 12. Adding in 64 bits lets the result stop at UINT32_MAX
    // instead of wrapping round.
    uint64_t sum = 0;
    for (size_t i = 0; i < commands.size(); i += 1 + commands[i].data.subCommandCount)
        sum += commands[i].data.minimumStoredSize;
    return sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
}

// Counts in subCommandCount are relative to their owner, so a block of commands stays valid
// wherever it is copied to, as long as its order is kept.
void AppendCommands(ScriptFieldCommandList& list, const ScriptFieldCommandArray& commands)
{
    list.Reserve(list.commands.size() + commands.size());
    for (const ScriptFieldCommand& command : commands)
        list.Append() = command;
}

// Appends one callback command, or nothing if the class does not implement the receiver interface
// or the kind has no callback function. The two markers tell the before and the after callback
// apart.
void AddSerializationCallbackCommand(const ScriptFieldKindFunctions& kind, MethodRecord* interfaceMethod,
                                     const CommonScriptingClasses& common, RuntimeClass* walkedClass,
                                     ScriptFieldCommandList& list, uint8_t afterMarker, uint8_t beforeMarker)
{
    RuntimeClass* receiver = common.iSerializationCallbackReceiver;
    if (receiver == nullptr || interfaceMethod == nullptr || kind.callback == nullptr ||
        !ScriptingClassIsSubclassOf(walkedClass, receiver))
        return;
    // The class's own implementation, through an instance that is never constructed.
    ManagedObject* probe = ScriptingObjectNew(walkedClass);
    // The interface's method record only names the slot; the implementation has to be looked up on
    // an object of the class, which is why the probe is needed.
    MethodRecord* method = probe != nullptr ? ScriptingObjectGetVirtualMethod(probe, interfaceMethod) : nullptr;
    if (method == nullptr)
        return;
    ScriptFieldCommand& command = list.Append();
    command.run = kind.callback;
    command.data.callbackMethod = method;
    command.data.afterMarker = afterMarker;
    command.data.beforeMarker = beforeMarker;
}

// The element class of an array or list field, and for a list the items field.
RuntimeClass* ResolveArrayElementClass(const ScriptFieldInfo& info, FieldRecord*& itemsField)
{
    itemsField = nullptr;
    if (info.typeCode == SR::kTypeSZArray)
        return ScriptingTypeGetElementClass(info.type);
    itemsField = ScriptingListItemsField(info.klass);
    // The items field is itself an array, so its element class is the list's: for a list of int
    // the field is an int[] and the answer is Int32.
    return itemsField != nullptr ? ScriptingTypeGetElementClass(ScriptingFieldGetType(itemsField)) : nullptr;
}

// Handles arrays whose elements are serializable nested classes or structs: the array command
// comes first, then the commands that run for an element. The caller has already raised
// elementInfo.depth by one, so the depth is passed on unchanged here.
void AddNestedArrayCommands(const ScriptFieldKindFunctions& kind, const ScriptFieldInfo& elementInfo,
                            ScriptFieldCommandData& data, ScriptFieldCommandList& list)
{
    if (!IsSerializableNestedClass(elementInfo.klass))
        return;
    // Element lists report their own depth problem once each.
    ScriptFieldCommandList sub;
    const ScriptFieldBuildState state{elementInfo.klass, elementInfo.klass, elementInfo.common,
                                      elementInfo.depth, elementInfo.key};
    // Passing true gives the element class its own callback commands, and they count towards
    // sub.commands like fields do.
    BuildScriptFieldCommands(kind, state, sub, true);
    // A list that keeps references only has no use for elements without commands. In other lists
    // the array keeps its command even with subCommandCount 0.
    if (ScriptFieldKeyKeepsReferencesOnly(elementInfo.key) && sub.commands.empty())
        return;
    data.elementFunction = kind.nestedArrayElements;
    data.subCommandCount = uint32_t(sub.commands.size());
    data.elementClassName = ScriptingClassGetName(elementInfo.klass);
    // The sum for one element: a class of an int and a float gives 8.
    data.elementStoredSize = SumMinimumStoredSizes(sub.commands);
    ScriptFieldCommand& command = list.Append();
    command.run = kind.arrayField;
    command.data = data;
    AppendCommands(list, sub.commands);
}

// Emits the command of an array or list field. Elements of a known kind need one command with an
// element function; nested classes go on to AddNestedArrayCommands; other elements give the field
// no command.
void AddArrayFieldCommands(const ScriptFieldKindFunctions& kind, const ScriptFieldInfo& info,
                           ScriptFieldCommandList& list)
{
    FieldRecord* itemsField = nullptr;
    RuntimeClass* elementClass = ResolveArrayElementClass(info, itemsField);
    if (elementClass == nullptr || kind.arrayField == nullptr)
        return;
    // The copy keeps field, name, key and common, so an enumeration error for the element still
    // names the field that holds the array. What describes the type is replaced below.
    ScriptFieldInfo elementInfo = info;
    elementInfo.depth = info.depth + 1;
    elementInfo.klass = elementClass;
    elementInfo.className = nullptr;
    elementInfo.type = ScriptingClassGetType(elementClass);
    elementInfo.typeCode = ScriptingTypeGetType(elementInfo.type);

    ScriptFieldCommandData data;
    FillScriptFieldCommand(info, data);
    data.elementClass = elementClass;
    data.elementTypeCode = elementInfo.typeCode;
    data.isList = itemsField != nullptr;
    if (itemsField != nullptr)
    {
        data.listItemsOffset = ScriptingFieldGetOffset(itemsField);
        // The list's size is read from directly behind its items pointer: with items at offset 16
        // and 8-byte pointers, the size is at 24. This depends on the field layout of the list
        // class.
        data.listSizeOffset = data.listItemsOffset + int32_t(sizeof(void*));
    }
    // An array may be empty, so these 4 bytes are all it adds to its owner's sum, whatever its
    // elements take.
    data.minimumStoredSize = 4;

    uint32_t addedMetaFlags = 0;
    bool references = false;
    const ScriptFieldKind elementKind = ClassifyScriptField(info.field, elementClass, elementInfo.typeCode,
                                                            *info.common, addedMetaFlags, references);
    if (ScriptFieldRunFunction function = kind.elements[size_t(elementKind)])
    {
        if (ScriptFieldKeyKeepsReferencesOnly(info.key) && !references)
            return;
        // Added to the flags that IsSerializableScriptField has set, not put in their place.
        data.metaFlags |= addedMetaFlags;
        data.elementFunction = function;
        data.elementStoredSize = ScriptFieldKindElementStoredSize(elementKind);
        ScriptFieldCommand& command = list.Append();
        command.run = kind.arrayField;
        command.data = data;
        return;
    }
    // A known kind without an element function ends here with no command, and so does an array of
    // arrays: the elements of int[][] have the array type code, which is neither of the two
    // accepted here.
    if (elementKind == ScriptFieldKind::kNone &&
        (elementInfo.typeCode == SR::kTypeValueType || elementInfo.typeCode == SR::kTypeClass))
        AddNestedArrayCommands(kind, elementInfo, data, list);
}

// The order of the tests matters: arrays and lists first, then known kinds, and only what is of no
// kind may be walked as a nested class. Otherwise a vector or an engine object would be taken
// apart field by field.
void AddFieldCommands(const ScriptFieldKindFunctions& kind, const ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    if (IsArrayOrListField(info))
    {
        AddArrayFieldCommands(kind, info, list);
        return;
    }
    uint32_t addedMetaFlags = 0;
    bool references = false;
    const ScriptFieldKind fieldKind =
        ClassifyScriptField(info.field, info.klass, info.typeCode, *info.common, addedMetaFlags, references);
    if (fieldKind != ScriptFieldKind::kNone)
    {
        ScriptFieldRunFunction function = kind.single[size_t(fieldKind)];
        // In a list that keeps references only, an int field is dropped here while an object
        // reference stays.
        if (function == nullptr || (ScriptFieldKeyKeepsReferencesOnly(info.key) && !references))
            return;
        // Filled in place: the common case of a plain field copies no command.
        ScriptFieldCommand& command = list.AppendUncleared();
        command.run = function;
        FillScriptFieldCommand(info, command.data);
        command.data.metaFlags |= addedMetaFlags;
        command.data.minimumStoredSize = ScriptFieldKindMinimumStoredSize(fieldKind);
        return;
    }
    // Refuses primitives of no kind as well as classes that fail the nested-class rules; the field
    // is left out without a message.
    if ((info.typeCode != SR::kTypeValueType && info.typeCode != SR::kTypeClass) ||
        !IsSerializableNestedClass(info.klass) || kind.nestedField == nullptr)
        return;
    ScriptFieldCommandData data;
    FillScriptFieldCommand(info, data);
    ScriptFieldCommandList sub;
    // The flag travels into the nested build and back out, so that sibling fields leading into the
    // same cycle don't log it again.
    sub.depthLimitReported = list.depthLimitReported;
    // Both classes restart at the nested class, while the key stays, because the nested commands
    // belong to the same list. The raised depth is what finally stops a composition cycle.
    const ScriptFieldBuildState state{info.klass, info.klass, info.common, info.depth + 1, info.key};
    BuildScriptFieldCommands(kind, state, sub, true);
    list.depthLimitReported = list.depthLimitReported || sub.depthLimitReported;
    if (ScriptFieldKeyKeepsReferencesOnly(info.key) && sub.commands.empty())
        return;
    // Counts commands at all deeper levels too, so adding it to the owner's index skips the whole
    // subtree.
    data.subCommandCount = uint32_t(sub.commands.size());
    data.minimumStoredSize = SumMinimumStoredSizes(sub.commands);
    ScriptFieldCommand& command = list.Append();
    command.run = kind.nestedField;
    command.data = data;
    AppendCommands(list, sub.commands);
}
} // namespace

ScriptFieldKind ClassifyScriptField(const FieldRecord* field, RuntimeClass* klass, int32_t typeCode,
                                    const CommonScriptingClasses& common, uint32_t& addedMetaFlags, bool& references)
{
    addedMetaFlags = 0;
    references = false;
    switch (typeCode)
    {
        case SR::kTypeBoolean: addedMetaFlags = kScriptFieldBoolMetaFlag; return ScriptFieldKind::kBool;
        case SR::kTypeChar: addedMetaFlags = kScriptFieldCharMetaFlag; return ScriptFieldKind::kUShort;
        case SR::kTypeI1: return ScriptFieldKind::kSByte;
        case SR::kTypeU1: return ScriptFieldKind::kByte;
        case SR::kTypeI2: return ScriptFieldKind::kShort;
        case SR::kTypeU2: return ScriptFieldKind::kUShort;
        case SR::kTypeI4: return ScriptFieldKind::kInt;
        case SR::kTypeU4: return ScriptFieldKind::kUInt;
        case SR::kTypeI8: return ScriptFieldKind::kLong;
        case SR::kTypeU8: return ScriptFieldKind::kULong;
        case SR::kTypeR4: return ScriptFieldKind::kFloat;
        case SR::kTypeR8: return ScriptFieldKind::kDouble;
        case SR::kTypeString: return ScriptFieldKind::kString;
        default: break;
    }
    if (klass == nullptr)
        return ScriptFieldKind::kNone;
    // Classes are compared by identity, so a class derived from one of these is not of its kind.
    if (Is(klass, common.vector3)) return ScriptFieldKind::kVector3;
    if (Is(klass, common.vector2)) return ScriptFieldKind::kVector2;
    if (Is(klass, common.vector4)) return ScriptFieldKind::kVector4;
    if (Is(klass, common.rect)) return ScriptFieldKind::kRect;
    if (Is(klass, common.quaternion)) return ScriptFieldKind::kQuaternion;
    if (Is(klass, common.matrix4x4)) return ScriptFieldKind::kMatrix;
    if (Is(klass, common.bounds)) return ScriptFieldKind::kBounds;
    if (Is(klass, common.color)) return ScriptFieldKind::kColor;
    if (Is(klass, common.color32)) return ScriptFieldKind::kColor32;
    if (Is(klass, common.layerMask)) return ScriptFieldKind::kLayerMask;
    // An enumeration's field carries a value type's code and so gets past the switch; the code of
    // its base type decides how it is stored.
    if (ScriptingClassIsEnum(klass))
    {
        const int32_t baseCode = ScriptingTypeGetType(ScriptingClassGetEnumBaseType(klass));
        if (baseCode == SR::kTypeI4)
            return ScriptFieldKind::kInt;
        if (baseCode == SR::kTypeU1)
            return ScriptFieldKind::kByte;
        const std::string message = FormatUnsupportedEnumMessage(field);
        LogMessage(message.c_str(), 0, "", 0, kLogError, 0, 0, 0);
        return ScriptFieldKind::kNone;
    }
    if (Is(klass, common.animationCurve)) return ScriptFieldKind::kCurve;
    if (Is(klass, common.gradient)) return ScriptFieldKind::kGradient;
    if (Is(klass, common.rectOffset)) return ScriptFieldKind::kOffsets;
    // Without the module the style class can't be recognized, and the field goes on to the tests
    // below.
    if (IIMGUI* module = GetIMGUIModule())
    {
        if (Is(klass, module->GetGUIStyleClass()))
        {
            references = true;
            return ScriptFieldKind::kStyle;
        }
    }
    // Being of a kind keeps the caller from walking into the engine object's own fields: the
    // object is stored as a reference, not inline. References is set so that reference-only lists
    // keep the field.
    if (typeCode == SR::kTypeClass && common.object != nullptr && ScriptingClassIsSubclassOf(klass, common.object))
    {
        references = true;
        return ScriptFieldKind::kObjectReference;
    }
    return ScriptFieldKind::kNone;
}

uint32_t ScriptFieldKindMinimumStoredSize(ScriptFieldKind kind)
{
    // The table is indexed by the enumeration's value, so its rows must stay in the order of
    // ScriptFieldKind: kVector3 is 13 and row 13 holds 12. A row missing at the end would silently
    // read as 0.
    return kMinimumStoredSizes[size_t(kind)];
}

uint32_t ScriptFieldKindElementStoredSize(ScriptFieldKind kind)
{
    return kMinimumStoredSizes[size_t(kind)];
}

bool IsArrayOrListClass(RuntimeClass* klass)
{
    if (klass == nullptr)
        return false;
    return ScriptingTypeGetType(ScriptingClassGetType(klass)) == SR::kTypeSZArray || IsScriptingGenericList(klass);
}

bool IsSerializableNestedClass(RuntimeClass* klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & SR::kTypeSerializable) == 0 ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    // Core library classes are refused even when marked serializable, so their private fields are
    // never walked. An index of -1 means the manager doesn't count the image among its assemblies.
    AssemblyImage* image = ScriptingClassGetImage(klass);
    if (image == ScriptingGetCoreImage())
        return false;
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->GetAssemblyIndex(image) != -1;
}

// Cheap tests on flags and type codes come first and attribute lookups last, since this runs for
// every field of every walked class.
bool IsSerializableScriptField(ScriptFieldCommandList& list, RuntimeClass* walkedClass, uint32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common)
{
    info.metaFlags = kScriptFieldMetaFlags;
    if ((info.flags & (SR::kFieldStatic | SR::kFieldInitOnly | SR::kFieldNotSerialized)) != 0)
        return false;
    if (info.typeCode == SR::kTypeClass)
    {
        const MonoManager* manager = GetMonoManager();
        RuntimeClass* multicastDelegate = manager != nullptr ? manager->GetCoreScriptingClasses().multicastDelegate : nullptr;
        if (multicastDelegate != nullptr && ScriptingClassIsSubclassOf(info.klass, multicastDelegate))
            return false;
        // A class holding a field of its own type, such as a node with a next node, would nest
        // without end, so the field is dropped silently. Engine objects may do this, because they
        // are stored as references. Longer cycles, through a second class, are left to the depth
        // limit.
        if (info.klass == ScriptingFieldGetParent(info.field) &&
            (common.object == nullptr || !ScriptingClassIsSubclassOf(info.klass, common.object)))
            return false;
    }
    // Plain values and structs still pass at the limit. A struct can't contain itself, so a cycle
    // has to run through a class, an array or a list, and refusing those is enough to end it.
    if (depth >= kScriptFieldDepthLimit && (info.typeCode == SR::kTypeClass || IsArrayOrListField(info)))
    {
        if (!list.depthLimitReported)
        {
            LogDepthLimit(walkedClass);
            list.depthLimitReported = true;
        }
        return false;
    }
    // Names are short: a plain scan beats the library's vector search here.
    for (const char* c = info.name; *c != '\0'; ++c)
    {
        if (*c == '.')
            return false;
    }
    // A public field needs nothing more. A private one needs either the attribute on its class or
    // the one on the field. The class asked is the one being walked, which is the base class while
    // base fields are visited.
    if (ScriptingFieldIsPublic(info.flags))
        return true;
    if (common.serializePrivateVariables != nullptr && ScriptingClassHasAttribute(walkedClass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr && ScriptingFieldHasAttribute(info.field, common.serializeField);
}

// Calls itself for the parent class and, through AddFieldCommands, for nested classes. The
// resulting order is the before callback, base fields, own fields, after callback.
[[gnu::flatten]] void BuildScriptFieldCommands(const ScriptFieldKindFunctions& kind, const ScriptFieldBuildState& state,
                              ScriptFieldCommandList& list, bool topLevel)
{
    const CommonScriptingClasses& common = *state.common;
    if (topLevel)
        AddSerializationCallbackCommand(kind, common.iSerializationCallbackReceiver_OnBeforeSerialize, common,
                                        state.walkedClass, list, 0, 1);

    RuntimeClass* parent = ScriptingClassGetParent(state.walkedClass);
    // Engine base classes end the climb, so their fields never get commands; so does a class
    // without a parent.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject &&
        parent != common.object)
    {
        ScriptFieldBuildState baseState = state;
        baseState.walkedClass = parent;
        // Passing false keeps the callbacks to one pair per object, since those found for the
        // derived class already cover its bases.
        BuildScriptFieldCommands(kind, baseState, list, false);
    }

    const std::vector<FieldRecord*>& fields = ScriptingClassGetFieldList(state.walkedClass);
    list.Reserve(list.commands.size() + fields.size());
    for (FieldRecord* field : fields)
    {
        ScriptFieldInfo info;
        // Fills only what the runtime knows of the field; the lines below add the build's own
        // values, which the rules and command functions read. The meta flags are set by
        // IsSerializableScriptField.
        ScriptingFieldDescribe(field, info);
        info.field = field;
        info.key = state.key;
        info.depth = state.depth;
        info.common = state.common;
        if (IsSerializableScriptField(list, state.walkedClass, state.depth, info, common))
            AddFieldCommands(kind, info, list);
    }

    if (topLevel)
        AddSerializationCallbackCommand(kind, common.iSerializationCallbackReceiver_OnAfterDeserialize, common,
                                        state.walkedClass, list, 1, 0);
}

namespace
{
// Copies commands [first, last) of one level into `out`, joining runs, and answers how many it wrote.
uint32_t JoinPlainRuns(const ScriptFieldCommand* first, const ScriptFieldCommand* last,
                       const ScriptFieldRunJoining& joining, ScriptFieldCommandArray& out)
{
    const size_t start = out.size();
    for (const ScriptFieldCommand* command = first; command != last;)
    {
        const uint32_t width = joining.joinableWidth(command->run);
        if (width != 0)
        {
            // The joined command keeps the first field's offset, from which the whole run is
            // moved.
            ScriptFieldCommand joined = *command;
            uint32_t bytes = width;
            const ScriptFieldCommand* next = command + 1;
            for (; next != last; ++next)
            {
                const uint32_t nextWidth = joining.joinableWidth(next->run);
                // The next value must start exactly where the run ends in the object. Ints at
                // offsets 16, 20 and 28 join the first two into 8 bytes; the third, after a gap,
                // starts a run of its own.
                if (nextWidth == 0 || next->data.offset != joined.data.offset + int32_t(bytes))
                    break;
                bytes += nextWidth;
            }
            // A value that found no neighbour keeps its own function and size.
            if (next != command + 1)
            {
                joined.run = joining.plainRun;
                joined.data.minimumStoredSize = bytes;
            }
            out.push_back(joined);
            command = next;
            continue;
        }
        // These values need no adjacent offsets, because their own commands are kept and still say
        // where each one lies. Three in a row become four commands: a head with subCommandCount 3
        // and the three fields.
        if (joining.alignedSmallWidth(command->run) != 0)
        {
            const ScriptFieldCommand* next = command + 1;
            while (next != last && joining.alignedSmallWidth(next->run) != 0)
                ++next;
            if (next - command > 1)
            {
                ScriptFieldCommand joined = *command;
                joined.run = joining.alignedSmallRun;
                joined.data.subCommandCount = uint32_t(next - command);
                joined.data.minimumStoredSize = 0;
                out.push_back(joined);
                for (; command != next; ++command)
                    out.push_back(*command);
                continue;
            }
        }
        out.push_back(*command);
        // An index, not a reference: the recursive call appends to the same array and may
        // reallocate it.
        const size_t owner = out.size() - 1;
        const uint32_t subCount = command->data.subCommandCount;
        // Joining changes the number of nested commands, so the owner takes the new count: three
        // adjacent ints become one command and the count drops from 3 to 1. The owner's
        // minimumStoredSize was summed before and stays as it is. Recursing on just this range
        // also keeps a run from crossing the end of a nested class.
        if (subCount != 0)
            out[owner].data.subCommandCount = JoinPlainRuns(command + 1, command + 1 + subCount, joining, out);
        // Steps by the old count, since command still points into the list before joining.
        command += 1 + subCount;
    }
    return uint32_t(out.size() - start);
}
} // namespace

void JoinScriptFieldPlainRuns(ScriptFieldCommandArray& commands, const ScriptFieldRunJoining& joining)
{
    // Written to a second array because heads of aligned runs can make the result longer than the
    // input.
    ScriptFieldCommandArray joined(kMemDynamicArray);
    joined.reserve(commands.size());
    JoinPlainRuns(commands.data(), commands.data() + commands.size(), joining, joined);
    commands = std::move(joined);
}

void BuildScriptFieldCommandList(const ScriptFieldKindFunctions& kind, const ScriptFieldBuildState& state,
                                 ScriptFieldCommandList& list)
{
    BuildScriptFieldCommands(kind, state, list, true);
    // Runs once, on the outermost list. Nested builds call BuildScriptFieldCommands directly, so
    // their commands are still unjoined when sizes are summed.
    if (kind.finishList != nullptr)
        kind.finishList(list.commands);
}
