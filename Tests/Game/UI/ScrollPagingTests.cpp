#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/UI/Lists/ScrollPaging.h"
#include "Game/UI/Lists/SequenceDecoration.h"
#include "Platform/Host/HostScreen.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
namespace MT = MirelTween;
using SR::Ref;

// The level screens' scroll views on the framework's headless engine, on a device screen of
// 2048 x 1536: a view 4 units wide at the origin whose content hangs from its left edge and holds
// pages (entries) 4 units wide side by side, so that the content is 4 units per page and a
// normalised position p puts the content's left edge at -2 - p * (width - 4).
class ScrollPagingTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        MT::TweenKit::Clear();
        m_Callbacks.getWidth = [](void*) { return int32_t(2048); };
        m_Callbacks.getHeight = [](void*) { return int32_t(1536); };
        m_Callbacks.getDPI = [](void*) { return 0.0f; };
        m_Callbacks.isIdleTimerEnabled = [](void*) { return true; };
        m_Callbacks.setIdleTimerEnabled = [](void*, bool) {};
        m_Callbacks.requestSize = [](void*, int32_t, int32_t) {};
        m_Callbacks.getOrientation = [](void*) { return 3; };
        m_Callbacks.requestOrientation = [](void*, int32_t) {};
        m_Callbacks.attemptRotationToDeviceOrientation = [](void*) {};
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
    }
    void TearDown() override
    {
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(MT::TweenKit::runner.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(MT::TweenKit::runner->get_gameObject().Get()), false);
        MT::TweenKit::Clear();
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
    }

    Ref<ME::RectTransform> MakeRect(const char* name, const Ref<ME::GameObject>& parent = nullptr)
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        m_Made.push_back(object.GetInstanceID());
        Ref<ME::RectTransform> rect = Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
        if (!parent.IsNull())
            rect->SetParent(parent->get_transform(), false);
        return rect;
    }
    // The scroll view on a new object under the parent, with a content of the named pages; free
    // movement without inertia, so that only the component under test moves it.
    Ref<UI::ScrollRect> MakeScroll(std::initializer_list<const char*> pages,
                                   const Ref<ME::GameObject>& parent = nullptr)
    {
        Ref<ME::RectTransform> view = MakeRect("View", parent);
        view->set_sizeDelta(ME::Vector2{4.0f, 4.0f});
        m_Content = MakeRect("Content", view->get_gameObject());
        m_Content->set_anchorMin(ME::Vector2{0.0f, 0.5f});
        m_Content->set_anchorMax(ME::Vector2{0.0f, 0.5f});
        m_Content->set_pivot(ME::Vector2{0.0f, 0.5f});
        m_Content->set_sizeDelta(ME::Vector2{4.0f * float(pages.size()), 4.0f});
        float left = 0.0f;
        for (const char* name : pages)
        {
            Ref<ME::RectTransform> page = MakeRect(name, m_Content->get_gameObject());
            page->set_anchorMin(ME::Vector2{0.0f, 0.5f});
            page->set_anchorMax(ME::Vector2{0.0f, 0.5f});
            page->set_pivot(ME::Vector2{0.5f, 0.5f});
            page->set_sizeDelta(ME::Vector2{4.0f, 4.0f});
            page->set_anchoredPosition(ME::Vector2{left + 2.0f, 0.0f});
            left += 4.0f;
        }
        Ref<UI::ScrollRect> scroll = AddScript<UI::ScrollRect>(view->get_gameObject());
        scroll->set_content(m_Content);
        scroll->set_vertical(false);
        scroll->set_inertia(false);
        scroll->set_movementType(UI::ScrollMovement::Free);
        return scroll;
    }
    Ref<Game::ScrollPaging> MakePaging(int pages)
    {
        static const char* const kNames[] = {"P1", "P2", "P3", "P4", "P5"};
        Ref<UI::ScrollRect> scroll = MakeScroll({});
        m_Content->set_sizeDelta(ME::Vector2{4.0f * float(pages < 2 ? 2 : pages), 4.0f});
        for (int i = 0; i < pages; ++i)
            MakeRect(kNames[i], m_Content->get_gameObject());
        Ref<Game::ScrollPaging> paging = AddScript<Game::ScrollPaging>(scroll->get_gameObject());
        paging->content = m_Content;
        Frames(2);
        EXPECT_TRUE(paging->scrollView.Get() == scroll.Get());
        return paging;
    }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    Ref<ME::RectTransform> m_Content;
};

// --- Paging ---

TEST_F(ScrollPagingTest, FourPagesShareTheRangeAndSnapTargetsAreEvenlySpread)
{
    Ref<Game::ScrollPaging> paging = MakePaging(4);
    EXPECT_FLOAT_EQ(paging->PageWidth(), 0.4375f);
    EXPECT_FLOAT_EQ(paging->LastPagePosition(), 1.0625f);
    EXPECT_FLOAT_EQ(paging->SetPage(3), 0.625f);
    EXPECT_FLOAT_EQ(paging->jumpTarget, 0.625f);
    EXPECT_FLOAT_EQ(paging->SetPage(1), -0.25f);
    paging->SetPage(3);
    paging->JumpToTarget();
    EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), 0.625f, 1e-4f);

    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(paging->PagePosition(i), float(i) / 3.0f) << i;
    struct Case
    {
        float x;
        int32_t page;
    };
    // Halfway between two pages the first wins; a position 1 or more from every page gives 0.
    const Case cases[] = {{0.1f, 0}, {0.2f, 1}, {0.5f, 1}, {0.9f, 3}, {-0.5f, 0}, {1.9f, 3}, {2.5f, 0}, {-1.5f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(paging->NearestPage(c.x), c.page) << c.x;

    struct Clamp
    {
        float set, expected;
    };
    const Clamp clamps[] = {{-0.6f, -0.25f}, {1.3f, 1.0625f}, {0.5f, 0.5f}};
    for (const Clamp& c : clamps)
    {
        paging->scrollView->set_horizontalNormalizedPosition(c.set);
        paging->ClampPosition();
        EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), c.expected, 1e-4f) << c.set;
    }
}

// A snap glides to the nearest page position and ends there: a position set afterwards stays. The
// damping alone stops a few float units short of most targets, so without an end of its own the
// snap would hold the view one frame after another for good.
TEST_F(ScrollPagingTest, ASnapGlidesToTheNearestPageAndEnds)
{
    Ref<Game::ScrollPaging> paging = MakePaging(4);
    struct Case
    {
        float from, page;
    };
    const Case cases[] = {{0.3f, 1.0f / 3.0f}, {0.55f, 2.0f / 3.0f}, {0.9f, 1.0f}, {0.12f, 0.0f}, {-0.2f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        paging->scrollView->set_horizontalNormalizedPosition(c.from);
        paging->Snap();
        Frames(15);
        const float midway = paging->scrollView->get_horizontalNormalizedPosition();
        EXPECT_GT(std::fabs(midway - c.from), 1e-3f) << "under way";
        Frames(300);
        EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), c.page, 1e-3f);
        paging->scrollView->set_horizontalNormalizedPosition(0.45f);
        Frames(2);
        EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), 0.45f, 1e-4f) << "the snap has ended";
    }
    // The one step that ends the snap lands on the target exactly.
    float current = 0.33333331f;
    paging->snapVelocity = 0.0f;
    int steps = 0;
    while (!paging->SnapStep(current, 1.0f / 3.0f, 1.0f / 60.0f) && steps < 1000)
        ++steps;
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(current, 1.0f / 3.0f);
    // A frame without time waits.
    current = 0.5f;
    EXPECT_FALSE(paging->SnapStep(current, 1.0f, 0.0f));
    EXPECT_EQ(current, 0.5f);
}

// One page leaves no spacing to divide by and none leaves nothing to share the range: every page
// position is then the start, and a snap ends there instead of chasing a position that is not a
// number.
TEST_F(ScrollPagingTest, FewerThanTwoPagesSnapToTheStartAndEnd)
{
    struct Case
    {
        int pages;
        float width, last;
    };
    const Case cases[] = {{1, 1.75f, -0.25f}, {0, 0.0f, -0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pages << " pages");
        Ref<Game::ScrollPaging> paging = MakePaging(c.pages);
        EXPECT_FLOAT_EQ(paging->PageWidth(), c.width);
        EXPECT_FLOAT_EQ(paging->LastPagePosition(), c.last);
        EXPECT_FLOAT_EQ(paging->SetPage(2), -0.25f + c.width);
        EXPECT_EQ(paging->PagePosition(0), 0.0f);
        EXPECT_EQ(paging->NearestPage(0.4f), 0);
        paging->scrollView->set_horizontalNormalizedPosition(0.4f);
        paging->Snap();
        Frames(300);
        EXPECT_TRUE(std::isfinite(paging->scrollView->get_horizontalNormalizedPosition()));
        EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), 0.0f, 1e-3f);
        paging->scrollView->set_horizontalNormalizedPosition(0.6f);
        Frames(2);
        EXPECT_NEAR(paging->scrollView->get_horizontalNormalizedPosition(), 0.6f, 1e-4f) << "the snap has ended";
    }
}

TEST_F(ScrollPagingTest, StoppingOrDisablingEndsASnap)
{
    Ref<Game::ScrollPaging> paging = MakePaging(4);
    for (bool disable : {false, true})
    {
        SCOPED_TRACE(disable ? "disabled" : "stopped");
        paging->scrollView->set_horizontalNormalizedPosition(0.3f);
        paging->Snap();
        Frames(5);
        if (disable)
        {
            paging->set_enabled(false);
            Frames(1);
        }
        else
            paging->StopSnap();
        const float left = paging->scrollView->get_horizontalNormalizedPosition();
        Frames(10);
        EXPECT_EQ(paging->scrollView->get_horizontalNormalizedPosition(), left);
        paging->set_enabled(true);
        Frames(1);
    }
}

// --- Centring on an entry ---

// A screen's view with one animation; the list beside the animation, under the view's content, so
// that the animation is found up the list's hierarchy. The interface camera looks at the origin
// from 10 units back, orthographic with a size of 5: 13.33 units across, and viewport x 0.3 is at
// world x -2.667. Entry i's centre is at 4 i - 12 p for the list below (four slots, the second a
// spacer).
class ScrollToEntryTest : public ScrollPagingTest
{
protected:
    void SetUp() override
    {
        ScrollPagingTest::SetUp();
        Ref<ME::GameObject> cameraObject = MakeGameObject(Game::ScrollToEntry::kCameraObjectName);
        cameraObject->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, -10.0f});
        m_Camera = AddScript<ME::Camera>(cameraObject);
        m_Camera->set_orthographic(true);
        m_Camera->set_orthographicSize(5.0f);

        m_Root = MakeRect("Screen")->get_gameObject();
        m_Root->SetActive(false);
        m_View = AddScript<Tarnwell::UIView>(m_Root);
        Ref<ME::GameObject> panel = MakeRect("Panel", m_Root)->get_gameObject();
        m_Animation = AddScript<Tarnwell::UIViewAnimation>(panel);
        m_Scroll = MakeScroll({"A", "Spacer 1", "B", "C"}, panel);
        m_Entries = AddScript<Game::ScrollToEntry>(m_Scroll->get_gameObject());
        m_Entries->container = m_Content;
        m_Root->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
        m_View->SetVisible(Tarnwell::OptionalBool::Of(true));
        Tarnwell::DeferredCallQueue::Drain();
        Frames(2);
        EXPECT_EQ(TakeLog(), "");
    }
    float ViewportX(const char* name)
    {
        Ref<ME::Transform> entry = m_Content->Find(Ref<System::String>(System::String::New(name)));
        return m_Camera->WorldToViewportPoint(entry->get_position()).x;
    }
    float Position() { return m_Scroll->get_horizontalNormalizedPosition(); }

    Ref<ME::Camera> m_Camera;
    Ref<ME::GameObject> m_Root;
    Ref<Tarnwell::UIView> m_View;
    Ref<Tarnwell::UIViewAnimation> m_Animation;
    Ref<UI::ScrollRect> m_Scroll;
    Ref<Game::ScrollToEntry> m_Entries;
};

TEST_F(ScrollToEntryTest, SelectingAnEntrySkipsSpacersAndCentresItAtThreeTenths)
{
    ASSERT_TRUE(m_Entries->viewCamera.Get() == m_Camera.Get());
    ASSERT_TRUE(m_Entries->viewAnimation.Get() == m_Animation.Get());
    ASSERT_TRUE(m_Entries->scrollView.Get() == m_Scroll.Get());
    struct Case
    {
        int32_t entry;
        const char* name;
        float position;
    };
    // 4 i - 12 p = -2.667 for A (slot 0) and B (slot 2).
    const Case cases[] = {{2, "B", 0.8889f}, {1, "A", 0.2222f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Entries->SelectEntry(c.entry);
        ASSERT_TRUE(m_Entries->target.Get() == m_Content->Find(Ref<System::String>(System::String::New(c.name)))->get_gameObject().Get());
        Frame();
        EXPECT_NEAR(ViewportX(c.name), 0.3f, 0.01f);
        EXPECT_NEAR(Position(), c.position, 0.01f);
        // Near enough already: the next frames leave the view exactly where it is.
        const ME::Vector3 content = m_Content->get_localPosition();
        Frames(2);
        EXPECT_EQ(m_Content->get_localPosition().x, content.x);
    }
    // A number past the entries keeps the target.
    m_Entries->SelectEntry(4);
    EXPECT_EQ(m_Entries->target->get_name()->ToUTF8(), "A");
}

TEST_F(ScrollToEntryTest, ClampingKeepsTheViewInsideItsRange)
{
    // C (slot 3) would want 1.222.
    m_Entries->SelectEntry(3);
    Frame();
    EXPECT_NEAR(Position(), 1.2222f, 0.01f);
    m_Entries->clampToRange = true;
    m_Scroll->set_horizontalNormalizedPosition(0.5f);
    Frame();
    EXPECT_NEAR(Position(), 1.0f, 1e-3f);
}

TEST_F(ScrollToEntryTest, TheViewAnimationPausesCentringUntilTheShowCompletes)
{
    m_Entries->SelectEntry(2);
    Frame();
    m_Animation->RaiseStarted();
    EXPECT_TRUE(m_Entries->paused);
    m_Scroll->set_horizontalNormalizedPosition(0.1f);
    Frames(2);
    EXPECT_NEAR(Position(), 0.1f, 1e-4f);
    m_Animation->OnShowComplete();
    EXPECT_FALSE(m_Entries->paused);
    Frame();
    EXPECT_NEAR(ViewportX("B"), 0.3f, 0.01f);

    // Suspended, then disabled: a disable clears the pause, so centring goes on once enabled.
    m_Entries->Suspend();
    m_Scroll->set_horizontalNormalizedPosition(0.1f);
    Frame();
    EXPECT_NEAR(Position(), 0.1f, 1e-4f);
    m_Entries->set_enabled(false);
    Frame();
    EXPECT_FALSE(m_Entries->paused);
    m_Entries->set_enabled(true);
    Frames(2);
    EXPECT_NEAR(ViewportX("B"), 0.3f, 0.01f);

    // A destroyed target skips the frame.
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Entries->target.Get()), false);
    m_Scroll->set_horizontalNormalizedPosition(0.1f);
    Frame();
    EXPECT_NEAR(Position(), 0.1f, 1e-4f);
}

TEST_F(ScrollToEntryTest, ACompletedShowStopsTheViewsGlide)
{
    Ref<Game::ScrollStopOnShow> stop = AddScript<Game::ScrollStopOnShow>(m_Scroll->get_gameObject());
    Frames(2);
    ASSERT_TRUE(stop->scrollView.Get() == m_Scroll.Get());
    m_Scroll->set_velocity(ME::Vector2{300.0f, 0.0f});
    m_Animation->OnShowComplete();
    EXPECT_EQ(m_Scroll->get_velocity().x, 0.0f);
    EXPECT_EQ(m_Scroll->get_velocity().y, 0.0f);
}

// --- Decoration ---

TEST_F(ScrollPagingTest, TheDecorationBobsTurnsAndDriftsOverFourPassesEachRunningTheLastBack)
{
    Ref<ME::GameObject> decoration = MakeGameObject("Decoration");
    Ref<Game::SequenceDecoration> sequenceDecoration = AddScript<Game::SequenceDecoration>(decoration);
    Ref<MT::Tweener> sequence = sequenceDecoration->BuildSequence();
    Ref<ME::Transform> moved = decoration->get_transform();
    struct Step
    {
        float seconds, x, y, angle;
    };
    // Pass 1 forward, pass 2 back, and so on; 8 seconds in all.
    const Step steps[] = {{1.0f, 2.0f, 2.0f, 135.0f}, {1.0f, 4.0f, 0.2f, 135.0f}, {1.0f, 2.0f, 2.0f, 135.0f},
                          {1.0f, 0.0f, 0.0f, 0.0f},   {0.5f, 1.0f, 1.0f, 67.5f},  {5.5f, 0.0f, 0.0f, 0.0f}};
    for (const Step& step : steps)
    {
        MT::TweenKit::Update(step.seconds);
        SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
        const ME::Vector3 at = moved->get_localPosition();
        EXPECT_NEAR(at.x, step.x, 1e-3f);
        EXPECT_NEAR(at.y, step.y, 1e-3f);
        EXPECT_NEAR(moved->get_rotation().QuaternionGetEulerAngles().z, step.angle, 1e-2f);
    }
    MT::TweenKit::Update(0.5f);
    EXPECT_FALSE(sequence->IsActive());
}

} // namespace
