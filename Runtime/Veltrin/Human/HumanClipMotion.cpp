#include "Runtime/Veltrin/Human/HumanClipMotion.h"

#include "Runtime/Veltrin/MuscleClipTransforms.h"

#include <cmath>
#include <utility>

namespace veltrin::animation
{
namespace
{
const float4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);

// x composed with y with scale; the rotation normalised.
xform Compose(const xform& x, const xform& y)
{
    return xformMul(x, y);
}

xform Inverse(const xform& x)
{
    xform r;
    r.s = kUnitScale / x.s;
    r.q = qconj(x.q);
    r.t = r.s * quatMulVec(r.q, -x.t);
    r.t.w = 0.0f;
    return r;
}

float4 PlacePoint(const xform& x, const float4& p)
{
    float4 r = x.t + quatMulVec(x.q, x.s * p);
    r.w = 0.0f;
    return r;
}

// Translation and rotation of x composed with y; x's scale applies to y's translation, the
// result keeps y's scale.
xform PlaceKeepingScale(const xform& x, const xform& y)
{
    xform r;
    r.t = PlacePoint(x, y.t);
    r.q = normalize4(qmul(x.q, y.q));
    r.s = y.s;
    return r;
}

// f moved on by the delta scaled by k: its translation by k times the delta's, its rotation by
// the delta's rotation weighted by k; f's scale stays.
xform AddScaledDelta(const xform& f, const xform& delta, float k)
{
    xform r;
    r.t = f.t + quatMulVec(f.q, f.s * (delta.t * k));
    r.t.w = 0.0f;
    r.q = normalize4(qmul(f.q, quatWeight(delta.q, k)));
    r.s = f.s;
    return r;
}

// The mismatch correction of a body-relative transform by the factor k.
xform CorrectByMismatch(const xform& x, const xform& mismatch, float k)
{
    xform r = x;
    r.t = x.t + quatMulVec(x.q, mismatch.t * k);
    r.t.w = 0.0f;
    r.q = normalize4(qmul(x.q, quatWeight(mismatch.q, k)));
    return r;
}

// Left against right: x negated, the rotation mirrored in the YZ plane.
void MirrorTransform(xform& x)
{
    x.t.x = -x.t.x;
    x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
}

void MirrorTransformWithHalfTurn(xform& x, const float4& halfTurn)
{
    MirrorTransform(x);
    x.q = normalize4(qmul(x.q, halfTurn));
}

// The angle about one axis of a rotation whose vector part over w is a.
float AngleOfRotationAxis(float a)
{
    return 2.0f * std::atan(a);
}

// Speed and angular speed of a foot goal carried by the delta, against the previous foot.
void FootSpeeds(const xform& delta, const xform& goal, const xform& previous, float deltaTime, float& speedT, float& speedQ)
{
    const float4 nowT = delta.t + quatMulVec(delta.q, delta.s * goal.t);
    const float4 nowQ = qmul(delta.q, goal.q);
    const float4 inverse = qconj(previous.q);
    float4 displacement = quatMulVec(inverse, nowT - previous.t) / previous.s;
    displacement.w = 0.0f;
    speedT = std::sqrt(dot4(displacement, displacement)) / deltaTime;
    const float4 r = qmul(inverse, nowQ);
    const float w = r.w == 0.0f ? 0.000001f : r.w;
    const float4 angles(AngleOfRotationAxis(r.x / w), AngleOfRotationAxis(r.y / w), AngleOfRotationAxis(r.z / w), 0.0f);
    speedQ = std::sqrt(dot4(angles, angles)) / deltaTime;
}

float Min3(float a, float b, float c)
{
    const float ab = a < b ? a : b;
    return ab < c ? ab : c;
}
} // namespace

void ComputeHumanRootMotion(const ClipMuscleConstant& constant, const ClipMotionTime& time, const ClipCurveValues& values,
                            MotionOutput& output, HumanPose& pose, ClipSamplingState& state)
{
    // Times of the previous and the current evaluation.
    float previousU, previousCycles, currentU, currentCycles;
    ClipTimeOfNormalizedTime(constant, time, time.previousNormalizedTime, previousU, previousCycles);
    const float currentTime = ClipTimeOfNormalizedTime(constant, time, time.normalizedTime, currentU, currentCycles);

    // The body at the stop, and the pose of the current values.
    const HumanPose& deltaPose = constant.m_DeltaPose;
    const xform stopBody = Compose(constant.m_StartX, Inverse(deltaPose.m_RootX));
    HumanPoseFromCurveValues(constant, values.values, pose);
    const xform previousRoot = output.previousRootX;
    const xform previousLeftFoot = output.previousLeftFootX;
    const xform previousRightFoot = output.previousRightFootX;
    const xform rawCurrentBody = pose.m_RootX;

    const bool motion = HasMotionCurves(constant);
    xform start, stop, previous, current;
    if (motion)
    {
        start = MotionStartTransform(constant);
        stop = MotionStopTransform(constant);
        previous = output.previousMotionX;
        current = SampleMotionTransform(constant, state, currentTime);
    }
    else
    {
        start = constant.m_StartX;
        stop = stopBody;
        previous = previousRoot;
        current = rawCurrentBody;
        for (xform* x : {&start, &stop, &previous, &current})
            x->q = TwistAboutY(x->q);
    }
    const float4 leftStopFoot = PlacePoint(stopBody, Compose(constant.m_LeftFootStartX, Inverse(deltaPose.m_GoalArray[0].m_X)).t);
    const float4 rightStopFoot = PlacePoint(stopBody, Compose(constant.m_RightFootStartX, Inverse(deltaPose.m_GoalArray[1].m_X)).t);

    // The target: at exactly 1 the stop, taken without sampling; else sampled at its own clip time.
    const bool mirrored = constant.m_Mirror != time.mirror;
    float targetTime, targetU, targetCycles;
    xform target, rawTarget;
    float4 leftTargetFoot, rightTargetFoot;
    if (time.targetNormalizedTime == 1.0f)
    {
        targetTime = constant.m_StopTime;
        targetU = 1.0f;
        // The stop of the first cycle: no whole loops to carry it by.
        targetCycles = 0.0f;
        target = stop;
        rawTarget = stopBody;
        leftTargetFoot = leftStopFoot;
        rightTargetFoot = rightStopFoot;
    }
    else
    {
        targetTime = ClipCycleTime(constant.m_LoopTime, time.targetNormalizedTime < 0.0f, time.targetNormalizedTime,
                                   constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset + time.cycleOffset,
                                   time.speed, targetU, targetCycles);
        const xform root = SampleRootTransform(constant, state, targetTime);
        leftTargetFoot = PlacePoint(root, SampleGoalTransform(constant, state, 0, targetTime).t);
        rightTargetFoot = PlacePoint(root, SampleGoalTransform(constant, state, 1, targetTime).t);
        if (motion)
            target = SampleMotionTransform(constant, state, targetTime);
        else
        {
            target = root;
            target.q = TwistAboutY(root.q);
        }
        rawTarget = root;
    }
    int32_t targetGoal = -1;
    xform goalTarget;
    if (time.targetIndex >= 2)
    {
        // A mirrored clip reads the other side's goal.
        targetGoal = mirrored ? ((time.targetIndex - 2) ^ 1) : time.targetIndex - 2;
        goalTarget = SampleGoalTransform(constant, state, targetGoal, targetTime);
    }

    if (!motion)
    {
        if (constant.m_HeightFromFeet)
        {
            auto lowest = [](xform& body, const float4& left, const float4& right) {
                body.t.y = Min3(body.t.y, left.y, right.y);
            };
            lowest(start, PlacePoint(constant.m_StartX, constant.m_LeftFootStartX.t),
                   PlacePoint(constant.m_StartX, constant.m_RightFootStartX.t));
            lowest(stop, leftStopFoot, rightStopFoot);
            lowest(previous, PlacePoint(previousRoot, previousLeftFoot.t), PlacePoint(previousRoot, previousRightFoot.t));
            lowest(current, PlacePoint(rawCurrentBody, pose.m_GoalArray[0].m_X.t),
                   PlacePoint(rawCurrentBody, pose.m_GoalArray[1].m_X.t));
            const float higherFoot = leftTargetFoot.y > rightTargetFoot.y ? leftTargetFoot.y : rightTargetFoot.y;
            target.t.y = target.t.y < higherFoot ? target.t.y : higherFoot;
        }
        xform* const others[] = {&stop, &previous, &current, &target};
        ApplyRootMotionOffsets(constant, start, others, 4);
        output.horizontalMotionWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // The pose's body, the previous root and the raw target seen from the extracted bodies.
    xform newBody = RelativeRigid(current, rawCurrentBody);
    xform previousRootRelative = RelativeRigid(previous, previousRoot);
    xform targetRelative = RelativeRigid(target, rawTarget);

    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // The pose closes the loop by its share of the pose change over the clip.
        HumanPose scaledDelta;
        human::ResetHumanPose(scaledDelta);
        human::WeightHumanPose(scaledDelta, deltaPose, currentU);
        human::AddHumanPose(pose, pose, scaledDelta);
        output.previousLeftFootX = AddScaledDelta(output.previousLeftFootX, deltaPose.m_GoalArray[0].m_X, previousU);
        output.previousRightFootX = AddScaledDelta(output.previousRightFootX, deltaPose.m_GoalArray[1].m_X, previousU);
        if (targetGoal >= 0)
            goalTarget = AddScaledDelta(goalTarget, deltaPose.m_GoalArray[targetGoal].m_X, targetU);
        // A target in a later loop than the current time is carried by the whole loops between.
        const xform loop = RelativeRigid(start, stop);
        target = Compose(target, TransformPower(loop, LoopCountBetween(currentCycles, targetCycles)));
        // The raw and the processed body differ at the start and at the stop; the relative
        // transforms take that mismatch in by their cycle position.
        const xform relativeStart = Compose(Inverse(start), constant.m_StartX);
        const xform relativeStop = Compose(Inverse(stop), stopBody);
        const xform mismatch = RelativeRigid(relativeStop, relativeStart);
        newBody = CorrectByMismatch(newBody, mismatch, currentU);
        previousRootRelative = CorrectByMismatch(previousRootRelative, mismatch, previousU);
        targetRelative = CorrectByMismatch(targetRelative, mismatch, previousU);
    }

    pose.m_RootX = newBody;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = PlaceKeepingScale(newBody, pose.m_GoalArray[g].m_X);
    output.previousLeftFootX = PlaceKeepingScale(previousRootRelative, output.previousLeftFootX);
    output.previousRightFootX = PlaceKeepingScale(previousRootRelative, output.previousRightFootX);

    xform delta = RootMotionDelta(constant, time, start, stop, previous, current, previousCycles, currentCycles);
    ConstrainRootMotionDelta(constant, delta, !motion);

    xform targetFromCurrent = RelativeRigid(current, target);
    if (mirrored)
    {
        human::MirrorHumanPose(pose);
        delta.t.x = -delta.t.x;
        delta.q = float4(delta.q.x, -delta.q.y, -delta.q.z, delta.q.w);
        std::swap(output.previousLeftFootX, output.previousRightFootX);
        const float4 footHalfTurn(0.0f, 1.0f, 0.0f, 0.0f);
        MirrorTransformWithHalfTurn(output.previousLeftFootX, footHalfTurn);
        MirrorTransformWithHalfTurn(output.previousRightFootX, footHalfTurn);
        MirrorTransform(targetFromCurrent);
        MirrorTransform(targetRelative);
        if (targetGoal >= 0)
            MirrorTransformWithHalfTurn(goalTarget, targetGoal < 2 ? footHalfTurn : float4(0.0f, 0.0f, 1.0f, 0.0f));
    }
    xform targetX = targetFromCurrent;
    if (time.targetIndex >= 1)
        targetX = Compose(targetX, targetRelative);
    if (targetGoal >= 0)
        targetX = Compose(targetX, goalTarget);
    targetX.s = kUnitScale;
    output.targetX = targetX;

    output.motionX = current;
    WriteRootMotionVelocities(constant, time, delta, output);

    const float deltaTime = output.deltaTime;
    if (deltaTime == 0.0f)
    {
        output.leftFootSpeedT = output.leftFootSpeedQ = output.rightFootSpeedT = output.rightFootSpeedQ = 0.0f;
        return;
    }
    FootSpeeds(delta, pose.m_GoalArray[0].m_X, output.previousLeftFootX, deltaTime, output.leftFootSpeedT, output.leftFootSpeedQ);
    FootSpeeds(delta, pose.m_GoalArray[1].m_X, output.previousRightFootX, deltaTime, output.rightFootSpeedT,
               output.rightFootSpeedQ);
}
} // namespace veltrin::animation
