/*
 * Checks the script API's quaternion, matrix, random and scalar math against values worked out by
 * hand, with most weight on edge cases such as NaN, infinity, zero axes, reversed ranges and
 * overflow. The tests are independent of each other and need no fixture. The one piece of engine
 * state they set up is a time manager, put in its global slot near the end because the short form
 * of the damped follow reads the frame's delta time.
 */
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace quaternion_matrix_tests
{
namespace
{
using namespace MirelEngine;
using script_api_test::Raised;

TEST(ScriptQuaternion, EulerRotationAndInverse)
{
    // A quaternion holds the half angle: 90 degrees about y gives sin 45 and cos 45, both
    // 0.70710677, in y and w.
    const Quaternion q = QuaternionEuler(0.0f, 90.0f, 0.0f);
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.y, 0.70710677f);
    EXPECT_NEAR(q.z, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.w, 0.70710677f);
    const Vector3 euler = q.QuaternionGetEulerAngles();
    EXPECT_NEAR(euler.y, 90.0f, 1e-3f);
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);

    const Vector3 turned = QuaternionRotateVector(q, Vector3Forward());
    // A quarter turn about y carries forward, which is +z, onto +x.
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    const Vector3 same = QuaternionIdentity() * Vector3{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.z, 3.0f);

    // Inverse does not rescale for length: w stays 2, where dividing by the squared length of 4
    // would give 0.5. Callers have to pass unit quaternions to get a true inverse.
    const Quaternion inverse = Quaternion::Inverse(Quaternion{0.0f, 0.0f, 0.0f, 2.0f});
    EXPECT_EQ(inverse.w, 2.0f);
    const Quaternion negated{-q.x, -q.y, -q.z, -q.w};
    // Negating all four parts gives the same rotation, yet the operator calls the two different.
    EXPECT_TRUE(q != negated);
    EXPECT_FALSE(q != q);

    // A zero axis gives no direction to turn about, so the result is the identity whatever the
    // angle.
    const Quaternion none = Quaternion::AngleAxis(45.0f, Vector3Zero());
    EXPECT_EQ(none.w, 1.0f);
    const Quaternion past = Quaternion::Slerp(QuaternionIdentity(), q, 1.5f);
    // The factor 1.5 is clamped to 1, so the result ends on q. The absolute value is taken because
    // q and its negation are the same rotation, with dot products of 1 and -1.
    EXPECT_NEAR(std::fabs(QuaternionDot(past, q)), 1.0f, 1e-5f);
    const Quaternion lerped = Quaternion::Lerp(QuaternionIdentity(), q, 1.5f);
    EXPECT_NEAR(std::fabs(QuaternionDot(lerped, q)), 1.0f, 1e-5f);
    const Quaternion look = QuaternionLookRotation(Vector3Right());
    EXPECT_NEAR(QuaternionRotateVector(look, Vector3Forward()).x, 1.0f, 1e-5f);
    const Quaternion product = q * q;
    // Two quarter turns make a half turn, which sends forward to -z.
    EXPECT_NEAR(QuaternionRotateVector(product, Vector3Forward()).z, -1.0f, 1e-5f);
}

TEST(ScriptMatrix, ElementsProductsAndTransforms)
{
    Matrix4x4 m = Matrix4x4GetIdentity();
    // The 16 elements have indices 0 to 15, so these are the nearest bad values on either side.
    for (int32_t bad : {16, -1})
        EXPECT_EQ(Raised([&] { m.Matrix4x4GetItemIndex(bad); }).first, "IndexOutOfRangeException");
    EXPECT_EQ(Raised([&] { m.Matrix4x4GetColumn(4); }).first, "IndexOutOfRangeException");
    // Elements are numbered down the columns: 9 is row 1 plus 4 times column 2, which is m12.
    m.Matrix4x4SetItemIndex(9, 5.0f);
    EXPECT_EQ(m.Matrix4x4GetItem(1, 2), 5.0f);
    EXPECT_EQ(m.m12, 5.0f);

    const Matrix4x4 trs = Matrix4x4::TRS(Vector3{1.0f, 2.0f, 3.0f}, QuaternionEuler(0.0f, 90.0f, 0.0f), Vector3{2.0f, 2.0f, 2.0f});
    EXPECT_FLOAT_EQ(trs.m03, 1.0f);
    const Vector3 point{1.0f, 1.0f, 1.0f};
    const Vector3 affine = trs.Matrix4x4MultiplyPoint3x4(point);
    const Vector3 projective = trs.Matrix4x4MultiplyPoint(point);
    // The bottom row of such a matrix is 0, 0, 0, 1, so the projective form divides by 1 and must
    // agree with the affine one.
    EXPECT_FLOAT_EQ(affine.x, projective.x);
    EXPECT_FLOAT_EQ(affine.y, projective.y);
    EXPECT_FLOAT_EQ(affine.z, projective.z);
    // Scale comes first, then rotation, then translation: 1, 1, 1 becomes 2, 2, 2, turns to 2, 2,
    // -2 and moves by 1, 2, 3 to 3, 4, 1.
    EXPECT_NEAR(affine.x, 3.0f, 1e-5f);
    EXPECT_NEAR(affine.z, 1.0f, 1e-5f);

    // The product with the inverse is the identity; a singular matrix inverts to zeros.
    const Matrix4x4 back = trs * trs.Matrix4x4Inverse();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(back.Matrix4x4GetItemIndex(i), Matrix4x4GetIdentity().Matrix4x4GetItemIndex(i), 1e-5f) << i;
    const Matrix4x4 zero = Matrix4x4InverseStatic(Matrix4x4Zero());
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(zero.Matrix4x4GetItemIndex(i), 0.0f);

    Matrix4x4 rows = Matrix4x4Zero();
    rows.Matrix4x4SetRow(1, Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    // Row 1 of column 3 is the fourth value of the row just set; reading it back by column shows
    // that rows and columns are not swapped.
    EXPECT_EQ(rows.Matrix4x4GetColumn(3).y, 4.0f);
    EXPECT_EQ(rows.Matrix4x4GetRow(1).z, 3.0f);
    const Vector4 v = Matrix4x4MultiplyVector4(rows, Vector4{1.0f, 1.0f, 1.0f, 1.0f});
    // Row 1 times a vector of ones is 1 + 2 + 3 + 4.
    EXPECT_EQ(v.y, 10.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4 withNaN = Matrix4x4GetIdentity();
    withNaN.m30 = nan;
    // Equality of boxed matrices takes NaN as equal to NaN, unlike the == operator on floats. The
    // matrix m below differs through its m12 of 5 and its lack of a NaN.
    EXPECT_TRUE(withNaN.Matrix4x4EqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Matrix4x4::StaticClass(), &withNaN)));
    EXPECT_FALSE(withNaN.Matrix4x4EqualsObject(
        Mirel::ScriptRuntime::RuntimeApiObjectBox(Matrix4x4::StaticClass(), &m)));
}

TEST(ScriptMathf, NativeHelpersAndRandom)
{
    struct Case
    {
        int32_t value;
        int32_t expected;
    };
    // A power of two is kept, other positive values go up to the next one, and zero and negative
    // values give 0.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 8}, Case{1024, 1024}, Case{-5, 0}})
        EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.expected) << c.value;
    EXPECT_EQ(Mathf::GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(0.5f)), 0.5f, 1e-5f);
    const float noise = Mathf::PerlinNoise(0.3f, 0.7f);
    // The noise may stray slightly outside 0 to 1, so a margin of 0.1 is allowed.
    EXPECT_TRUE(noise >= -0.1f && noise <= 1.1f) << noise;

    Random::set_seed(42);
    EXPECT_EQ(Random::get_seed(), 42);
    // Called only for its effect: drawing a value advances the generator, and get_seed reports the
    // advanced state, not the number that was set.
    Random::get_value();
    EXPECT_NE(Random::get_seed(), 42);
    EXPECT_EQ(Random::Range(5, 5), 5);
    bool sawTen = false;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_NE(Random::Range(0, 10), 10);
        // The first bound is included and the second is not, also when they are reversed: this
        // gives 1 to 10, never 0. With ten equally likely values, 200 draws would miss 10 with
        // odds of about 7e-10.
        const int32_t down = Random::Range(10, 0);
        EXPECT_NE(down, 0);
        sawTen = sawTen || down == 10;
        const Vector3 inside = Random::get_insideUnitSphere();
        EXPECT_LE(inside.Vector3SqrMagnitude(), 1.0001f);
    }
    EXPECT_TRUE(sawTen);
}

TEST(ScriptMathf, ScalarHelpers)
{
    struct RoundCase
    {
        float value;
        int32_t expected;
    };
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, and 0.5 gives 0.
    for (const RoundCase& c : {RoundCase{0.5f, 0}, RoundCase{1.5f, 2}, RoundCase{2.5f, 2}, RoundCase{-0.5f, 0},
                               RoundCase{-1.5f, -2}, RoundCase{-2.5f, -2}, RoundCase{2.4f, 2}, RoundCase{2.6f, 3}})
        EXPECT_EQ(MathfRoundToInt(c.value), c.expected) << c.value;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MathfRoundToInt(nan), 0);
    // Values beyond the integer range stop at its ends instead of wrapping.
    EXPECT_EQ(MathfFloorToInt(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(MathfCeilToInt(-3e9f), std::numeric_limits<int32_t>::min());
    // Both zeros count as positive, while NaN fails a comparison with zero and ends up negative.
    EXPECT_EQ(MathfSign(0.0f), 1.0f);
    EXPECT_EQ(MathfSign(-0.0f), 1.0f);
    EXPECT_EQ(MathfSign(nan), -1.0f);
    // With reversed bounds the lower one wins: 5 is below 10, so 10 is returned and the upper
    // bound of 0 is not applied.
    EXPECT_EQ(MathfClampInt(5, 10, 0), 10);
    EXPECT_FLOAT_EQ(MathfRepeat(-1.0f, 360.0f), 359.0f);
    // The difference takes the short way round: from 350 to 10 is +20, not -340.
    EXPECT_FLOAT_EQ(MathfAngleDelta(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(MathfAngleDelta(10.0f, 350.0f), -20.0f);
    // An empty range gives 0 rather than a division by zero.
    EXPECT_EQ(MathfInverseLerp(5.0f, 5.0f, 7.0f), 0.0f);
    EXPECT_EQ(MathfInverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
    EXPECT_TRUE(MathfApproximately(1.0f, 1.0000001f));
    EXPECT_FALSE(MathfApproximately(0.0f, 1e-30f));
    // Next to zero a relative tolerance shrinks to nothing, so a fixed one takes over. It lies
    // between 5e-38, which passes, and 1e-37, which does not.
    EXPECT_FALSE(MathfApproximately(0.0f, 1e-37f));
    EXPECT_TRUE(MathfApproximately(0.0f, 5e-38f));
    // The smallest integer has no positive counterpart in 32 bits, so it comes back unchanged.
    EXPECT_EQ(MathfAbsInt(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    // NaN is neither below 0 nor above 1 and passes through the clamp.
    EXPECT_TRUE(std::isnan(MathfClamp01(nan)));
    EXPECT_EQ(MathfLogBase(1.0f, 10.0f), 0.0f);
    // The logarithm of 0.5 is negative, and 0 divided by it would be -0; the result must carry no
    // sign.
    EXPECT_FALSE(std::signbit(MathfLogBase(1.0f, 0.5f)));

    auto* values = Mirel::ScriptRuntime::ManagedArray<float>::New(3);
    (*values)[0] = 3.0f;
    (*values)[1] = nan;
    (*values)[2] = 1.0f;
    // The NaN in the middle loses its comparisons, so it neither becomes the result nor hides the
    // 1 after it.
    EXPECT_EQ(MathfMinOfArray(values), 1.0f);
    EXPECT_EQ(MathfMaxOfArray(values), 3.0f);
    // An empty array answers 0, while a null one raises.
    EXPECT_EQ(MathfMinOfArray(Mirel::ScriptRuntime::ManagedArray<float>::New(0)), 0.0f);
    EXPECT_EQ(Raised([] { MathfMinOfArray(nullptr); }).first, "NullReferenceException");

    // A step that would pass the target stops on it, with no velocity left.
    float velocity = 50.0f;
    // Infinity as the fifth argument means no speed limit. The starting velocity of 50 would carry
    // the value well past 1 within the half second.
    EXPECT_EQ(MathfDampedFollow(0.0f, 1.0f, velocity, 0.1f, std::numeric_limits<float>::infinity(), 0.5f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);
    velocity = 0.0f;
    const float step = MathfDampedFollow(0.0f, 10.0f, velocity, 1.0f, std::numeric_limits<float>::infinity(), 0.02f);
    // Starting at rest, one short step covers part of the way and leaves a velocity for the next
    // call to continue from.
    EXPECT_GT(step, 0.0f);
    EXPECT_LT(step, 10.0f);
    EXPECT_GT(velocity, 0.0f);

    // The short form steps over the frame's delta time without a speed limit.
    auto* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The manager is given its defaults and initialised before it goes into the global slot, where
    // the short form looks for the delta time.
    time->ResetToDefaults();
    time->InitializeAfterLoad(0);
    SetGlobalManager(kManagerTimeManager, time);
    // Each call changes the velocity it is given, so the two forms need their own copies with the
    // same start.
    float shortVelocity = 1.0f;
    float longVelocity = 1.0f;
    EXPECT_EQ(MathfDampedFollow(0.0f, 10.0f, shortVelocity, 1.0f),
              MathfDampedFollow(0.0f, 10.0f, longVelocity, 1.0f, std::numeric_limits<float>::infinity(),
                                time->GetDeltaTime()));
    EXPECT_EQ(shortVelocity, longVelocity);
    // The slot is emptied before the object is destroyed, so that it does not keep pointing at
    // freed memory.
    SetGlobalManager(kManagerTimeManager, nullptr);
    DestroySingleObject(time);
}
} // namespace
} // namespace quaternion_matrix_tests
