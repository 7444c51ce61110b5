/*
 * Runs an animator's frame as four jobs over an AnimatorJobRecords: evaluation, human pose, IK and
 * write, then supplies bone matrices for skinning. The Animator members copy their state into the
 * records, call the free function of the same name and, after evaluation, copy root motion and
 * match state back. The IK and write jobs run when the workspace's ikPass and writePass flags ask
 * for them. The optimized write marks the skeleton pose as ready, and skinning falls back to the
 * default pose until then. Both batch runners wait for their jobs before they return.
 */
#include "Runtime/Animation/AnimatorJobs.h"

#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/Avatar/AvatarEvaluation.h"
#include "Runtime/Veltrin/ClipValues.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <algorithm>
#include <cmath>

using namespace veltrin;

// FillEvaluationConstant casts the map's data to NodeValueIndices, which holds only while one
// entry is exactly three int32_t.
static_assert(sizeof(animation::NodeValueIndices) == 3 * sizeof(int32_t),
              "the binding memory's per-node triples are read as value indices");

namespace
{
// Quaternions are kept as (x, y, z, w), so no rotation is w = 1.
const float4 kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);
const float4 kZero(0.0f, 0.0f, 0.0f, 0.0f);

// Clears the fourth lane so that leftovers in it don't reach later sums and products.
float4 Xyz(const float4& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}

// Multiplying the square by its reciprocal root gives the length: (3, 4, 0) gives 25 * 0.2 = 5.
// Zero is handled apart because its reciprocal root is not finite.
float Length3(const float4& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return squared > 0.0f ? squared * rsqrt(squared) : 0.0f;
}

// Zero vectors stay zero.
float4 Normalize3(const float4& v, float length)
{
    return length > 0.0f ? Xyz(v) * (1.0f / length) : kZero;
}

// A zero quaternion has no direction to keep and becomes the identity, so callers get a usable
// rotation.
float4 NormalizeQuaternion(const float4& q)
{
    const float squared = dot4(q, q);
    return squared > 0.0f ? q * rsqrt(squared) : kIdentityRotation;
}

float4 Rotate(const float4& q, const float4& v)
{
    return quatMulVec(q, v);
}

// A basis as a quaternion by the largest-diagonal rule.
float4 QuaternionFromBasis(const float4& x, const float4& y, const float4& z)
{
    // A quarter turn about z has x = (0, 1, 0), y = (-1, 0, 0), z = (0, 0, 1). The trace is 1, s
    // is about 0.354, and the result is about (0, 0, 0.707, 0.707).
    const float trace = x.x + y.y + z.z;
    float4 q;
    if (trace > 0.0f)
    {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = float4((y.z - z.y) * s, (z.x - x.z) * s, (x.y - y.x) * s, 0.25f / s);
    }
    else if (x.x > y.y && x.x > z.z)
    {
        // With a trace of zero or less, starting from the largest diagonal element keeps the
        // root's argument at 1 or more for an orthonormal basis, so the divisions by s stay well
        // conditioned. The next two branches do the same for y and z.
        const float s = 2.0f * std::sqrt(1.0f + x.x - y.y - z.z);
        q = float4(0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
    }
    else if (y.y > z.z)
    {
        const float s = 2.0f * std::sqrt(1.0f + y.y - x.x - z.z);
        q = float4((y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s);
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + z.z - x.x - y.y);
        q = float4((z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s);
    }
    return NormalizeQuaternion(q);
}

// The inverse of a 3x3 part by its columns, or the identity when it is singular.
void Inverse3(const skeleton::Matrix& m, float4 out[3])
{
    // The cross products of the columns, divided by the determinant, are the rows of the inverse.
    // For a diagonal of 2, 4, 5, r0 is (20, 0, 0), the determinant is 40 and the first entry
    // becomes 0.5.
    const float4 c0 = Xyz(m.m_Col[0]), c1 = Xyz(m.m_Col[1]), c2 = Xyz(m.m_Col[2]);
    const float4 r0 = cross3(c1, c2), r1 = cross3(c2, c0), r2 = cross3(c0, c1);
    const float det = c0.x * r0.x + c0.y * r0.y + c0.z * r0.z;
    // The limit applies to the determinant, which shrinks with the cube of a uniform scale: a
    // scale of 0.005 gives 1.25e-7 and takes the identity.
    if (std::fabs(det) < 1e-6f)
    {
        out[0] = float4(1, 0, 0, 0);
        out[1] = float4(0, 1, 0, 0);
        out[2] = float4(0, 0, 1, 0);
        return;
    }
    const float inv = 1.0f / det;
    // Rows of the inverse are r0, r1, r2; its columns are their components.
    out[0] = float4(r0.x, r1.x, r2.x, 0.0f) * inv;
    out[1] = float4(r0.y, r1.y, r2.y, 0.0f) * inv;
    out[2] = float4(r0.z, r1.z, r2.z, 0.0f) * inv;
}

float4 Apply3(const float4 columns[3], const float4& v)
{
    return columns[0] * v.x + columns[1] * v.y + columns[2] * v.z;
}

// Scales first, then rotates, then translates: each column is a scaled unit axis after rotation. A
// scale of 2 on x with a quarter turn about z gives (0, 2, 0) as the first column.
skeleton::Matrix MatrixOf(const xform& x)
{
    skeleton::Matrix m;
    const float4 q = x.q;
    m.m_Col[0] = Rotate(q, float4(x.s.x, 0.0f, 0.0f, 0.0f));
    m.m_Col[1] = Rotate(q, float4(0.0f, x.s.y, 0.0f, 0.0f));
    m.m_Col[2] = Rotate(q, float4(0.0f, 0.0f, x.s.z, 0.0f));
    m.m_Col[3] = Xyz(x.t);
    return m;
}

// A state id may be any of the three hashes, so a match on one of them is enough.
bool MatchesState(const AnimatorStateInfo& info, int32_t id)
{
    return info.fullPathHash == id || info.pathHash == id || info.nameHash == id;
}

bool HasControllerPlayable(const AnimatorJobRecords& records)
{
    return records.hasController && records.controllerPlayable != nullptr;
}

// When set, this replaces the default way from a component to its records in
// FindAnimatorJobRecords.
AnimatorJobRecordsLookup g_RecordsLookup = nullptr;
} // namespace

void FillEvaluationConstant(AnimationPlayableEvaluationConstant& constant, const BindingEvaluationMemory* bindings,
                            const AnimationSet* set, bool rootMotionCurves, const AvatarConstant* avatar,
                            const AvatarInput* input, bool constantClip)
{
    // Starts from a fresh constant so that the early return for missing bindings leaves no
    // pointers from an earlier fill, just the flags set below.
    constant = AnimationPlayableEvaluationConstant();
    const bool humanoid = avatar != nullptr && AvatarHasHuman(*avatar);
    constant.isHuman = humanoid;
    constant.noSecondPose = input != nullptr && input->noHumanPose;
    constant.constantClip = constantClip;
    // Set for non-humanoids alone, from either a root motion bone in the avatar or root motion
    // curves in the clips.
    constant.hasRootMotion =
        !humanoid && ((avatar != nullptr && avatar->m_RootMotionBoneIndex != -1) || rootMotionCurves);
    if (bindings == nullptr)
        return;
    constant.valuesConstant = bindings->values;
    constant.defaultValues = bindings->defaults;
    constant.avatarConstant = avatar;
    // This points into skeletonMap's own storage, so it holds until that vector is resized or
    // destroyed. An empty map becomes null, which WriteOptimized tests for.
    constant.skeletonNodeValueIndices =
        bindings->skeletonMap.empty() ? nullptr
                                      : reinterpret_cast<const animation::NodeValueIndices*>(bindings->skeletonMap.data());
    if (set != nullptr)
    {
        constant.clips = set->clips;
        constant.clipCount = set->clipCount;
        constant.gravityWeightIndex = set->gravityWeightIndex;
        // A negative stride becomes 0 before the cast; -1 would otherwise turn into 4294967295.
        constant.objectReferenceStride = uint32_t(std::max(set->objectReferenceStride, 0));
    }
}

// Evaluates the playables, then derives root motion from the motion output and moves the avatar by
// it. It needs the avatar, input, memory, workspace and output, and returns with zero motion when
// one of them is null.
void EvaluationJob(AnimatorJobRecords& records)
{
    // Reset before the null check so that a skipped frame reports no movement. The pivot and
    // target fields are not reset and keep their last values unless the humanoid branch below
    // writes them.
    AnimatorRootMotion& motion = records.rootMotion;
    motion.deltaPosition = kZero;
    motion.velocity = kZero;
    motion.angularVelocity = kZero;
    motion.deltaRotation = kIdentityRotation;
    if (records.avatar == nullptr || records.input == nullptr || records.memory == nullptr ||
        records.workspace == nullptr || records.output == nullptr)
        return;
    const AvatarConstant& avatar = *records.avatar;
    AvatarInput& input = *records.input;
    AvatarMemory& memory = *records.memory;
    AvatarOutput& output = *records.output;

    input.ikOnFeet = HasControllerPlayable(records) && records.controllerPlayable->GetControllerWorkspace() != nullptr &&
                     records.controllerPlayable->GetControllerWorkspace()->m_IKOnFeet;

    // The controller's playable takes precedence as the root, and the current playable is used
    // when there is none.
    AnimationPlayable* root = records.controllerPlayable != nullptr ? records.controllerPlayable : records.currentPlayable;
    const AnimationPlayableEvaluationConstant& constant = records.constant;
    if (root != nullptr && output.values != nullptr)
    {
        const AnimationPlayableEvaluationInput frameInput = AvatarEvaluationInput(input);
        PoseOutput frame = AvatarEvaluationOutput(output, input);
        VisitControllerPlayables(root, constant);
        root->BeginEvaluation(constant, nullptr);
        PrepareEvaluationOutput(constant, frameInput, frame);
        root->Evaluate(constant, frameInput, frame);
        FinishEvaluationOutput(constant, frameInput, frame);
    }
    EvaluateFeetPivot(avatar, input, memory, *records.workspace, output);

    const bool humanoid = AvatarHasHuman(avatar);
    const bool rootBone = avatar.m_RootMotionBoneIndex != -1 || records.rootMotionCurves;
    // Orientation and scale are taken before ApplyRootMotionToAvatar gets the memory, so the
    // deltas are expressed in the frame's starting orientation. Avatar bindings that are not
    // initialized count as unrotated.
    const float4 q = records.avatarBindingsInitialized ? NormalizeQuaternion(memory.m_AvatarX.q) : kIdentityRotation;
    const float4 s = Xyz(memory.m_AvatarX.s);
    MotionOutput* out = output.motionOutput;
    if (out != nullptr && (humanoid || rootBone))
    {
        const float h = humanoid ? avatar.m_Human->m_Scale : 1.0f;
        if (humanoid)
        {
            // The target is brought to human scale in place, once. ApplyTargetMatching and the
            // target position below use it without multiplying by h again.
            out->targetX.t = out->targetX.t * h;
            ApplyTargetMatching(records);
        }
        // Matching rewrites the motion, so the deltas are read after it. A delta of 0.5 with an
        // avatar scale of 2 and a human scale of 1.1 moves 1.1 units.
        motion.deltaPosition = Xyz(Rotate(q, MotionDeltaPosition(*out) * s * h));
        // Unlike the velocities, the delta rotation is not turned by q and stays relative to the
        // avatar.
        motion.deltaRotation = NormalizeQuaternion(MotionDeltaRotation(*out));
        motion.velocity = Xyz(Rotate(q, out->velocity * s * h));
        motion.angularVelocity = Xyz(Rotate(q, out->angularVelocity));
    }
    if (humanoid || rootBone)
        ApplyRootMotionToAvatar(avatar, input, output, memory, *records.workspace);
    if (humanoid && out != nullptr)
    {
        // Read after the root motion call, so pivot and target are placed by the transform it
        // leaves behind. The pivot still needs h here, while targetX.t already has it.
        const xform& x = memory.m_AvatarX;
        const float h = avatar.m_Human->m_Scale;
        motion.pivotPosition = Xyz(x.t + Rotate(x.q, x.s * memory.m_Pivot * h));
        motion.targetPosition = Xyz(x.t + Rotate(x.q, x.s * out->targetX.t));
        motion.targetRotation = NormalizeQuaternion(qmul(x.q, out->targetX.q));
    }

    // This frame's events, unless the main thread is delivering them.
    if (records.currentPlayable != nullptr && records.pendingEvents != nullptr && !records.firingEvents)
        records.currentPlayable->CollectClipEventInfos(*records.pendingEvents, 1.0f);
}

// Bends this frame's motion so that the chosen target reaches the match position and rotation by
// the target time. EvaluationJob calls it for humanoids with a motion output, after its own null
// checks, and the unchecked uses of avatar, input, memory and human here depend on that.
void ApplyTargetMatching(AnimatorJobRecords& records)
{
    AnimatorMatchTarget& match = records.matchTarget;
    const AvatarConstant& avatar = *records.avatar;
    AvatarOutput& output = *records.output;
    AnimatorControllerPlayable* controller = HasControllerPlayable(records) ? records.controllerPlayable : nullptr;

    bool outOfState = false;
    // A negative start time means that no match is pending. A pending match whose state is no
    // longer current on layer 0, or is in transition, counts as out of state and is completed in
    // one step below.
    if (match.startTime >= 0.0f)
    {
        bool inMatchState = false;
        AnimatorStateInfo current;
        if (controller != nullptr && controller->GetLayerCount() > 0 && controller->ValidateLayerIndex(0) &&
            controller->GetAnimatorStateInfo(0, 0, current))
            inMatchState = MatchesState(current, match.stateID);
        outOfState = (controller != nullptr && controller->IsInTransition(0)) || !inMatchState;
    }
    if (!records.avatarBindingsInitialized || records.propertyBindings == nullptr || match.startTime < 0.0f ||
        output.motionOutput == nullptr)
        return;
    MotionOutput& motion = *output.motionOutput;
    const xform& x = records.memory->m_AvatarX;
    const xform d = MotionDeltaTransform(motion);
    const float h = avatar.m_Human->m_Scale;

    // Without a controller layer the time stays 0 and the length 1, so a match starting later than
    // 0 doesn't begin.
    float n = 0.0f, length = 1.0f;
    if (controller != nullptr && controller->GetLayerCount() > 0)
    {
        AnimatorStateInfo info;
        controller->GetAnimatorStateInfo(0, 0, info);
        n = info.normalizedTime;
        length = info.length;
    }
    if (n < match.startTime)
        return;

    // Where the avatar would stand after this frame's unmodified delta; the error is measured from
    // there.
    const float4 p = Xyz(x.t + Rotate(x.q, x.s * d.t * h));
    const float4 qPrime = NormalizeQuaternion(qmul(x.q, d.q));
    const float4 sPrime = x.s * d.s;
    const float e = records.input->targetTime;
    const float remaining = std::max(e - n, 0.0f);
    // The share of the remaining error to take this frame. At time 0.6 with an end of 0.8, a 0.02
    // s step in a 1 s state gives 0.02 / 0.2 = 0.1. At or past the end it is 1, which also avoids
    // a division by zero.
    const float c = remaining == 0.0f ? 1.0f : records.input->deltaTime / length / remaining;
    const int32_t k = records.input->targetIndex;

    xform target;
    float b;
    if (outOfState)
    {
        // The state is gone, so the whole error is taken now, against the current pose: index 1 is
        // the pose's root and 2 to 5 are goals 0 to 3. Without a pose, or for another index, the
        // motion's own target serves.
        b = 1.0f;
        const HumanPose* pose = output.humanPose;
        if (k == 0)
            target = xform();
        else if (k == 1 && pose != nullptr)
            target = pose->m_RootX;
        else if (k >= 2 && k <= 5 && pose != nullptr)
            target = pose->m_GoalArray[size_t(k - 2)].m_X;
        else
            target = motion.targetX;
    }
    else
    {
        // Close to the end the share can pass 1: with 0.01 left, the same step gives 2, and the
        // clamp prevents overshooting.
        b = std::clamp(c, 0.0f, 1.0f);
        target = motion.targetX;
    }
    if (k >= 2 && k <= 5)
        target.q = NormalizeQuaternion(qmul(target.q, human::GetGoalRotationOffset(k - 2)));

    // Turns the match position into the predicted avatar's space by undoing translation, rotation
    // and scale, then subtracts the target. The divisor's fourth lane is 1 so that it divides
    // nothing by zero.
    const float4 error = Xyz(Rotate(qconj(qPrime), match.position - p) / float4(sPrime.x, sPrime.y, sPrime.z, 1.0f)) -
                         Xyz(target.t);
    // The weights act per axis in the predicted avatar's space, not along world axes.
    const float4 weight = float4(match.positionWeight.x, match.positionWeight.y, match.positionWeight.z, 0.0f) * b;
    // Dividing by h cancels the multiplication EvaluationJob applies to the delta. An error of 0.2
    // with h = 2, a share of 0.1 and full weight gives 0.01, which becomes 0.02 again, a tenth of
    // the error.
    const float4 correction = error * (1.0f / h) * weight;

    float4 r = qmul(NormalizeQuaternion(qmul(qconj(qPrime), match.rotation)), qconj(target.q));
    // q and -q are the same rotation. The one nearer the identity makes the blend below take the
    // shorter way.
    if (r.w < 0.0f)
        r = -r;
    // Blends from no correction to the full one by share and weight; normalizing makes the sum a
    // rotation again.
    const float4 w = NormalizeQuaternion(kIdentityRotation + (r - kIdentityRotation) * (b * match.rotationWeight));

    xform corrected;
    // The correction was found in the space after the delta, so it is scaled and rotated by the
    // delta before it is added.
    corrected.t = Xyz(d.t + Rotate(d.q, correction * d.s));
    corrected.q = NormalizeQuaternion(qmul(d.q, w));
    corrected.s = d.s;
    SetVelocitiesFromDeltaTransform(motion, corrected);
    // A full step ends the match. Animator::EvaluationJob copies these two values back, which
    // keeps the next sync from starting it again.
    if (b >= 1.0f)
    {
        match.startTime = -1.0f;
        match.stateID = -1;
    }
}

void HumanPoseJob(AnimatorJobRecords& records)
{
    if (records.avatar == nullptr || records.input == nullptr || records.output == nullptr)
        return;
    const animation::ControllerConstant* controller =
        HasControllerPlayable(records) ? records.controllerPlayable->GetControllerConstant() : nullptr;
    // The goals are kept when there is no human pose, no controller constant or exactly one layer.
    // With two layers and a human pose the flag is false.
    const bool keepGoals = records.input->noHumanPose || controller == nullptr || controller->m_LayerCount == 1;
    HumanPoseToSkeletonPass(*records.avatar, *records.input, *records.output, *records.memory, *records.workspace,
                            keepGoals);
}

// Does nothing unless the workspace asks for an IK pass; the other pointers are used without a
// check once it does.
void IKJob(AnimatorJobRecords& records)
{
    if (records.workspace == nullptr || !records.workspace->ikPass)
        return;
    EvaluateIKPass(*records.avatar, *records.input, *records.output, *records.memory, *records.workspace,
                   records.workspace->hintsFromSkeleton);
    // Has to follow the solve, so that the avatar skeleton the write job reads carries the IK
    // result.
    WriteHumanToAvatarSkeleton(*records.avatar, *records.input, *records.output, *records.memory, *records.workspace);
}

namespace
{
// The humanoid skeleton goes out first and the bound transform values second, each only if its
// bindings and its output exist.
void WriteHierarchy(AnimatorJobRecords& records)
{
    AvatarOutput& output = *records.output;
    if (AvatarHasHuman(*records.avatar) && records.transformBindings != nullptr && output.skeletonPose != nullptr)
        WriteSkeletonPoseToTransforms(*records.transformBindings, *output.skeletonPose, 1);
    if (records.propertyBindings != nullptr && output.values != nullptr)
        WriteBoundTransforms(*records.propertyBindings, *output.values, records.ownTransform);
}

// Writes the pose as matrices for animators without a transform hierarchy. Local matrices are
// built per node, turned into global ones in place, and the exposed transforms are then set
// relative to the root node.
void WriteOptimized(AnimatorJobRecords& records)
{
    const AvatarConstant& avatar = *records.avatar;
    AvatarOutput& output = *records.output;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    SkeletonMatrixPose* pose = output.skeletonMatrixPose;
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || pose->m_Count < skeleton->m_Count)
        return;
    const uint32_t n = skeleton->m_Count;
    const bool humanoid = AvatarHasHuman(avatar);
    const SkeletonPose* defaults = avatar.m_DefaultPose.Get();
    const ValueArray* values = output.values;
    const animation::NodeValueIndices* indices = records.constant.skeletonNodeValueIndices;
    // Node 0 is left out because it is the root, which is set after the loop for non-humanoids.
    for (uint32_t i = 1; i < n; ++i)
    {
        // Nodes mapped to the human skeleton keep the matrix already in the pose; default or
        // generic values would overwrite it.
        if (humanoid && avatar.m_HumanSkeletonIndexArray.Get() != nullptr && avatar.m_HumanSkeletonIndexArray[i] != -1)
            continue;
        // Starts from the default pose and replaces each channel on its own, so a node with just
        // an animated rotation keeps its default position and scale. An index beyond the value
        // array also leaves the default.
        xform local = defaults != nullptr && i < defaults->m_Count ? defaults->m_X[i] : xform();
        if (indices != nullptr && values != nullptr)
        {
            const animation::NodeValueIndices& node = indices[i];
            if (node.positionIndex != animation::NodeValueIndices::kNoValue && node.positionIndex < values->m_PositionCount)
                local.t = values->m_PositionValues[node.positionIndex];
            if (node.rotationIndex != animation::NodeValueIndices::kNoValue &&
                node.rotationIndex < values->m_QuaternionCount)
                local.q = values->m_QuaternionValues[node.rotationIndex];
            if (node.scaleIndex != animation::NodeValueIndices::kNoValue && node.scaleIndex < values->m_ScaleCount)
                local.s = values->m_ScaleValues[node.scaleIndex];
        }
        pose->m_M[i] = MatrixOf(local);
    }
    if (!humanoid)
        pose->m_M[0] = MatrixOf(records.memory->m_AvatarX);
    // Input and output are the same pose: local before this call, global after it. Everything
    // below depends on global matrices.
    LocalToGlobalMatrixPose(*skeleton, *pose, *pose);

    if (records.transformBindings != nullptr)
    {
        const skeleton::Matrix& rootMatrix = pose->m_M[0];
        float4 inverse[3];
        Inverse3(rootMatrix, inverse);
        const std::vector<ExposedTransform>& exposed = records.transformBindings->exposed;
        for (size_t e = 0; e < exposed.size(); ++e)
        {
            const ExposedTransform& entry = exposed[e];
            // The skin index wins, and the name index is used when that is negative. An entry with
            // neither is skipped.
            const int32_t node = entry.skinIndex >= 0 ? entry.skinIndex : entry.nameIndex;
            if (entry.transform == nullptr || node < 0 || uint32_t(node) >= n)
                continue;
            const skeleton::Matrix& m = pose->m_M[node];
            const float4 xAxis = Apply3(inverse, m.m_Col[0]);
            const float4 yAxis = Apply3(inverse, m.m_Col[1]);
            const float4 zAxis = Apply3(inverse, m.m_Col[2]);
            // The root's translation is subtracted before its inverse is applied, which gives the
            // position in the root's space.
            const float4 position = Apply3(inverse, Xyz(m.m_Col[3] - rootMatrix.m_Col[3]));
            float4 xHat(1, 0, 0, 0), yHat(0, 1, 0, 0);
            const float xLength = Length3(xAxis);
            if (xLength > 1e-6f)
            {
                const float4 xUnit = Normalize3(xAxis, xLength);
                // Removes the part of y that lies along x, so the axes form a rotation even under
                // shear. For x = (2, 0, 0) and y = (1, 3, 0) the rest is (0, 3, 0). If either
                // length is almost zero, both axes stay at their defaults.
                const float4 rest = yAxis - xUnit * (xUnit.x * yAxis.x + xUnit.y * yAxis.y + xUnit.z * yAxis.z);
                const float restLength = Length3(rest);
                if (restLength > 1e-6f)
                {
                    xHat = xUnit;
                    yHat = Normalize3(rest, restLength);
                }
            }
            // Taking z from the cross product keeps the basis right-handed, as a quaternion needs.
            // A mirrored node shows up as a negative scale on z instead.
            const float4 zHat = cross3(xHat, yHat);
            Transform& transform = *entry.transform;
            // The setters are silent so that position, rotation and scale are reported together by
            // RaisePendingChanges.
            transform.SetLocalPositionSilently(Vector3f(position.x, position.y, position.z));
            const float4 rotation = QuaternionFromBasis(xHat, yHat, zHat);
            transform.SetLocalRotationSilently(Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w));
            uint8_t changes = kPositionChanged | kRotationChanged;
            // The flags are looked up by the entry's place in the exposed list, so both lists have
            // to keep the same order.
            const bool wantsScale = records.propertyBindings != nullptr &&
                                    e < records.propertyBindings->exposedScaleFlags.size() &&
                                    records.propertyBindings->exposedScaleFlags[e] != 0;
            if (wantsScale)
            {
                // Each scale is the node's axis projected onto the unit axis, which keeps the
                // sign. The sheared example above gives 2 for x and 3 for y.
                transform.SetLocalScaleSilently(Vector3f(xHat.x * xAxis.x + xHat.y * xAxis.y + xHat.z * xAxis.z,
                                                         yHat.x * yAxis.x + yHat.y * yAxis.y + yHat.z * yAxis.z,
                                                         zHat.x * zAxis.x + zHat.y * zAxis.y + zHat.z * zAxis.z));
                transform.UpdateTransformType();
                changes |= kScaleChanged;
            }
            transform.RaisePendingChanges(changes);
        }
    }
    // From here on GetSkeletonPoseForSkinning hands out this pose in place of a default one.
    records.memory->m_SkeletonPoseOutputReady = true;
}
} // namespace

void WriteJob(AnimatorJobRecords& records)
{
    if (records.workspace == nullptr || !records.workspace->writePass)
        return;
    // The request is used up before the other pointers are checked, so a write that can't be done
    // is dropped and not retried.
    records.workspace->writePass = false;
    if (records.avatar == nullptr || records.output == nullptr || records.memory == nullptr)
        return;
    if (records.hasTransformHierarchy)
        WriteHierarchy(records);
    else
        WriteOptimized(records);
}

namespace
{
// Animators a job takes at the least: one animator's pass costs about as much as handing a job to
// a worker and taking it back, so jobs of one animator each keep the workers busy with the queue
// (AnimatorJobBenchmarks). A list shorter than two slices runs on the calling thread.
constexpr uint32_t kMinAnimatorsPerJob = 16;

// What the jobs of one run share. It lives on RunAnimatorJobs' stack and the jobs only read it.
struct JobList
{
    AnimatorJobRecords* const* animators;
    AnimatorJobKind kind;
};

void RunOne(AnimatorJobRecords& records, AnimatorJobKind kind)
{
    switch (kind)
    {
    case kAnimatorEvaluationJob:
        EvaluationJob(records);
        break;
    case kAnimatorHumanPoseJob:
        HumanPoseJob(records);
        break;
    case kAnimatorIKJob:
        IKJob(records);
        break;
    case kAnimatorWriteJob:
        WriteJob(records);
        break;
    }
}

void RunListed(void* userData, uint32_t index)
{
    const JobList& list = *static_cast<const JobList*>(userData);
    RunOne(*list.animators[index], list.kind);
}
} // namespace

// Runs one kind of job over the list and returns when all of it is done. An animator should be
// listed once, since two entries could work on the same records at the same time.
void RunAnimatorJobs(AnimatorJobRecords* const* animators, uint32_t count, AnimatorJobKind kind)
{
    JobList list{animators, kind};
    SlicedForEach sliced;
    JobGroupHandle group;
    ScheduleSlicedForEach(group, sliced, &RunListed, &list, count, kMinAnimatorsPerJob, kJobScheduleImmediate);
    // No group means that nothing is left to wait for: a list below two slices, 31 animators or
    // fewer, has already run on this thread.
    if (group.group == nullptr)
        return;
    // Each animator's fence carries the group while it runs, so that code needing one animator can
    // wait for it.
    for (uint32_t i = 0; i < count; ++i)
        animators[i]->fence.handle = group;
    // The jobs use list and sliced on this stack frame, so the wait has to come before the return.
    SyncJobGroup(group);
    for (uint32_t i = 0; i < count; ++i)
        animators[i]->fence.handle.Clear();
}

// Returns the animator's own pose, or a newly made default pose that is also stored in temporary.
// The caller passes temporary to ReleaseSkinningPose when done; the result can be null.
const SkeletonMatrixPose* GetSkeletonPoseForSkinning(const AnimatorJobRecords& records, SkeletonMatrixPose*& temporary)
{
    temporary = nullptr;
    if (records.output == nullptr || records.avatar == nullptr || records.memory == nullptr)
        return nullptr;
    SkeletonMatrixPose* kept = records.output->skeletonMatrixPose;
    // With no kept pose this returns null. A kept pose is used once WriteOptimized has marked it
    // as ready.
    if (kept == nullptr || records.memory->m_SkeletonPoseOutputReady)
        return kept;
    const Skeleton* skeleton = records.avatar->m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = records.avatar->m_DefaultPose.Get();
    if (skeleton == nullptr || defaults == nullptr || defaults->m_Count < skeleton->m_Count || skeleton->m_Count == 0)
        return nullptr;
    memory::VeltrinAllocator allocator(kMemTempAlloc);
    temporary = skeleton::CreateSkeletonMatrixPose(skeleton->m_Count, allocator);
    if (temporary == nullptr)
        return nullptr;
    // The default pose is local: the root is replaced by the avatar's transform first, and the
    // conversion to global then carries it to the other nodes.
    skeleton::PoseToMatrixPose(*defaults, *temporary);
    temporary->m_M[0] = MatrixOf(records.memory->m_AvatarX);
    LocalToGlobalMatrixPose(*skeleton, *temporary, *temporary);
    return temporary;
}

// Uses the memory label the temporary pose was created with. Callers also come here with null,
// when no temporary was made.
void ReleaseSkinningPose(SkeletonMatrixPose* temporary)
{
    memory::VeltrinAllocator allocator(kMemTempAlloc);
    skeleton::DestroySkeletonMatrixPose(temporary, allocator);
}

namespace
{
// Columns in the output's layout, the bottom row set to (0, 0, 0, 1).
void StoreAffine(Matrix4x4f& out, const float4& c0, const float4& c1, const float4& c2, const float4& t)
{
    // Each column takes four consecutive floats, so the y of the translation is element 3 * 4 + 1
    // = 13.
    const float4* columns[4] = {&c0, &c1, &c2, &t};
    for (int c = 0; c < 4; ++c)
    {
        out.m_Data[c * 4 + 0] = columns[c]->x;
        out.m_Data[c * 4 + 1] = columns[c]->y;
        out.m_Data[c * 4 + 2] = columns[c]->z;
        out.m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}

// Leaves out the bottom row, so the matrix is treated as affine and its translation has to be
// added separately.
float4 Column(const Matrix4x4f& m, int c)
{
    return float4(m.m_Data[c * 4 + 0], m.m_Data[c * 4 + 1], m.m_Data[c * 4 + 2], 0.0f);
}
} // namespace

// Fills job.count matrices, either as plain global node matrices or as root-relative ones combined
// with the bind poses. Each way out releases the temporary pose.
void ComputeBoneMatricesFromPose(const SkinMatrixJobData& job, const AnimatorJobRecords* records)
{
    SkeletonMatrixPose* temporary = nullptr;
    const SkeletonMatrixPose* pose = records != nullptr ? GetSkeletonPoseForSkinning(*records, temporary) : nullptr;
    const int32_t count = std::max(job.count, 0);
    // Without a pose each output still gets the identity, so the caller doesn't read unset
    // matrices.
    if (pose == nullptr)
    {
        LogMessage("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        for (int32_t i = 0; i < count; ++i)
            job.outMatrices[i] = Matrix4x4f::Identity();
        ReleaseSkinningPose(temporary);
        return;
    }
    const uint32_t nodes = pose->m_Count;
    // An index beyond the pose reads the shared fallback matrix and not memory past the end.
    auto node = [&](uint32_t index) -> const skeleton::Matrix& {
        static const skeleton::Matrix kIdentity;
        return index < nodes ? pose->m_M[index] : kIdentity;
    };
    // World space output takes the nodes as they are: neither the root nor the bind poses take
    // part.
    if (job.worldSpace)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const skeleton::Matrix& g = node(job.skeletonIndices[i]);
            StoreAffine(job.outMatrices[i], g.m_Col[0], g.m_Col[1], g.m_Col[2], g.m_Col[3]);
        }
        ReleaseSkinningPose(temporary);
        return;
    }

    // The root's rotation and translation inverted, its scale and shear left out.
    const skeleton::Matrix& root = node(job.rootIndex);
    const float4 c0 = Xyz(root.m_Col[0]), c1 = Xyz(root.m_Col[1]), c2 = Xyz(root.m_Col[2]);
    const float4 r0 = cross3(c1, c2), r1 = cross3(c2, c0), r2 = cross3(c0, c1);
    const float det = c0.x * r0.x + c0.y * r0.y + c0.z * r0.z;
    float4 a(1, 0, 0, 0), b(0, 1, 0, 0);
    if (std::fabs(det) >= 1e-6f)
    {
        a = float4(r0.x, r1.x, r2.x, 0.0f) * (1.0f / det);
        b = float4(r0.y, r1.y, r2.y, 0.0f) * (1.0f / det);
    }
    const float4 bOrtho = b - a * (a.x * b.x + a.y * b.y + a.z * b.z);
    const float aLength = Length3(a), bLength = Length3(bOrtho);
    float4 xAxis(1, 0, 0, 0), yAxis(0, 1, 0, 0);
    // If either axis has almost no length, both stay at the defaults, so no division by a tiny
    // length occurs.
    if (aLength > 1e-6f && bLength > 1e-6f)
    {
        xAxis = a * (1.0f / aLength);
        yAxis = bOrtho * (1.0f / bLength);
    }
    const float4 zAxis = cross3(xAxis, yAxis);
    const float4 t = Xyz(root.m_Col[3]);
    const float4 inverse[3] = {xAxis, yAxis, zAxis};
    // Rotating (p - t) equals rotating p and adding this constant. With an unrotated root at (0,
    // 1, 0) it is (0, -1, 0), and a node at (0, 3, 0) lands at (0, 2, 0).
    const float4 translation = -Apply3(inverse, t);

    const dynamic_array<Matrix4x4f>* bindPoses = job.meshData != nullptr ? &job.meshData->bindPoses : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const skeleton::Matrix& g = node(job.skeletonIndices[i]);
        float4 m0 = Apply3(inverse, g.m_Col[0]), m1 = Apply3(inverse, g.m_Col[1]), m2 = Apply3(inverse, g.m_Col[2]);
        float4 mt = Apply3(inverse, Xyz(g.m_Col[3])) + translation;
        // Bones past the end of the bind pose list, or a job without mesh data, keep the plain
        // root-relative matrix.
        if (bindPoses != nullptr && size_t(i) < bindPoses->size())
        {
            const Matrix4x4f& bind = (*bindPoses)[size_t(i)];
            // A copy of the node's columns, since each bind column needs all three before they are
            // replaced. The product applies the bind pose first, then the node, then the root's
            // inverse.
            const float4 m[3] = {m0, m1, m2};
            const float4 b0 = Apply3(m, Column(bind, 0)), b1 = Apply3(m, Column(bind, 1)), b2 = Apply3(m, Column(bind, 2));
            mt = Apply3(m, Column(bind, 3)) + mt;
            m0 = b0;
            m1 = b1;
            m2 = b2;
        }
        StoreAffine(job.outMatrices[i], m0, m1, m2, mt);
    }
    ReleaseSkinningPose(temporary);
}

void SetAnimatorJobRecordsLookup(AnimatorJobRecordsLookup lookup)
{
    g_RecordsLookup = lookup;
}

// An installed lookup decides alone. Otherwise a component that isn't an Animator gives null, and
// for an Animator GetJobRecords may prepare it first.
AnimatorJobRecords* FindAnimatorJobRecords(Component& animator)
{
    if (g_RecordsLookup != nullptr)
        return g_RecordsLookup(animator);
    return IsDerivedFrom(animator, Animator::kClassID) ? &static_cast<Animator&>(animator).GetJobRecords() : nullptr;
}

// --- the animator's side ---

namespace
{
float4 ToFloat4(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}
float4 ToFloat4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}
Vector3f ToVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
} // namespace

// Refills the constant from the current bindings. Without generic bindings the memory is null and
// just the flags are set.
void Animator::FillEvaluationConstant()
{
    const ControllerBindings& c = m_ControllerBindings;
    const BindingEvaluationMemory* memory = c.generic != nullptr ? c.generic->memory : nullptr;
    const bool rootCurves = c.setBindings != nullptr && HasRootMotionCurves(*c.setBindings->animationSet);
    ::FillEvaluationConstant(m_EvaluationConstant, memory, c.animationSet, rootCurves, m_AvatarBindings.constant,
                             m_AvatarBindings.input, c.generic != nullptr && c.generic->constantsSkipped);
    // What the jobs may not look up themselves.
    GameObject* gameObject = GetGameObjectPtr();
    m_JobRecords.ownTransform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    m_JobRecords.avatarAsset = DereferenceInstanceID(m_Avatar.GetInstanceID());
    // Comes last because the sync copies the constant that was just filled into the records.
    SyncJobRecords();
}

// Copies the animator's state one way, into the records. It runs before each job, so changes made
// to the records alone are lost unless they are copied back. The own transform and the avatar
// asset are not refreshed here.
void Animator::SyncJobRecords()
{
    AnimatorJobRecords& r = m_JobRecords;
    r.avatar = m_AvatarBindings.constant;
    r.input = m_AvatarBindings.input;
    r.memory = m_AvatarBindings.memory;
    r.workspace = m_AvatarBindings.workspace;
    r.output = m_AvatarBindings.output;
    r.constant = m_EvaluationConstant;
    // Tests the id alone, so no object is looked up on a job's thread.
    r.hasController = m_Controller.GetInstanceID() != 0;
    r.controllerPlayable = m_ControllerPlayable;
    r.currentPlayable = m_CurrentPlayable;
    r.propertyBindings = m_ControllerBindings.generic;
    r.transformBindings = m_AvatarBindings.skeleton;
    r.avatarBindingsInitialized = m_AvatarBindings.initialized;
    r.hasTransformHierarchy = m_HasTransformHierarchy;
    r.rootMotionCurves =
        m_ControllerBindings.setBindings != nullptr && HasRootMotionCurves(*m_ControllerBindings.setBindings->animationSet);
    // While the animation event pass is active, the evaluation job leaves the pending list alone.
    r.firingEvents = (m_ActivePasses & kPassAnimationEvents) != 0;
    // A pointer and not a copy: events collected by the job land directly in the animator's list.
    r.pendingEvents = &m_PendingEvents;
    r.matchTarget.startTime = m_MatchTarget.startTime;
    r.matchTarget.stateID = m_MatchTarget.stateID;
    r.matchTarget.position = ToFloat4(m_MatchTarget.position);
    r.matchTarget.rotation = ToFloat4(m_MatchTarget.rotation);
    r.matchTarget.positionWeight = ToFloat4(m_MatchTarget.positionWeight);
    r.matchTarget.rotationWeight = m_MatchTarget.rotationWeight;
}

AnimatorJobRecords& Animator::GetJobRecords()
{
    // Preparing comes before the sync, so that the records pick up the bindings it sets.
    if (!m_AvatarBindings.initialized)
        EnsurePrepared();
    SyncJobRecords();
    return m_JobRecords;
}

// Evaluates through the records and brings the results back in the animator's own vector types.
void Animator::EvaluationJob()
{
    SyncJobRecords();
    ::EvaluationJob(m_JobRecords);
    const AnimatorRootMotion& motion = m_JobRecords.rootMotion;
    m_RootMotion.deltaPosition = ToVector(motion.deltaPosition);
    m_RootMotion.deltaRotation = ToQuaternion(motion.deltaRotation);
    m_RootMotion.velocity = ToVector(motion.velocity);
    m_RootMotion.angularVelocity = ToVector(motion.angularVelocity);
    m_RootMotion.pivotPosition = ToVector(motion.pivotPosition);
    m_RootMotion.targetPosition = ToVector(motion.targetPosition);
    m_RootMotion.targetRotation = ToQuaternion(motion.targetRotation);
    // Matching changes just these two fields of the request. Without the copy the next sync would
    // bring a finished match back.
    m_MatchTarget.startTime = m_JobRecords.matchTarget.startTime;
    m_MatchTarget.stateID = m_JobRecords.matchTarget.stateID;
}

// Nothing is copied back here or in the IK and write jobs, because they work through the pointers
// in the records.
void Animator::HumanPoseJob()
{
    SyncJobRecords();
    ::HumanPoseJob(m_JobRecords);
}

void Animator::IKJob()
{
    SyncJobRecords();
    ::IKJob(m_JobRecords);
}

void Animator::WriteJob()
{
    SyncJobRecords();
    ::WriteJob(m_JobRecords);
}

namespace
{
// One pass as its jobs see it: the animator array and the member function to call on each entry.
struct AnimatorPass
{
    Animator* const* animators;
    Animator::Job job;
};

void RunAnimatorPassJob(void* userData, uint32_t index)
{
    const AnimatorPass& pass = *static_cast<const AnimatorPass*>(userData);
    (pass.animators[index]->*pass.job)();
}
} // namespace

void Animator::RunJobPass(const std::vector<Animator*>& animators, Job job)
{
    // Sliced as RunAnimatorJobs slices: a pass over fewer animators than two slices hold runs here.
    AnimatorPass pass{animators.data(), job};
    SlicedForEach sliced;
    JobGroupHandle group;
    ScheduleSlicedForEach(group, sliced, &RunAnimatorPassJob, &pass, uint32_t(animators.size()), kMinAnimatorsPerJob,
                          kJobScheduleImmediate);
    // As in RunAnimatorJobs, no group means that the pass has already run on this thread.
    if (group.group == nullptr)
        return;
    for (Animator* animator : animators)
        animator->m_JobRecords.fence.handle = group;
    // The jobs read pass from this stack frame and the caller's vector, so both have to outlive
    // the wait. The fences are cleared after it, when no job is left to wait for.
    SyncJobGroup(group);
    for (Animator* animator : animators)
        animator->m_JobRecords.fence.handle.Clear();
}
