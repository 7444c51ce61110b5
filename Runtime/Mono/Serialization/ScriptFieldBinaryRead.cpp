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

// Copies commands [first, last) of one level into `out`, joining runs, and answers how many it wrote.
uint32_t JoinPlainRuns(const ScriptFieldCommand* first, const ScriptFieldCommand* last, ScriptFieldCommandArray& out)
{
    const size_t start = out.size();
    for (const ScriptFieldCommand* command = first; command != last;)
    {
        const uint32_t width = JoinableWidth(command->run);
        if (width != 0)
        {
            ScriptFieldCommand joined = *command;
            uint32_t bytes = width;
            const ScriptFieldCommand* next = command + 1;
            for (; next != last; ++next)
            {
                const uint32_t nextWidth = JoinableWidth(next->run);
                if (nextWidth == 0 || next->data.offset != joined.data.offset + int32_t(bytes))
                    break;
                bytes += nextWidth;
            }
            if (next != command + 1)
            {
                joined.run = &ReadPlainRun;
                joined.data.minimumStoredSize = bytes;
            }
            out.push_back(joined);
            command = next;
            continue;
        }
        if (AlignedSmallWidth(command->run) != 0)
        {
            const ScriptFieldCommand* next = command + 1;
            while (next != last && AlignedSmallWidth(next->run) != 0)
                ++next;
            if (next - command > 1)
            {
                ScriptFieldCommand joined = *command;
                joined.run = &ReadAlignedSmallRun;
                joined.data.subCommandCount = uint32_t(next - command);
                joined.data.minimumStoredSize = 0;
                out.push_back(joined);
                for (; command != next; ++command)
                    out.push_back(*command);
                continue;
            }
        }
        out.push_back(*command);
        const size_t owner = out.size() - 1;
        const uint32_t subCount = command->data.subCommandCount;
        if (subCount != 0)
            out[owner].data.subCommandCount = JoinPlainRuns(command + 1, command + 1 + subCount, out);
        command += 1 + subCount;
    }
    return uint32_t(out.size() - start);
}

void JoinPlainReads(ScriptFieldCommandArray& commands)
{
    ScriptFieldCommandArray joined(kMemDynamicArray);
    joined.reserve(commands.size());
    JoinPlainRuns(commands.data(), commands.data() + commands.size(), joined);
    commands = std::move(joined);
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
    set(Kind::kString, &ReadStringField);
    set(Kind::kVector3, &ReadPlainField<12, false>);
    set(Kind::kVector2, &ReadPlainField<8, false>);
    set(Kind::kVector4, &ReadPlainField<16, false>);
    set(Kind::kRect, &ReadPlainField<16, false>);
    set(Kind::kQuaternion, &ReadPlainField<16, false>);
    set(Kind::kMatrix, &ReadMatrixField);
    set(Kind::kBounds, &ReadPlainField<24, false>);
    set(Kind::kColor, &ReadPlainField<16, false>);
    set(Kind::kColor32, &ReadPlainField<4, false>);
    set(Kind::kLayerMask, &ReadPlainField<4, false>);
    set(Kind::kCurve, &ReadCurveField);
    set(Kind::kGradient, &ReadGradientField);
    set(Kind::kOffsets, &ReadOffsetsField);
    set(Kind::kStyle, &ReadStyleField);
    set(Kind::kObjectReference, &ReadObjectReferenceField);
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
