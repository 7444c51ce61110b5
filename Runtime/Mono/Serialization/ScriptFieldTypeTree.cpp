/*
 * Describes a script class's stored fields as type tree nodes instead of moving their values. Each
 * field kind has an emit function that writes its nodes, and the TypeTreeField and
 * TypeTreeElements templates wrap it for a single field or an array. TransferScriptFieldsTypeTree
 * normally builds the class's tree once, keeps it in the script's command cache and appends it for
 * later objects; FillNestedObjects then repeats the one effect a real run has on the object. When
 * offsets are recorded, no node is open or nothing is cached, the commands run on the object
 * itself.
 */
#include "Runtime/Mono/Serialization/ScriptFieldTypeTree.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <string>

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// One field's or element's node: name, meta flags, the value's address in the managed object
// (null when there is none: elements, missing instances) and the class a reference names.
using EmitFunction = void (*)(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address,
                              RuntimeClass* klass);

TypeTreeBuildTransfer& TreeOf(const Context& context)
{
    return context.GetTransfer<TypeTreeBuildTransfer>();
}

// Numbers: a leaf of the type's own width. The address only lets the builder record the field's
// offset; nothing is read from it.
template <class T>
void EmitNumber(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    // Gives the builder a reference to bind to when there is no address, as for the "data" node of
    // an array.
    T temporary{};
    T& value = address != nullptr ? *static_cast<T*>(address) : temporary;
    transfer.Transfer(value, name, metaFlags);
}

// A run of float leaves under one node; kFloatRun marks the node (and so the leaves) as one.
template <const char* const* kNames, size_t kCount, bool kFloatRun, int kVersion>
void EmitFloats(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address,
                const char* typeName)
{
    // Only this outer node gets the field's address. The components below are locals, so their own
    // addresses say nothing about the managed object.
    transfer.BeginTransfer(name, typeName, address, metaFlags);
    // Flag and version belong to the node just opened, so both are set before the leaves are added
    // and before EndTransfer closes it.
    if constexpr (kFloatRun)
        transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
    if constexpr (kVersion != 1)
        transfer.SetVersion(kVersion);
    // kCount takes a prefix of the names: Vector2 passes 2 with kXYZW and gets the leaves x and y.
    for (size_t i = 0; i < kCount; ++i)
    {
        float component = 0.0f;
        transfer.Transfer(component, kNames[i]);
    }
    transfer.EndTransfer();
}

// These arrays are template arguments, which requires static storage; namespace scope provides it.
// The names become node names in the tree, so changing one changes the described layout.
constexpr const char* kXYZW[] = {"x", "y", "z", "w"};
constexpr const char* kRectNames[] = {"x", "y", "width", "height"};

void EmitVector3(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitFloats<kXYZW, 3, true, 1>(transfer, name, metaFlags, address, "Vector3f");
}
void EmitVector2(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitFloats<kXYZW, 2, true, 1>(transfer, name, metaFlags, address, "Vector2f");
}
void EmitVector4(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitFloats<kXYZW, 4, true, 1>(transfer, name, metaFlags, address, "Vector4f");
}
// Same four leaves as a Vector4; only the type name on the outer node differs.
void EmitQuaternion(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address,
                    RuntimeClass*)
{
    EmitFloats<kXYZW, 4, true, 1>(transfer, name, metaFlags, address, "Quaternionf");
}
// Unlike the vectors, a rect is not marked as a float run and its node carries version 2.
void EmitRect(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitFloats<kRectNames, 4, false, 2>(transfer, name, metaFlags, address, "Rectf");
}

// The default matrix is a mere argument for the shared description: the nodes come from the type,
// not from the field's values. Bounds and colours work the same way.
void EmitMatrix(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    transfer.BeginTransfer(name, "Matrix4x4f", address, metaFlags);
    TransferMatrix4x4fTypeTree(Matrix4x4f(), transfer);
    transfer.EndTransfer();
}

void EmitBounds(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    transfer.BeginTransfer(name, "AABB", address, metaFlags);
    TransferAABBTypeTree(AABB(), transfer);
    transfer.EndTransfer();
}

void EmitColor(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    transfer.BeginTransfer(name, "ColorRGBA", address, metaFlags);
    TransferColorRGBATypeTree(ColorRGBAf(), transfer);
    transfer.EndTransfer();
}

// A colour 32 and a layer mask: one unsigned word under a node of version 2.
template <uint32_t kWordFlags>
void EmitVersionedWord(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address,
                       const char* typeName, const char* wordName)
{
    transfer.BeginTransfer(name, typeName, address, metaFlags);
    transfer.SetVersion(2);
    // A local word is described rather than the field, whose address was already given to the
    // outer node.
    uint32_t word = 0;
    transfer.Transfer(word, wordName, kWordFlags);
    transfer.EndTransfer();
}

// EmitColor uses the same type name for the float colour, so the name alone does not tell the two
// apart; here the node has version 2 and a single "rgba" leaf.
void EmitColor32(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitVersionedWord<kAcceptAnyTypeNameMetaFlag>(transfer, name, metaFlags, address, "ColorRGBA", "rgba");
}

// The mask's bits are stored as a bit field.
constexpr uint32_t kBitFieldBitsMetaFlags = 0x400000 | kAcceptAnyTypeNameMetaFlag;

// The type name and leaf name are those of a bit field, not of the managed mask type, because that
// is the form in which the mask is stored.
void EmitLayerMask(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void* address, RuntimeClass*)
{
    EmitVersionedWord<kBitFieldBitsMetaFlags>(transfer, name, metaFlags, address, "BitField", "m_Bits");
}

// The address is not used: a managed string field holds a reference, not the characters, so there
// is no inline value to point at. The curve, gradient, offsets, style and object reference
// functions ignore it too.
void EmitString(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*, RuntimeClass*)
{
    TransferStringTypeTree(transfer, name, metaFlags);
}

void EmitCurve(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*, RuntimeClass*)
{
    transfer.BeginTransfer(name, "AnimationCurve", nullptr, metaFlags);
    AnimationCurve().TransferTypeTree(transfer);
    transfer.EndTransfer();
}

void EmitGradient(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*, RuntimeClass*)
{
    transfer.BeginTransfer(name, "GradientNEW", nullptr, metaFlags);
    // A default object is enough, since the builder records which members are transferred and not
    // what they hold.
    Gradient defaults;
    defaults.Transfer(transfer);
    transfer.EndTransfer();
}

void EmitOffsets(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*, RuntimeClass*)
{
    transfer.BeginTransfer(name, "RectOffset", nullptr, metaFlags);
    RectOffset::TransferTypeTree(transfer);
    transfer.EndTransfer();
}

void EmitStyle(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*, RuntimeClass*)
{
    transfer.BeginTransfer(name, "GUIStyle", nullptr, metaFlags);
    GUIStyle::TransferTypeTree(transfer);
    transfer.EndTransfer();
}

// "PPtr<$" + the class's name + ">": composed whole, whatever the name's length.
void EmitObjectReference(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags, void*,
                         RuntimeClass* klass)
{
    // A reference is typed by the class of its field or array element, not by the object it
    // currently points to, so the tree is the same for each instance. A null class is passed on as
    // a null name, which TransferScriptPPtrTypeTree accepts.
    const char* className = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    TransferScriptPPtrTypeTree({name, className, metaFlags}, transfer);
}

// One instance of this template exists for each emit function and alignment, so the choice is made
// at compile time and the table holds plain function pointers.
template <EmitFunction kEmit, bool kAlign>
void TypeTreeField(const Command& command, Context& context)
{
    TypeTreeBuildTransfer& transfer = TreeOf(context);
    // Stays null when the class is described without an object; the nodes are the same, only no
    // address is available for them.
    void* address = context.instance != nullptr ? context.FieldAddress(command.offset) : nullptr;
    kEmit(transfer, command.fieldName, command.metaFlags, address, command.fieldClass);
    // Numbers of 1 and 2 bytes are padded in the stream, and the tree has to say so, or a reader
    // following it would look for the next field too early.
    if constexpr (kAlign)
        transfer.Align();
}

// How an array's stored data is padded: not at all, after the whole field (1- and 2-byte
// elements), or also after the packed elements inside it (bytes and bools).
enum class ArrayAlignment
{
    kNone,
    kAfter,
    kInsideAndAfter,
};

// One "data" node describes every element, so the array itself is never looked at.
template <EmitFunction kEmit, ArrayAlignment kAlignment>
void TypeTreeElements(const Command& command, Context& context)
{
    TypeTreeBuildTransfer& transfer = TreeOf(context);
    // Three levels describe an array: an int array named scores becomes a "vector" node scores, in
    // it an "Array" node, and in that one int node called "data". The field's meta flags go on the
    // outer node only.
    transfer.BeginTransfer(command.fieldName, "vector", nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
    // The element class is passed here, not the field class, so that an array of references names
    // the class of its elements.
    kEmit(transfer, "data", kNoTransferFlags, nullptr, command.elementClass);
    transfer.EndArrayTransfer();
    // Its place matters: this call comes after the array has closed but while the field's node is
    // still open, whereas the one below follows the field's end. A byte array gets both, a short
    // array only the second, an int array neither.
    if constexpr (kAlignment == ArrayAlignment::kInsideAndAfter)
        transfer.Align();
    transfer.EndTransfer();
    if constexpr (kAlignment != ArrayAlignment::kNone)
        transfer.Align();
}

// The array command hands over to the element function. The tree does not depend on the array, so
// none is fetched, and a missing list is not replaced by a temporary one.
void TypeTreeArrayFieldCommand(const Command& command, Context& context)
{
    // The copy keeps the caller's own arrayReference untouched. It still points to the same
    // cursor, so sub-commands taken by the element function are also taken from the caller's list.
    Context arrayContext = context;
    arrayContext.arrayReference = {};
    command.elementFunction(command, arrayContext);
}

void TypeTreeNestedFieldCommand(const Command& command, Context& context)
{
    // Resolving may create the object of a null class-typed field and store it in its owner, so
    // this step has an effect on the instance beyond the tree. FillNestedObjects calls the same
    // function to get that effect without the nodes.
    const Context nested = ResolveNestedFieldContext(command, context);
    // The nested class's commands follow this one in the same flat list. Taking them moves the
    // outer cursor past them; left there, they would run again as fields of the enclosing object.
    ScriptFieldCursor fields = context.cursor->TakeSubCommands(command.subCommandCount);
    TypeTreeBuildTransfer& transfer = TreeOf(context);
    transfer.BeginTransfer(command.fieldName, command.typeName, nullptr, command.metaFlags);
    RunScriptFieldSubCommands(fields, context.transfer, nested);
    transfer.EndTransfer();
}

// The element class's fields once, on no instance: the elements are never visited.
void TypeTreeNestedArrayElements(const Command& command, Context& context)
{
    // Taken even though no element is visited: the fields of the element class are described from
    // these commands, and the outer cursor has to end up behind them.
    ScriptFieldCursor fields = context.cursor->TakeSubCommands(command.subCommandCount);
    TypeTreeBuildTransfer& transfer = TreeOf(context);
    transfer.BeginTransfer(command.fieldName, command.elementClassName, nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
    // The element class's name stands on the outer node, while the element node itself carries
    // this fixed type name.
    transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferFlags);
    Context element = context;
    element.isObject = true;
    // A null instance keeps the run from touching memory or creating objects: field addresses stay
    // null, and nested fields inside the element class have no owner to be stored in.
    element.instance = nullptr;
    element.klass = command.elementClass;
    element.arrayReference = {};
    RunScriptFieldSubCommands(fields, context.transfer, element);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// Describing an object is neither serializing nor deserializing it.
void TypeTreeSerializationCallbackCommand(const Command&, Context&) {}

// Each kind's pair must agree with the layout the binary transfers use: width, node names and
// padding. Kinds narrower than 4 bytes pass true for the single field, and their arrays use kAfter
// or kInsideAndAfter.
ScriptFieldKindFunctions MakeTypeTreeFunctions()
{
    using Kind = ScriptFieldKind;
    using Align = ArrayAlignment;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldTypeTree;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction single, ScriptFieldRunFunction elements) {
        functions.single[size_t(kind)] = single;
        functions.elements[size_t(kind)] = elements;
    };
    // A bool is described as its byte (its flags say bool), a char as its 16-bit unit.
    set(Kind::kBool, &TypeTreeField<&EmitNumber<uint8_t>, true>,
        &TypeTreeElements<&EmitNumber<uint8_t>, Align::kInsideAndAfter>);
    set(Kind::kSByte, &TypeTreeField<&EmitNumber<int8_t>, true>, &TypeTreeElements<&EmitNumber<int8_t>, Align::kAfter>);
    set(Kind::kByte, &TypeTreeField<&EmitNumber<uint8_t>, true>,
        &TypeTreeElements<&EmitNumber<uint8_t>, Align::kInsideAndAfter>);
    set(Kind::kShort, &TypeTreeField<&EmitNumber<int16_t>, true>,
        &TypeTreeElements<&EmitNumber<int16_t>, Align::kAfter>);
    set(Kind::kUShort, &TypeTreeField<&EmitNumber<uint16_t>, true>,
        &TypeTreeElements<&EmitNumber<uint16_t>, Align::kAfter>);
    set(Kind::kInt, &TypeTreeField<&EmitNumber<int32_t>, false>, &TypeTreeElements<&EmitNumber<int32_t>, Align::kNone>);
    set(Kind::kUInt, &TypeTreeField<&EmitNumber<uint32_t>, false>,
        &TypeTreeElements<&EmitNumber<uint32_t>, Align::kNone>);
    set(Kind::kLong, &TypeTreeField<&EmitNumber<int64_t>, false>, &TypeTreeElements<&EmitNumber<int64_t>, Align::kNone>);
    set(Kind::kULong, &TypeTreeField<&EmitNumber<uint64_t>, false>,
        &TypeTreeElements<&EmitNumber<uint64_t>, Align::kNone>);
    set(Kind::kFloat, &TypeTreeField<&EmitNumber<float>, false>, &TypeTreeElements<&EmitNumber<float>, Align::kNone>);
    set(Kind::kDouble, &TypeTreeField<&EmitNumber<double>, false>, &TypeTreeElements<&EmitNumber<double>, Align::kNone>);
    set(Kind::kString, &TypeTreeField<&EmitString, false>, &TypeTreeElements<&EmitString, Align::kNone>);
    set(Kind::kVector3, &TypeTreeField<&EmitVector3, false>, &TypeTreeElements<&EmitVector3, Align::kNone>);
    set(Kind::kVector2, &TypeTreeField<&EmitVector2, false>, &TypeTreeElements<&EmitVector2, Align::kNone>);
    set(Kind::kVector4, &TypeTreeField<&EmitVector4, false>, &TypeTreeElements<&EmitVector4, Align::kNone>);
    set(Kind::kRect, &TypeTreeField<&EmitRect, false>, &TypeTreeElements<&EmitRect, Align::kNone>);
    set(Kind::kQuaternion, &TypeTreeField<&EmitQuaternion, false>, &TypeTreeElements<&EmitQuaternion, Align::kNone>);
    set(Kind::kMatrix, &TypeTreeField<&EmitMatrix, false>, &TypeTreeElements<&EmitMatrix, Align::kNone>);
    set(Kind::kBounds, &TypeTreeField<&EmitBounds, false>, &TypeTreeElements<&EmitBounds, Align::kNone>);
    set(Kind::kColor, &TypeTreeField<&EmitColor, false>, &TypeTreeElements<&EmitColor, Align::kNone>);
    set(Kind::kColor32, &TypeTreeField<&EmitColor32, false>, &TypeTreeElements<&EmitColor32, Align::kNone>);
    set(Kind::kLayerMask, &TypeTreeField<&EmitLayerMask, false>, &TypeTreeElements<&EmitLayerMask, Align::kNone>);
    set(Kind::kCurve, &TypeTreeField<&EmitCurve, false>, &TypeTreeElements<&EmitCurve, Align::kNone>);
    set(Kind::kGradient, &TypeTreeField<&EmitGradient, false>, &TypeTreeElements<&EmitGradient, Align::kNone>);
    set(Kind::kOffsets, &TypeTreeField<&EmitOffsets, false>, &TypeTreeElements<&EmitOffsets, Align::kNone>);
    set(Kind::kStyle, &TypeTreeField<&EmitStyle, false>, &TypeTreeElements<&EmitStyle, Align::kNone>);
    set(Kind::kObjectReference, &TypeTreeField<&EmitObjectReference, false>,
        &TypeTreeElements<&EmitObjectReference, Align::kNone>);
    // The addresses of these functions also serve as identity: FillNestedObjects and
    // GetTypeTreeFragment compare a command's function pointers with them to recognise nested
    // fields and arrays. Putting another function in one of these slots requires changing those
    // comparisons as well.
    functions.nestedField = &TypeTreeNestedFieldCommand;
    functions.arrayField = &TypeTreeArrayFieldCommand;
    functions.nestedArrayElements = &TypeTreeNestedArrayElements;
    functions.callback = &TypeTreeSerializationCallbackCommand;
    return functions;
}
// What running the list does to the object besides the nodes: null class-typed nested fields of
// existing owners get their objects. Elements of arrays are described without an instance, so
// nothing is made for them.
void FillNestedObjects(ScriptFieldCursor& cursor, const Context& context)
{
    // The list is walked by hand because nothing but nested fields matters here; plain fields are
    // stepped over without running them.
    while (cursor.current != cursor.end)
    {
        const ScriptFieldCommand& command = *cursor.current;
        ++cursor.current;
        // Kept in step with current, which was just advanced: with 5 commands in the range, 4
        // remain after the first is taken.
        cursor.remaining = uint32_t(cursor.end - cursor.current);
        if (command.run == &TypeTreeNestedFieldCommand)
        {
            // Taken before the instance is tested, so the cursor passes the nested commands even
            // when the object is missing and the walk does not go into them.
            ScriptFieldCursor fields = cursor.TakeSubCommands(command.data.subCommandCount);
            const Context nested = ResolveNestedFieldContext(command.data, context);
            // Without an object there is no owner for deeper fields. With one, the walk goes down,
            // since an object just created may itself hold null nested fields.
            if (nested.instance != nullptr)
                FillNestedObjects(fields, nested);
        }
        else if (command.run == &TypeTreeArrayFieldCommand && command.data.elementFunction == &TypeTreeNestedArrayElements)
        {
            // The element class's commands are dropped unread. Left in the list, their nested
            // fields would be resolved with offsets meant for an element but applied to this
            // object.
            cursor.TakeSubCommands(command.data.subCommandCount);
        }
    }
}

// The outermost context for a run. A null instance is allowed and describes the class alone.
Context ObjectContext(ManagedObject* instance, RuntimeClass* scriptClass)
{
    Context context;
    context.isObject = true;
    context.instance = reinterpret_cast<uint8_t*>(instance);
    context.klass = scriptClass;
    return context;
}

// Returns the tree kept in the cache, building it on first use. Several threads may build at once;
// one result is published and the others are deleted, so callers end up with the same fragment
// without a lock.
const ScriptFieldTypeTreeFragment& GetTypeTreeFragment(ScriptFieldCommandCache& cache,
                                                       const ScriptFieldCommandArray& commands,
                                                       RuntimeClass* scriptClass)
{
    // Acquire pairs with the release in the exchange below: a thread that sees the pointer also
    // sees the finished tree, summary and flag.
    if (const ScriptFieldTypeTreeFragment* fragment = cache.typeTreeFragment.load(std::memory_order_acquire))
        return *fragment;
    ScriptFieldTypeTreeFragment* built = MIREL_NEW(ScriptFieldTypeTreeFragment, kMemTypeTree);
    {
        // The inner scope ends the builder's life before the tree is summarised, so nothing is
        // still writing to it.
        TypeTreeBuildTransfer transfer(built->tree, kNoTransferOptions);
        // The field nodes need an open parent, which this root supplies for a tree built on its
        // own.
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        // Run with a null instance, so the result depends on the class alone and can serve each of
        // its objects.
        RunScriptFieldCommands(commands.data(), commands.size(), &transfer, ObjectContext(nullptr, scriptClass));
        transfer.EndTransfer();
    }
    built->summary = TypeTreeBuildTransfer::SummarizeFragment(built->tree);
    // Remembers whether any command is a nested field, so that objects of classes without one skip
    // the walk. The list is flat, so a nested field inside an array's element class counts too;
    // the walk then merely passes over it.
    for (const ScriptFieldCommand& command : commands)
        built->fillsNestedObjects = built->fillsNestedObjects || command.run == &TypeTreeNestedFieldCommand;
    ScriptFieldTypeTreeFragment* expected = nullptr;
    // Publishes the fragment only if the slot is still null. All members are set before this
    // point, because other threads may read it from here on. On failure expected receives the
    // pointer the winner stored.
    if (cache.typeTreeFragment.compare_exchange_strong(expected, built, std::memory_order_acq_rel,
                                                       std::memory_order_acquire))
        return *built;
    // This copy was never visible to another thread, so it can be deleted at once; the winner's is
    // returned in its place.
    MIREL_DELETE(built, kMemTypeTree);
    return *expected;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldTypeTreeFunctions()
{
    static const ScriptFieldKindFunctions functions = MakeTypeTreeFunctions();
    return functions;
}

// Chooses between appending the kept fragment and running the commands. Both ways yield the same
// field nodes; they differ in whether the object's own addresses reach the builder.
void TransferScriptFieldsTypeTree(TypeTreeBuildTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                                  MonoScriptCache* scriptCache)
{
    bool depthLimitReported = false;
    // The fragment was built without an instance and so carries no offsets into one; a transfer
    // that records them must run the commands itself. Appending also needs an open node to put the
    // fields under.
    const ScriptFieldCommandArray* cached =
        transfer.GetCurrentNode() && !transfer.RecordsScriptInstanceOffsets()
            ? GetCachedScriptFieldCommands(scriptCache, kScriptFieldTypeTree, depthLimitReported)
            : nullptr;
    // A cached list exists only where there is a script cache, so cached being set is what allows
    // scriptCache to be dereferenced here.
    ScriptFieldCommandCache* cache =
        cached != nullptr ? scriptCache->fieldCommandCache.load(std::memory_order_acquire) : nullptr;
    if (cache != nullptr)
    {
        const ScriptFieldTypeTreeFragment& fragment = GetTypeTreeFragment(*cache, *cached, scriptClass);
        // Appending nodes does not touch the object, so the nested objects a run would have
        // created are filled in here. Dropping this would leave null fields whenever the fast path
        // is taken.
        if (instance != nullptr && fragment.fillsNestedObjects)
        {
            ScriptFieldCursor cursor = ScriptFieldCursor::Over(cached->data(), uint32_t(cached->size()));
            FillNestedObjects(cursor, ObjectContext(instance, scriptClass));
        }
        transfer.AppendFragment(fragment.tree, fragment.summary);
        return;
    }
    ScriptFieldCommandList temporary;
    const ScriptFieldCommandArray* commands = &temporary.commands;
    // Asked again because the first lookup is skipped when offsets are recorded or no node is
    // open. The commands themselves suit both cases; only the kept tree does not.
    if (const ScriptFieldCommandArray* list = GetCachedScriptFieldCommands(scriptCache, kScriptFieldTypeTree, depthLimitReported))
        commands = list;
    else
        BuildScriptFieldCommandList(GetScriptFieldTypeTreeFunctions(),
                                    ScriptFieldBuildState{scriptClass, scriptClass, &GetCommonScriptingClasses(), 0,
                                                          kScriptFieldTypeTree},
                                    temporary);
    // The real instance is passed, so fields have addresses for the builder, and null nested
    // objects are created along the way by the nested field command.
    RunScriptFieldCommands(commands->data(), commands->size(), &transfer, ObjectContext(instance, scriptClass));
}

// Adds only the array level, with the field's meta flags on it; the enclosing field node is left
// to the caller. The element node gets a type name but no children. The reference vector below
// differs by opening its own field node.
void TransferScriptArrayTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer)
{
    transfer.BeginArrayTransfer("Array", "Array", nullptr, field.metaFlags);
    transfer.BeginTransfer("data", field.typeName != nullptr ? field.typeName : "", nullptr, kNoTransferFlags);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
}

void TransferScriptPPtrTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer)
{
    // Built in a string that grows as needed, so a long class name is not cut: Texture2D gives
    // "PPtr<$Texture2D>". The string lives until the function returns, which keeps the pointer
    // passed below valid while the node is open.
    std::string typeName = "PPtr<$";
    typeName += field.typeName != nullptr ? field.typeName : "";
    typeName += '>';
    transfer.BeginTransfer(field.name, typeName.c_str(), nullptr, field.metaFlags);
    TransferPPtrTypeTree(transfer);
    transfer.EndTransfer();
}

// Puts the field's flags on the outer node and none on the element, then reuses the single
// reference for "data", so an element is described just like a lone reference field.
void TransferScriptPPtrVectorTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer)
{
    transfer.BeginTransfer(field.name, "vector", nullptr, field.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
    TransferScriptPPtrTypeTree({"data", field.typeName, kNoTransferFlags}, transfer);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
