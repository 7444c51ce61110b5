#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <vector>

// The member objects of reflection: System.Reflection.MethodInfo, FieldInfo, PropertyInfo and
// ParameterInfo over the runtime's method, field and property records, reading and writing values
// and invoking through them, the lookups of System.Type that answer them, and
// Delegate.CreateDelegate over a MethodInfo. Like type objects, there is one member object per
// record, made on first use and kept for the process, so members compare by identity.
namespace System::Reflection
{

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(AmbiguousMatchException, SystemException, "System.Reflection",
                                      "AmbiguousMatchException", "Ambiguous matching in method resolution.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(TargetException, SystemException, "System.Reflection", "TargetException",
                                      "Non-static member requires a target.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(TargetParameterCountException, SystemException, "System.Reflection",
                                      "TargetParameterCountException", "Parameter count mismatch.")

class MemberInfo : public Object
{
    MIREL_CLASS(MemberInfo, Object, "System.Reflection", "MemberInfo")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract)

    virtual Ref<String> get_Name() { return nullptr; }
    virtual Ref<Type> get_DeclaringType() { return nullptr; }
    virtual MemberTypes get_MemberType() { return MemberTypes::Custom; }
    // The member's attributes of the attribute class or one derived from it, as a new array of that
    // class, each a new instance; members inherit none (inherit is ignored). ArgumentNullException
    // for a null attribute type.
    Ref<Array> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    bool IsDefined(Ref<Type> attributeType, bool inherit);
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_DeclaringType)
    MIREL_METHOD(get_MemberType)
    MIREL_METHOD(GetCustomAttributes)
    MIREL_METHOD(IsDefined)

protected:
    virtual const std::vector<Mirel::ScriptRuntime::AttributeRecord>* GetAttributeRecords() { return nullptr; }
};

class ParameterInfo;

class MethodInfo final : public MemberInfo
{
    MIREL_CLASS(MethodInfo, MemberInfo, "System.Reflection", "MethodInfo")
    MIREL_FIELD_F(IntPtr, m_Record, Mirel::ScriptRuntime::kFieldPrivate);

    // The member object of a record; null for null.
    static MethodInfo* FromRecord(const Mirel::ScriptRuntime::MethodRecord* record);
    const Mirel::ScriptRuntime::MethodRecord* GetRecord() const
    {
        return static_cast<const Mirel::ScriptRuntime::MethodRecord*>(m_Record.value);
    }

    Ref<String> get_Name() override;
    Ref<Type> get_DeclaringType() override;
    // System.Void's type object for a method that returns nothing.
    Ref<Type> get_ReturnType();
    bool get_IsStatic();
    bool get_IsPublic();
    // The parameters' types in order; a by-reference parameter answers its element's type.
    Ref<TypeArrayOf<Type>> GetParameterTypes();
    MemberTypes get_MemberType() override { return MemberTypes::Method; }
    // A new array of the parameters in order.
    Ref<TypeArrayOf<ParameterInfo>> GetParameters();
    // Calls the method on the target (ignored for a static method) with the arguments (null for
    // none), boxing a value-type result; null for a method that returns nothing. A null argument
    // of a value type passes its zero value; an enumeration and its underlying type pass for each
    // other. TargetException for an instance method without a target, ArgumentException for a
    // target or argument of another type, TargetParameterCountException for another number of
    // arguments. What the method raises reaches the caller unchanged.
    Ref<Object> Invoke(Ref<Object> target, Ref<TypeArrayOf<Object>> arguments);
    MIREL_METHOD(get_ReturnType)
    MIREL_METHOD(get_IsStatic)
    MIREL_METHOD(get_IsPublic)
    MIREL_METHOD(GetParameters)
    MIREL_METHOD(Invoke)

protected:
    const std::vector<Mirel::ScriptRuntime::AttributeRecord>* GetAttributeRecords() override
    {
        return &GetRecord()->attributes;
    }
};

class ParameterInfo final : public Object
{
    MIREL_CLASS(ParameterInfo, Object, "System.Reflection", "ParameterInfo")
    MIREL_FIELD_F(Ref<MethodInfo>, m_Method, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Position, Mirel::ScriptRuntime::kFieldPrivate);

    static ParameterInfo* Make(Ref<MethodInfo> method, int32_t position);

    // The declared name (MIREL_PARAMETER), else "arg" and the position.
    Ref<String> get_Name();
    Ref<Type> get_ParameterType();
    int32_t get_Position() { return m_Position; }
    Ref<MethodInfo> get_Member() { return m_Method; }
    Ref<Array> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    bool IsDefined(Ref<Type> attributeType, bool inherit);
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_ParameterType)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(get_Member)
    MIREL_METHOD(GetCustomAttributes)
    MIREL_METHOD(IsDefined)

private:
    const std::vector<Mirel::ScriptRuntime::AttributeRecord>* GetAttributeRecords();
};

class FieldInfo final : public MemberInfo
{
    MIREL_CLASS(FieldInfo, MemberInfo, "System.Reflection", "FieldInfo")
    MIREL_FIELD_F(IntPtr, m_Record, Mirel::ScriptRuntime::kFieldPrivate);

    static FieldInfo* FromRecord(const Mirel::ScriptRuntime::FieldRecord* record);
    const Mirel::ScriptRuntime::FieldRecord* GetRecord() const
    {
        return static_cast<const Mirel::ScriptRuntime::FieldRecord*>(m_Record.value);
    }

    Ref<String> get_Name() override;
    Ref<Type> get_DeclaringType() override;
    Ref<Type> get_FieldType();
    bool get_IsStatic();
    bool get_IsPublic();
    MemberTypes get_MemberType() override { return MemberTypes::Field; }
    // The field's value on the target (ignored for a static field), boxed for a value type.
    // TargetException for an instance field without a target, ArgumentException for a target of
    // another class.
    Ref<Object> GetValue(Ref<Object> target);
    // Stores the value, unboxed for a value type (null stores its zero value). The checks of
    // GetValue, and ArgumentException for a value of another type.
    void SetValue(Ref<Object> target, Ref<Object> value);
    MIREL_METHOD(get_FieldType)
    MIREL_METHOD(get_IsStatic)
    MIREL_METHOD(get_IsPublic)
    MIREL_METHOD(GetValue)
    MIREL_METHOD(SetValue)

protected:
    const std::vector<Mirel::ScriptRuntime::AttributeRecord>* GetAttributeRecords() override
    {
        return &GetRecord()->attributes;
    }
};

// A property is its accessor methods: "get_" and "set_" followed by its name.
class PropertyInfo final : public MemberInfo
{
    MIREL_CLASS(PropertyInfo, MemberInfo, "System.Reflection", "PropertyInfo")
    MIREL_FIELD_F(Ref<MethodInfo>, m_Getter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MethodInfo>, m_Setter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, m_Record, Mirel::ScriptRuntime::kFieldPrivate);

    // Null when neither accessor is given. The property record of the accessors' class that has
    // exactly these accessors supplies the attributes.
    static PropertyInfo* FromAccessors(const Mirel::ScriptRuntime::MethodRecord* getter,
                                       const Mirel::ScriptRuntime::MethodRecord* setter);
    static PropertyInfo* FromRecord(const Mirel::ScriptRuntime::PropertyRecord* record);
    // Null for a property made from accessors that no record has.
    const Mirel::ScriptRuntime::PropertyRecord* GetRecord() const
    {
        return static_cast<const Mirel::ScriptRuntime::PropertyRecord*>(m_Record.value);
    }

    Ref<String> get_Name() override;
    Ref<Type> get_DeclaringType() override;
    // The getter's result type, else the setter's parameter type.
    Ref<Type> get_PropertyType();
    bool get_CanRead() { return !m_Getter.IsNull(); }
    bool get_CanWrite() { return !m_Setter.IsNull(); }
    Ref<MethodInfo> GetGetMethod() { return m_Getter; }
    Ref<MethodInfo> GetSetMethod() { return m_Setter; }
    MemberTypes get_MemberType() override { return MemberTypes::Property; }
    // The getter's or setter's invocation (MethodInfo.Invoke); ArgumentException when the property
    // has no such accessor.
    Ref<Object> GetValue(Ref<Object> target);
    void SetValue(Ref<Object> target, Ref<Object> value);
    MIREL_METHOD(get_PropertyType)
    MIREL_METHOD(get_CanRead)
    MIREL_METHOD(get_CanWrite)
    MIREL_METHOD(GetGetMethod)
    MIREL_METHOD(GetSetMethod)
    MIREL_METHOD(GetValue)
    MIREL_METHOD(SetValue)

protected:
    const std::vector<Mirel::ScriptRuntime::AttributeRecord>* GetAttributeRecords() override
    {
        return GetRecord() != nullptr ? &GetRecord()->attributes : nullptr;
    }

private:
    Ref<MethodInfo> Accessor() { return m_Getter.IsNull() ? m_Setter : m_Getter; }
};

} // namespace System::Reflection

namespace Mirel::ScriptRuntime
{

// The argument checks of CreateDelegate, raising as it describes.
void CheckDelegateCreation(const Ref<System::Type>& delegateType, const Ref<System::Reflection::MethodInfo>& method,
                           RuntimeClass* delegateClass);

// Delegate.CreateDelegate(delegateType, target, method) for a delegate class known here: the
// delegate type must be exactly D's class (ArgumentException otherwise: "Type must derive from
// Delegate." for a class that is no delegate, "method arguments are incompatible" for another
// delegate class), and the method must be one D may call on the target (Delegate::FromMethod).
// ArgumentNullException for a null type or method.
template <class D>
D* CreateDelegate(Ref<System::Type> delegateType, Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    CheckDelegateCreation(delegateType, method, D::StaticClass());
    return D::FromMethod(target, method->GetRecord());
}

// The attributes of the list of the attribute class or one derived from it, as a new array of
// that class, each a new instance. ArgumentNullException for a null attribute type.
Ref<System::Array> NewAttributeArray(const std::vector<AttributeRecord>* attributes, const Ref<System::Type>& attributeType);

// The reflection classes and their exceptions into the core library.
void RegisterReflectionClasses(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime
