#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>
#include <type_traits>

// The change test of computed values: the cheapest exact comparison for a type, chosen when the
// comparison is compiled, so nothing is looked up or cached at run time.
namespace System
{
class Array;
namespace Collections
{
class IEnumerable;
}
} // namespace System

namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

template <class T>
struct IsManagedReference : std::false_type
{
};
template <class T>
struct IsManagedReference<Ref<T>> : std::true_type
{
    using Pointee = T;
};

// A value type that may be empty (the nullable wrapper): has_value and the wrapped value.
template <class T>
concept OptionalValueType = !IsManagedReference<T>::value && requires(const T& v) {
    { v.has_value() } -> std::convertible_to<bool>;
    *v;
};

// Strings, arrays, lists and every other collection: anything one can enumerate.
template <class T>
struct IsEnumerableType : std::false_type
{
};
template <class U>
struct IsEnumerableType<Ref<U>>
    : std::bool_constant<std::is_base_of_v<System::String, U> || std::is_base_of_v<System::Array, U> ||
                         std::is_base_of_v<System::Collections::IEnumerable, U> ||
                         requires(U& u) { u.GetEnumerator(); } || requires(U& u) { u.get_Count(); }>
{
};
template <class T>
inline constexpr bool kIsEnumerableType = IsEnumerableType<T>::value;

class EqualityStrategies final : public System::Object
{
    MIREL_CLASS(EqualityStrategies, System::Object, "Tarnwell", "EqualityStrategies")

    template <class T>
    static bool AreEqual(const T& a, const T& b)
    {
        if constexpr (IsManagedReference<T>::value)
            return ObjectEquals(a.GetObject(), b.GetObject());
        else if constexpr (OptionalValueType<T> && requires { { a == b } -> std::convertible_to<bool>; })
            // The wrapper's own test: two empty values are equal, one empty value is not.
            return a == b;
        else if constexpr (OptionalValueType<T>)
        {
            using U = std::remove_cvref_t<decltype(*a)>;
            if (!a.has_value() || !b.has_value())
                return a.has_value() == b.has_value();
            return AreEqual<U>(*a, *b);
        }
        else if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
            // An enumeration's hash is its value, so comparing hashes is comparing values; wider
            // ones would need the full test, which for them is the same comparison.
            return a == b;
        else if constexpr (requires { { a == b } -> std::convertible_to<bool>; })
            return a == b;
        else
            return HashAndEquals<T>(a, b);
    }

    // Hashes first, then the first value's own equality; a null reference raises.
    template <class T>
    static bool HashAndEquals(const T& a, const T& b)
    {
        if constexpr (IsManagedReference<T>::value)
        {
            System::Object* left = Required(a.GetObject());
            System::Object* right = Required(b.GetObject());
            return left->GetHashCode() == right->GetHashCode() && left->Equals(right);
        }
        else if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
            return a == b;
        else
            return a.GetHashCode() == b.GetHashCode() && a.Equals(b);
    }

    // As HashAndEquals, but two empty values are equal and one empty value is not.
    template <class T>
    static bool HashAndEqualsOrNull(const T& a, const T& b)
    {
        if (IsEmpty(a) || IsEmpty(b))
            return IsEmpty(a) == IsEmpty(b);
        if constexpr (OptionalValueType<T>)
            return HashAndEquals(*a, *b);
        else
            return HashAndEquals(a, b);
    }

    template <class T>
    static bool HashOnly(const T& a, const T& b)
    {
        if constexpr (IsManagedReference<T>::value)
            return Required(a.GetObject())->GetHashCode() == Required(b.GetObject())->GetHashCode();
        else if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
            return a == b;
        else
            return a.GetHashCode() == b.GetHashCode();
    }

    template <class T>
    static bool HashOnlyOrNull(const T& a, const T& b)
    {
        if (IsEmpty(a) || IsEmpty(b))
            return IsEmpty(a) == IsEmpty(b);
        if constexpr (OptionalValueType<T>)
            return HashOnly(*a, *b);
        else
            return HashOnly(a, b);
    }

    // The same object, or both present and the first's Equals accepts the second.
    static bool ObjectEquals(System::Object* a, System::Object* b)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        return a->Equals(b);
    }

private:
    static System::Object* Required(System::Object* value)
    {
        if (value == nullptr)
            Mirel::ScriptRuntime::ThrowNullReference();
        return value;
    }
    template <class T>
    static bool IsEmpty(const T& value)
    {
        if constexpr (IsManagedReference<T>::value)
            return value.IsNull();
        else if constexpr (OptionalValueType<T>)
            return !value.has_value();
        else
            return false;
    }
};

} // namespace Tarnwell
