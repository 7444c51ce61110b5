/*
 * Drives buttons, toggles and toggle groups with taps, clicks, submits and direct setter calls,
 * then checks the events they fire and the colours they show. Toggles under test write their value
 * changes to one shared string in the fixture, so a single comparison covers the values, the
 * number of events and their order across toggles. Colours are read back from the canvas renderer
 * after frames have been stepped, since a tint change plays out over time.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/Controls/ToggleGroup.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"
#include "Tests/TestSupport/PointerClicks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ui_control_test::button_toggle_tests
{
namespace
{
using ME::TouchPhase;
using ME::UI::Button;
using ME::UI::Toggle;
using ME::UI::ToggleGroup;

class ButtonToggleTest : public ControlTest
{
protected:
    // Each toggle's events as "<name><0|1>", in firing order.
    Ref<Toggle> MakeHeardToggle(const char* name, const Ref<ToggleGroup>& group, bool on)
    {
        // The value and the group are set before the listener is added, so this toggle's own
        // set-up is not recorded. Toggles made earlier are already listening, and a change forced
        // on them by this one joining would be.
        Ref<Toggle> toggle = MakeControl<Toggle>(name);
        toggle->set_isOn(on);
        if (!group.IsNull())
            toggle->set_group(group);
        // The listener keeps the name as a bare pointer, so the text must outlive the toggle; the
        // string literals used here do.
        toggle->onValueChanged->AddRuntimeListener(ME::EventActionT<bool>::FromLambda(
            [this, name](bool value) { m_Heard += std::string(name) + (value ? "1 " : "0 "); }));
        return toggle;
    }
    Ref<ToggleGroup> MakeGroup(bool allowAllOff)
    {
        Ref<ToggleGroup> group = AddScript<ToggleGroup>(MakeObject("Group"));
        group->set_allowAllOff(allowAllOff);
        return group;
    }
    // Reading also empties the record, so a check sees just the events since the one before it.
    std::string TakeHeard() { return std::exchange(m_Heard, std::string()); }
    std::string m_Heard;
};

TEST_F(ButtonToggleTest, AButtonClicksOnALeftTapOnlyWhileInteractable)
{
    Ref<Button> button = MakeControl<Button>("Button");
    Place(button->get_gameObject(), 0, 0, 100, 100);
    int clicks = 0;
    button->get_onClick()->AddRuntimeListener(ME::EventAction::FromLambda([&clicks] { ++clicks; }));

    // Press and release are separate frames, since Finger steps once for each phase.
    Finger(TouchPhase::Began, 50, 50);
    Finger(TouchPhase::Ended, 50, 50);
    EXPECT_EQ(clicks, 1) << "a tap is a left click";
    ClickWith(button, ES::PointerButton::Right);
    ClickWith(button, ES::PointerButton::Middle);
    EXPECT_EQ(clicks, 1) << "other buttons do nothing";
    button->set_interactable(false);
    ClickWith(button);
    button->OnSubmit(ES::SystemEventData::New(m_System));
    EXPECT_EQ(clicks, 1) << "not interactable";
}

TEST_F(ButtonToggleTest, ASubmitClicksShowsPressedThenFallsBackOnUnscaledTime)
{
    Ref<Button> button = MakeControl<Button>("Button");
    Ref<ME::UI::Graphic> graphic = button->get_targetGraphic();
    int clicks = 0;
    button->get_onClick()->AddRuntimeListener(ME::EventAction::FromLambda([&clicks] { ++clicks; }));
    const ME::UI::StateColors colors = ME::UI::StateColors::get_defaultColors();

    button->OnSubmit(ES::SystemEventData::New(m_System));
    EXPECT_EQ(clicks, 1);
    std::vector<float> reds;
    // Ten steps of 0.05 s cover half a second. The pressed colour is looked for as the lowest red
    // among the samples, so the test does not depend on which frame reaches it.
    for (int i = 0; i < 10; ++i)
    {
        Step(0.05);
        reds.push_back(Tint(graphic).r);
    }
    EXPECT_NEAR(*std::min_element(reds.begin(), reds.end()), colors.m_PressedColor.r, 1e-4f) << "Pressed shown";
    // Index 1 is the sample after two steps, 2 x 0.05 = 0.1 s. The comparison needs a default
    // pressed red that is lower than the normal red.
    EXPECT_LT(reds[1], colors.m_NormalColor.r) << "still pressed 0.1 s after";
    EXPECT_NEAR(reds.back(), colors.m_NormalColor.r, 1e-6f) << "back to the stored state";
}

TEST_F(ButtonToggleTest, AGroupWithoutAllOffKeepsItsLastToggleOnAndStillFires)
{
    struct Case
    {
        bool allowAllOff;
        bool endsOn;
        const char* heard;
    };
    // In the first case A is the last toggle on, so switching it off is overruled: it stays on,
    // yet still fires once, with the value it ended on.
    const Case cases[] = {{false, true, "A1 "}, {true, false, "A0 "}};
    for (const Case& c : cases)
    {
        Ref<ToggleGroup> group = MakeGroup(c.allowAllOff);
        Ref<Toggle> a = MakeHeardToggle("A", group, true);
        a->set_isOn(false);
        EXPECT_EQ(a->get_isOn(), c.endsOn) << c.allowAllOff;
        EXPECT_EQ(TakeHeard(), c.heard) << c.allowAllOff;
        a->get_gameObject()->SetActive(false);
    }
}

TEST_F(ButtonToggleTest, TurningOneOnTurnsTheOthersOffFirst)
{
    Ref<ToggleGroup> group = MakeGroup(false);
    Ref<Toggle> a = MakeHeardToggle("A", group, false);
    Ref<Toggle> b = MakeHeardToggle("B", group, true);
    ASSERT_TRUE(b->get_isOn());
    Ref<Toggle> c = MakeHeardToggle("C", group, false);
    ClickWith(a);
    // B's event comes first, so a listener on A already finds B off.
    EXPECT_EQ(TakeHeard(), "B0 A1 ");
    a->set_isOn(true);
    EXPECT_EQ(TakeHeard(), "") << "the value it has fires nothing";

    // Enabling a toggle that is on does not tell the group; assigning it a group does.
    c->set_enabled(false);
    // The false argument keeps this change silent: C's event is absent from the record taken
    // further down.
    c->SetIsOn(true, false);
    c->set_enabled(true);
    EXPECT_TRUE(a->get_isOn());
    Ref<ToggleGroup> other = MakeGroup(false);
    // C already belongs to the first group, so it goes through another one to be assigned afresh.
    // A and C are both on until then, and the return is what turns A off.
    c->set_group(other);
    c->set_group(group);
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(other->AnyMemberOn()) << "the old group no longer lists it";
    EXPECT_EQ(TakeHeard(), "A0 ");

    // The group does not allow all off, yet this call empties it. C is the one member still on, so
    // one event is heard.
    group->TurnAllOff();
    EXPECT_FALSE(group->AnyMemberOn());
    EXPECT_EQ(TakeHeard(), "C0 ");
    EXPECT_FALSE(group->get_allowAllOff()) << "the setting comes back";

    Ref<Toggle> stranger = MakeHeardToggle("D", nullptr, false);
    EXPECT_THROW(group->OnMemberTurnedOn(stranger), Mirel::ScriptRuntime::ManagedException);
    EXPECT_THROW(group->OnMemberTurnedOn(nullptr), Mirel::ScriptRuntime::ManagedException);
}

TEST_F(ButtonToggleTest, AnAnimatedCheckGraphicIsFadedBackToTheValue)
{
    Ref<Toggle> toggle = MakeHeardToggle("A", nullptr, true);
    // With no fade effect the graphic's alpha can be compared exactly, straight after the message.
    toggle->toggleEffect = ME::UI::ToggleEffect::None;
    Ref<ME::RectTransform> checkRect = MakeRect("Check");
    checkRect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasRenderer>());
    Ref<ME::UI::Graphic> check = AddScript<ME::UI::Graphic>(checkRect->get_gameObject());
    toggle->checkGraphic = check;
    TakeHeard();
    ME::Color hidden = Tint(check);
    hidden.a = 0.0f;
    check->get_canvasRenderer()->SetColor(hidden); // what an animation would write
    toggle->get_gameObject()->SendMessage(System::String::New("OnDidApplyAnimationProperties"));
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_EQ(Tint(check).a, 1.0f);
    // One event is fired, carrying the restored value, although the toggle is on both before and
    // after.
    EXPECT_EQ(TakeHeard(), "A1 ");
}

} // namespace
} // namespace ui_control_test::button_toggle_tests
