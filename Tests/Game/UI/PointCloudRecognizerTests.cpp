#include "Game/UI/Input/PointCloudRecognizer.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The drawn-shape recognizer on the gesture kit's singleton over a table-driven finger provider:
// shapes drawn by a scripted finger against small templates made in the test.
namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
using Game::PointCloudGesture;
using Game::PointCloudRecognizer;
using Kits::Gestures::PointCloudPoint;
using Kits::Gestures::PointCloudPointList;
using Kits::Gestures::PointCloudTemplate;
using S = Kits::Gestures::GestureRecognitionState;

constexpr float kPi = 3.14159265f;

std::vector<Vector2> Circle(Vector2 centre, float radius, int steps, float startAngle, float turn)
{
    std::vector<Vector2> points;
    for (int i = 0; i <= steps; ++i)
    {
        const float angle = startAngle + turn * 2.0f * kPi * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back(Vector2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return points;
}

// A square's outline from its top left corner, clockwise, `steps` points a side.
std::vector<Vector2> Square(Vector2 corner, float side, int steps)
{
    const Vector2 directions[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<Vector2> points{corner};
    Vector2 at = corner;
    for (const Vector2& d : directions)
        for (int i = 0; i < steps; ++i)
        {
            at = at + d * (side / static_cast<float>(steps));
            points.push_back(at);
        }
    return points;
}

void TraceMatch(Ref<PointCloudGesture> gesture)
{
    Trace() += std::string(gesture->MatchedTemplate->get_name()->ToUTF8()) + ";";
}

Ref<PointCloudPointList> ListOf(const std::vector<Vector2>& points)
{
    Ref<PointCloudPointList> list = PointCloudPointList::New();
    for (const Vector2& p : points)
        list->Add(PointCloudPoint(0, p));
    return list;
}

class PointCloudRecognizerTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    static Ref<PointCloudTemplate> MakeTemplate(const char* name, const std::vector<Vector2>& points)
    {
        Ref<PointCloudTemplate> shape = ME::ScriptableObject::CreateInstance<PointCloudTemplate>();
        shape->set_name(System::String::New(name));
        for (const Vector2& p : points)
            shape->AddPoint(0, p);
        return shape;
    }
    // A recognizer started with the circle and the square as its scene templates.
    Ref<PointCloudRecognizer> MakeRecognizer()
    {
        Ref<PointCloudRecognizer> recognizer = AddScript<PointCloudRecognizer>(MakeGameObject("Shapes"));
        recognizer->Templates = PointCloudRecognizer::TemplateList::New();
        recognizer->Templates->Add(MakeTemplate("circle", Circle({0, 0}, 1.0f, 16, 0.0f, 1.0f)));
        recognizer->Templates->Add(MakeTemplate("square", Square({0, 0}, 2.0f, 4)));
        recognizer->add_OnGesture(PointCloudRecognizer::GestureHandler::Bind<&TraceMatch>());
        Step();
        return recognizer;
    }
    // Finger 0 along the points, a frame each, then up.
    Ref<PointCloudGesture> Draw(Ref<PointCloudRecognizer> recognizer, const std::vector<Vector2>& path)
    {
        for (const Vector2& p : path)
        {
            Table().Down(0, p.x, p.y);
            Step();
        }
        Table().Up(0);
        Step();
        return recognizer->get_Gestures()->get_Item(0);
    }
};

TEST_F(PointCloudRecognizerTest, ADrawnShapeIsRecognisedAsTheNearestTemplate)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> path;
        const char* matched;
    };
    // Drawn larger, elsewhere, from another start and the other way round than the templates.
    const Case cases[] = {
        {"circle", Circle({400, 300}, 120.0f, 40, 1.0f, -1.0f), "circle;"},
        {"square", Square({300, 200}, 200.0f, 10), "square;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<PointCloudRecognizer> recognizer = MakeRecognizer();
        // A template of one point has no extent: its cloud does not compare and never wins.
        ASSERT_TRUE(recognizer->AddTemplate(MakeTemplate("dot", {{5, 5}})));
        Trace().clear();
        Ref<PointCloudGesture> gesture = Draw(recognizer, c.path);
        EXPECT_EQ(gesture->get_State(), S::Ended);
        EXPECT_EQ(Trace(), c.matched);
        EXPECT_EQ(gesture->NormalizedPoints->get_Count(), PointCloudRecognizer::kPointCount);
        EXPECT_GT(gesture->MatchScore, 0.5f);
        EXPECT_NEAR(gesture->MatchScore, 1.0f - gesture->MatchDistance / 3.5f, 1e-6f);
        Step();
        ME::Object::DestroyImmediate(Ref<ME::Object>(recognizer->get_gameObject().Get()), false);
    }
}

// The score falls from 1 at distance 0 to 0 at the match limit: the same drawn circle, matched at
// distance d, scores 0.5 under a limit of 2d and fails under a limit of d or less.
TEST_F(PointCloudRecognizerTest, TheScoreFallsToNothingAtTheMatchLimit)
{
    Ref<PointCloudRecognizer> recognizer = MakeRecognizer();
    Ref<PointCloudGesture> gesture = Draw(recognizer, Circle({400, 300}, 120.0f, 40, 0.3f, 1.0f));
    ASSERT_EQ(gesture->get_State(), S::Ended);
    const float distance = gesture->MatchDistance;
    ASSERT_GT(distance, 0.0f);
    struct Case
    {
        float limit;
        bool recognised;
        float score;
    };
    const Case cases[] = {{2.0f * distance, true, 0.5f}, {distance, false, 0.0f}, {0.5f * distance, false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        recognizer->MaxMatchDistance = c.limit;
        EXPECT_EQ(recognizer->Recognize(gesture), c.recognised);
        EXPECT_NEAR(gesture->MatchScore, c.score, 1e-6f);
        EXPECT_EQ(gesture->MatchDistance, distance);
    }
}

// A tap, a path whose points coincide, and a recognizer with no templates: no match and no score.
TEST_F(PointCloudRecognizerTest, APathOfNoLengthOrNoTemplatesScoresNothing)
{
    Ref<PointCloudRecognizer> recognizer = MakeRecognizer();
    Trace().clear();
    Ref<PointCloudGesture> gesture = Draw(recognizer, {{200, 200}, {200, 200}, {200, 200}});
    EXPECT_EQ(gesture->get_State(), S::Failed);
    EXPECT_EQ(gesture->RawPoints->get_Count(), 1);
    EXPECT_EQ(Trace(), "");

    gesture->RawPoints->Add(PointCloudPoint(0, Vector2{200, 200}));
    gesture->RawPoints->Add(PointCloudPoint(0, Vector2{200, 200}));
    EXPECT_FALSE(recognizer->Recognize(gesture));
    EXPECT_TRUE(gesture->MatchedTemplate.IsNull());
    EXPECT_EQ(gesture->MatchScore, 0.0f);
    EXPECT_EQ(gesture->NormalizedPoints->get_Count(), 0) << "a cloud of no extent was normalised";

    Ref<PointCloudRecognizer> empty = Make<PointCloudRecognizer>("No shapes");
    gesture->RawPoints->Add(PointCloudPoint(0, Vector2{300, 200}));
    EXPECT_FALSE(empty->Recognize(gesture));
    EXPECT_TRUE(gesture->MatchedTemplate.IsNull());
    EXPECT_EQ(gesture->NormalizedPoints->get_Count(), PointCloudRecognizer::kPointCount);
}

TEST_F(PointCloudRecognizerTest, ATemplateIsPreparedOnce)
{
    Ref<PointCloudRecognizer> recognizer = MakeRecognizer();
    Ref<PointCloudTemplate> circle = recognizer->Templates->get_Item(0);
    TakeWarnings();
    EXPECT_FALSE(recognizer->AddTemplate(circle));
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_EQ(recognizer->FindTemplate(circle)->Points->get_Count(), PointCloudRecognizer::kPointCount);
    Ref<PointCloudTemplate> line = MakeTemplate("line", {{0, 0}, {10, 0}});
    EXPECT_TRUE(recognizer->FindTemplate(line).IsNull());
    EXPECT_TRUE(recognizer->AddTemplate(line));
    EXPECT_EQ(TakeWarnings(), 0u);
    EXPECT_FALSE(recognizer->FindTemplate(line).IsNull());
}

TEST_F(PointCloudRecognizerTest, AGesturesPointListsStartWithRoomForSixtyFourPoints)
{
    Ref<PointCloudGesture> gesture = Mirel::ScriptRuntime::New<PointCloudGesture>();
    EXPECT_EQ(gesture->RawPoints->get_Capacity(), 64);
    EXPECT_EQ(gesture->NormalizedPoints->get_Capacity(), 64);
    EXPECT_EQ(gesture->RawPoints->get_Count(), 0);
}

// Every point of one cloud at the origin and every point of the other at (r, 0): each taken
// distance is r, and the weights 1 - k/n sum to (n + 1) / 2, so both directions give 16.5 r.
// Clouds of unequal size match as far as the smaller one goes.
TEST_F(PointCloudRecognizerTest, TheGreedyMatchWeighsEarlierPointsMore)
{
    const std::vector<Vector2> origin(32, Vector2{0, 0});
    const std::vector<Vector2> shifted(32, Vector2{0.25f, 0});
    EXPECT_NEAR(PointCloudRecognizer::GreedyCloudMatch(ListOf(origin), ListOf(shifted)), 16.5f * 0.25f, 1e-5f);
    EXPECT_EQ(PointCloudRecognizer::GreedyCloudMatch(ListOf(shifted), ListOf(shifted)), 0.0f);
    // Points of a line in reverse order: the nearest free point is the same point.
    std::vector<Vector2> line, reversed;
    for (int i = 0; i < 32; ++i)
    {
        line.push_back(Vector2{static_cast<float>(i), 0});
        reversed.insert(reversed.begin(), Vector2{static_cast<float>(i), 0});
    }
    EXPECT_EQ(PointCloudRecognizer::GreedyCloudMatch(ListOf(line), ListOf(reversed)), 0.0f);
    const std::vector<Vector2> few(20, Vector2{0.25f, 0});
    EXPECT_NEAR(PointCloudRecognizer::CloudDistance(ListOf(origin), ListOf(few), 0),
                0.25f * (20.0f - 19.0f * 20.0f / 2.0f / 32.0f), 1e-5f);
}

} // namespace
} // namespace gesture_test
