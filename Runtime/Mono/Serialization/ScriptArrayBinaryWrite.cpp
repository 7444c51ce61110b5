#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryWrite.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstring>
#include <type_traits>

// The element functions of the binary write. Each writes the count of the reference it is given
// (a missing array or list counts 0 and stays missing) and then every element in its stored form.
// The elements are written straight from the managed array: it holds them in their stored layout.
namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

int32_t WriteCount(Context& context)
{
    const int32_t count = context.arrayReference.array != nullptr && context.arrayReference.count > 0
                              ? context.arrayReference.count
                              : 0;
    context.GetTransfer<BinaryWriteTransfer>().GetCachedWriter().WriteValue(count);
    return count;
}

// Elements of 1 and 2 bytes are packed and the position is aligned once after the last (also for
// an empty array).
template <size_t kSize, bool kAlign>
void WritePlainElements(const Command&, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    const int32_t count = WriteCount(context);
    if (count != 0)
        transfer.GetCachedWriter().Write(ScriptingArrayElementPtr(context.arrayReference.array, 0, int(kSize)),
                                         size_t(count) * kSize);
    if constexpr (kAlign)
        transfer.Align();
}

void WriteMatrixElements(const Command&, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    const int32_t count = WriteCount(context);
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f matrix;
        std::memcpy(matrix.m_Data, ScriptingArrayElementPtr(context.arrayReference.array, i, int(sizeof(matrix.m_Data))),
                    sizeof(matrix.m_Data));
        TransferMatrix4x4fWrite(matrix, transfer);
    }
}

void WriteStringElements(const Command&, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    const int32_t count = WriteCount(context);
    for (int32_t i = 0; i < count; ++i)
    {
        TransferStringWrite(transfer, ScriptStringStoredText(ScriptingArrayGetObject(context.arrayReference.array, i)));
        transfer.Align();
    }
}

void WriteObjectReferenceElements(const Command&, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    const int32_t count = WriteCount(context);
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* twin = ScriptingArrayGetObject(context.arrayReference.array, i);
        InstanceID instanceID = twin != nullptr ? ScriptingObjectGetInstanceId(twin) : 0;
        transfer.TransferPPtr(instanceID);
    }
}

// Elements that wrap a native value: each element's value, or the default value for a null
// element (no wrapper is made and the array is not changed).
template <class Native>
void WriteWrapperElements(const Command&, Context& context)
{
    BinaryWriteTransfer& transfer = context.GetTransfer<BinaryWriteTransfer>();
    const int32_t count = WriteCount(context);
    for (int32_t i = 0; i < count; ++i)
    {
        Native value;
        if (auto* native = static_cast<Native*>(GetScriptWrapperNativeValue(ScriptingArrayGetObject(context.arrayReference.array, i))))
        {
            if constexpr (std::is_same_v<Native, GUIStyle>)
                value.Assign(*native);
            else
                value = *native;
        }
        if constexpr (std::is_same_v<Native, Gradient>)
            value.Transfer(transfer);
        else
            value.TransferWrite(transfer);
    }
}
} // namespace

void WriteArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ScriptArrayAccessor accessor;
    accessor.Init(command, context);
    ScriptFieldContext arrayContext = accessor.GetArrayContext(context);
    command.elementFunction(command, arrayContext);
}

void WriteNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ScriptFieldCursor elementCommands = context.cursor->TakeSubCommands(command.subCommandCount);
    const int32_t count = WriteCount(context);
    if (count == 0)
        return;
    ScriptArrayElementIterator iterator;
    iterator.Begin(context, command.elementClass, elementCommands);
    iterator.RunOnElements(count, context.transfer);
}

void FillScriptArrayWriteFunctions(ScriptFieldKindFunctions& functions)
{
    using Kind = ScriptFieldKind;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.elements[size_t(kind)] = function; };
    set(Kind::kBool, &WritePlainElements<1, true>);
    set(Kind::kSByte, &WritePlainElements<1, true>);
    set(Kind::kByte, &WritePlainElements<1, true>);
    set(Kind::kShort, &WritePlainElements<2, true>);
    set(Kind::kUShort, &WritePlainElements<2, true>);
    set(Kind::kInt, &WritePlainElements<4, false>);
    set(Kind::kUInt, &WritePlainElements<4, false>);
    set(Kind::kFloat, &WritePlainElements<4, false>);
    set(Kind::kColor32, &WritePlainElements<4, false>);
    set(Kind::kLayerMask, &WritePlainElements<4, false>);
    set(Kind::kLong, &WritePlainElements<8, false>);
    set(Kind::kULong, &WritePlainElements<8, false>);
    set(Kind::kDouble, &WritePlainElements<8, false>);
    set(Kind::kVector2, &WritePlainElements<8, false>);
    set(Kind::kVector3, &WritePlainElements<12, false>);
    set(Kind::kVector4, &WritePlainElements<16, false>);
    set(Kind::kQuaternion, &WritePlainElements<16, false>);
    set(Kind::kRect, &WritePlainElements<16, false>);
    set(Kind::kColor, &WritePlainElements<16, false>);
    set(Kind::kBounds, &WritePlainElements<24, false>);
    set(Kind::kMatrix, &WriteMatrixElements);
    set(Kind::kString, &WriteStringElements);
    set(Kind::kCurve, &WriteWrapperElements<AnimationCurve>);
    set(Kind::kGradient, &WriteWrapperElements<Gradient>);
    set(Kind::kOffsets, &WriteWrapperElements<RectOffset>);
    set(Kind::kStyle, &WriteWrapperElements<GUIStyle>);
    set(Kind::kObjectReference, &WriteObjectReferenceElements);
}
