#include "Game/Framework/Utilities/Math/NumericHelpers.h"
#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector2;
using MirelEngine::Vector3;
using routine_test::RaisedClass;
using SR::Ref;
using namespace Tarnwell;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

class Ticker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Ticker, MirelEngine::MonoBehaviour, "UtilityTests", "Ticker")
    Ref<System::Collections::IEnumerator> Forever()
    {
        for (;;)
        {
            ++ticks;
            co_yield nullptr;
        }
    }
    MIREL_METHOD(Forever)
    int32_t ticks = 0;
};

void RegisterNumericTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Ticker>(image);
}

class NumericHelpersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("NumericHelperTests.dll", &RegisterNumericTestClasses); }
};

TEST_F(NumericHelpersTest, SegmentsMeetAtTheirEndsButNotWhenParallel)
{
    struct Case
    {
        Vector2 p1, p2, p3, p4;
        bool meet;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {{0, 0}, {1, 0}, {1, 0}, {1, 5}, true},   // touching at an end point
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},  // collinear and overlapping
        {{0, 0}, {1, 1}, {2, 0}, {3, -1}, false}, // apart
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},  // parallel
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector2Helpers::SegmentsIntersect(c.p1, c.p2, c.p3, c.p4), c.meet) << c.p3.x << "," << c.p3.y;
        EXPECT_EQ(Vector2Helpers::SegmentsIntersect(c.p3, c.p4, c.p1, c.p2), c.meet) << "swapped";
    }
}

TEST_F(NumericHelpersTest, DistanceToSegmentClampsToTheEndsAndAPointSegmentIsItsStart)
{
    const Vector2 start{-1, 0};
    const Vector2 end{1, 0};
    EXPECT_FLOAT_EQ(Vector2Helpers::DistanceToSegment(start, end, {0, 1}), 1.0f);
    EXPECT_FLOAT_EQ(Vector2Helpers::DistanceToSegment(start, end, {3, 0}), 2.0f);
    EXPECT_FLOAT_EQ(Vector2Helpers::DistanceToSegment(start, end, {-4, 4}), 5.0f);
    // Zero length: the distance to the start, not 0/0.
    EXPECT_FLOAT_EQ(Vector2Helpers::DistanceToSegment({2, 2}, {2, 2}, {5, 6}), 5.0f);
}

TEST_F(NumericHelpersTest, RotationsProjectionsAndAngles)
{
    const Vector2 rotated = Vector2Helpers::Rotate({1, 0}, 90.0f);
    EXPECT_NEAR(rotated.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rotated.y, 1.0f, 1e-6f);
    EXPECT_NEAR(Vector2Helpers::Angle({-1, 0}), 180.0f, 1e-4f);
    EXPECT_NEAR(Vector2Helpers::Angle({0, -2}), -90.0f, 1e-4f);
    const Vector2 projected = Vector2Helpers::Project({3, 4}, {2, 0});
    EXPECT_FLOAT_EQ(projected.x, 3.0f);
    EXPECT_FLOAT_EQ(projected.y, 0.0f);
    const Vector3 aboutZ = Vector3Helpers::RotateAboutZ({1, 0, 0}, 90.0f);
    EXPECT_NEAR(aboutZ.x, 0.0f, 1e-6f);
    EXPECT_NEAR(aboutZ.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Vector3Helpers::MaxAbsComponent({1, -7, 3}), 7.0f);
    EXPECT_TRUE(Vector2Helpers::InRect({1, 1}, {1, 0}, {2, 1}));
    EXPECT_FALSE(Vector2Helpers::InRect({2.5f, 1}, {1, 0}, {2, 1}));

    Ref<FloatFunction> twice = FloatFunction::FromLambda([](float x) { return 2.0f * x; });
    const MirelEngine::Vector4 sampled = Vector4Helpers::Sample(twice, 1, 2, 3, 4);
    EXPECT_EQ(sampled.w, 8.0f);
    EXPECT_EQ(Vector2Helpers::Sample(twice, -1, 0.5f).x, -2.0f);
    EXPECT_EQ(SR::New<FloatBounds>(1.0f, 2.0f, 4.0f, 8.0f)->get_Size().y, 6.0f);
}

TEST_F(NumericHelpersTest, TolerantEqualityIsTheEnginesPerComponent)
{
    EXPECT_TRUE(Vector3Helpers::ApproximatelyEqual({1000.0f, 0, 0}, {1000.0005f, 0, 0}));
    EXPECT_FALSE(Vector3Helpers::ApproximatelyEqual({1000.0f, 0, 0}, {1000.01f, 0, 0}));
    EXPECT_FALSE(Vector3Helpers::ApproximatelyEqual({0, 0, 0}, {0, 0, 1e-6f}));
    EXPECT_TRUE(ColorHelpers::ApproximatelyEqual({1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}));
    EXPECT_FALSE(ColorHelpers::ApproximatelyEqual({1, 0.5f, 0, 1}, {1, 0.5f, 0, 0.9f}));
    EXPECT_FALSE(QuaternionHelpers::ApproximatelyEqual({0, 0, 0, 1}, {0, 0, 0, -1}));
}

TEST_F(NumericHelpersTest, RangesModuloAndLenientParsing)
{
    EXPECT_TRUE(RangeHelpers::InRange(1.0f, 1.0f, 2.0f));
    EXPECT_FALSE(RangeHelpers::InRange(NAN, 0.0f, 2.0f));
    EXPECT_FALSE(RangeHelpers::InRange(1.0f, NAN, 2.0f));
    EXPECT_TRUE(RangeHelpers::InRange(3, 3, 3));
    EXPECT_EQ(MathHelpers::PositiveModulo(-1, 5), 4);
    EXPECT_EQ(MathHelpers::PositiveModulo(7, 5), 2);
    EXPECT_EQ(MathHelpers::PositiveModulo(INT32_MIN, -1), 0);
    EXPECT_EQ(RaisedClass([] { MathHelpers::PositiveModulo(1, 0); }), "ArithmeticException");

    struct Case
    {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"1.5", 1.5f}, {"  -2e3 ", -2000.0f}, {"1,000.25", 1000.25f}, {"+.5", 0.5f},
        {"abc", -1.0f}, {"1.5x", -1.0f},     {"", -1.0f},            {"1e39", -1.0f},
        {"1e", -1.0f},  {",5", -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeHelpers::ParseFloat(Text(c.text), -1.0f), c.expected) << c.text;
    EXPECT_EQ(RangeHelpers::ParseFloat(nullptr, 3.0f), 3.0f);
    EXPECT_TRUE(std::isinf(RangeHelpers::ParseFloat(Text("-Infinity"), 0.0f)));
}

TEST_F(NumericHelpersTest, BinomialsStayCloseBeyondTwentyAndSeededRangesLeaveTheEngineSequence)
{
    EXPECT_EQ(RandomHelpers::BinomialCoefficient(5, 2), 10.0);
    EXPECT_EQ(RandomHelpers::BinomialCoefficient(1, 0), 1.0);
    EXPECT_EQ(RandomHelpers::BinomialCoefficient(4, 7), 0.0);
    // 64-bit factorials overflow at 21!; the multiplicative form does not.
    EXPECT_EQ(RandomHelpers::BinomialCoefficient(30, 15), 155117520.0);
    EXPECT_NEAR(RandomHelpers::BinomialCoefficient(100, 50) / 1.0089134454556419e29, 1.0, 1e-12);
    EXPECT_NEAR(RandomHelpers::BinomialProbability(4, 2, 0.5), 0.375, 1e-12);
    EXPECT_EQ(RandomHelpers::Factorial(5), 120);
    EXPECT_EQ(RandomHelpers::Factorial(0), 1);

    MirelEngine::Random::set_seed(1234);
    const float plain = MirelEngine::Random::get_value();
    MirelEngine::Random::set_seed(1234);
    const float seeded = RandomHelpers::RangeWithSeed(77, 0.0f, 10.0f);
    EXPECT_EQ(RandomHelpers::RangeWithSeed(77, 0.0f, 10.0f), seeded);
    EXPECT_GE(seeded, 0.0f);
    EXPECT_LE(seeded, 10.0f);
    EXPECT_EQ(MirelEngine::Random::get_value(), plain);

    for (int i = 0; i < 100; ++i)
    {
        const int32_t value = RandomHelpers::Next(3, 6);
        EXPECT_GE(value, 3);
        EXPECT_LT(value, 6);
        const double d = RandomHelpers::NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

TEST_F(NumericHelpersTest, ASeededGeneratorRepeatsTheClassLibrarySequence)
{
    // The subtractive generator's first draws for seed 0 and 42.
    Ref<System::Random> zero = SR::New<System::Random>(0);
    EXPECT_EQ(zero->Next(), 1559595546);
    EXPECT_EQ(zero->Next(), 1755192844);
    Ref<System::Random> answer = SR::New<System::Random>(42);
    EXPECT_EQ(answer->Next(100), 66);
    EXPECT_EQ(RaisedClass([&] { answer->Next(5, 4); }), "ArgumentOutOfRangeException");
}

TEST_F(NumericHelpersTest, RoutinesStartAndStopByTheCallbacksMethodName)
{
    using Routine = SR::Delegate<Ref<System::Collections::IEnumerator>()>;
    Ref<Ticker> ticker = AddScript<Ticker>(MakeGameObject());
    Ref<Routine> forever = Routine::Bind<&Ticker::Forever>(ticker);
    EXPECT_EQ(forever->GetMethodName()->ToUTF8(), "Forever");
    ASSERT_FALSE(CoroutineHelpers::StartByName(ticker, forever, nullptr).IsNull());
    Frames(2);
    const int32_t ticks = ticker->ticks;
    EXPECT_GE(ticks, 2);
    CoroutineHelpers::StopByName(forever, ticker);
    Frames(2);
    EXPECT_EQ(ticker->ticks, ticks);
    EXPECT_EQ(RaisedClass([&] { CoroutineHelpers::StartByName(ticker, nullptr, nullptr); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { CoroutineHelpers::StopByName(forever, nullptr); }), "NullReferenceException");
}

TEST_F(NumericHelpersTest, FormattingAndCaseFreeEquality)
{
    EXPECT_EQ(FormatHelpers::Format(Text("{0}-{1}"), Ref<System::Object>(Text("a")), Ref<System::Object>(Text("b")))->ToUTF8(),
              "a-b");
    EXPECT_EQ(FormatHelpers::Format(Text("<{0}>"), Ref<System::Object>(Text("x")))->ToUTF8(), "<x>");
    EXPECT_TRUE(FormatHelpers::EqualsIgnoreCase(Text("abc"), Text("ABC"), true));
    EXPECT_FALSE(FormatHelpers::EqualsIgnoreCase(Text("abc"), Text("ABC"), false));
    EXPECT_TRUE(FormatHelpers::EqualsIgnoreCase(nullptr, nullptr, false));
    EXPECT_EQ(RaisedClass([] { FormatHelpers::EqualsIgnoreCase(nullptr, Text("a"), true); }), "NullReferenceException");
}

} // namespace
