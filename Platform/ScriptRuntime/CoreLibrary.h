#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Classes of the core library "mscorlib.dll" that have a C++ shape of their own. The primitive
// value types, System.ValueType and System.Enum are metadata only: their boxed objects are
// BoxedValue objects whose header names the class.
namespace System
{

class Type;
namespace Reflection
{
class MemberInfo;
class MethodInfo;
class FieldInfo;
class PropertyInfo;

// The bits the member lookups honour (the runtime's BindingFlags records the same values).
enum class BindingFlags : int32_t
{
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
};
MIREL_ENUM(BindingFlags, "System.Reflection", "BindingFlags")
constexpr BindingFlags operator|(BindingFlags a, BindingFlags b)
{
    return static_cast<BindingFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

enum class MemberTypes : int32_t
{
    Constructor = 1,
    Event = 2,
    Field = 4,
    Method = 8,
    Property = 16,
    TypeInfo = 32,
    Custom = 64,
    NestedType = 128,
    All = 191,
};
MIREL_ENUM(MemberTypes, "System.Reflection", "MemberTypes")
} // namespace Reflection
MIREL_ENUM(StringComparison, "System", "StringComparison")
MIREL_ENUM_VALUES(StringComparison, {"CurrentCulture", StringComparison::CurrentCulture},
                  {"CurrentCultureIgnoreCase", StringComparison::CurrentCultureIgnoreCase},
                  {"InvariantCulture", StringComparison::InvariantCulture},
                  {"InvariantCultureIgnoreCase", StringComparison::InvariantCultureIgnoreCase},
                  {"Ordinal", StringComparison::Ordinal}, {"OrdinalIgnoreCase", StringComparison::OrdinalIgnoreCase})

template <class T>
using TypeArrayOf = Mirel::ScriptRuntime::ManagedArray<Ref<T>>;

// The reflection type object of a class: one per class, made on first use and kept for the
// process, so type objects compare by identity ("typeof(A) == typeof(B)"). Names follow the
// reflection forms: "Outer+Inner" for nested classes, "List`1[[System.Int32, mscorlib]]" as the
// full name of a generic instance.
class Type final : public Object
{
    MIREL_CLASS(Type, Object, "System", "Type")
    MIREL_FIELD_F(IntPtr, _impl, Mirel::ScriptRuntime::kFieldPrivate);

    Mirel::ScriptRuntime::RuntimeClass* GetRuntimeClassOfType() const
    {
        return static_cast<Mirel::ScriptRuntime::RuntimeClass*>(_impl.value);
    }
    // The type object of a class; null for null.
    static Type* FromClass(Mirel::ScriptRuntime::RuntimeClass* klass);

    Ref<String> get_Name();
    // Null for generic parameters and for generic instances over them.
    Ref<String> get_FullName();
    Ref<String> get_Namespace();
    Ref<String> get_AssemblyQualifiedName();
    Ref<String> ToString() override;
    // Null for System.Object and for interfaces.
    Ref<Type> get_BaseType();
    bool get_IsValueType();
    bool get_IsEnum();
    bool get_IsArray();
    bool get_IsClass();
    bool get_IsInterface();
    bool get_IsAbstract();
    bool get_IsSealed();
    bool get_IsPrimitive();
    bool get_IsGenericType();
    bool get_IsGenericTypeDefinition();
    bool get_IsGenericParameter();
    // ArgumentException for a type that is not an array.
    int32_t GetArrayRank();
    // Null for a type that is not an array.
    Ref<Type> GetElementType();
    // The arguments of a generic instance, the parameters of a definition, else empty.
    Ref<TypeArrayOf<Type>> GetGenericArguments();
    // InvalidOperationException for a type that is not generic.
    Ref<Type> GetGenericTypeDefinition();
    // ArgumentException for a type that is not an enumeration.
    Ref<Type> GetEnumUnderlyingType();
    Ref<TypeArrayOf<String>> GetEnumNames();
    // Strictly derived through base classes (interfaces do not count).
    bool IsSubclassOf(Ref<Type> other);
    // The same type, a base class, or an interface that the other type implements.
    bool IsAssignableFrom(Ref<Type> other);
    bool IsInstanceOfType(Ref<Object> object);
    // The attributes the class carries of the attribute class or one derived from it, as a new
    // array of that class, each a new instance made from the class's attribute data: the class's
    // own first, then (when inherit) its bases' from the nearest up. ArgumentNullException for a
    // null attribute type.
    Ref<Array> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    // Whether GetCustomAttributes would find one; makes no instance.
    bool IsDefined(Ref<Type> attributeType, bool inherit);
    // Type.GetType(name) without throwing: an assembly-qualified name ("N.Outer+Inner, Assembly",
    // any version, culture and key parts after the assembly ignored) is looked up in the declared
    // assembly of that name, a name without an assembly in the core library. Null for anything
    // else: no such class or assembly, generic, array, pointer and by-reference names, embedded
    // nulls. ArgumentNullException for a null name.
    static Ref<Type> GetType(Ref<String> typeName);
    using Object::GetType;

    // The lookups of members by name (ManagedReflection.h), over public members, instance and
    // static, of the class and its bases (a base's static members excepted, as the class library
    // searches without FlattenHierarchy). Null when none is found; ArgumentNullException for a null
    // name, argument-type array or element. A name that several parameter lists answer raises
    // AmbiguousMatchException; with argument types, the parameters' classes must match exactly.
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name);
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, Ref<TypeArrayOf<Type>> types);
    Ref<Reflection::FieldInfo> GetField(Ref<String> name);
    Ref<Reflection::PropertyInfo> GetProperty(Ref<String> name);
    // The lookups and lists under binding flags (RuntimeApiClassGetMethodWithBindingFlags: Public
    // and NonPublic, Instance and Static admit, DeclaredOnly, FlattenHierarchy, IgnoreCase). The
    // lists hold the class's members first, then each base's from the nearest up; a member that a
    // nearer class declares again with the same name (and, for methods, the same parameters) is
    // listed once. A method name that several parameter lists answer raises AmbiguousMatchException.
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, Reflection::BindingFlags bindingAttr);
    Ref<Reflection::FieldInfo> GetField(Ref<String> name, Reflection::BindingFlags bindingAttr);
    Ref<Reflection::PropertyInfo> GetProperty(Ref<String> name, Reflection::BindingFlags bindingAttr);
    Ref<TypeArrayOf<Reflection::MethodInfo>> GetMethods(Reflection::BindingFlags bindingAttr);
    Ref<TypeArrayOf<Reflection::FieldInfo>> GetFields(Reflection::BindingFlags bindingAttr);
    Ref<TypeArrayOf<Reflection::PropertyInfo>> GetProperties(Reflection::BindingFlags bindingAttr);
    // Fields, then properties, then methods (accessors included), each list as above.
    Ref<TypeArrayOf<Reflection::MemberInfo>> GetMembers(Reflection::BindingFlags bindingAttr);

    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_FullName)
    MIREL_METHOD(get_Namespace)
    MIREL_METHOD(get_AssemblyQualifiedName)
    MIREL_METHOD(ToString)
    MIREL_METHOD(get_BaseType)
    MIREL_METHOD(get_IsValueType)
    MIREL_METHOD(get_IsEnum)
    MIREL_METHOD(get_IsArray)
    MIREL_METHOD(get_IsClass)
    MIREL_METHOD(get_IsInterface)
    MIREL_METHOD(get_IsAbstract)
    MIREL_METHOD(get_IsSealed)
    MIREL_METHOD(get_IsPrimitive)
    MIREL_METHOD(get_IsGenericType)
    MIREL_METHOD(get_IsGenericTypeDefinition)
    MIREL_METHOD(get_IsGenericParameter)
    MIREL_METHOD(GetArrayRank)
    MIREL_METHOD(GetElementType)
    MIREL_METHOD(GetGenericArguments)
    MIREL_METHOD(GetGenericTypeDefinition)
    MIREL_METHOD(GetEnumUnderlyingType)
    MIREL_METHOD(GetEnumNames)
    MIREL_METHOD(IsSubclassOf)
    MIREL_METHOD(IsAssignableFrom)
    MIREL_METHOD(IsInstanceOfType)
    MIREL_METHOD(GetCustomAttributes)
    MIREL_METHOD(IsDefined)
    MIREL_METHOD_SIG(GetType, Ref<Type> (*)(Ref<String>))
};

class IDisposable
{
    MIREL_INTERFACE(IDisposable, "System", "IDisposable")
    virtual void Dispose() = 0;
    MIREL_METHOD(Dispose)

protected:
    ~IDisposable() = default;
};

namespace Collections
{
class IEnumerator
{
    MIREL_INTERFACE(IEnumerator, "System.Collections", "IEnumerator")
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    virtual void Reset() = 0;
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

protected:
    ~IEnumerator() = default;
};
} // namespace Collections

// The base of attribute classes.
class Attribute : public Object
{
    MIREL_CLASS(Attribute, Object, "System", "Attribute")
};

// Kept as flags, as ECMA-335 keeps them: a field with [NonSerialized] gets the not-serialized
// field flag, a class with [Serializable] the serializable type flag.
class NonSerializedAttribute final : public Attribute
{
    MIREL_CLASS(NonSerializedAttribute, Attribute, "System", "NonSerializedAttribute")
};
class SerializableAttribute final : public Attribute
{
    MIREL_CLASS(SerializableAttribute, Attribute, "System", "SerializableAttribute")
};

} // namespace System

namespace Mirel::ScriptRuntime
{

// A boxed value: the header, then the value at offset 16.
class BoxedValue final : public System::Object
{
public:
    explicit BoxedValue(UninitializedTag tag)
        : System::Object(tag)
    {
    }
    void* GetValue() { return reinterpret_cast<char*>(this) + 16; }
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
    // A primitive or enumeration value in its own text form (TextFormatting.h); any other value
    // type's full name.
    Ref<System::String> ToString() override;
};

// typeof(T) for a managed class, value type, enumeration or primitive.
template <class T>
Ref<System::Type> TypeOf()
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return System::Type::FromClass(T::StaticClass());
    else
        return System::Type::FromClass(ResolveClass<T>());
}

void RegisterCoreLibrary(AssemblyImage* image);
// The static methods of System.Enum (GetName, GetNames, IsDefined, Parse).
void RegisterEnumMethods(RuntimeClass* enumClass);
void RegisterRuntimeEngineClasses(AssemblyImage* image);
// System.StringComparison and the method records of System.String's text operations.
void RegisterStringOperations(AssemblyImage* image, RuntimeClass* string);
CoreClasses& GetMutableCoreClasses();

} // namespace Mirel::ScriptRuntime
