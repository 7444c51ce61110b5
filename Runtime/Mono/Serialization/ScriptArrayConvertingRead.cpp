#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingKinds.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"

#include <cstring>
#include <type_traits>
#include <vector>

// The element functions of the converting read. The stored array, found by the field's name
// whatever its stored type, is read element by element into a native temporary of the element
// kind sized to the stored count (which the reader holds to what the remaining bytes can store);
// the temporary then fills the managed array, reused when its count is the stored one and
// replaced otherwise. An absent field leaves the array or list alone, null included.
namespace
{
using namespace script_converting_read;
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// Reads the open field's "Array" into values: elements stored with the expected type and a fixed
// size as one block, the others one by one by name, converted where a conversion exists and left
// at the kind's default otherwise.
template <class Kind>
void TransferArrayConvertingRead(Read& read, std::vector<typename Kind::Native>& values)
{
    int32_t count = 0;
    if (!read.BeginArrayTransfer("Array", "Array", count))
        return;
    values.assign(size_t(count < 0 ? 0 : count), typename Kind::Native{});
    if (!values.empty())
    {
        ConversionFunction conversion;
        int result = read.BeginTransfer("data", Kind::kTypeName, &conversion, Kind::kLookupFlags);
        bool done = false;
        if constexpr (Kind::kBlockRead)
        {
            using Native = typename Kind::Native;
            if (result == Read::kFastPathMatchesType &&
                read.GetActiveOldTypeNode().GetNode().m_ByteSize == int32_t(sizeof(Native)))
            {
                const uint64_t start = read.GetActivePosition();
                read.EndTransfer();
                BlockCacheReader& reader = read.GetCachedReader();
                reader.SetPosition(start);
                reader.Read(values.data(), values.size() * sizeof(Native));
                if (read.ConvertEndianess())
                {
                    for (Native& value : values)
                        value = serialize_detail::ByteSwapped(value);
                }
                Kind::Normalize(values.data(), values.size());
                done = true;
            }
        }
        // Every element has the same stored node: when the first is not there, none is.
        for (size_t i = 0; !done && result != Read::kNotFound && i < values.size(); ++i)
        {
            if (i != 0)
                result = read.BeginTransfer("data", Kind::kTypeName, &conversion, Kind::kLookupFlags);
            if (result == Read::kNotFound)
                continue;
            Kind::ReadOpened(values[i], read, result, conversion);
            read.EndTransfer();
        }
    }
    read.EndArrayTransfer();
}

template <class Kind>
void AssignElements(const Command& command, ScriptingArray* array, const std::vector<typename Kind::Native>& values,
                    const Read& read)
{
    using Native = typename Kind::Native;
    const int32_t count = int32_t(values.size());
    if constexpr (std::is_same_v<Kind, StringKind>)
    {
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetObject(array, i, reinterpret_cast<ManagedObject*>(ScriptingStringNew(values[size_t(i)].c_str())));
    }
    else if constexpr (std::is_same_v<Kind, ObjectReferenceKind>)
    {
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetObject(array, i, ReferencedTwin(values[size_t(i)], command.elementClass, read));
    }
    else if constexpr (std::is_same_v<Kind, CurveKind> || std::is_same_v<Kind, GradientKind> ||
                       std::is_same_v<Kind, OffsetsKind> || std::is_same_v<Kind, StyleKind>)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            ManagedObject* wrapper = ScriptingArrayGetObject(array, i);
            if (wrapper == nullptr)
            {
                wrapper = NewConstructedScriptObject(command.elementClass);
                if (wrapper == nullptr)
                    continue;
                ScriptingArraySetObject(array, i, wrapper);
            }
            if (auto* native = static_cast<Native*>(GetScriptWrapperNativeValue(wrapper)))
                CopyScriptWrapperNative(*native, values[size_t(i)]);
        }
        if constexpr (std::is_same_v<Kind, StyleKind>)
        {
            for (int32_t i = 0; i < count; ++i)
                InvokeGUIStyleAfterDeserialize(ScriptingArrayGetObject(array, i));
        }
    }
    else
    {
        if (count != 0)
            std::memcpy(ScriptingArrayElementPtr(array, 0, int(sizeof(Native))), values.data(),
                        values.size() * sizeof(Native));
    }
}

template <class Kind>
void ConvertingReadElements(const Command& command, Context& context)
{
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    // The array node as a whole is never converted.
    if (read.BeginTransfer(command.fieldName, "vector", &conversion, kAcceptAnyTypeNameMetaFlag) == Read::kNotFound)
    {
        context.arrayReference = {};
        return;
    }
    std::vector<typename Kind::Native> values;
    TransferArrayConvertingRead<Kind>(read, values);
    read.EndTransfer();
    if (context.instance == nullptr)
    {
        context.arrayReference = {};
        return;
    }
    EnsureScriptArrayLength(context.arrayReference, command.elementClass, int32_t(values.size()));
    if (context.arrayReference.array != nullptr)
        AssignElements<Kind>(command, context.arrayReference.array, values, read);
}
} // namespace

void ConvertingReadArrayFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    ScriptArrayAccessor accessor;
    accessor.Init(command, context);
    ScriptFieldContext arrayContext = accessor.GetArrayContext(context);
    command.elementFunction(command, arrayContext);
    // The element functions leave the reference at {null, -1} when the field was not read, so a
    // null list that is absent from the data stays null.
    if (arrayContext.arrayReference.count != -1)
        accessor.Set(arrayContext.arrayReference.array, arrayContext.arrayReference.count);
}

void ConvertingReadNestedArrayElements(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    Read& read = context.GetTransfer<Read>();
    ScriptFieldCursor elementCommands = context.cursor->TakeSubCommands(command.subCommandCount);
    ConversionFunction conversion;
    const char* elementType = command.elementClassName;
    if (read.BeginTransfer(command.fieldName, elementType, &conversion, kAcceptAnyTypeNameMetaFlag) ==
        Read::kNotFound)
    {
        context.arrayReference = {};
        return;
    }
    int32_t count = 0;
    if (!read.BeginArrayTransfer("Array", "Array", count))
    {
        // Stored as a single value: the array is left as it is.
        read.EndTransfer();
        context.arrayReference = {};
        return;
    }
    count = count < 0 ? 0 : count;
    if (context.instance != nullptr)
        EnsureScriptArrayLength(context.arrayReference, command.elementClass, count);
    else
        context.arrayReference = {};
    if (context.arrayReference.array != nullptr && count != 0)
    {
        ScriptArrayElementIterator iterator;
        iterator.Begin(context, command.elementClass, elementCommands);
        int result = read.BeginTransfer("data", elementType, &conversion, kAcceptAnyTypeNameMetaFlag);
        // Every element has the same stored node: when the first is not there, none is, and the
        // elements keep what they hold.
        for (int32_t i = 0; result != Read::kNotFound && i < count; ++i)
        {
            if (i != 0)
                result = read.BeginTransfer("data", elementType, &conversion, kAcceptAnyTypeNameMetaFlag);
            if (result == Read::kNotFound)
                continue;
            ScriptFieldContext& element = iterator.MoveTo(i);
            // An element the runtime could not make has nothing to read into.
            if (element.instance != nullptr)
            {
                iterator.subCursor.Reset();
                RunScriptFieldSubCommands(iterator.subCursor, context.transfer, element);
            }
            read.EndTransfer();
        }
    }
    read.EndArrayTransfer();
    read.EndTransfer();
}

void FillScriptArrayConvertingReadFunctions(ScriptFieldKindFunctions& functions)
{
    using Kind = ScriptFieldKind;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.elements[size_t(kind)] = function; };
    set(Kind::kBool, &ConvertingReadElements<BoolKind>);
    set(Kind::kSByte, &ConvertingReadElements<SByteKind>);
    set(Kind::kByte, &ConvertingReadElements<ByteKind>);
    set(Kind::kShort, &ConvertingReadElements<ShortKind>);
    set(Kind::kUShort, &ConvertingReadElements<UShortKind>);
    set(Kind::kInt, &ConvertingReadElements<IntKind>);
    set(Kind::kUInt, &ConvertingReadElements<UIntKind>);
    set(Kind::kLong, &ConvertingReadElements<LongKind>);
    set(Kind::kULong, &ConvertingReadElements<ULongKind>);
    set(Kind::kFloat, &ConvertingReadElements<FloatKind>);
    set(Kind::kDouble, &ConvertingReadElements<DoubleKind>);
    set(Kind::kString, &ConvertingReadElements<StringKind>);
    set(Kind::kVector3, &ConvertingReadElements<Vector3Kind>);
    set(Kind::kVector2, &ConvertingReadElements<Vector2Kind>);
    set(Kind::kVector4, &ConvertingReadElements<Vector4Kind>);
    set(Kind::kRect, &ConvertingReadElements<RectKind>);
    set(Kind::kQuaternion, &ConvertingReadElements<QuaternionKind>);
    set(Kind::kMatrix, &ConvertingReadElements<MatrixKind>);
    set(Kind::kBounds, &ConvertingReadElements<BoundsKind>);
    set(Kind::kColor, &ConvertingReadElements<ColorKind>);
    set(Kind::kColor32, &ConvertingReadElements<Color32Kind>);
    set(Kind::kLayerMask, &ConvertingReadElements<LayerMaskKind>);
    set(Kind::kCurve, &ConvertingReadElements<CurveKind>);
    set(Kind::kGradient, &ConvertingReadElements<GradientKind>);
    set(Kind::kOffsets, &ConvertingReadElements<OffsetsKind>);
    set(Kind::kStyle, &ConvertingReadElements<StyleKind>);
    set(Kind::kObjectReference, &ConvertingReadElements<ObjectReferenceKind>);
}
