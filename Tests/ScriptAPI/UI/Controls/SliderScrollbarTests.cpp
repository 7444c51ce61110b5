/*
 * Checks how scrollbars and sliders turn what is set, touched or keyed into a value, and the value
 * into the place of a handle or fill. Hear collects each reported change as text and TakeHeard
 * empties it, so a test can compare both the values and the number of events since the last look.
 * MakePart gives a handle or fill whose anchors read as fractions of the control's length. Touch
 * tests first fix the control's rect with Place, then send one phase at a time through Finger.
 */
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"

#include <string>
#include <utility>

namespace ui_control_test::slider_scrollbar_tests
{
namespace
{
using ME::TouchPhase;
using ME::UI::Scrollbar;
using ME::UI::SlideDirection;
using ME::UI::Slider;

class SliderScrollbarTest : public ControlTest
{
protected:
    // A child of the control's own rect, filling it, for a handle or a fill.
    Ref<ME::RectTransform> MakePart(const char* name, const Ref<ME::Component>& control)
    {
        Ref<ME::RectTransform> part = MakeRect(name, control->get_transform());
        part->set_anchorMin(ME::Vector2{0, 0});
        part->set_anchorMax(ME::Vector2{1, 1});
        part->set_sizeDelta(ME::Vector2{0, 0});
        return part;
    }
    template <class Control>
    void Hear(const Ref<Control>& control)
    {
        // to_string writes six decimals and the first four characters are kept: 0.100000 becomes
        // 0.10 and 10.000000 becomes 10.0. Digits are cut, not rounded. The listener holds this,
        // so the fixture has to outlive the control's events.
        control->get_onValueChanged()->AddRuntimeListener(ME::EventActionT<float>::FromLambda(
            [this](float value) { m_Heard += std::to_string(value).substr(0, 4) + " "; }));
    }
    std::string TakeHeard() { return std::exchange(m_Heard, std::string()); }
    Ref<ES::MoveEventData> Move(ES::MoveDirection direction)
    {
        Ref<ES::MoveEventData> move = ES::MoveEventData::New(m_System);
        move->set_moveDir(direction);
        return move;
    }
    std::string m_Heard;
};

TEST_F(SliderScrollbarTest, AScrollbarSnapsToItsStepsAndComparesTheOldRawValueWithTheNewStep)
{
    struct Case
    {
        int32_t steps;
        float set;
        float reads;
        float keyStep;
    };
    // With n steps there are n - 1 gaps: 0.33 of 11 steps is 3.3 gaps, rounded to 3 and read as
    // 0.3; 0.6 of 5 steps is 2.4 gaps, so 2 * 0.25 = 0.5. Counts of 0 and 1 mean no steps, and the
    // key step is then 0.1.
    const Case cases[] = {
        {11, 0.33f, 0.3f, 0.1f}, {11, 0.36f, 0.4f, 0.1f}, {5, 0.6f, 0.5f, 0.25f},
        {0, 0.33f, 0.33f, 0.1f}, {1, 0.77f, 0.77f, 0.1f}, {11, 1.5f, 1.0f, 0.1f},
    };
    for (const Case& c : cases)
    {
        Ref<Scrollbar> bar = MakeControl<Scrollbar>("Bar");
        bar->set_numberOfSteps(c.steps);
        bar->set_value(c.set);
        EXPECT_FLOAT_EQ(bar->get_value(), c.reads) << c.steps << " " << c.set;
        EXPECT_FLOAT_EQ(bar->get_keyStep(), c.keyStep) << c.steps;
        bar->get_gameObject()->SetActive(false);
    }

    Ref<Scrollbar> bar = MakeControl<Scrollbar>("Stepped");
    bar->set_numberOfSteps(11);
    Hear(bar);
    bar->set_value(0.3f);
    bar->set_value(0.32f);
    EXPECT_EQ(TakeHeard(), "0.30 ") << "0.32 steps to 0.3, the raw value it had";
}

TEST_F(SliderScrollbarTest, TheScrollbarHandleSitsByDirectionValueAndSize)
{
    struct Case
    {
        SlideDirection direction;
        float value;
        ME::Vector2 min, max;
    };
    // The handle takes 0.2 of the length and travels over the other 0.8, so value 0.5 starts it at
    // 0.4. RightToLeft and TopToBottom count from the far end: value 1 from the top ends at 0 to
    // 0.2. Across the axis the handle fills the control, 0 to 1.
    const Case cases[] = {
        {SlideDirection::RightToLeft, 0.0f, {0.8f, 0.0f}, {1.0f, 1.0f}},
        {SlideDirection::LeftToRight, 0.0f, {0.0f, 0.0f}, {0.2f, 1.0f}},
        {SlideDirection::LeftToRight, 0.5f, {0.4f, 0.0f}, {0.6f, 1.0f}},
        {SlideDirection::BottomToTop, 1.0f, {0.0f, 0.8f}, {1.0f, 1.0f}},
        {SlideDirection::TopToBottom, 1.0f, {0.0f, 0.0f}, {1.0f, 0.2f}},
    };
    for (const Case& c : cases)
    {
        Ref<Scrollbar> bar = MakeControl<Scrollbar>("Bar");
        Ref<ME::RectTransform> handle = MakePart("Handle", bar);
        bar->set_handleRect(handle);
        bar->set_direction(c.direction);
        bar->set_value(c.value);
        const ME::Vector2 min = handle->get_anchorMin();
        const ME::Vector2 max = handle->get_anchorMax();
        const std::string where = std::to_string(int(c.direction)) + " at " + std::to_string(c.value);
        EXPECT_NEAR(min.x, c.min.x, 1e-6f) << where;
        EXPECT_NEAR(min.y, c.min.y, 1e-6f) << where;
        EXPECT_NEAR(max.x, c.max.x, 1e-6f) << where;
        EXPECT_NEAR(max.y, c.max.y, 1e-6f) << where;
        bar->get_gameObject()->SetActive(false);
    }
}

TEST_F(SliderScrollbarTest, ArrowsAlongTheAxisStepTheValueAndAcrossItNavigate)
{
    Ref<Scrollbar> bar = MakeControl<Scrollbar>("Bar", 0, 0, 100, 20);
    Ref<Scrollbar> below = MakeControl<Scrollbar>("Below", 0, -50, 100, 20);
    Hear(bar);
    bar->OnMove(Move(ES::MoveDirection::Right));
    bar->OnMove(Move(ES::MoveDirection::Left));
    bar->OnMove(Move(ES::MoveDirection::Left));
    EXPECT_EQ(TakeHeard(), "0.10 0.00 ") << "clamped at the end: no event";
    bar->Select();
    bar->OnMove(Move(ES::MoveDirection::Down));
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), below->get_gameObject().Get());
    EXPECT_TRUE(bar->FindSelectableLeft().IsNull()) << "automatic navigation stays on its own axis";
}

TEST_F(SliderScrollbarTest, ASliderClampsRoundsAndReportsItsRange)
{
    Ref<Slider> slider = MakeControl<Slider>("Slider");
    slider->set_maxValue(10.0f);
    slider->set_wholeNumbers(true);
    Hear(slider);
    struct Case
    {
        float set;
        float stored;
    };
    // Halves round to the even number, so 2.5 becomes 2 and 3.5 becomes 4. The ends clamp -3 to 0
    // and 12 to 10.
    const Case cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {-3.0f, 0.0f}, {12.0f, 10.0f}};
    for (const Case& c : cases)
    {
        slider->set_value(c.set);
        EXPECT_EQ(slider->get_value(), c.stored) << c.set;
    }
    EXPECT_EQ(TakeHeard(), "2.00 4.00 0.00 10.0 ");
    EXPECT_EQ(slider->get_keyStep(), 1.0f);

    slider->set_value(3.0f);
    TakeHeard();
    slider->set_minValue(5.0f);
    EXPECT_EQ(slider->get_value(), 5.0f);
    EXPECT_EQ(TakeHeard(), "5.00 ") << "a minimum above the value clamps it and says so";
    // With both ends at 5 the range is zero, and the normalized value is 0 rather than a division
    // by it.
    slider->set_maxValue(5.0f);
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f) << "equal ends";
}

TEST_F(SliderScrollbarTest, ASliderShowsItsValueByFillAnchorsOrFillAmountAndHandle)
{
    Ref<Slider> slider = MakeControl<Slider>("Slider", 0, 0, 200, 20);
    Ref<ME::RectTransform> fill = MakePart("Fill", slider);
    Ref<ME::RectTransform> handle = MakePart("Handle", slider);
    slider->set_fillRect(fill);
    slider->set_handleRect(handle);
    slider->set_value(0.25f);
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.25f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 0.25f);
    slider->set_direction(SlideDirection::RightToLeft);
    // Turned round, the fill grows from the right end: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(fill->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 1.0f);

    fill->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasRenderer>());
    Ref<ME::UI::Image> image = AddScript<ME::UI::Image>(fill->get_gameObject());
    image->set_type(ME::UI::ImageType::Filled);
    // The image was added after the slider took this rect, so the rect is cleared and set again to
    // have the slider find it.
    slider->set_fillRect(nullptr);
    slider->set_fillRect(fill);
    slider->set_value(0.5f);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.5f);
    EXPECT_EQ(fill->get_anchorMin().x, 0.0f) << "a filled image keeps the rect full";
    EXPECT_EQ(fill->get_anchorMax().x, 1.0f);
}

TEST_F(SliderScrollbarTest, AnAnimatedValueIsClampedAndReportedWhenTheFillMoves)
{
    Ref<Slider> slider = MakeControl<Slider>("Slider", 0, 0, 200, 20);
    Ref<ME::RectTransform> fill = MakePart("Fill", slider);
    slider->set_fillRect(fill);
    slider->set_value(0.5f);
    Hear(slider);
    // Writing the field skips the setter, so nothing is clamped or reported until the message
    // arrives. The slider then brings 7 down to 1 and, as the fill still shows 0.5, moves it and
    // reports once.
    slider->m_Value = 7.0f; // what an animation would write
    slider->get_gameObject()->SendMessage(System::String::New("OnDidApplyAnimationProperties"));
    EXPECT_EQ(slider->get_value(), 1.0f);
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 1.0f);
    EXPECT_EQ(TakeHeard(), "1.00 ");
    slider->get_gameObject()->SendMessage(System::String::New("OnDidApplyAnimationProperties"));
    EXPECT_EQ(TakeHeard(), "") << "the fill already shows it";
}

TEST_F(SliderScrollbarTest, APressOnTheTrackJumpsThere)
{
    // The slider's rect spans screen x 0..200 (no camera: screen points are world points).
    Ref<Slider> slider = MakeControl<Slider>("Slider", 100, 10, 200, 20);
    Ref<ME::RectTransform> handle = MakePart("Handle", slider);
    // MakePart stretched the handle over the whole slider; anchors of no width plus 10 units make
    // it narrow. The press at 150 thus lands on the track, and 150 / 200 gives 0.75.
    handle->set_anchorMax(ME::Vector2{0, 1});
    handle->set_sizeDelta(ME::Vector2{10, 0});
    slider->set_handleRect(handle);
    Place(slider->get_gameObject(), 0, 0, 200, 20);
    Finger(TouchPhase::Began, 150, 10);
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-5f);
    Finger(TouchPhase::Moved, 50, 10);
    EXPECT_NEAR(slider->get_value(), 0.25f, 1e-5f) << "drags follow at once";
}

TEST_F(SliderScrollbarTest, HoldingOnTheTrackPagesTowardThePointerUntilTheHandleIsThere)
{
    // The bar spans screen x 0..200; the handle starts at 0..40 (value 0, size 0.2).
    Ref<Scrollbar> bar = MakeControl<Scrollbar>("Bar", 100, 10, 200, 20);
    Ref<ME::RectTransform> handle = MakePart("Handle", bar);
    bar->set_handleRect(handle);
    Place(bar->get_gameObject(), 0, 0, 200, 20);
    Hear(bar);
    Finger(TouchPhase::Began, 150, 10);
    // The handle is 40 wide and travels 160, so the pages put it at 32, 64, 96 and 128. The last
    // covers 128 to 168 and so the pointer at 150. Eight frames are more than the four pages need,
    // which shows that paging stops by itself.
    for (int i = 0; i < 8; ++i)
        Finger(TouchPhase::Stationary, 150, 10);
    EXPECT_NEAR(bar->get_value(), 0.8f, 1e-5f) << "the handle now covers the pointer";
    EXPECT_EQ(TakeHeard(), "0.20 0.40 0.60 0.80 ") << "one page a step";
    Finger(TouchPhase::Ended, 150, 10);
    // Moving the handle away from where the finger was gives a repeat still running something to
    // page toward; TakeHeard drops the event of this set.
    bar->set_value(0.0f);
    TakeHeard();
    Step();
    Step();
    EXPECT_EQ(TakeHeard(), "") << "released: no more pages";
}

TEST_F(SliderScrollbarTest, ADraggedHandleKeepsWhereItWasGrabbed)
{
    // The bar spans screen x 0..200; the handle, 40 wide, starts at 0..40.
    Ref<Scrollbar> bar = MakeControl<Scrollbar>("Bar", 100, 10, 200, 20);
    Ref<ME::RectTransform> handle = MakePart("Handle", bar);
    bar->set_handleRect(handle);
    Place(bar->get_gameObject(), 0, 0, 200, 20);
    Finger(TouchPhase::Began, 20, 10);
    // The grab offset is taken where the drag begins, at 25, not at the touch down at 20. The
    // handle's centre is 20, so the offset is 5 and must not move the handle.
    Finger(TouchPhase::Moved, 25, 10);
    EXPECT_NEAR(bar->get_value(), 0.0f, 1e-5f) << "grabbed 5 right of the centre: the handle stays";
    Finger(TouchPhase::Moved, 65, 10);
    EXPECT_NEAR(bar->get_value(), 40.0f / 160.0f, 1e-5f) << "40 of the 160 the handle can travel";
    Finger(TouchPhase::Moved, 400, 10);
    EXPECT_EQ(bar->get_value(), 1.0f);
    Finger(TouchPhase::Ended, 400, 10);
}

} // namespace
} // namespace ui_control_test::slider_scrollbar_tests
