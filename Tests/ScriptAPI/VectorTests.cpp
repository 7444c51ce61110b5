/*
 * Checks the script vectors in two, three and four dimensions: normalising, both kinds of
 * equality, geometry helpers, indexers, hashes and text. The tests share ExpectVector and one NaN
 * constant and keep their vectors local. Tolerant operators and exact object equality are held
 * against each other on the same values, since they disagree on NaN and on small differences.
 */
#include "ScriptAPI/Math/Vector4.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace vector_tests
{
namespace
{
using namespace MirelEngine;
using script_api_test::Raised;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// EXPECT_FLOAT_EQ allows four units in the last place and fails for NaN, so an expected zero also
// proves that no NaN came through.
void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(ScriptVectors, NormalisingAtTheThreshold)
{
    struct Case
    {
        Vector3 v;
        Vector3 expected;
    };
    // A length of 2e-5 is still scaled up to 1, while 1e-6 counts as no direction and gives zero.
    // A NaN component also gives the zero vector. In the last case the length is 5, hence 0.6 and
    // 0.8.
    const Case cases[] = {
        {{2e-5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{1e-6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{kNaN, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
        ExpectVector(Vector3NormalizeStatic(c.v), c.expected.x, c.expected.y, c.expected.z);
        // The static and the in-place form must agree on each case.
        Vector3 inPlace = c.v;
        inPlace.Vector3NormalizeInPlace();
        ExpectVector(inPlace, c.expected.x, c.expected.y, c.expected.z);
        // Dropping z makes a two-dimensional case of the same data, and the in-place result is
        // held against the one returned as a copy.
        Vector2 flat{c.v.x, c.v.y};
        flat.Vector2NormalizeInPlace();
        EXPECT_FLOAT_EQ(flat.x, (Vector2{c.v.x, c.v.y}.Vector2Normalized().x));
    }
    const Vector2 tiny = Vector2{2e-5f, 0.0f}.Vector2Normalized();
    EXPECT_EQ(tiny.x, 1.0f);
}

TEST(ScriptVectors, TolerantEqualityAndNaN)
{
    const Vector3 a{1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(a == (Vector3{1.000001f, 2.000001f, 3.0f}));
    // A difference of 1e-4 is already too much for the tolerance that accepts 1e-6 above.
    EXPECT_TRUE((Vector3{0.0f, 0.0f, 0.0f}) != (Vector3{0.0f, 0.0f, 1e-4f}));
    const Vector3 withNaN{kNaN, 0.0f, 0.0f};
    // With NaN both == and != are false, so neither operator may be rewritten as the negation of
    // the other.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_FALSE(withNaN != withNaN);
    EXPECT_FALSE(Vector2Equals(Vector2{kNaN, 0.0f}, Vector2{kNaN, 0.0f}));
    EXPECT_FALSE(Vector2NotEquals(Vector2{kNaN, 0.0f}, Vector2{kNaN, 0.0f}));
    EXPECT_TRUE(Vector4Equals(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 0.0f, 1.000001f}));

    // The object-equality members are exact, with NaN equal to NaN and 0 equal to -0.
    EXPECT_TRUE(withNaN.Vector3EqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Vector3::StaticClass(), &withNaN)));
    const Vector3 negativeZero{-0.0f, 0.0f, 0.0f};
    const Vector3 zero{};
    EXPECT_TRUE(zero.Vector3EqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Vector3::StaticClass(), &negativeZero)));
    const Vector3 near{1.000001f, 2.0f, 3.0f};
    // The operator would accept this difference of 1e-6; object equality does not.
    EXPECT_FALSE(a.Vector3EqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Vector3::StaticClass(), &near)));
    const Vector4 four{1.0f, 2.0f, 3.0f, 0.0f};
    // A boxed value of another type is unequal even though x, y and z match, and so is null.
    EXPECT_FALSE(a.Vector3EqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Vector4::StaticClass(), &four)));
    EXPECT_FALSE(a.Vector3EqualsObject(nullptr));
}

TEST(ScriptVectors, AnglesProjectionClampAndLerp)
{
    EXPECT_FLOAT_EQ(Vector3Angle(Vector3Right(), Vector3Left()), 180.0f);
    // A zero vector has no direction; the answer is 90 degrees, not NaN.
    EXPECT_FLOAT_EQ(Vector3Angle(Vector3Zero(), Vector3Right()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2Angle(Vector2Right(), Vector2Up()), 90.0f);
    // The length 5 is cut to 2, so the components are scaled by 2/5. A vector shorter than the
    // limit is left alone.
    ExpectVector(Vector3ClampMagnitude(Vector3{3.0f, 4.0f, 0.0f}, 2.0f), 1.2f, 1.6f, 0.0f);
    ExpectVector(Vector3ClampMagnitude(Vector3{1.0f, 0.0f, 0.0f}, 2.0f), 1.0f, 0.0f, 0.0f);
    // Projecting onto a zero vector gives zero instead of dividing by its squared length.
    ExpectVector(Vector3Project(Vector3{1.0f, 2.0f, 3.0f}, Vector3Zero()), 0.0f, 0.0f, 0.0f);
    ExpectVector(Vector3Project(Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 2.0f, 0.0f}), 0.0f, 2.0f, 0.0f);
    const Vector3 a{1.0f, 2.0f, 3.0f};
    const Vector3 b{5.0f, -2.0f, 9.0f};
    // The factor is clamped at both ends, so 2 returns b and -1 returns a.
    ExpectVector(Vector3Lerp(a, b, 2.0f), 5.0f, -2.0f, 9.0f);
    ExpectVector(Vector3Lerp(a, b, -1.0f), 1.0f, 2.0f, 3.0f);
    ExpectVector(Vector3Cross(Vector3Right(), Vector3Up()), 0.0f, 0.0f, 1.0f);

    Vector3 normal{0.0f, 3.0f, 0.0f};
    Vector3 tangent{1.0f, 1.0f, 0.0f};
    // Both arguments are changed in place, and the first one leads: it is only scaled to length 1,
    // then its share (0, 1, 0) is taken out of the tangent, leaving (1, 0, 0).
    Vector3::Vector3OrthoNormalize(normal, tangent);
    ExpectVector(normal, 0.0f, 1.0f, 0.0f);
    ExpectVector(tangent, 1.0f, 0.0f, 0.0f);
}

TEST(ScriptVectors, IndexersAndHashes)
{
    Vector3 v{1.0f, 2.0f, 3.0f};
    for (int32_t bad : {3, -1})
        EXPECT_EQ(Raised([&] { v.Vector3GetItem(bad); }).first, "IndexOutOfRangeException");
    EXPECT_EQ(Raised([&] { v.Vector3SetItem(3, 9.0f); }).first, "IndexOutOfRangeException");
    // A refused write leaves the vector as it was.
    ExpectVector(v, 1.0f, 2.0f, 3.0f);
    // The text check at the end of the test reads this 7.
    v.Vector3SetItem(2, 7.0f);
    EXPECT_EQ(v.z, 7.0f);
    const Vector4 four{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(four.Vector4GetItem(3), 4.0f);
    Vector2 two{};
    EXPECT_EQ(Raised([&] { two.Vector2SetItem(2, 1.0f); }).first, "IndexOutOfRangeException");

    // The top bits of 1.0 shifted left fall off; -1.0 shifted right keeps its sign.
    EXPECT_EQ((Vector2{0.0f, 1.0f}.Vector2GetHashCode()), int32_t(uint32_t(std::bit_cast<int32_t>(1.0f)) << 2));
    // 1.0 is 0x3F800000; shifted left by two it becomes 0xFE000000, whose top bit is set, so the
    // hash is negative.
    EXPECT_LT((Vector2{0.0f, 1.0f}.Vector2GetHashCode()), 0);
    EXPECT_EQ((Vector3{0.0f, 0.0f, -1.0f}.Vector3GetHashCode()), std::bit_cast<int32_t>(-1.0f) >> 2);
    // -1.0 is 0xBF800000, and an arithmetic shift by two gives 0xEFE00000. A logical shift would
    // give a positive number.
    EXPECT_LT((Vector3{0.0f, 0.0f, -1.0f}.Vector3GetHashCode()), 0);

    // Without a format each component gets one decimal; with one, the format applies to each
    // component.
    EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8(v.Vector3ToString().Get()), "(1.0, 2.0, 7.0)");
    EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8(Vector2{0.5f, 2.0f}.Vector2ToString(System::String::New("F3")).Get()),
              "(0.500, 2.000)");
}
} // namespace
} // namespace vector_tests
