#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

#include <cstdint>
#include <optional>
#include <type_traits>

// Equality functions for plain and nullable values, handed out as delegates: a plain pair is equal
// by the type's own comparison (floating point ordered, so NaN equals nothing), a nullable pair when
// both are present or both empty and their values, an empty one counting as the type's zero, are
// equal. Beside them one dictionary for whoever keeps such delegates by key, made empty on first use.
// Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class ValueEquality final : public System::Object
{
    MIREL_CLASS(ValueEquality, System::Object, "Game.Online", "ValueEquality")
    using Table = System::Collections::Generic::Dictionary<Ref<System::Object>, Ref<System::Object>>;

    MIREL_STATIC_FIELD_F(Ref<Table>, table, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<Table> GetTable();
    MIREL_METHOD(GetTable)

    // Numbers, enumerations and bool by ==; other value types by their own equality.
    template <class T>
    static bool AreEqual(const T& a, const T& b)
    {
        if constexpr (requires { a.Equals(b); })
            return a.Equals(b);
        else
            return a == b;
    }

    // Present or empty alike, and the values equal with an empty one read as T().
    template <class T>
    static bool AreEqual(const std::optional<T>& a, const std::optional<T>& b)
    {
        return a.has_value() == b.has_value() && AreEqual<T>(a.value_or(T()), b.value_or(T()));
    }

    static bool BoolEquals(bool a, bool b) { return AreEqual(a, b); }
    static bool IntEquals(int32_t a, int32_t b) { return AreEqual(a, b); }
    static bool LongEquals(int64_t a, int64_t b) { return AreEqual(a, b); }
    static bool FloatEquals(float a, float b) { return AreEqual(a, b); }
    static bool DoubleEquals(double a, double b) { return AreEqual(a, b); }
    MIREL_METHOD(BoolEquals)
    MIREL_METHOD(IntEquals)
    MIREL_METHOD(LongEquals)
    MIREL_METHOD(FloatEquals)
    MIREL_METHOD(DoubleEquals)
};

} // namespace Game::Online
