/*
 * Runs a flat list of field commands over one script object and supplies the pieces those commands
 * share. RunScriptFieldCommands opens a cursor over the list, and RunScriptFieldSubCommands hands
 * each command its data and a running context holding the instance, cursor and transfer. Commands
 * for nested classes derive a new context from their owner's, while array and list commands go
 * through ScriptArrayAccessor and ScriptArrayElementIterator. A null instance marks a missing
 * object, and the helpers here test for it before they compute a field address.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include "Runtime/Modules/IMGUIModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"

ManagedObject* NewConstructedScriptObject(RuntimeClass* klass)
{
    ManagedObject* object = ScriptingObjectNew(klass);
    if (object != nullptr)
        ScriptingObjectConstructLogged(object);
    return object;
}

ScriptFieldContext GetOrCreateFieldObject(const ScriptFieldCommandData& command, const ScriptFieldContext& owner,
                                          bool store)
{
    // Starting from a copy keeps the owner's cursor and transfer. The array reference is cleared
    // because it describes the owner's array, not this object.
    ScriptFieldContext result = owner;
    result.isObject = true;
    result.arrayReference = {};
    if (owner.instance == nullptr)
    {
        result.instance = nullptr;
        result.klass = nullptr;
        return result;
    }
    uint8_t* address = owner.FieldAddress(command.offset);
    ManagedObject* object = LoadScriptReference(address);
    if (object == nullptr)
    {
        object = NewConstructedScriptObject(command.fieldClass);
        // Without store, the new object is reachable only through the returned context, and the
        // field stays null until the caller writes it.
        if (store && object != nullptr)
            StoreScriptReference(address, object);
    }
    result.instance = reinterpret_cast<uint8_t*>(object);
    result.klass = command.fieldClass;
    return result;
}

ScriptFieldContext ResolveNestedFieldContext(const ScriptFieldCommandData& command, const ScriptFieldContext& owner)
{
    const bool valueType = command.typeCode == Mirel::ScriptRuntime::kTypeValueType;
    if (owner.instance != nullptr)
    {
        if (!valueType)
            return GetOrCreateFieldObject(command, owner, true);
        ScriptFieldContext nested = owner;
        nested.isObject = false;
        // Field offsets count the 16-byte header even for inline values, and FieldAddress takes it
        // off again. With a value-type field at offset 40, a nested field at offset 20 resolves to
        // owner + 40 + 20 - 16, which is owner + 44.
        nested.instance = owner.FieldAddress(command.offset);
        nested.klass = command.fieldClass;
        nested.arrayReference = {};
        return nested;
    }
    // With no owner memory there is no field to load or address. A class field gets a fresh object
    // whose constructor is not run, and a value type gets a null instance.
    ScriptFieldContext nested = owner;
    nested.isObject = true;
    nested.klass = command.fieldClass;
    nested.arrayReference = {};
    // Stored nowhere: the nested commands still run over something of the right shape.
    nested.instance = valueType ? nullptr : reinterpret_cast<uint8_t*>(ScriptingObjectNew(command.fieldClass));
    return nested;
}

void RunScriptFieldSubCommands(ScriptFieldCursor& cursor, void* transfer, const ScriptFieldContext& context)
{
    // The caller's context is const, so the cursor and transfer are set on a copy. All commands of
    // this list share that copy.
    ScriptFieldContext running = context;
    running.cursor = &cursor;
    running.transfer = transfer;
    while (cursor.current != cursor.end)
    {
        const ScriptFieldCommand& command = *cursor.current;
        // Moved on before the run, because a nested command takes its own commands from the
        // cursor's current position. A command at index 3 with two sub-commands finds the cursor
        // at 4 and takes 4 and 5, so this loop goes on at 6.
        ++cursor.current;
        cursor.remaining = uint32_t(cursor.end - cursor.current);
        command.run(command.data, running);
    }
}

void RunScriptFieldCommands(const ScriptFieldCommand* commands, size_t count, void* transfer,
                            const ScriptFieldContext& context)
{
    ScriptFieldCursor cursor = ScriptFieldCursor::Over(commands, uint32_t(count));
    RunScriptFieldSubCommands(cursor, transfer, context);
}

void InvokeScriptFieldCallback(MethodRecord* method, const ScriptFieldContext& context)
{
    if (method == nullptr || context.instance == nullptr)
        return;
    if (context.isObject)
    {
        ScriptingInvocationNoArgs invocation(method, reinterpret_cast<ManagedObject*>(context.instance));
        invocation.Invoke();
        return;
    }
    // An inline value: the callback runs on a box, whose value then replaces the inline one.
    ManagedObject* box = ScriptingObjectBox(context.klass, context.instance);
    if (box == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method, box);
    invocation.Invoke();
    // The callback changed only the box, so its data is copied over the inline bytes. The array
    // element size of a value type is its size without the object header.
    std::memcpy(context.instance, ScriptingObjectUnbox(box), size_t(ScriptingClassArrayElementSize(context.klass)));
}

void InvokeGUIStyleAfterDeserialize(ManagedObject* style)
{
    IIMGUI* module = GetIMGUIModule();
    if (style == nullptr || module == nullptr)
        return;
    MethodRecord* method =
        FindMethodInClassHierarchy(module->GetGUIStyleClass(), "InternalOnAfterDeserialize", kFindMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method, style);
    invocation.Invoke();
}

void ScriptArrayAccessor::Init(const ScriptFieldCommandData& arrayCommand, const ScriptFieldContext& ownerContext)
{
    // Only the address is kept, so the command must outlive the accessor.
    command = &arrayCommand;
    if (!arrayCommand.isList)
    {
        // An array's reference lies directly in the owner, so the owner serves as container and
        // the separate owner member keeps its null default.
        container = ownerContext;
        return;
    }
    owner = ownerContext;
    container = GetOrCreateFieldObject(arrayCommand, ownerContext, false);
}

ScriptFieldContext ScriptArrayAccessor::GetArrayContext(const ScriptFieldContext& running) const
{
    ScriptFieldContext arrayContext = container;
    // The container was captured in Init, so its cursor and transfer are replaced by those of the
    // command now running.
    arrayContext.cursor = running.cursor;
    arrayContext.transfer = running.transfer;
    arrayContext.arrayReference = Get();
    return arrayContext;
}

ScriptArrayReference ScriptArrayAccessor::Get() const
{
    // The default reference has count -1, which keeps a missing array distinct from an empty one
    // with count 0.
    if (container.instance == nullptr)
        return {};
    // The items offset is relative to the list object, the command's offset to the object that
    // owns the field.
    const int32_t itemsOffset = command->isList ? command->listItemsOffset : command->offset;
    auto* array = reinterpret_cast<ScriptingArray*>(LoadScriptReference(container.FieldAddress(itemsOffset)));
    if (array == nullptr)
        return {};
    if (!command->isList)
        return {array, GetScriptingArrayLength(array)};
    int32_t size;
    std::memcpy(&size, container.FieldAddress(command->listSizeOffset), sizeof(size));
    // A size beyond the items array is no size the list can hold.
    const int32_t length = GetScriptingArrayLength(array);
    // With 4 slots in the items array, a stored size of 7 gives 4 and a size of -2 gives 0.
    return {array, size < 0 ? 0 : (size > length ? length : size)};
}

void ScriptArrayAccessor::Set(ScriptingArray* array, int32_t count) const
{
    if (container.instance == nullptr)
        return;
    if (!command->isList)
    {
        StoreScriptReference(container.FieldAddress(command->offset), reinterpret_cast<ManagedObject*>(array));
        return;
    }
    StoreScriptReference(container.FieldAddress(command->listItemsOffset), reinterpret_cast<ManagedObject*>(array));
    std::memcpy(container.FieldAddress(command->listSizeOffset), &count, sizeof(count));
    // Init may have made the list without storing it, so the owner's field is written here. For a
    // list that was already there, this writes the same reference again.
    if (owner.instance != nullptr)
        StoreScriptReference(owner.FieldAddress(command->offset), reinterpret_cast<ManagedObject*>(container.instance));
}

void EnsureScriptArrayLength(ScriptArrayReference& reference, RuntimeClass* elementClass, int32_t count)
{
    // A kept array also keeps its old elements. A new one starts blank, with nothing copied from
    // the old array.
    if (reference.array != nullptr && reference.count == count)
        return;
    reference.array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), count);
    reference.count = reference.array != nullptr ? count : -1;
}

void ScriptArrayElementIterator::Begin(const ScriptFieldContext& arrayContext, RuntimeClass* klass,
                                       const ScriptFieldCursor& elementCommands)
{
    array = arrayContext.arrayReference;
    elementClass = klass;
    valueType = ScriptingClassIsValueType(klass);
    // The stride comes from the array's own class. Begin accepts a null array, but MoveTo needs a
    // real one.
    elementSize = array.array != nullptr ? ScriptingArrayGetElementSize(ScriptingObjectGetClass(reinterpret_cast<ManagedObject*>(array.array))) : 0;
    index = 0;
    elementContext = arrayContext;
    elementContext.arrayReference = {};
    elementContext.klass = klass;
    // A copy of the cursor, so rewinding it between elements leaves the caller's untouched.
    subCursor = elementCommands;
}

// The returned reference is to the iterator's single elementContext, so the next call overwrites
// it. The index must lie inside the array.
ScriptFieldContext& ScriptArrayElementIterator::MoveTo(int32_t elementIndex)
{
    index = elementIndex;
    auto* address = static_cast<uint8_t*>(ScriptingArrayElementPtr(array.array, elementIndex, elementSize));
    if (valueType)
    {
        elementContext.isObject = false;
        elementContext.instance = address;
        return elementContext;
    }
    ManagedObject* element = LoadScriptReference(address);
    if (element == nullptr)
    {
        element = NewConstructedScriptObject(elementClass);
        if (element != nullptr)
            ScriptingArraySetObject(array.array, elementIndex, element);
    }
    elementContext.isObject = true;
    // Null when the allocation failed. The element's commands still run and have to handle the
    // null instance.
    elementContext.instance = reinterpret_cast<uint8_t*>(element);
    return elementContext;
}

void ScriptArrayElementIterator::RunOnElements(int32_t count, void* transfer)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptFieldContext& element = MoveTo(i);
        // The previous element left the cursor at its end. Without the rewind, elements after the
        // first would run no commands.
        subCursor.Reset();
        RunScriptFieldSubCommands(subCursor, transfer, element);
    }
}
