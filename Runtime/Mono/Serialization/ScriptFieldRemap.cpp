/*
 * Passes the object references held by script fields through an InstanceIdRemapTransfer and puts
 * the results back into the fields. A reference travels from managed object to instance id,
 * through the transfer, which may change the id, and back to the managed object of the resulting
 * id. GetScriptFieldRemapFunctions hands out the table that links field kinds to the functions
 * here. Arrays and nested classes work through the same context, and those with sub-commands take
 * them from the cursor it points to, so commands must run in list order. A command's meta flags
 * are pushed only around its own transfers.
 */
#include "Runtime/Mono/Serialization/ScriptFieldRemap.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// Pushes non-zero flags for the lifetime of the scope.
class ScopedMetaFlags
{
public:
    ScopedMetaFlags(InstanceIdRemapTransfer& transfer, uint32_t metaFlags)
        : m_Transfer(transfer), m_Pushed(metaFlags != 0)
    {
        // The destructor tests the same stored condition, so pushes and pops stay paired: flags of
        // 0 cause neither.
        if (m_Pushed)
            m_Transfer.PushTransferMetaFlags(metaFlags);
    }
    ~ScopedMetaFlags()
    {
        if (m_Pushed)
            m_Transfer.PopTransferMetaFlags();
    }
    // A copy would pop the same flags a second time.
    ScopedMetaFlags(const ScopedMetaFlags&) = delete;
    ScopedMetaFlags& operator=(const ScopedMetaFlags&) = delete;

private:
    InstanceIdRemapTransfer& m_Transfer;
    bool m_Pushed;
};

InstanceID InstanceIDOf(ManagedObject* twin)
{
    // A null reference still goes through the transfer, as id 0.
    return twin != nullptr ? ScriptingObjectGetInstanceId(twin) : 0;
}

// The twin of the id's object, or null when there is none or it is not of the class: a twin of
// another class would be used through the field's type.
ManagedObject* TwinForField(InstanceID instanceID, uint32_t options, RuntimeClass* fieldClass)
{
    ManagedObject* twin = ScriptingObjectFromInstanceIDForTransfer(instanceID, options);
    if (twin != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), fieldClass))
        return nullptr;
    return twin;
}

// Remaps a copy of the wrapper's style (the defaults for a null wrapper) and copies it back into
// the wrapper, a new constructed one when it was null; the wrapper then runs its callback.
ManagedObject* RemapStyle(ManagedObject* wrapper, RuntimeClass* styleClass, InstanceIdRemapTransfer& transfer)
{
    GUIStyle style;
    if (auto* native = static_cast<GUIStyle*>(GetScriptWrapperNativeValue(wrapper)))
        style.Assign(*native);
    style.RemapReferences(transfer);
    if (wrapper == nullptr)
        wrapper = NewConstructedScriptObject(styleClass);
    // Fetched again rather than reused from above, because the wrapper may have been constructed
    // just now and has its own native value.
    if (auto* native = static_cast<GUIStyle*>(GetScriptWrapperNativeValue(wrapper)))
        native->Assign(style);
    return wrapper;
}

ScriptFieldKindFunctions MakeRemapFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldRemap;
    // The other kinds hold no reference and get no command under this key.
    functions.single[size_t(Kind::kObjectReference)] = &RemapPPtrField;
    functions.single[size_t(Kind::kStyle)] = &RemapGUIStyleField;
    functions.elements[size_t(Kind::kObjectReference)] = &RemapPPtrArray;
    functions.elements[size_t(Kind::kStyle)] = &RemapGUIStyleArray;
    functions.nestedField = &RemapNestedFieldCommand;
    functions.arrayField = &RemapArrayFieldCommand;
    functions.nestedArrayElements = &RemapNestedArrayElements;
    functions.callback = &RemapSerializationCallbackCommand;
    return functions;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldRemapFunctions()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const ScriptFieldKindFunctions functions = MakeRemapFunctions();
    return functions;
}

// The id is both input and output: the transfer may overwrite it, and the caller must turn the
// result back into an object.
void RemapInstanceID(InstanceIdRemapTransfer& transfer, InstanceID& instanceID, uint32_t metaFlags)
{
    ScopedMetaFlags flags(transfer, metaFlags);
    transfer.TransferPPtr(instanceID);
}

void RemapPPtrField(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    if (context.instance == nullptr)
        return;
    auto& transfer = context.GetTransfer<InstanceIdRemapTransfer>();
    uint8_t* address = context.FieldAddress(command.offset);
    InstanceID instanceID = InstanceIDOf(LoadScriptReference(address));
    RemapInstanceID(transfer, instanceID, command.metaFlags);
    // If the object had id 12 and the transfer made it 40, the field now gets the twin of 40, or
    // null if that twin is not of fieldClass.
    StoreScriptReference(address, TwinForField(instanceID, transfer.GetFlags(), command.fieldClass));
}

// Works in three passes: collect the ids, transfer them all under one push of the flags, then
// store the twins. Elements are checked against elementClass, not fieldClass.
void RemapPPtrArray(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    auto& transfer = context.GetTransfer<InstanceIdRemapTransfer>();
    ScriptingArray* array = context.arrayReference.array;
    // A null array or a count of -1 gives 0. Without this, the cast to size_t below would turn -1
    // into a huge size.
    const int32_t count = array != nullptr && context.arrayReference.count > 0 ? context.arrayReference.count : 0;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        ids[i] = InstanceIDOf(ScriptingArrayGetObject(array, i));
    {
        ScopedMetaFlags flags(transfer, command.metaFlags);
        for (InstanceID& instanceID : ids)
            transfer.TransferPPtr(instanceID);
    }
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, TwinForField(ids[i], transfer.GetFlags(), command.elementClass));
}

void RemapGUIStyleField(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    if (context.instance == nullptr)
        return;
    auto& transfer = context.GetTransfer<InstanceIdRemapTransfer>();
    uint8_t* address = context.FieldAddress(command.offset);
    ManagedObject* wrapper = LoadScriptReference(address);
    {
        ScopedMetaFlags flags(transfer, command.metaFlags);
        wrapper = RemapStyle(wrapper, command.fieldClass, transfer);
    }
    // The store comes before the callback, so a newly constructed wrapper is already held by the
    // field when its callback runs. The flags are popped by then too.
    StoreScriptReference(address, wrapper);
    InvokeGUIStyleAfterDeserialize(wrapper);
}

// Null elements are replaced by new wrappers. The callbacks wait for a second loop, so each runs
// when the whole array has been remapped and the flags are popped.
void RemapGUIStyleArray(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    auto& transfer = context.GetTransfer<InstanceIdRemapTransfer>();
    ScriptingArray* array = context.arrayReference.array;
    const int32_t count = array != nullptr && context.arrayReference.count > 0 ? context.arrayReference.count : 0;
    {
        ScopedMetaFlags flags(transfer, command.metaFlags);
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetObject(array, i, RemapStyle(ScriptingArrayGetObject(array, i), command.elementClass, transfer));
    }
    for (int32_t i = 0; i < count; ++i)
        InvokeGUIStyleAfterDeserialize(ScriptingArrayGetObject(array, i));
}

void RemapArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    auto& transfer = context.GetTransfer<InstanceIdRemapTransfer>();
    ScriptArrayAccessor accessor;
    accessor.Init(command, context);
    ScriptFieldContext arrayContext = accessor.GetArrayContext(context);
    // A missing array is visited as an empty one, which write-back stores.
    if (arrayContext.arrayReference.count == -1)
        EnsureScriptArrayLength(arrayContext.arrayReference, command.elementClass, 0);
    // Called for an empty array too, since the element function of nested classes must still take
    // its sub-commands from the cursor.
    command.elementFunction(command, arrayContext);
    // Elements are changed in place by the element function; this stores the array itself in the
    // field, so an empty array made above reaches the object only during write-back.
    if (transfer.IsWritingBack() && arrayContext.arrayReference.count != -1)
        accessor.Set(arrayContext.arrayReference.array, arrayContext.arrayReference.count);
}

void RemapNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    const ScriptFieldContext nested = ResolveNestedFieldContext(command, context);
    // Taking the sub-commands moves the shared cursor past them, so the enclosing run does not
    // execute them again on the outer object.
    ScriptFieldCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    // Stays in scope for the whole nested run, so these flags apply to every nested field, with a
    // nested command's own flags pushed on top.
    ScopedMetaFlags flags(context.GetTransfer<InstanceIdRemapTransfer>(), command.metaFlags);
    RunScriptFieldSubCommands(sub, context.transfer, nested);
}

void RemapNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    // Must come before the early return: an array with no elements would otherwise leave these
    // commands on the cursor, to be run against the enclosing object.
    ScriptFieldCursor elementCommands = context.cursor->TakeSubCommands(command.subCommandCount);
    ScopedMetaFlags flags(context.GetTransfer<InstanceIdRemapTransfer>(), command.metaFlags);
    const int32_t count = context.arrayReference.array != nullptr ? context.arrayReference.count : 0;
    if (count <= 0)
        return;
    ScriptArrayElementIterator iterator;
    // The same sub-commands serve every element: with 3 elements they run three times, though they
    // were taken from the cursor once.
    iterator.Begin(context, command.elementClass, elementCommands);
    iterator.RunOnElements(count, context.transfer);
}

void RemapSerializationCallbackCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    // A command with afterMarker 0 runs its callback on every pass; any other value runs it only
    // when the transfer is writing back, as only then can fields have received new values to react
    // to.
    if (command.afterMarker == 0 || context.GetTransfer<InstanceIdRemapTransfer>().IsWritingBack())
        InvokeScriptFieldCallback(command.callbackMethod, context);
}
