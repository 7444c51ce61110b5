/*
 * Compares, rotates, projects, samples and narrows colours, quaternions and vectors, and answers a
 * few plane geometry questions about segments and rectangles. The functions keep no state and
 * return new values, leaving their arguments as they were. Angles go in and come out in degrees
 * and are turned into radians just around the trigonometric calls.
 */
#include "Game/Framework/Utilities/Math/VectorHelpers.h"

#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace Tarnwell
{
using MirelEngine::MathfApproximately;
using MirelEngine::Vector2;
using MirelEngine::Vector3;
using MirelEngine::Vector4;

bool ColorHelpers::ApproximatelyEqual(const MirelEngine::Color& a, const MirelEngine::Color& b)
{
    return MathfApproximately(a.r, b.r) && MathfApproximately(a.g, b.g) && MathfApproximately(a.b, b.b) &&
           MathfApproximately(a.a, b.a);
}

bool QuaternionHelpers::ApproximatelyEqual(const MirelEngine::Quaternion& a, const MirelEngine::Quaternion& b)
{
    // Compares components, not rotations: q and -q turn a vector alike but do not count as equal
    // here.
    return MathfApproximately(a.x, b.x) && MathfApproximately(a.y, b.y) && MathfApproximately(a.z, b.z) &&
           MathfApproximately(a.w, b.w);
}

bool Vector2Helpers::ApproximatelyEqual(const Vector2& a, const Vector2& b)
{
    return MathfApproximately(a.x, b.x) && MathfApproximately(a.y, b.y);
}

Vector2 Vector2Helpers::Rotate(const Vector2& v, float degrees)
{
    const float radians = degrees * MirelEngine::kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // A positive angle turns the x axis towards the y axis: (1, 0) by 90 degrees gives about (0,
    // 1).
    return Vector2{v.x * c - v.y * s, v.y * c + v.x * s};
}

float Vector2Helpers::Angle(const Vector2& v)
{
    // From -180 to 180 degrees, so (0, -1) gives -90 and not 270. FromAngle leads back to the
    // direction, at length 1.
    return std::atan2(v.y, v.x) * MirelEngine::kRadiansToDegrees;
}

Vector2 Vector2Helpers::FromAngle(float degrees)
{
    const float radians = degrees * MirelEngine::kDegreesToRadians;
    return Vector2{std::cos(radians), std::sin(radians)};
}

Vector2 Vector2Helpers::Project(const Vector2& v, const Vector2& onto)
{
    const float dot = v.x * onto.x + v.y * onto.y;
    // Dividing by the squared length lets onto have any length but 0. For v = (3, 4) and onto =
    // (2, 0) the factor is 6 / 4 = 1.5 and the result (3, 0).
    return MirelEngine::Vector2MultiplyScalar(onto, dot / onto.Vector2SqrMagnitude());
}

bool Vector2Helpers::SegmentsIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4)
{
    const Vector2 a = MirelEngine::Vector2Subtract(p2, p1);
    const Vector2 b = MirelEngine::Vector2Subtract(p3, p4);
    const Vector2 c = MirelEngine::Vector2Subtract(p1, p3);
    // The crossing lies at the fraction alpha / d along p1 to p2 and beta / d along p3 to p4. A d
    // of 0 means parallel directions or a segment without length, which count as not crossing,
    // even when they overlap.
    const float d = a.y * b.x - a.x * b.y;
    if (d == 0.0f)
        return false;
    const float alpha = b.y * c.x - b.x * c.y;
    const float beta = a.x * c.y - a.y * c.x;
    // Both fractions must lie in [0, 1], ends included. They are tested without dividing, so the
    // comparisons flip with the sign of d. For (0, 0) to (2, 2) and (0, 2) to (2, 0), d is -8 and
    // alpha and beta are -4, so they cross halfway.
    if (d > 0.0f)
        return alpha >= 0.0f && alpha <= d && beta >= 0.0f && beta <= d;
    return alpha <= 0.0f && alpha >= d && beta <= 0.0f && beta >= d;
}

float Vector2Helpers::DistanceToSegment(const Vector2& start, const Vector2& end, const Vector2& point)
{
    const Vector2 v = MirelEngine::Vector2Subtract(end, start);
    const Vector2 w = MirelEngine::Vector2Subtract(point, start);
    const float lengthSquared = v.Vector2SqrMagnitude();
    // A point-like segment would give 0/0 below.
    if (lengthSquared == 0.0f)
        return w.Vector2Magnitude();
    // Where the point falls along the segment, 0 at start and 1 at end; outside that range the
    // nearer end decides. For (0, 0) to (4, 0) and the point (1, 3), h is 4 / 16 = 0.25, the
    // nearest point (1, 0) and the distance 3.
    const float h = (w.x * v.x + w.y * v.y) / lengthSquared;
    if (h <= 0.0f)
        return w.Vector2Magnitude();
    if (h >= 1.0f)
        return MirelEngine::Vector2Subtract(point, end).Vector2Magnitude();
    const Vector2 nearest = MirelEngine::Vector2Add(start, MirelEngine::Vector2MultiplyScalar(v, h));
    return MirelEngine::Vector2Subtract(point, nearest).Vector2Magnitude();
}

bool Vector2Helpers::InRect(const Vector2& point, const Vector2& min, const Vector2& max)
{
    // The edges count as inside; a min above max on either axis holds no point.
    return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y;
}

Vector2 Vector2Helpers::Sample(Ref<FloatFunction> function, float a, float b)
{
    // Braces evaluate from left to right, so a function with state sees a before b.
    return Vector2{function->Invoke(a), function->Invoke(b)};
}

bool Vector3Helpers::ApproximatelyEqual(const Vector3& a, const Vector3& b)
{
    return MathfApproximately(a.x, b.x) && MathfApproximately(a.y, b.y) && MathfApproximately(a.z, b.z);
}

float Vector3Helpers::MaxAbsComponent(const Vector3& v)
{
    // The sign is dropped before comparing: (-5, 2, 3) gives 5.
    return MirelEngine::MathfMax(std::fabs(v.x), MirelEngine::MathfMax(std::fabs(v.y), std::fabs(v.z)));
}

Vector2 Vector3Helpers::ToVector2(const Vector3& v)
{
    return Vector2{v.x, v.y};
}

Vector3 Vector3Helpers::Project(const Vector3& v, const Vector3& onto)
{
    // As in the plane, onto may have any length but 0.
    return onto * (MirelEngine::Vector3Dot(v, onto) / MirelEngine::Vector3SqrMagnitudeStatic(onto));
}

Vector3 Vector3Helpers::RotateAboutX(const Vector3& v, float degrees)
{
    // With the other two angles at 0, the order in which Euler angles are applied makes no
    // difference.
    return MirelEngine::QuaternionEuler(degrees, 0.0f, 0.0f) * v;
}

Vector3 Vector3Helpers::RotateAboutY(const Vector3& v, float degrees)
{
    return MirelEngine::QuaternionEuler(0.0f, degrees, 0.0f) * v;
}

Vector3 Vector3Helpers::RotateAboutZ(const Vector3& v, float degrees)
{
    return MirelEngine::QuaternionEuler(0.0f, 0.0f, degrees) * v;
}

Vector3 Vector3Helpers::Sample(Ref<FloatFunction> function, float a, float b, float c)
{
    return Vector3{function->Invoke(a), function->Invoke(b), function->Invoke(c)};
}

bool Vector4Helpers::ApproximatelyEqual(const Vector4& a, const Vector4& b)
{
    return MathfApproximately(a.x, b.x) && MathfApproximately(a.y, b.y) && MathfApproximately(a.z, b.z) &&
           MathfApproximately(a.w, b.w);
}

Vector2 Vector4Helpers::ToVector2(const Vector4& v)
{
    return Vector2{v.x, v.y};
}

Vector3 Vector4Helpers::ToVector3(const Vector4& v)
{
    return Vector3{v.x, v.y, v.z};
}

Vector4 Vector4Helpers::Sample(Ref<FloatFunction> function, float a, float b, float c, float d)
{
    // Four calls in the order a, b, c, d, even when some of the inputs are equal.
    return Vector4{function->Invoke(a), function->Invoke(b), function->Invoke(c), function->Invoke(d)};
}

} // namespace Tarnwell
