#include "Runtime/Mono/Serialization/ScriptFieldBinaryWrite.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstring>

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// Plain values are written as they lie in the object: one function per width.
template <size_t kSize, bool kAlign>
void WritePlainField(const Command& command, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    transfer.GetCachedWriter().Write(context.FieldAddress(command.offset), kSize);
    if constexpr (kAlign)
        transfer.Align();
}

void WriteStringField(const Command& command, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    TransferStringWrite(transfer, ScriptStringStoredText(LoadScriptReference(context.FieldAddress(command.offset))));
    transfer.Align();
}

void WriteMatrixField(const Command& command, Context& context)
{
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, context.FieldAddress(command.offset), sizeof(matrix.m_Data));
    TransferMatrix4x4fWrite(matrix, context.GetTransfer<BinaryWriteTransfer>());
}

// The native value to write: the field's wrapper's, or a new constructed wrapper's when the field
// is null (the field stays null); the default value when there is none at all.
template <class Native>
void WriteWrapperField(const Command& command, Context& context)
{
    const ScriptFieldContext wrapper = GetOrCreateFieldObject(command, context, false);
    Native value;
    if (auto* native = static_cast<Native*>(GetScriptWrapperNativeValue(reinterpret_cast<ManagedObject*>(wrapper.instance))))
    {
        if constexpr (std::is_same_v<Native, GUIStyle>)
            value.Assign(*native);
        else
            value = *native;
    }
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    if constexpr (std::is_same_v<Native, Gradient>)
        value.Transfer(transfer);
    else
        value.TransferWrite(transfer);
}

void WriteObjectReferenceField(const Command& command, Context& context)
{
    ManagedObject* twin = LoadScriptReference(context.FieldAddress(command.offset));
    InstanceID instanceID = twin != nullptr ? ScriptingObjectGetInstanceId(twin) : 0;
    context.GetTransfer<BinaryWriteTransfer>().TransferPPtr(instanceID);
}

ScriptFieldKindFunctions MakeWriteFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldBinaryWrite;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.single[size_t(kind)] = function; };
    // A bool is written as its byte, whatever its value.
    set(Kind::kBool, &WritePlainField<1, true>);
    set(Kind::kSByte, &WritePlainField<1, true>);
    set(Kind::kByte, &WritePlainField<1, true>);
    set(Kind::kShort, &WritePlainField<2, true>);
    set(Kind::kUShort, &WritePlainField<2, true>);
    set(Kind::kInt, &WritePlainField<4, false>);
    set(Kind::kUInt, &WritePlainField<4, false>);
    set(Kind::kLong, &WritePlainField<8, false>);
    set(Kind::kULong, &WritePlainField<8, false>);
    set(Kind::kFloat, &WritePlainField<4, false>);
    set(Kind::kDouble, &WritePlainField<8, false>);
    set(Kind::kString, &WriteStringField);
    set(Kind::kVector3, &WritePlainField<12, false>);
    set(Kind::kVector2, &WritePlainField<8, false>);
    set(Kind::kVector4, &WritePlainField<16, false>);
    set(Kind::kRect, &WritePlainField<16, false>);
    set(Kind::kQuaternion, &WritePlainField<16, false>);
    set(Kind::kMatrix, &WriteMatrixField);
    set(Kind::kBounds, &WritePlainField<24, false>);
    set(Kind::kColor, &WritePlainField<16, false>);
    set(Kind::kColor32, &WritePlainField<4, false>);
    set(Kind::kLayerMask, &WritePlainField<4, false>);
    set(Kind::kCurve, &WriteWrapperField<AnimationCurve>);
    set(Kind::kGradient, &WriteWrapperField<Gradient>);
    set(Kind::kOffsets, &WriteWrapperField<RectOffset>);
    set(Kind::kStyle, &WriteWrapperField<GUIStyle>);
    set(Kind::kObjectReference, &WriteObjectReferenceField);
    // The nested walk (the field's object, made and stored when null) is the read's.
    functions.nestedField = &ReadNestedFieldCommand;
    functions.arrayField = &WriteArrayFieldCommand;
    functions.nestedArrayElements = &WriteNestedArrayElements;
    functions.callback = &SerializationCallbackCommand;
    FillScriptArrayWriteFunctions(functions);
    return functions;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldBinaryWriteFunctions()
{
    static const ScriptFieldKindFunctions functions = MakeWriteFunctions();
    return functions;
}

std::string ScriptStringStoredText(ManagedObject* string)
{
    if (string == nullptr)
        return {};
    std::string text = ScriptingStringToUTF8(reinterpret_cast<ManagedString*>(string));
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

// Only the callback before the fields runs in a write.
void SerializationCallbackCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    if (command.afterMarker == 0)
        InvokeScriptFieldCallback(command.callbackMethod, context);
}
