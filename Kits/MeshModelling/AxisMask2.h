#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// Small records the kit offers its tools: a pair of per-axis flags applied to 2D vectors (only
// the value 1 counts as set), and an inclusive span of two ints. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class AxisMask2 final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AxisMask2, System::Object, "Kits.MeshModelling", "AxisMask2")
    using Vector2 = MirelEngine::Vector2;

    AxisMask2() = default;
    AxisMask2(int32_t maskX, int32_t maskY)
        : x(maskX)
        , y(maskY)
    {
    }
    MIREL_FIELD(int32_t, x) = 0;
    MIREL_FIELD(int32_t, y) = 0;

    // (1, 1), made at first use.
    static Ref<AxisMask2> get_All();
    Ref<AxisMask2> Inverse() const;
    Vector2 Multiply(Vector2 v) const;
    Vector2 MultiplyInverse(Vector2 v) const;
    // A null operand raises NullReferenceException.
    static bool AreEqual(const Ref<AxisMask2>& a, const Ref<AxisMask2>& b);
    // Equal to another mask of the same flags; the hash stays the object's own.
    bool Equals(System::Object* other) override;
    Ref<System::String> ToString() override;

    MIREL_STATIC_FIELD_F(Ref<AxisMask2>, s_All, Mirel::ScriptRuntime::kFieldPrivate);
};

// Both ends included; a span whose first is above its last holds nothing.
struct IntSpan
{
    MIREL_VALUE_TYPE(IntSpan, "Kits.MeshModelling", "IntSpan")
    MIREL_FIELD(int32_t, first) = 0;
    MIREL_FIELD(int32_t, last) = 0;

    static IntSpan Make(int32_t from, int32_t to)
    {
        IntSpan span;
        span.first = from;
        span.last = to;
        return span;
    }
    bool Contains(int32_t v) const { return first <= v && v <= last; }
    Ref<System::String> ToString() const;
};

} // namespace Kits::MeshModelling
