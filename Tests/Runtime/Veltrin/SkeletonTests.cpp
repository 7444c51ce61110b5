/*
 * Checks pose conversions, skeleton lookups and the reciprocal square root, mostly against values
 * worked out in the tests. The small double-precision quaternion helpers give the expected globals
 * without the runtime's own math, and ExpectNear compares them with its float vectors. The poses
 * hang on a three-node chain from BuildChainSkeleton, in which a parent comes before its child.
 * Tests that change a node's parent put it back before later checks that need the chain.
 */
#include "Runtime/Veltrin/Skeleton.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace veltrin;

namespace
{
// The test's own arithmetic, in double: Hamilton product and rotation of a vector.
struct Q
{
    double x, y, z, w;
};
// Mul(a, b) turns a vector by b first and then by a, so a global rotation is Mul(parent, local).
Q Mul(const Q& a, const Q& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
struct V
{
    double x, y, z;
};
V Rotate(const Q& q, const V& v)
{
    // The last factor is the conjugate, which is the inverse only for a unit quaternion.
    const Q p = Mul(Mul(q, Q{v.x, v.y, v.z, 0}), Q{-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}
// The axis must have length 1, as (0, 0.6, 0.8) does, or the result is not a unit quaternion.
Q AxisAngle(double x, double y, double z, double angle)
{
    const double s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

void ExpectNear(const float4& actual, double x, double y, double z, double w, double tolerance)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
    EXPECT_NEAR(actual.w, w, tolerance);
}

float4 F(const Q& q)
{
    return float4(float(q.x), float(q.y), float(q.z), float(q.w));
}
}

TEST(VeltrinSkeletonTests, ChainGlobalPosesAreTheProductsOfTheLocalOnes)
{
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = animationbaker::BuildChainSkeleton(allocator);
    SkeletonPose* local = skeleton::CreateSkeletonPose(3, allocator);
    SkeletonPose* global = skeleton::CreateSkeletonPose(3, allocator);
    // Three different axes, so that multiplying in the wrong order gives a different pose.
    const Q rotations[3] = {AxisAngle(0, 1, 0, 0.7), AxisAngle(1, 0, 0, -0.4), AxisAngle(0, 0.6, 0.8, 1.9)};
    const V translations[3] = {{1, 2, 3}, {0, 1.5, 0}, {0.25, 0.5, -1}};
    for (int i = 0; i < 3; ++i)
    {
        local->m_X[i].q = F(rotations[i]);
        local->m_X[i].t = float4(float(translations[i].x), float(translations[i].y), float(translations[i].z), 0);
    }
    skeleton::LocalToGlobalPose(*skeleton, *local, *global);

    Q q = rotations[0];
    V t = translations[0];
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
        {
            // q is still the parent's global rotation here; updating it first would turn the
            // offset by the node's own rotation as well.
            const V offset = Rotate(q, translations[i]);
            t = {t.x + offset.x, t.y + offset.y, t.z + offset.z};
            q = Mul(q, rotations[i]);
        }
        ExpectNear(global->m_X[i].q, q.x, q.y, q.z, q.w, 1e-6);
        ExpectNear(global->m_X[i].t, t.x, t.y, t.z, 0, 1e-6);
    }

    // The chain forms agree with the whole pose, also in place, and invert it.
    SkeletonPose* chain = skeleton::CreateSkeletonPose(3, allocator);
    skeleton::CopySkeletonPose(*local, *chain);
    skeleton::LocalToGlobalChain(*skeleton, *chain, *chain, 2, 0);
    for (int i = 0; i < 3; ++i)
        ExpectNear(chain->m_X[i].t, global->m_X[i].t.x, global->m_X[i].t.y, global->m_X[i].t.z, 0, 1e-6);
    // In place, a node has to be converted while its parent is still global, so the work must run
    // from node 2 towards the root.
    skeleton::GlobalToLocalChain(*skeleton, *chain, *chain, 2, 0);
    for (int i = 0; i < 3; ++i)
    {
        const xform& x = local->m_X[i];
        ExpectNear(chain->m_X[i].t, x.t.x, x.t.y, x.t.z, 0, 1e-5);
        ExpectNear(chain->m_X[i].q, x.q.x, x.q.y, x.q.z, x.q.w, 1e-6);
    }

    // A equal to b recomputes only node a from its parent's current global.
    SkeletonPose* partial = skeleton::CreateSkeletonPose(3, allocator);
    // Only node 1 is given and node 0 stays at zero: the call may read the parent but must not
    // rebuild the ancestors.
    partial->m_X[1] = global->m_X[1];
    skeleton::LocalToGlobalChain(*skeleton, *local, *partial, 2, 2);
    ExpectNear(partial->m_X[2].q, global->m_X[2].q.x, global->m_X[2].q.y, global->m_X[2].q.z, global->m_X[2].q.w, 1e-6);
    EXPECT_EQ(partial->m_X[0].t, float4(0, 0, 0, 0));

    // A further root takes its own local transform.
    skeleton->m_Node[1].m_ParentId = -1;
    skeleton::LocalToGlobalPose(*skeleton, *local, *global);
    EXPECT_EQ(global->m_X[1].t, local->m_X[1].t);
    // The parent is restored and the globals rebuilt, because the matrix results below are
    // compared with them.
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton::LocalToGlobalPose(*skeleton, *local, *global);

    // The matrix form gives the same translations.
    SkeletonMatrixPose* localMatrices = skeleton::CreateSkeletonMatrixPose(3, allocator);
    SkeletonMatrixPose* globalMatrices = skeleton::CreateSkeletonMatrixPose(3, allocator);
    skeleton::PoseToMatrixPose(*local, *localMatrices);
    skeleton::LocalToGlobalMatrixPose(*skeleton, *localMatrices, *globalMatrices);
    for (int i = 0; i < 3; ++i)
        ExpectNear(globalMatrices->m_M[i].m_Col[3], global->m_X[i].t.x, global->m_X[i].t.y, global->m_X[i].t.z, 0, 1e-5);
}

TEST(VeltrinSkeletonTests, ZeroScaleParentGivesTheIdentityInverse)
{
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = animationbaker::BuildChainSkeleton(allocator);
    SkeletonPose* pose = skeleton::CreateSkeletonPose(3, allocator);
    // A zero scale on y makes the parent's matrix singular, so it has no inverse. Taking identity
    // for the linear part leaves the child's first three columns unchanged, and only the
    // translation becomes relative: (3, 5, 7) - (1, 1, 1) = (2, 4, 6).
    pose->m_X[0].s = float4(1, 0, 1, 1);
    pose->m_X[0].t = float4(1, 1, 1, 0);
    pose->m_X[1].t = float4(3, 5, 7, 0);
    pose->m_X[1].q = F(AxisAngle(0, 0, 1, 0.5));
    SkeletonMatrixPose* global = skeleton::CreateSkeletonMatrixPose(3, allocator);
    SkeletonMatrixPose* local = skeleton::CreateSkeletonMatrixPose(3, allocator);
    skeleton::PoseToMatrixPose(*pose, *global);
    skeleton::GlobalToLocalMatrixChain(*skeleton, *global, *local, 1, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(local->m_M[1].m_Col[c], global->m_M[1].m_Col[c]) << c;
    ExpectNear(local->m_M[1].m_Col[3], 2, 4, 6, 0, 0);
}

TEST(VeltrinSkeletonTests, LookupsAndCopies)
{
    memory::ChainedAllocator allocator;
    Skeleton* a = animationbaker::BuildChainSkeleton(allocator);
    Skeleton* b = skeleton::CreateSkeleton(4, 0, allocator);
    // Positions 0 and 3 carry the same identifier. The forward map gives 0 for a's node 2, and the
    // reverse map is built from the forward one, so position 3 gets -1 although its identifier
    // exists in a.
    const uint32_t ids[4] = {a->m_ID[2], 77, a->m_ID[0], a->m_ID[2]};
    for (int i = 0; i < 4; ++i)
        b->m_ID[i] = ids[i];
    // The first of two equal identifiers wins.
    EXPECT_EQ(skeleton::FindSkeletonNode(*b, a->m_ID[2]), 0);
    EXPECT_EQ(skeleton::FindSkeletonNode(*b, 12345u), -1);
    int32_t aToB[3], bToA[4];
    skeleton::BuildSkeletonIndexArray(*a, *b, aToB);
    EXPECT_EQ(aToB[0], 2);
    EXPECT_EQ(aToB[1], -1);
    EXPECT_EQ(aToB[2], 0);
    skeleton::BuildReverseIndexArray(bToA, aToB, *a, *b);
    const int32_t expected[4] = {2, -1, 0, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bToA[i], expected[i]);

    SkeletonPose* empty = skeleton::CreateSkeletonPose(0, allocator);
    EXPECT_TRUE(empty->m_X.IsNull());
    SkeletonPose* two = skeleton::CreateSkeletonPose(2, allocator);
    SkeletonPose* three = skeleton::CreateSkeletonPose(3, allocator);
    three->m_X[0].t = float4(1, 0, 0, 0);
    three->m_X[2].t = float4(2, 0, 0, 0);
    // The source has one node more than the destination holds, so the copy has to stop at the
    // smaller count.
    skeleton::CopySkeletonPose(*three, *two);
    EXPECT_EQ(two->m_X[0].t, float4(1, 0, 0, 0));

    // Validation: a parent that does not precede its child, an axes index past the list.
    const char* error = nullptr;
    EXPECT_TRUE(skeleton::ValidateSkeleton(*a, error));
    a->m_Node[1].m_ParentId = 2;
    EXPECT_FALSE(skeleton::ValidateSkeleton(*a, error));
    a->m_Node[1].m_ParentId = 0;
    a->m_Node[2].m_AxesId = 1;
    EXPECT_FALSE(skeleton::ValidateSkeleton(*a, error));
}

TEST(VeltrinSkeletonTests, ReciprocalSquareRootIsTheRefinedSeed)
{
    // Multiplying by the square root turns the error into a relative one, so one tolerance fits
    // values from 1.5e-30 to 7.5e30.
    for (float x : {1.0f, 2.0f, 3.999f, 0.25f, 0.3f, 1e-6f, 12345.0f, 7.5e30f, 1.5e-30f})
        EXPECT_NEAR(rsqrt(x) * std::sqrt(x), 1.0f, 1e-6f) << x;
    // The usual Newton refinement would multiply infinity by zero here and give NaN, so zero is a
    // case of its own.
    EXPECT_EQ(rsqrt(0.0f), std::numeric_limits<float>::infinity());
    // A unit quaternion stays unit.
    const float4 q = normalize4(float4(1, 2, 3, 4));
    EXPECT_NEAR(dot4(q, q), 1.0f, 1e-6f);
}
