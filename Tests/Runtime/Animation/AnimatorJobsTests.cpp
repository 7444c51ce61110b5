// The animator's jobs over records without their component: root motion from the walk through
// the evaluation job, target matching, the write job's passes, the bone matrices skinned meshes
// read from the pose, and the module's bone mapping and fence, also for an animator component.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/AnimatorJobFixtures.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"
#include "Tools/AnimationBaker/ClipFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace veltrin;
using animationbaker::JobAnimator;

namespace
{
// Registered while statics are initialised, so it is in place before any test runs; googletest
// takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// Rotates about y by angle in radians: a quarter turn takes (1, 0, 0) to (0, 0, -1). This is the
// same sense as the quaternion built in AvatarAt, so one angle can be used for both. The w of the
// input is dropped.
float4 TurnY(const float4& v, double angle)
{
    // Worked in double and rounded to float once per component, so the expected values add next to
    // no error of their own to the tolerances.
    const double c = std::cos(angle), s = std::sin(angle);
    return float4(float(v.x * c + v.z * s), v.y, float(-v.x * s + v.z * c), 0.0f);
}

// A pose standing on the ground plane, y = 0, with uniform scale. The quaternion takes half the
// angle: a heading of 0.3 becomes (0, sin 0.15, 0, cos 0.15), which has unit length, so its
// conjugate is its inverse.
xform AvatarAt(float x, float z, double angle, float scale)
{
    xform a;
    a.t = float4(x, 0.0f, z, 0.0f);
    a.q = float4(0.0f, float(std::sin(angle * 0.5)), 0.0f, float(std::cos(angle * 0.5)));
    a.s = float4(scale, scale, scale, 1.0f);
    return a;
}

// The director manager is created after the base fixture is up and destroyed before the base goes
// down. Avatars come from the rig allocator, a member that outlives the objects declared in a test
// body, so no test frees an avatar itself.
class AnimatorJobsTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
    }
    void TearDown() override
    {
        DestroyDirectorManager();
        GameObjectTest::TearDown();
    }
    memory::ChainedAllocator rig;
};
} // namespace

// The expected step is worked out from the walk's speed and turn rate alone, then compared with
// what the evaluation job reports and with how far it really moved the avatar.
TEST_F(AnimatorJobsTest, RootMotionIsScaledByTheRootAndForHumanoidsByTheHumanScale)
{
    struct Case
    {
        bool humanoid;
        float rootScale;
    };
    // The first case shows the human scale alone, the second its product with the root scale, and
    // the third that a generic avatar takes the root scale only.
    const Case cases[] = {{true, 1.0f}, {true, 2.0f}, {false, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.humanoid ? "humanoid" : "generic") << ", root scale " << c.rootScale);
        AvatarConstant* avatar = c.humanoid ? animationbaker::BuildHumanoidAvatar(rig) : animationbaker::BuildGenericAvatar(rig);
        AnimationClip* clip = animationbaker::CreateWalkClipObject(c.humanoid);
        {
            // Lives in its own block because it plays the clip: it has to be gone before
            // DestroyWalkClipObject runs at the end of the loop.
            JobAnimator animator(avatar, clip, c.humanoid, true, true);
            const double h = c.humanoid ? avatar->m_Human->m_Scale : 1.0;
            // With a human scale of exactly 1 the humanoid cases would pass even if the job left
            // that factor out, so the fixture's avatar must have another value.
            ASSERT_TRUE(!c.humanoid || h != 1.0);
            const double angle = 0.3;
            // The job advances this pose in place, which is why the starting translation is copied
            // on the next line before the job runs.
            animator.records.memory->m_AvatarX = AvatarAt(1.0f, 2.0f, angle, c.rootScale);
            const float4 before = animator.records.memory->m_AvatarX.t;
            // A step from 0.5 to 1.0 seconds. It starts away from zero so that the body has
            // already turned when the step begins, and its length of 0.5 is the divisor for the
            // velocities below.
            animator.SetTimes(0.5f, 1.0f);
            EvaluationJob(animator.records);

            // The body's step over the frame, seen from the body at its start, in the avatar's
            // frame and scale.
            const double t0 = 0.5, t1 = 1.0, turn = animationbaker::kWalkTurnRate;
            const float4 world(float(animationbaker::kWalkSpeed * (t1 - t0)), 0.0f, 0.0f, 0.0f);
            // By t0 the body has turned by turn * 0.5, so the world step is rotated back by that
            // angle to get it as the body itself sees it.
            const float4 local = TurnY(world, -turn * t0);
            const float k = float(c.rootScale * h);
            // The scaled local step is turned by the avatar's own heading of 0.3, so the result is
            // a world-space step for the avatar.
            const float4 expected = TurnY(float4(local.x * k, 0.0f, local.z * k, 0.0f), angle);
            const AnimatorRootMotion& motion = animator.records.rootMotion;
            // The tolerances grow with k, so each case is held to the same relative error whatever
            // its scale.
            EXPECT_NEAR(motion.deltaPosition.x, expected.x, 4e-3 * k);
            EXPECT_NEAR(motion.deltaPosition.z, expected.z, 4e-3 * k);
            EXPECT_NEAR(motion.velocity.x, expected.x / 0.5f, 1e-2 * k);
            EXPECT_NEAR(motion.velocity.z, expected.z / 0.5f, 1e-2 * k);
            // The avatar moved by the same step; the turn is neither scaled nor moved.
            const float4 moved = animator.records.memory->m_AvatarX.t - before;
            // Much tighter than the check against the walk, since both sides come from the same
            // job and share its sampling error.
            EXPECT_NEAR(motion.deltaPosition.x, moved.x, 1e-4 * k);
            EXPECT_NEAR(motion.deltaPosition.z, moved.z, 1e-4 * k);
            EXPECT_NEAR(motion.angularVelocity.y, turn, 5e-3);
            // For a rotation about y alone, y is the sine and w the cosine of half the angle, so
            // twice the arctangent gives the angle back: half a second of turning.
            EXPECT_NEAR(2.0 * std::atan2(double(motion.deltaRotation.y), double(motion.deltaRotation.w)), turn * 0.5, 5e-3);
            if (c.humanoid)
            {
                // The pivot lies on the avatar's ground.
                EXPECT_NEAR(motion.pivotPosition.y, animator.records.memory->m_AvatarX.t.y, 1e-3 * k);
                EXPECT_NEAR(dot4(motion.targetRotation, motion.targetRotation), 1.0f, 1e-5f);
            }
        }
        animationbaker::DestroyWalkClipObject(clip);
    }
}

TEST_F(AnimatorJobsTest, AGenericAvatarWithoutRootMotionStaysWhereItIs)
{
    AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
    // No bone carries root motion now, so the walk has nothing to move the avatar with.
    avatar->m_RootMotionBoneIndex = -1;
    AnimationClip* clip = animationbaker::CreateWalkClipObject(false);
    {
        JobAnimator animator(avatar, clip, false, false, true);
        const xform start = AvatarAt(1.0f, 2.0f, 0.3, 1.0f);
        animator.records.memory->m_AvatarX = start;
        // A stale velocity, as if left by an earlier frame. It makes the zero expected below prove
        // that the job clears the field and does not merely leave it alone.
        animator.records.rootMotion.velocity = float4(9.0f, 9.0f, 9.0f, 0.0f);
        animator.SetTimes(0.5f, 1.0f);
        EvaluationJob(animator.records);
        const AnimatorRootMotion& motion = animator.records.rootMotion;
        // Compared exactly: even a tiny step would add up over many frames and make a standing
        // avatar drift.
        EXPECT_EQ(motion.deltaPosition, float4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(motion.velocity, float4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(motion.angularVelocity, float4(0.0f, 0.0f, 0.0f, 0.0f));
        // The neutral turn is the identity quaternion, not zero, because a delta is something to
        // multiply by.
        EXPECT_EQ(motion.deltaRotation, float4(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(animator.records.memory->m_AvatarX.t, start.t);
        EXPECT_EQ(animator.records.memory->m_AvatarX.q, start.q);
    }
    animationbaker::DestroyWalkClipObject(clip);
}

// Follows the pose through both ways of getting it: built on demand while nothing has been
// written, then lent from the output after a write pass. Both have to give the same matrices.
TEST_F(AnimatorJobsTest, TheOptimizedWriteBuildsTheGlobalPoseOnlyInAWritePass)
{
    AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
    AnimationClip* clip = animationbaker::CreateWalkClipObject(false);
    {
        JobAnimator animator(avatar, clip, false, true, false);
        AnimatorJobRecords& records = animator.records;
        ASSERT_NE(records.output->skeletonMatrixPose, nullptr);
        records.memory->m_AvatarX = AvatarAt(1.0f, 2.0f, 0.3, 1.0f);
        animator.SetTimes(0.5f, 1.0f);
        EvaluationJob(records);

        // Before the write the pose is made on demand from the default pose and the avatar.
        SkeletonMatrixPose* temporary = nullptr;
        // The second argument receives the pose when one had to be made. That pose then belongs to
        // the caller, who has to hand it to ReleaseSkinningPose.
        const SkeletonMatrixPose* demand = GetSkeletonPoseForSkinning(records, temporary);
        ASSERT_NE(demand, nullptr);
        EXPECT_EQ(demand, temporary);
        // Node 0 has to be the avatar's placement itself, so the pose is in world space and not
        // relative to the root.
        const skeleton::Matrix expectedRoot = skeleton::MatrixFromXform(records.memory->m_AvatarX);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(demand->m_M[0].m_Col[c], expectedRoot.m_Col[c]) << c;

        // A write job outside a write pass does nothing.
        WriteJob(records);
        // The ready flag is what decides between lending the written pose and making a new one, so
        // it must stay false when nothing was written.
        EXPECT_FALSE(records.memory->m_SkeletonPoseOutputReady);
        records.workspace->writePass = true;
        WriteJob(records);
        // The job uses up the request: whoever wants another write has to set writePass again for
        // each frame.
        EXPECT_FALSE(records.workspace->writePass);
        EXPECT_TRUE(records.memory->m_SkeletonPoseOutputReady);

        // Now the written pose is lent; it agrees with the one made on demand.
        SkeletonMatrixPose* none = nullptr;
        const SkeletonMatrixPose* written = GetSkeletonPoseForSkinning(records, none);
        EXPECT_EQ(written, records.output->skeletonMatrixPose);
        EXPECT_EQ(none, nullptr);
        // Every node is compared, but only x, y and z of each column; nothing is checked about w.
        for (uint32_t node = 0; node < written->m_Count; ++node)
            for (int c = 0; c < 4; ++c)
                for (float d : {written->m_M[node].m_Col[c].x - demand->m_M[node].m_Col[c].x,
                                written->m_M[node].m_Col[c].y - demand->m_M[node].m_Col[c].y,
                                written->m_M[node].m_Col[c].z - demand->m_M[node].m_Col[c].z})
                    EXPECT_NEAR(d, 0.0f, 1e-4f) << "node " << node << " column " << c;
        // Only the pose made on demand is released, and only after the comparison, since demand
        // points at it. The written pose stays with the output.
        ReleaseSkinningPose(temporary);
    }
    animationbaker::DestroyWalkClipObject(clip);
}

// A node's pose is in world space, while an exposed transform is a child of the root, so the write
// job has to express it in the root's frame. The expected values are rebuilt here from the two
// matrices.
TEST_F(AnimatorJobsTest, ExposedTransformsTakeTheirNodeRelativeToTheRoot)
{
    // A root of scale 0 has no inverse: the identity stands in, and the node's collapsed axes give
    // the identity rotation.
    struct Case
    {
        const char* what;
        float rootScale;
    };
    const Case cases[] = {{"turned root", 1.0f}, {"singular root", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
        AnimationClip* clip = animationbaker::CreateWalkClipObject(false);
        {
            JobAnimator animator(avatar, clip, false, true, false);
            AnimatorJobRecords& records = animator.records;
            Transform& exposed = MakeTransform();
            AvatarTransformBindings bindings;
            // The 2 is the pose node the expected values are read from below.
            bindings.exposed.push_back(ExposedTransform{&exposed, 2, -1});
            // The records keep only the address of this local, so it has to stay alive until
            // WriteJob has returned.
            records.transformBindings = &bindings;
            const double angle = 0.7;
            records.memory->m_AvatarX = AvatarAt(1.0f, 2.0f, angle, c.rootScale);
            // No evaluation runs first: the write works from what the memory holds, with the
            // avatar placed by hand just above.
            records.workspace->writePass = true;
            WriteJob(records);

            const skeleton::Matrix& root = records.output->skeletonMatrixPose->m_M[0];
            const skeleton::Matrix& node = records.output->skeletonMatrixPose->m_M[2];
            // The root is scaled by 1 here, so undoing its rotation and translation is the whole
            // inverse. For the singular root the identity takes its place.
            const float4 inverseTurn = c.rootScale != 0.0f ? qconj(records.memory->m_AvatarX.q) : float4(0, 0, 0, 1);
            // The translation is subtracted before turning back; in the other order the offset
            // would be taken in the wrong frame.
            const float4 position = quatMulVec(inverseTurn, node.m_Col[3] - root.m_Col[3]);
            EXPECT_NEAR(exposed.GetLocalPosition().x, position.x, 1e-5f);
            EXPECT_NEAR(exposed.GetLocalPosition().y, position.y, 1e-5f);
            EXPECT_NEAR(exposed.GetLocalPosition().z, position.z, 1e-5f);
            const Quaternionf& q = exposed.GetLocalRotation();
            const float4 rotation(q.x, q.y, q.z, q.w);
            // Two axes are enough, since a rotation that takes x and y to the right places leaves
            // no choice for z. Comparing rotated axes also avoids the question of sign, as q and
            // -q are the same rotation.
            for (int axis = 0; axis < 2; ++axis)
            {
                const float4 unit(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, 0.0f, 0.0f);
                float4 expected = unit;
                if (c.rootScale != 0.0f)
                {
                    const float4 column = quatMulVec(inverseTurn, node.m_Col[axis]);
                    // Dividing by the length strips the scale from the column and leaves a pure
                    // direction. For a collapsed column this would divide by zero, hence the
                    // branch.
                    expected = column * (1.0f / std::sqrt(dot4(column, column)));
                }
                const float4 got = quatMulVec(rotation, unit);
                EXPECT_NEAR(got.x, expected.x, 1e-4f) << "axis " << axis;
                EXPECT_NEAR(got.y, expected.y, 1e-4f) << "axis " << axis;
                EXPECT_NEAR(got.z, expected.z, 1e-4f) << "axis " << axis;
            }
            // Both bits have to be set even for the singular root. Other bits are masked out and
            // may have any value.
            EXPECT_EQ(exposed.GetPendingChangeMask() & (kPositionChanged | kRotationChanged),
                      kPositionChanged | kRotationChanged);
        }
        animationbaker::DestroyWalkClipObject(clip);
    }
}

TEST_F(AnimatorJobsTest, AMatchOutOfItsStateLandsTheAvatarOnTheTargetAndEnds)
{
    // Without a controller the match state is never current: the match completes this step, the
    // root (target 0) reaching the match position and rotation, bent by the weights.
    struct Case
    {
        float positionWeight;
        float rotationWeight;
    };
    // Full weights have to land on the target, zero weights have to change nothing, and in both
    // cases the match has to end.
    const Case cases[] = {{1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weights " << c.positionWeight << ", " << c.rotationWeight);
        AvatarConstant* avatar = animationbaker::BuildHumanoidAvatar(rig);
        AnimationClip* clip = animationbaker::CreateWalkClipObject(true);
        {
            JobAnimator animator(avatar, clip, true, true, true);
            AnimatorJobRecords& records = animator.records;
            // Generic bindings exist; the match reads nothing of them.
            AnimatorPropertyBindings bindings;
            records.propertyBindings = &bindings;
            AnimatorMatchTarget& match = records.matchTarget;
            match.startTime = 0.0f;
            match.stateID = 7;
            match.position = float4(3.0f, 0.0f, -2.0f, 0.0f);
            // The half angle is 0.4, so the target heading is 0.8 radians about y.
            match.rotation = float4(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f));
            match.positionWeight = float4(c.positionWeight, c.positionWeight, c.positionWeight, 0.0f);
            match.rotationWeight = c.rotationWeight;
            records.input->targetIndex = 0;
            records.input->targetTime = 1.0f;

            // A twin that plays the same step without a match. It supplies the pose that zero
            // weights must leave untouched.
            JobAnimator unmatched(avatar, clip, true, true, true);
            unmatched.SetTimes(0.5f, 1.0f);
            EvaluationJob(unmatched.records);
            animator.SetTimes(0.5f, 1.0f);
            EvaluationJob(records);

            const xform& x = records.memory->m_AvatarX;
            const xform& free = unmatched.records.memory->m_AvatarX;
            const float4 position = c.positionWeight > 0.0f ? match.position : free.t;
            const float4 rotation = c.rotationWeight > 0.0f ? match.rotation : free.q;
            EXPECT_NEAR(x.t.x, position.x, 5e-3f);
            EXPECT_NEAR(x.t.z, position.z, 5e-3f);
            // The absolute value is taken because q and -q stand for the same rotation and the job
            // may end with either.
            EXPECT_NEAR(std::fabs(dot4(x.q, rotation)), 1.0f, 1e-4f);
            // Both fields go back to -1, so the next step finds no match to apply, even with
            // weights of zero.
            EXPECT_EQ(match.startTime, -1.0f);
            EXPECT_EQ(match.stateID, -1);
        }
        animationbaker::DestroyWalkClipObject(clip);
    }
}

namespace
{
// Records whose written global pose is the given matrices.
struct PoseRecords
{
    // Sets the ready flag by hand, so the pose counts as written without any job having run. The
    // records point at members of this same object, so it must not be copied or moved.
    explicit PoseRecords(uint32_t count) : allocator(kMemAnimation)
    {
        pose = skeleton::CreateSkeletonMatrixPose(count, allocator);
        output.skeletonMatrixPose = pose;
        memory.m_SkeletonPoseOutputReady = true;
        records.avatar = &avatar;
        records.output = &output;
        records.memory = &memory;
    }
    ~PoseRecords() { skeleton::DestroySkeletonMatrixPose(pose, allocator); }

    // Declared ahead of the pose it provides; the destructor body returns the pose to it before
    // the members are destroyed.
    memory::VeltrinAllocator allocator;
    AvatarConstant avatar;
    AvatarOutput output;
    AvatarMemory memory;
    SkeletonMatrixPose* pose = nullptr;
    AnimatorJobRecords records;
};

// The fourth components are stored as given, which lets a test put values into the bottom row that
// a proper affine matrix would not have.
skeleton::Matrix Affine(float4 c0, float4 c1, float4 c2, float4 t)
{
    skeleton::Matrix m;
    m.m_Col[0] = c0;
    m.m_Col[1] = c1;
    m.m_Col[2] = c2;
    m.m_Col[3] = t;
    return m;
}

// Elements run column by column, so 12 to 14 are the translation and 3, 7, 11 and 15 the bottom
// row.
void ExpectMatrix(const Matrix4x4f& m, const float (&expected)[16], const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m_Data[i], expected[i], 1e-5f) << what << " element " << i;
}
} // namespace

TEST_F(AnimatorJobsTest, BoneMatricesComeFromThePoseRelativeToTheRootWithoutItsScale)
{
    // Root: a quarter turn about z with uniform scale 2 at (1, 2, 3); bone 1 is the root moved
    // along its own x by 1 (2 in the world).
    PoseRecords records(3);
    // The x axis points along world y with length 2, and the y axis along negative x.
    records.pose->m_M[0] = Affine(float4(0, 2, 0, 0), float4(-2, 0, 0, 0), float4(0, 0, 2, 0), float4(1, 2, 3, 1));
    records.pose->m_M[1] = Affine(float4(0, 2, 0, 0), float4(-2, 0, 0, 0), float4(0, 0, 2, 0), float4(1, 4, 3, 1));
    // A root without axes: only its translation is undone.
    records.pose->m_M[2] = Affine(float4(0, 0, 0, 7), float4(0, 0, 0, 7), float4(0, 0, 0, 7), float4(5, 5, 5, 7));
    // Results follow this list and not the order of the pose: out[0] is bone 1 and out[1] is the
    // root.
    const uint16_t bones[] = {1, 0};
    Matrix4x4f out[2];

    SkinMatrixJobData job;
    job.skeletonIndices = bones;
    job.count = 2;
    job.outMatrices = out;
    job.rootIndex = 0;
    ComputeBoneMatricesFromPose(job, &records.records);
    // The root's rotation and translation are undone; the bone keeps its scale of 2.
    const float bone[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1};
    // The offset (1, 4, 3) - (1, 2, 3) is (0, 2, 0), and undoing the quarter turn makes it (2, 0,
    // 0). It is not halved to 1, because the root's scale is left in.
    ExpectMatrix(out[0], bone, "bone relative to the root");
    const float root[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    ExpectMatrix(out[1], root, "root relative to itself");

    job.rootIndex = 2;
    ComputeBoneMatricesFromPose(job, &records.records);
    const float shifted[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, -4, -3, -2, 1};
    // The translation is (1, 2, 3) - (5, 5, 5) = (-4, -3, -2) and the rotation stays as it was.
    // The sevens in the root's bottom row do not reach the result.
    ExpectMatrix(out[1], shifted, "root under a singular root");

    // With mesh data the bind pose comes after: a bind pose moving up by 1 moves the bone by 2
    // along its rotated y.
    SharedMeshData mesh(kMemDefault);
    Matrix4x4f bind = Matrix4x4f::Identity();
    // Element 13 is the y translation. This bind pose sits at position 0, so it applies to the
    // first entry of the index list, which is bone 1.
    bind.m_Data[13] = 1.0f;
    mesh.bindPoses.push_back(bind);
    mesh.bindPoses.push_back(Matrix4x4f::Identity());
    job.meshData = &mesh;
    job.rootIndex = 0;
    ComputeBoneMatricesFromPose(job, &records.records);
    const float bound[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 2, 0, 1};
    ExpectMatrix(out[0], bound, "bone times its bind pose");

    // World mode: the pose itself with the bottom row fixed.
    job.meshData = nullptr;
    // rootIndex is still 0 but no longer counts: the translation stays (5, 5, 5) and is not taken
    // relative to (1, 2, 3).
    job.worldSpace = true;
    // The same node listed twice, whose bottom row of sevens has to come out as 0, 0, 0, 1.
    const uint16_t odd[] = {2, 2};
    job.skeletonIndices = odd;
    ComputeBoneMatricesFromPose(job, &records.records);
    const float world[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 1};
    ExpectMatrix(out[0], world, "world matrix");
}

TEST_F(AnimatorJobsTest, WithoutAPoseBoneMatricesAreTheIdentityAndAnErrorIsLogged)
{
    struct Case
    {
        const char* what;
        bool records;
        int32_t count;
    };
    // A missing pose is reported even when there are no bones to fill, so the error does not
    // depend on the count.
    const Case cases[] = {{"no records", false, 2}, {"no output pose", true, 2}, {"no bones", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatorJobRecords empty;
        const uint16_t bones[] = {0, 0};
        Matrix4x4f out[2];
        // The marker 3 tells matrices that were set to the identity from matrices that were never
        // touched.
        for (Matrix4x4f& m : out)
            for (float& v : m.m_Data)
                v = 3.0f;
        SkinMatrixJobData job;
        job.skeletonIndices = bones;
        job.count = c.count;
        job.outMatrices = out;
        LogCapture log;
        ComputeBoneMatricesFromPose(job, c.records ? &empty : nullptr);
        const std::string text = log.Text();
        // The first and last occurrence coincide only if the message appears once or not at all;
        // the next check rules out the second.
        EXPECT_EQ(text.find("no animated pose. thread failure."), text.rfind("no animated pose. thread failure."));
        EXPECT_NE(text.find("no animated pose. thread failure."), std::string::npos);
        // Exactly count matrices are filled. With a count of 0 both keep their marker, so nothing
        // is written past the caller's range.
        for (int32_t i = 0; i < 2; ++i)
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(out[i].m_Data[e], i < c.count ? Matrix4x4f::Identity().m_Data[e] : 3.0f) << i << ", " << e;
    }
}

TEST_F(AnimatorJobsTest, TheModuleMapsBonesOntoTheSkeletonOfAnOptimizedAnimator)
{
    AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
    RecordingComponent& component = MakeComponent(114);
    // The lookup is a lambda without captures, so it can reach the records and the component only
    // through statics.
    static AnimatorJobRecords s_Records;
    // Statics survive the test, so the records are reset in case it runs more than once in a
    // process.
    s_Records = AnimatorJobRecords();
    s_Records.avatar = avatar;
    static Component* s_Component = nullptr;
    s_Component = &component;
    SetAnimatorJobRecordsLookup([](Component& c) { return &c == s_Component ? &s_Records : nullptr; });
    VeltrinAnimation module;
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    const uint32_t missing = 0x12345678u;
    ASSERT_EQ(skeleton::FindSkeletonNode(skeleton, missing), -1);

    struct Case
    {
        const char* what;
        bool hierarchy;
        std::vector<uint32_t> hashes;
        bool result;
        std::vector<uint16_t> indices;
        bool error;
    };
    // Marker 99 stands for an output that was not written. In the last case the first bone is
    // found and stored before the second fails, so a false result can leave the output partly
    // filled.
    const Case cases[] = {
        {"bones are transforms", true, {skeleton.m_ID[1]}, false, {99, 99}, false},
        {"no bones", false, {}, true, {99, 99}, false},
        {"all found", false, {skeleton.m_ID[2], skeleton.m_ID[0]}, true, {2, 0}, false},
        {"second missing", false, {skeleton.m_ID[3], missing}, false, {3, 99}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Records.hasTransformHierarchy = c.hierarchy;
        uint16_t out[2] = {99, 99};
        LogCapture log;
        EXPECT_EQ(module.BindSkeleton(component, c.hashes.data(), c.hashes.size(), out), c.result);
        EXPECT_EQ(out[0], c.indices[0]);
        EXPECT_EQ(out[1], c.indices[1]);
        const std::string text = log.Text();
        const size_t at = text.find("The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the "
                                    "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                                    "SkinnedMeshRenderer.");
        EXPECT_EQ(at != std::string::npos, c.error) << text;
        // The first case returns false without logging: having transforms for bones is a normal
        // answer, and only a real mismatch is an error.
        if (!c.error)
        {
            EXPECT_EQ(text, "");
        }
    }

    // The fence is the animator's own; anything else has none.
    EXPECT_EQ(module.GetAnimatorJobFence(component), &s_Records.fence);
    EXPECT_EQ(module.GetAnimatorJobFence(MakeComponent(114)), nullptr);
    // The lookup is global and its statics refer to this test's component, so it is removed before
    // that component goes away.
    SetAnimatorJobRecordsLookup(nullptr);
}

namespace
{
// Works with a real animator component, so it also needs a time manager in its global slot. The
// base tears down first, while both managers still exist, and the slot is emptied before the time
// manager is destroyed, so it never holds a dead pointer.
class AnimatorModuleTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override { Animator::RegisterMessageHandlers(); }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
        m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerTimeManager, m_Time);
        m_Root = &MakeNode("Root", nullptr);
        m_Root->SetActive(true);
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        DestroyDirectorManager();
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    TimeManager* m_Time = nullptr;
    GameObject* m_Root = nullptr;
};
} // namespace

TEST_F(AnimatorModuleTest, AnAnimatorWithItsHierarchyMapsNoBonesAndSkinsWithIdentities)
{
    auto* animator = static_cast<Animator*>(AddComponent(*m_Root, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    VeltrinAnimation module;
    const uint32_t hash = 1;
    uint16_t index = 99;
    {
        // Captured in a block of its own, so the second capture further down starts with an empty
        // text.
        LogCapture log;
        EXPECT_FALSE(module.BindSkeleton(*animator, &hash, 1, &index));
        EXPECT_EQ(index, 99);
        EXPECT_EQ(log.Text(), "");
    }
    // Its bones are transforms: it keeps no pose for skinning.
    const uint16_t bones[] = {0};
    Matrix4x4f out;
    for (float& v : out.m_Data)
        v = 3.0f;
    SkinMatrixJobData job;
    job.animator = animator;
    job.skeletonIndices = bones;
    job.count = 1;
    job.outMatrices = &out;
    LogCapture log;
    // The call reports success although an error is logged: the output is filled with usable
    // identities, so the caller need not treat it as a failure.
    EXPECT_TRUE(module.ComputeSkinMatrices(job));
    EXPECT_NE(log.Text().find("no animated pose. thread failure."), std::string::npos);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(out.m_Data[e], Matrix4x4f::Identity().m_Data[e]) << e;
    // The address of a member of the animator's records, so it is good only as long as the
    // animator lives.
    EXPECT_EQ(module.GetAnimatorJobFence(*animator), &animator->GetJobRecords().fence);
}
