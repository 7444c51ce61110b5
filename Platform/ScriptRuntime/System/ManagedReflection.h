#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// The member objects of reflection: System.Reflection.MethodInfo, FieldInfo and PropertyInfo over
// the runtime's method and field records, the lookups of System.Type that answer them, and
// Delegate.CreateDelegate over a MethodInfo. Like type objects, there is one member object per
// record, made on first use and kept for the process, so members compare by identity.
namespace System::Reflection
{

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(AmbiguousMatchException, SystemException, "System.Reflection",
                                      "AmbiguousMatchException", "Ambiguous matching in method resolution.")

class MemberInfo : public Object
{
    MIREL_CLASS(MemberInfo, Object, "System.Reflection", "MemberInfo")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract)

    virtual Ref<String> get_Name() { return nullptr; }
    virtual Ref<Type> get_DeclaringType() { return nullptr; }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_DeclaringType)
};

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
    MIREL_METHOD(get_ReturnType)
    MIREL_METHOD(get_IsStatic)
    MIREL_METHOD(get_IsPublic)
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
    MIREL_METHOD(get_FieldType)
    MIREL_METHOD(get_IsStatic)
};

// A property is its accessor methods: "get_" and "set_" followed by its name.
class PropertyInfo final : public MemberInfo
{
    MIREL_CLASS(PropertyInfo, MemberInfo, "System.Reflection", "PropertyInfo")
    MIREL_FIELD_F(Ref<MethodInfo>, m_Getter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MethodInfo>, m_Setter, Mirel::ScriptRuntime::kFieldPrivate);

    // Null when neither accessor is given.
    static PropertyInfo* FromAccessors(const Mirel::ScriptRuntime::MethodRecord* getter,
                                       const Mirel::ScriptRuntime::MethodRecord* setter);

    Ref<String> get_Name() override;
    Ref<Type> get_DeclaringType() override;
    // The getter's result type, else the setter's parameter type.
    Ref<Type> get_PropertyType();
    bool get_CanRead() { return !m_Getter.IsNull(); }
    bool get_CanWrite() { return !m_Setter.IsNull(); }
    Ref<MethodInfo> GetGetMethod() { return m_Getter; }
    Ref<MethodInfo> GetSetMethod() { return m_Setter; }
    MIREL_METHOD(get_PropertyType)
    MIREL_METHOD(get_CanRead)
    MIREL_METHOD(get_CanWrite)
    MIREL_METHOD(GetGetMethod)
    MIREL_METHOD(GetSetMethod)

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

// MemberInfo, MethodInfo, FieldInfo, PropertyInfo and AmbiguousMatchException into the core library.
void RegisterReflectionClasses(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime
