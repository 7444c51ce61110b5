/*
 * Carries out the rotation operations that go through the bound internal calls, and the Euler
 * conversions around them. A function that makes such a call first copies or converts its input
 * into locals, passes pointers to those, and returns a zeroed local that the call fills in. The
 * caller's variables are therefore never written through, and a result may be assigned over its
 * own input. The Euler angles that callers exchange in degrees are turned to and from radians
 * here, because the bound calls work in radians.
 */
#include "ScriptAPI/Math/Quaternion.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::BindingQuaternion;
using Mirel::ScriptRuntime::BindingVector3;

// Slerp and Lerp: both values copied to locals, the result through a zeroed one.
template <class Site>
Quaternion Interpolate(Site& site, const Quaternion& a, const Quaternion& b, float t)
{
    const Quaternion from = a;
    const Quaternion to = b;
    Quaternion result{};
    // t is handed on as given; no clamping happens on this side.
    site(BindingOf<BindingQuaternion>(from), BindingOf<BindingQuaternion>(to), t, BindingOf<BindingQuaternion>(result));
    return result;
}
} // namespace

Vector3 Quaternion::QuaternionToEulerRadians() const
{
    const Quaternion self = *this;
    Vector3 radians{};
    s_ToEulerRad(BindingOf<BindingQuaternion>(self), BindingOf<BindingVector3>(radians));
    return radians;
}

Vector3 Quaternion::QuaternionGetEulerAngles() const
{
    return QuaternionToEulerRadians() * kRadiansToDegrees;
}

// Replaces all four components; the old rotation has no part in the new one.
void Quaternion::QuaternionSetEulerAngles(const Vector3& euler)
{
    *this = QuaternionEulerVector(euler);
}

// Angle and axis are passed on unconverted and without normalising, unlike the Euler functions,
// which scale their input first.
Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis)
{
    const Vector3 a = axis;
    Quaternion result{};
    s_AngleAxis(angle, BindingOf<BindingVector3>(a), BindingOf<BindingQuaternion>(result));
    return result;
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to)
{
    const Vector3 a = from;
    const Vector3 b = to;
    Quaternion result{};
    s_FromToRotation(BindingOf<BindingVector3>(a), BindingOf<BindingVector3>(b), BindingOf<BindingQuaternion>(result));
    return result;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    return Interpolate(s_Slerp, a, b, t);
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t)
{
    return Interpolate(s_Lerp, a, b, t);
}

Quaternion Quaternion::Inverse(const Quaternion& q)
{
    const Quaternion value = q;
    Quaternion result{};
    s_Inverse(BindingOf<BindingQuaternion>(value), BindingOf<BindingQuaternion>(result));
    return result;
}

// The order matters: the forward direction is the first argument of the bound call, the upward one
// the second.
Quaternion QuaternionLookRotationUp(const Vector3& forward, const Vector3& upwards)
{
    const Vector3 f = forward;
    const Vector3 u = upwards;
    Quaternion result{};
    Quaternion::s_LookRotation(BindingOf<BindingVector3>(f), BindingOf<BindingVector3>(u), BindingOf<BindingQuaternion>(result));
    return result;
}

Quaternion QuaternionLookRotation(const Vector3& forward)
{
    return QuaternionLookRotationUp(forward, Vector3Up());
}

Quaternion QuaternionEulerVector(const Vector3& euler)
{
    // Degrees to radians: (0, 90, 0) goes in as about (0, 1.5708, 0).
    const Vector3 radians = euler * kDegreesToRadians;
    Quaternion result{};
    Quaternion::s_FromEulerRad(BindingOf<BindingVector3>(radians), BindingOf<BindingQuaternion>(result));
    return result;
}

Quaternion QuaternionEuler(float x, float y, float z)
{
    return QuaternionEulerVector(Vector3{x, y, z});
}

} // namespace MirelEngine
