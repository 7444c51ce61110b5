/*
 * Checks how a scroll rect moves its content by drag, decaying velocity, wheel, normalized
 * position and scrollbars. MakeScroll builds the view and stores its content in m_Content, Pointer
 * makes the event handed straight to the drag and wheel handlers, and Frames advances time.
 * Position reads the result: y 0 puts the content's top on the view's top, and a growing y moves
 * the content up. Handlers and setters act at once, while springing, decay and the update of the
 * bars need frames.
 */
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"

#include <cmath>
#include <string>

namespace ui_control_test::scroll_rect_tests
{
namespace
{
using ME::UI::ScrollbarVisibility;
using ME::UI::ScrollMovement;
using ME::UI::ScrollRect;

// A 300 x 300 view at the origin (its own rect; no camera, so screen points are world points)
// and a content of the given size hanging from the view's top centre.
class ScrollRectTest : public ControlTest
{
protected:
    // Anchor and pivot both sit at the top centre, so an anchored position of zero lines up the
    // two top edges, and content 600 high in the 300 view can scroll from y 0 to 300. Each call
    // replaces m_Content, so Position speaks of the newest scroll.
    Ref<ScrollRect> MakeScroll(float contentWidth, float contentHeight)
    {
        Ref<ME::RectTransform> view = MakeRect("View");
        view->set_sizeDelta(ME::Vector2{300, 300});
        m_Content = MakeRect("Content", view);
        m_Content->set_anchorMin(ME::Vector2{0.5f, 1.0f});
        m_Content->set_anchorMax(ME::Vector2{0.5f, 1.0f});
        m_Content->set_pivot(ME::Vector2{0.5f, 1.0f});
        m_Content->set_sizeDelta(ME::Vector2{contentWidth, contentHeight});
        Ref<ScrollRect> scroll = AddScript<ScrollRect>(view->get_gameObject());
        scroll->set_content(m_Content);
        return scroll;
    }
    Ref<ES::PointerEventData> Pointer(float x, float y)
    {
        Ref<ES::PointerEventData> data = ES::PointerEventData::New(m_System);
        data->set_position(ME::Vector2{x, y});
        return data;
    }
    ME::Vector2 Position() { return m_Content->get_anchoredPosition(); }
    void Frames(int count, double seconds = 1.0 / 60.0)
    {
        for (int i = 0; i < count; ++i)
            Step(seconds);
    }
    Ref<ME::RectTransform> m_Content;
};

TEST_F(ScrollRectTest, RubberBandingGrowsLikeHalfTheStretchAndNeverPassesTheView)
{
    struct Case
    {
        float overStretch, viewSize, expected;
    };
    // The values fit view * (1 - 1 / (1 + 0.55 * stretch / view)) with the sign of the stretch put
    // back. For 100 in 300 that is 300 * (1 - 1 / 1.18333) = 46.479. A stretch of 1 gives 0.549,
    // the slope near zero, and a million still stays under 300.
    const Case cases[] = {
        {100, 300, 46.4789f}, {-100, 300, -46.4789f}, {1, 300, 0.5490f}, {1e6f, 300, 299.836f}, {0, 300, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ScrollRect::RubberBandDelta(c.overStretch, c.viewSize), c.expected, 1e-3f) << c.overStretch;
}

TEST_F(ScrollRectTest, AnElasticOverdragMovesAbout46AndSpringsBack)
{
    Ref<ScrollRect> scroll = MakeScroll(300, 600);
    scroll->set_horizontal(false);
    scroll->set_inertia(false);
    Frames(1);
    scroll->OnBeginDrag(Pointer(0, 0));
    scroll->OnDrag(Pointer(0, -100));
    EXPECT_NEAR(Position().y, -46.4789f, 1e-3f) << "100 down past the top edge of a 300 view";
    // A drag is measured from where it began, not from the last event: pointer y 200 less the
    // start 0 gives 200, with nothing left over from the damped -46.
    scroll->OnDrag(Pointer(0, 200));
    EXPECT_NEAR(Position().y, 200.0f, 1e-3f) << "inside the edges it follows the pointer";
    // The release has to happen outside the edge, at -46.48 again, or there would be nothing to
    // spring back from. Six frames are 0.1 s, so the content must be caught on the way.
    scroll->OnDrag(Pointer(0, -100));
    scroll->OnEndDrag(Pointer(0, -100));
    Frames(6);
    EXPECT_GT(Position().y, -46.0f) << "springing back";
    EXPECT_LT(Position().y, -1.0f) << "over about the elasticity";
    Frames(60);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f);

    scroll->set_movementType(ScrollMovement::Clamped);
    scroll->OnBeginDrag(Pointer(0, 0));
    scroll->OnDrag(Pointer(0, -100));
    EXPECT_NEAR(Position().y, 0.0f, 1e-3f) << "clamped: stops at the edge";
}

TEST_F(ScrollRectTest, InertiaOf1000DecaysToAbout135AfterOneSecond)
{
    // The content is centred with 1350 spare on each side, and the whole glide is about 500 long,
    // so no edge disturbs the decay.
    Ref<ScrollRect> scroll = MakeScroll(3000, 300);
    scroll->set_vertical(false);
    Frames(1);
    scroll->set_velocity(ME::Vector2{1000, 0});
    Frames(60);
    EXPECT_NEAR(scroll->get_velocity().x, 135.0f, 0.5f);
    // The speed falls to 0.135 of itself each second, so the distance is the integral 865 / 2.002
    // = 432. Moving in steps of 1/60 s can differ from it by about 865 / 120 = 7.2, hence the
    // margin of 8.
    EXPECT_NEAR(Position().x, 1000.0f * (1.0f - 0.135f) / std::log(1.0f / 0.135f), 8.0f) << "the distance travelled";
    Frames(180);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f) << "snaps to rest below 1";
}

TEST_F(ScrollRectTest, TheWheelScrollsAlongTheAllowedAxisAndClampsAtTheEdges)
{
    struct Case
    {
        bool horizontal, vertical;
        ScrollMovement movement;
        ME::Vector2 wheel;
        ME::Vector2 moved;
    };
    // The wheel's y is turned round, so -10 moves the content by +10. With one axis allowed, the
    // larger component drives it: {-20, 5} scrolls vertically by -20, and {0, -30} horizontally by
    // 30. Elastic lets that -20 pass the top edge, while Clamped cuts 1000 down to the 300
    // available and -50 to 0.
    const Case cases[] = {
        {false, true, ScrollMovement::Elastic, {0, -10}, {0, 10}},
        {false, true, ScrollMovement::Elastic, {-20, 5}, {0, -20}},
        {true, false, ScrollMovement::Elastic, {0, -30}, {30, 0}},
        {false, true, ScrollMovement::Clamped, {0, -1000}, {0, 300}},
        {false, true, ScrollMovement::Clamped, {0, 50}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<ScrollRect> scroll = MakeScroll(600, 600);
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        scroll->set_movementType(c.movement);
        const ME::Vector2 before = Position();
        Ref<ES::PointerEventData> wheel = Pointer(0, 0);
        wheel->scrollDelta = c.wheel;
        scroll->OnScroll(wheel);
        EXPECT_NEAR(Position().x - before.x, c.moved.x, 1e-3f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_NEAR(Position().y - before.y, c.moved.y, 1e-3f) << c.wheel.x << "," << c.wheel.y;
        scroll->get_gameObject()->SetActive(false);
    }
}

TEST_F(ScrollRectTest, NormalizedPositionsAndTheScrollbarsFollowTheContent)
{
    Ref<ScrollRect> scroll = MakeScroll(300, 600);
    Ref<ME::UI::Scrollbar> bar = MakeControl<ME::UI::Scrollbar>("Bar");
    bar->set_direction(ME::UI::SlideDirection::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    Frames(1);
    EXPECT_NEAR(scroll->get_verticalNormalizedPosition(), 1.0f, 1e-5f) << "at the top";
    EXPECT_NEAR(bar->get_size(), 0.5f, 1e-5f);
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-5f);
    EXPECT_EQ(scroll->get_horizontalNormalizedPosition(), 0.0f) << "content as wide as the view";

    // One is the top and zero the bottom, so y = (1 - 0.25) * 300 = 225.
    scroll->set_verticalNormalizedPosition(0.25f);
    EXPECT_NEAR(Position().y, 225.0f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(bar->get_value(), 0.25f, 1e-5f) << "the bar follows a frame later";

    bar->set_value(0.5f);
    EXPECT_NEAR(Position().y, 150.0f, 1e-3f) << "the bar moves the content";
    scroll->set_velocity(ME::Vector2{0, 40});
    scroll->set_verticalNormalizedPosition(0.5f);
    EXPECT_EQ(scroll->get_velocity().y, 40.0f) << "setting the current position moves nothing";
}

TEST_F(ScrollRectTest, ABarHiddenWhenUnneededShowsOnlyForContentLargerThanTheView)
{
    Ref<ScrollRect> scroll = MakeScroll(300, 200);
    Ref<ME::UI::Scrollbar> bar = MakeControl<ME::UI::Scrollbar>("Bar");
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideWhenUnneeded);
    Frames(1);
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf());
    EXPECT_EQ(scroll->get_verticalNormalizedPosition(), 0.0f) << "smaller content reads 0 or 1, never between";
    m_Content->set_sizeDelta(ME::Vector2{300, 900});
    Frames(2); // the visibility reads the bounds of the frame before
    EXPECT_TRUE(bar->get_gameObject()->get_activeSelf());
}

TEST_F(ScrollRectTest, BarsThatResizeTheViewShowOnlyWhereTheContentIsLarger)
{
    // The scroll rect's own 300 x 300 rect holds the view (stretched), a 20 wide vertical bar on
    // the right and a 20 high horizontal bar at the bottom; the content is larger only vertically.
    Ref<ME::RectTransform> own = MakeRect("Scroll");
    own->set_sizeDelta(ME::Vector2{300, 300});
    Ref<ME::RectTransform> view = MakeRect("View", own);
    view->set_anchorMin(ME::Vector2{0, 0});
    view->set_anchorMax(ME::Vector2{1, 1});
    view->set_sizeDelta(ME::Vector2{0, 0});
    m_Content = MakeRect("Content", view);
    m_Content->set_anchorMin(ME::Vector2{0.5f, 1.0f});
    m_Content->set_anchorMax(ME::Vector2{0.5f, 1.0f});
    m_Content->set_pivot(ME::Vector2{0.5f, 1.0f});
    m_Content->set_sizeDelta(ME::Vector2{200, 600});
    // Using max as the pivot keeps each bar inside the rect: the vertical one reaches 20 left from
    // the right edge, the horizontal one 20 up from the bottom. A size of 0 along the stretched
    // axis means full length.
    auto makeBar = [&](const char* name, ME::Vector2 min, ME::Vector2 max, ME::Vector2 size) {
        Ref<ME::UI::Scrollbar> bar = MakeControl<ME::UI::Scrollbar>(name, 0, 0, 0, 0, own);
        Ref<ME::RectTransform> rect = Mirel::ScriptRuntime::RefCast<ME::RectTransform>(bar->get_transform());
        rect->set_anchorMin(min);
        rect->set_anchorMax(max);
        rect->set_pivot(max);
        rect->set_sizeDelta(size);
        rect->set_anchoredPosition(ME::Vector2{0, 0});
        return bar;
    };
    Ref<ME::UI::Scrollbar> vertical = makeBar("Vertical", {1, 0}, {1, 1}, {20, 0});
    Ref<ME::UI::Scrollbar> horizontal = makeBar("Horizontal", {0, 0}, {1, 0}, {0, 20});
    Ref<ScrollRect> scroll = AddScript<ScrollRect>(own->get_gameObject());
    scroll->set_content(m_Content);
    scroll->set_viewport(view);
    scroll->set_verticalScrollbar(vertical);
    scroll->set_horizontalScrollbar(horizontal);
    scroll->set_verticalScrollbarSpacing(5);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndResizeViewport);
    scroll->set_horizontalScrollbarVisibility(ScrollbarVisibility::HideAndResizeViewport);
    // The view narrows to 300 - 20 - 5 = 275, still wider than the 200 of the content, so showing
    // the vertical bar does not call for the horizontal one.
    Frames(2);
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
    EXPECT_EQ(view->get_sizeDelta().x, -25.0f) << "the bar's width and the spacing";
    EXPECT_EQ(view->get_sizeDelta().y, 0.0f);
    EXPECT_EQ(Mirel::ScriptRuntime::RefCast<ME::RectTransform>(horizontal->get_transform())->get_sizeDelta().x, -25.0f)
        << "the hidden horizontal bar still leaves room for the vertical one";
}

} // namespace
} // namespace ui_control_test::scroll_rect_tests
