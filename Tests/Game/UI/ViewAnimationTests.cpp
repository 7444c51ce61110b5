/*
 * Drives views with content animations through show and hide requests and checks positions,
 * colours, active flags and change notifications frame by frame. A test builds a view on an
 * inactive root, adds and configures its animations, activates it with Wake, then alternates Show
 * with a counted number of frames. Durations turn into frame counts at 60 per second, so 0.1 s is
 * 6 frames. The tween kit holds static state, which the fixture clears on both sides of each test.
 * The last test builds its own hierarchy instead, with providers on a parent and bound views below
 * it.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Levels/Views/BoundViews.h"
#include "Game/UI/Fading/ViewAnimations.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace MT = MirelTween;
using SR::Ref;
using Tarnwell::OptionalBool;
using Tarnwell::UIView;

// Views with content animations on the framework's headless engine: frames of 1/60 s step the tween
// kit the way the player loop does and its runner applies the values.
class ViewAnimationTest : public framework_test::FrameworkTest
{
protected:
    // googletest runs this once before the suite's first test, so the tests share the opened
    // assemblies.
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        // The framework comes up first; the clear then makes sure that no tween from an earlier
        // test is counted or stepped in this one.
        FrameworkTest::SetUp();
        MT::TweenKit::Clear();
    }
    void TearDown() override
    {
        // The runner is held in a static of the kit and would otherwise outlive the test. The
        // alive check covers a runner that was never made or is already destroyed. All of this
        // comes before the base teardown, while the engine is still up.
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(MT::TweenKit::runner.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(MT::TweenKit::runner->get_gameObject().Get()), false);
        MT::TweenKit::Clear();
        FrameworkTest::TearDown();
    }

    // Without a parent the new object stays a root.
    Ref<ME::RectTransform> MakeRect(const char* name, const Ref<ME::GameObject>& parent = nullptr)
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        m_Made.push_back(object.GetInstanceID());
        Ref<ME::RectTransform> rect =
            Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
        if (!parent.IsNull())
            rect->SetParent(parent->get_transform(), false);
        return rect;
    }

    // A view on an inactive root with one content child; the test adds what it needs, then Wake.
    Ref<UIView> MakeView()
    {
        // A second call in the same test points m_Root and m_Content at the newer view, so Wake,
        // ContentActive and At then follow that one. Both views count into the same
        // m_Notifications.
        m_Root = MakeRect("View")->get_gameObject();
        // Deactivated before the script is added, so that fields a test sets after MakeView are in
        // place before the view is first activated.
        m_Root->SetActive(false);
        Ref<UIView> view = AddScript<UIView>(m_Root);
        m_Content = MakeRect("Content", m_Root);
        view->AddChangeListener(Tarnwell::SourceChangedHandler::FromLambda(
            [counter = &m_Notifications](Ref<Tarnwell::IObservableSource>) { ++*counter; }));
        return view;
    }
    // Activates the view; one frame follows, so that every later frame is one of 1/60 s.
    void Wake()
    {
        m_Root->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
    }
    // Drains the queue after the request, so that calls deferred by it have run before the test
    // looks at the result.
    void Show(const Ref<UIView>& view, bool visible)
    {
        view->SetVisible(OptionalBool::Of(visible));
        Tarnwell::DeferredCallQueue::Drain();
    }
    // Reads the content's own flag, which an inactive parent does not change.
    bool ContentActive() const { return m_Content->get_gameObject()->get_activeSelf(); }
    ME::Vector2 At() const { return m_Content->get_anchoredPosition(); }

    Ref<ME::GameObject> m_Root;
    Ref<ME::RectTransform> m_Content;
    int m_Notifications = 0;
};

TEST_F(ViewAnimationTest, TheFirstShowSkipsToRestAndAHideWaitsForBothAnimationsThenNotifiesOnce)
{
    Ref<UIView> view = MakeView();
    Ref<Game::AnchoredSlideAnimation> quick = AddScript<Game::AnchoredSlideAnimation>(m_Content->get_gameObject());
    quick->offset = ME::Vector2{0.0f, 200.0f};
    quick->duration = 0.1f;
    // The second animation sits on a child of the content, not on the content itself; the hide has
    // to wait for it too. It needs 18 frames, the quick one 6.
    Ref<ME::RectTransform> panel = MakeRect("Panel", m_Content->get_gameObject());
    Ref<Game::AnchoredSlideAnimation> slow = AddScript<Game::AnchoredSlideAnimation>(panel->get_gameObject());
    slow->offset = ME::Vector2{300.0f, 0.0f};
    slow->duration = 0.3f;
    Wake();
    EXPECT_FALSE(ContentActive());
    EXPECT_FALSE(view->get_IsShown());

    // The first request only sets the state: the content at rest, nothing tweened.
    Show(view, true);
    EXPECT_TRUE(ContentActive());
    EXPECT_TRUE(view->get_IsShown());
    EXPECT_EQ(MT::TweenKit::get_liveCount(), 0);
    EXPECT_FALSE(view->get_IsAnimating());
    EXPECT_EQ(m_Notifications, 1);
    // Asked again, nothing changes and no one hears of it.
    Show(view, true);
    EXPECT_EQ(m_Notifications, 1);

    Show(view, false);
    // The shown state flips with the request, while the content stays active until the animations
    // have ended.
    EXPECT_FALSE(view->get_IsShown());
    EXPECT_TRUE(view->get_IsAnimating());
    EXPECT_TRUE(ContentActive());
    EXPECT_EQ(m_Notifications, 2);
    Frames(9);
    EXPECT_TRUE(ContentActive()) << "both animations still run";
    // 12 frames in all, or 0.2 s: past the quick animation's 0.1 s, short of the slow one's 0.3 s.
    Frames(3);
    EXPECT_NEAR(At().y, 200.0f, 1e-3f);
    EXPECT_TRUE(ContentActive()) << "the slow one still runs";
    EXPECT_EQ(m_Notifications, 2);
    // 25 frames in all, about 0.42 s, which takes the slow animation past its end. The third
    // notification reports that end; the second reported the hide request.
    Frames(13);
    EXPECT_FALSE(ContentActive());
    EXPECT_FALSE(view->get_IsAnimating());
    EXPECT_EQ(m_Notifications, 3);
    EXPECT_NEAR(panel->get_anchoredPosition().x, 300.0f, 1e-3f);

    // The next show brings the element from rest + offset back to rest.
    Show(view, true);
    EXPECT_TRUE(ContentActive());
    EXPECT_NEAR(At().y, 200.0f, 1e-3f) << "a from tween shows its far end at once";
    // One frame more than the 6 that 0.1 s takes, as a margin for rounding in the clock.
    Frames(7);
    EXPECT_NEAR(At().y, 0.0f, 1e-3f);
}

TEST_F(ViewAnimationTest, ADirectionalSlideMovesByTheScreenScaledDistanceAlongItsEase)
{
    Ref<UIView> view = MakeView();
    Ref<Game::ScreenSizeUiScale> scale = AddScript<Game::ScreenSizeUiScale>(m_Root);
    scale->DefaultScale = 1.3f;
    Ref<Game::SlideDirections> directions = AddScript<Game::SlideDirections>(m_Root);
    directions->showDirection = System::String::New("FromTop");
    directions->hideDirection = System::String::New("Up");
    Ref<Game::DirectionalSlideAnimation> slide =
        AddScript<Game::DirectionalSlideAnimation>(m_Content->get_gameObject());
    slide->duration = 0.4f;
    // A rest position away from the origin shows that the slide is added to it; x must stay at 10
    // throughout a vertical slide.
    m_Content->set_anchoredPosition(ME::Vector2{10.0f, 20.0f});
    int started = 0;
    slide->add_Started(Tarnwell::ViewEventHandler::FromLambda([counter = &started] { ++*counter; }));
    Wake();
    Show(view, true);
    // The distance of 1000 times the scale of 1.3. The positions below build on it, so a mismatch
    // ends the test here.
    ASSERT_NEAR(slide->distanceY, 1300.0f, 1e-3f);

    // A hide "Up" with ease 6 (1 - (1 - t)^2), sampled at each quarter of its 24 frames (t read
    // from the game clock the kit steps by).
    Show(view, false);
    // One start after a show and a hide: the first show, which skipped to rest, raised no event.
    EXPECT_EQ(started, 1);
    const float start = ME::Time::get_time();
    for (int quarter = 0; quarter <= 4; ++quarter)
    {
        SCOPED_TRACE(quarter);
        const float t = std::min(1.0f, (ME::Time::get_time() - start) / 0.4f);
        // The tolerance of 0.02 is 0.008 s, about half a frame, so a step too many or too few
        // fails here and not as a puzzling position.
        EXPECT_NEAR(t, quarter / 4.0f, 0.02f);
        EXPECT_NEAR(At().x, 10.0f, 1e-3f);
        // At the second sample t is 0.5, the eased part 0.75 and y 20 + 975 = 995.
        EXPECT_NEAR(At().y, 20.0f + 1300.0f * (1.0f - (1.0f - t) * (1.0f - t)), 0.05f);
        if (quarter < 4)
            Frames(6);
    }
    Frame();
    EXPECT_FALSE(ContentActive());

    // A show "FromTop" with ease 5 (t^2) comes down from rest + 1300 to rest.
    Show(view, true);
    EXPECT_NEAR(At().y, 20.0f + 1300.0f, 0.05f);
    // Half of the 24 frames: t^2 is 0.25, so 325 of the 1300 are covered and y is 995.
    Frames(12);
    EXPECT_NEAR(At().y, 20.0f + 1300.0f - 1300.0f * 0.25f, 0.05f);
    Frames(12);
    EXPECT_NEAR(At().y, 20.0f, 1e-3f);

    // A name of neither set does not move, but still runs its time.
    directions->hideDirection = System::String::New("Sideways");
    Show(view, false);
    Frames(12);
    EXPECT_NEAR(At().y, 20.0f, 1e-3f);
    EXPECT_TRUE(ContentActive());
}

TEST_F(ViewAnimationTest, AnUnmeasuredScreenLeavesTheSlideDistancesAsConfigured)
{
    Ref<UIView> view = MakeView();
    Ref<Game::ScreenSizeUiScale> scale = AddScript<Game::ScreenSizeUiScale>(m_Root);
    // Multiplying by this scale would make both distances 0; they are expected to keep their 1000
    // exactly.
    scale->DefaultScale = 0.0f;
    AddScript<Game::SlideDirections>(m_Root);
    Ref<Game::DirectionalSlideAnimation> slide =
        AddScript<Game::DirectionalSlideAnimation>(m_Content->get_gameObject());
    Wake();
    Show(view, true);
    EXPECT_EQ(slide->distanceX, 1000.0f);
    EXPECT_EQ(slide->distanceY, 1000.0f);
}

TEST_F(ViewAnimationTest, AColourFadeEndsOnItsTargetAndOnlyItsShowIsWaitedFor)
{
    Ref<UIView> view = MakeView();
    Ref<ME::UI::MaskAwareGraphic> graphic = AddScript<ME::UI::MaskAwareGraphic>(m_Content->get_gameObject());
    // Four different channel values, so that a swapped or overwritten channel shows.
    const ME::Color shown{0.2f, 0.4f, 0.6f, 0.8f};
    graphic->set_color(shown);
    AddScript<Game::ColourFadeAnimation>(m_Content->get_gameObject());
    Wake();
    Show(view, true);
    EXPECT_EQ(graphic->get_color().a, 0.8f) << "the first show leaves the colour at rest";

    // The hide fade is not waited for: the content goes at once.
    Show(view, false);
    EXPECT_FALSE(ContentActive());

    Show(view, true);
    EXPECT_EQ(graphic->get_color().a, 0.0f);
    EXPECT_TRUE(view->get_IsAnimating());
    const float start = ME::Time::get_time();
    Frames(6);
    const float t = (ME::Time::get_time() - start) / 0.2f;
    // Both halves of the curve are needed, as six of the 12 frames put t at about 0.5 and rounding
    // may land it on either side. The halves meet there at 0.5, giving an alpha of about 0.4.
    const float eased = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    const ME::Color halfway = graphic->get_color();
    EXPECT_NEAR(halfway.a, 0.8f * eased, 1e-4f) << "ease 7";
    EXPECT_EQ(halfway.r, 0.2f);
    Frames(7);
    // Compared exactly: the fade must finish on the target itself, not on a value computed close
    // to it.
    const ME::Color end = graphic->get_color();
    EXPECT_EQ(end.r, shown.r);
    EXPECT_EQ(end.g, shown.g);
    EXPECT_EQ(end.b, shown.b);
    EXPECT_EQ(end.a, shown.a);
    EXPECT_FALSE(view->get_IsAnimating());
}

TEST_F(ViewAnimationTest, ADestroyedAnimationCountsAsEnded)
{
    Ref<UIView> view = MakeView();
    Ref<Game::AnchoredSlideAnimation> quick = AddScript<Game::AnchoredSlideAnimation>(m_Content->get_gameObject());
    quick->offset = ME::Vector2{0.0f, 200.0f};
    quick->duration = 0.1f;
    Ref<ME::RectTransform> panel = MakeRect("Panel", m_Content->get_gameObject());
    Ref<Game::AnchoredSlideAnimation> slow = AddScript<Game::AnchoredSlideAnimation>(panel->get_gameObject());
    // 600 frames, far more than the 8 run below, so the content can only go if the destroyed
    // animation is no longer waited for.
    slow->duration = 10.0f;
    Wake();
    Show(view, true);
    Show(view, false);
    ME::Object::DestroyImmediate(Ref<ME::Object>(slow.Get()), false);
    Frames(8);
    EXPECT_FALSE(ContentActive()) << "the view waited for the destroyed animation";
}

TEST_F(ViewAnimationTest, ShowingDuringAHideKeepsTheContentAndClearingTheKitStopsEveryTween)
{
    Ref<UIView> view = MakeView();
    Ref<Game::AnchoredSlideAnimation> slide = AddScript<Game::AnchoredSlideAnimation>(m_Content->get_gameObject());
    slide->offset = ME::Vector2{0.0f, 200.0f};
    slide->duration = 0.2f;
    Wake();
    Show(view, true);
    Show(view, false);
    Frames(3);
    // The animation ignores the show while it runs; when the hide ends the content stays, shown.
    Show(view, true);
    EXPECT_TRUE(view->get_IsShown());
    // With the 3 frames before, 15 have run, past the 12 that the hide takes.
    Frames(12);
    EXPECT_TRUE(ContentActive());
    EXPECT_FALSE(view->get_IsAnimating());

    // The restart clears the kit: every tween stops where it is.
    Show(view, false);
    Frames(3);
    const float stopped = At().y;
    EXPECT_GT(MT::TweenKit::Clear(), 0);
    // Enough frames for the whole slide, so a tween that survived the clear would have moved the
    // content.
    Frames(12);
    EXPECT_EQ(At().y, stopped);
    EXPECT_EQ(MT::TweenKit::get_liveCount(), 0);

    // Asking for no value hides at once, without animating.
    Ref<UIView> other = MakeView();
    Wake();
    Show(other, true);
    // Called without Show's drain: the content has to be inactive as soon as the call returns.
    other->SetVisible(OptionalBool::None());
    EXPECT_FALSE(ContentActive());
}

TEST_F(ViewAnimationTest, AnInvertedViewShowsOnFalse)
{
    Ref<UIView> view = MakeView();
    // Set before Wake, so the view's first request already runs inverted.
    view->invertVisibility = true;
    Wake();
    Show(view, false);
    EXPECT_TRUE(ContentActive());
    Show(view, true);
    EXPECT_FALSE(ContentActive());
}

TEST_F(ViewAnimationTest, BoundViewsFollowTheFlowsFlagAndItemList)
{
    m_Root = MakeRect("Flow")->get_gameObject();
    Ref<Game::LevelFlagProvider> flag = AddScript<Game::LevelFlagProvider>(m_Root);
    Ref<Game::ItemListProvider> list = AddScript<Game::ItemListProvider>(m_Root);
    Ref<Game::ItemListRecord> record = SR::New<Game::ItemListRecord>();
    // The list starts empty, which the list view must treat as hidden.
    record->items = SR::New<Game::ItemListRecord::ItemList>();
    list->SetCurrent(record);
    Tarnwell::DeferredCallQueue::Drain();

    Ref<ME::GameObject> flagRoot = MakeRect("FlagView", m_Root)->get_gameObject();
    flagRoot->SetActive(false);
    AddScript<Game::LevelFlagView>(flagRoot);
    Ref<ME::GameObject> flagContent = MakeRect("Content", flagRoot)->get_gameObject();
    Ref<ME::GameObject> listRoot = MakeRect("ListView", m_Root)->get_gameObject();
    listRoot->SetActive(false);
    AddScript<Game::ItemCollectionView>(listRoot);
    Ref<ME::GameObject> listContent = MakeRect("Content", listRoot)->get_gameObject();
    flagRoot->SetActive(true);
    listRoot->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_FALSE(flagContent->get_activeSelf());
    EXPECT_FALSE(listContent->get_activeSelf());

    flag->set_Flag(true);
    record->items->Add(Ref<System::Object>(System::String::New("one")));
    // The same record is set again after its list changed in place, so the view has to follow the
    // contents even though the reference is equal.
    list->SetCurrent(record);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_TRUE(flagContent->get_activeSelf());
    EXPECT_TRUE(listContent->get_activeSelf());

    flag->set_Flag(false);
    record->items->Clear();
    list->SetCurrent(record);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_FALSE(flagContent->get_activeSelf());
    EXPECT_FALSE(listContent->get_activeSelf());
}

} // namespace
