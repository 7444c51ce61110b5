#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <atomic>
#include <type_traits>

// Generic script classes and interfaces: a C++ class template declared with the runtime's macros.
//
//   template <class T>
//   class ComputedValue : public MirelEngine::MonoBehaviour
//   {
//       MIREL_GENERIC_CLASS(ComputedValue, MirelEngine::MonoBehaviour, "Tarnwell", "ComputedValue", T)
//       MIREL_FIELD(T, value);                       // members as in any script class
//       MIREL_STATIC_FIELD(int32_t, s_Count);        // one per closed instance
//       MIREL_METHOD(Refresh)
//       void Refresh();
//   };
//
//   template <class T, class TKey>
//   class KeyedValue : public ComputedValue<T>
//   {
//       MIREL_GENERIC_CLASS(KeyedValue, ComputedValue<T>, "Tarnwell", "KeyedValue", T, TKey)
//       ...
//   };
//
// The assembly's registration list registers each definition once, bases first:
// RegisterGenericClass<ComputedValue>(image), then RegisterGenericClass<KeyedValue>(image). The
// definition is "KeyedValue`2" with the parameters "T" and "TKey"; its records describe the class
// instantiated on placeholder arguments (GenericParameter), whose member bodies are never
// instantiated. A closed instance (KeyedValue<int32_t, Ref<System::String>>) gets its class on the
// first StaticClass(), parented on its base's closed instance, with its own field and method
// records; later calls are one atomic load. A reference argument is written Ref<X> where the
// template stores a T (as for List), or X itself where it holds Ref<T> (Singleton<Player>); both
// name the class X. The bodies of the methods listed with MIREL_METHOD are instantiated for every
// closed instance used (their invokers call them), never for the definition. A static field has
// one value per closed instance (GenericStaticField): store through assignment or Value(). A base
// or an argument with a comma needs an alias. Nested generic classes, generic value types and
// generic methods are not supported.
namespace Mirel::ScriptRuntime
{

// Where each generic definition is kept: one slot per class template, set at registration.
template <template <class...> class G>
struct GenericDefinitionSlot
{
    static inline RuntimeClass* s_Definition = nullptr;
};

// The placeholder argument that stands for the N-th parameter of G's definition: its class is that
// parameter ("T"), so the definition's records name their parameters. Pointer-sized, like the
// references most arguments are.
template <template <class...> class G, int N>
struct GenericParameter
{
    void* m_Value = nullptr;

    static RuntimeClass* StaticClass()
    {
        RuntimeClass* definition = GenericDefinitionSlot<G>::s_Definition;
        if (definition == nullptr || static_cast<size_t>(N) >= definition->genericParameters.size())
            return nullptr;
        return definition->genericParameters[N];
    }
};

// Whether an argument names a parameter of some definition, so the instance it makes is open.
template <class T>
struct IsOpenGenericArgument : std::false_type
{
};
template <template <class...> class G, int N>
struct IsOpenGenericArgument<GenericParameter<G, N>> : std::true_type
{
};
template <class T>
    requires requires { T::kMirelOpenGeneric; }
struct IsOpenGenericArgument<T> : std::bool_constant<T::kMirelOpenGeneric>
{
};
template <class T>
struct IsOpenGenericArgument<Ref<T>> : IsOpenGenericArgument<T>
{
};

template <class... A>
inline constexpr bool kAnyOpenGenericArgument = (IsOpenGenericArgument<A>::value || ...);

// What the metadata needs to make the class of one instance of a script generic definition.
struct GenericClassDescription
{
    RuntimeClass* definition = nullptr;
    std::vector<RuntimeClass*> arguments;
    RuntimeClass* parent = nullptr; // the base's class (closed if the base is generic); null for interfaces
    ClassKind kind = ClassKind::Reference;
    uint32_t flags = 0;
    uint32_t instanceSize = 0;
    bool hasFinalizer = false;
    ConstructFunction constructUninitialized = nullptr;
    ConstructFunction constructDefault = nullptr;
    void (*describe)(ClassBuilder& builder) = nullptr;
};

// The class of one instance, made once (under the metadata lock) into the given slot; null when a
// definition, base or argument is not registered. The instance is complete before other threads
// can see it.
RuntimeClass* GetGenericClassInstance(std::atomic<RuntimeClass*>& slot, const GenericClassDescription& description);
// The definition record: "Name`N" with the named parameters (a comma-separated list), not yet
// published; its members are described by the caller.
RuntimeClass* NewGenericDefinitionRecord(AssemblyImage* image, const char* nameSpace, const char* name,
                                         const char* parameterNames, RuntimeClass* parent, ClassKind kind);
// Frees a definition record that could not be completed, with its parameters; never published.
void DiscardGenericDefinitionRecord(RuntimeClass* definition);

template <template <class...> class G>
struct GenericClassRegistrar;

template <class Self>
struct GenericInstanceTraits;

template <template <class...> class G, class... A>
struct GenericInstanceTraits<G<A...>>
{
    // Whether the arguments are the definition's own parameters, in order: that instantiation is
    // the definition itself.
    template <size_t... I>
    static constexpr bool IsDefinition(std::index_sequence<I...>)
    {
        return (std::is_same_v<A, GenericParameter<G, static_cast<int>(I)>> && ...);
    }
    static constexpr bool kIsDefinition = IsDefinition(std::index_sequence_for<A...>{});
    // Named through the instance, so that the registrar is instantiated only once the class is.
    using Registrar = GenericClassRegistrar<G>;
};

template <template <class...> class G, size_t... I>
auto OpenGenericInstantiation(std::index_sequence<I...>) -> G<GenericParameter<G, static_cast<int>(I)>...>*;

template <template <class...> class G>
constexpr int GenericArity()
{
#define MIREL_GENERIC_ARITY_PROBE(N)                                                                         \
    if constexpr (requires { OpenGenericInstantiation<G>(std::make_index_sequence<N>{}); })                 \
        return N;
    MIREL_GENERIC_ARITY_PROBE(1)
    MIREL_GENERIC_ARITY_PROBE(2)
    MIREL_GENERIC_ARITY_PROBE(3)
    MIREL_GENERIC_ARITY_PROBE(4)
    MIREL_GENERIC_ARITY_PROBE(5)
    MIREL_GENERIC_ARITY_PROBE(6)
    MIREL_GENERIC_ARITY_PROBE(7)
    MIREL_GENERIC_ARITY_PROBE(8)
#undef MIREL_GENERIC_ARITY_PROBE
    return 0;
}

template <template <class...> class G>
struct GenericClassRegistrar
{
    static_assert(GenericArity<G>() > 0, "a generic script class takes 1 to 8 type parameters");
    // The definition instantiated on its own parameters.
    using Open = std::remove_pointer_t<decltype(OpenGenericInstantiation<G>(std::make_index_sequence<GenericArity<G>()>{}))>;

    template <class Self>
    static void Describe(ClassBuilder& builder)
    {
        ClassRegistrar<Self>::Members(builder, std::make_integer_sequence<int, kMaxDeclaredMembers>{});
        if constexpr (Self::kMirelKind != ClassKind::ValueType)
            ClassRegistrar<Self>::Messages(builder);
    }

    static RuntimeClass* Register(AssemblyImage* image)
    {
        if (RuntimeClass* existing = GenericDefinitionSlot<G>::s_Definition)
            return existing;
        static_assert(Open::kMirelKind != ClassKind::ValueType, "generic value types are not supported");
        // The parameters exist before the base is made: the base names them.
        RuntimeClass* definition = NewGenericDefinitionRecord(image, Open::kMirelNamespace, Open::kMirelName,
                                                              Open::kMirelGenericParameterNames, nullptr, Open::kMirelKind);
        GenericDefinitionSlot<G>::s_Definition = definition;
        if constexpr (Open::kMirelKind == ClassKind::Reference)
        {
            // The base on the definition's parameters: "ComputedValue`1[T]" for KeyedValue`2.
            definition->parent = Open::MirelBase::StaticClass();
            if (definition->parent == nullptr)
            {
                GenericDefinitionSlot<G>::s_Definition = nullptr;
                DiscardGenericDefinitionRecord(definition);
                ReportRegistrationError(Open::kMirelName, "its base class is not registered yet");
                return nullptr;
            }
            definition->isEngineTwin = definition->parent->isEngineTwin;
        }
        if constexpr (std::is_abstract_v<Open>)
            definition->flags |= kTypeAbstract;
        if constexpr (std::is_final_v<Open>)
            definition->flags |= kTypeSealed;
        ClassBuilder builder(definition, false);
        Describe<Open>(builder);
        PublishClass(definition, kTypeClass);
        return definition;
    }

    // Out of line and cold: StaticClass() keeps only the load of a made instance inline.
    template <class Self>
    [[gnu::noinline, gnu::cold]] static RuntimeClass* Make(std::atomic<RuntimeClass*>& slot)
    {
        RuntimeClass* definition = GenericDefinitionSlot<G>::s_Definition;
        if (definition == nullptr || GenericInstanceTraits<Self>::kIsDefinition)
            return definition;
        GenericClassDescription description;
        description.definition = definition;
        description.arguments = Arguments(typename Self::MirelGenericArguments{});
        for (RuntimeClass* argument : description.arguments)
        {
            if (argument == nullptr)
                return nullptr; // an argument's assembly is not open yet
        }
        description.kind = Self::kMirelKind;
        description.flags = kTypePublic;
        if constexpr (Self::kMirelKind == ClassKind::Reference)
        {
            description.parent = Self::MirelBase::StaticClass();
            if (description.parent == nullptr)
                return nullptr;
            description.instanceSize = sizeof(Self);
            description.hasFinalizer = !std::is_same_v<MemberClassOf<decltype(&Self::Finalize)>, System::Object>;
            if constexpr (std::is_abstract_v<Self> || Self::kMirelOpenGeneric)
                description.flags |= kTypeAbstract;
            else
            {
                description.constructUninitialized = [](void* memory) { new (memory) Self(UninitializedTag{}); };
                if constexpr (std::is_default_constructible_v<Self>)
                    description.constructDefault = [](void* memory) { new (memory) Self; };
            }
            if constexpr (std::is_final_v<Self>)
                description.flags |= kTypeSealed;
        }
        else
            description.flags |= kTypeInterface | kTypeAbstract;
        description.describe = &Describe<Self>;
        return GetGenericClassInstance(slot, description);
    }

    // An argument is a type: a managed class may be named as itself (Singleton<Player>, for a
    // template that holds Ref<T>) or through Ref (List-like templates that store T).
    template <class A>
    static RuntimeClass* ArgumentClass()
    {
        if constexpr (std::is_base_of_v<System::Object, A>)
            return A::StaticClass();
        else
            return ResolveClass<A>();
    }

    template <class... A>
    static std::vector<RuntimeClass*> Arguments(TypeList<A...>)
    {
        return {ArgumentClass<A>()...};
    }
};

// Registers a generic definition in an assembly's registration list, after its base's definition.
template <template <class...> class G>
RuntimeClass* RegisterGenericClass(AssemblyImage* image)
{
    return GenericClassRegistrar<G>::Register(image);
}

// The storage of a static field of a generic class: each closed instance has its own. Every access
// that can store a value first makes the instance's class, whose record lists the field among the
// statics the reachability walk starts from, so no value is ever held where the walk cannot see
// it; the collector scans the storage as any static data. Reads need no class: the value is null
// or zero until something stored it. The layout is the value's.
template <class Owner, class T>
class GenericStaticField
{
public:
    constexpr GenericStaticField() = default;
    GenericStaticField(const GenericStaticField&) = delete;

    T& Value()
    {
        (void)Owner::StaticClass();
        return m_Value;
    }
    const T& Get() const { return m_Value; }
    operator const T&() const { return m_Value; }
    GenericStaticField& operator=(const T& value)
    {
        Value() = value;
        return *this;
    }
    GenericStaticField& operator=(const GenericStaticField& other)
    {
        Value() = other.m_Value;
        return *this;
    }
    auto operator->() const
        requires IsRef<T>::value
    {
        return m_Value.operator->();
    }

private:
    T m_Value{};
};

} // namespace Mirel::ScriptRuntime

#define MIREL_GENERIC_COMMON_(Self, Namespace, Name, ...)                                                    \
public:                                                                                                      \
    using MirelSelf = Self;                                                                                  \
    using MirelGenericArguments = ::Mirel::ScriptRuntime::TypeList<__VA_ARGS__>;                             \
    static constexpr const char* kMirelNamespace = Namespace;                                                \
    static constexpr const char* kMirelName = Name;                                                          \
    static constexpr const char* kMirelGenericParameterNames = #__VA_ARGS__;                                 \
    static constexpr bool kMirelGenericClass = true;                                                         \
    static constexpr bool kMirelOpenGeneric = ::Mirel::ScriptRuntime::kAnyOpenGenericArgument<__VA_ARGS__>;  \
    static inline ::std::atomic<::Mirel::ScriptRuntime::RuntimeClass*> s_MirelGenericClass{nullptr};         \
    static ::Mirel::ScriptRuntime::RuntimeClass* StaticClass()                                               \
    {                                                                                                        \
        if (::Mirel::ScriptRuntime::RuntimeClass* klass = s_MirelGenericClass.load(::std::memory_order_acquire)) \
            return klass;                                                                                    \
        return ::Mirel::ScriptRuntime::GenericInstanceTraits<Self>::Registrar::template Make<Self>(s_MirelGenericClass); \
    }                                                                                                        \
    template <int N>                                                                                         \
    struct MirelMemberTag                                                                                    \
    {                                                                                                        \
    };                                                                                                       \
    static constexpr int kMirelCounterBase = __COUNTER__;                                                    \
    template <class>                                                                                         \
    friend struct ::Mirel::ScriptRuntime::ClassRegistrar;                                                    \
    template <template <class...> class>                                                                     \
    friend struct ::Mirel::ScriptRuntime::GenericClassRegistrar;

// A generic reference class with an implicit parameterless constructor; the parameters follow the
// name, as declared in the template head.
#define MIREL_GENERIC_CLASS(Self, Base, Namespace, Name, ...)                                                \
    MIREL_GENERIC_COMMON_(Self, Namespace, Name, __VA_ARGS__)                                                \
    MIREL_REFERENCE_CLASS_(Self, Base)                                                                       \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }                   \
    Self() = default;

// The same for a generic class that declares its own constructors.
#define MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(Self, Base, Namespace, Name, ...)                            \
    MIREL_GENERIC_COMMON_(Self, Namespace, Name, __VA_ARGS__)                                                \
    MIREL_REFERENCE_CLASS_(Self, Base)                                                                       \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }

#define MIREL_GENERIC_INTERFACE(Self, Namespace, Name, ...)                                                  \
    MIREL_GENERIC_COMMON_(Self, Namespace, Name, __VA_ARGS__)                                                \
    static constexpr ::Mirel::ScriptRuntime::ClassKind kMirelKind = ::Mirel::ScriptRuntime::ClassKind::Interface; \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }
