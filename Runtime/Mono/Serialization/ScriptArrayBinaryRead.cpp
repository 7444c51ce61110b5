#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstring>

// The element functions of the binary read. Each reads the stored count, bounded by what the
// remaining bytes can hold; makes the reference hold exactly that many elements (its own array
// when the length matches, so every holder sees the new values); and reads the elements into it.
// A context without instance has no array to fill: the elements are read and dropped.
namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// The array to fill, or null when there is none.
ScriptingArray* PrepareArray(const Command& command, Context& context, int32_t count)
{
    if (context.instance == nullptr)
        return nullptr;
    EnsureScriptArrayLength(context.arrayReference, command.elementClass, count);
    return context.arrayReference.array;
}

// Elements stored as they lie in the array: one block. Elements of 1 and 2 bytes are packed and
// the position is aligned once after the last (also for an empty array).
template <size_t kSize, bool kAlign, bool kBool = false>
void ReadPlainElements(const Command& command, Context& context)
{
    BinaryReadTransfer& transfer = context.GetTransfer<BinaryReadTransfer>();
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(kSize, cut);
    const size_t bytes = size_t(count) * kSize;
    ScriptingArray* array = PrepareArray(command, context, count);
    if (array == nullptr)
        transfer.GetCachedReader().Skip(bytes);
    else if (count != 0)
    {
        auto* data = static_cast<uint8_t*>(ScriptingArrayElementPtr(array, 0, int(kSize)));
        transfer.ReadBytes(data, bytes);
        if constexpr (kBool)
        {
            for (size_t i = 0; i < bytes; ++i)
                data[i] = data[i] != 0 ? 1 : 0;
        }
    }
    if (cut)
        transfer.MarkTruncated();
    if constexpr (kAlign)
        transfer.Align();
}

template <class Transfer>
void ReadMatrixElements(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(sizeof(Matrix4x4f::m_Data), cut);
    ScriptingArray* array = PrepareArray(command, context, count);
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f matrix;
        TransferMatrix4x4fRead(matrix, transfer);
        if (array != nullptr)
            std::memcpy(ScriptingArrayElementPtr(array, i, int(sizeof(matrix.m_Data))), matrix.m_Data, sizeof(matrix.m_Data));
    }
    if (cut)
        transfer.MarkTruncated();
}

template <class Transfer>
void ReadStringElements(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(4, cut);
    ScriptingArray* array = PrepareArray(command, context, count);
    core::temp_string text;
    for (int32_t i = 0; i < count; ++i)
    {
        TransferStringRead(transfer, text);
        transfer.Align();
        if (array != nullptr)
            ScriptingArraySetObject(array, i, reinterpret_cast<ManagedObject*>(ScriptingStringNew(text.c_str())));
    }
    if (cut)
        transfer.MarkTruncated();
}

template <class Transfer>
void ReadObjectReferenceElements(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(12, cut);
    ScriptingArray* array = PrepareArray(command, context, count);
    for (int32_t i = 0; i < count; ++i)
    {
        InstanceID instanceID = 0;
        transfer.TransferPPtr(instanceID);
        if (array == nullptr)
            continue;
        ManagedObject* twin = ScriptingObjectFromInstanceIDForTransfer(instanceID, transfer.GetFlags());
        if (twin != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), command.elementClass))
            twin = nullptr;
        ScriptingArraySetObject(array, i, twin);
    }
    if (cut)
        transfer.MarkTruncated();
}

// Elements that wrap a native value: each element's own wrapper receives the value read (a null
// element gets a new constructed one first); styles then run their callback, in index order.
template <class Native, uint32_t kMinimumSize, class Transfer>
void ReadWrapperElements(const Command& command, Context& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(kMinimumSize, cut);
    ScriptingArray* array = PrepareArray(command, context, count);
    for (int32_t i = 0; i < count; ++i)
    {
        Native value;
        ReadScriptWrapperNative(value, transfer);
        if (array == nullptr)
            continue;
        ManagedObject* wrapper = ScriptingArrayGetObject(array, i);
        if (wrapper == nullptr)
        {
            wrapper = NewConstructedScriptObject(command.elementClass);
            if (wrapper == nullptr)
                continue;
            ScriptingArraySetObject(array, i, wrapper);
        }
        if (auto* native = static_cast<Native*>(GetScriptWrapperNativeValue(wrapper)))
            CopyScriptWrapperNative(*native, value);
    }
    if (cut)
        transfer.MarkTruncated();
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        for (int32_t i = 0; array != nullptr && i < count; ++i)
            InvokeGUIStyleAfterDeserialize(ScriptingArrayGetObject(array, i));
    }
}

template <class Transfer>
void ReadNestedElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    Transfer& transfer = context.GetTransfer<Transfer>();
    ScriptFieldCursor elementCommands = context.cursor->TakeSubCommands(command.subCommandCount);
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(command.elementStoredSize, cut);
    ScriptingArray* array = PrepareArray(command, context, count);
    if (array != nullptr)
    {
        ScriptArrayElementIterator iterator;
        iterator.Begin(context, command.elementClass, elementCommands);
        iterator.RunOnElements(count, context.transfer);
    }
    else
    {
        ScriptFieldContext none = context;
        none.isObject = true;
        none.instance = nullptr;
        none.klass = command.elementClass;
        none.arrayReference = {};
        for (int32_t i = 0; i < count; ++i)
        {
            elementCommands.Reset();
            RunScriptFieldSubCommands(elementCommands, context.transfer, none);
        }
    }
    if (cut)
        transfer.MarkTruncated();
}

// The element functions that are the same for both byte orders: all but the plain values.
template <class Transfer>
void FillArrayReadFunctions(ScriptFieldKindFunctions& functions)
{
    using Kind = ScriptFieldKind;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.elements[size_t(kind)] = function; };
    set(Kind::kMatrix, &ReadMatrixElements<Transfer>);
    set(Kind::kString, &ReadStringElements<Transfer>);
    set(Kind::kCurve, &ReadWrapperElements<AnimationCurve, 16, Transfer>);
    set(Kind::kGradient, &ReadWrapperElements<Gradient, uint32_t(Gradient::kMinimumStoredSize), Transfer>);
    set(Kind::kOffsets, &ReadWrapperElements<RectOffset, uint32_t(RectOffset::kMinimumStoredSize), Transfer>);
    set(Kind::kStyle, &ReadWrapperElements<GUIStyle, uint32_t(GUIStyle::kMinimumStoredSize), Transfer>);
    set(Kind::kObjectReference, &ReadObjectReferenceElements<Transfer>);
}
} // namespace

void ReadArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ScriptArrayAccessor accessor;
    accessor.Init(command, context);
    ScriptFieldContext arrayContext = accessor.GetArrayContext(context);
    command.elementFunction(command, arrayContext);
    if (arrayContext.arrayReference.count != -1)
        accessor.Set(arrayContext.arrayReference.array, arrayContext.arrayReference.count);
}

void ReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ReadNestedElements<BinaryReadTransfer>(command, context);
}

void SwappedReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ReadNestedElements<SwappedBinaryReadTransfer>(command, context);
}

void FillScriptArraySwappedReadFunctions(ScriptFieldKindFunctions& functions)
{
    FillArrayReadFunctions<SwappedBinaryReadTransfer>(functions);
}

void FillScriptArrayReadFunctions(ScriptFieldKindFunctions& functions)
{
    using Kind = ScriptFieldKind;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.elements[size_t(kind)] = function; };
    set(Kind::kBool, &ReadPlainElements<1, true, true>);
    set(Kind::kSByte, &ReadPlainElements<1, true>);
    set(Kind::kByte, &ReadPlainElements<1, true>);
    set(Kind::kShort, &ReadPlainElements<2, true>);
    set(Kind::kUShort, &ReadPlainElements<2, true>);
    set(Kind::kInt, &ReadPlainElements<4, false>);
    set(Kind::kUInt, &ReadPlainElements<4, false>);
    set(Kind::kFloat, &ReadPlainElements<4, false>);
    set(Kind::kColor32, &ReadPlainElements<4, false>);
    set(Kind::kLayerMask, &ReadPlainElements<4, false>);
    set(Kind::kLong, &ReadPlainElements<8, false>);
    set(Kind::kULong, &ReadPlainElements<8, false>);
    set(Kind::kDouble, &ReadPlainElements<8, false>);
    set(Kind::kVector2, &ReadPlainElements<8, false>);
    set(Kind::kVector3, &ReadPlainElements<12, false>);
    set(Kind::kVector4, &ReadPlainElements<16, false>);
    set(Kind::kQuaternion, &ReadPlainElements<16, false>);
    set(Kind::kRect, &ReadPlainElements<16, false>);
    set(Kind::kColor, &ReadPlainElements<16, false>);
    set(Kind::kBounds, &ReadPlainElements<24, false>);
    FillArrayReadFunctions<BinaryReadTransfer>(functions);
}
