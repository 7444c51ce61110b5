/*
 * Tests a collection of small scripts and helper classes that have little to do with each other,
 * one section for each. Script tests build an object, set fields, run frames and look at the
 * result; the plain records and static helpers are called directly. Raised() turns a managed
 * exception into text, so that a refusal can be compared like any other result. The time scale and
 * the player preferences outlive a single test, so the fixture resets the scale and the preference
 * tests use a key of their own. Two derived fixtures add what their sections share: a recording
 * object with its providers, and pictures made by the engine.
 */
#include "Game/Persistence/PlayerStatistics.h"
#include "Game/Progress/ProgressFigures.h"
#include "Game/LevelState/PlaybackFlow.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Replay/Video/RecordingProviders.h"
#include "Game/Replay/Video/RecordingWrapper.h"
#include "Game/UI/ConfigRecord.h"
#include "Game/UI/FrameRateReadout.h"
#include "Game/UI/Scaling/SizeOverflowToggle.h"
#include "Game/UI/Input/GestureRecords.h"
#include "Game/UI/Lists/ImageEntries.h"
#include "Game/Replay/Video/PreferenceToggle.h"
#include "Game/UI/Text/ResultFormatters.h"
#include "Game/UI/SmallSceneComponents.h"
#include "Game/UI/TimeScalePause.h"
#include "Game/UI/SenderValueHandler.h"
#include "Game/UI/TypeInspection.h"
#include "Game/UI/TypeListHolder.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Game/Utilities/TextTable.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
        // Stored before the notice goes out, so a dependant that reads the flag in response gets
        // the new value.
        paused = value;
        NotifyChanged();
    }

    // From here on the interface is filled with fixed answers; only the two queries about pausing
    // and playing follow the flag.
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
    // Run through SetUpTestSuite(), before a test adds the class to an object.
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
    // A reference does not become null when its object is destroyed, so the engine has to be
    // asked.
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get()));
}

// The class and message of what the call raised; empty when it raised nothing.
std::string Raised(const auto& call)
{
    // Only managed exceptions become text. Anything else passes through and fails the test.
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        // Gives "Class: message", so a caller can compare the whole text or, where the wording
        // does not matter, just its beginning.
        return std::string(raised.GetException()->GetRuntimeClass()->name) + ": " +
               raised.GetException()->get_Message()->ToUTF8();
    }
    return "";
}

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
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
        // The scale is global. A pause test that fails halfway would otherwise leave the following
        // tests in slowed time.
        ME::Time::set_timeScale(1.0f);
        FrameworkTest::TearDown();
    }
};

// --- Size overflow toggle ---

// A change of the toggle's own rectangle marks it, and the next frame shows the target exactly when
// the measured rectangle is lower than the reference one; heights that change with no change of
// the toggle's rectangle wait for the next one.
TEST_F(SmallComponentsTest, TheOverflowToggleShowsItsTargetOnlyWhileTheMeasuredRectangleIsLower)
{
    // The script under test reacts to changes of a rectangle, so these objects are created
    // natively with a RectTransform.
    auto makeRect = [this](const char* name) {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        // The object is created directly and not through MakeGameObject(), so its ID is added to
        // the fixture's list by hand.
        m_Made.push_back(object.GetInstanceID());
        return Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
    };
    Ref<ME::RectTransform> own = makeRect("Toggle");
    Ref<ME::RectTransform> measured = makeRect("Measured");
    Ref<ME::RectTransform> reference = makeRect("Reference");
    Ref<ME::GameObject> target = MakeGameObject("Target");
    // The height that counts is 50 throughout; the cases change only the measured one.
    reference->set_sizeDelta(ME::Vector2{100.0f, 50.0f});
    Ref<Game::SizeOverflowToggle> toggle = AddScript<Game::SizeOverflowToggle>(own->get_gameObject());
    toggle->target = target;
    toggle->measuredRect = measured;
    toggle->referenceRect = reference;
    // Uses up whatever the set-up marked, so the cases start from a settled toggle.
    Frame();

    struct Case
    {
        float measuredHeight;
        bool shown;
    };
    // Against 50: 20 and 49 are lower and show the target, 80 is higher and hides it. Exactly 50
    // hides it too, since equal is not lower. Shown and hidden alternate, so each case needs a
    // real switch.
    const Case cases[] = {{20.0f, true}, {50.0f, false}, {49.0f, true}, {80.0f, false}};
    float ownWidth = 10.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.measuredHeight);
        measured->set_sizeDelta(ME::Vector2{100.0f, c.measuredHeight});
        // The width grows by one each time (11, 12, 13, 14), because setting the size it already
        // has would be no change and would mark nothing.
        own->set_sizeDelta(ME::Vector2{ownWidth += 1.0f, 10.0f});
        // Marked by the size change itself; the target is not touched until the frame that
        // follows.
        EXPECT_TRUE(toggle->dirty);
        Frame();
        EXPECT_FALSE(toggle->dirty);
        EXPECT_EQ(target->get_activeSelf(), c.shown);
    }
    // Hidden now; a lower measured rectangle alone changes nothing until the toggle's own size does.
    measured->set_sizeDelta(ME::Vector2{100.0f, 10.0f});
    Frames(2);
    EXPECT_FALSE(target->get_activeSelf());
    // From 14 to 15, so this counts as a change. The target then appears because 10 is lower than
    // 50.
    own->set_sizeDelta(ME::Vector2{ownWidth + 1.0f, 10.0f});
    Frame();
    EXPECT_TRUE(target->get_activeSelf());
    EXPECT_EQ(TakeLog(), "");
}

// --- Time-scale pause ---

TEST_F(SmallComponentsTest, ThePauseSlowsTimeToAlmostNothingAndEveryWayOutRestoresExactlyOne)
{
    Ref<ME::GameObject> holder = MakeGameObject("Replay");
    // The playback and the pause share one object, where the pause finds the flow it depends on.
    Ref<PausablePlayback> playback = AddScript<PausablePlayback>(holder);
    Ref<Game::TimeScalePause> pause = AddScript<Game::TimeScalePause>(holder);
    Frames(2);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);

    playback->SetPaused(true);
    Frames(2);
    // Compared exactly, since the scale is set to this constant and not approached step by step.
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
    // The playback is still paused here, so it is the disabling alone that lets time run.
    pause->set_enabled(false);
    Frames(1);
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);

    // So does destroying one.
    pause->set_enabled(true);
    // Nothing announced a change since the pause was disabled, yet time slows again: on being
    // enabled, the pause takes up the playback's present state.
    Frames(2);
    ASSERT_EQ(ME::Time::get_timeScale(), Game::TimeScalePause::kPausedTimeScale);
    ME::Object::DestroyImmediate(Ref<ME::Object>(pause.Get()), false);
    // No frame lies between the destruction and this check, so the scale is restored during the
    // destruction.
    EXPECT_EQ(ME::Time::get_timeScale(), 1.0f);
}

// --- Children's activation ---

TEST_F(SmallComponentsTest, SetChildrenActiveSetsEveryDirectChildWhateverItWas)
{
    Ref<ME::GameObject> parent = MakeGameObject("Parent");
    Ref<ME::GameObject> on = MakeGameObject("On", parent);
    Ref<ME::GameObject> off = MakeGameObject("Off", parent);
    Ref<ME::GameObject> grandchild = MakeGameObject("Grandchild", on);
    // The children start out different, one on and one off, so both directions of change and the
    // cases without change are covered.
    off->SetActive(false);
    grandchild->SetActive(false);

    // The repeated true checks that setting children that are already active leaves them active.
    for (bool active : {false, true, true})
    {
        // The grandchild is inactive from the start, so a call that went down the whole tree would
        // show in the rounds with true.
        Game::ChildActivation::SetChildrenActive(parent->get_transform(), active);
        EXPECT_EQ(on->get_activeSelf(), active);
        EXPECT_EQ(off->get_activeSelf(), active);
        // Only the direct children.
        EXPECT_FALSE(grandchild->get_activeSelf());
    }
    // A null parent is accepted: the test passes if the call returns without raising.
    Game::ChildActivation::SetChildrenActive(nullptr, false);
}

// --- Orbit follower ---

TEST_F(SmallComponentsTest, TheFollowerStandsOnTheTargetsCircleAndLooksAheadOfIt)
{
    Ref<ME::GameObject> targetObject = MakeGameObject("Target");
    // Off the origin, so a circle drawn around the world's centre instead of the target would give
    // wrong positions.
    targetObject->get_transform()->set_position(ME::Vector3{10.0f, 0.0f, 0.0f});
    Ref<Game::OrbitFollower> follower = AddScript<Game::OrbitFollower>(MakeGameObject("Follower"));
    // The field takes any component, so the transform is handed over as its base type.
    follower->target = Ref<ME::Component>(targetObject->get_transform().Get());

    struct Case
    {
        float angle;
        ME::Vector3 position;
    };
    // The angle counts whole turns on a circle of radius 4 around (10, 0). At 0 the follower is at
    // x = 10 + 4 = 14, at 0.25 (90 degrees) at y = 4, at 0.5 at x = 10 - 4 = 6. 1.75 is the same
    // place as 0.75, at y = -4, so angles above one turn wrap round.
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
        // The target is at z = 0, so the point looked at lies 8 in front of it.
        EXPECT_NEAR(follower->lookPoint.z, 8.0f, 1e-4f);
        // It faces the point ahead of the target.
        const ME::Vector3 facing = follower->get_transform()->TransformDirection(ME::Vector3Forward());
        // Look point minus position, written as a sum with the position times -1. It is divided by
        // its length below because the facing direction has length 1.
        const ME::Vector3 toLook = follower->lookPoint + position * -1.0f;
        const float length = std::sqrt(toLook.x * toLook.x + toLook.y * toLook.y + toLook.z * toLook.z);
        EXPECT_NEAR(facing.x, toLook.x / length, 1e-4f) << c.angle;
        EXPECT_NEAR(facing.z, toLook.z / length, 1e-4f) << c.angle;
    }

    // Without a target it stays where it is.
    ME::Object::DestroyImmediate(Ref<ME::Object>(targetObject.Get()), false);
    // Read after the target is gone. The last case left the follower at y = -4, and another frame
    // must not move it.
    const ME::Vector3 kept = follower->get_transform()->get_position();
    Frames(1);
    EXPECT_EQ(follower->get_transform()->get_position().y, kept.y);
}

// --- Duplicate remover ---

TEST_F(SmallComponentsTest, TheDuplicateRemoverKeepsTheFirstOfANameAndEveryOtherName)
{
    Ref<ME::GameObject> first = MakeGameObject("Music");
    // The check runs as the script is added. No frame is run in this test, so a duplicate is
    // already gone when the next line looks.
    AddScript<Game::DuplicateRemover>(first);
    Ref<ME::GameObject> other = MakeGameObject("Ambience");
    AddScript<Game::DuplicateRemover>(other);
    EXPECT_TRUE(Alive(first));
    EXPECT_TRUE(Alive(other));

    // The newcomer is the one that goes, so whatever refers to the first object keeps working.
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
    // The counters cover a plain number, a negative one, zero, six digits (shown without
    // separators) and the largest 32-bit integer, each of which has to come out in full. All
    // differ, so a formatter that reads a neighbour's counter is noticed.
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
    // A null source gives a null text, not "0" or an empty one, and raises nothing. The two
    // progress formatters below do the same.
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
    // A new record has all its movements at zero, so the first step of a drag is not measured from
    // leftover values.
    for (ME::Vector2 zero : {drag->get_DeltaMove(), drag->LastPos, drag->PreviousDeltaMove, drag->get_TotalMove()})
    {
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
    }
    // The total is worked out from the two positions when asked for: 13 - 10 = 3 and 16 - 20 = -4.
    // It keeps its sign and needs no update call.
    drag->startPosition = ME::Vector2{10.0f, 20.0f};
    drag->position = ME::Vector2{13.0f, 16.0f};
    EXPECT_EQ(drag->get_TotalMove().x, 3.0f);
    EXPECT_EQ(drag->get_TotalMove().y, -4.0f);
}

// --- Frame-rate readout ---

TEST_F(SmallComponentsTest, TheReadoutsLabelSitsInItsCornerAndNoneOutsideOneToSix)
{
    struct Case
    {
        int32_t corner, width, height;
        bool shown;
        float x, y;
    };
    // The label is 70 by 20 and stays 2 away from the edges, with y counted from the top. On the
    // right x is 1024 - 70 - 2 = 952, at the bottom y is 768 - 20 - 2 = 746, in the middle x is
    // 512 - 35 = 477. Corners 1 to 3 are left, right and centre at the top, 4 to 6 the same at the
    // bottom. A width of 1025 also halves to 512.
    const Case cases[] = {
        {1, 1024, 768, true, 2, 2},     {2, 1024, 768, true, 952, 2},   {3, 1024, 768, true, 477, 2},
        {4, 1024, 768, true, 2, 746},   {5, 1024, 768, true, 952, 746}, {6, 1024, 768, true, 477, 746},
        // The centre halves the width as an integer.
        {3, 1025, 768, true, 477, 2},   {0, 1024, 768, false, 0, 0},    {7, 1024, 768, false, 0, 0},
        {-1, 1024, 768, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.corner);
        // Starts with values that no corner produces, so a rectangle left unfilled would be
        // noticed.
        ME::Rect rect = ME::RectCtor(-9, -9, -9, -9);
        ASSERT_EQ(Game::FrameRateReadout::LabelRect(c.corner, c.width, c.height, rect), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(rect.RectGetX(), c.x);
        EXPECT_EQ(rect.RectGetY(), c.y);
        EXPECT_EQ(rect.RectGetWidth(), 70.0f);
        EXPECT_EQ(rect.RectGetHeight(), 20.0f);
    }
}

// The engine runs no GUI pass yet, so a label drawn from a direct call is refused with the GUI's
// own failure: that failure is how the test sees that the readout drew.
TEST_F(SmallComponentsTest, TheReadoutDrawsOnlyWithTheDebugOptionAndACornerAndRefreshesOnItsInterval)
{
    const std::string drew = "ArgumentException: You can only call GUI functions from inside OnGUI.";
    Ref<ME::GameObject> holder = MakeGameObject("Readout");
    // Inactive while the colour is set, because the wake-up is what copies it into the style.
    holder->SetActive(false);
    Ref<Game::FrameRateReadout> readout = AddScript<Game::FrameRateReadout>(holder);
    readout->textColour = ME::Color{1.0f, 0.5f, 0.0f, 1.0f};
    holder->SetActive(true);
    Frames(3);
    // The wake-up gave the style the text colour.
    const ME::Color colour = readout->style->get_normal()->get_textColor();
    EXPECT_EQ(colour.r, 1.0f);
    EXPECT_EQ(colour.g, 0.5f);
    EXPECT_EQ(colour.b, 0.0f);

    // No overlay: nothing is drawn and the figure stays.
    readout->set_FramesPerSecond(-1.0f);
    EXPECT_EQ(Raised([&] { readout->OnGUI(); }), "");
    EXPECT_EQ(readout->get_FramesPerSecond(), -1.0f);

    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(MakeGameObject("Overlay"));
    Frames(1);
    overlay->forceEnabled = true;
    overlay->debugInfoOn = true;
    // The readout depends on this static query, so the steps below mean something only if the
    // overlay has really turned it on.
    ASSERT_TRUE(Game::DebugOverlay::IsOptionOn());
    // The nearest numbers outside the valid range. Even with the option on, such a corner stops
    // the figure from being refreshed as well as the drawing.
    for (int32_t corner : {0, 7})
    {
        readout->corner = corner;
        EXPECT_EQ(Raised([&] { readout->OnGUI(); }), "") << corner;
        EXPECT_EQ(readout->get_FramesPerSecond(), -1.0f) << corner;
    }

    // Within the interval the figure stays; the label is drawn all the same.
    readout->corner = 3;
    readout->updateInterval = 1000.0f;
    // The last refresh is now and the next is 1000 seconds away, so none can fall due during the
    // test.
    readout->lastUpdate = ME::Time::get_time();
    EXPECT_EQ(Raised([&] { readout->OnGUI(); }), drew);
    EXPECT_EQ(readout->get_FramesPerSecond(), -1.0f);
    // An interval of 0 refreshes on every pass, from the smoothed frame time.
    readout->updateInterval = 0.0f;
    EXPECT_EQ(Raised([&] { readout->OnGUI(); }), drew);
    ASSERT_GT(ME::Time::get_smoothDeltaTime(), 0.0f);
    // The figure is new although the call ended in the drawing failure, so the refresh comes
    // before the label is drawn. With a smoothed frame time of 0.02 s it would read 50.
    EXPECT_FLOAT_EQ(readout->get_FramesPerSecond(), 1.0f / ME::Time::get_smoothDeltaTime());
    // The refresh also notes its time, from which the next interval is counted.
    EXPECT_EQ(readout->lastUpdate, ME::Time::get_time());
    // Without smoothing the figure comes from the last frame's own duration.
    readout->useSmoothDeltaTime = false;
    EXPECT_EQ(Raised([&] { readout->OnGUI(); }), drew);
    EXPECT_FLOAT_EQ(readout->get_FramesPerSecond(), 1.0f / ME::Time::get_deltaTime());
}

// --- Preference toggle and provider choice ---

class ProviderChoiceTest : public SmallComponentsTest
{
protected:
    struct Recording
    {
        Ref<ME::GameObject> object;
        Ref<Game::RecordingWrapper> wrapper;
        Ref<Game::ProviderChooser> chooser;
        Ref<Game::DefaultRecordingProvider> standard;
        Ref<Game::FirstAlternativeProvider> first;
        // Stays null when the recording is made without a second alternative.
        Ref<Game::SecondAlternativeProvider> second;
    };
    // The recording object with its options, chooser and three providers; the preference is
    // stored first, under a key of the test's own.
    Recording MakeRecording(bool preference, bool withSecond = true)
    {
        // Written before the options exist, so that they find the stored value and not the default
        // of false given below.
        ME::PlayerPrefs::SetInt(Text(kKey), preference ? 1 : 0);
        Recording r;
        r.object = MakeGameObject("Recording");
        // All parts are added while the object is inactive, so the wrapper and the chooser wake up
        // with the providers and the option already there.
        r.object->SetActive(false);
        Ref<Game::Persistence::GameOptions> options = AddScript<Game::Persistence::GameOptions>(r.object);
        options->option = SR::New<Game::Persistence::PrefsBool>(Text(kKey), false);
        r.standard = AddScript<Game::DefaultRecordingProvider>(r.object);
        r.first = AddScript<Game::FirstAlternativeProvider>(r.object);
        if (withSecond)
            r.second = AddScript<Game::SecondAlternativeProvider>(r.object);
        r.chooser = AddScript<Game::ProviderChooser>(r.object);
        r.wrapper = AddScript<Game::RecordingWrapper>(r.object);
        r.object->SetActive(true);
        Frames(2);
        return r;
    }
    // Preferences outlive the test run; a separate key leaves the game's own setting alone.
    static constexpr const char* kKey = "SmallComponentsTests.RecordingPreference";
};

TEST_F(ProviderChoiceTest, TheChooserTakesTheSecondAlternativeOnlyWhenBothRunAndThePlayerPrefersIt)
{
    // The values serve as indexes into the expected array below, so the two orders have to match.
    enum Answer { Default, First, Second };
    struct Case
    {
        bool alternatives, firstRuns, secondRuns, preference;
        Answer answer;
        const char* line;
    };
    // The first row has everything in favour of the second alternative except the switch for
    // alternatives, and still gets the default. The next two differ only in the preference. The
    // rest show that an alternative which cannot run does not lead back to the default: the first
    // is taken even when it cannot run itself.
    const Case cases[] = {
        {false, true, true, true, Default, Game::ProviderChooser::kDefaultChosen},
        {true, true, true, true, Second, Game::ProviderChooser::kSecondChosen},
        {true, true, true, false, First, Game::ProviderChooser::kFirstChosen},
        // Only the second can run: still the first.
        {true, false, true, true, First, Game::ProviderChooser::kFirstChosen},
        {true, true, false, true, First, Game::ProviderChooser::kFirstChosen},
        {true, false, false, false, First, Game::ProviderChooser::kFirstChosen},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alternatives << c.firstRuns << c.secondRuns << c.preference);
        Recording r = MakeRecording(c.preference);
        r.chooser->chooseAlternatives = c.alternatives;
        r.first->available = c.firstRuns;
        r.second->available = c.secondRuns;
        // Drops the start-up lines, so the line searched for below comes from this choice.
        TakeLog();
        r.wrapper->ChooseProvider();
        const Ref<Game::RecordingProvider> expected[] = {Ref<Game::RecordingProvider>(r.standard.Get()),
                                                         Ref<Game::RecordingProvider>(r.first.Get()),
                                                         Ref<Game::RecordingProvider>(r.second.Get())};
        EXPECT_EQ(r.wrapper->get_Provider().Get(), expected[c.answer].Get());
        EXPECT_NE(TakeLog().find(c.line), std::string::npos);
    }

    // A missing alternative is one that cannot run.
    Recording lacking = MakeRecording(true, false);
    // The preference asks for the second alternative, but there is none on the object, so the
    // first is taken.
    lacking.chooser->chooseAlternatives = true;
    lacking.wrapper->ChooseProvider();
    EXPECT_EQ(lacking.wrapper->get_Provider().Get(), static_cast<Game::RecordingProvider*>(lacking.first.Get()));

    // A recording object without a chooser refuses and keeps its provider.
    ME::Object::DestroyImmediate(Ref<ME::Object>(lacking.chooser.Get()), false);
    // Only the start of the text is compared, which fixes the kind of exception and leaves the
    // wording open. The provider is unchanged afterwards, so the failure comes before the wrapper
    // replaces it.
    EXPECT_EQ(Raised([&] { lacking.wrapper->ChooseProvider(); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(lacking.wrapper->get_Provider().Get(), static_cast<Game::RecordingProvider*>(lacking.first.Get()));
}

TEST_F(ProviderChoiceTest, TheToggleShowsThePreferenceAndItsChangeSavesAndChoosesAgain)
{
    for (bool stored : {true, false})
    {
        SCOPED_TRACE(stored);
        Recording r = MakeRecording(stored);
        r.chooser->chooseAlternatives = true;
        // The option sits below the recording object, where the toggle script can reach the
        // options and the wrapper.
        Ref<ME::GameObject> screen = MakeGameObject("Option", r.object);
        screen->SetActive(false);
        Ref<ME::UI::Toggle> toggle = AddScript<ME::UI::Toggle>(screen);
        // Starts opposite to the stored value, so a script that never shows the preference cannot
        // pass by luck.
        toggle->set_isOn(!stored);
        Ref<Game::PreferenceToggle> preference = AddScript<Game::PreferenceToggle>(screen);
        preference->toggle = toggle;
        screen->SetActive(true);
        Frames(2);
        EXPECT_EQ(toggle->get_isOn(), stored) << TakeLog();
        // Showing the preference changes the toggle, and that change must not be taken for one
        // made by the player, who is the one to trigger a choice.
        EXPECT_TRUE(r.wrapper->get_Provider().IsNull()) << "showing the preference chose nothing";

        // First away from the stored value, then back to it, so both directions are saved and
        // acted on.
        for (bool on : {!stored, stored})
        {
            toggle->set_isOn(on);
            // Called by the test itself after the change, as the toggle's event would do.
            preference->OnToggleChanged();
            // The fallback of -1 tells a missing entry from a stored 0.
            EXPECT_EQ(ME::PlayerPrefs::GetInt(Text(kKey), -1), on ? 1 : 0);
            const Game::RecordingProvider* expected =
                on ? static_cast<Game::RecordingProvider*>(r.second.Get()) : r.first.Get();
            EXPECT_EQ(r.wrapper->get_Provider().Get(), expected) << on;
        }
    }
}

// --- Image entries ---

class ImageEntryTest : public SmallComponentsTest
{
protected:
    void TearDown() override
    {
        for (const Ref<ME::Object>& made : m_Made)
            if (ME::EngineObjectIsAlive(made))
                ME::Object::DestroyImmediate(made, false);
        m_Made.clear();
        SmallComponentsTest::TearDown();
    }
    Ref<ME::Object> MakeTexture(const char* name, int32_t width, int32_t height)
    {
        auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The size is given explicitly because it is what an entry is later expected to report.
        EXPECT_TRUE(texture->Resize(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr));
        texture->SetName(name);
        return Keep(ObjectToScriptingObject(texture));
    }
    // Sprites cannot be made from scripts; the engine makes this one as it would load one.
    Ref<ME::Sprite> MakeSprite(const char* name, float width, float height)
    {
        auto* sprite = static_cast<::Sprite*>(ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The rectangle starts at (3, 4) and not at zero. A size taken from its far edges would
        // give 13 by 16 for the 10 by 12 sprite and fail.
        sprite->SetRect(Rectf(3, 4, width, height));
        sprite->SetName(name);
        return SR::RefCast<ME::Sprite>(Keep(ObjectToScriptingObject(sprite)));
    }
    Ref<ME::Object> Keep(ManagedObject* object)
    {
        Ref<ME::Object> kept = Ref<ME::Object>::FromObject(object);
        // Both makers pass through here, so TearDown() finds every picture. They belong to no game
        // object that would take them along.
        m_Made.push_back(kept);
        return kept;
    }
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Object>> m_Made;
};

TEST_F(ImageEntryTest, AnEntryIsNamedAndSizedAfterItsLivePicture)
{
    const Ref<ME::Object> texture = MakeTexture("Wood", 64, 32);
    const Ref<ME::Sprite> sprite = MakeSprite("Steel", 10, 12);
    const Ref<ME::Sprite> slotSprite = MakeSprite("Rope", 5, 6);
    const Ref<ME::Sprite> gone = MakeSprite("Gone", 7, 7);
    // The reference stays usable as a value after this, which gives the cases a picture that is
    // set but no longer alive.
    ME::Object::DestroyImmediate(Ref<ME::Object>(gone.Get()), false);
    const Ref<ME::Object> none;

    struct Case
    {
        const char* trace;
        Ref<ME::Object> texture;
        Ref<ME::Sprite> sprite;
        const char* name;
        float width, height;
    };
    // Name and size look in opposite orders. The name comes from a living sprite first and then
    // from the texture slot; the size comes from the texture slot first and then from the sprite.
    // With both set, the entry is therefore called "Steel" but measures 64 by 32. With nothing
    // alive the name is empty, not null, and the size is zero.
    const Case cases[] = {
        {"empty", none, nullptr, "", 0, 0},
        {"texture", texture, nullptr, "Wood", 64, 32},
        {"sprite", none, sprite, "Steel", 10, 12},
        // The sprite names the entry; the texture slot sizes it.
        {"both", texture, sprite, "Steel", 64, 32},
        {"sprite in the texture slot", Ref<ME::Object>(slotSprite.Get()), nullptr, "Rope", 5, 6},
        {"sprite in both slots", Ref<ME::Object>(slotSprite.Get()), sprite, "Steel", 5, 6},
        {"destroyed sprite", texture, gone, "Wood", 64, 32},
        {"destroyed everything", Ref<ME::Object>(gone.Get()), gone, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        Ref<Game::ImageEntry> entry = SR::New<Game::ImageEntry>();
        entry->texture = c.texture;
        entry->sprite = c.sprite;
        EXPECT_EQ(entry->GetName()->ToUTF8(), c.name);
        EXPECT_EQ(entry->GetSize().x, c.width);
        EXPECT_EQ(entry->GetSize().y, c.height);
    }
}

TEST_F(ImageEntryTest, EntriesSortByNameAndAreSelectedByPictureOrNumber)
{
    auto entryOf = [](const Ref<ME::Object>& texture, int32_t number) {
        Ref<Game::ImageEntry> entry = SR::New<Game::ImageEntry>();
        entry->texture = texture;
        entry->number = number;
        return entry;
    };
    // The names are chosen so that the kind of comparison matters: one that ignored case would put
    // "arch" before "Beam".
    const Ref<ME::Object> upper = MakeTexture("Beam", 1, 1);
    const Ref<ME::Object> lower = MakeTexture("arch", 1, 1);
    Ref<Game::ImageEntry> a = entryOf(upper, 4);
    Ref<Game::ImageEntry> b = entryOf(lower, 9);
    // Ordinal: capitals first.
    EXPECT_LT(Game::ImageEntry::CompareByName(a, b), 0);
    EXPECT_GT(Game::ImageEntry::CompareByName(b, a), 0);
    // Same picture with the numbers 4 and 1: the number plays no part in the order.
    EXPECT_EQ(Game::ImageEntry::CompareByName(a, entryOf(upper, 1)), 0);

    struct Case
    {
        int32_t kind;
        Ref<ME::Object> target;
        int32_t number;
        bool matchesA, matchesB;
    };
    // Kind 0 compares the picture and ignores the number, so "Beam" with 9 matches the first entry
    // and not the second. Kind 1 compares the number and ignores the picture. A null target
    // matches nothing under kind 0. Kind 2 matches nothing, even with the first entry's own
    // picture and number.
    const Case cases[] = {
        {0, upper, 9, true, false}, {0, lower, 4, false, true},  {0, nullptr, 4, false, false},
        {1, lower, 4, true, false}, {1, nullptr, 9, false, true}, {2, upper, 4, false, false},
    };
    for (const Case& c : cases)
    {
        Ref<Game::ImageEntrySelector> selector = SR::New<Game::ImageEntrySelector>();
        selector->kind = c.kind;
        selector->target = c.target;
        selector->number = c.number;
        EXPECT_EQ(selector->Matches(a), c.matchesA) << c.kind << " " << c.number;
        EXPECT_EQ(selector->Matches(b), c.matchesB) << c.kind << " " << c.number;
        // Checked in every round, so no kind accepts a missing entry.
        EXPECT_FALSE(selector->Matches(nullptr));
    }
}

// --- Configuration record ---

TEST_F(SmallComponentsTest, TheConfigurationRecordReadsEachTextByItsKeyAndLeavesMissingOnesNull)
{
    Ref<Game::TextTable::Table> table = SR::New<Game::TextTable::Table>();
    table->Add(Text("Value1"), Text("first"));
    table->Add(Text("Value3"), Text(""));
    table->Add(Text("Value9"), Text("last"));
    // Differs from the expected key only in its first letter, so value2 has to stay null.
    table->Add(Text("value2"), Text("wrong case"));
    Ref<Game::ConfigRecord> record = Game::ConfigRecord::Read(table);
    const Ref<System::String> read[] = {record->value1, record->value2, record->value3,
                                        record->value4, record->value5, record->value6,
                                        record->value7, record->value8, record->value9};
    // Null stands for a key missing from the table, the empty text for one that is there without
    // content.
    const char* const expected[] = {"first", nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr, "last"};
    for (size_t i = 0; i < std::size(read); ++i)
    {
        SCOPED_TRACE(i + 1);
        if (expected[i] == nullptr)
        {
            EXPECT_TRUE(read[i].IsNull());
            // Nothing more can be compared on a missing text.
            continue;
        }
        ASSERT_FALSE(read[i].IsNull()) << "an empty text is not a missing one";
        EXPECT_EQ(read[i]->ToUTF8(), expected[i]);
    }
    // A missing table is refused, unlike a missing key, which just leaves its field null.
    EXPECT_EQ(Raised([] { Game::ConfigRecord::Read(nullptr); }).rfind("NullReferenceException", 0), 0u);

    // A miss clears the text it was handed.
    Ref<System::String> text = Text("stale");
    // The variable held "stale" before, so a caller that ignores the result gets null and not the
    // text of an earlier lookup.
    EXPECT_FALSE(Game::TextTable::TryGet(table, Text("Value2"), text));
    EXPECT_TRUE(text.IsNull());
    // A null key is an ordinary miss here and raises nothing.
    EXPECT_FALSE(Game::TextTable::TryGet(table, nullptr, text));
    EXPECT_TRUE(Game::TextTable::TryGet(table, Text("Value9"), text));
    EXPECT_EQ(text->ToUTF8(), "last");
}

// --- Kept component types ---

TEST_F(SmallComponentsTest, TheTypeListNamesTwentyThreeDistinctComponentTypesOnce)
{
    Ref<System::TypeArrayOf<System::Type>> types = Game::TypeListHolder::GetTypes();
    ASSERT_EQ(types->GetLength(), 23);
    // Every call hands out the same array, so a caller that changed an element would change it for
    // all others.
    EXPECT_EQ(Game::TypeListHolder::GetTypes().Get(), types.Get());
    Ref<System::Type> component = SR::TypeOf<ME::Component>();
    for (int32_t i = 0; i < types->GetLength(); ++i)
    {
        Ref<System::Type> type = (*types)[i];
        ASSERT_FALSE(type.IsNull()) << i;
        // A type is not a subclass of itself, so this also rules out the plain component type as
        // an entry.
        EXPECT_TRUE(type->IsSubclassOf(component)) << type->get_Name()->ToUTF8();
        // Compares with the earlier entries only, which is enough to meet each pair once.
        for (int32_t j = 0; j < i; ++j)
            EXPECT_NE((*types)[j].Get(), type.Get()) << type->get_Name()->ToUTF8();
    }
}

TEST_F(SmallComponentsTest, TheTypeQueriesForwardAndRefuseANullType)
{
    using Game::TypeInspection;
    using Handler = Game::SenderValueHandler;
    Ref<System::Type> component = SR::TypeOf<ME::Component>();
    Ref<System::Type> holder = SR::TypeOf<Game::TypeListHolder>();
    Ref<System::String> name = System::String::New("GetTypes");
    EXPECT_TRUE(TypeInspection::IsSubclassOf(holder, component));
    // The arguments run the other way from the line above: the type to assign to comes first, the
    // one assigned second.
    EXPECT_TRUE(TypeInspection::IsAssignableFrom(component, holder));
    EXPECT_FALSE(TypeInspection::IsValueType(holder));
    EXPECT_FALSE(TypeInspection::IsInterface(holder));
    EXPECT_EQ(TypeInspection::GetMethod(holder, name)->get_Name()->ToUTF8(), "GetTypes");
    // The empty array asks for the method without parameters, where the call above goes by name
    // alone.
    EXPECT_TRUE(TypeInspection::GetMethod(holder, name, TypeInspection::TypeArray::New(0))->get_IsStatic());

    const Ref<System::Type> none;
    // Each call is wrapped without a result, so that queries with different return types fit into
    // one array.
    const std::function<void()> queries[] = {
        [&] { TypeInspection::IsValueType(none); },
        [&] { TypeInspection::IsEnum(none); },
        [&] { TypeInspection::IsInterface(none); },
        [&] { TypeInspection::IsAbstract(none); },
        [&] { TypeInspection::IsGenericType(none); },
        [&] { TypeInspection::IsSubclassOf(none, component); },
        [&] { TypeInspection::IsAssignableFrom(none, component); },
        [&] { TypeInspection::IsInstanceOfType(none, nullptr); },
        [&] { TypeInspection::GetMethod(none, name); },
        [&] { TypeInspection::GetMethod(none, name, TypeInspection::TypeArray::New(0)); },
        [&] { TypeInspection::GetField(none, name); },
        [&] { TypeInspection::GetProperty(none, name); },
        [&] { TypeInspection::CreateDelegate<Handler>(none, nullptr, nullptr); },
    };
    for (size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(Raised(queries[i]).rfind("NullReferenceException: ", 0), 0u) << i;
}

} // namespace
