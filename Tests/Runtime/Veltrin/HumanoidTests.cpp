/*
 * Exercises the humanoid runtime from the bottom up: approximate math, conversion between muscles
 * and joint rotations, limb and look-at solving, and finally the evaluation passes that chain
 * these steps. Solver cases with hand-computable answers run on a tiny chain skeleton, while the
 * rest use a baked human or avatar. Tests mostly edit a local pose, derive the global pose from
 * it, run a solver and derive the globals again before measuring positions. Expected values carry
 * tolerances where approximate math is involved, and exact comparisons mark values that must not
 * be touched at all.
 */
#include "Runtime/Veltrin/Avatar/AvatarEvaluation.h"
#include "Runtime/Veltrin/FastMath.h"
#include "Runtime/Veltrin/Human/HumanAxes.h"
#include "Runtime/Veltrin/Human/HumanIK.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"
#include "Runtime/Veltrin/Human/HumanSkeleton.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace veltrin;

// The angle of the rotation from a to b, well conditioned near zero.
float Angle(const float4& a, const float4& b)
{
    const float4 r = qmul(qconj(a), b);
    // Taking the absolute w makes q and -q count as the same rotation, so the result lies between
    // 0 and pi. For a quarter turn both arguments are 0.7071, the arctangent is pi/4 and the
    // doubled result is 1.5708.
    return 2.0f * std::atan2(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), std::fabs(r.w));
}

// Compares x, y and z only; w is ignored, so positions may carry anything there.
void ExpectNear3(const float4& a, const float4& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The tolerance is an angle in radians. A NaN in either quaternion makes the comparison false and
// so fails the test.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance)
{
    EXPECT_LT(Angle(a, b), tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
                                      << b.y << ", " << b.z << ", " << b.w << ")";
}

// The axis must have unit length, otherwise the quaternion does not. An angle of 0.7 about z gives
// (0, 0, 0.3429, 0.9394).
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// A chain skeleton with the given parents, one axes record per node when asked for.
struct SmallRig
{
    // The skeleton and both poses come from this allocator and are not released one by one, so the
    // pointers are for use only while the rig lives.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    // Entry i of the list is the parent of node i, with -1 for a root: {-1, 0, 1} builds a chain
    // of three nodes.
    SmallRig(const std::vector<int32_t>& parents, bool withAxes)
    {
        const uint32_t count = uint32_t(parents.size());
        // The number of axes records has to agree with the ids written below: node i uses record
        // i, or every node holds -1 and there are no records.
        skeleton = skeleton::CreateSkeleton(count, withAxes ? count : 0, allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_Node[i].m_AxesId = withAxes ? int32_t(i) : -1;
            skeleton->m_ID[i] = i;
        }
        local = skeleton::CreateSkeletonPose(count, allocator);
        global = skeleton::CreateSkeletonPose(count, allocator);
    }
    // The global pose does not follow edits of the local one; call this after each change and
    // before reading global positions or rotations.
    void Globals() { skeleton::LocalToGlobalPose(*skeleton, *local, *global); }
};

TEST(HumanFastMath, ApproximationsStayWithinTheirErrorOfTheLibrary)
{
    struct Case
    {
        const char* name;
        std::function<float(float)> fast;
        std::function<double(double)> exact;
        float from, to;
        // Exp2 runs from about 1e-6 to 1e6 over its range, where a single absolute bound would be
        // far too loose at one end or too tight at the other. Its error is therefore divided by
        // the exact value.
        bool relative;
        float bound;
    };
    const Case cases[] = {
        {"sin", fastmath::Sin, [](double x) { return std::sin(x); }, -7.0f, 7.0f, false, 1e-3f},
        {"cos", fastmath::Cos, [](double x) { return std::cos(x); }, -7.0f, 7.0f, false, 1e-3f},
        {"asin", fastmath::Asin, [](double x) { return std::asin(x); }, -1.0f, 1.0f, false, 1.2e-3f},
        {"acos", fastmath::Acos, [](double x) { return std::acos(x); }, -1.0f, 1.0f, false, 1.2e-3f},
        {"atan", fastmath::Atan, [](double x) { return std::atan(x); }, -20.0f, 20.0f, false, 6e-3f},
        {"exp2", fastmath::Exp2, [](double x) { return std::exp2(x); }, -20.0f, 20.0f, true, 6e-3f},
        {"log2", fastmath::Log2, [](double x) { return std::log2(x); }, 1e-3f, 1e3f, false, 1e-2f},
    };
    for (const Case& c : cases)
    {
        float worst = 0.0f;
        const int steps = 20000;
        for (int i = 0; i <= steps; ++i)
        {
            // The loop includes the last step, so both ends of the range are sampled. For asin and
            // acos that means exactly -1 and 1, the edges of their domain.
            const float x = c.from + (c.to - c.from) * float(i) / float(steps);
            const double exact = c.exact(x);
            // The difference is taken in double, so that rounding in the reference stays
            // negligible beside the error being measured.
            double error = std::fabs(double(c.fast(x)) - exact);
            if (c.relative)
                error /= std::fabs(exact);
            worst = std::fmax(worst, float(error));
        }
        EXPECT_LT(worst, c.bound) << c.name;
        EXPECT_GT(worst, 0.0f) << c.name << " is no approximation";
    }
    // The two-argument arctangent covers all four quadrants.
    for (float angle = -3.1f; angle < 3.1f; angle += 0.05f)
        EXPECT_NEAR(fastmath::Atan2(std::sin(angle), std::cos(angle)), angle, 6e-3f) << angle;
    // 2^-200 lies below the smallest value a float can hold, so the result has to be exactly zero.
    EXPECT_EQ(fastmath::Exp2(-200.0f), 0.0f);
    EXPECT_EQ(fastmath::Pow(0.5f, 4.0f), 0.0625f);
    // The logarithm of a zero base is minus infinity; the power must still come out as 0 and not
    // as NaN.
    EXPECT_EQ(fastmath::Pow(0.0f, 4.0f), 0.0f);
}

TEST(HumanAxes, MusclesRoundTripOverEveryBoneOfTheRig)
{
    memory::ChainedAllocator allocator;
    const human::Human& human = *animationbaker::BuildHuman(allocator);
    const Skeleton& skeleton = *human.m_Skeleton;
    SkeletonPose& local = *skeleton::CreateSkeletonPose(skeleton.m_Count, allocator);
    const float values[] = {-1.0f, -0.6f, -0.1f, 0.0f, 0.35f, 0.8f, 1.0f};
    // One slot per axes type, holding the largest error seen on any bone of that type, because the
    // types are held to different bounds below. A slot that no bone touches stays 0.
    float worst[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t node = 0; node < skeleton.m_Count; ++node)
        for (float x : values)
            for (float y : values)
            {
                // Deriving z from x varies the third muscle without a third loop: x = -1 gives
                // 0.75 and x = 1 gives -0.25. Each bone is tried with 7 * 7 = 49 combinations.
                const float4 muscles(x, y, -0.5f * x + 0.25f, 0.0f);
                human::MusclesToRotation(skeleton, local, muscles, int32_t(node));
                const float4 back = human::RotationToMuscles(skeleton, local, int32_t(node));
                EXPECT_EQ(back.w, 0.0f);
                // The lookup goes from node to axes record to type without a check, so every node
                // of the baked rig needs an axes record whose type is below 4.
                float& w = worst[skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId].m_Type];
                w = std::fmax(w, std::fmax(std::fabs(back.x - x), std::fmax(std::fabs(back.y - y), std::fabs(back.z - muscles.z))));
            }
    // The fixed polynomial sine sets the floor of the tangent types; the Euler type's inverse adds
    // the polynomial arctangent.
    for (int type = 0; type < 4; ++type)
        EXPECT_LT(worst[type], type == 3 ? 1.5e-2f : 5e-4f) << "type " << type;
}

TEST(HumanAxes, EulerTypeNearAQuarterTurnPutsTheRestOnX)
{
    SmallRig rig({-1}, true);
    // With the default record the muscles act directly as radians, which is why 1.5707 below lands
    // just short of a quarter turn.
    rig.skeleton->m_AxesArray[0] = skeleton::Axes();
    human::MusclesToRotation(*rig.skeleton, *rig.local, float4(0.2f, 1.5707f, 0.3f, 0.0f), 0);
    const float4 back = human::RotationToMuscles(*rig.skeleton, *rig.local, 0);
    // At a quarter turn about y the x and z turns share one axis, and only their difference can be
    // recovered: 0.2 - 0.3 = -0.1. The conversion reports all of it on x.
    EXPECT_NEAR(back.x, -0.1f, 5e-3f);
    EXPECT_NEAR(back.y, 1.5701f, 1e-3f);
    // An exact zero is expected because z is fixed in this case and not worked out from the
    // rotation.
    EXPECT_EQ(back.z, 0.0f);
    // Away from the singularity the three angles come back as given.
    human::MusclesToRotation(*rig.skeleton, *rig.local, float4(0.2f, 0.7f, -0.3f, 0.0f), 0);
    ExpectNear3(human::RotationToMuscles(*rig.skeleton, *rig.local, 0), float4(0.2f, 0.7f, -0.3f, 0.0f), 1e-2f);
}

TEST(HumanAxes, LimitsWrapAndSignsShapeTheAngles)
{
    SmallRig rig({-1}, true);
    skeleton::Axes& axes = rig.skeleton->m_AxesArray[0];
    axes.m_Type = 0;
    // The x range goes past a half turn to force the wrap. The y limit of 1 makes a muscle of 0.4
    // mean 0.4 rad, and the empty z range is there for the check that a muscle of 0.9 turns
    // nothing.
    axes.m_Limit.m_Min = float4(-3.5f, -1.0f, 0.0f, 0.0f);
    axes.m_Limit.m_Max = float4(3.5f, 1.0f, 0.0f, 0.0f);
    // 3.5 rad wraps to 3.5 - 2 pi before halving.
    human::MusclesToRotation(*rig.skeleton, *rig.local, float4(1.0f, 0.0f, 0.0f, 0.0f), 0);
    // 3.5 - 6.2832 = -2.7832 rad, which is the same orientation as 3.5 rad. Half of it, -1.3916,
    // stays within a quarter turn, where the tangent has no pole.
    ExpectSameRotation(rig.local->m_X[0].q, AxisAngle(1, 0, 0, 3.5f - 6.2831853f), 2e-3f);
    // A limit of 0 holds its axis still; both directions of a negative sign mirror the axis.
    human::MusclesToRotation(*rig.skeleton, *rig.local, float4(0.0f, 0.4f, 0.9f, 0.0f), 0);
    ExpectSameRotation(rig.local->m_X[0].q, AxisAngle(0, 1, 0, 0.4f), 2e-3f);
    axes.m_Sgn = float4(1.0f, -1.0f, 1.0f, 1.0f);
    human::MusclesToRotation(*rig.skeleton, *rig.local, float4(0.0f, 0.4f, 0.0f, 0.0f), 0);
    ExpectSameRotation(rig.local->m_X[0].q, AxisAngle(0, 1, 0, -0.4f), 2e-3f);
    // The way back applies the sign again, so the muscle reads +0.4 although the bone turned by
    // -0.4.
    EXPECT_NEAR(human::RotationToMuscles(*rig.skeleton, *rig.local, 0).y, 0.4f, 5e-4f);
    // A tolerance of 0 asks for the exact value. In both calls the last two arguments share a
    // sign, and the result keeps the sign and size of the muscle.
    EXPECT_NEAR(human::MuscleToAngle(0.5f, -1.0f, -1.0f), 0.5f, 0.0f);
    EXPECT_NEAR(human::MuscleToAngle(-0.5f, 1.0f, 1.0f), -0.5f, 0.0f);
}

TEST(HumanAxes, AlignBoneAxisKeepsDirectionAndTwist)
{
    SmallRig rig({-1}, true);
    const skeleton::Skeleton& skeleton = *rig.skeleton;
    const float4 a = AxisAngle(0, 0, 1, 0.7f);
    float4 b = a;
    human::AlignBoneAxis(skeleton, a, b, 0);
    // When B already equals A there is nothing to align and B must come back unchanged.
    ExpectSameRotation(b, a, 1e-5f);
    // B twisted about its own x and swung away: the result points like A and keeps B's twist.
    b = qmul(AxisAngle(0, 1, 0, 0.5f), qmul(a, AxisAngle(1, 0, 0, 0.4f)));
    human::AlignBoneAxis(skeleton, a, b, 0);
    // The bone points along its local x, so turning that axis by both quaternions compares the
    // directions alone.
    ExpectNear3(quatMulVec(b, float4(1, 0, 0, 0)), quatMulVec(a, float4(1, 0, 0, 0)), 1e-5f);
    // Opposite bone axes have no shortest arc: B stays a unit rotation rather than turning to NaN.
    b = qmul(AxisAngle(0, 0, 1, 3.14159265f), a);
    // A is itself a turn about z, so a further half turn about z makes B's x axis exactly opposite
    // to A's. The cross product of the two is then about zero and gives no axis to turn around.
    human::AlignBoneAxis(skeleton, a, b, 0);
    EXPECT_NEAR(dot4(b, b), 1.0f, 1e-5f);
}

TEST(HumanLimbs, ConstantsAndAimRotation)
{
    EXPECT_EQ(human::GetGoalRotationOffset(0), human::GetGoalRotationOffset(1));
    // The constant is compared digit for digit. 0.70710701 is not the float nearest to the square
    // root of one half, 0.70710678, so a computed value would not match here.
    EXPECT_EQ(human::GetGoalRotationOffset(2).x, 0.70710701f);
    EXPECT_EQ(human::GetGoalRotationOffset(3), float4(0.0f, 0.70710701f, 0.0f, 0.70710701f));
    const float4 identity(0, 0, 0, 1);
    const float4 zero(0, 0, 0, 0);
    struct Case
    {
        // Both points are relative to the pivot, which every case puts at the origin.
        float4 end, target;
        float weight;
        float angle;
    };
    const Case cases[] = {
        {float4(0, 1, 0, 0), float4(0, 3, 0, 0), 1.0f, 0.0f},              // end already on the line
        {float4(1, 0, 0, 0), float4(0, 1, 0, 0), 0.0f, 0.0f},              // no weight
        {float4(1, 0, 0, 0), float4(0, 1, 0, 0), 1.0f, 1.5707964f},       // a quarter turn
        {float4(0, 0, 0, 0), float4(0, 1, 0, 0), 1.0f, 0.0f},              // end on the pivot
    };
    for (const Case& c : cases)
    {
        const float4 r = human::ComputeAimRotation(zero, c.end, identity, zero, c.target, float4::splat(c.weight));
        // Measuring against identity makes the three cases with an angle of 0 assert that nothing
        // turns. That includes the end on the pivot, which has no direction that could be
        // normalised.
        EXPECT_NEAR(Angle(r, identity), c.angle, 1e-4f);
        EXPECT_NEAR(dot4(r, r), 1.0f, 1e-5f);
    }
}

// Gives each test a baked human with a local pose that starts as a copy of the default pose. The
// global and scratch poses hold nothing meaningful until a call fills them. Tests edit the human
// itself, for example its bone indices, masses and flags, so it is rebuilt each time. SetUp can
// also be called again inside a test to start over.
struct FixtureHuman : ::testing::Test
{
    memory::ChainedAllocator allocator;
    human::Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;

    void SetUp() override
    {
        human = animationbaker::BuildHuman(allocator);
        const uint32_t count = human->m_Skeleton->m_Count;
        local = skeleton::CreateSkeletonPose(count, allocator);
        global = skeleton::CreateSkeletonPose(count, allocator);
        scratch = skeleton::CreateSkeletonPose(count, allocator);
        // The default pose is copied and not used in place, because tests change the local pose
        // and later compare it with the untouched default.
        skeleton::CopySkeletonPose(*human->m_SkeletonPose, *local);
    }
    const Skeleton& skeleton() const { return *human->m_Skeleton; }
    // Maps a human bone number to its skeleton node. A missing bone yields -1, which must not be
    // used as an index.
    int32_t node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    // Overwrites the whole global pose from the current local one, so the result reflects the
    // latest solver output and earlier contents of the global pose are lost.
    float4 GlobalRotation(int32_t bone)
    {
        skeleton::LocalToGlobalPose(skeleton(), *local, *global);
        return global->m_X[node(bone)].q;
    }
};

TEST_F(FixtureHuman, DistributeLimbTwistMovesTwistAndHoldsTheLowerBone)
{
    // Left upper arm (13) over the lower arm (15), with a twist on the upper arm.
    human::MusclesToRotation(skeleton(), *local, float4(0.8f, 0.3f, -0.2f, 0.0f), node(13));
    const float4 before = GlobalRotation(15);
    const float4 upperBefore = local->m_X[node(13)].q;
    // A fraction of 1 leaves the twist on the upper arm, so this call changes neither bone. The
    // next call can therefore be compared with the same starting values.
    human::DistributeLimbTwist(*human, *local, *scratch, 13, 15, 1.0f);
    ExpectSameRotation(local->m_X[node(13)].q, upperBefore, 1e-3f);
    ExpectSameRotation(GlobalRotation(15), before, 1e-3f);
    // A fraction of 0 takes the whole twist off the upper arm, whose x muscle then reads 0. The
    // lower arm has to absorb it locally, or its global rotation would change.
    human::DistributeLimbTwist(*human, *local, *scratch, 13, 15, 0.0f);
    EXPECT_NEAR(human::RotationToMuscles(skeleton(), *local, node(13)).x, 0.0f, 1e-3f);
    ExpectSameRotation(GlobalRotation(15), before, 1e-3f);
}

TEST_F(FixtureHuman, GoalEndRotationReachesTheTarget)
{
    skeleton::LocalToGlobalPose(skeleton(), *local, *global);
    // The given components have a squared length of 0.98, so they must be normalised before they
    // can serve as a rotation.
    const float4 target = normalize4(float4(0.3f, -0.2f, 0.6f, 0.7f));
    human::SolveGoalEndRotation(*human, target, 2, *local, *global, *scratch);
    // Goal 2 ends at bone 17, and the helper recomputes the globals from the solved local pose
    // before the angle is measured.
    ExpectSameRotation(GlobalRotation(17), target, 2e-3f);
    // Already below the threshold: nothing moves.
    human::MusclesToRotation(skeleton(), *local, float4(0.0f, 0.2f, 0.1f, 0.0f), node(17));
    const float4 middle = local->m_X[node(15)].q, end = local->m_X[node(17)].q;
    // The end bone was posed with an x muscle of 0, which is under the threshold of 0.05 passed
    // last. The exact comparisons below demand that neither rotation is even rewritten with
    // rounding.
    human::MoveEndTwistToMiddle(*human, *local, *scratch, 15, 17, 1, 0.05f);
    EXPECT_EQ(local->m_X[node(15)].q, middle);
    EXPECT_EQ(local->m_X[node(17)].q, end);
}

TEST_F(FixtureHuman, FoldsMusclesOfMissingBones)
{
    // Names a bone to remove and the muscles to look at after the fold. Each muscle starts with a
    // different value, so a fold that reads from the wrong muscle shows up in the sum.
    struct Case
    {
        int32_t bone;
        std::vector<std::pair<int32_t, float>> expected; // muscle, value after folding
    };
    // Every muscle starts at 0.1 * (index + 1).
    auto start = [](int32_t muscle) { return 0.1f * float(muscle + 1); };
    // Without bone 9, muscle 6 is emptied into muscle 9: 0.7 + 1.0 = 1.7. Bones 11 and 12 pass on
    // only a fraction: muscle 36 becomes 3.7 + 0.15 * 3.5 = 4.225 and muscle 37 becomes 3.8 +
    // 0.28125 * 3.6 = 4.8125.
    const Case cases[] = {
        {9, {{6, 0.0f}, {9, start(6) + start(9)}, {11, start(8) + start(11)}}},
        {8, {{3, 0.0f}, {0, start(3) + start(0)}, {2, start(5) + start(2)}}},
        {11, {{34, 0.0f}, {35, 0.0f}, {36, start(36) + 0.15f * start(34)}, {37, start(37) + 0.28125f * start(35)}}},
        {12, {{43, 0.0f}, {44, 0.0f}, {45, start(45) + 0.15f * start(43)}, {46, start(46) + 0.28125f * start(44)}}},
    };
    for (const Case& c : cases)
    {
        const int32_t kept = human->m_HumanBoneIndex[c.bone];
        // An index of -1 marks the bone as missing. The saved node is put back after the fold, so
        // that each case runs with just one bone removed.
        human->m_HumanBoneIndex[c.bone] = -1;
        HumanPose pose;
        human::InitHumanPose(pose);
        for (int32_t m = 0; m < int32_t(kHumanDoFCount); ++m)
            pose.m_DoFArray[m] = start(m);
        human::FoldMissingBoneMuscles(*human, pose);
        human->m_HumanBoneIndex[c.bone] = kept;
        for (const auto& [muscle, value] : c.expected)
            EXPECT_NEAR(pose.m_DoFArray[muscle], value, 1e-6f) << "bone " << c.bone << " muscle " << muscle;
    }
    HumanPose pose;
    human::InitHumanPose(pose);
    pose.m_DoFArray[20] = 0.5f;
    // With all bones back in place the fold has nothing to move, and muscle 20 must keep its exact
    // value.
    human::FoldMissingBoneMuscles(*human, pose);
    EXPECT_EQ(pose.m_DoFArray[20], 0.5f);
}

TEST_F(FixtureHuman, PoseToSkeletonPlacesTheCentreOfMassOnTheBody)
{
    HumanPose pose, work;
    human::InitHumanPose(pose);
    human::InitHumanPose(work);
    pose.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    xform avatar;
    avatar.t = float4(2.0f, 0.0f, 0.0f, 0.0f);
    human::HumanPoseToSkeletonPose(*human, pose, nullptr, avatar, work, *local, *global);
    // The body height of 1 is in units of the human's scale, while the avatar's offset is used as
    // it is: x = 2 and y = 1 * m_Scale.
    ExpectNear3(work.m_RootX.t, float4(2.0f, human->m_Scale, 0.0f, 0.0f), 1e-6f);
    // Every non-root bone keeps the default position it has without muscles.
    for (uint32_t i = 1; i < local->m_Count; ++i)
        ExpectNear3(local->m_X[i].t, human->m_SkeletonPose->m_X[i].t, 1e-6f);
    EXPECT_FALSE(std::isnan(local->m_X[node(0)].t.x));
    // No mass anywhere: the centre stays at the origin instead of dividing by zero.
    for (int32_t b = 0; b < human::kHumanBoneCount; ++b)
        human->m_HumanBoneMass[b] = 0.0f;
    // ComputeBodyX receives only the global pose, so that has to be brought up to date with the
    // local pose first.
    skeleton::LocalToGlobalPose(skeleton(), *local, *global);
    const xform body = human::ComputeBodyX(*human, *global);
    EXPECT_EQ(body.t, float4(0, 0, 0, 0));
    // Even with no mass to derive a body frame from, the orientation must be a unit rotation.
    EXPECT_NEAR(dot4(body.q, body.q), 1.0f, 1e-5f);
}

// The point the head looks at from E along its frame's -y, at the target's distance.
float4 LookPoint(const human::Human& human, const SkeletonPose& global, const float4& target)
{
    const int32_t head = human.m_HumanBoneIndex[10];
    const skeleton::Axes& axes = human.m_Skeleton->m_AxesArray[human.m_Skeleton->m_Node[head].m_AxesId];
    const float4 frame = normalize4(qmul(global.m_X[head].q, axes.m_PostQ));
    const float4 e = global.m_X[head].t;
    float4 toTarget = target - e;
    // Clearing w keeps it out of dot4, which then gives the squared distance in three dimensions.
    toTarget.w = 0.0f;
    return e - quatMulVec(frame, float4(0.0f, std::sqrt(dot4(toTarget, toTarget)), 0.0f, 0.0f));
}

// Returns the sine of the angle at from between the directions to point and to target: (1, 0, 0)
// against (1, 1, 0) gives 1 / sqrt(2) = 0.7071. It is 0 for a point straight behind as well, so a
// caller that cares about facing needs a separate sign check. The three arguments should agree in
// w, which dot4 would otherwise count.
float OffLine(const float4& from, const float4& point, const float4& target)
{
    const float4 a = point - from, b = target - from;
    const float4 c = cross3(a, b);
    return std::sqrt(dot4(c, c)) / std::sqrt(dot4(b, b) * dot4(a, a));
}

TEST_F(FixtureHuman, LookAtBodyWeightTurnsSpineAndChestButNotTheHead)
{
    const float4 target(0.4f, 1.5f, 2.0f, 0.0f);
    for (bool withChest : {true, false})
    {
        // Rebuilds the human and the pose, so the pass without a chest starts from the default and
        // not from the result of the first pass.
        SetUp();
        // The node is read before the index is hidden, because afterwards the bone number no
        // longer leads to it.
        const int32_t chest = human->m_HumanBoneIndex[8];
        if (!withChest)
            human->m_HumanBoneIndex[8] = -1;
        HumanPose pose;
        human::InitHumanPose(pose);
        pose.m_LookAtPosition = target;
        // Only y is set, the weight for the body; the head weight in z stays 0, which is why the
        // head's local rotation must come back bit for bit.
        pose.m_LookAtWeight = float4(0.0f, 1.0f, 0.0f, 0.0f);
        skeleton::LocalToGlobalPose(skeleton(), *local, *global);
        const float4 headBefore = local->m_X[node(10)].q;
        const float4 spineBefore = local->m_X[node(7)].q;
        human::SolveHumanIK(*human, pose, *local, *global, *scratch);
        // The solver's result is in the local pose, and the line check below needs global
        // positions that match it.
        skeleton::LocalToGlobalPose(skeleton(), *local, *global);
        EXPECT_EQ(local->m_X[node(10)].q, headBefore);
        EXPECT_GT(Angle(local->m_X[node(7)].q, spineBefore), 1e-3f);
        // The last aimed bone completes the aim: the look point lies on its line to the target (up
        // to the head having moved while the aim was measured from where it was).
        const int32_t last = withChest ? chest : node(7);
        EXPECT_LT(OffLine(global->m_X[last].t, LookPoint(*human, *global, target), target), 5e-3f) << withChest;
        human->m_HumanBoneIndex[8] = chest;
    }
}

TEST_F(FixtureHuman, HeadWeightPointsTheHeadAtTheTargetFromTheEyes)
{
    const float4 target(0.4f, 1.5f, 2.0f, 0.0f);
    HumanPose pose;
    human::InitHumanPose(pose);
    pose.m_LookAtPosition = target;
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 1.0f, 0.0f);
    skeleton::LocalToGlobalPose(skeleton(), *local, *global);
    human::SolveHumanIK(*human, pose, *local, *global, *scratch);
    skeleton::LocalToGlobalPose(skeleton(), *local, *global);
    const int32_t head = node(10);
    // The look starts midway between bones 21 and 22, taken from the default pose and expressed in
    // the head's space.
    const float4 mid = (human->m_SkeletonPose->m_X[node(21)].t + human->m_SkeletonPose->m_X[node(22)].t) * 0.5f;
    // Scale is applied before rotation and translation to carry the midpoint from the head's space
    // to the global one.
    float4 o = global->m_X[head].t + quatMulVec(global->m_X[head].q, global->m_X[head].s * mid);
    o.w = 0.0f;
    const skeleton::Axes& axes = skeleton().m_AxesArray[skeleton().m_Node[head].m_AxesId];
    const float4 down = quatMulVec(normalize4(qmul(global->m_X[head].q, axes.m_PostQ)), float4(0, -1, 0, 0));
    EXPECT_LT(OffLine(o, o + down, target), 1e-2f);
    // OffLine would also accept a head facing directly away from the target; the positive dot
    // product rules that out.
    EXPECT_GT(dot4(down, target - o), 0.0f);
}

TEST(HumanIK, ClampPullsTheTargetTowardTheLookDirection)
{
    // The origin is deliberately not zero, so a calculation that uses the target without
    // subtracting the origin gives a wrong answer.
    const float4 o(1.0f, 2.0f, 3.0f, 0.0f);
    const float4 look(0.0f, -1.0f, 0.0f, 0.0f);
    // The target is one unit away and a quarter turn off the look direction. A full clamp weight
    // moves it half a unit along the look direction and leaves its sideways distance at 1.
    ExpectNear3(human::ClampLookAtTarget(o, look, o + float4(1, 0, 0, 0), 1.0f), o + float4(1.0f, -0.5f, 0.0f, 0.0f), 2e-3f);
    // Half a clamp weight leaves a target within a quarter turn alone.
    const float4 within = o + float4(0.6f, -0.8f, 0.0f, 0.0f);
    ExpectNear3(human::ClampLookAtTarget(o, look, within, 0.5f), within, 2e-3f);
}

// Top at the origin, middle one unit along x, end one further along y: a right-angled limb.
struct Limb : ::testing::Test
{
    SmallRig rig{{-1, 0, 1}, false};
    // Resets all three local transforms, so tests also call it midway to run a second solve from
    // the same right angle. The end then sits at (1, 1, 0).
    void SetUp() override
    {
        for (uint32_t i = 0; i < 3; ++i)
            rig.local->m_X[i] = xform();
        rig.local->m_X[1].t = float4(1, 0, 0, 0);
        rig.local->m_X[2].t = float4(0, 1, 0, 0);
        rig.local->m_X[1].q = AxisAngle(0, 0, 1, 0.0f);
        rig.Globals();
    }
};

TEST_F(Limb, ReachesAGoalAndWeightsTheJoints)
{
    // The goal is sqrt(2.41) = 1.552 from the top. That is within the reach of 2 but beyond the
    // present 1.414, so the middle joint has to open as well.
    const float4 goal(1.2f, 0.9f, 0.4f, 0.0f);
    rig.Globals();
    human::SolveLimbIK(*rig.skeleton, 0, 1, 2, goal, *rig.local, *rig.global, 1.0f);
    rig.Globals();
    ExpectNear3(rig.global->m_X[2].t, goal, 2e-3f);
    const float4 fullMiddle = rig.local->m_X[1].q;
    const float4 fullTop = rig.local->m_X[0].q;

    SetUp();
    human::SolveLimbIK(*rig.skeleton, 0, 1, 2, goal, *rig.local, *rig.global, 0.5f);
    const float4 identity(0, 0, 0, 1);
    // The middle joint starts at identity, so its angle to identity is the amount it turned, and
    // half the weight must give half of that.
    EXPECT_NEAR(Angle(rig.local->m_X[1].q, identity), 0.5f * Angle(fullMiddle, identity), 1e-3f);
    EXPECT_GT(Angle(rig.local->m_X[0].q, identity), 0.0f);
    (void)fullTop;
}

TEST_F(Limb, TopJointTurnsByTheWeightsFraction)
{
    // A goal at the end's own distance leaves the middle joint alone, so the aim is the same for
    // every weight and only the top's blend changes: 1 - 0.5^4 of the way.
    const float4 goal(0.0f, 1.41421356f, 0.0f, 0.0f);
    human::SolveLimbIK(*rig.skeleton, 0, 1, 2, goal, *rig.local, *rig.global, 1.0f);
    const float full = Angle(rig.local->m_X[0].q, float4(0, 0, 0, 1));
    SetUp();
    human::SolveLimbIK(*rig.skeleton, 0, 1, 2, goal, *rig.local, *rig.global, 0.5f);
    const float half = Angle(rig.local->m_X[0].q, float4(0, 0, 0, 1));
    // The end starts at (1, 1, 0) and the goal lies on +y, so the full aim is 45 degrees, or
    // 0.7854 rad.
    EXPECT_NEAR(full, 0.7853982f, 2e-3f);
    EXPECT_NEAR(half / full, 0.9375f, 5e-3f);
}

TEST_F(Limb, StraightLimbStaysFinite)
{
    // Both segments now lie along x, so their cross product is zero and the limb defines no plane
    // to bend in. The goal used below is 1.414 away, closer than the end's 2, so the middle still
    // has to bend.
    rig.local->m_X[2].t = float4(1, 0, 0, 0);
    rig.Globals();
    human::SolveLimbIK(*rig.skeleton, 0, 1, 2, float4(1.0f, 1.0f, 0.0f, 0.0f), *rig.local, *rig.global, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dot4(rig.local->m_X[i].q, rig.local->m_X[i].q), 1.0f, 1e-5f);
}

TEST_F(Limb, StretchAndHintThresholds)
{
    // Limb length 2; a target at ratio 1.1 with stretch 0.05 gives k = 1 and a factor of 1.05.
    human::StretchLimb(*rig.skeleton, 0, 1, 2, float4(2.2f, 0, 0, 0), 0.05f, *rig.local, *rig.global);
    // The target's distance of 2.2 over the length of 2 is the ratio of 1.1. Both segment offsets
    // are multiplied by 1 + 1 * 0.05.
    ExpectNear3(rig.local->m_X[1].t, float4(1.05f, 0, 0, 0), 1e-6f);
    ExpectNear3(rig.local->m_X[2].t, float4(0, 1.05f, 0, 0), 1e-6f);
    SetUp();
    // At half the limb's length there is nothing to stretch for, and the offset must stay exactly
    // as it was.
    human::StretchLimb(*rig.skeleton, 0, 1, 2, float4(1.0f, 0, 0, 0), 0.05f, *rig.local, *rig.global);
    EXPECT_EQ(rig.local->m_X[1].t, float4(1, 0, 0, 0));

    // The middle sits 0.707 off the top-end line; limit = 2 * factor.
    struct Case
    {
        float factor;
        bool turns;
    };
    for (const Case& c : {Case{0.5f, false}, Case{0.3f, true}})
    {
        SetUp();
        const float4 before = rig.local->m_X[0].q;
        // The hint lies on z, outside the limb's xy plane, so following it means turning the limb.
        // A factor of 0.5 gives a limit of 1.0, above 0.707, and nothing moves; 0.3 gives 0.6 and
        // the top joint turns.
        human::ApplyLimbHint(*rig.skeleton, 0, 1, 2, float4(0, 0, 1, 0), *rig.local, *rig.global, 1.0f, c.factor);
        EXPECT_EQ(Angle(rig.local->m_X[0].q, before) > 1e-3f, c.turns) << c.factor;
    }
}

// Holds everything one avatar evaluation needs. The pointers are null until Make is called, and
// each test calls it first with the avatar it wants.
struct Evaluation : ::testing::Test
{
    memory::ChainedAllocator allocator;
    AvatarConstant* constant = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;

    // Input, memory, workspace and output are all created from the constant and belong with it. A
    // second call replaces the whole set together.
    void Make(AvatarConstant* c)
    {
        constant = c;
        input = CreateAvatarInput(*c, allocator);
        memory = CreateAvatarMemory(*c, allocator);
        workspace = CreateAvatarWorkspace(*c, allocator);
        // The first flag selects the form of the skeleton output: true for transforms, as here,
        // and false for matrices.
        output = CreateAvatarOutput(*c, true, true, allocator);
    }
};

TEST_F(Evaluation, FeetPivotWeightFollowsTheFootSpeeds)
{
    Make(animationbaker::BuildHumanoidAvatar(allocator));
    MotionOutput& motion = *output->motionOutput;
    motion.horizontalMotionWeight = 1.0f;
    output->humanPose->m_GoalArray[0].m_X.t = float4(0.4f, 0, 0, 0);
    output->humanPose->m_GoalArray[1].m_X.t = float4(0.0f, 0, 0.2f, 0);
    // An uneven starting weight shows that the evaluation really resets it to 0.5 when no time has
    // passed.
    memory->m_PivotWeight = 0.9f;
    motion.deltaTime = 0.0f;
    EvaluateFeetPivot(*constant, *input, *memory, *workspace, *output);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    // With equal weights the pivot is the midpoint of the feet: (0.4 + 0) / 2 = 0.2 on x and (0 +
    // 0.2) / 2 = 0.1 on z.
    ExpectNear3(memory->m_Pivot, float4(0.2f, 0, 0.1f, 0), 1e-6f);
    // The left foot moving and the right one planted: the pivot moves onto the left foot... as far
    // as the horizontal weight allows.
    motion.deltaTime = 0.1f;
    motion.previousRightFootX.t = float4(0.0f, 0, 0.2f, 0);
    motion.horizontalMotionWeight = 0.5f;
    EvaluateFeetPivot(*constant, *input, *memory, *workspace, *output);
    // Full weight on the left foot would be 1.0. A horizontal weight of 0.5 goes only halfway
    // there from the neutral 0.5.
    EXPECT_NEAR(memory->m_PivotWeight, 0.75f, 1e-6f);
}

TEST_F(Evaluation, RootMotionMovesTheAvatarWithOrWithoutAHuman)
{
    for (bool humanoid : {false, true})
    {
        Make(humanoid ? animationbaker::BuildHumanoidAvatar(allocator) : animationbaker::BuildGenericAvatar(allocator));
        if (humanoid)
            constant->m_Human->m_Scale = 2.0f;
        MotionOutput& motion = *output->motionOutput;
        motion.deltaTime = 0.5f;
        motion.velocity = float4(1.0f, 0.0f, 0.0f, 0.0f);
        const xform workspaceBefore = workspace->avatarX;
        EvaluateFeetPivot(*constant, *input, *memory, *workspace, *output);
        ApplyRootMotionToAvatar(*constant, *input, *output, *memory, *workspace);
        // A velocity of 1 over 0.5 s moves the generic avatar by 0.5; the humanoid's motion is
        // multiplied by its scale of 2 and gives 1.0.
        EXPECT_NEAR(memory->m_AvatarX.t.x, humanoid ? 1.0f : 0.5f, 1e-5f);
        if (!humanoid)
        {
            EXPECT_EQ(workspace->avatarX.t, workspaceBefore.t);
            EXPECT_EQ(memory->m_PivotWeight, 0.5f);
        }
    }
}

TEST_F(Evaluation, SlowFootKeepsItsStabilisedPosition)
{
    Make(animationbaker::BuildHumanoidAvatar(allocator));
    constant->m_Human->m_FeetSpacing = 0.0f;
    input->deltaTime = 0.1f;
    input->stabilizeFeet = true;
    memory->m_FirstEval = false;
    // The stored foot position, 0.1, differs from the animated goal of 0.5 set next, so the result
    // tells which of the two was used.
    memory->m_LeftFootX.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    output->humanPose->m_GoalArray[0].m_X.t = float4(0.5f, 0.0f, 0.0f, 0.0f);
    output->motionOutput->leftFootSpeedT = 0.05f;
    // Equal current and stored avatar transforms mean that the avatar itself has not moved between
    // the two steps.
    workspace->avatarX = memory->m_AvatarX;
    StabilizeFootGoal(kLeftFoot, *constant, *input, *memory, *workspace, *output);
    // The slow foot does not even creep toward its goal by 0.05 * 0.1 = 0.005; it is held at 0.1.
    ExpectNear3(output->humanPose->m_GoalArray[0].m_X.t, float4(0.1f, 0, 0, 0), 1e-6f);
    EXPECT_EQ(output->humanPose->m_GoalArray[0].m_WeightT, 1.0f);
    // A step of no time has no speeds to limit by: the goal stays where it was animated.
    input->deltaTime = 0.0f;
    // The call above replaced the goal with the held position, so the animated one has to be
    // written again.
    output->humanPose->m_GoalArray[0].m_X.t = float4(0.5f, 0.0f, 0.0f, 0.0f);
    StabilizeFootGoal(kLeftFoot, *constant, *input, *memory, *workspace, *output);
    ExpectNear3(output->humanPose->m_GoalArray[0].m_X.t, float4(0.5f, 0, 0, 0), 1e-6f);
    input->deltaTime = 0.1f;
    // A fast foot follows its animated goal.
    output->humanPose->m_GoalArray[1].m_X.t = float4(0.3f, 0.0f, 0.0f, 0.0f);
    output->motionOutput->rightFootSpeedT = 5.0f;
    StabilizeFootGoal(kRightFoot, *constant, *input, *memory, *workspace, *output);
    // A speed of 5.0 over 0.1 s covers 0.5, more than the goal's distance of 0.3 from the origin,
    // so the goal is reached.
    ExpectNear3(output->humanPose->m_GoalArray[1].m_X.t, float4(0.3f, 0, 0, 0), 1e-5f);
}

TEST_F(Evaluation, PassesRunInOrderOnTheHumanoid)
{
    Make(animationbaker::BuildHumanoidAvatar(allocator));
    human::InitHumanPose(*output->baseHumanPose);
    human::InitHumanPose(*output->humanPose);
    // Only the output pose gets this muscle value, so finding it in the base pose later shows that
    // the pass copied it there.
    output->humanPose->m_DoFArray[20] = 0.5f;
    output->humanPose->m_GoalArray[2].m_WeightT = 1.0f;
    // Keeping the goals lays the output pose over the base pose; the weights are cleared.
    HumanPoseToSkeletonPass(*constant, *input, *output, *memory, *workspace, true);
    // The goal weight is consumed by the pass, while the base pose still holds its own muscle
    // value of 0.
    EXPECT_EQ(output->humanPose->m_GoalArray[2].m_WeightT, 0.0f);
    EXPECT_EQ(output->baseHumanPose->m_DoFArray[20], 0.0f);
    HumanPoseToSkeletonPass(*constant, *input, *output, *memory, *workspace, false);
    // With the flag off, the output pose becomes the new base pose.
    EXPECT_EQ(output->baseHumanPose->m_DoFArray[20], 0.5f);
    // With every weight 0 and no hints, the IK pass only sets the root and the feet.
    const xform keptNode = workspace->bodyPose->m_X[3];
    output->humanPose->m_GoalArray[0].m_X.t = float4(0.3f, 0, 0, 0);
    EvaluateIKPass(*constant, *input, *output, *memory, *workspace, false);
    EXPECT_EQ(workspace->bodyPose->m_X[3].q, keptNode.q);
    // The IK pass stores the foot goal in the avatar's memory, the same field StabilizeFootGoal
    // reads as the earlier foot position.
    EXPECT_EQ(memory->m_LeftFootX.t, float4(0.3f, 0, 0, 0));
    output->humanPose->m_LookAtWeight = float4(0.0f, 1.0f, 1.0f, 1.0f);
    output->humanPose->m_LookAtPosition = float4(0.0f, 1.0f, 5.0f, 0.0f);
    EvaluateIKPass(*constant, *input, *output, *memory, *workspace, true);
    // The look-at weights are cleared once used, so they have to be set again for another
    // evaluation.
    EXPECT_EQ(output->humanPose->m_LookAtWeight, float4(0, 0, 0, 0));
    WriteHumanToAvatarSkeleton(*constant, *input, *output, *memory, *workspace);
    ASSERT_NE(output->skeletonPose, nullptr);
    for (uint32_t i = 0; i < output->skeletonPose->m_Count; ++i)
    {
        EXPECT_FALSE(std::isnan(output->skeletonPose->m_X[i].q.x)) << i;
        EXPECT_NEAR(dot4(output->skeletonPose->m_X[i].q, output->skeletonPose->m_X[i].q), 1.0f, 1e-4f) << i;
    }
}

TEST_F(Evaluation, MatrixOutputMatchesTransformOutput)
{
    AvatarConstant* humanoid = animationbaker::BuildHumanoidAvatar(allocator);
    Make(humanoid);
    AvatarOutput* matrices = CreateAvatarOutput(*humanoid, false, true, allocator);
    ASSERT_NE(matrices->skeletonMatrixPose, nullptr);
    // A moved and turned avatar makes a difference in how the two output forms treat the root
    // visible.
    memory->m_AvatarX.t = float4(1.0f, 0.0f, 2.0f, 0.0f);
    memory->m_AvatarX.q = normalize4(float4(0.0f, 0.3f, 0.0f, 0.95f));
    human::InitHumanPose(*output->baseHumanPose);
    human::InitHumanPose(*output->humanPose);
    for (uint32_t m = 0; m < kHumanDoFCount; ++m)
        output->humanPose->m_DoFArray[m] = 0.3f * std::sin(float(m));
    HumanPoseToSkeletonPass(*constant, *input, *output, *memory, *workspace, false);
    // The write reads the human skeleton pose and leaves it as it was: both forms from one pose.
    WriteHumanToAvatarSkeleton(*constant, *input, *output, *memory, *workspace);
    WriteHumanToAvatarSkeleton(*constant, *input, *matrices, *memory, *workspace);
    const SkeletonPose& p = *output->skeletonPose;
    const SkeletonMatrixPose& m = *matrices->skeletonMatrixPose;
    for (uint32_t i = 0; i < p.m_Count; ++i)
    {
        const skeleton::Matrix expected = skeleton::MatrixFromXform(p.m_X[i]);
        // Each of the four columns is compared in x, y and z; the last row is left out.
        for (int c = 0; c < 4; ++c)
            ExpectNear3(m.m_M[i].m_Col[c], expected.m_Col[c], 1e-4f);
    }
    DestroyAvatarOutput(matrices, allocator);
}

TEST_F(FixtureHuman, SecondPoseGivesGoalsAndLimbsButNotTheHips)
{
    HumanPose first, second, work;
    human::InitHumanPose(first);
    human::InitHumanPose(second);
    human::InitHumanPose(work);
    // Goal, muscle and offset values are given to the second pose only, or differ between the two,
    // so every check below can tell which pose was used.
    second.m_GoalArray[2].m_X.t = float4(0.5f, 0.6f, 0.7f, 0.0f);
    second.m_DoFArray[20] = 0.7f;
    second.m_TDoFArray[0] = float4(1.0f, 1.0f, 1.0f, 0.0f);
    first.m_DoFArray[20] = -0.4f;
    human->m_HasTDoF = false;
    human::HumanPoseToSkeletonPose(*human, first, nullptr, xform(), work, *local, *global);
    const xform hips = local->m_X[node(0)];
    // A copy is needed because the next call writes into the same local pose.
    const std::vector<xform> firstLocal(local->m_X.Get(), local->m_X.Get() + local->m_Count);
    human::HumanPoseToSkeletonPose(*human, first, &second, xform(), work, *local, *global);
    // Goals are stored relative to the human's size, so the position from the second pose comes
    // out multiplied by the scale.
    ExpectNear3(work.m_GoalArray[2].m_X.t, float4(0.5f, 0.6f, 0.7f, 0.0f) * human->m_Scale, 1e-6f);
    EXPECT_EQ(work.m_DoFArray[20], 0.7f);
    // The hips keep the position they had with the first pose alone, so the second pose does not
    // move the body.
    ExpectNear3(local->m_X[node(0)].t, hips.t, 1e-6f);
    // The upper leg takes the second pose's muscles; the offsets stay off without the flag.
    EXPECT_GT(Angle(local->m_X[node(1)].q, firstLocal[node(1)].q), 1e-3f);
    ExpectNear3(local->m_X[node(7)].t, firstLocal[node(7)].t, 1e-6f);
}

TEST(AvatarEvaluationMatrix, MatrixBackToTransform)
{
    xform x;
    x.t = float4(1, 2, 3, 0);
    x.q = normalize4(float4(0.1f, 0.7f, -0.2f, 0.6f));
    // Three different scale factors expose swapped axes or scale left in the rotation. All are
    // positive, since the lengths of a matrix's columns do not reveal a sign.
    x.s = float4(2.0f, 0.5f, 1.5f, 1.0f);
    const xform back = XformFromMatrix(skeleton::MatrixFromXform(x));
    ExpectNear3(back.t, x.t, 1e-6f);
    ExpectSameRotation(back.q, x.q, 1e-3f);
    ExpectNear3(back.s, x.s, 1e-5f);
}
} // namespace
