/*
 * Carries out vector, quaternion, matrix, bounds and colour-curve arithmetic for scripts, partly
 * by forwarding to the engine's math library and partly with formulas written out here. Inputs are
 * read through pointers or taken as plain floats, and larger results are written through a result
 * pointer. No state is kept here between calls. Several functions give degenerate input a defined
 * answer, such as the identity rotation, instead of failing.
 */
#include "Runtime/Mono/InternalCalls/Math/MathBindings.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/GeometryUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Script memory is read directly as these native types, so padding or an extra member would shift
// every value. The sizes are 3, 4, 16 and 2 x 3 floats of 4 bytes.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(AABB) == 24,
              "scripts pass math values in their plain float layouts");

// Both vectors are input and output: the results replace the caller's values.
void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    OrthoNormalize(a, b);
}

void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis, Quaternionf* result)
{
    const float length = Magnitude(*axis);
    // Written as a negated comparison so that a NaN length also ends in the identity, as does a
    // zero axis, and the division below never sees either.
    if (!(length > 0.000001f))
    {
        *result = Quaternionf::identity();
        return;
    }
    // Degrees to radians, then halved, because a quaternion holds the sine and cosine of half the
    // angle. 90 degrees gives about 0.785, so around z the result is about (0, 0, 0.707, 0.707).
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const Vector3f unit = *axis / length;
    const float s = std::sin(half);
    *result = Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(half));
}

void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    *result = FromToRotation(*from, *to);
}

// Without a valid frame the forward direction alone decides; without a forward direction the
// identity is all there is.
void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards, Quaternionf* result)
{
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(*forward, *upwards, &rotation))
    {
        const float length = Magnitude(*forward);
        if (length > 0.00001f)
        {
            // Turns the z axis onto forward, scaled to unit length first. Upwards plays no part
            // here, so the roll is whatever that turn yields.
            rotation = MatrixToQuaternion(FromToRotationMatrix(Vector3f::zAxis(), *forward / length));
        }
        else
        {
            // The failed call was given this variable's address, so it is set again and not
            // assumed to be untouched.
            rotation = Quaternionf::identity();
            LogMessage("Look rotation viewing vector is zero", 0, "", 0, kLogLog, 0, 0, 0);
        }
    }
    *result = rotation;
}

// Keeps the interpolations between their end points: a t of 1.5 acts as 1 and -0.2 as 0.
float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, Clamp01(t));
}

// Along the shorter arc: b is flipped when it lies in the other hemisphere.
void Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    t = Clamp01(t);
    Quaternionf to = *b;
    // A quaternion and its negation are the same rotation, so the flip changes the path and not
    // the end. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1), blending unflipped would give a zero
    // quaternion at t = 0.5.
    if (Dot(*a, to) < 0.0f)
        to = Quaternionf(-to.x, -to.y, -to.z, -to.w);
    // A straight blend leaves the unit sphere: halfway from (0, 0, 0, 1) to (0, 0, 1, 0) the
    // length is about 0.707. The Normalize below restores it.
    const Quaternionf r(a->x + (to.x - a->x) * t, a->y + (to.y - a->y) * t, a->z + (to.z - a->z) * t,
                        a->w + (to.w - a->w) * t);
    *result = Normalize(r);
}

// The conjugate: scripts use it on unit quaternions, so the length is not divided out.
void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* result)
{
    *result = Conjugate(*q);
}

// Normalised first, so scripts may pass a quaternion that has drifted from unit length. The angles
// are in radians.
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* result)
{
    *result = QuaternionToEuler(NormalizeSafe(*q), kRotationOrderZXY);
}

// Uses the same rotation order as Internal_ToEulerRad; the two must agree or angles would not
// survive the round trip.
void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* radians, Quaternionf* result)
{
    *result = EulerToQuaternion(*radians, kRotationOrderZXY);
}

// A singular matrix inverts to all zeros.
void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // Inverted into a local, so result may be the same address as matrix.
    Matrix4x4f inverse;
    Matrix4x4f::Invert(*matrix, inverse);
    *result = inverse;
}

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                 Matrix4x4f* result)
{
    result->SetTRS(*position, *rotation, *scale);
}

// Faces count as inside.
int32_t Bounds_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float center = bounds->m_Center[axis];
        const float extent = bounds->m_Extent[axis];
        const float p = (*point)[axis];
        // Center 1 and extent 2 cover -1 to 3 on an axis, both included. The negated form also
        // rejects a NaN coordinate, and a negative extent contains no point.
        if (!(center - extent <= p && p <= center + extent))
            return 0;
    }
    return 1;
}

// The sRGB decoding curve: a straight line near 0, then a power curve up to 1, so 0.5 gives about
// 0.214. Above 1 a plain 2.2 power takes over. Negative values stay on the line and keep their
// sign.
float Mathf_GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returns 1 exactly, with no rounding from pow.
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// Runs the curve the other way, 0.214 back to about 0.5, with the exponents 1/2.4 and 1/2.2.
// Negative input gives 0 here, so only values from 0 up survive a round trip.
float Mathf_LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

// Unsigned, so 0 wraps to 0 and values above 2^30 wrap as the bits say.
int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    // Taking 1 off first keeps exact powers as they are: 8 becomes 7, fills to 7 and returns 8,
    // while 5 becomes 4, fills to 7 and also returns 8.
    uint32_t v = uint32_t(value) - 1u;
    // Each step doubles the run of ones below the highest set bit; after shifts of 1, 2, 4, 8 and
    // 16 all 32 bits are covered.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int32_t(v + 1u);
}

float Mathf_PerlinNoise(float x, float y)
{
    // Maps noise from -0.69 to 0.793 onto 0 to 1. Nothing is clamped, so noise beyond those bounds
    // gives a result outside 0 to 1.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}
} // namespace

void RegisterMathBindings()
{
    RegisterInternalCall("MirelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
                         ScriptingNative<&Vector3_INTERNAL_CALL_Internal_OrthoNormalize2>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_AngleAxis", ScriptingNative<&Quaternion_INTERNAL_CALL_AngleAxis>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_FromToRotation",
                         ScriptingNative<&Quaternion_INTERNAL_CALL_FromToRotation>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_LookRotation", ScriptingNative<&Quaternion_INTERNAL_CALL_LookRotation>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_Slerp", ScriptingNative<&Quaternion_INTERNAL_CALL_Slerp>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_Lerp", ScriptingNative<&Quaternion_INTERNAL_CALL_Lerp>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_Inverse", ScriptingNative<&Quaternion_INTERNAL_CALL_Inverse>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                         ScriptingNative<&Quaternion_INTERNAL_CALL_Internal_ToEulerRad>);
    RegisterInternalCall("MirelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                         ScriptingNative<&Quaternion_INTERNAL_CALL_Internal_FromEulerRad>);
    RegisterInternalCall("MirelEngine.Matrix4x4::INTERNAL_CALL_Inverse", ScriptingNative<&Matrix4x4_INTERNAL_CALL_Inverse>);
    RegisterInternalCall("MirelEngine.Matrix4x4::INTERNAL_CALL_TRS", ScriptingNative<&Matrix4x4_INTERNAL_CALL_TRS>);
    RegisterInternalCall("MirelEngine.Bounds::INTERNAL_CALL_Internal_Contains", ScriptingNative<&Bounds_INTERNAL_CALL_Internal_Contains>);
    // These take and return plain numbers and are registered by their own address; the functions
    // above, with math types passed by pointer, go through ScriptingNative.
    RegisterInternalCall("MirelEngine.Mathf::GammaToLinearSpace", &Mathf_GammaToLinearSpace);
    RegisterInternalCall("MirelEngine.Mathf::LinearToGammaSpace", &Mathf_LinearToGammaSpace);
    RegisterInternalCall("MirelEngine.Mathf::NextPowerOfTwo", &Mathf_NextPowerOfTwo);
    RegisterInternalCall("MirelEngine.Mathf::PerlinNoise", &Mathf_PerlinNoise);
}
