/*
 * Checks the values a transform reports: local values, scale types, Euler angles, world matrices
 * and their cache, and the results of the world-space setters. Tests build a hierarchy through the
 * fixture, change local values, and compare what the transform returns with DirectWorldMatrix,
 * which uses only local values and so doesn't depend on the cache. Rotations are compared by the
 * absolute value of their dot product, because a quaternion and its negative describe the same
 * rotation. Where messages matter, earlier deliveries are dropped first, so the list holds only
 * those of the call being tested.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The world matrix as the plain product of the local matrices from the root down.
Matrix4x4f DirectWorldMatrix(const Transform& t)
{
    Matrix4x4f local;
    local.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    if (t.GetParent() == nullptr)
        return local;
    // The parent's matrix stands on the left, so a point passes through the child's local matrix
    // first and the root's last.
    return DirectWorldMatrix(*t.GetParent()) * local;
}

// The axis lies along no coordinate axis, so a swapped multiplication order or a mixed-up
// component changes the result.
const Quaternionf kTilt = AxisAngle({1.0f, 2.0f, 0.5f}, 0.7f);
}

TEST_F(TransformTest, StartsAtTheOriginWithUnitScale)
{
    // Made directly rather than through Make, so it has no game object and the fixture doesn't
    // know it. The test therefore destroys it itself at the end.
    auto* t = static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemTransform, kCreateObjectDefault));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(t->GetLocalPosition(), Vector3f::zero());
    EXPECT_EQ(t->GetLocalScale(), Vector3f::one());
    EXPECT_EQ(t->GetPendingChangeMask(), kTRSChanged);
    EXPECT_EQ(t->GetLocalTransformType(), kNoScaleTransform);
    EXPECT_FALSE(t->GetSendTransformChangedMessages());
    EXPECT_FALSE(t->IsCachedMatrixValid());
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_EQ(t->GetChildrenCount(), 0);
    EXPECT_EQ(t->GetRootListNode().owner, t);
    EXPECT_FALSE(t->GetRootListNode().IsLinked());
    EXPECT_EQ(t->GetDynamicClassID(), 4);
    EXPECT_EQ(t->GetScene(), nullptr);
    // The cache starts invalid, so the first request computes the matrix.
    t->SetLocalPositionSilently(Vector3f(1.0f, 2.0f, 3.0f));
    const Matrix4x4f world = t->GetLocalToWorldMatrix();
    // The translation sits in the fourth column, so position (1, 2, 3) appears at rows 0 to 2 of
    // column 3.
    EXPECT_EQ(world.Get(0, 3), 1.0f);
    EXPECT_EQ(world.Get(1, 3), 2.0f);
    EXPECT_EQ(world.Get(2, 3), 3.0f);
    EXPECT_TRUE(t->IsCachedMatrixValid());
    DestroySingleObject(t);
}

TEST_F(TransformTest, ResetAndCopyRestoreLocalValues)
{
    Transform& t = Make();
    t.SetLocalTRS({1.0f, 2.0f, 3.0f}, kTilt, {2.0f, 2.0f, 2.0f});
    Transform& copy = Make();
    copy.CopyLocalValues(t);
    EXPECT_EQ(copy.GetLocalPosition(), t.GetLocalPosition());
    EXPECT_EQ(copy.GetLocalRotation(), t.GetLocalRotation());
    EXPECT_EQ(copy.GetLocalScale(), t.GetLocalScale());
    EXPECT_EQ(copy.GetLocalTransformType(), kUniformScaleTransform);
    // Making the copy already cleared what SetLocalTRS recorded on the first transform, so an
    // empty list here means that CopyLocalValues sent nothing.
    EXPECT_TRUE(TakeDeliveries().empty());

    t.ResetToDefaults();
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(t.GetLocalPosition(), Vector3f::zero());
    EXPECT_EQ(t.GetLocalScale(), Vector3f::one());
    EXPECT_EQ(t.GetLocalTransformType(), kNoScaleTransform);
    // All three values are reset, yet a single message carries the combined mask.
    EXPECT_EQ(TakeDeliveries(), (std::vector<TransformDelivery>{Changed(t, kTRSChanged)}));
}

TEST(TransformType, ClassifiesScaleWithTolerance)
{
    struct Case
    {
        Vector3f scale;
        uint8_t type;
    };
    // The type is 0 for unit scale, 1 for uniform and 2 for non-uniform, and an odd number of
    // negative components turns 2 into 6. A deviation of 0.00005 still counts as one, while 0.0002
    // doesn't. (-2, 2, -2) has two negatives, so its parity is even, but its components differ and
    // it gets 2. (-1, -1, -1) has three and gets 6, so equal negative components don't count as
    // uniform.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0},    {{1.00005f, 1.0f, 1.0f}, 0}, {{2.0f, 2.0f, 2.0f}, 1},
        {{1.0f, 2.0f, 3.0f}, 2},    {{-1.0f, -1.0f, -1.0f}, 6},  {{-1.0f, 1.0f, 1.0f}, 6},
        {{-1.0f, -1.0f, 1.0f}, 2},  {{0.0f, 1.0f, 1.0f}, 2},     {{1.0002f, 1.0f, 1.0f}, 2},
        {{-2.0f, 2.0f, -2.0f}, 2},  {{0.5f, 0.5f, 0.5f}, 1},     {{-0.5f, -0.5f, -0.5f}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        EXPECT_EQ(Transform::ComputeTransformType(c.scale), c.type);
    }
}

TEST_F(TransformTest, WorldTypeCombinesAncestorsWithMirrorParity)
{
    struct Case
    {
        Vector3f parentScale;
        Vector3f childScale;
        uint8_t worldType;
    };
    // Parity is counted over the whole chain: three negatives in the parent and one in the child
    // make four, so the last case ends at 2 rather than 6.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0},
        {{2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 1},
        // Uniform under non-uniform: only the non-uniform bit remains.
        {{2.0f, 2.0f, 2.0f}, {1.0f, 2.0f, 3.0f}, 2},
        {{-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 6},
        // Two mirrorings cancel.
        {{-1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, 2},
        {{-1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, 1.0f}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.parentScale.x << " " << c.childScale.y);
        Transform& parent = Make();
        Transform& child = Make(&parent);
        parent.SetLocalScale(c.parentScale);
        child.SetLocalScale(c.childScale);
        Matrix4x4f world;
        EXPECT_EQ(child.GetCachedWorldMatrix(world), c.worldType);
        Vector3f position;
        Quaternionf rotation;
        // The world type has to be the same whether it comes with the matrix or with the position
        // and rotation.
        EXPECT_EQ(child.GetPositionAndRotationWithTransformType(position, rotation), c.worldType);
        EXPECT_TRUE(CompareApproximately(world, DirectWorldMatrix(child), 1e-5f));
    }
}

TEST_F(TransformTest, EulerAnglesAreReportedBetweenZeroAnd360)
{
    Transform& t = Make();
    t.SetLocalEulerAngles({0.0f, -90.0f, 0.0f}, kRotationOrderDefault);
    // -90 and 270 degrees are the same turn, and the negative angle is reported with 360 added.
    ExpectNear(t.GetLocalEulerAngles(kRotationOrderDefault), {0.0f, 270.0f, 0.0f}, 1e-3f);

    t.SetLocalEulerAngles({30.0f, 45.0f, 60.0f}, kRotationOrderDefault);
    ExpectNear(t.GetLocalEulerAngles(kRotationOrderDefault), {30.0f, 45.0f, 60.0f}, 1e-3f);

    // Just short of a full turn about Y: a tiny negative angle, never 360.
    t.SetLocalRotation(AxisAngle({0.0f, 1.0f, 0.0f}, -0.00005f));
    // -0.00005 radians is about -0.0029 degrees. The lower bound of -0.0058 is about twice that,
    // which leaves room for rounding but rules out a wrapped value near 360.
    const Vector3f nearFullTurn = t.GetLocalEulerAngles(kRotationOrderDefault);
    EXPECT_LT(nearFullTurn.y, 0.0f);
    EXPECT_GT(nearFullTurn.y, -0.0058f);

    // A zero-length stored rotation reads as the identity.
    t.SetLocalRotationSilently({0.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(t.GetLocalEulerAngles(kRotationOrderDefault), Vector3f::zero());
}

TEST_F(TransformTest, WorldValuesFollowTheHierarchy)
{
    Transform& root = Make();
    Transform& middle = Make(&root);
    Transform& leaf = Make(&middle);
    root.SetLocalTRS({1.0f, 2.0f, 3.0f}, AxisAngle({0.0f, 1.0f, 0.0f}, 0.5f), {2.0f, 2.0f, 2.0f});
    // The non-uniform scale between two rotated transforms puts shear into the leaf's world
    // matrix. That's why the expected rotation below is the product of the local rotations and
    // isn't read from the matrix.
    middle.SetLocalTRS({-1.0f, 0.5f, 4.0f}, kTilt, {1.0f, 3.0f, 0.5f});
    leaf.SetLocalTRS({0.25f, -2.0f, 1.0f}, AxisAngle({1.0f, 0.0f, 0.0f}, 1.2f), {1.0f, 1.0f, 1.0f});

    const Matrix4x4f direct = DirectWorldMatrix(leaf);
    Matrix4x4f cached;
    leaf.GetCachedWorldMatrix(cached);
    EXPECT_TRUE(CompareApproximately(cached, direct, 1e-4f));
    ExpectNear(leaf.GetPosition(), direct.GetPosition());

    const Vector3f point(0.3f, -7.0f, 2.5f);
    ExpectNear(leaf.TransformPoint(point), direct.MultiplyPoint3(point));
    ExpectNear(leaf.InverseTransformPoint(leaf.TransformPoint(point)), point);
    ExpectNear(middle.TransformPoint(middle.InverseTransformPoint(point)), point);
    // The matrix being undone is the direct product, so this checks the inverse against an
    // independent result and not just against the transform's own forward path.
    ExpectNear(leaf.GetWorldToLocalMatrix().MultiplyPoint3(direct.MultiplyPoint3(point)), point);

    Vector3f position;
    Quaternionf rotation;
    leaf.GetPositionAndRotation(position, rotation);
    ExpectNear(position, leaf.GetPosition());
    // Root first, in the same order as the matrix product.
    const Quaternionf expectedRotation = root.GetLocalRotation() * middle.GetLocalRotation() * leaf.GetLocalRotation();
    EXPECT_NEAR(std::fabs(Dot(rotation, expectedRotation)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(Dot(leaf.GetRotation(), expectedRotation)), 1.0f, 1e-5f);

    const Vector3f direction(0.0f, 0.0f, 1.0f);
    // A direction is only rotated: the hierarchy's positions and scales must not affect it, so the
    // unit vector keeps its length.
    ExpectNear(leaf.TransformDirection(direction), RotateVectorByQuat(expectedRotation, direction));
    ExpectNear(leaf.InverseTransformDirection(leaf.TransformDirection(direction)), direction);

    Matrix4x4f noScale;
    noScale.SetTR(position, rotation);
    EXPECT_TRUE(CompareApproximately(leaf.GetLocalToWorldMatrixNoScale(), noScale, 1e-5f));
    ExpectNear(leaf.GetWorldToLocalMatrixNoScale().MultiplyPoint3(noScale.MultiplyPoint3(point)), point);
    EXPECT_EQ(leaf.GetRoot(), &root);
    EXPECT_EQ(root.GetRoot(), &root);
}

TEST_F(TransformTest, LossyScaleAndScaleAndShearMatrix)
{
    Transform& parent = Make();
    Transform& child = Make(&parent);
    parent.SetLocalTRS({5.0f, 0.0f, 0.0f}, kTilt, {2.0f, 2.0f, 2.0f});
    child.SetLocalTRS({0.0f, 1.0f, 0.0f}, AxisAngle({0.0f, 0.0f, 1.0f}, 0.4f), {1.0f, 3.0f, 1.0f});
    // The parent's 2 multiplies the child's (1, 3, 1) to give (2, 6, 2). Because the parent's
    // scale is uniform, the child's rotation causes no shear, and the expected matrix below is a
    // plain scale.
    ExpectNear(child.GetLossyScale(), {2.0f, 6.0f, 2.0f});
    ExpectNear(parent.GetLossyScale(), {2.0f, 2.0f, 2.0f});

    Matrix4x4f scaleAndShear;
    EXPECT_EQ(child.GetWorldScaleAndShearMatrix(scaleAndShear), kNonUniformScaleTransform);
    Matrix4x4f expected;
    expected.SetScale({2.0f, 6.0f, 2.0f});
    EXPECT_TRUE(CompareApproximately(scaleAndShear, expected, 1e-4f));

    Transform& plain = Make();
    plain.SetLocalTRS({1.0f, 2.0f, 3.0f}, kTilt, Vector3f::one());
    EXPECT_EQ(plain.GetWorldScaleAndShearMatrix(scaleAndShear), kNoScaleTransform);
    // The matrix still held the scale from the call above, so an exact match with zero tolerance
    // shows that it was overwritten with the identity.
    EXPECT_TRUE(CompareApproximately(scaleAndShear, Matrix4x4f::Identity(), 0.0f));
}

TEST_F(TransformTest, FlattenedScaleInvertsToZeroInsteadOfInfinity)
{
    Transform& parent = Make();
    Transform& flat = Make(&parent);
    parent.SetLocalPosition({1.0f, 2.0f, 3.0f});
    flat.SetLocalScale({0.0f, 1.0f, 1.0f});
    for (const Vector3f& point : {Vector3f(5.0f, 3.0f, 2.0f), Vector3f(-4.0f, 0.0f, 9.0f)})
    {
        // Inverting an x scale of 0 would divide by zero, so x must come out as 0 while the other
        // axes still invert. With the parent at (1, 2, 3), the point (5, 3, 2) gives (0, 1, -1).
        const Vector3f viaMatrix = flat.GetWorldToLocalMatrix().MultiplyPoint3(point);
        EXPECT_EQ(viaMatrix.x, 0.0f);
        EXPECT_FLOAT_EQ(viaMatrix.y, point.y - 2.0f);
        EXPECT_FLOAT_EQ(viaMatrix.z, point.z - 3.0f);
        const Vector3f viaPoint = flat.InverseTransformPoint(point);
        EXPECT_EQ(viaPoint.x, 0.0f);
        EXPECT_FLOAT_EQ(viaPoint.y, point.y - 2.0f);
    }
}

TEST_F(TransformTest, DeepChainMatchesTheDirectProduct)
{
    const Quaternionf rotation = AxisAngle({0.3f, 1.0f, 0.2f}, 0.15f);
    // The lengths lie on both sides of 31, the number of transforms rebuilt above a base in the
    // next test, and 70 is more than twice that.
    for (int length : {16, 31, 32, 40, 70})
    {
        SCOPED_TRACE(length);
        const std::vector<Transform*> chain = MakeChain(length, {0.1f, 0.2f, -0.05f}, rotation, {1.0f, 1.0f, 1.0f});
        const Transform& leaf = *chain.back();
        Matrix4x4f cached;
        // Only the leaf is requested here, so the whole chain above it starts without this test
        // having filled any cache.
        EXPECT_EQ(leaf.GetCachedWorldMatrix(cached), kNoScaleTransform);
        EXPECT_TRUE(CompareApproximately(cached, DirectWorldMatrix(leaf), 1e-4f));
        EXPECT_TRUE(leaf.IsCachedMatrixValid());
        // Every level reads the same afterwards, whether its cache was filled or not.
        for (const Transform* t : chain)
        {
            Matrix4x4f m;
            t->GetCachedWorldMatrix(m);
            EXPECT_TRUE(CompareApproximately(m, DirectWorldMatrix(*t), 1e-4f));
        }
    }
}

TEST_F(TransformTest, LongInvalidChainFillsOnlyItsLowerPartAndTheBase)
{
    const std::vector<Transform*> chain =
        MakeChain(40, {0.5f, 0.0f, 0.0f}, AxisAngle({0.0f, 0.0f, 1.0f}, 0.05f), {1.0f, 1.0f, 1.0f});
    Matrix4x4f world;
    // Indices 39 down to 9 are the 31 rebuilt transforms, and index 8 is the base, whose own cache
    // is filled too. Indices 0 to 7 stay invalid.
    chain[39]->GetCachedWorldMatrix(world);
    // The lowest 31 transforms are rebuilt from the base at index 8, whose ancestors stay invalid.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(chain[size_t(i)]->IsCachedMatrixValid(), i >= 8) << i;

    // A mirrored ancestor above the base still counts in the world type.
    chain[0]->SetLocalScale({-1.0f, 1.0f, 1.0f});
    // The valid caches from index 8 down must not hide the change at index 0, although indices 1
    // to 7 were already invalid. An invalid cache therefore doesn't mean that the caches below it
    // are invalid as well.
    EXPECT_EQ(chain[39]->GetCachedWorldMatrix(world), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    chain[20]->SetLocalScale({1.0f, 1.0f, -1.0f});
    // The second mirroring, at index 20, makes the number of negative components even again, so
    // only the non-uniform value remains.
    EXPECT_EQ(chain[39]->GetCachedWorldMatrix(world), kNonUniformScaleTransform);
    EXPECT_TRUE(CompareApproximately(world, DirectWorldMatrix(*chain[39]), 1e-4f));
}

TEST_F(TransformTest, CachedMatrixFollowsParentChanges)
{
    Transform& a = Make();
    Transform& b = Make();
    Transform& child = Make(&a);
    a.SetLocalPosition({10.0f, 0.0f, 0.0f});
    b.SetLocalTRS({0.0f, -4.0f, 0.0f}, kTilt, {2.0f, 2.0f, 2.0f});
    child.SetLocalPosition({1.0f, 1.0f, 1.0f});

    Matrix4x4f world;
    child.GetCachedWorldMatrix(world);
    // The child's (1, 1, 1) is added to the parent's (10, 0, 0).
    ExpectNear(world.GetPosition(), {11.0f, 1.0f, 1.0f});
    EXPECT_TRUE(child.IsCachedMatrixValid());

    a.SetLocalPosition({20.0f, 0.0f, 0.0f});
    // The parent's setter invalidates the child's cache at once, before anyone asks for the matrix
    // again.
    EXPECT_FALSE(child.IsCachedMatrixValid());
    child.GetCachedWorldMatrix(world);
    ExpectNear(world.GetPosition(), {21.0f, 1.0f, 1.0f});

    Unlink(child);
    Link(child, b);
    // Unlink and Link only rewire the pointers, so the change has to be announced by hand before
    // the matrix is read. The uniform type then comes from the scale of 2 on the new parent.
    child.SendTransformChanged(kParentChanged);
    EXPECT_EQ(child.GetCachedWorldMatrix(world), kUniformScaleTransform);
    EXPECT_TRUE(CompareApproximately(world, DirectWorldMatrix(child), 1e-4f));

    // Invalidation without a message reaches the whole subtree.
    b.GetCachedWorldMatrix(world);
    // Both caches are filled again first. Otherwise the checks below could pass without
    // InvalidateHierarchy doing anything.
    child.GetCachedWorldMatrix(world);
    TakeDeliveries();
    b.InvalidateHierarchy();
    EXPECT_FALSE(b.IsCachedMatrixValid());
    EXPECT_FALSE(child.IsCachedMatrixValid());
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST_F(TransformTest, WorldSettersWriteTheMatchingLocalValues)
{
    Transform& parent = Make();
    Transform& child = Make(&parent);
    // With a rotated and unevenly scaled parent, a setter that stored the world value as the local
    // one, or skipped the division by scale, would miss the target.
    parent.SetLocalTRS({3.0f, -1.0f, 2.0f}, kTilt, {2.0f, 0.5f, 1.0f});

    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation = AxisAngle({0.0f, 1.0f, 1.0f}, 1.0f);
    child.SetPosition(position);
    child.SetRotation(rotation);
    ExpectNear(child.GetPosition(), position);
    EXPECT_NEAR(std::fabs(Dot(child.GetRotation(), rotation)), 1.0f, 1e-5f);

    Transform& other = Make(&parent);
    // Setting both values in one call has to leave the same local values as setting them one after
    // the other.
    other.SetPositionAndRotation(position, rotation);
    ExpectNear(other.GetLocalPosition(), child.GetLocalPosition());
    EXPECT_NEAR(std::fabs(Dot(other.GetLocalRotation(), child.GetLocalRotation())), 1.0f, 1e-6f);

    Transform& quiet = Make(&parent);
    TakeDeliveries();
    quiet.SetPositionNoNotify(position);
    quiet.SetRotationNoNotify(rotation);
    ExpectNear(quiet.GetLocalPosition(), child.GetLocalPosition());
    quiet.SetPositionAndRotationNoNotify(position, rotation);
    EXPECT_TRUE(TakeDeliveries().empty());
    // The quiet setters leave no change pending either.
    EXPECT_EQ(quiet.GetPendingChangeMask(), 0);
}

TEST_F(TransformTest, RotateAroundTurnsAboutAWorldAxis)
{
    Transform& parent = Make();
    Transform& child = Make(&parent);
    parent.SetLocalRotation(kTilt);
    TakeDeliveries();
    const Quaternionf before = child.GetRotation();
    const Vector3f worldAxis(0.0f, 1.0f, 0.0f);
    child.RotateAround(worldAxis, 1.0f);
    // The turn changes the rotation in place, so there is one message and its mask has no position
    // bit.
    EXPECT_EQ(TakeDeliveries(), (std::vector<TransformDelivery>{Changed(child, kRotationChanged)}));
    // The new turn is multiplied on the left, which makes it a turn about the world's Y axis. On
    // the right it would turn about the child's own axis, which the parent's tilt has moved.
    const Quaternionf expected = AxisAngle(worldAxis, 1.0f) * before;
    EXPECT_NEAR(std::fabs(Dot(child.GetRotation(), expected)), 1.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(child.GetLocalRotation()), 1.0f, 1e-6f);

    // A degenerate axis changes nothing.
    const Quaternionf local = child.GetLocalRotation();
    // An axis of length 0.001 counts as degenerate. The call returns without touching the
    // rotation, so the comparison below is exact, and no message is sent.
    child.RotateAround({0.0f, 0.001f, 0.0f}, 1.0f);
    EXPECT_EQ(child.GetLocalRotation(), local);
    EXPECT_TRUE(TakeDeliveries().empty());
}
