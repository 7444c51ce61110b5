/*
 * Pins down quaternion conventions and conversions: the sense of rotation, the six Euler orders in
 * both directions, matrices, interpolation, and rotations built from directions. Since many angle
 * triples, and both q and -q, describe one rotation, most checks compare the rotation or a rotated
 * vector instead of raw components. Euler tests are driven by kOrderAxes, which tells each order's
 * first and middle axis, the two that matter in gimbal lock. Angles are in radians, and
 * QuaternionToEuler returns them from about 0 to 2 pi, so differences are wrapped before they are
 * compared.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
constexpr RotationOrder kAllOrders[] = {kRotationOrderXYZ, kRotationOrderXZY, kRotationOrderYZX,
                                        kRotationOrderYXZ, kRotationOrderZXY, kRotationOrderZYX};

// The axis each order applies first and the one in the middle.
struct OrderAxes
{
    RotationOrder order;
    int first;
    int middle;
};
constexpr OrderAxes kOrderAxes[] = {
    {kRotationOrderXYZ, 0, 1}, {kRotationOrderXZY, 0, 2}, {kRotationOrderYZX, 1, 2},
    {kRotationOrderYXZ, 1, 0}, {kRotationOrderZXY, 2, 0}, {kRotationOrderZYX, 2, 1},
};

float WrapToPlusMinusPI(float angle)
{
    // remainder() rounds to the nearest multiple, so the result lies within [-pi, pi]. An angle of
    // -1.1 that comes back as 5.1832 differs by 6.2832, which wraps to about 0.
    return std::remainder(angle, 2.0f * kTestPI);
}

TEST(Quaternion, RotateVectorByQuatTurnsCounterClockwiseAboutTheAxis)
{
    struct Case
    {
        Vector3f axis;
        Vector3f v;
        Vector3f expected;
    };
    // The three cases follow the cycle x to y, y to z, z to x; a clockwise convention would give
    // the negated vectors.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(AxisAngle(c.axis, kTestPI / 2), c.v), c.expected, 1e-6f));
}

TEST(Quaternion, RotateVectorByQuatDoesNotNormalise)
{
    // Half of a half turn about z: the raw components give diagonal (0.5, 0.5, 1) rather than
    // the (-1, -1, 1) of the unit quaternion.
    const Quaternionf q(0.0f, 0.0f, 0.5f, 0.0f);
    // The x and y factors are 1 - 2 * 0.5 * 0.5 = 0.5 and the z factor is 1. Callers therefore
    // have to pass a unit quaternion if lengths are to be kept.
    EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, {1, 2, 3}), {0.5f, 1.0f, 3.0f}, 1e-6f));
}

// With the other two angles at 0 their turns do nothing, so the order cannot matter.
TEST(Quaternion, EulerToQuaternionOfAQuarterTurnAboutXIsTheSameInEveryOrder)
{
    const Quaternionf expected(std::sin(kTestPI / 4), 0.0f, 0.0f, std::cos(kTestPI / 4));
    for (RotationOrder order : kAllOrders)
        EXPECT_TRUE(SameRotation(EulerToQuaternion({kTestPI / 2, 0, 0}, order), expected, 1e-7f)) << order;
}

TEST(Quaternion, EulerToQuaternionAppliesTheAxesInTheOrderNamed)
{
    const Vector3f angles(0.3f, -1.1f, 2.0f);
    const Quaternionf qx = AxisAngle({1, 0, 0}, angles.x);
    const Quaternionf qy = AxisAngle({0, 1, 0}, angles.y);
    const Quaternionf qz = AxisAngle({0, 0, 1}, angles.z);
    const Vector3f v(0.2f, 0.7f, -0.4f);
    const auto rx = [&](const Vector3f& p) { return RotateVectorByQuat(qx, p); };
    const auto ry = [&](const Vector3f& p) { return RotateVectorByQuat(qy, p); };
    const auto rz = [&](const Vector3f& p) { return RotateVectorByQuat(qz, p); };
    struct Case
    {
        RotationOrder order;
        Vector3f expected;
    };
    // The innermost call is applied first: XYZ turns about x, then y, then z, all about fixed
    // axes. These expectations use single-axis turns and so do not rely on the composition being
    // tested.
    const Case cases[] = {
        {kRotationOrderXYZ, rz(ry(rx(v)))}, {kRotationOrderXZY, ry(rz(rx(v)))}, {kRotationOrderYZX, rx(rz(ry(v)))},
        {kRotationOrderYXZ, rz(rx(ry(v)))}, {kRotationOrderZXY, ry(rx(rz(v)))}, {kRotationOrderZYX, rx(ry(rz(v)))},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(EulerToQuaternion(angles, c.order), v), c.expected, 1e-5f))
            << c.order;
}

// An order outside the six gives all zeros, which is not a rotation, not even the identity; a
// caller taking the order from data has to check it first.
TEST(Quaternion, EulerToQuaternionOfAnUnknownOrderIsZero)
{
    EXPECT_EQ(EulerToQuaternion({1, 2, 3}, static_cast<RotationOrder>(6)), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(EulerToQuaternion({1, 2, 3}, static_cast<RotationOrder>(-1)), Quaternionf(0, 0, 0, 0));
}

TEST(Quaternion, EulerToMatrixIsTheDefaultOrder)
{
    // EulerToMatrix takes no order and must match ZXY. The second entry puts pi/2 on x, the middle
    // axis of that order.
    const Vector3f anglesList[] = {{0.3f, -1.1f, 2.0f}, {kTestPI / 2, 0.5f, -0.5f}, {-2.5f, 3.0f, 0.1f}};
    for (const Vector3f& angles : anglesList)
    {
        Matrix3x3f fromQuaternion;
        QuaternionToMatrix(EulerToQuaternion(angles, kRotationOrderZXY), fromQuaternion);
        EXPECT_TRUE(MatricesNear(EulerToMatrix(angles), fromQuaternion, 1e-6f));
    }
}

// Runs 11 * 11 * 11 angle triples through each of the six orders. A middle angle beyond +-pi/2
// comes back as a different triple for the same rotation, so the angles are converted to a
// quaternion again and compared there.
TEST(Quaternion, QuaternionToEulerRoundTripsInEveryOrder)
{
    // Includes the gimbal angles +-pi/2, which every order meets on its own middle axis.
    const float grid[] = {-3.1f, -2.2f, -kTestPI / 2, -1.3f, -0.4f, 0.0f, 0.25f, 1.2f, kTestPI / 2, 2.0f, 3.0f};
    for (const OrderAxes& axes : kOrderAxes)
        for (float x : grid)
            for (float y : grid)
                for (float z : grid)
                {
                    const Vector3f input(x, y, z);
                    const Quaternionf q = EulerToQuaternion(input, axes.order);
                    const Vector3f angles = QuaternionToEuler(q, axes.order);
                    for (int i = 0; i < 3; ++i)
                    {
                        // The accepted range runs from -0.0001 to 2 pi - 0.0001, so a value just
                        // under 0 may stay as it is, while one just under a full turn may not.
                        EXPECT_GE(angles[i], -0.0001f);
                        EXPECT_LE(angles[i], 6.2830853f);
                    }
                    // At a middle angle of +-pi/2 the asin of a sine that float rounding has put
                    // a few 1e-8 off +-1 is off by about 1e-4; elsewhere the round trip is tight.
                    const bool locked = std::fabs(std::fabs(input[axes.middle]) - kTestPI / 2) < 1e-6f;
                    // ASSERT instead of EXPECT, so that one broken order stops at its first bad
                    // triple without thousands of messages.
                    ASSERT_TRUE(SameRotation(EulerToQuaternion(angles, axes.order), q, locked ? 5e-4f : 2e-6f))
                        << "order " << axes.order << " angles (" << x << ", " << y << ", " << z << ")";
                }
}

TEST(Quaternion, QuaternionToEulerGivesBackPrincipalAngles)
{
    // Away from gimbal lock the decomposition is unique once the middle angle is within
    // [-pi/2, pi/2], so each axis gets back its own angle (up to a full turn).
    const Vector3f anglesList[] = {{0.3f, -1.1f, 2.0f}, {-2.5f, 0.7f, 3.0f}, {1.4f, 1.5f, -0.2f}};
    for (const OrderAxes& axes : kOrderAxes)
        for (Vector3f angles : anglesList)
        {
            // Put each list entry's second value on the order's middle axis.
            std::swap(angles[1], angles[axes.middle]);
            const Vector3f result = QuaternionToEuler(EulerToQuaternion(angles, axes.order), axes.order);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(WrapToPlusMinusPI(result[i] - angles[i]), 0.0f, 2e-5f) << axes.order << " axis " << i;
        }
}

TEST(Quaternion, QuaternionToEulerWorkedValues)
{
    EXPECT_EQ(QuaternionToEuler(Quaternionf::identity()), Vector3f(0, 0, 0));
    // -0.5 is returned as 2 pi - 0.5 = 5.7831853.
    EXPECT_TRUE(VectorsNear(QuaternionToEuler(AxisAngle({1, 0, 0}, -0.5f)), {5.7831853f, 0, 0}, 1e-5f));

    // Gimbal lock: the first-applied angle is 0 and the last takes the whole remaining turn.
    const Quaternionf locked = EulerToQuaternion({0.4f, kTestPI / 2, -0.3f}, kRotationOrderXYZ);
    EXPECT_TRUE(VectorsNear(QuaternionToEuler(locked, kRotationOrderXYZ),
                            {0.0f, kTestPI / 2, 2.0f * kTestPI - 0.7f}, 1e-4f));
}

TEST(Quaternion, QuaternionToEulerZeroesTheFirstAxisInGimbalLock)
{
    for (const OrderAxes& axes : kOrderAxes)
        for (float middle : {kTestPI / 2, -kTestPI / 2})
        {
            Vector3f angles(0.6f, 0.6f, 0.6f);
            angles[axes.middle] = middle;
            const Quaternionf q = EulerToQuaternion(angles, axes.order);
            const Vector3f result = QuaternionToEuler(q, axes.order);
            // Exactly 0, not merely close: in gimbal lock the first angle is set, not computed.
            EXPECT_EQ(result[axes.first], 0.0f) << axes.order;
            // A middle angle of -pi/2 comes back as about 3 pi / 2, hence the wrapping. The
            // tolerance is wide because asin is very steep near +-1.
            EXPECT_NEAR(WrapToPlusMinusPI(result[axes.middle] - middle), 0.0f, 1e-3f) << axes.order;
            EXPECT_TRUE(SameRotation(EulerToQuaternion(result, axes.order), q, 5e-4f)) << axes.order;
        }
}

TEST(Quaternion, MatrixConversionRoundTripsThroughEveryPivot)
{
    // Small rotations take the trace branch; turns near a half turn about x, y or z pivot on
    // that axis's diagonal element.
    const Quaternionf cases[] = {
        Quaternionf::identity(),
        AxisAngle({1, 2, 3}, 0.7f),
        AxisAngle({1, 0, 0}, kTestPI),
        AxisAngle({0, 1, 0}, kTestPI),
        AxisAngle({0, 0, 1}, kTestPI),
        AxisAngle({1, 0.1f, -0.2f}, 3.0f),
        AxisAngle({0.1f, -1, 0.2f}, 3.0f),
        AxisAngle({-0.2f, 0.1f, 1}, 3.0f),
        AxisAngle({1, 1, 1}, 2.5f),
    };
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m3;
        QuaternionToMatrix(q, m3);
        EXPECT_TRUE(SameRotation(MatrixToQuaternion(m3), q, 1e-6f));

        Matrix4x4f m4;
        // The matrix starts with a translation to show that QuaternionToMatrix writes the whole
        // 4x4 and clears what was there. Set a position after this call, not before it.
        m4.SetTranslate({5, 6, 7});
        QuaternionToMatrix(q, m4);
        EXPECT_EQ(m4.GetPosition(), Vector3f(0, 0, 0));
        EXPECT_EQ(m4[3], 0.0f);
        EXPECT_EQ(m4[15], 1.0f);
        EXPECT_TRUE(MatricesNear(Matrix3x3f(m4), m3, 0.0f));
        EXPECT_TRUE(SameRotation(MatrixToQuaternion(m4), q, 1e-6f));
    }
}

TEST(Quaternion, QuaternionToMatrixLaysOutColumns)
{
    Matrix3x3f m;
    QuaternionToMatrix(AxisAngle({0, 0, 1}, kTestPI / 2), m);
    // Column 0 is the image of the x axis: y.
    Matrix3x3f expected;
    expected.SetAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(MatricesNear(m, expected, 1e-6f));
}

TEST(Quaternion, MatrixToQuaternionNormalises)
{
    Matrix3x3f m;
    QuaternionToMatrix(AxisAngle({1, 2, 3}, 0.7f), m);
    // The scale is off by 1e-4, a hundred times the tolerance below, so the unit length has to
    // come from normalising.
    m.Scale({1.0001f, 1.0001f, 1.0001f});
    EXPECT_NEAR(Magnitude(MatrixToQuaternion(m)), 1.0f, 1e-6f);
}

TEST(Quaternion, SlerpOfOppositeSignsStaysOnTheFirst)
{
    const Quaternionf q = AxisAngle({1, 2, 3}, 1.1f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_TRUE(SameRotation(Slerp(q, -q, t), q, 1e-6f)) << t;
    // SameRotation accepts either sign, so this is the check that the result stays on the side of
    // the first quaternion.
    EXPECT_GT(Dot(Slerp(q, -q, 0.5f), q), 0.0f);
}

TEST(Quaternion, SlerpFollowsTheArc)
{
    // Dot 0.5 is a 120 degree turn; halfway is 60 degrees, whichever sign the target has.
    const Quaternionf from = Quaternionf::identity();
    const Quaternionf to = AxisAngle({1, 0, 0}, 2.0f * kTestPI / 3.0f);
    EXPECT_TRUE(SameRotation(Slerp(from, to, 0.5f), AxisAngle({1, 0, 0}, kTestPI / 3), 1e-6f));
    // The dot product with -to is -0.5; without flipping a sign the path would go the long way
    // round.
    EXPECT_TRUE(SameRotation(Slerp(from, -to, 0.5f), AxisAngle({1, 0, 0}, kTestPI / 3), 1e-6f));
    EXPECT_TRUE(SameRotation(Slerp(from, to, 0.25f), AxisAngle({1, 0, 0}, kTestPI / 6), 1e-6f));
}

TEST(Quaternion, SlerpOfCloseQuaternionsIsANormalisedLerp)
{
    const Quaternionf from = Quaternionf::identity();
    // A unit quaternion whose w is its dot product with the identity, so 0.97 sets directly how
    // close the two are.
    const Quaternionf to(std::sqrt(1.0f - 0.97f * 0.97f), 0.0f, 0.0f, 0.97f);
    ASSERT_NEAR(Dot(from, to), 0.97f, 1e-7f);
    // The 0.3 matters most: at 0, 0.5 and 1 a true slerp and a normalised lerp coincide, while at
    // 0.3 they differ by about 1e-4, far more than the tolerance of 1e-7.
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        const Quaternionf lerp = from + (to - from) * t;
        const Quaternionf result = Slerp(from, to, t);
        EXPECT_TRUE(SameRotation(result, lerp / Magnitude(lerp), 1e-7f)) << t;
        EXPECT_NEAR(Magnitude(result), 1.0f, 1e-6f);
    }
}

TEST(Quaternion, FromToRotationTurnsOneDirectionIntoTheOther)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // Neither input needs unit length. The third pair is opposite, where the cross product gives
    // no axis, and the fourth needs no turn at all.
    const Case cases[] = {
        {{0, 0, 2}, {3, 0, 0}}, {{1, 1, 0}, {0, -1, 1}}, {{0, 1, 0}, {0, -1, 0}}, {{1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, Normalize(c.from)), Normalize(c.to), 1e-6f));
    }
}

TEST(Quaternion, FromToRotationOfAZeroVectorIsTheIdentity)
{
    EXPECT_EQ(FromToRotation({0, 0, 0}, {1, 0, 0}), Quaternionf::identity());
    // A length of 0.000005 already counts as zero, so tiny directions give no rotation instead of
    // one made from noise.
    EXPECT_EQ(FromToRotation({1, 0, 0}, {0, 0.000005f, 0}), Quaternionf::identity());
}

TEST(Quaternion, LookRotationToQuaternion)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion({1, 0, 0}, {0, 1, 0}, &q));
    // Forward is the image of z, and a quarter turn about y takes z to x.
    EXPECT_TRUE(SameRotation(q, AxisAngle({0, 1, 0}, kTestPI / 2), 1e-6f));

    // On failure the output keeps its old value, whereas LookRotationToMatrix writes the identity
    // for the same inputs. A caller must therefore set q beforehand or test the result.
    const Quaternionf untouched(1, 2, 3, 4);
    q = untouched;
    EXPECT_FALSE(LookRotationToQuaternion({0, 2, 0}, {0, 1, 0}, &q));
    EXPECT_EQ(q, untouched);
    EXPECT_FALSE(LookRotationToQuaternion({0, 0, 0}, {0, 1, 0}, &q));
    EXPECT_EQ(q, untouched);
}

TEST(Quaternion, QuaternionTripleProductAppliesTheLastFirst)
{
    const Quaternionf a = AxisAngle({1, 0, 0}, 0.5f);
    const Quaternionf b = AxisAngle({0, 1, 0}, 0.7f);
    const Quaternionf c = AxisAngle({0, 0, 1}, 0.9f);
    const Vector3f v(1, 2, 3);
    // The triple product equals a * b * c: c acts on the vector first, as with matrices.
    EXPECT_TRUE(VectorsNear(RotateVectorByQuat(QuaternionTripleProduct(a, b, c), v),
                            RotateVectorByQuat(a, RotateVectorByQuat(b, RotateVectorByQuat(c, v))), 1e-5f));
}
} // namespace
