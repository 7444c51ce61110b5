#pragma once

#include "Game/Framework/Values/EqualityStrategies.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <type_traits>

// Two predicate closures that capture one value and answer true for every argument that is not
// equal to it: DiffersFromValue by the captured value's own equality (a reference's Equals, or the
// value's own ==), DiffersByEquality by its class's static AreEqual, the framework's equality
// strategy for the type. A captured null reference differs from every argument but null. Any
// thread, one at a time.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class DiffersFromValue final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(DiffersFromValue, System::Object, "Game", "DiffersFromValue", T)
    using Predicate = Mirel::ScriptRuntime::Delegate<bool(T)>;

    DiffersFromValue() = default;
    explicit DiffersFromValue(const T& captured) : value(captured) {}

    MIREL_FIELD(T, value);

    bool Invoke(T other)
    {
        if constexpr (Tarnwell::IsManagedReference<T>::value)
        {
            if (value.IsNull())
                return !other.IsNull();
            return !value->Equals(other.GetObject());
        }
        else if constexpr (requires { { value.Equals(other) } -> std::convertible_to<bool>; })
            return !value.Equals(other);
        else
            return !(value == other);
    }
    MIREL_METHOD(Invoke)

    // A new predicate over this closure.
    Ref<Predicate> AsPredicate() { return Predicate::template Bind<&DiffersFromValue::Invoke>(Ref<DiffersFromValue>(this)); }
    MIREL_METHOD(AsPredicate)
};

template <class T>
class DiffersByEquality final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(DiffersByEquality, System::Object, "Game", "DiffersByEquality", T)
    using Predicate = Mirel::ScriptRuntime::Delegate<bool(T)>;

    DiffersByEquality() = default;
    explicit DiffersByEquality(const T& captured) : value(captured) {}

    MIREL_FIELD(T, value);

    // The equality of this class's type argument: references by Equals with null equal to null,
    // numbers and enumerations by ==.
    static bool AreEqual(T a, T b) { return Tarnwell::EqualityStrategies::AreEqual<T>(a, b); }
    MIREL_METHOD(AreEqual)

    bool Invoke(T other) { return !AreEqual(value, other); }
    MIREL_METHOD(Invoke)

    Ref<Predicate> AsPredicate() { return Predicate::template Bind<&DiffersByEquality::Invoke>(Ref<DiffersByEquality>(this)); }
    MIREL_METHOD(AsPredicate)
};

} // namespace Game
