#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"

#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingKinds.h"

#include <atomic>
#include <cstdint>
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

// What a read through a plan knows of one top-level command ahead (see ScriptFieldConvertingReadPlan).
struct PlannedStep;
using PlannedFunction = void (*)(const Command& command, Context& context, const PlannedStep& step);

struct PlannedStep
{
    // Null: the command runs as it always does.
    PlannedFunction read = nullptr;
    // The stored child the lookup starts from and the one it matches in stored order.
    uint32_t cursor = Read::kNoChild;
    uint32_t match = Read::kNoChild;
    // What the lookup answers for the match, and the bytes from the cursor's position to the match's.
    int answer = Read::kNotFound;
    uint32_t advance = Read::kNoAdvance;
    // A value kind of float components: where its lookups match them, from the value's position.
    uint32_t componentCount = 0;
    uint32_t componentOffsets[4] = {};
    // The first of a run of steps whose values all lie at fixed distances from its cursor: the
    // commands it covers (1 for none), its reads among the plan's, and the last match with the
    // bytes to it from the cursor.
    uint32_t runCount = 1;
    uint32_t firstRead = 0;
    uint32_t readCount = 0;
    uint32_t runMatch = 0;
    uint32_t runAdvance = 0;
};

// One value of a run: its stored bytes from the run's cursor position and its place in the object.
struct PlannedRead
{
    uint32_t storedOffset;
    int32_t fieldOffset;
    uint8_t size;
    bool isBool;
};

// The float components of the value kinds read by name, and nothing for the other kinds.
template <class Kind>
struct FloatComponents
{
    static constexpr const char* const* kNames = nullptr;
    static constexpr uint32_t kCount = 0;
};
#define MIREL_FLOAT_COMPONENTS(KindName, Names, Count)                                                     \
    template <>                                                                                        \
    struct FloatComponents<KindName>                                                                   \
    {                                                                                                  \
        static constexpr const char* const* kNames = Names;                                            \
        static constexpr uint32_t kCount = Count;                                                      \
        static_assert(sizeof(KindName::Native) == Count * sizeof(float));                              \
    };
MIREL_FLOAT_COMPONENTS(Vector3Kind, math_detail::kXYZW, 3)
MIREL_FLOAT_COMPONENTS(Vector2Kind, math_detail::kXYZW, 2)
MIREL_FLOAT_COMPONENTS(Vector4Kind, math_detail::kXYZW, 4)
MIREL_FLOAT_COMPONENTS(QuaternionKind, math_detail::kXYZW, 4)
MIREL_FLOAT_COMPONENTS(RectKind, math_detail::kRectNames, 4)
MIREL_FLOAT_COMPONENTS(ColorKind, math_detail::kColorNames, 4)
#undef MIREL_FLOAT_COMPONENTS

// A planned value of float components: each read where its lookup would match it, from the value's
// data position.
template <class Kind>
void ReadPlannedComponents(typename Kind::Native& value, Read& read, uint64_t position, const PlannedStep& step)
{
    float components[FloatComponents<Kind>::kCount];
    std::memcpy(components, &value, sizeof(value));
    for (uint32_t i = 0; i < step.componentCount; ++i)
    {
        uint64_t at;
        if (__builtin_add_overflow(position, uint64_t(step.componentOffsets[i]), &at))
            at = UINT64_MAX;
        read.ReadStoredValueAt(at, components[i]);
    }
    std::memcpy(&value, components, sizeof(value));
}

// Numbers and value types: read straight into the field's memory, which keeps what the stored
// node does not provide. The lookup is done.
template <class Kind>
void ReadInPlaceOpened(const Command& command, Context& context, int result, ConversionFunction conversion)
{
    Read& read = context.GetTransfer<Read>();
    typename Kind::Native value{};
    uint8_t* address = context.instance != nullptr ? context.FieldAddress(command.offset) : nullptr;
    if (address != nullptr)
        std::memcpy(&value, address, sizeof(value));
    Kind::ReadOpened(value, read, result, conversion);
    read.EndTransfer();
    if (address != nullptr)
        std::memcpy(address, &value, sizeof(value));
}

template <class Kind>
void ConvertingReadInPlaceField(const Command& command, Context& context)
{
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    const int result = read.BeginTransfer(command.fieldName, Kind::kTypeName, &conversion, Kind::kLookupFlags);
    if (result == Read::kNotFound)
        return;
    ReadInPlaceOpened<Kind>(command, context, result, conversion);
}

// A planned field matched in stored order. A number stored with its own type, and a value whose
// float components the plan located, are read where their lookups would find them, without
// opening a node for them; the rest is opened at the planned child.
template <class Kind>
void PlannedInPlaceField(const Command& command, Context& context, const PlannedStep& step)
{
    Read& read = context.GetTransfer<Read>();
    uint8_t* address = context.instance != nullptr ? context.FieldAddress(command.offset) : nullptr;
    if constexpr (Kind::kBlockRead)
    {
        if (step.answer != Read::kNeedsConversion)
        {
            typename Kind::Native value;
            read.ReadStoredValueAt(read.PassToChild(step.match, step.advance), value);
            Kind::Normalize(&value, 1);
            if (address != nullptr)
                std::memcpy(address, &value, sizeof(value));
            return;
        }
    }
    if constexpr (FloatComponents<Kind>::kCount != 0)
    {
        if (step.componentCount == FloatComponents<Kind>::kCount)
        {
            typename Kind::Native value{};
            if (address != nullptr)
                std::memcpy(&value, address, sizeof(value));
            ReadPlannedComponents<Kind>(value, read, read.PassToChild(step.match, step.advance), step);
            if (address != nullptr)
                std::memcpy(address, &value, sizeof(value));
            return;
        }
    }
    ConversionFunction conversion;
    const int result = read.BeginTransferAt(step.match, Kind::kTypeName, step.answer, step.advance, &conversion);
    ReadInPlaceOpened<Kind>(command, context, result, conversion);
}

// A planned field that matches nothing in stored order from the planned cursor (renamed, moved
// earlier or absent): searched from the first child at once.
template <class Kind>
void PlannedFromFirstInPlaceField(const Command& command, Context& context, const PlannedStep&)
{
    Read& read = context.GetTransfer<Read>();
    ConversionFunction conversion;
    const int result =
        read.BeginTransferFromFirstChild(command.fieldName, Kind::kTypeName, &conversion, Kind::kLookupFlags);
    if (result == Read::kNotFound)
        return;
    ReadInPlaceOpened<Kind>(command, context, result, conversion);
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

// --- Plans ---
//
// A class's objects in one file share one stored layout, and every read of them repeats the same
// lookups: from the same stored child, each field's name matches the same stored child. A plan
// holds, for one stored layout (the content of the stored node the fields lie under and the tree's
// texts, compared whole before each use), each top-level command's starting child and match, and
// for values of float components where their lookups match them. A step is taken only when the
// read's cursor is the planned one; anything else (renames, conversions, absent fields, nested
// classes, arrays, the kinds read into a temporary) goes through the lookup as always, so a read
// with a plan reads what it would without one.
struct ScriptFieldConvertingReadPlan
{
    dynamic_array<TypeTreeNode> nodes{kMemMono};
    dynamic_array<char> strings{kMemMono};
    // One per command of the top-level list.
    dynamic_array<PlannedStep> steps{kMemMono};
    dynamic_array<PlannedRead> reads{kMemMono};
};

void DestroyScriptFieldConvertingReadPlan(ScriptFieldConvertingReadPlan* plan)
{
    MIREL_DELETE(plan, kMemMono);
}

namespace
{
struct PlannedKind
{
    ScriptFieldRunFunction run;
    PlannedFunction planned;
    PlannedFunction plannedFromFirst;
    const char* typeName;
    uint32_t lookupFlags;
    const char* const* componentNames;
    uint32_t componentCount;
    // Numbers: their width (0 for the value kinds) and whether they are bools.
    uint32_t numberSize;
    bool isBool;
};

template <class Kind>
constexpr PlannedKind MakePlannedKind()
{
    return {&ConvertingReadInPlaceField<Kind>,
            &PlannedInPlaceField<Kind>,
            &PlannedFromFirstInPlaceField<Kind>,
            Kind::kTypeName,
            Kind::kLookupFlags,
            FloatComponents<Kind>::kNames,
            FloatComponents<Kind>::kCount,
            Kind::kBlockRead ? uint32_t(sizeof(typename Kind::Native)) : 0,
            std::is_same_v<Kind, BoolKind>};
}

const PlannedKind* FindPlannedKind(ScriptFieldRunFunction run)
{
    static const PlannedKind kinds[] = {
        MakePlannedKind<BoolKind>(),       MakePlannedKind<SByteKind>(),      MakePlannedKind<ByteKind>(),
        MakePlannedKind<ShortKind>(),      MakePlannedKind<UShortKind>(),     MakePlannedKind<IntKind>(),
        MakePlannedKind<UIntKind>(),       MakePlannedKind<LongKind>(),       MakePlannedKind<ULongKind>(),
        MakePlannedKind<FloatKind>(),      MakePlannedKind<DoubleKind>(),     MakePlannedKind<Vector3Kind>(),
        MakePlannedKind<Vector2Kind>(),    MakePlannedKind<Vector4Kind>(),    MakePlannedKind<RectKind>(),
        MakePlannedKind<QuaternionKind>(), MakePlannedKind<MatrixKind>(),     MakePlannedKind<BoundsKind>(),
        MakePlannedKind<ColorKind>(),      MakePlannedKind<Color32Kind>(),    MakePlannedKind<LayerMaskKind>(),
    };
    for (const PlannedKind& kind : kinds)
    {
        if (kind.run == run)
            return &kind;
    }
    return nullptr;
}

// Where the lookups of the components under the stored value node match them: each in stored order
// from where the last matched, stored as "float", past children of a fixed size without alignment
// only, so that every offset is the same in every read of the layout. False when one is not so.
bool PlanFloatComponents(const TypeTreeIterator& value, const char* const* names, uint32_t count, uint32_t* offsets)
{
    TypeTreeIterator cursor = value.FirstChild();
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        TypeTreeIterator child = cursor;
        for (; child; child = child.NextSibling())
        {
            if (std::strcmp(child.GetName(), names[i]) == 0)
                break;
            const TypeTreeNode& passed = child.GetNode();
            if (passed.m_ByteSize < 0 || (passed.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) != 0)
                return false;
            offset += uint64_t(passed.m_ByteSize);
        }
        if (!child || std::strcmp(child.GetType(), "float") != 0 || offset > UINT32_MAX)
            return false;
        offsets[i] = uint32_t(offset);
        cursor = child;
    }
    return true;
}

// The stored node's subtree: the node and every node after it that lies deeper.
size_t SubtreeEnd(const TypeTree& tree, size_t node)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    size_t end = node + 1;
    while (end < nodes.size() && nodes[end].m_Depth > nodes[node].m_Depth)
        ++end;
    return end;
}

bool PlanFits(const ScriptFieldConvertingReadPlan& plan, const TypeTreeIterator& node)
{
    const TypeTree& tree = *node.GetTree();
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const size_t first = node.GetIndex();
    const size_t count = plan.nodes.size();
    if (count == 0 || first + count > nodes.size() ||
        std::memcmp(nodes.data() + first, plan.nodes.data(), count * sizeof(TypeTreeNode)) != 0)
        return false;
    // The subtree ends where the plan's did.
    if (first + count < nodes.size() && nodes[first + count].m_Depth > nodes[first].m_Depth)
        return false;
    const dynamic_array<char>& strings = tree.GetStringBuffer();
    return strings.size() == plan.strings.size() &&
           (strings.empty() || std::memcmp(strings.data(), plan.strings.data(), strings.size()) == 0);
}

// A planned step whose values lie at fixed distances from its cursor: a number stored with its own
// type, or a value whose components the plan located, passed to by a fixed advance.
bool JoinsRuns(const ScriptFieldCommand& command, const PlannedStep& step)
{
    if (step.read == nullptr || step.match == Read::kNoChild || step.advance == Read::kNoAdvance)
        return false;
    const PlannedKind* kind = FindPlannedKind(command.run);
    if (kind == nullptr || step.read != kind->planned)
        return false;
    if (kind->numberSize != 0)
        return step.answer != Read::kNeedsConversion;
    return kind->componentCount != 0 && step.componentCount == kind->componentCount;
}

// Steps that follow each other in the list, each from the match of the one before, become one run
// read from the first one's cursor: every position is the cursor's plus the advances so far.
void JoinPlannedRuns(const ScriptFieldCommandArray& commands, ScriptFieldConvertingReadPlan& plan)
{
    for (size_t first = 0; first < commands.size();)
    {
        size_t end = first;
        uint64_t advance = 0;
        dynamic_array<PlannedRead> reads(kMemTempAlloc);
        while (end < commands.size() && JoinsRuns(commands[end], plan.steps[end]) &&
               (end == first || plan.steps[end].cursor == plan.steps[end - 1].match))
        {
            const PlannedStep& step = plan.steps[end];
            advance += step.advance;
            if (advance > UINT32_MAX / 2)
                break;
            const PlannedKind& kind = *FindPlannedKind(commands[end].run);
            const int32_t fieldOffset = commands[end].data.offset;
            if (kind.numberSize != 0)
                reads.push_back(PlannedRead{uint32_t(advance), fieldOffset, uint8_t(kind.numberSize), kind.isBool});
            for (uint32_t i = 0; i < step.componentCount; ++i)
                reads.push_back(
                    PlannedRead{uint32_t(advance + step.componentOffsets[i]), fieldOffset + int32_t(4 * i), 4, false});
            ++end;
        }
        if (end - first < 2)
        {
            first = end == first ? first + 1 : end;
            continue;
        }
        PlannedStep& head = plan.steps[first];
        head.runCount = uint32_t(end - first);
        head.firstRead = uint32_t(plan.reads.size());
        head.readCount = uint32_t(reads.size());
        head.runMatch = plan.steps[end - 1].match;
        head.runAdvance = uint32_t(advance);
        for (const PlannedRead& read : reads)
            plan.reads.push_back(read);
        first = end;
    }
}

// A run's values, read where the run's steps one by one would read them; the cursor ends at the
// last one's match, as theirs would.
void ReadPlannedRun(const ScriptFieldConvertingReadPlan& plan, const PlannedStep& head, Read& read,
                    uint8_t* instance)
{
    const uint64_t base = read.GetCursorPosition();
    for (uint32_t i = 0; i < head.readCount; ++i)
    {
        const PlannedRead& planned = plan.reads[head.firstRead + i];
        uint64_t position;
        if (__builtin_add_overflow(base, uint64_t(planned.storedOffset), &position))
            position = UINT64_MAX;
        uint8_t* address = instance + planned.fieldOffset;
        switch (planned.size)
        {
        case 1:
        {
            uint8_t value;
            read.ReadStoredValueAt(position, value);
            if (planned.isBool)
                value = value != 0 ? 1 : 0;
            *address = value;
            break;
        }
        case 2:
        {
            uint16_t value;
            read.ReadStoredValueAt(position, value);
            std::memcpy(address, &value, sizeof(value));
            break;
        }
        case 4:
        {
            uint32_t value;
            read.ReadStoredValueAt(position, value);
            std::memcpy(address, &value, sizeof(value));
            break;
        }
        default:
        {
            uint64_t value;
            read.ReadStoredValueAt(position, value);
            std::memcpy(address, &value, sizeof(value));
            break;
        }
        }
    }
    read.PassToChild(head.runMatch, head.runAdvance);
}

// Follows the top-level lookups of the list from the read's cursor, as this read will make them.
ScriptFieldConvertingReadPlan* BuildPlan(const ScriptFieldCommandArray& commands, const Read& read)
{
    const TypeTreeIterator node = read.GetActiveOldTypeNode();
    const TypeTree& tree = *node.GetTree();
    ScriptFieldConvertingReadPlan* plan = MIREL_NEW(ScriptFieldConvertingReadPlan, kMemMono);
    const TypeTreeNode* nodes = tree.GetNodes().data();
    plan->nodes.assign(nodes + node.GetIndex(), nodes + SubtreeEnd(tree, node.GetIndex()));
    const dynamic_array<char>& strings = tree.GetStringBuffer();
    plan->strings.assign(strings.data(), strings.data() + strings.size());
    plan->steps.resize(commands.size());

    uint32_t cursor = read.GetCursorChild();
    for (size_t i = 0; i < commands.size(); i += 1 + commands[i].data.subCommandCount)
    {
        const ScriptFieldCommandData& data = commands[i].data;
        // Callback commands look nothing up.
        if (data.fieldName == nullptr)
            continue;
        bool inStoredOrder = false;
        const uint32_t match = read.FindChild(cursor, data.fieldName, inStoredOrder);
        const PlannedKind* kind = FindPlannedKind(commands[i].run);
        if (kind != nullptr && !inStoredOrder)
        {
            plan->steps[i].read = kind->plannedFromFirst;
            plan->steps[i].cursor = cursor;
        }
        else if (kind != nullptr)
        {
            PlannedStep& step = plan->steps[i];
            step.read = kind->planned;
            step.cursor = cursor;
            step.match = match;
            step.answer = read.AnswerForChild(match, kind->typeName, kind->lookupFlags);
            step.advance = read.FixedAdvanceToChild(cursor, match);
            if (kind->componentCount != 0 &&
                PlanFloatComponents(TypeTreeIterator(&tree, node.GetIndex() + match), kind->componentNames,
                                    kind->componentCount, step.componentOffsets))
                step.componentCount = kind->componentCount;
        }
        if (match != Read::kNoChild)
            cursor = match;
    }
    JoinPlannedRuns(commands, *plan);
    return plan;
}

// The cache's plan for the layout of the read's current node, made and installed when there is
// room for it; null without one.
const ScriptFieldConvertingReadPlan* FindOrMakePlan(ScriptFieldCommandCache& cache,
                                                    const ScriptFieldCommandArray& commands, const Read& read)
{
    const TypeTreeIterator node = read.GetActiveOldTypeNode();
    if (node.IsNull() || read.IsInOpenArray())
        return nullptr;
    bool room = false;
    for (std::atomic<ScriptFieldConvertingReadPlan*>& slot : cache.convertingReadPlans)
    {
        const ScriptFieldConvertingReadPlan* plan = slot.load(std::memory_order_acquire);
        if (plan == nullptr)
        {
            room = true;
            break;
        }
        if (PlanFits(*plan, node))
            return plan;
    }
    if (!room)
        return nullptr;
    ScriptFieldConvertingReadPlan* built = BuildPlan(commands, read);
    for (std::atomic<ScriptFieldConvertingReadPlan*>& slot : cache.convertingReadPlans)
    {
        ScriptFieldConvertingReadPlan* expected = nullptr;
        if (slot.compare_exchange_strong(expected, built, std::memory_order_acq_rel, std::memory_order_acquire))
            return built;
        // Another thread installed one first; it may be for this layout.
        if (PlanFits(*expected, node))
        {
            DestroyScriptFieldConvertingReadPlan(built);
            return expected;
        }
    }
    DestroyScriptFieldConvertingReadPlan(built);
    return nullptr;
}
} // namespace

void RunScriptFieldConvertingRead(const ScriptFieldCommandArray& commands, ScriptFieldCommandCache* cache,
                                  TypeTreeConvertingRead& read, const ScriptFieldContext& context)
{
    const ScriptFieldConvertingReadPlan* plan = cache != nullptr ? FindOrMakePlan(*cache, commands, read) : nullptr;
    if (plan == nullptr)
    {
        RunScriptFieldCommands(commands.data(), commands.size(), &read, context);
        return;
    }
    ScriptFieldCursor cursor = ScriptFieldCursor::Over(commands.data(), uint32_t(commands.size()));
    ScriptFieldContext running = context;
    running.cursor = &cursor;
    running.transfer = &read;
    while (cursor.current != cursor.end)
    {
        const ScriptFieldCommand& command = *cursor.current;
        const PlannedStep& step = plan->steps[size_t(cursor.current - cursor.begin)];
        ++cursor.current;
        cursor.remaining = uint32_t(cursor.end - cursor.current);
        if (step.read != nullptr && read.GetCursorChild() == step.cursor)
        {
            if (step.runCount > 1 && running.instance != nullptr)
            {
                ReadPlannedRun(*plan, step, read, running.instance);
                cursor.current += step.runCount - 1;
                cursor.remaining = uint32_t(cursor.end - cursor.current);
                continue;
            }
            step.read(command.data, running, step);
        }
        else
            command.run(command.data, running);
    }
}
