#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/ScriptingApi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Script field serialization: the commands that carry a script object's stored fields through a transfer.

struct CommonScriptingClasses;

// Script field serialization carries the stored fields of a script object through the engine's
// transfer kinds as a flat list of commands: walking the script class's fields through the runtime
// once per class and kind gives every stored field a command (a run function and the data it
// needs, with the field offset resolved), and transferring an object runs the list over it. A
// nested class is one command followed inline by its own fields' commands; an array or list is one
// command that handles all its elements. Lists are immutable once built and are shared by every
// thread that transfers objects of the class.

// Names a list: the low byte is the transfer kind, a high byte of 1 keeps only the commands that
// can reach object references.
using ScriptFieldKey = uint16_t;
constexpr ScriptFieldKey kScriptFieldBinaryRead = 1;
constexpr ScriptFieldKey kScriptFieldSwappedRead = 2;
constexpr ScriptFieldKey kScriptFieldBinaryWrite = 3;
constexpr ScriptFieldKey kScriptFieldConvertingRead = 5;
constexpr ScriptFieldKey kScriptFieldTypeTree = 6;
constexpr ScriptFieldKey kScriptFieldRemap = 263;

inline bool ScriptFieldKeyKeepsReferencesOnly(ScriptFieldKey key)
{
    return (key >> 8) == 1;
}

// Every stored script field starts with these meta flags; bool and char fields add their own.
constexpr uint32_t kScriptFieldMetaFlags = 0x800;
constexpr uint32_t kScriptFieldBoolMetaFlag = 0x100;
constexpr uint32_t kScriptFieldCharMetaFlag = 0x2000000;

// Fields, arrays and lists nest at most this deep through class-typed fields.
constexpr uint32_t kScriptFieldDepthLimit = 8;

struct ScriptFieldCommandData;
struct ScriptFieldContext;

// A command's run function; element functions of array commands have the same shape and find the
// array in the context.
using ScriptFieldRunFunction = void (*)(const ScriptFieldCommandData& command, ScriptFieldContext& context);

// What a command's run function needs, resolved when the list is built. Every command has the same
// size, so a list is one contiguous array.
struct ScriptFieldCommandData
{
    FieldRecord* field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    RuntimeClass* fieldClass = nullptr;
    int32_t typeCode = 0;
    // From the start of an object, header included.
    int32_t offset = 0;
    uint32_t metaFlags = 0;
    // A single field's own class and code again; an array's or list's elements.
    RuntimeClass* elementClass = nullptr;
    int32_t elementTypeCode = 0;
    const char* elementClassName = nullptr;
    ScriptFieldRunFunction elementFunction = nullptr;
    // Nested classes and arrays of nested classes: how many of the following commands are theirs.
    uint32_t subCommandCount = 0;
    // Callback commands.
    MethodRecord* callbackMethod = nullptr;
    uint8_t beforeMarker = 0;
    uint8_t afterMarker = 0;
    // Array and list fields: whether the field is a list, and the offsets of the list's items
    // array and size inside the list object.
    bool isList = false;
    int32_t listItemsOffset = 0;
    int32_t listSizeOffset = 0;
    // The bytes the field's stored form takes at the least (a nested class: its fields' sum), and
    // for arrays those of one element; they bound the counts read from data.
    uint32_t minimumStoredSize = 0;
    uint32_t elementStoredSize = 0;
};

struct ScriptFieldCommand
{
    ScriptFieldRunFunction run = nullptr;
    ScriptFieldCommandData data;
};

using ScriptFieldCommandArray = dynamic_array<ScriptFieldCommand>;

// One build's commands and whether the depth message was logged while building them.
struct ScriptFieldCommandList
{
    ScriptFieldCommandArray commands{kMemDynamicArray};
    bool depthLimitReported = false;

    // The new last command, for the caller to fill whole.
    ScriptFieldCommand& Append()
    {
        commands.push_back(ScriptFieldCommand{});
        return commands.back();
    }
    // The same without clearing: the caller writes every member of the command.
    ScriptFieldCommand& AppendUncleared() { return commands.push_back(); }
    // Grows at least twice over, so that reserving per class and nested list stays linear.
    void Reserve(size_t count)
    {
        if (count > commands.capacity())
            commands.reserve(count > 2 * commands.capacity() ? count : 2 * commands.capacity());
    }
};

// A window over a command array while it runs.
struct ScriptFieldCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* current = nullptr;
    const ScriptFieldCommand* end = nullptr;
    uint32_t remaining = 0;
    uint32_t total = 0;

    static ScriptFieldCursor Over(const ScriptFieldCommand* first, uint32_t count)
    {
        return {first, first, first + count, count, count};
    }
    // The next count commands as a cursor of their own; this one moves past them.
    ScriptFieldCursor TakeSubCommands(uint32_t count)
    {
        const uint32_t available = uint32_t(end - current);
        count = count < available ? count : available;
        ScriptFieldCursor sub = Over(current, count);
        current += count;
        remaining = uint32_t(end - current);
        return sub;
    }
    void Reset()
    {
        current = begin;
        remaining = total;
    }
};

// A managed array and its length as an array command sees it: a list's items array with the
// list's size, or {null, -1} when there is none.
struct ScriptArrayReference
{
    ScriptingArray* array = nullptr;
    int32_t count = -1;
};

// What a run function works on: the object (isObject, header included in field offsets) or the
// raw value-type data (no header: offsets are taken 16 smaller) whose fields the commands describe;
// instance is null when there is none (only after a failed allocation), and then reads still
// consume their bytes.
struct ScriptFieldContext
{
    bool isObject = true;
    uint8_t* instance = nullptr;
    RuntimeClass* klass = nullptr;
    ScriptFieldCursor* cursor = nullptr;
    void* transfer = nullptr;
    ScriptArrayReference arrayReference;

    uint8_t* FieldAddress(int32_t offset) const { return instance + offset - (isObject ? 0 : 16); }
    template <class Transfer>
    Transfer& GetTransfer() const
    {
        return *static_cast<Transfer*>(transfer);
    }
};

inline ManagedObject* LoadScriptReference(const uint8_t* address)
{
    ManagedObject* object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}
inline void StoreScriptReference(uint8_t* address, ManagedObject* object)
{
    std::memcpy(address, &object, sizeof(object));
}

// The native value a curve, gradient, offset or style wrapper holds in its first field; null for
// a null wrapper or one whose constructor made none.
inline void* GetScriptWrapperNativeValue(ManagedObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    void* native;
    std::memcpy(&native, reinterpret_cast<const uint8_t*>(wrapper) + 16, sizeof(native));
    return native;
}

// A new object of the class with its parameterless constructor run (an exception is logged and
// the object used); null when the runtime cannot allocate one.
ManagedObject* NewConstructedScriptObject(RuntimeClass* klass);

// The field's object, or (when it is null) a new constructed object of the field's class, written
// into the field when store is set. Without an owner instance: {isObject, null, null}.
ScriptFieldContext GetOrCreateFieldObject(const ScriptFieldCommandData& command, const ScriptFieldContext& owner,
                                          bool store);
// The context a nested field's commands run on: the field's object (made when null) for a class,
// the field's bytes inside the owner for a value type.
ScriptFieldContext ResolveNestedFieldContext(const ScriptFieldCommandData& command, const ScriptFieldContext& owner);

// Runs the commands over one object.
void RunScriptFieldCommands(const ScriptFieldCommand* commands, size_t count, void* transfer,
                            const ScriptFieldContext& context);
void RunScriptFieldSubCommands(ScriptFieldCursor& cursor, void* transfer, const ScriptFieldContext& context);

// Invokes a serialization callback on the context's object, or on a box of its inline value that
// is copied back; an exception is logged and the transfer goes on.
void InvokeScriptFieldCallback(MethodRecord* method, const ScriptFieldContext& context);
// Runs "InternalOnAfterDeserialize" (found by name, every time, on the GUI module's style class and
// its bases) on a managed style; nothing without a GUI module or without the method.
void InvokeGUIStyleAfterDeserialize(ManagedObject* style);

// Access to an array field's array, or a list field's items and size.
struct ScriptArrayAccessor
{
    const ScriptFieldCommandData* command = nullptr;
    // The owner of an array field, the list object of a list field.
    ScriptFieldContext container;
    // A list field's owner.
    ScriptFieldContext owner;

    // A missing list is replaced by a new constructed list that is stored only by Set.
    void Init(const ScriptFieldCommandData& arrayCommand, const ScriptFieldContext& ownerContext);
    ScriptArrayReference Get() const;
    void Set(ScriptingArray* array, int32_t count) const;
    RuntimeClass* GetElementClass() const { return command->elementClass; }
    // The context an element function runs on: the container, with the running context's cursor
    // and transfer, and the field's array reference.
    ScriptFieldContext GetArrayContext(const ScriptFieldContext& running) const;
    bool HasContainer() const { return container.instance != nullptr; }
};

// Keeps the reference's array when its length is count, else makes a new array of count elements
// (zeroed values, null references) of the element class.
void EnsureScriptArrayLength(ScriptArrayReference& reference, RuntimeClass* elementClass, int32_t count);

// The walk over an array of nested-class elements.
struct ScriptArrayElementIterator
{
    ScriptArrayReference array;
    bool valueType = false;
    int32_t elementSize = 0;
    int32_t index = 0;
    RuntimeClass* elementClass = nullptr;
    ScriptFieldContext elementContext;
    ScriptFieldCursor subCursor;

    void Begin(const ScriptFieldContext& arrayContext, RuntimeClass* klass, const ScriptFieldCursor& elementCommands);
    // A value-type element's bytes inside the array, or a class element's object (a null element
    // first gets a new constructed object, stored into the array).
    ScriptFieldContext& MoveTo(int32_t elementIndex);
    // Runs the element commands on elements 0 to count - 1 in order.
    void RunOnElements(int32_t count, void* transfer);
};
