#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstring>
#include <utility>

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// Plain values are their stored bytes: one function per width, whatever the type, so that a run
// of fields of one width calls one function again and again.
template <size_t kSize>
struct StoredValue
{
    uint8_t bytes[kSize];
};

template <size_t kSize, bool kAlign>
void ReadPlainField(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    StoredValue<kSize> value;
    transfer.GetCachedReader().ReadValue(value);
    if (context.instance != nullptr)
        std::memcpy(context.FieldAddress(command.offset), value.bytes, kSize);
    if constexpr (kAlign)
        transfer.Align();
}

// A run of plain values that lie back to back both in the stream and in the object, joined into
// one command when the list is built: one copy instead of a call per field.
void ReadPlainRun(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    if (context.instance != nullptr)
        transfer.ReadBytes(context.FieldAddress(command.offset), command.minimumStoredSize);
    else
        transfer.GetCachedReader().Skip(command.minimumStoredSize);
}

// A run of 1- or 2-byte values, each followed by the alignment, joined when the list is built; its
// fields' own commands follow it. From a position that is a multiple of 4 (as it is after any other
// field) each value takes exactly 4 bytes, and the run is one copy; from any other position the
// fields are read one by one.
void ReadAlignedSmallRun(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    ScriptFieldCursor fields = context.cursor->TakeSubCommands(command.subCommandCount);
    constexpr uint32_t kMaxRun = 64;
    BlockCacheReader& reader = transfer.GetCachedReader();
    if (reader.GetPosition() % 4 != 0 || fields.total > kMaxRun)
    {
        RunScriptFieldSubCommands(fields, context.transfer, context);
        return;
    }
    uint8_t stored[4 * kMaxRun];
    reader.Read(stored, 4 * size_t(fields.total));
    if (context.instance == nullptr)
        return;
    for (uint32_t i = 0; i < fields.total; ++i)
    {
        const ScriptFieldCommandData& field = fields.begin[i].data;
        uint8_t* address = context.FieldAddress(field.offset);
        if (field.minimumStoredSize == 1)
            *address = stored[4 * i];
        else
            std::memcpy(address, stored + 4 * i, 2);
    }
}

// The width of a 1- or 2-byte value that the alignment follows, or 0.
uint32_t AlignedSmallWidth(ScriptFieldRunFunction run)
{
    if (run == &ReadPlainField<1, true>)
        return 1;
    if (run == &ReadPlainField<2, true>)
        return 2;
    return 0;
}

// The stored width of a plain value that no alignment follows, or 0.
uint32_t JoinableWidth(ScriptFieldRunFunction run)
{
    if (run == &ReadPlainField<4, false>)
        return 4;
    if (run == &ReadPlainField<8, false>)
        return 8;
    if (run == &ReadPlainField<12, false>)
        return 12;
    if (run == &ReadPlainField<16, false>)
        return 16;
    if (run == &ReadPlainField<24, false>)
        return 24;
    return 0;
}

void JoinPlainReads(ScriptFieldCommandArray& commands)
{
    ScriptFieldRunJoining joining;
    joining.joinableWidth = &JoinableWidth;
    joining.alignedSmallWidth = &AlignedSmallWidth;
    joining.plainRun = &ReadPlainRun;
    joining.alignedSmallRun = &ReadAlignedSmallRun;
    JoinScriptFieldPlainRuns(commands, joining);
}

// A bool holds 0 or 1 and nothing else: any other stored byte reads as true.
template <class Transfer>
void ReadBoolField(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    uint8_t byte;
    transfer.GetCachedReader().ReadValue(byte);
    if (context.instance != nullptr)
        *context.FieldAddress(command.offset) = byte != 0 ? 1 : 0;
    transfer.Align();
}

template <class Transfer>
void ReadStringField(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    core::temp_string text;
    TransferStringRead(transfer, text);
    transfer.Align();
    // The managed string ends at the first zero byte; an empty one is still a string.
    if (context.instance != nullptr)
        StoreScriptReference(context.FieldAddress(command.offset), reinterpret_cast<ManagedObject*>(ScriptingStringNew(text.c_str())));
}

template <class Transfer>
void ReadMatrixField(const Command& command, Context& context)
{
    Matrix4x4f matrix;
    TransferMatrix4x4fRead(matrix, context.GetTransfer<Transfer>());
    if (context.instance != nullptr)
        std::memcpy(context.FieldAddress(command.offset), matrix.m_Data, sizeof(matrix.m_Data));
}

// The field's wrapper object; a null field gets a new constructed one of its declared class.
ManagedObject* GetOrCreateFieldWrapper(const Command& command, const Context& context)
{
    uint8_t* address = context.FieldAddress(command.offset);
    ManagedObject* wrapper = LoadScriptReference(address);
    if (wrapper == nullptr)
    {
        wrapper = NewConstructedScriptObject(command.fieldClass);
        if (wrapper != nullptr)
            StoreScriptReference(address, wrapper);
    }
    return wrapper;
}

// The wrapper's native value (a null field gets a new constructed wrapper) receives the value
// read; a style then runs its callback.
template <class Native, class Transfer>
void ReadWrapperField(const Command& command, Context& context)
{
    Native value;
    ReadScriptWrapperNative(value, context.GetTransfer<Transfer>());
    if (context.instance == nullptr)
        return;
    ManagedObject* wrapper = GetOrCreateFieldWrapper(command, context);
    auto* native = static_cast<Native*>(GetScriptWrapperNativeValue(wrapper));
    if (native == nullptr)
        return;
    CopyScriptWrapperNative(*native, value);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeGUIStyleAfterDeserialize(wrapper);
}

template <class Transfer>
void ReadObjectReferenceField(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    InstanceID instanceID = 0;
    transfer.TransferPPtr(instanceID);
    if (context.instance == nullptr)
        return;
    ManagedObject* twin = ScriptingObjectFromInstanceIDForTransfer(instanceID, transfer.GetFlags());
    // A twin of another class than the field's would be read through the field's type.
    if (twin != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), command.fieldClass))
        twin = nullptr;
    StoreScriptReference(context.FieldAddress(command.offset), twin);
}

// Only the callback after the fields runs in a read.
void ReadCallbackCommand(const Command& command, Context& context)
{
    if (command.afterMarker != 0)
        InvokeScriptFieldCallback(command.callbackMethod, context);
}

// The functions that are the same for both byte orders: everything but the plain values.
template <class Transfer>
void FillScriptFieldReadFunctions(ScriptFieldKindFunctions& functions)
{
    using Kind = ScriptFieldKind;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.single[size_t(kind)] = function; };
    set(Kind::kBool, &ReadBoolField<Transfer>);
    set(Kind::kString, &ReadStringField<Transfer>);
    set(Kind::kMatrix, &ReadMatrixField<Transfer>);
    set(Kind::kCurve, &ReadWrapperField<AnimationCurve, Transfer>);
    set(Kind::kGradient, &ReadWrapperField<Gradient, Transfer>);
    set(Kind::kOffsets, &ReadWrapperField<RectOffset, Transfer>);
    set(Kind::kStyle, &ReadWrapperField<GUIStyle, Transfer>);
    set(Kind::kObjectReference, &ReadObjectReferenceField<Transfer>);
}

ScriptFieldKindFunctions MakeReadFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldBinaryRead;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.single[size_t(kind)] = function; };
    FillScriptFieldReadFunctions<BinaryReadTransfer>(functions);
    set(Kind::kSByte, &ReadPlainField<1, true>);
    set(Kind::kByte, &ReadPlainField<1, true>);
    set(Kind::kShort, &ReadPlainField<2, true>);
    set(Kind::kUShort, &ReadPlainField<2, true>);
    set(Kind::kInt, &ReadPlainField<4, false>);
    set(Kind::kUInt, &ReadPlainField<4, false>);
    set(Kind::kLong, &ReadPlainField<8, false>);
    set(Kind::kULong, &ReadPlainField<8, false>);
    set(Kind::kFloat, &ReadPlainField<4, false>);
    set(Kind::kDouble, &ReadPlainField<8, false>);
    set(Kind::kVector3, &ReadPlainField<12, false>);
    set(Kind::kVector2, &ReadPlainField<8, false>);
    set(Kind::kVector4, &ReadPlainField<16, false>);
    set(Kind::kRect, &ReadPlainField<16, false>);
    set(Kind::kQuaternion, &ReadPlainField<16, false>);
    set(Kind::kBounds, &ReadPlainField<24, false>);
    set(Kind::kColor, &ReadPlainField<16, false>);
    set(Kind::kColor32, &ReadPlainField<4, false>);
    set(Kind::kLayerMask, &ReadPlainField<4, false>);
    functions.nestedField = &ReadNestedFieldCommand;
    functions.arrayField = &ReadArrayFieldCommand;
    functions.nestedArrayElements = &ReadNestedArrayElements;
    functions.callback = &ReadCallbackCommand;
    functions.finishList = &JoinPlainReads;
    FillScriptArrayReadFunctions(functions);
    return functions;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldBinaryReadFunctions()
{
    static const ScriptFieldKindFunctions functions = MakeReadFunctions();
    return functions;
}

void ReadNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    const ScriptFieldContext nested = ResolveNestedFieldContext(command, context);
    ScriptFieldCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    RunScriptFieldSubCommands(sub, context.transfer, nested);
}

void FillScriptFieldSwappedReadFunctions(ScriptFieldKindFunctions& functions)
{
    FillScriptFieldReadFunctions<SwappedBinaryReadTransfer>(functions);
}

void ReadScriptWrapperNative(AnimationCurve& curve, BinaryReadTransfer& transfer)
{
    curve.TransferRead(transfer);
}
void ReadScriptWrapperNative(AnimationCurve& curve, SwappedBinaryReadTransfer& transfer)
{
    curve.TransferSwappedRead(transfer);
}
void ReadScriptWrapperNative(Gradient& gradient, BinaryReadTransfer& transfer)
{
    gradient.Transfer(transfer);
}
void ReadScriptWrapperNative(Gradient& gradient, SwappedBinaryReadTransfer& transfer)
{
    gradient.Transfer(transfer);
}
void ReadScriptWrapperNative(RectOffset& offsets, BinaryReadTransfer& transfer)
{
    offsets.TransferRead(transfer);
}
void ReadScriptWrapperNative(RectOffset& offsets, SwappedBinaryReadTransfer& transfer)
{
    offsets.TransferSwappedRead(transfer);
}
void ReadScriptWrapperNative(GUIStyle& style, BinaryReadTransfer& transfer)
{
    style.TransferRead(transfer);
}
void ReadScriptWrapperNative(GUIStyle& style, SwappedBinaryReadTransfer& transfer)
{
    style.TransferSwappedRead(transfer);
}
void CopyScriptWrapperNative(GUIStyle& destination, const GUIStyle& source)
{
    destination.Assign(source);
}
