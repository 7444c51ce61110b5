#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The class library's named-value serialization record: an object writes typed values under entry
// names and is rebuilt by a constructor that reads them back by name and type. Values are kept
// boxed in the order they were added. Reading a name that was never added raises
// SerializationException; reading a value as a type it is not raises InvalidCastException (no
// conversion between types); adding one name twice raises SerializationException. Main thread,
// like every script.
namespace System::Runtime::Serialization
{
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(SerializationException, SystemException, "System.Runtime.Serialization",
                                      "SerializationException", "Serialization error.")

class SerializationInfo final : public Object
{
    MIREL_CLASS(SerializationInfo, Object, "System.Runtime.Serialization", "SerializationInfo")
    using Names = Collections::Generic::List<Ref<String>>;
    using Values = Collections::Generic::List<Ref<Object>>;

    int32_t get_MemberCount() const { return m_members.IsNull() ? 0 : m_members->Count(); }
    // A null name raises ArgumentNullException.
    void AddValue(Ref<String> name, Ref<Object> value);
    // The boxed value stored under the name (null for a stored null).
    Ref<Object> GetValue(Ref<String> name);
    bool HasValue(const char* name);

    template <class T>
    void AddValue(const char* name, const T& value)
    {
        if constexpr (Mirel::ScriptRuntime::IsRef<T>::value)
            AddValue(String::New(name), Ref<Object>(value.GetObject()));
        else
            AddValue(String::New(name),
                     Ref<Object>(Mirel::ScriptRuntime::RuntimeApiObjectBox(
                         Mirel::ScriptRuntime::ManagedTypeTraits<T>::Class(), &value)));
    }

    // The value under the name as T: a reference type reads a stored null as null, a value type
    // must find a boxed value of exactly its type.
    template <class T>
    T Get(const char* name)
    {
        Ref<Object> stored = GetValue(String::New(name));
        if constexpr (Mirel::ScriptRuntime::IsRef<T>::value)
        {
            using Target = typename Mirel::ScriptRuntime::IsRef<T>::Target;
            if (stored.IsNull())
                return T();
            T value = Mirel::ScriptRuntime::RefCast<Target>(stored);
            if (value.IsNull())
                RaiseInvalidCast(stored.Get(), Target::StaticClass());
            return value;
        }
        else
        {
            Mirel::ScriptRuntime::RuntimeClass* type = Mirel::ScriptRuntime::ManagedTypeTraits<T>::Class();
            if (stored.IsNull() || stored->GetRuntimeClass() != type)
                RaiseInvalidCast(stored.Get(), type);
            return *static_cast<T*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(stored.Get()));
        }
    }

    MIREL_METHOD(get_MemberCount)

    MIREL_FIELD_F(Ref<Names>, m_members, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Values>, m_data, Mirel::ScriptRuntime::kFieldPrivate);

private:
    int32_t FindMember(const Ref<String>& name) const;
    [[noreturn]] static void RaiseInvalidCast(Object* stored, Mirel::ScriptRuntime::RuntimeClass* type);
};
} // namespace System::Runtime::Serialization
