/*
 * Works out two-component vector maths for scripts. The struct holds the floats and the members
 * that act on one vector; free functions do the arithmetic on copies, and the operators forward to
 * them. Vector2Angle relies on Vector2NormalizeInPlace, which in turn relies on Vector2Magnitude,
 * so a vector too short to normalise has no direction there either. Two kinds of equality stand
 * side by side: == accepts a small distance, while the object comparison checks component by
 * component.
 */
#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/ValueTypeSupport.h"

#include <cmath>
#include <cstddef>

// MirelEngine.Vector2: two floats, copied by value; the layout internal calls read and write
// through "MirelEngine.Vector2&". All arithmetic is inline and allocates nothing. Any thread.
namespace MirelEngine
{
struct Vector3;

// A length not greater than this normalises to zero; == compares the squared distance with its
// square.
constexpr float kVectorNormalizeThreshold = 1e-5f;
// Squared so that == needs no square root. The threshold is absolute, so its effect fades with
// size: near 1 a step of 1e-6 still compares equal, but from 128 up neighbouring floats are about
// 1.5e-5 apart and a component has to match exactly.
constexpr float kVectorEqualityThresholdSq = 9.9999994e-11f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;

struct Vector2
{
    MIREL_VALUE_TYPE(Vector2, "MirelEngine", "Vector2")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);

    // Index 0 is x and 1 is y: the lookup starts at the address of x, so the fields must stay
    // adjacent and in this order.
    float Vector2GetItem(int32_t index) const { return ComponentAt<2>(&x, index, "Invalid Vector2 index!"); }
    void Vector2SetItem(int32_t index, float value) { ComponentAt<2>(&x, index, "Invalid Vector2 index!") = value; }
    float Vector2Magnitude() const { return std::sqrt(x * x + y * y); }
    float Vector2SqrMagnitude() const { return x * x + y * y; }
    // A division per component; a length of 1e-5 or less (NaN included) gives zero.
    void Vector2NormalizeInPlace()
    {
        // Taken once, before x changes; measuring again for y would use a half-normalised vector.
        // (3, 4) has length 5 and becomes (0.6, 0.8).
        const float length = Vector2Magnitude();
        if (length > kVectorNormalizeThreshold)
        {
            x = x / length;
            y = y / length;
        }
        else
        {
            x = 0.0f;
            y = 0.0f;
        }
    }
    Vector2 Vector2Normalized() const
    {
        Vector2 copy = *this;
        copy.Vector2NormalizeInPlace();
        return copy;
    }
    bool Vector2EqualsObject(System::Object* other) const;
    // Shifting y keeps mirrored vectors such as (1, 2) and (2, 1) from always sharing a hash.
    // Vectors that == accepts can still hash differently, because the bits of each component
    // count.
    int32_t Vector2GetHashCode() const { return FloatBits(x) ^ HashShiftLeft(FloatBits(y), 2); }
    Ref<System::String> Vector2ToString() const { return FormatComponents({x, y}); }
    Ref<System::String> Vector2ToString(const System::String* format) const { return FormatComponents({x, y}, format); }
};
static_assert(sizeof(Vector2) == 8);
MIREL_BINDING_SAME_FIELD(Vector2, x, Mirel::ScriptRuntime::BindingVector2, x);
MIREL_BINDING_SAME_FIELD(Vector2, y, Mirel::ScriptRuntime::BindingVector2, y);

inline Vector2 Vector2Ctor(float x, float y) { return Vector2{x, y}; }
inline Vector2 Vector2Zero() { return Vector2{0.0f, 0.0f}; }
inline Vector2 Vector2One() { return Vector2{1.0f, 1.0f}; }
inline Vector2 Vector2Up() { return Vector2{0.0f, 1.0f}; }
inline Vector2 Vector2Right() { return Vector2{1.0f, 0.0f}; }
inline Vector2 Vector2Add(Vector2 a, Vector2 b) { return Vector2{a.x + b.x, a.y + b.y}; }
inline Vector2 Vector2Subtract(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}; }
inline Vector2 Vector2Negate(Vector2 a) { return Vector2{-a.x, -a.y}; }
inline Vector2 Vector2MultiplyScalar(Vector2 a, float d) { return Vector2{a.x * d, a.y * d}; }
inline Vector2 Vector2ScalarMultiply(float d, Vector2 a) { return Vector2{a.x * d, a.y * d}; }
inline Vector2 Vector2DivideScalar(Vector2 a, float d) { return Vector2{a.x / d, a.y / d}; }
inline Vector2 Vector2Scale(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
inline Vector2 Vector2Lerp(Vector2 a, Vector2 b, float t)
{
    // Held to 0..1, so nothing is extrapolated: from (0, 0) to (10, 20), 0.25 gives (2.5, 5) and
    // 1.5 gives (10, 20).
    t = MathfClamp01(t);
    return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
inline float Vector2SqrMagnitudeStatic(Vector2 v) { return v.x * v.x + v.y * v.y; }
inline float Vector2Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float Vector2Distance(Vector2 a, Vector2 b) { return Vector2Subtract(a, b).Vector2Magnitude(); }
// In [0, 180]; a zero argument gives 90.
inline float Vector2Angle(Vector2 from, Vector2 to)
{
    from.Vector2NormalizeInPlace();
    to.Vector2NormalizeInPlace();
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN; the clamp prevents that.
    return float(std::acos(MathfClamp(Vector2Dot(from, to), -1.0f, 1.0f))) * kRadiansToDegrees;
}
// Tolerant; != is its own comparison, so with a NaN component both are false.
inline bool Vector2Equals(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy < kVectorEqualityThresholdSq;
}
inline bool Vector2NotEquals(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy >= kVectorEqualityThresholdSq;
}

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2Add(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2Subtract(a, b); }
inline Vector2 operator-(Vector2 a) { return Vector2Negate(a); }
inline Vector2 operator*(Vector2 a, float d) { return Vector2MultiplyScalar(a, d); }
inline Vector2 operator*(float d, Vector2 a) { return Vector2ScalarMultiply(d, a); }
inline Vector2 operator/(Vector2 a, float d) { return Vector2DivideScalar(a, d); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2Equals(a, b); }
// Declared explicitly, since C++20 would otherwise rewrite a != b as !(a == b), which is true for
// NaN.
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2NotEquals(a, b); }

inline bool Vector2::Vector2EqualsObject(System::Object* other) const
{
    // Stricter than ==: (1, 1) and (1.000001, 1) are equal there but not here.
    const Vector2* that = UnboxExactly<Vector2>(other);
    return that != nullptr && FloatEqualsExact(x, that->x) && FloatEqualsExact(y, that->y);
}

} // namespace MirelEngine
