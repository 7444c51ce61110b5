#include "Game/Levels/Records/PlayerStatistics.h"
#include "Game/Levels/Records/ProgressFigures.h"
#include "Game/Levels/Replay/PlaybackFlow.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/UI/GestureRecords.h"
#include "Game/UI/ResultFormatters.h"
#include "Game/UI/SmallSceneComponents.h"
#include "Game/UI/TimeScalePause.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace small_components_test
{
using Mirel::ScriptRuntime::Ref;

// A playback flow whose paused flag the test sets, telling its dependants of each change.
class PausablePlayback final : public Tarnwell::InjectableBehaviour, public Game::IPlaybackFlow
{
    MIREL_CLASS(PausablePlayback, Tarnwell::InjectableBehaviour, "SmallComponentsTests", "PausablePlayback")
    MIREL_IMPLEMENTS(Game::IPlaybackFlow)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    MIREL_FIELD(bool, paused) = false;
    void SetPaused(bool value)
    {
        paused = value;
        NotifyChanged();
    }

    bool get_HasRecording() override { return true; }
    float get_Duration() override { return 0.0f; }
    float get_CurrentTime() override { return 0.0f; }
    void SetTime(float) override {}
    bool get_IsPaused() override { return paused; }
    void Stop() override {}
    void Rewind() override {}
    MirelEngine::Vector4 get_PlaybackWindow() override { return {}; }
    float get_Speed() override { return 1.0f; }
    MirelEngine::Vector4 ClampPlaybackWindow(MirelEngine::Vector4 window) override { return window; }
    bool get_IsPlaying() override { return !paused; }
    void set_Speed(float) override {}
    bool get_IsAtEnd() override { return false; }
    void Play() override {}
    void Pause() override {}
    void set_PlaybackWindow(MirelEngine::Vector4) override {}
    MIREL_METHOD(get_HasRecording)
    MIREL_METHOD(get_Duration)
    MIREL_METHOD(get_CurrentTime)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(Stop)
    MIREL_METHOD(Rewind)
    MIREL_METHOD(get_PlaybackWindow)
    MIREL_METHOD(get_Speed)
    MIREL_METHOD(ClampPlaybackWindow)
    MIREL_METHOD(get_IsPlaying)
    MIREL_METHOD(set_Speed)
    MIREL_METHOD(get_IsAtEnd)
    MIREL_METHOD(Play)
    MIREL_METHOD(Pause)
    MIREL_METHOD(set_PlaybackWindow)
};

void RegisterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<PausablePlayback>(image);
}
} // namespace small_components_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using small_components_test::PausablePlayback;
using SR::Ref;

bool Alive(const Ref<ME::GameObject>& object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get()));
}

class SmallComponentsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("SmallComponentsTests.dll", &small_components_test::RegisterClasses);
    }
    void TearDown() override
    {
        ME::Time::set_timeScale(1.0f);
        FrameworkTest::TearDown();
    }
};

// --- Time-scale pause ---

TEST_F(SmallComponentsTest, ThePauseSlowsTimeToAlmostNothingAndEveryWayOutRestoresExactlyOne)
{
    Ref<ME::GameObject> holder = MakeGameObject("Replay");
    Ref<PausablePlayback> playback = AddScript<PausablePlayback>(holder);
    Ref<Game::TimeScalePause> pause = AddScript<Game::TimeScalePause>(holder);
    Frames(2);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);

    playback->SetPaused(true);
    Frames(2);
    EXPECT_EQ(ME::Time::get_timeScale(), Game::TimeScalePause::kPausedTimeScale);
    // Not stopped: game time still moves on, very slowly.
    const float before = ME::Time::get_time();
    Frames(3);
    EXPECT_GT(ME::Time::get_time(), before);

    playback->SetPaused(false);
    Frames(2);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);

    // Disabling a pause that holds time back lets time run.
    playback->SetPaused(true);
    Frames(2);
    ASSERT_EQ(ME::Time::get_timeScale(), Game::TimeScalePause::kPausedTimeScale);
    pause->set_enabled(false);
    Frames(1);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);

    // So does destroying one.
    pause->set_enabled(true);
    Frames(2);
    ASSERT_EQ(ME::Time::get_timeScale(), Game::TimeScalePause::kPausedTimeScale);
    ME::Object::DestroyImmediate(Ref<ME::Object>(pause.Get()), false);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);
}

// --- Children's activation ---

TEST_F(SmallComponentsTest, SetChildrenActiveSetsEveryDirectChildWhateverItWas)
{
    Ref<ME::GameObject> parent = MakeGameObject("Parent");
    Ref<ME::GameObject> on = MakeGameObject("On", parent);
    Ref<ME::GameObject> off = MakeGameObject("Off", parent);
    Ref<ME::GameObject> grandchild = MakeGameObject("Grandchild", on);
    off->SetActive(false);
    grandchild->SetActive(false);

    for (bool active : {false, true, true})
    {
        Game::ChildActivation::SetChildrenActive(parent->get_transform(), active);
        EXPECT_EQ(on->get_activeSelf(), active);
        EXPECT_EQ(off->get_activeSelf(), active);
        // Only the direct children.
        EXPECT_FALSE(grandchild->get_activeSelf());
    }
    Game::ChildActivation::SetChildrenActive(nullptr, false);
}

// --- Orbit follower ---

TEST_F(SmallComponentsTest, TheFollowerStandsOnTheTargetsCircleAndLooksAheadOfIt)
{
    Ref<ME::GameObject> targetObject = MakeGameObject("Target");
    targetObject->get_transform()->set_position(ME::Vector3{10.0f, 0.0f, 0.0f});
    Ref<Game::OrbitFollower> follower = AddScript<Game::OrbitFollower>(MakeGameObject("Follower"));
    follower->target = Ref<ME::Component>(targetObject->get_transform().Get());

    struct Case
    {
        float angle;
        ME::Vector3 position;
    };
    const Case cases[] = {
        {0.0f, {14.0f, 0.0f, 0.0f}},
        {0.25f, {10.0f, 4.0f, 0.0f}},
        {0.5f, {6.0f, 0.0f, 0.0f}},
        {1.75f, {10.0f, -4.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        follower->angle = c.angle;
        Frames(1);
        const ME::Vector3 position = follower->get_transform()->get_position();
        EXPECT_NEAR(position.x, c.position.x, 1e-4f) << c.angle;
        EXPECT_NEAR(position.y, c.position.y, 1e-4f) << c.angle;
        EXPECT_NEAR(position.z, c.position.z, 1e-4f) << c.angle;
        EXPECT_NEAR(follower->lookPoint.z, 8.0f, 1e-4f);
        // It faces the point ahead of the target.
        const ME::Vector3 facing = follower->get_transform()->TransformDirection(ME::Vector3Forward());
        const ME::Vector3 toLook = follower->lookPoint + position * -1.0f;
        const float length = std::sqrt(toLook.x * toLook.x + toLook.y * toLook.y + toLook.z * toLook.z);
        EXPECT_NEAR(facing.x, toLook.x / length, 1e-4f) << c.angle;
        EXPECT_NEAR(facing.z, toLook.z / length, 1e-4f) << c.angle;
    }

    // Without a target it stays where it is.
    ME::Object::DestroyImmediate(Ref<ME::Object>(targetObject.Get()), false);
    const ME::Vector3 kept = follower->get_transform()->get_position();
    Frames(1);
    EXPECT_EQ(follower->get_transform()->get_position().y, kept.y);
}

// --- Duplicate remover ---

TEST_F(SmallComponentsTest, TheDuplicateRemoverKeepsTheFirstOfANameAndEveryOtherName)
{
    Ref<ME::GameObject> first = MakeGameObject("Music");
    AddScript<Game::DuplicateRemover>(first);
    Ref<ME::GameObject> other = MakeGameObject("Ambience");
    AddScript<Game::DuplicateRemover>(other);
    EXPECT_TRUE(Alive(first));
    EXPECT_TRUE(Alive(other));

    Ref<ME::GameObject> second = MakeGameObject("Music");
    AddScript<Game::DuplicateRemover>(second);
    EXPECT_FALSE(Alive(second));
    EXPECT_TRUE(Alive(first));
    // The name compares exactly.
    Ref<ME::GameObject> lower = MakeGameObject("music");
    AddScript<Game::DuplicateRemover>(lower);
    EXPECT_TRUE(Alive(lower));
}

// --- Result formatters ---

TEST_F(SmallComponentsTest, TheResultFormattersShowTheirFigure)
{
    Ref<Game::Persistence::StatisticsRecord> record = SR::New<Game::Persistence::StatisticsRecord>();
    record->counter1 = 7;
    record->counter2 = -12;
    record->counter3 = 0;
    record->counter4 = 123456;
    record->counter5 = 2147483647;
    Ref<Game::Levels::PlayerStatistics> statistics = SR::New<Game::Levels::PlayerStatistics>(record);
    EXPECT_EQ(Game::Statistic1Formatter::ToText(statistics)->ToUTF8(), "7");
    EXPECT_EQ(Game::Statistic2Formatter::ToText(statistics)->ToUTF8(), "-12");
    EXPECT_EQ(Game::Statistic3Formatter::ToText(statistics)->ToUTF8(), "0");
    EXPECT_EQ(Game::Statistic4Formatter::ToText(statistics)->ToUTF8(), "123456");
    EXPECT_EQ(Game::Statistic5Formatter::ToText(statistics)->ToUTF8(), "2147483647");
    EXPECT_TRUE(Game::Statistic1Formatter::ToText(nullptr).IsNull());

    Ref<Game::ProgressTotals> totals = SR::New<Game::ProgressTotals>();
    totals->total = 42;
    EXPECT_EQ(Game::ProgressTotalFormatter::ToText(totals)->ToUTF8(),
              std::string(Game::ProgressTotalFormatter::kPrefix) + "42");
    Ref<Game::LevelProgress> progress = SR::New<Game::LevelProgress>();
    progress->completedLevels = 3;
    EXPECT_EQ(Game::CompletedLevelsFormatter::ToText(progress)->ToUTF8(), "3");
    EXPECT_TRUE(Game::ProgressTotalFormatter::ToText(nullptr).IsNull());
    EXPECT_TRUE(Game::CompletedLevelsFormatter::ToText(nullptr).IsNull());
}

// --- Drag gesture record ---

TEST_F(SmallComponentsTest, TheDragRecordStartsAtRestAndItsTotalIsFromTheStart)
{
    Ref<Game::BuildDragGesture> drag = SR::New<Game::BuildDragGesture>();
    for (ME::Vector2 zero : {drag->get_DeltaMove(), drag->LastPos, drag->PreviousDeltaMove, drag->get_TotalMove()})
    {
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
    }
    drag->startPosition = ME::Vector2{10.0f, 20.0f};
    drag->position = ME::Vector2{13.0f, 16.0f};
    EXPECT_EQ(drag->get_TotalMove().x, 3.0f);
    EXPECT_EQ(drag->get_TotalMove().y, -4.0f);
}

} // namespace
