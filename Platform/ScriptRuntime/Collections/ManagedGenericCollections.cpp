// The generic definitions of Stack`1, Queue`1, HashSet`1, LinkedList`1 and LinkedListNode`1, their
// shared enumerator, and the registration of the string builder and the interlocked operations.
#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/System/ManagedInterlocked.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

namespace Mirel::ScriptRuntime
{

// Describes each collection to the runtime as an open generic class and supplies the one
// enumerator class behind their GetEnumerator. Registration runs DefineCollection once per
// definition: it stores the class record in its core-class slot, records the signatures built by a
// matching function here, then publishes it. Signatures carry resolver functions instead of types,
// so definitions may refer to each other. The enumerator knows no element type; it calls back
// through two function pointers given by the collection, one to step and one to read the current
// version.
void RaiseCollectionModified()
{
    Raise<System::InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
}

// LinkedList's node checks dereference the node right after this call, so it has to leave by
// raising. Given "node", the message's second line reads "Parameter name: node".
void ThrowArgumentNullParameter(const char* parameter)
{
    Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: %s", parameter);
}

namespace
{
using Definition = RuntimeClass* CoreClasses::*;

// The instances' methods find their open method by name and parameter count; the open signatures
// name the element type by the definition's parameter and anything else by its class.
struct OpenSignature
{
    const char* name;
    TypeResolver returnType;
    std::vector<TypeResolver> parameters;
};

// D selects the core-class slot that receives the definition, and the resolvers in the signature
// list must be built on that same slot for T to mean this class's own parameter.
template <Definition D>
RuntimeClass* DefineCollection(AssemblyImage* image, const char* name, bool enumerable, bool sealed,
                               std::vector<OpenSignature> (*signatures)())
{
    RuntimeClass* klass = NewClassRecord(image, "System.Collections.Generic", name, GetCoreClasses().object, nullptr);
    klass->flags = kTypePublic | kTypeSerializable | (sealed ? kTypeSealed : 0u);
    klass->isGenericDefinition = true;
    klass->valueSize = sizeof(void*);
    // Filled before the signatures are recorded, because resolvers such as DefinitionType reach
    // the definition through this slot.
    GetMutableCoreClasses().*D = klass;
    DefineGenericParameter(klass, "T");
    if (enumerable)
        klass->interfaces.push_back(&ResolveClass<System::Collections::IEnumerable>);
    // The range-for keeps the returned vector alive for the whole loop, so each parameter list can
    // be moved out of it.
    for (OpenSignature& signature : signatures())
        AddMethodRecord(klass, signature.name, kMethodPublic, signature.returnType, std::move(signature.parameters),
                        nullptr);
    PublishClass(klass, kTypeClass);
    return klass;
}

// Reads the slot when called, not when its address is taken; a call is valid only once D's
// definition has been registered.
template <Definition D>
RuntimeType* DefinitionType()
{
    return &(GetCoreClasses().*D)->byValType;
}

using Enumerator = Ref<System::Collections::IEnumerator>;

template <Definition D>
std::vector<OpenSignature> CollectionCore()
{
    constexpr auto T = &ResolveGenericParameter<D, 0>;
    return {
        {"get_Count", &ResolveType<int32_t>, {}},
        {"Clear", &ResolveType<void>, {}},
        {"Contains", &ResolveType<bool>, {T}},
        {"GetEnumerator", &ResolveType<Enumerator>, {}},
    };
}

std::vector<OpenSignature> StackSignatures()
{
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::stackDefinition, 0>;
    std::vector<OpenSignature> methods = CollectionCore<&CoreClasses::stackDefinition>();
    methods.push_back({"Push", &ResolveType<void>, {T}});
    methods.push_back({"Pop", T, {}});
    methods.push_back({"Peek", T, {}});
    return methods;
}

std::vector<OpenSignature> QueueSignatures()
{
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::queueDefinition, 0>;
    std::vector<OpenSignature> methods = CollectionCore<&CoreClasses::queueDefinition>();
    methods.push_back({"Enqueue", &ResolveType<void>, {T}});
    methods.push_back({"Dequeue", T, {}});
    methods.push_back({"Peek", T, {}});
    return methods;
}

std::vector<OpenSignature> HashSetSignatures()
{
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::hashSetDefinition, 0>;
    std::vector<OpenSignature> methods = CollectionCore<&CoreClasses::hashSetDefinition>();
    methods.push_back({"Add", &ResolveType<bool>, {T}});
    methods.push_back({"Remove", &ResolveType<bool>, {T}});
    return methods;
}

// Methods are looked up by name and parameter count, so overloads with one argument each would
// collide. The list therefore has AddFirst and AddLast by value and Remove by node, the same
// overloads LinkedList::Describe binds; change both together.
std::vector<OpenSignature> LinkedListSignatures()
{
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::linkedListDefinition, 0>;
    constexpr auto Node = &DefinitionType<&CoreClasses::linkedListNodeDefinition>;
    std::vector<OpenSignature> methods = CollectionCore<&CoreClasses::linkedListDefinition>();
    methods.push_back({"get_First", Node, {}});
    methods.push_back({"get_Last", Node, {}});
    methods.push_back({"AddFirst", Node, {T}});
    methods.push_back({"AddLast", Node, {T}});
    methods.push_back({"Remove", &ResolveType<void>, {Node}});
    methods.push_back({"RemoveFirst", &ResolveType<void>, {}});
    methods.push_back({"RemoveLast", &ResolveType<void>, {}});
    methods.push_back({"Find", Node, {T}});
    return methods;
}

std::vector<OpenSignature> LinkedListNodeSignatures()
{
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::linkedListNodeDefinition, 0>;
    constexpr auto Node = &DefinitionType<&CoreClasses::linkedListNodeDefinition>;
    constexpr auto List = &DefinitionType<&CoreClasses::linkedListDefinition>;
    return {
        {"get_List", List, {}},
        {"get_Next", Node, {}},
        {"get_Previous", Node, {}},
        {"get_Value", T, {}},
        {"set_Value", &ResolveType<void>, {T}},
    };
}
} // namespace

void RegisterGenericCollections(AssemblyImage* image)
{
    RegisterClass<System::Collections::Generic::CollectionEnumerator>(image);
    DefineCollection<&CoreClasses::stackDefinition>(image, "Stack`1", true, false, &StackSignatures);
    DefineCollection<&CoreClasses::queueDefinition>(image, "Queue`1", true, false, &QueueSignatures);
    DefineCollection<&CoreClasses::hashSetDefinition>(image, "HashSet`1", true, false, &HashSetSignatures);
    // LinkedListNode`1 is still undefined here. That works because the signatures hold only the
    // address of its resolver.
    DefineCollection<&CoreClasses::linkedListDefinition>(image, "LinkedList`1", true, false, &LinkedListSignatures);
    DefineCollection<&CoreClasses::linkedListNodeDefinition>(image, "LinkedListNode`1", false, true,
                                                             &LinkedListNodeSignatures);
    RegisterClass<System::Text::StringBuilder>(image);
    RegisterClass<System::Threading::Interlocked>(image);
}

} // namespace Mirel::ScriptRuntime

namespace System::Collections::Generic
{
using namespace Mirel::ScriptRuntime;

// The version is the one the collection had at creation. If a linked list is at 3 then, an AddLast
// makes it 4 and the next MoveNext raises.
Ref<IEnumerator> CollectionEnumerator::Make(Object* collection, int32_t version, StepFunction step,
                                            VersionFunction versionOf)
{
    CollectionEnumerator* enumerator = Mirel::ScriptRuntime::New<CollectionEnumerator>();
    enumerator->_collection = collection;
    enumerator->_index = -1;
    enumerator->_version = version;
    enumerator->_state = 0;
    // Kept as plain pointers in IntPtr fields; they must be cast back to exactly these function
    // types before a call.
    enumerator->_step.value = reinterpret_cast<void*>(step);
    enumerator->_versionOf.value = reinterpret_cast<void*>(versionOf);
    return Ref<IEnumerator>(enumerator);
}

void CollectionEnumerator::CheckVersion()
{
    // Tests for any difference, not for a larger number, so a version that wraps around still
    // counts as a change.
    if (reinterpret_cast<VersionFunction>(_versionOf.value)(_collection.Get()) != _version)
        RaiseCollectionModified();
}

bool CollectionEnumerator::MoveNext()
{
    // Comes before the state test, so a changed collection raises even when the walk has already
    // ended.
    CheckVersion();
    // The end is final until Reset. Stepping again would make the linked list's Step follow _node,
    // which is null by now.
    if (_state == 2)
        return false;
    // Step reads _state to tell a start from a continuation, so the state changes only after it
    // returns. For a list of nodes a and b: state 0 gives a, then a's next gives b, then b's next
    // is the head again, so Step returns false.
    if (reinterpret_cast<StepFunction>(_step.value)(*this))
    {
        _state = 1;
        return true;
    }
    _state = 2;
    // Dropping both references keeps a finished enumerator from holding the last element alive.
    // _collection stays, since CheckVersion still needs it.
    _current = nullptr;
    _node = nullptr;
    return false;
}

// Returns what the last step stored, without a version check, so the element stays readable after
// the collection changes. A value was boxed during the step, and repeated reads give that same
// box.
Ref<Object> CollectionEnumerator::get_Current()
{
    if (_state == 0)
        Raise<InvalidOperationException>("Enumeration has not started. Call MoveNext.");
    if (_state == 2)
        Raise<InvalidOperationException>("Enumeration already finished.");
    return _current;
}

// Restarts the walk, also after its end, but keeps the original version: a changed collection
// raises here and needs a new enumerator.
void CollectionEnumerator::Reset()
{
    CheckVersion();
    _state = 0;
    _index = -1;
    _node = nullptr;
    _current = nullptr;
}

} // namespace System::Collections::Generic
