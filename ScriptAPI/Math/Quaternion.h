/*
 * Provides the rotation value scripts work with: plain arithmetic is inline, and the rest is
 * declared here and implemented through the bound members kept in the struct. Those members take
 * pointers to binding types, so the size and field positions are asserted after the struct. The
 * operators only forward to the named functions. Two notions of equality live side by side: the !=
 * operator compares rotations by dot product with a tolerance, while the boxed comparison and the
 * hash go by the components themselves.
 */
#pragma once

#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.Quaternion: x, y, z the vector part, w the scalar part; the layout of
// "MirelEngine.Quaternion&". Products, rotation of vectors and comparisons are inline; everything
// that needs trigonometry goes to its internal call. Any thread (the internal calls hold no state).
namespace MirelEngine
{

// Two rotations count as different when their dot product is not greater than this.
constexpr float kQuaternionEqualityDot = 0.999999f;

// Unit length is a matter for the caller: the fields and QuaternionCtor accept any four floats,
// and the inline operations do not normalise.
struct Quaternion
{
    MIREL_VALUE_TYPE(Quaternion, "MirelEngine", "Quaternion")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
    MIREL_FIELD(float, w);

    // Euler angles in degrees.
    Vector3 QuaternionGetEulerAngles() const;
    void QuaternionSetEulerAngles(const Vector3& euler);
    // Euler angles in radians, unconverted.
    Vector3 QuaternionToEulerRadians() const;
    // No tolerance here, so two values that != takes for the same rotation can still be unequal.
    // Null or a boxed value of another type gives false.
    bool QuaternionEqualsObject(System::Object* other) const
    {
        const Quaternion* that = UnboxExactly<Quaternion>(other);
        return that != nullptr && FloatEqualsExact(x, that->x) && FloatEqualsExact(y, that->y) &&
               FloatEqualsExact(z, that->z) && FloatEqualsExact(w, that->w);
    }
    int32_t QuaternionGetHashCode() const { return Vector4::Vector4Hash(x, y, z, w); }
    // One decimal only, so different rotations can share a text: a quarter turn about y reads
    // (0.0, 0.7, 0.0, 0.7).
    Ref<System::String> QuaternionToString() const { return FormatComponents({x, y, z, w}); }

    static Quaternion AngleAxis(float angle, const Vector3& axis);
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Inverse(const Quaternion& q);

    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using Q = Mirel::ScriptRuntime::BindingQuaternion;
    // In this and the following signatures the last pointer is the output and the const pointers
    // are inputs, in the order of the managed parameter list.
    MIREL_BOUND_MEMBER(s_AngleAxis, void(float, const V3*, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,MirelEngine.Vector3&,MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_FromToRotation, void(const V3*, const V3*, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_FromToRotation(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_LookRotation, void(const V3*, const V3*, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_LookRotation(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_Slerp, void(const Q*, const Q*, float, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_Slerp(MirelEngine.Quaternion&,MirelEngine.Quaternion&,System.Single,"
                       "MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_Lerp, void(const Q*, const Q*, float, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_Lerp(MirelEngine.Quaternion&,MirelEngine.Quaternion&,System.Single,"
                       "MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_Inverse, void(const Q*, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_Inverse(MirelEngine.Quaternion&,MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_ToEulerRad, void(const Q*, V3*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(MirelEngine.Quaternion&,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_FromEulerRad, void(const V3*, Q*),
                       "MirelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(MirelEngine.Vector3&,MirelEngine.Quaternion&)");
};
static_assert(sizeof(Quaternion) == 16);
// The first and last fields are checked against the binding type; the size of 16 leaves no room
// for padding between the four floats.
MIREL_BINDING_SAME_FIELD(Quaternion, x, Mirel::ScriptRuntime::BindingQuaternion, x);
MIREL_BINDING_SAME_FIELD(Quaternion, w, Mirel::ScriptRuntime::BindingQuaternion, w);

inline Quaternion QuaternionCtor(float x, float y, float z, float w) { return Quaternion{x, y, z, w}; }
// w must be 1. A zeroed Quaternion{} is not a substitute, since a product with it is all zeros.
inline Quaternion QuaternionIdentity() { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
inline float QuaternionDot(const Quaternion& a, const Quaternion& b)
{
    // For unit values this is the cosine of half the angle between the rotations, up to sign: 1
    // when identical, 0 when half a turn apart. The parentheses fix the rounding order: x and y,
    // then z, then w.
    return a.w * b.w + (a.z * b.z + (a.x * b.x + a.y * b.y));
}
// Evaluated left to right as written.
inline Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // a * b applies b first, then a, and swapping them matters: (1, 0, 0, 0) times (0, 1, 0, 0)
    // gives (0, 0, 1, 0), the other way round (0, 0, -1, 0).
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Not normalised first: a non-unit record scales and shears the vector.
inline Vector3 QuaternionRotateVector(const Quaternion& q, const Vector3& v)
{
    // The doubled components make each product below a ready term of the rotation matrix, for
    // example xy = 2 * q.x * q.y, so the vector is rotated without two quaternion products.
    const float X = q.x * 2.0f;
    const float Y = q.y * 2.0f;
    const float Z = q.z * 2.0f;
    const float xx = q.x * X;
    const float yy = q.y * Y;
    const float zz = q.z * Z;
    const float xy = q.x * Y;
    const float xz = q.x * Z;
    const float yz = q.y * Z;
    const float wx = q.w * X;
    const float wy = q.w * Y;
    const float wz = q.w * Z;
    // The three rows of that matrix times v. A quarter turn about z has q.z = q.w = 0.7071, so zz
    // and wz are about 1 and (1, 0, 0) becomes (0, 1, 0).
    return Vector3{(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                   (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                   (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}
// No absolute value: a rotation and its negation count as different. There is no ==.
inline bool QuaternionNotEquals(const Quaternion& a, const Quaternion& b)
{
    // Between unit values the limit is a half angle of about 0.081 degrees, so rotations less than
    // about 0.16 degrees apart pass as the same. The test presumes unit length: a value of length
    // 0.5 has a dot product of 0.25 with itself and counts as different.
    return QuaternionDot(a, b) <= kQuaternionEqualityDot;
}

Quaternion QuaternionLookRotationUp(const Vector3& forward, const Vector3& upwards);
Quaternion QuaternionLookRotation(const Vector3& forward);
// Degrees, applied z first, then x, then y.
Quaternion QuaternionEuler(float x, float y, float z);
Quaternion QuaternionEulerVector(const Vector3& euler);

// Chains read from right to left: (a * b) * v equals a * (b * v) up to rounding.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b) { return QuaternionMultiply(a, b); }
inline Vector3 operator*(const Quaternion& q, const Vector3& v) { return QuaternionRotateVector(q, v); }
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return QuaternionNotEquals(a, b); }
// Deleted so that writing == fails to compile, which makes the caller choose between the tolerant
// and the exact comparison.
bool operator==(const Quaternion& a, const Quaternion& b) = delete;

} // namespace MirelEngine
