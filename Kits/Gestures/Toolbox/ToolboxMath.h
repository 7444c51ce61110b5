/*
 * Pure helpers without state that ease the cameras' values from frame to frame. Callers pass delta
 * time multiplied by a speed as the factor, so the clamp matters: a long frame lands on the goal
 * instead of passing it. The angle functions build on one another, while Slerp and AngleAxis work
 * on quaternions alone.
 */
#pragma once

#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cmath>

// The few interpolations and rotations the toolbox components share, as the engine's math
// defines them: factors clamped to 0..1, angles in degrees. Private to this folder.
namespace Kits::Gestures::ToolboxMath
{

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

inline MirelEngine::Vector3 Lerp(MirelEngine::Vector3 from, MirelEngine::Vector3 to, float t)
{
    const float f = std::clamp(t, 0.0f, 1.0f);
    return MirelEngine::Vector3{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
                                from.z + (to.z - from.z) * f};
}

// The shortest way from one angle to another, in -180..180.
inline float DeltaAngle(float from, float to)
{
    // fmod keeps the sign of its first argument, so a negative remainder is raised by a turn
    // first: 350 to 10 gives -340, then 20. The other way, 10 to 350 gives 340, then -20.
    float delta = std::fmod(to - from, 360.0f);
    if (delta < 0.0f)
        delta += 360.0f;
    return delta > 180.0f ? delta - 360.0f : delta;
}

inline float LerpAngle(float from, float to, float t)
{
    return from + DeltaAngle(from, to) * std::clamp(t, 0.0f, 1.0f);
}

// Takes off at most one turn before clamping, so 370 within -20..80 becomes 10. min must not
// exceed max, as std::clamp requires.
inline float ClampAngle(float angle, float min, float max)
{
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    return std::clamp(angle, min, max);
}

inline MirelEngine::Quaternion AngleAxis(float degrees, MirelEngine::Vector3 axis)
{
    // The axis need not be of unit length, since the sine is divided by its length; a near-zero
    // axis has no direction and gives the identity.
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length < 1e-6f)
        return MirelEngine::QuaternionIdentity();
    const float half = degrees * 0.5f * 0.017453292f;
    const float s = std::sin(half) / length;
    return MirelEngine::Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// The spherical interpolation along the shorter arc, normalised.
inline MirelEngine::Quaternion Slerp(MirelEngine::Quaternion a, MirelEngine::Quaternion b, float t)
{
    const float f = std::clamp(t, 0.0f, 1.0f);
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negation are the same rotation; flipping b picks the shorter arc.
    if (dot < 0.0f)
    {
        dot = -dot;
        b = MirelEngine::Quaternion{-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - f;
    float wb = f;
    // Nearly equal rotations keep the linear weights, because the sine would come close to 0 and
    // the division would lose its precision.
    if (dot < 0.9995f)
    {
        const float angle = std::acos(std::min(dot, 1.0f));
        const float sine = std::sin(angle);
        wa = std::sin((1.0f - f) * angle) / sine;
        wb = std::sin(f * angle) / sine;
    }
    MirelEngine::Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    // Linear weights leave the result slightly shorter than 1, so it is scaled back to unit
    // length.
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return MirelEngine::Quaternion{q.x / norm, q.y / norm, q.z / norm, q.w / norm};
}

} // namespace Kits::Gestures::ToolboxMath
