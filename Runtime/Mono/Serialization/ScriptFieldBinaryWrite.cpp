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

// A run of plain values that lie back to back both in the object and in the stream, joined into
// one command when the list is built: one copy instead of a call per field.
void WritePlainRun(const Command& command, Context& context)
{
    context.GetTransfer<BinaryWriteTransfer>().GetCachedWriter().Write(context.FieldAddress(command.offset),
                                                                      command.minimumStoredSize);
}

// A run of 1- or 2-byte values, each followed by the alignment, joined when the list is built; its
// fields' own commands follow it. From a position that is a multiple of 4 inside the writer's
// block (as it is after any other field) each value takes exactly 4 bytes, its own and zeros, and
// when the run fits the block it is one copy; otherwise the fields are written one by one.
void WriteAlignedSmallRun(const Command& command, Context& context)
{
    BlockCacheWriter& writer = context.GetTransfer<BinaryWriteTransfer>().GetCachedWriter();
    ScriptFieldCursor fields = context.cursor->TakeSubCommands(command.subCommandCount);
    constexpr uint32_t kMaxRun = 64;
    const size_t bytes = 4 * size_t(fields.total);
    if (fields.total > kMaxRun || !writer.IsAlignedWithRoomFor(bytes))
    {
        RunScriptFieldSubCommands(fields, context.transfer, context);
        return;
    }
    uint8_t stored[4 * kMaxRun] = {};
    for (uint32_t i = 0; i < fields.total; ++i)
    {
        const ScriptFieldCommandData& field = fields.begin[i].data;
        std::memcpy(stored + 4 * i, context.FieldAddress(field.offset), field.minimumStoredSize == 1 ? 1 : 2);
    }
    writer.Write(stored, bytes);
}

uint32_t AlignedSmallWidth(ScriptFieldRunFunction run)
{
    if (run == &WritePlainField<1, true>)
        return 1;
    if (run == &WritePlainField<2, true>)
        return 2;
    return 0;
}

uint32_t JoinableWidth(ScriptFieldRunFunction run)
{
    if (run == &WritePlainField<4, false>)
        return 4;
    if (run == &WritePlainField<8, false>)
        return 8;
    if (run == &WritePlainField<12, false>)
        return 12;
    if (run == &WritePlainField<16, false>)
        return 16;
    if (run == &WritePlainField<24, false>)
        return 24;
    return 0;
}

void JoinPlainWrites(ScriptFieldCommandArray& commands)
{
    ScriptFieldRunJoining joining;
    joining.joinableWidth = &JoinableWidth;
    joining.alignedSmallWidth = &AlignedSmallWidth;
    joining.plainRun = &WritePlainRun;
    joining.alignedSmallRun = &WriteAlignedSmallRun;
    JoinScriptFieldPlainRuns(commands, joining);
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
    functions.finishList = &JoinPlainWrites;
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
