#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"

#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingKinds.h"

#include <cstring>
#include <type_traits>

namespace script_converting_read
{
ManagedObject* ReferencedTwin(InstanceID instanceID, RuntimeClass* fieldClass, const Read& read)
{
    ManagedObject* twin = ScriptingObjectFromInstanceIDForTransfer(instanceID, read.GetFlags());
    if (twin != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), fieldClass))
        return nullptr;
    return twin;
}
} // namespace script_converting_read

namespace
{
using namespace script_converting_read;
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// Numbers and value types: read straight into the field's memory, which keeps what the stored
// node does not provide.
template <class Kind>
void ConvertingReadInPlaceField(const Command& command, Context& context)
{
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    const int result = read.BeginTransfer(command.fieldName, Kind::kTypeName, &conversion, Kind::kLookupFlags);
    if (result == Read::kNotFound)
        return;
    typename Kind::Native value{};
    uint8_t* address = context.instance != nullptr ? context.FieldAddress(command.offset) : nullptr;
    if (address != nullptr)
        std::memcpy(&value, address, sizeof(value));
    Kind::ReadOpened(value, read, result, conversion);
    read.EndTransfer();
    if (address != nullptr)
        std::memcpy(address, &value, sizeof(value));
}

// The field's wrapper object; a null field gets a new constructed one of its declared class (null
// when the runtime makes none).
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

template <class Kind>
void AssignTemporary(const Command& command, const Context& context, const typename Kind::Native& value,
                     const Read& read)
{
    uint8_t* address = context.FieldAddress(command.offset);
    if constexpr (std::is_same_v<Kind, StringKind>)
    {
        StoreScriptReference(address, reinterpret_cast<ManagedObject*>(ScriptingStringNew(value.c_str())));
    }
    else if constexpr (std::is_same_v<Kind, ObjectReferenceKind>)
    {
        StoreScriptReference(address, ReferencedTwin(value, command.fieldClass, read));
    }
    else
    {
        // The wrapper keeps its identity; its native value is replaced whole, so children the
        // stored node lacked end at the native defaults.
        ManagedObject* wrapper = GetOrCreateFieldWrapper(command, context);
        auto* native = static_cast<typename Kind::Native*>(GetScriptWrapperNativeValue(wrapper));
        if (native == nullptr)
            return;
        CopyScriptWrapperNative(*native, value);
        if constexpr (std::is_same_v<Kind, StyleKind>)
            InvokeGUIStyleAfterDeserialize(wrapper);
    }
}

// Strings, references and wrapped native values: read into a temporary at the kind's default,
// assigned once the field's node was handled.
template <class Kind>
void ConvertingReadTemporaryField(const Command& command, Context& context)
{
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    const int result = read.BeginTransfer(command.fieldName, Kind::kTypeName, &conversion, Kind::kLookupFlags);
    if (result == Read::kNotFound)
        return;
    typename Kind::Native value{};
    Kind::ReadOpened(value, read, result, conversion);
    read.EndTransfer();
    if (read.DidReadLastField() && context.instance != nullptr)
        AssignTemporary<Kind>(command, context, value, read);
}

// Only the callback after the fields runs in a read.
void ConvertingReadCallbackCommand(const Command& command, Context& context)
{
    if (command.afterMarker != 0)
        InvokeScriptFieldCallback(command.callbackMethod, context);
}

ScriptFieldKindFunctions MakeConvertingReadFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldConvertingRead;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction function) { functions.single[size_t(kind)] = function; };
    set(Kind::kBool, &ConvertingReadInPlaceField<BoolKind>);
    set(Kind::kSByte, &ConvertingReadInPlaceField<SByteKind>);
    set(Kind::kByte, &ConvertingReadInPlaceField<ByteKind>);
    set(Kind::kShort, &ConvertingReadInPlaceField<ShortKind>);
    set(Kind::kUShort, &ConvertingReadInPlaceField<UShortKind>);
    set(Kind::kInt, &ConvertingReadInPlaceField<IntKind>);
    set(Kind::kUInt, &ConvertingReadInPlaceField<UIntKind>);
    set(Kind::kLong, &ConvertingReadInPlaceField<LongKind>);
    set(Kind::kULong, &ConvertingReadInPlaceField<ULongKind>);
    set(Kind::kFloat, &ConvertingReadInPlaceField<FloatKind>);
    set(Kind::kDouble, &ConvertingReadInPlaceField<DoubleKind>);
    set(Kind::kVector3, &ConvertingReadInPlaceField<Vector3Kind>);
    set(Kind::kVector2, &ConvertingReadInPlaceField<Vector2Kind>);
    set(Kind::kVector4, &ConvertingReadInPlaceField<Vector4Kind>);
    set(Kind::kRect, &ConvertingReadInPlaceField<RectKind>);
    set(Kind::kQuaternion, &ConvertingReadInPlaceField<QuaternionKind>);
    set(Kind::kMatrix, &ConvertingReadInPlaceField<MatrixKind>);
    set(Kind::kBounds, &ConvertingReadInPlaceField<BoundsKind>);
    set(Kind::kColor, &ConvertingReadInPlaceField<ColorKind>);
    set(Kind::kColor32, &ConvertingReadInPlaceField<Color32Kind>);
    set(Kind::kLayerMask, &ConvertingReadInPlaceField<LayerMaskKind>);
    set(Kind::kString, &ConvertingReadTemporaryField<StringKind>);
    set(Kind::kCurve, &ConvertingReadTemporaryField<CurveKind>);
    set(Kind::kGradient, &ConvertingReadTemporaryField<GradientKind>);
    set(Kind::kOffsets, &ConvertingReadTemporaryField<OffsetsKind>);
    set(Kind::kStyle, &ConvertingReadTemporaryField<StyleKind>);
    set(Kind::kObjectReference, &ConvertingReadTemporaryField<ObjectReferenceKind>);
    functions.nestedField = &ConvertingReadNestedFieldCommand;
    functions.arrayField = &ConvertingReadArrayFieldCommand;
    functions.nestedArrayElements = &ConvertingReadNestedArrayElements;
    functions.callback = &ConvertingReadCallbackCommand;
    FillScriptArrayConvertingReadFunctions(functions);
    return functions;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldConvertingReadFunctions()
{
    static const ScriptFieldKindFunctions functions = MakeConvertingReadFunctions();
    return functions;
}

void ConvertingReadNestedFieldCommand(const ScriptFieldCommandData& command, ScriptFieldContext& context)
{
    // Resolved before the lookup: a null class-typed field holds a new default object afterwards
    // even when nothing is stored for it.
    const ScriptFieldContext nested = ResolveNestedFieldContext(command, context);
    ScriptFieldCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    // Without an object there is nothing to read into; every field is found by name, so passing
    // the commands over puts nothing out of step.
    if (nested.instance == nullptr)
        return;
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    // The class's name is the node's expected type name, so renames registered under it apply to
    // its fields.
    if (read.BeginTransfer(command.fieldName, command.typeName, &conversion, kAcceptAnyTypeNameMetaFlag) ==
        Read::kNotFound)
        return;
    RunScriptFieldSubCommands(sub, context.transfer, nested);
    read.EndTransfer();
}

void TransferScriptPPtrConvertingRead(TypeTreeConvertingRead& transfer, InstanceID& instanceID, const char* name)
{
    ConversionFunction conversion;
    if (transfer.BeginTransfer(name, "PPtr<$>", &conversion, kAcceptAnyTypeNameMetaFlag) ==
        TypeTreeConvertingRead::kNotFound)
        return;
    instanceID = 0;
    transfer.TransferPPtr(instanceID);
    transfer.EndTransfer();
}
