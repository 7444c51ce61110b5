/*
 * Converts joint rotations to muscle values and back, using the pre and post rotation, signs,
 * limits and type stored in a node's axes. MusclesToRotation scales muscles to angles, composes a
 * rotation in axes space and moves it to the node's local space; RotationToMuscles runs the same
 * steps backwards, so a change to one must be mirrored in the other. Two further functions work on
 * finished rotations: one turns a bone's x axis onto that of another rotation, the other spreads
 * twist along the limbs.
 */
#include "Runtime/Veltrin/Human/HumanAxes.h"

#include "Runtime/Veltrin/FastMath.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"
#include "Runtime/Veltrin/Human/HumanPose.h"

#include <cmath>

namespace veltrin::human
{
namespace
{
// Just under a quarter turn, which keeps the tangent in HalfAngleTangent off its pole.
constexpr float kHalfAngleLimit = 1.5707954f;
constexpr float kTwoPi = 6.28318531f;

float Lane(const float4& v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// Folds the magnitude into [-pi, pi) and puts the sign back afterwards, because fmod keeps the
// sign of its first argument. An angle of 4 becomes 7.1416 mod 6.2832 - 3.1416 = -2.2832, and -4
// becomes 2.2832.
float WrapAngle(float angle)
{
    const float wrapped = std::fmod(std::fabs(angle) + fastmath::kPi, kTwoPi) - fastmath::kPi;
    return angle < 0.0f ? -wrapped : wrapped;
}

// A quarter turn gives tan(pi/4) = 1. A sign of 0 counts as positive.
float HalfAngleTangent(float angle, float sign)
{
    float half = WrapAngle(angle) * 0.5f;
    half = std::fmin(std::fmax(half, -kHalfAngleLimit), kHalfAngleLimit);
    const float t = fastmath::Tan(half);
    return sign < 0.0f ? -t : t;
}

// Qz(c) * Qy(b) * Qx(a) from the half-angle sines and cosines.
float4 EulerXYZ(float a, float b, float c)
{
    const float sx = fastmath::Sin(a * 0.5f), cx = fastmath::Cos(a * 0.5f);
    const float sy = fastmath::Sin(b * 0.5f), cy = fastmath::Cos(b * 0.5f);
    const float sz = fastmath::Sin(c * 0.5f), cz = fastmath::Cos(c * 0.5f);
    return qmul(float4(0.0f, 0.0f, sz, cz), qmul(float4(0.0f, sy, 0.0f, cy), float4(sx, 0.0f, 0.0f, cx)));
}

float SafeW(float w)
{
    return w == 0.0f ? 0.000001f : w;
}

// Undoes the preQ * a * conj(postQ) that MusclesToRotation applies at its end.
float4 ToAxesSpace(const skeleton::Axes& axes, const float4& q)
{
    return NormalizeRotation(qmul(qmul(qconj(axes.m_PreQ), q), axes.m_PostQ));
}
}

// Null for a node outside the skeleton and for one without axes. The conversions then treat the
// muscles as plain x/w, y/w, z/w of the quaternion, and AlignBoneAxis does nothing.
const skeleton::Axes* GetNodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_Count || skeleton.m_Node.IsNull())
        return nullptr;
    const int32_t index = skeleton.m_Node[node].m_AxesId;
    if (index < 0 || uint32_t(index) >= skeleton.m_AxesCount)
        return nullptr;
    return &skeleton.m_AxesArray[index];
}

float MuscleToAngle(float m, float limitMin, float limitMax)
{
    if (m < 0.0f)
        return limitMin < 0.0f ? m * -limitMin : limitMin == 0.0f ? 0.0f : m;
    return limitMax > 0.0f ? m * limitMax : limitMax == 0.0f ? 0.0f : m;
}

// Inverse of MuscleToAngle, except on a side with limit 0, where the angle is lost and 0 avoids a
// division by zero.
float AngleToMuscle(float angle, float limitMin, float limitMax)
{
    if (angle < 0.0f)
        return limitMin < 0.0f ? angle / -limitMin : limitMin == 0.0f ? 0.0f : angle;
    return limitMax > 0.0f ? angle / limitMax : limitMax == 0.0f ? 0.0f : angle;
}

void MusclesToRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    const skeleton::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        local.m_X[node].q = NormalizeRotation(float4(muscles.x, muscles.y, muscles.z, 1.0f));
        return;
    }
    const skeleton::Limit& limit = axes->m_Limit;
    float4 a;
    if (axes->m_Type == 3)
    {
        // Scaled by the limits as the inverse divides by them, so the two conversions meet; the
        // default limits have the wrong sign and pass the angles through.
        a = EulerXYZ(MuscleToAngle(muscles.x, limit.m_Min.x, limit.m_Max.x),
                     MuscleToAngle(muscles.y, limit.m_Min.y, limit.m_Max.y),
                     MuscleToAngle(muscles.z, limit.m_Min.z, limit.m_Max.z));
    }
    else
    {
        float t[3];
        for (int k = 0; k < 3; ++k)
            t[k] = HalfAngleTangent(MuscleToAngle(Lane(muscles, k), Lane(limit.m_Min, k), Lane(limit.m_Max, k)),
                                    Lane(axes->m_Sgn, k));
        const float tx = t[0], ty = t[1], tz = t[2];
        switch (axes->m_Type)
        {
        // The Hamilton product of the swing (0, ty, tz, 1) and the twist (tx, 0, 0, 1), written
        // out; type 2 is the same product with the factors swapped. Tangents (1, 0.5, 0.25) give
        // (1, 0.75, -0.25, 1).
        case 1:
            a = float4(tx, ty + tx * tz, tz - tx * ty, 1.0f);
            break;
        case 2:
            a = float4(tx, ty - tx * tz, tz + tx * ty, 1.0f);
            break;
        default:
            a = float4(tx, ty, tz, 1.0f);
            break;
        }
    }
    local.m_X[node].q = NormalizeRotation(qmul(qmul(axes->m_PreQ, NormalizeRotation(a)), qconj(axes->m_PostQ)));
}

float4 RotationToMuscles(const Skeleton& skeleton, const float4& q, int32_t node)
{
    const skeleton::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float w = SafeW(q.w);
        return float4(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    const float4 a = ToAxesSpace(*axes, q);
    float angle[3];
    if (axes->m_Type == 3)
    {
        // For the Euler product built by EulerXYZ this is minus the sine of the y angle. Near plus
        // or minus 1 both arguments of the arctangents below shrink to nothing, hence the separate
        // branch.
        float s = 2.0f * (a.x * a.z - a.w * a.y);
        if (s * s < 0.99999595f)
        {
            angle[0] = fastmath::Atan2(2.0f * (a.y * a.z + a.w * a.x), a.w * a.w - a.x * a.x - a.y * a.y + a.z * a.z);
            angle[1] = -fastmath::Asin(s);
            angle[2] = fastmath::Atan2(2.0f * (a.x * a.y + a.w * a.z), a.w * a.w + a.x * a.x - a.y * a.y - a.z * a.z);
        }
        else
        {
            // The swing is within a tenth of a degree of a quarter turn: the rotation left after it
            // is about x alone.
            s = std::fmin(std::fmax(s, -1.0f), 1.0f);
            // At a y angle of +90 degrees only the difference of the x and z angles is defined: 30
            // about x and 10 about z come back as 20 and 0, the same rotation with other muscles.
            angle[0] = 2.0f * fastmath::Atan2(a.x, a.w);
            angle[1] = -fastmath::Asin(s);
            angle[2] = 0.0f;
        }
    }
    else
    {
        // Dividing by w undoes the normalisation and brings back the tangent form; it also makes q
        // and -q give the same muscles.
        const float w = SafeW(a.w);
        const float x = a.x / w, y = a.y / w, z = a.z / w;
        // Solves the type 1 and type 2 products for the swing. For (1, 0.75, -0.25) of type 1, d
        // is 2, y is (0.75 + 0.25) / 2 = 0.5 and z is (-0.25 + 0.75) / 2 = 0.25.
        const float d = 1.0f + x * x;
        float v[3] = {x, y, z};
        if (axes->m_Type == 1)
        {
            v[1] = (y - z * x) / d;
            v[2] = (z + y * x) / d;
        }
        else if (axes->m_Type == 2)
        {
            v[1] = (y + z * x) / d;
            v[2] = (z - y * x) / d;
        }
        for (int k = 0; k < 3; ++k)
            angle[k] = 2.0f * std::atan(Lane(axes->m_Sgn, k) < 0.0f ? -v[k] : v[k]);
    }
    const skeleton::Limit& limit = axes->m_Limit;
    return float4(AngleToMuscle(angle[0], limit.m_Min.x, limit.m_Max.x), AngleToMuscle(angle[1], limit.m_Min.y, limit.m_Max.y),
                  AngleToMuscle(angle[2], limit.m_Min.z, limit.m_Max.z), 0.0f);
}

float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    return RotationToMuscles(skeleton, local.m_X[node].q, node);
}

// Turns b by the shortest arc that brings its bone axis onto that of a; roll about the axis is not
// matched.
void AlignBoneAxis(const Skeleton& skeleton, const float4& a, float4& b, int32_t node)
{
    const skeleton::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 xAxis(1.0f, 0.0f, 0.0f, 0.0f);
    const float4 va = quatMulVec(NormalizeRotation(qmul(a, axes->m_PostQ)), xAxis);
    const float4 vb = quatMulVec(NormalizeRotation(qmul(b, axes->m_PostQ)), xAxis);
    const float lengths = std::sqrt(dot4(va, va) * dot4(vb, vb));
    float4 r = cross3(vb, va);
    // Cross product and dot plus lengths form a quaternion of half the angle between the axes,
    // without trigonometry. Unit axes 90 degrees apart give a sine part of 1 and w = 1, which
    // normalises to 0.7071 each, a 45 degree half angle.
    r.w = dot4(vb, va) + lengths;
    b = NormalizeRotation(qmul(NormalizeRotation(r), b));
}

void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    struct Pair
    {
        int32_t upper, lower;
        float Human::*factor;
    };
    // The pairs of a limb share a bone, such as 15 in (15, 17) and (13, 15), and work on the same
    // pose in turn. The pair farther down the limb comes first; keep that order when editing the
    // table.
    static constexpr Pair kPairs[] = {
        {15, 17, &Human::m_ForeArmTwist}, {13, 15, &Human::m_ArmTwist}, {16, 18, &Human::m_ForeArmTwist},
        {14, 16, &Human::m_ArmTwist},     {3, 5, &Human::m_LegTwist},   {1, 3, &Human::m_UpperLegTwist},
        {4, 6, &Human::m_LegTwist},       {2, 4, &Human::m_UpperLegTwist},
    };
    for (const Pair& pair : kPairs)
        DistributeLimbTwist(human, local, scratch, pair.upper, pair.lower, human.*pair.factor);
}
} // namespace veltrin::human
