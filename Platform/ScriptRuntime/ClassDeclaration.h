#pragma once

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/InlineInvocation.h"
#include "Platform/ScriptRuntime/ManagedObject.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// How C++ classes become managed classes. Inside the class body:
//
//   class Player : public MirelEngine::MonoBehaviour
//   {
//       MIREL_CLASS(Player, MirelEngine::MonoBehaviour, "Game", "Player")
//   public:
//       MIREL_FIELD(float, m_Speed) = 3.0f;           // one macro per stored field, in order
//       MIREL_FIELD_F(Ref<Transform>, m_Target, kFieldPrivate, SerializeField);
//       MIREL_METHOD(Jump)                            // a method called by name
//       void Jump();
//       void Update();                                // standard messages are found by probes
//   };
//
// and the assembly's one registration list calls RegisterClass<Player>(image) at start-up. The
// macros only declare; nothing runs before registration. MIREL_CLASS leaves the access public.
// Field types the collector cannot see into (std::string, std::vector, std::function, raw native
// pointers) are refused at compile time; use String, arrays, List, Dictionary and delegates.
// Types with a comma need an alias (using Map = Dictionary<int, float>).
namespace System
{
class NonSerializedAttribute;
class SerializableAttribute;
} // namespace System
namespace System::Collections
{
class IEnumerator;
}

namespace Mirel::ScriptRuntime
{

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
struct IsRef : std::false_type
{
};
template <class T>
struct IsRef<Ref<T>> : std::true_type
{
    using Target = T;
};

// --- Managed type of a C++ type -----------------------------------------------------------------

struct EnumInfo
{
    const char* nameSpace;
    const char* name;
    RuntimeClass* klass;
};

// One named value of an enumeration, as MIREL_ENUM_VALUES lists it.
template <class E>
struct EnumValueName
{
    const char* name;
    E value;
};

struct EnumValueRecord
{
    const char* name;
    uint64_t value; // sign-extended for signed underlying types
};

template <class T>
concept DeclaredManagedClass = requires { T::StaticClass(); };

template <class T>
concept DeclaredManagedEnum = std::is_enum_v<T> && requires { MirelEnumInfo(static_cast<T*>(nullptr)); };

template <class T>
struct ManagedTypeTraits
{
    static RuntimeClass* Class()
    {
        if constexpr (DeclaredManagedEnum<T>)
            return MirelEnumInfo(static_cast<T*>(nullptr)).klass;
        else if constexpr (DeclaredManagedClass<T> && !std::is_base_of_v<System::Object, T>)
            return T::StaticClass(); // a value type or an interface
        else if constexpr (std::is_pointer_v<T>)
            static_assert(kAlwaysFalse<T>, "raw pointers are invisible to the collector: use Ref<T> or System::IntPtr");
        else if constexpr (std::is_base_of_v<System::Object, T>)
            static_assert(kAlwaysFalse<T>, "managed objects are held through Ref<T>, never by value");
        else
            static_assert(kAlwaysFalse<T>, "not a managed type");
        return nullptr;
    }
};

template <class C, class Tr, class A>
struct ManagedTypeTraits<std::basic_string<C, Tr, A>>
{
    static_assert(kAlwaysFalse<C>, "std::string is invisible to the collector: use Ref<System::String>");
};
template <class T, class A>
struct ManagedTypeTraits<std::vector<T, A>>
{
    static_assert(kAlwaysFalse<T>, "std::vector is invisible to the collector: use a managed array or List");
};
template <class F>
struct ManagedTypeTraits<std::function<F>>
{
    static_assert(kAlwaysFalse<F>, "std::function is invisible to the collector: use a delegate");
};

#define MIREL_CORE_TYPE(CppType, member)                                                                     \
    template <>                                                                                              \
    struct ManagedTypeTraits<CppType>                                                                        \
    {                                                                                                        \
        static RuntimeClass* Class() { return GetCoreClasses().member; }                                     \
    };
MIREL_CORE_TYPE(void, voidClass)
MIREL_CORE_TYPE(bool, boolean)
MIREL_CORE_TYPE(char16_t, charClass)
MIREL_CORE_TYPE(int8_t, sbyte)
MIREL_CORE_TYPE(uint8_t, byte)
MIREL_CORE_TYPE(int16_t, int16)
MIREL_CORE_TYPE(uint16_t, uint16)
MIREL_CORE_TYPE(int32_t, int32)
MIREL_CORE_TYPE(uint32_t, uint32)
MIREL_CORE_TYPE(int64_t, int64)
MIREL_CORE_TYPE(uint64_t, uint64)
MIREL_CORE_TYPE(float, single)
MIREL_CORE_TYPE(double, doubleClass)
MIREL_CORE_TYPE(System::IntPtr, intPtr)
#undef MIREL_CORE_TYPE

template <class T>
struct ManagedTypeTraits<Ref<T>>
{
    static RuntimeClass* Class() { return T::StaticClass(); }
};

// A static field's storage: the value itself, or in a generic class the per-instance wrapper that
// makes the closed instance's class before a value can be stored (GenericClasses.h).
template <class Owner, class T>
class GenericStaticField;

template <class Owner, class T>
using StaticFieldStorage = std::conditional_t<Owner::kMirelGenericClass, GenericStaticField<Owner, T>, T>;

template <class T>
struct StaticFieldValueOf
{
    using Type = T;
};
template <class Owner, class T>
struct StaticFieldValueOf<GenericStaticField<Owner, T>>
{
    using Type = T;
};
template <class T>
using StaticFieldValue = typename StaticFieldValueOf<std::remove_cv_t<T>>::Type;

// The signature type of a parameter: const references travel by value, other references by
// reference (ref and out parameters).
template <class P>
struct ParameterKind
{
    using Value = std::remove_cv_t<P>;
    static constexpr bool kByRef = false;
};
template <class P>
struct ParameterKind<const P&>
{
    using Value = std::remove_cv_t<P>;
    static constexpr bool kByRef = false;
};
template <class P>
struct ParameterKind<P&>
{
    using Value = P;
    static constexpr bool kByRef = true;
};

template <class P>
RuntimeType* ResolveType()
{
    using Kind = ParameterKind<P>;
    RuntimeClass* klass = ManagedTypeTraits<typename Kind::Value>::Class();
    if (klass == nullptr)
        return nullptr;
    return Kind::kByRef ? &klass->byRefType : &klass->byValType;
}

template <class T>
RuntimeClass* ResolveClass()
{
    return ManagedTypeTraits<T>::Class();
}

// --- Allocation -------------------------------------------------------------------------------

// Sets the class that the root constructor stores into the header, for the constructions of
// this scope; scopes nest.
class ConstructionScope
{
public:
    explicit ConstructionScope(RuntimeClass* klass);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    RuntimeClass* m_Previous;
};

// Zeroed memory for one object of the class; out of memory is fatal.
void* AllocateObjectMemory(RuntimeClass* klass, size_t size);
// Registers the finaliser of a constructed object whose class has one, then runs the actions its
// constructors left for the end of the construction (RuntimeApiObjectWhenConstructed).
void FinishObject(System::Object* object);
// A construction that threw: the actions its constructors left are dropped.
void AbandonConstruction(void* memory);

// Allocates and constructs a managed object with the given constructor arguments.
template <class T, class... A>
T* New(A&&... arguments)
{
    RuntimeClass* klass = T::StaticClass();
    if (klass == nullptr)
        ThrowNullReference();
    void* memory = AllocateObjectMemory(klass, klass->instanceSize);
    T* object;
    try
    {
        ConstructionScope scope(klass);
        object = new (memory) T(std::forward<A>(arguments)...);
    }
    catch (...)
    {
        AbandonConstruction(memory);
        throw;
    }
    FinishObject(object);
    return object;
}

// A checked down-cast ("as"): null when the object is not of that class.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& from)
{
    System::Object* object = from.GetObject();
    if (object == nullptr)
        return nullptr;
    if (!RuntimeApiClassIsSubclassOf(object->GetRuntimeClass(), T::StaticClass(), true))
        return nullptr;
    if constexpr (std::is_base_of_v<System::Object, T>)
        return Ref<T>(static_cast<T*>(object));
    else
        return RememberedDynamicCast<T>(object) != nullptr ? Ref<T>::FromObject(object) : nullptr;
}

// --- Invokers ---------------------------------------------------------------------------------

template <class F>
struct FunctionTraits;
template <class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    using Class = void;
    using Return = R;
    static constexpr bool kStatic = true;
    template <template <class...> class L>
    using Parameters = L<A...>;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    using Class = C;
    using Return = R;
    static constexpr bool kStatic = false;
    template <template <class...> class L>
    using Parameters = L<A...>;
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

template <class... A>
struct TypeList
{
};

template <class P>
decltype(auto) UnpackArgument(void* argument)
{
    using Kind = ParameterKind<P>;
    using V = typename Kind::Value;
    if constexpr (Kind::kByRef)
        return *static_cast<V*>(argument);
    else if constexpr (IsRef<V>::value)
        return V::FromObject(static_cast<System::Object*>(argument));
    else
        return V(*static_cast<V*>(argument));
}

template <class R>
System::Object* BoxResult(R&& value)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (IsRef<V>::value)
        return value.GetObject();
    else
        return RuntimeApiObjectBox(ManagedTypeTraits<V>::Class(), &value);
}

template <class C>
C* CastTarget(void* target)
{
    System::Object* object = static_cast<System::Object*>(target);
    if constexpr (std::is_base_of_v<System::Object, C>)
        return static_cast<C*>(object);
    else
        return RememberedDynamicCast<C>(object);
}

template <auto Function>
struct Invoker
{
    using Traits = FunctionTraits<decltype(Function)>;

    template <class... A, size_t... I>
    static System::Object* Call(void* target, void** arguments, TypeList<A...>, std::index_sequence<I...>)
    {
        using R = typename Traits::Return;
        if constexpr (Traits::kStatic)
        {
            (void)target;
            if constexpr (std::is_void_v<R>)
            {
                Function(UnpackArgument<A>(arguments[I])...);
                return nullptr;
            }
            else
                return BoxResult(Function(UnpackArgument<A>(arguments[I])...));
        }
        else
        {
            auto* self = CastTarget<typename Traits::Class>(target);
            if (self == nullptr)
                ThrowNullReference();
            if constexpr (std::is_void_v<R>)
            {
                (self->*Function)(UnpackArgument<A>(arguments[I])...);
                return nullptr;
            }
            else
                return BoxResult((self->*Function)(UnpackArgument<A>(arguments[I])...));
        }
    }

    static System::Object* Invoke(const MethodRecord*, void* target, void** arguments)
    {
        using Params = typename Traits::template Parameters<TypeList>;
        return Call(target, arguments, Params{}, MakeSequence(Params{}));
    }

    template <class... A>
    static constexpr auto MakeSequence(TypeList<A...>)
    {
        return std::index_sequence_for<A...>{};
    }
};

// The invoker of a standard message without parameters or result (Update, LateUpdate, ...), which
// the engine calls on every script component every frame. When the target's dynamic type is
// exactly the class that declares the message, the virtual call resolves to that class's own
// function: Direct calls it by its qualified name, so it is a direct call that can be inlined
// here. Any other target (a subclass, or a type whose type information is not the one seen here)
// takes the virtual call; the answer is the same either way.
template <auto Function, class Direct>
struct MessageInvoker
{
    using Traits = FunctionTraits<decltype(Function)>;
    using Class = typename Traits::Class;

    static System::Object* Invoke(const MethodRecord* method, void* target, void** arguments)
    {
        return InvokeInline(method, target, arguments);
    }

    [[gnu::always_inline]] static System::Object* InvokeInline(const MethodRecord* method, void* target,
                                                               void** arguments)
    {
        if constexpr (std::is_base_of_v<System::Object, Class> && !std::is_abstract_v<Class> &&
                      std::is_same_v<typename Traits::template Parameters<TypeList>, TypeList<>> &&
                      std::is_void_v<typename Traits::Return>)
        {
            Class* self = static_cast<Class*>(static_cast<System::Object*>(target));
            if (self != nullptr && &typeid(*self) == &typeid(Class))
            {
                Direct{}(self);
                return nullptr;
            }
        }
        return Invoker<Function>::Invoke(method, target, arguments);
    }

    // The record's framedMessage: RuntimeApiInvokeMethodInline's road with this invoker inlined.
    static void InvokeFramed(const void* context, void* target, int32_t callerID)
    {
        const auto* method = static_cast<const MethodRecord*>(context);
        ManagedFrame frame(method);
        try
        {
            InvokeInline(method, target, nullptr);
        }
        catch (...)
        {
            RuntimeApiMessageFailed(frame, callerID);
        }
    }
};

// --- Building a class record ------------------------------------------------------------------

enum class ClassKind
{
    Reference,
    ValueType,
    Interface,
};

FieldRecord* AddFieldRecord(RuntimeClass* klass, const char* name, uint32_t flags, int32_t offset,
                            void* staticAddress, TypeResolver type);
MethodRecord* AddMethodRecord(RuntimeClass* klass, const char* name, uint32_t flags, TypeResolver returnType,
                              std::vector<TypeResolver> parameters, MethodInvoker invoker);
bool ClassHasOwnMethod(const RuntimeClass* klass, const char* name);
// The last method the class itself declares with that name (and parameter count, unless negative).
MethodRecord* FindOwnMethod(const RuntimeClass* klass, const char* name, int32_t parameterCount);
PropertyRecord* AddPropertyRecord(RuntimeClass* klass, const char* name, MethodRecord* getter, MethodRecord* setter);
RuntimeClass* NewClassRecord(AssemblyImage* image, const char* nameSpace, const char* name, RuntimeClass* parent,
                             RuntimeClass* declaringClass);
// Frees a record from NewClassRecord that was never published: nothing else may name it.
void DiscardClassRecord(RuntimeClass* klass);
void PublishClass(RuntimeClass* klass, int32_t typeCode);
void ReportRegistrationError(const char* className, const char* message);

// The attributes that ECMA-335 keeps as flags rather than as custom attributes.
template <class... Attributes>
constexpr uint32_t PseudoAttributeFieldFlags()
{
    return ((std::is_same_v<Attributes, System::NonSerializedAttribute> ? kFieldNotSerialized : 0u) | ... | 0u);
}

template <class A>
System::Object* CreateAttribute()
{
    return New<A>();
}

template <class... Attributes>
std::vector<AttributeRecord> MakeAttributes()
{
    return {AttributeRecord{&ResolveClass<Ref<Attributes>>, &CreateAttribute<Attributes>}...};
}

template <class T>
constexpr void CheckFieldType()
{
    using V = std::remove_cv_t<T>;
    static_assert(!std::is_reference_v<V>, "a field cannot be a reference");
    static_assert(std::is_trivially_destructible_v<V>,
                  "field types must be managed: the collector cannot see into this member");
    (void)&ResolveType<V>;
}

// Whether a field of type T holds a reference the collector must see. Only the value types it may
// skip are named here (primitives, enumerations and value types whose own fields hold none); every
// other field type is a reference or wraps one (Ref, arrays, delegates, Event and whatever comes
// next), so a new wrapper can never leave its delegate in unscanned memory. Those are not resolved
// here: a generic instance made now would fix its arguments before the later classes of the
// registration list exist.
template <class T>
bool FieldHoldsReferences()
{
    using V = std::remove_cv_t<T>;
    if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, System::IntPtr> || DeclaredManagedEnum<V>)
        return false;
    else if constexpr (DeclaredManagedClass<V> && !std::is_base_of_v<System::Object, V>)
    {
        // A value type not registered yet is assumed to hold references; an interface is one.
        RuntimeClass* fieldClass = V::StaticClass();
        return fieldClass == nullptr || !fieldClass->isValueType || fieldClass->hasReferences;
    }
    else
        return true;
}

class ClassBuilder
{
public:
    ClassBuilder(RuntimeClass* klass, bool valueType)
        : m_Class(klass)
        , m_ValueType(valueType)
    {
    }

    template <class T, class... Attributes>
    void Field(const char* name, size_t offset, uint32_t flags)
    {
        CheckFieldType<T>();
        // Field offsets count the object header, also for value types whose unboxed data has none.
        const int32_t headerOffset = m_ValueType ? 16 : 0;
        FieldRecord* field = AddFieldRecord(m_Class, name, flags | PseudoAttributeFieldFlags<Attributes...>(),
                                            static_cast<int32_t>(offset) + headerOffset, nullptr, &ResolveType<T>);
        field->attributes = MakeAttributes<Attributes...>();
        if (FieldHoldsReferences<T>())
            m_HasReferences = true;
    }

    template <class T, class... Attributes>
    void StaticField(const char* name, void* address, uint32_t flags)
    {
        CheckFieldType<T>();
        FieldRecord* field = AddFieldRecord(m_Class, name, flags | kFieldStatic | PseudoAttributeFieldFlags<Attributes...>(),
                                            -1, address, &ResolveType<T>);
        field->attributes = MakeAttributes<Attributes...>();
    }

    template <auto Function, class... Attributes>
    void Method(const char* name, uint32_t flags = 0)
    {
        MethodRecord* method = AddMethod<decltype(Function)>(name, flags, &Invoker<Function>::Invoke);
        method->attributes = MakeAttributes<Attributes...>();
    }

    // A static method whose whole body is one step of its enumerator (MethodRecord::stepsEnumerator).
    template <auto Function>
    void EnumeratorStepMethod(const char* name)
    {
        static_assert(std::is_same_v<typename FunctionTraits<decltype(Function)>::template Parameters<TypeList>,
                                     TypeList<Ref<System::Collections::IEnumerator>, System::IntPtr>> &&
                          std::is_void_v<typename FunctionTraits<decltype(Function)>::Return> &&
                          FunctionTraits<decltype(Function)>::kStatic,
                      "an enumerator step is static, takes (IEnumerator, IntPtr) and returns nothing");
        MethodRecord* method = AddMethod<decltype(Function)>(name, 0, &Invoker<Function>::Invoke);
        method->stepsEnumerator = true;
    }

    // A standard message of the class that declares it; direct calls it by its qualified name.
    template <auto Function, class Direct>
    void Message(const char* name, Direct)
    {
        MethodRecord* method = AddMethod<decltype(Function)>(name, 0, &MessageInvoker<Function, Direct>::Invoke);
        method->framedMessage = &MessageInvoker<Function, Direct>::InvokeFramed;
    }

    // The open method of a generic definition: its signature names the definition's parameters and
    // it has no invoker, so the member's body is never instantiated for the placeholder arguments.
    template <class FunctionPointer, class... Attributes>
    void OpenMethod(const char* name, uint32_t flags = 0)
    {
        MethodRecord* method = AddMethod<FunctionPointer>(name, flags, nullptr);
        method->attributes = MakeAttributes<Attributes...>();
    }

    // A declared property over the accessors the class has (Getter and Setter are member pointers
    // or nullptr). An accessor already recorded as a method is reused, else it is recorded here.
    template <class Self, auto Getter, auto Setter, class... Attributes>
    void Property(const char* name, const char* getterName, const char* setterName)
    {
        MethodRecord* getter = Accessor<Self, Getter>(getterName, 0);
        MethodRecord* setter = Accessor<Self, Setter>(setterName, 1);
        if (getter == nullptr && setter == nullptr)
        {
            ReportRegistrationError(m_Class->name, "a declared property has neither accessor");
            return;
        }
        AddPropertyRecord(m_Class, name, getter, setter)->attributes = MakeAttributes<Attributes...>();
    }

    // The name and attributes of one parameter of the last method declared with that name.
    template <class... Attributes>
    void Parameter(const char* methodName, int32_t index, const char* parameterName)
    {
        MethodRecord* method = FindOwnMethod(m_Class, methodName, -1);
        if (method == nullptr || index < 0 || static_cast<size_t>(index) >= method->parameterTypes.size())
        {
            ReportRegistrationError(m_Class->name, "a declared parameter names no parameter of a declared method");
            return;
        }
        if (method->parameters.size() <= static_cast<size_t>(index))
            method->parameters.resize(static_cast<size_t>(index) + 1);
        method->parameters[static_cast<size_t>(index)] = ParameterRecord{parameterName, MakeAttributes<Attributes...>()};
    }

    // The access of the member being declared (ECMA method access bits): the registrar sets it from
    // the C++ access of the declaration before each member, and methods without access bits of their
    // own take it.
    void SetMemberAccess(uint32_t access) { m_MemberAccess = access; }

    template <class I>
    void Interface()
    {
        m_Class->interfaces.push_back(&ResolveClass<I>);
    }

    template <class A>
    void ClassAttribute()
    {
        if constexpr (std::is_same_v<A, System::SerializableAttribute>)
            m_Class->flags |= kTypeSerializable;
        m_Class->attributes.push_back(AttributeRecord{&ResolveClass<Ref<A>>, &CreateAttribute<A>});
    }

    void AddTypeFlags(uint32_t flags) { m_Class->flags |= flags; }

    RuntimeClass* GetClass() const { return m_Class; }
    bool HasReferences() const { return m_HasReferences; }

private:
    template <class... A>
    struct ParameterResolvers
    {
        static std::vector<TypeResolver> Get() { return {&ResolveType<A>...}; }
    };

    template <class Self, auto Function>
    MethodRecord* Accessor(const char* name, int32_t parameterCount)
    {
        if constexpr (std::is_null_pointer_v<decltype(Function)>)
            return nullptr;
        else
        {
            if (MethodRecord* existing = FindOwnMethod(m_Class, name, parameterCount))
                return existing;
            if constexpr (Self::kMirelOpenGeneric)
                return AddMethod<decltype(Function)>(name, 0, nullptr);
            else
                return AddMethod<decltype(Function)>(name, 0, &Invoker<Function>::Invoke);
        }
    }

    template <class FunctionPointer>
    MethodRecord* AddMethod(const char* name, uint32_t flags, MethodInvoker invoker)
    {
        using Traits = FunctionTraits<FunctionPointer>;
        std::vector<TypeResolver> parameters = Traits::template Parameters<ParameterResolvers>::Get();
        if ((flags & kMethodAccessMask) == 0)
            flags |= m_MemberAccess;
        return AddMethodRecord(m_Class, name, flags | (Traits::kStatic ? kMethodStatic : 0u),
                               &ResolveType<typename Traits::Return>, std::move(parameters), invoker);
    }

    RuntimeClass* m_Class;
    bool m_ValueType;
    bool m_HasReferences = false;
    uint32_t m_MemberAccess = kMethodPublic;
};

// The member class of a member function pointer: a probe records a message method only in the
// class that declares it.
template <class F>
using MemberClassOf = typename FunctionTraits<F>::Class;

constexpr int kMaxDeclaredMembers = 160;

// The standard messages the engine sends, found by probing each class at registration.
#define MIREL_STANDARD_MESSAGES(X)                                                                           \
    X(Update) X(LateUpdate) X(FixedUpdate) X(Awake) X(Start) X(Main) X(Reset) X(OnEnable) X(OnDisable)      \
    X(OnDisableINTERNAL) X(OnDestroy) X(OnGUI) X(OnValidate) X(OnRenderObject) X(OnRenderImage)             \
    X(OnDrawGizmos) X(OnDrawGizmosSelected) X(OnAudioFilterRead) X(OnDidApplyAnimationProperties)           \
    X(OnSerializeNetworkView) X(OnNetworkInstantiate) X(OnApplicationPause) X(OnApplicationFocus)           \
    X(OnApplicationQuit) X(OnCollisionEnter) X(OnCollisionExit) X(OnCollisionStay) X(OnTriggerEnter)        \
    X(OnTriggerExit) X(OnTriggerStay) X(OnCollisionEnter2D) X(OnCollisionExit2D) X(OnCollisionStay2D)       \
    X(OnTriggerEnter2D) X(OnTriggerExit2D) X(OnTriggerStay2D) X(OnJointBreak) X(OnJointBreak2D)             \
    X(OnControllerColliderHit) X(OnParticleCollision) X(OnBecameVisible) X(OnBecameInvisible)               \
    X(OnWillRenderObject) X(OnPreCull) X(OnPreRender) X(OnPostRender) X(OnAnimatorMove) X(OnAnimatorIK)      \
    X(OnLevelWasLoaded) X(OnMouseDown) X(OnMouseUp) X(OnMouseUpAsButton) X(OnMouseEnter) X(OnMouseExit)     \
    X(OnMouseOver) X(OnMouseDrag) X(OnTransformParentChanged) X(OnTransformChildrenChanged)                 \
    X(OnBeforeTransformParentChanged) X(OnRectTransformDimensionsChange) X(OnRectTransformRemoved)          \
    X(OnCanvasGroupChanged) X(OnCanvasHierarchyChanged) X(OnConnectedToServer) X(OnDisconnectedFromServer)  \
    X(OnFailedToConnect) X(OnServerInitialized) X(OnPlayerConnected) X(OnPlayerDisconnected)                \
    X(OnMasterServerEvent) X(OnFailedToConnectToMasterServer) X(OnStateEnter) X(OnStateExit)                \
    X(OnStateUpdate) X(OnStateMove) X(OnStateIK) X(OnStateMachineEnter) X(OnStateMachineExit)

// The C++ access of a declaration, seen from outside the class (these probes are friends of no
// class): public when anyone may name it, family when a derived class may, private otherwise. Each
// member macro declares its MirelMember function where it stands, so that function has the access
// of the section the macro is written in.
template <class S, int N>
concept PublicDeclaredMember =
    requires(ClassBuilder& builder) { S::MirelMember(typename S::template MirelMemberTag<N>{}, builder); };

template <class S, int N>
struct FamilyDeclaredMemberProbe : S
{
    static constexpr bool kValue = requires(ClassBuilder& builder) {
        FamilyDeclaredMemberProbe::MirelMember(typename S::template MirelMemberTag<N>{}, builder);
    };
};

template <class S, int N>
constexpr uint32_t DeclaredMemberAccess()
{
    if constexpr (PublicDeclaredMember<S, N>)
        return kMethodPublic;
    else if constexpr (!std::is_final_v<S> && std::is_class_v<S>)
        return FamilyDeclaredMemberProbe<S, N>::kValue ? kMethodFamily : kMethodPrivate;
    else
        return kMethodPrivate;
}

#define MIREL_MESSAGE_ACCESS_PROBE(Name)                                                                     \
    template <class S>                                                                                       \
    concept PublicMessage##Name = requires { &S::Name; };                                                    \
    template <class S>                                                                                       \
    struct FamilyMessageProbe##Name : S                                                                      \
    {                                                                                                        \
        static constexpr bool kValue = requires { &FamilyMessageProbe##Name::Name; };                        \
    };                                                                                                       \
    template <class S>                                                                                       \
    constexpr uint32_t MessageAccess##Name()                                                                 \
    {                                                                                                        \
        if constexpr (PublicMessage##Name<S>)                                                                \
            return kMethodPublic;                                                                            \
        else if constexpr (!std::is_final_v<S>)                                                              \
            return FamilyMessageProbe##Name<S>::kValue ? kMethodFamily : kMethodPrivate;                     \
        else                                                                                                 \
            return kMethodPrivate;                                                                           \
    }
MIREL_STANDARD_MESSAGES(MIREL_MESSAGE_ACCESS_PROBE)
#undef MIREL_MESSAGE_ACCESS_PROBE

template <class Self>
struct ClassRegistrar
{
    template <int N>
    static void Member(ClassBuilder& builder)
    {
        if constexpr (requires { Self::MirelMember(typename Self::template MirelMemberTag<N>{}, builder); })
        {
            builder.SetMemberAccess(DeclaredMemberAccess<Self, N>());
            Self::MirelMember(typename Self::template MirelMemberTag<N>{}, builder);
        }
    }

    template <int... N>
    static void Members(ClassBuilder& builder, std::integer_sequence<int, N...>)
    {
        (Member<N + 1>(builder), ...);
    }

    static void Messages(ClassBuilder& builder)
    {
#define MIREL_PROBE_MESSAGE(Name)                                                                            \
    if constexpr (requires { &Self::Name; })                                                                 \
    {                                                                                                        \
        if constexpr (std::is_same_v<MemberClassOf<decltype(&Self::Name)>, Self>)                            \
        {                                                                                                    \
            if (!ClassHasOwnMethod(builder.GetClass(), #Name))                                               \
            {                                                                                                \
                builder.SetMemberAccess(MessageAccess##Name<Self>());                                        \
                if constexpr (Self::kMirelOpenGeneric)                                                       \
                    builder.OpenMethod<decltype(&Self::Name)>(#Name);                                        \
                else                                                                                         \
                    builder.Message<&Self::Name>(#Name, [](auto* self) { self->Self::Name(); });             \
            }                                                                                                \
        }                                                                                                    \
    }
        MIREL_STANDARD_MESSAGES(MIREL_PROBE_MESSAGE)
#undef MIREL_PROBE_MESSAGE
        builder.SetMemberAccess(kMethodPublic);
    }

    static RuntimeClass* Register(AssemblyImage* image)
    {
        if (Self::s_MirelClass != nullptr)
            return Self::s_MirelClass;
        constexpr ClassKind kind = Self::kMirelKind;
        RuntimeClass* parent = nullptr;
        RuntimeClass* early = nullptr;
        if constexpr (kind == ClassKind::Reference)
        {
            parent = Self::MirelBase::StaticClass();
            if constexpr (requires { Self::MirelBase::kMirelGenericClass; })
            {
                // A base that is a generic instance over this class itself (class Audio :
                // SingletonComponent<Audio>) can be made only once this class has its record: the
                // record comes first, without a parent, and takes the base once that is made.
                if constexpr (Self::MirelBase::kMirelGenericClass)
                {
                    if (parent == nullptr)
                    {
                        early = NewClassRecord(image, Self::kMirelNamespace, Self::kMirelName, nullptr,
                                               Self::MirelDeclaringClass());
                        Self::s_MirelClass = early;
                        parent = Self::MirelBase::StaticClass();
                        if (parent == nullptr)
                        {
                            // Never published, and a base that failed made no class over it.
                            Self::s_MirelClass = nullptr;
                            DiscardClassRecord(early);
                            early = nullptr;
                        }
                        else
                            early->parent = parent;
                    }
                }
            }
            if (parent == nullptr)
            {
                ReportRegistrationError(Self::kMirelName, "its base class is not registered yet");
                return nullptr;
            }
        }
        else if constexpr (kind == ClassKind::ValueType)
            parent = GetCoreClasses().valueType;

        RuntimeClass* declaring = Self::MirelDeclaringClass();
        RuntimeClass* klass =
            early != nullptr ? early : NewClassRecord(image, Self::kMirelNamespace, Self::kMirelName, parent, declaring);
        klass->flags = declaring ? kTypeNestedPublic : kTypePublic;
        int32_t typeCode = kTypeClass;
        if constexpr (kind == ClassKind::Reference)
        {
            klass->instanceSize = sizeof(Self);
            klass->valueSize = sizeof(void*);
            klass->isEngineTwin = std::is_base_of_v<EngineObjectWrapper, Self>;
            klass->hasFinalizer = !std::is_same_v<MemberClassOf<decltype(&Self::Finalize)>, System::Object>;
            if constexpr (std::is_abstract_v<Self>)
                klass->flags |= kTypeAbstract;
            else
            {
                klass->constructUninitialized = [](void* memory) { new (memory) Self(UninitializedTag{}); };
                if constexpr (std::is_default_constructible_v<Self>)
                    // Default-initialisation: "Self()" would zero the object first, and with it the twin
                    // fields the engine bound before the constructor runs.
                    klass->constructDefault = [](void* memory) { new (memory) Self; };
            }
            if constexpr (std::is_final_v<Self>)
                klass->flags |= kTypeSealed;
        }
        else if constexpr (kind == ClassKind::ValueType)
        {
            static_assert(std::is_trivially_destructible_v<Self>, "value types must be trivially destructible");
            klass->isValueType = true;
            // As compiled structs are: sealed, fields laid out in declaration order.
            klass->flags |= kTypeSealed | kTypeSequentialLayout;
            klass->instanceSize = static_cast<uint32_t>(16 + sizeof(Self));
            klass->valueSize = sizeof(Self);
            typeCode = kTypeValueType;
        }
        else
        {
            klass->isInterface = true;
            klass->flags |= kTypeInterface | kTypeAbstract;
            klass->valueSize = sizeof(void*);
        }
        Self::s_MirelClass = klass;

        ClassBuilder builder(klass, kind == ClassKind::ValueType);
        Members(builder, std::make_integer_sequence<int, kMaxDeclaredMembers>{});
        if constexpr (kind != ClassKind::ValueType)
            Messages(builder);
        if constexpr (kind == ClassKind::ValueType)
            klass->hasReferences = builder.HasReferences();
        PublishClass(klass, typeCode);
        return klass;
    }
};

template <class Self>
RuntimeClass* RegisterClass(AssemblyImage* image)
{
    return ClassRegistrar<Self>::Register(image);
}

// Registers an enumeration declared with MIREL_ENUM; its named values are those MIREL_ENUM_VALUES
// lists (none without it).
RuntimeClass* RegisterEnumRecord(AssemblyImage* image, EnumInfo& info, RuntimeClass* underlying, uint32_t size,
                                 TypeResolver enumType, const EnumValueRecord* values, size_t valueCount);

template <class E>
concept EnumWithValueNames = requires { MirelEnumValues(static_cast<E*>(nullptr)); };

template <class E>
RuntimeClass* RegisterEnum(AssemblyImage* image)
{
    EnumInfo& info = MirelEnumInfo(static_cast<E*>(nullptr));
    using U = std::underlying_type_t<E>;
    std::vector<EnumValueRecord> values;
    if constexpr (EnumWithValueNames<E>)
    {
        for (const EnumValueName<E>& named : MirelEnumValues(static_cast<E*>(nullptr)))
        {
            // Through the signed or unsigned 64-bit form of the underlying type, so that negative
            // values keep their sign and unsigned ones stay positive.
            using Wide = std::conditional_t<std::is_signed_v<U>, int64_t, uint64_t>;
            values.push_back({named.name, static_cast<uint64_t>(static_cast<Wide>(static_cast<U>(named.value)))});
        }
    }
    return RegisterEnumRecord(image, info, ManagedTypeTraits<U>::Class(), sizeof(U), &ResolveType<E>, values.data(),
                              values.size());
}

// The declared name of an enumeration value; null when no name has that value.
template <class E>
    requires DeclaredManagedEnum<E>
const char* EnumValueToName(E value)
{
    using U = std::underlying_type_t<E>;
    using Wide = std::conditional_t<std::is_signed_v<U>, int64_t, uint64_t>;
    return RuntimeApiEnumGetNameOfValue(ResolveClass<E>(),
                                        static_cast<int64_t>(static_cast<Wide>(static_cast<U>(value))));
}

// The resolver of a generic definition's parameter (Definition is a member of CoreClasses).
template <RuntimeClass* CoreClasses::*Definition, int Index, bool ByRef = false>
RuntimeType* ResolveGenericParameter()
{
    RuntimeClass* parameter = (GetCoreClasses().*Definition)->genericParameters[Index];
    return ByRef ? &parameter->byRefType : &parameter->byValType;
}

// Adds the next generic parameter ("T", "TKey") to a generic definition; at registration only.
RuntimeClass* DefineGenericParameter(RuntimeClass* definition, const char* name);

} // namespace Mirel::ScriptRuntime

#define MIREL_CLASS_COMMON_(Self, Namespace, Name)                                                           \
public:                                                                                                      \
    using MirelSelf = Self;                                                                                  \
    static inline ::Mirel::ScriptRuntime::RuntimeClass* s_MirelClass = nullptr;                             \
    static ::Mirel::ScriptRuntime::RuntimeClass* StaticClass() { return s_MirelClass; }                      \
    static constexpr const char* kMirelNamespace = Namespace;                                                \
    static constexpr const char* kMirelName = Name;                                                          \
    static constexpr bool kMirelGenericClass = false;                                                        \
    static constexpr bool kMirelOpenGeneric = false;                                                         \
    template <int N>                                                                                         \
    struct MirelMemberTag                                                                                    \
    {                                                                                                        \
    };                                                                                                       \
    static constexpr int kMirelCounterBase = __COUNTER__;                                                    \
    template <class>                                                                                         \
    friend struct ::Mirel::ScriptRuntime::ClassRegistrar;

#define MIREL_REFERENCE_CLASS_(Self, Base)                                                                   \
    using MirelBase = Base;                                                                                  \
    static constexpr ::Mirel::ScriptRuntime::ClassKind kMirelKind = ::Mirel::ScriptRuntime::ClassKind::Reference; \
    explicit Self(::Mirel::ScriptRuntime::UninitializedTag tag)                                              \
        : Base(tag)                                                                                          \
    {                                                                                                        \
    }

// A reference class with a parameterless constructor of its own. It is user-provided, not
// defaulted: a derived constructor that writes `: Base()` value-initialises its base, which zeroes a
// base whose constructor is not user-provided, and with it what the engine bound into the object
// before the constructors ran. (The memory comes zeroed from the heap, so nothing is lost.)
#define MIREL_CLASS(Self, Base, Namespace, Name)                                                             \
    MIREL_CLASS_COMMON_(Self, Namespace, Name)                                                               \
    MIREL_REFERENCE_CLASS_(Self, Base)                                                                       \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }                   \
    Self() {}

// The same for a class that declares its own constructors.
#define MIREL_CLASS_CUSTOM_CONSTRUCTORS(Self, Base, Namespace, Name)                                         \
    MIREL_CLASS_COMMON_(Self, Namespace, Name)                                                               \
    MIREL_REFERENCE_CLASS_(Self, Base)                                                                       \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }

// A class nested in Outer (registered after Outer); its namespace is empty.
#define MIREL_NESTED_CLASS(Self, Base, Outer, Name)                                                          \
    MIREL_CLASS_COMMON_(Self, "", Name)                                                                      \
    MIREL_REFERENCE_CLASS_(Self, Base)                                                                       \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return Outer::StaticClass(); }      \
    Self() {}

#define MIREL_VALUE_TYPE(Self, Namespace, Name)                                                              \
    MIREL_CLASS_COMMON_(Self, Namespace, Name)                                                               \
    static constexpr ::Mirel::ScriptRuntime::ClassKind kMirelKind = ::Mirel::ScriptRuntime::ClassKind::ValueType; \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }

#define MIREL_INTERFACE(Self, Namespace, Name)                                                               \
    MIREL_CLASS_COMMON_(Self, Namespace, Name)                                                               \
    static constexpr ::Mirel::ScriptRuntime::ClassKind kMirelKind = ::Mirel::ScriptRuntime::ClassKind::Interface; \
    static ::Mirel::ScriptRuntime::RuntimeClass* MirelDeclaringClass() { return nullptr; }

// A template, so that its body (and all the builder templates the member's record instantiates) is
// compiled only where the class is registered, not in every unit that includes the class.
#define MIREL_MEMBER_(...)                                                                                   \
    template <class MirelBuilder>                                                                            \
    static void MirelMember(MirelMemberTag<__COUNTER__ - kMirelCounterBase>, MirelBuilder& builder)          \
    {                                                                                                        \
        __VA_ARGS__;                                                                                         \
    }

// A stored instance field; MIREL_FIELD is public, MIREL_FIELD_F takes ECMA field flags and
// attribute classes. Write the initialiser after the macro: MIREL_FIELD(int, m_Count) = 3;
#define MIREL_FIELD_F(Type, name, flags, ...)                                                                \
    MIREL_MEMBER_(builder.template Field<decltype(MirelSelf::name) __VA_OPT__(, ) __VA_ARGS__>(#name, offsetof(MirelSelf, name), (flags))) \
    Type name
#define MIREL_FIELD(Type, name) MIREL_FIELD_F(Type, name, ::Mirel::ScriptRuntime::kFieldPublic)

// A static field: script statics are roots of the collector and of the reachability walk.
// In a generic class each closed instance has its own (GenericStaticField, GenericClasses.h).
#define MIREL_STATIC_FIELD_F(Type, name, flags, ...)                                                         \
    MIREL_MEMBER_(builder.template StaticField<::Mirel::ScriptRuntime::StaticFieldValue<decltype(MirelSelf::name)> __VA_OPT__(, ) __VA_ARGS__>(#name, &MirelSelf::name, (flags))) \
    static inline ::Mirel::ScriptRuntime::StaticFieldStorage<MirelSelf, Type> name
#define MIREL_STATIC_FIELD(Type, name) MIREL_STATIC_FIELD_F(Type, name, ::Mirel::ScriptRuntime::kFieldPublic)

// A method called by name; MIREL_METHOD_SIG picks one overload by its pointer type. The record's
// visibility is the access of the section the macro stands in (public, protected or private).
// The open definition of a generic class records its methods' signatures only.
#define MIREL_METHOD_(Pointer, PointerType, name, ...)                                                       \
    MIREL_MEMBER_(if constexpr (MirelSelf::kMirelOpenGeneric) builder.template OpenMethod<PointerType __VA_OPT__(, ) __VA_ARGS__>(#name); \
                  else builder.template Method<Pointer __VA_OPT__(, ) __VA_ARGS__>(#name))
#define MIREL_METHOD(name) MIREL_METHOD_(&MirelSelf::name, decltype(&MirelSelf::name), name)
#define MIREL_METHOD_SIG(name, Signature) MIREL_METHOD_(static_cast<Signature>(&MirelSelf::name), Signature, name)
#define MIREL_METHOD_ATTRIBUTES(name, ...) MIREL_METHOD_(&MirelSelf::name, decltype(&MirelSelf::name), name, __VA_ARGS__)
// A method whose record calls another member of the same signature: a final class's non-virtual
// twin of one of its overrides, so that its invoker makes a direct call instead of a virtual one.
#define MIREL_METHOD_AS(name, member) MIREL_METHOD_(&MirelSelf::member, decltype(&MirelSelf::member), name)
// A static method whose whole body is one step of its enumerator argument, as MoveNext's answer
// stored at an address (MethodRecord::stepsEnumerator): the engine may resume a script coroutine
// in its managed frame without the invoker.
#define MIREL_ENUMERATOR_STEP_METHOD(name) MIREL_MEMBER_(builder.template EnumeratorStepMethod<&MirelSelf::name>(#name))

// A property over the class's get_name and set_name members, whichever it has (an overloaded
// accessor is not seen), carrying the attribute classes listed. The accessors are recorded as
// methods too; list one with MIREL_METHOD before the property, if at all, not after it.
#define MIREL_PROPERTY_ACCESSOR_(Prefix, name)                                                               \
    []<class MirelProbe>(MirelProbe*) {                                                                      \
        if constexpr (requires { &MirelProbe::Prefix##name; })                                               \
            return &MirelProbe::Prefix##name;                                                                \
        else                                                                                                 \
            return nullptr;                                                                                  \
    }(static_cast<MirelSelf*>(nullptr))
#define MIREL_PROPERTY(name, ...)                                                                            \
    MIREL_MEMBER_(constexpr auto mirelGetter = MIREL_PROPERTY_ACCESSOR_(get_, name);                         \
                  constexpr auto mirelSetter = MIREL_PROPERTY_ACCESSOR_(set_, name);                         \
                  builder.template Property<MirelSelf, mirelGetter, mirelSetter __VA_OPT__(, ) __VA_ARGS__>( \
                      #name, "get_" #name, "set_" #name))
// The name of parameter `index` (from 0) of the method declared just before, and the attribute
// classes it carries (a ParameterDefault, for one): MIREL_PARAMETER(Spawn, 0, "count").
#define MIREL_PARAMETER(method, index, parameterName, ...)                                                   \
    MIREL_MEMBER_(builder.template Parameter<__VA_ARGS__>(#method, (index), (parameterName)))

#define MIREL_IMPLEMENTS(InterfaceType) MIREL_MEMBER_(builder.template Interface<InterfaceType>())
// Variadic so that an attribute use spelled as a template with several arguments needs no alias:
// MIREL_CLASS_ATTRIBUTE(MirelEngine::RequireComponents<Rigidbody, Collider>).
#define MIREL_CLASS_ATTRIBUTE(...) MIREL_MEMBER_(builder.template ClassAttribute<__VA_ARGS__>())
#define MIREL_TYPE_FLAGS(flags) MIREL_MEMBER_(builder.AddTypeFlags(flags))

// At namespace scope, in the enumeration's own namespace, before MIREL_ENUM_VALUES if there is one.
#define MIREL_ENUM(Enum, Namespace, Name)                                                                    \
    inline ::Mirel::ScriptRuntime::EnumInfo& MirelEnumInfo(Enum*)                                            \
    {                                                                                                        \
        static ::Mirel::ScriptRuntime::EnumInfo info{Namespace, Name, nullptr};                              \
        return info;                                                                                         \
    }

// The enumeration's named values, in declaration order, for name and value lookups (a template, so
// that only the units that look them up build the list):
//   MIREL_ENUM_VALUES(Mode, {"Idle", Mode::Idle}, {"Driving", Mode::Driving})
#define MIREL_ENUM_VALUES(Enum, ...)                                                                         \
    template <class MirelEnum>                                                                               \
        requires ::std::is_same_v<MirelEnum, Enum>                                                           \
    auto MirelEnumValues(MirelEnum*)                                                                         \
    {                                                                                                        \
        static const ::Mirel::ScriptRuntime::EnumValueName<MirelEnum> values[] = {__VA_ARGS__};              \
        return ::std::span<const ::Mirel::ScriptRuntime::EnumValueName<MirelEnum>>(values);                  \
    }
