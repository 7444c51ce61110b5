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

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

template <int N>
struct Floats
{
    float values[N];
};

template <class T, bool kAlign>
void ReadPlainField(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    T value;
    transfer.GetCachedReader().ReadValue(value);
    if (context.instance != nullptr)
        std::memcpy(context.FieldAddress(command.offset), &value, sizeof(T));
    if constexpr (kAlign)
        transfer.Align();
}

// A bool holds 0 or 1 and nothing else: any other stored byte reads as true.
void ReadBoolField(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    uint8_t byte;
    transfer.GetCachedReader().ReadValue(byte);
    if (context.instance != nullptr)
        *context.FieldAddress(command.offset) = byte != 0 ? 1 : 0;
    transfer.Align();
}

void ReadStringField(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    core::temp_string text;
    TransferStringRead(transfer, text);
    transfer.Align();
    // The managed string ends at the first zero byte; an empty one is still a string.
    if (context.instance != nullptr)
        StoreScriptReference(context.FieldAddress(command.offset), reinterpret_cast<ManagedObject*>(ScriptingStringNew(text.c_str())));
}

void ReadMatrixField(const Command& command, Context& context)
{
    Matrix4x4f matrix;
    TransferMatrix4x4fRead(matrix, context.GetTransfer<BinaryReadTransfer>());
    if (context.instance != nullptr)
        std::memcpy(context.FieldAddress(command.offset), matrix.m_Data, sizeof(matrix.m_Data));
}

void ReadColorField(const Command& command, Context& context)
{
    ColorRGBAf color;
    TransferColorRGBARead(color, context.GetTransfer<BinaryReadTransfer>());
    if (context.instance != nullptr)
        std::memcpy(context.FieldAddress(command.offset), &color, sizeof(color));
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

void ReadCurveField(const Command& command, Context& context)
{
    AnimationCurve curve;
    curve.TransferRead(context.GetTransfer<BinaryReadTransfer>());
    if (context.instance == nullptr)
        return;
    if (auto* native = static_cast<AnimationCurve*>(GetScriptWrapperNativeValue(GetOrCreateFieldWrapper(command, context))))
        *native = curve;
}

void ReadGradientField(const Command& command, Context& context)
{
    Gradient gradient;
    gradient.Transfer(context.GetTransfer<BinaryReadTransfer>());
    if (context.instance == nullptr)
        return;
    if (auto* native = static_cast<Gradient*>(GetScriptWrapperNativeValue(GetOrCreateFieldWrapper(command, context))))
        *native = gradient;
}

void ReadOffsetsField(const Command& command, Context& context)
{
    RectOffset offsets;
    offsets.TransferRead(context.GetTransfer<BinaryReadTransfer>());
    if (context.instance == nullptr)
        return;
    if (auto* native = static_cast<RectOffset*>(GetScriptWrapperNativeValue(GetOrCreateFieldWrapper(command, context))))
        *native = offsets;
}

void ReadStyleField(const Command& command, Context& context)
{
    GUIStyle style;
    style.TransferRead(context.GetTransfer<BinaryReadTransfer>());
    if (context.instance == nullptr)
        return;
    ManagedObject* wrapper = GetOrCreateFieldWrapper(command, context);
    auto* native = static_cast<GUIStyle*>(GetScriptWrapperNativeValue(wrapper));
    if (native == nullptr)
        return;
    native->Assign(style);
    InvokeGUIStyleAfterDeserialize(wrapper);
}

void ReadObjectReferenceField(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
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

ScriptFieldKindFunctions MakeReadFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldBinaryRead;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.single[size_t(kind)] = function; };
    set(Kind::kBool, &ReadBoolField);
    set(Kind::kSByte, &ReadPlainField<int8_t, true>);
    set(Kind::kByte, &ReadPlainField<uint8_t, true>);
    set(Kind::kShort, &ReadPlainField<int16_t, true>);
    set(Kind::kUShort, &ReadPlainField<uint16_t, true>);
    set(Kind::kInt, &ReadPlainField<int32_t, false>);
    set(Kind::kUInt, &ReadPlainField<uint32_t, false>);
    set(Kind::kLong, &ReadPlainField<int64_t, false>);
    set(Kind::kULong, &ReadPlainField<uint64_t, false>);
    set(Kind::kFloat, &ReadPlainField<float, false>);
    set(Kind::kDouble, &ReadPlainField<double, false>);
    set(Kind::kString, &ReadStringField);
    set(Kind::kVector3, &ReadPlainField<Floats<3>, false>);
    set(Kind::kVector2, &ReadPlainField<Floats<2>, false>);
    set(Kind::kVector4, &ReadPlainField<Floats<4>, false>);
    set(Kind::kRect, &ReadPlainField<Floats<4>, false>);
    set(Kind::kQuaternion, &ReadPlainField<Floats<4>, false>);
    set(Kind::kMatrix, &ReadMatrixField);
    set(Kind::kBounds, &ReadPlainField<Floats<6>, false>);
    set(Kind::kColor, &ReadColorField);
    set(Kind::kColor32, &ReadPlainField<uint32_t, false>);
    set(Kind::kLayerMask, &ReadPlainField<uint32_t, false>);
    set(Kind::kCurve, &ReadCurveField);
    set(Kind::kGradient, &ReadGradientField);
    set(Kind::kOffsets, &ReadOffsetsField);
    set(Kind::kStyle, &ReadStyleField);
    set(Kind::kObjectReference, &ReadObjectReferenceField);
    functions.nestedField = &ReadNestedFieldCommand;
    functions.arrayField = &ReadArrayFieldCommand;
    functions.nestedArrayElements = &ReadNestedArrayElements;
    functions.callback = &ReadCallbackCommand;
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
