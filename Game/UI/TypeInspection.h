#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"

// Static forwarders to System.Type's reflection members, for script code that passes the type
// around as an argument. They only forward, so a null type raises NullReferenceException exactly as
// the member would. Any thread attached to the runtime.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TypeInspection final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TypeInspection, System::Object, "Game", "TypeInspection")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract | Mirel::ScriptRuntime::kTypeSealed)

    using TypeArray = System::TypeArrayOf<System::Type>;

    static bool IsValueType(Ref<System::Type> type) { return type->get_IsValueType(); }
    static bool IsEnum(Ref<System::Type> type) { return type->get_IsEnum(); }
    static bool IsInterface(Ref<System::Type> type) { return type->get_IsInterface(); }
    static bool IsAbstract(Ref<System::Type> type) { return type->get_IsAbstract(); }
    static bool IsGenericType(Ref<System::Type> type) { return type->get_IsGenericType(); }
    static bool IsSubclassOf(Ref<System::Type> type, Ref<System::Type> other) { return type->IsSubclassOf(other); }
    static bool IsAssignableFrom(Ref<System::Type> type, Ref<System::Type> other)
    {
        return type->IsAssignableFrom(other);
    }
    static bool IsInstanceOfType(Ref<System::Type> type, Ref<System::Object> object)
    {
        return type->IsInstanceOfType(object);
    }
    static Ref<System::Reflection::MethodInfo> GetMethod(Ref<System::Type> type, Ref<System::String> name)
    {
        return type->GetMethod(name);
    }
    static Ref<System::Reflection::MethodInfo> GetMethod(Ref<System::Type> type, Ref<System::String> name,
                                                         Ref<TypeArray> argumentTypes)
    {
        return type->GetMethod(name, argumentTypes);
    }
    static Ref<System::Reflection::FieldInfo> GetField(Ref<System::Type> type, Ref<System::String> name)
    {
        return type->GetField(name);
    }
    static Ref<System::Reflection::PropertyInfo> GetProperty(Ref<System::Type> type, Ref<System::String> name)
    {
        return type->GetProperty(name);
    }
    // A delegate of class D bound to the method; D is named at compile time because a delegate
    // calls through a trampoline of its own signature.
    template <class D>
    static D* CreateDelegate(Ref<System::Type> type, Ref<System::Object> target,
                             Ref<System::Reflection::MethodInfo> method)
    {
        if (type.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return Mirel::ScriptRuntime::CreateDelegate<D>(type, target, method);
    }

    MIREL_METHOD(IsValueType)
    MIREL_METHOD(IsEnum)
    MIREL_METHOD(IsInterface)
    MIREL_METHOD(IsAbstract)
    MIREL_METHOD(IsGenericType)
    MIREL_METHOD(IsSubclassOf)
    MIREL_METHOD(IsAssignableFrom)
    MIREL_METHOD(IsInstanceOfType)
    MIREL_METHOD_SIG(GetMethod, Ref<System::Reflection::MethodInfo> (*)(Ref<System::Type>, Ref<System::String>))
    MIREL_METHOD_SIG(GetMethod, Ref<System::Reflection::MethodInfo> (*)(Ref<System::Type>, Ref<System::String>,
                                                                         Ref<TypeArray>))
    MIREL_METHOD(GetField)
    MIREL_METHOD(GetProperty)

private:
    TypeInspection() = delete;
};

} // namespace Game
