/*
 * Does three-component vector maths for scripts, taking its thresholds and angle factor from the
 * two-component header. The members that normalise forward to Vector3NormalizeStatic, which also
 * serves Vector3Angle and Vector3ClampMagnitude, so one cutoff decides when a vector counts as
 * zero. Both tolerant comparisons test the sum from Vector3DistanceSquaredSum, while object
 * equality goes through Vector3EqualsExact. The conversions to and from Vector2 sit here because
 * this header knows both types.
 */
#pragma once

#include "ScriptAPI/Math/Vector2.h"

// MirelEngine.Vector3: three floats, copied by value; the layout internal calls read and write
// through "MirelEngine.Vector3&". Everything but the orthonormalisation (an internal call) and the
// text form is inline and allocates nothing. Any thread.
namespace MirelEngine
{

struct Vector3
{
    MIREL_VALUE_TYPE(Vector3, "MirelEngine", "Vector3")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);

    float Vector3GetItem(int32_t index) const { return ComponentAt<3>(&x, index, "Invalid Vector3 index!"); }
    void Vector3SetItem(int32_t index, float value) { ComponentAt<3>(&x, index, "Invalid Vector3 index!") = value; }
    // scale may be this very vector: each line reads and writes a single component, so the
    // components simply end up squared.
    void Vector3ScaleInPlace(const Vector3& scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    // Adds x and y first and z last, the same grouping as Vector3SqrMagnitude. Float addition is
    // not associative, so regrouping could change the last bit.
    float Vector3Magnitude() const { return std::sqrt(z * z + (x * x + y * y)); }
    float Vector3SqrMagnitude() const { return x * x + y * y + z * z; }
    void Vector3NormalizeInPlace();
    Vector3 Vector3Normalized() const;
    bool Vector3EqualsObject(System::Object* other) const;
    // Each component is shifted differently so that reordered vectors, such as (1, 2, 3) and (3,
    // 2, 1), do not collide by construction as they would under a plain xor.
    int32_t Vector3GetHashCode() const
    {
        return FloatBits(x) ^ HashShiftLeft(FloatBits(y), 2) ^ HashShiftRight(FloatBits(z), 2);
    }
    Ref<System::String> Vector3ToString() const { return FormatComponents({x, y, z}); }

    // Normalises normal and makes tangent unit length and perpendicular to it, in place.
    static void Vector3OrthoNormalize(Vector3& normal, Vector3& tangent)
    {
        // The native side gets pointers to the two vectors and writes its results through them, so
        // both arguments must be variables the caller is willing to have changed.
        s_OrthoNormalize2(BindingOf<Mirel::ScriptRuntime::BindingVector3>(normal),
                          BindingOf<Mirel::ScriptRuntime::BindingVector3>(tangent));
    }

    MIREL_BOUND_MEMBER(s_OrthoNormalize2, void(Mirel::ScriptRuntime::BindingVector3*, Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2(MirelEngine.Vector3&,MirelEngine.Vector3&)");
};
// Three floats without padding; an added field or a wider alignment would break the layout native
// code expects.
static_assert(sizeof(Vector3) == 12);
MIREL_BINDING_SAME_FIELD(Vector3, x, Mirel::ScriptRuntime::BindingVector3, x);
MIREL_BINDING_SAME_FIELD(Vector3, y, Mirel::ScriptRuntime::BindingVector3, y);
MIREL_BINDING_SAME_FIELD(Vector3, z, Mirel::ScriptRuntime::BindingVector3, z);

inline Vector3 Vector3Ctor(float x, float y, float z) { return Vector3{x, y, z}; }
inline Vector3 Vector3Ctor2(float x, float y) { return Vector3{x, y, 0.0f}; }
inline Vector3 Vector3Zero() { return Vector3{0.0f, 0.0f, 0.0f}; }
inline Vector3 Vector3One() { return Vector3{1.0f, 1.0f, 1.0f}; }
inline Vector3 Vector3Forward() { return Vector3{0.0f, 0.0f, 1.0f}; }
inline Vector3 Vector3Back() { return Vector3{0.0f, 0.0f, -1.0f}; }
inline Vector3 Vector3Up() { return Vector3{0.0f, 1.0f, 0.0f}; }
inline Vector3 Vector3Down() { return Vector3{0.0f, -1.0f, 0.0f}; }
inline Vector3 Vector3Left() { return Vector3{-1.0f, 0.0f, 0.0f}; }
inline Vector3 Vector3Right() { return Vector3{1.0f, 0.0f, 0.0f}; }
inline Vector3 Vector3Add(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Vector3Subtract(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Vector3Negate(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
inline Vector3 Vector3MultiplyScalar(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
inline Vector3 Vector3ScalarMultiply(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
inline Vector3 Vector3DivideScalar(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
inline Vector3 Vector3Scale(Vector3 a, Vector3 b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 Vector3Cross(Vector3 a, Vector3 b)
{
    // Perpendicular to both arguments: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). Swapping the
    // arguments flips the sign, and parallel vectors give zero.
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vector3Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vector3MagnitudeStatic(Vector3 v) { return std::sqrt(v.z * v.z + (v.x * v.x + v.y * v.y)); }
inline float Vector3SqrMagnitudeStatic(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// A division per component; a length of 1e-5 or less (NaN included) gives zero.
inline Vector3 Vector3NormalizeStatic(Vector3 v)
{
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    const float length = Vector3MagnitudeStatic(v);
    if (length > kVectorNormalizeThreshold)
        return Vector3{v.x / length, v.y / length, v.z / length};
    return Vector3Zero();
}
// The vector is passed by value, so the result is complete before it replaces the fields.
inline void Vector3::Vector3NormalizeInPlace()
{
    *this = Vector3NormalizeStatic(*this);
}
inline Vector3 Vector3::Vector3Normalized() const
{
    return Vector3NormalizeStatic(*this);
}
inline Vector3 Vector3Lerp(Vector3 a, Vector3 b, float t)
{
    t = MathfClamp01(t);
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// The part of vector that lies along onNormal, which need not be unit length because the result is
// divided by its squared length. (2, 3, 0) onto (0, 2, 0): sqrMag is 4, dot is 6, and y becomes 2
// * 6 / 4 = 3, giving (0, 3, 0).
inline Vector3 Vector3Project(Vector3 vector, Vector3 onNormal)
{
    const float sqrMag = Vector3Dot(onNormal, onNormal);
    // Without this a zero onNormal would divide 0 by 0. A NaN passes the test and carries through
    // to the result.
    if (sqrMag < Mathf::minPositiveFloat)
        return Vector3Zero();
    const float dot = Vector3Dot(vector, onNormal);
    return Vector3{onNormal.x * dot / sqrMag, onNormal.y * dot / sqrMag, onNormal.z * dot / sqrMag};
}
// In [0, 180]; a zero argument gives 90.
inline float Vector3Angle(Vector3 from, Vector3 to)
{
    // Between unit vectors the dot product is the cosine of the angle; opposite directions give -1
    // and so 180 degrees.
    const float dot = Vector3Dot(Vector3NormalizeStatic(from), Vector3NormalizeStatic(to));
    return std::acos(MathfClamp(dot, -1.0f, 1.0f)) * kRadiansToDegrees;
}
inline float Vector3Distance(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// A negative maxLength is not checked: a longer vector comes back pointing the other way.
inline Vector3 Vector3ClampMagnitude(Vector3 v, float maxLength)
{
    // Comparing squares saves the square root for vectors that are short enough. (3, 4, 0) with
    // maxLength 2: 25 > 4, so it becomes (0.6, 0.8, 0) * 2 = (1.2, 1.6, 0). A vector with a NaN
    // component fails the test and comes back unchanged.
    if (Vector3SqrMagnitudeStatic(v) > maxLength * maxLength)
        return Vector3MultiplyScalar(Vector3NormalizeStatic(v), maxLength);
    return v;
}
inline Vector3 Vector3Min(Vector3 a, Vector3 b)
{
    // Picked per component, so the result may equal neither argument: (1, 5, 0) and (3, 2, 4) give
    // (1, 2, 0).
    return Vector3{MathfMin(a.x, b.x), MathfMin(a.y, b.y), MathfMin(a.z, b.z)};
}
inline Vector3 Vector3Max(Vector3 a, Vector3 b)
{
    return Vector3{MathfMax(a.x, b.x), MathfMax(a.y, b.y), MathfMax(a.z, b.z)};
}
inline float Vector3DistanceSquaredSum(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dz * dz + (dx * dx + dy * dy);
}
// Tolerant; != is its own comparison, so with a NaN component both are false.
inline bool Vector3Equals(Vector3 a, Vector3 b) { return Vector3DistanceSquaredSum(a, b) < kVectorEqualityThresholdSq; }
// Infinities act like NaN when both vectors hold the same one in a component: their difference is
// NaN, so == and != are both false.
inline bool Vector3NotEquals(Vector3 a, Vector3 b) { return Vector3DistanceSquaredSum(a, b) >= kVectorEqualityThresholdSq; }

inline Vector2 Vector3ToVector2(Vector3 v) { return Vector2{v.x, v.y}; }
inline Vector3 Vector2ToVector3(Vector2 v) { return Vector3{v.x, v.y, 0.0f}; }

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3Add(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3Subtract(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3Negate(a); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3MultiplyScalar(a, d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3ScalarMultiply(d, a); }
inline Vector3 operator/(Vector3 a, float d) { return Vector3DivideScalar(a, d); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3Equals(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3NotEquals(a, b); }

// The exact comparison of the object-equality members, component by component.
inline bool Vector3EqualsExact(const Vector3& a, const Vector3& b)
{
    return FloatEqualsExact(a.x, b.x) && FloatEqualsExact(a.y, b.y) && FloatEqualsExact(a.z, b.z);
}

inline bool Vector3::Vector3EqualsObject(System::Object* other) const
{
    // A null here means there is no Vector3 to compare with, and the answer is false.
    const Vector3* that = UnboxExactly<Vector3>(other);
    return that != nullptr && Vector3EqualsExact(*this, *that);
}

} // namespace MirelEngine
