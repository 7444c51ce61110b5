/*
 * Checks a selectable control: which state it is in, how that state is shown by tint, sprite or
 * animator trigger, and which neighbour a move selects. Touches, Select calls and changes to
 * interactable or enabled set the state, and the tests read the shown result back from the
 * graphic, image or animator. The event system's selection and the control's own flag are checked
 * separately, since they can disagree. MakeInstant removes the fade so that a tint can be read
 * right after the change, without running frames.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"

#include <cstring>
#include <string>

namespace ui_control_test
{
namespace
{
using ME::TouchPhase;
using ME::UI::NavigationMode;
using ME::UI::Selectable;
using ME::UI::SelectionState;
using ME::UI::StateColors;
using ME::UI::TransitionKind;

void ExpectTint(const ME::Color& actual, const ME::Color& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << where;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << where;
}

class SelectableTest : public ControlTest
{
protected:
    // A selectable whose tint shows at once, with the colour factor given.
    Ref<Selectable> MakeInstant(const char* name, float multiplier = 1.0f)
    {
        Ref<Selectable> control = MakeControl<Selectable>(name);
        StateColors colors = control->get_colors();
        colors.m_FadeDuration = 0.0f;
        colors.m_ColorMultiplier = multiplier;
        control->set_colors(colors);
        return control;
    }
};

TEST_F(SelectableTest, EachStateShowsItsTintTimesTheFactorUnclamped)
{
    const StateColors defaults = StateColors::get_defaultColors();
    // The defaults are byte values over 255: 245 / 255 = 0.9607843, 200 / 255 = 0.7843137 and an
    // alpha of 128 / 255 = 0.5019608.
    ExpectTint(defaults.m_HighlightedColor, ME::Color{0.9607843f, 0.9607843f, 0.9607843f, 1.0f}, "highlighted");
    ExpectTint(defaults.m_DisabledColor, ME::Color{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f}, "disabled");

    Ref<Selectable> control = MakeInstant("Control", 2.0f);
    Ref<ME::UI::Graphic> graphic = control->get_targetGraphic();
    ASSERT_FALSE(graphic.IsNull()) << "awake takes the graphic on its own object";
    Place(control->get_gameObject(), 0, 0, 100, 100);

    struct Case
    {
        TouchPhase phase;
        float x;
        SelectionState state;
        ME::Color tint;
        const char* what;
    };
    // Each case goes on from the one before, so their order matters. The factor 2 multiplies all
    // four channels, alpha included: pressed is 2 * 200 / 255 = 1.5686, highlighted 2 * 245 / 255
    // = 1.9216, and neither is cut off at 1. The control spans x 0 to 100, so 150 is off it while
    // 50 and 60 are on it.
    const Case cases[] = {
        {TouchPhase::Began, 50, SelectionState::Pressed, {1.5686275f, 1.5686275f, 1.5686275f, 2.0f}, "pressed"},
        {TouchPhase::Moved,
         150,
         SelectionState::Highlighted,
         {1.9215686f, 1.9215686f, 1.9215686f, 2.0f},
         "pressed and dragged off"},
        {TouchPhase::Moved, 60, SelectionState::Pressed, {1.5686275f, 1.5686275f, 1.5686275f, 2.0f}, "back inside"},
        {TouchPhase::Ended,
         60,
         SelectionState::Highlighted,
         {1.9215686f, 1.9215686f, 1.9215686f, 2.0f},
         "released: still selected"},
    };
    for (const Case& c : cases)
    {
        Finger(c.phase, c.x, 50);
        EXPECT_EQ(control->get_currentSelectionState(), c.state) << c.what;
        ExpectTint(Tint(graphic), c.tint, c.what);
    }
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), control->get_gameObject().Get());
}

TEST_F(SelectableTest, ANotInteractableControlShowsDisabledAndGivesUpTheSelection)
{
    Ref<Selectable> control = MakeInstant("Control");
    Ref<ME::UI::Graphic> graphic = control->get_targetGraphic();
    control->Select();
    ASSERT_EQ(m_System->get_currentSelectedGameObject().Get(), control->get_gameObject().Get());
    EXPECT_EQ(control->get_currentSelectionState(), SelectionState::Highlighted);

    control->set_interactable(false);
    EXPECT_TRUE(m_System->get_currentSelectedGameObject().IsNull());
    EXPECT_FALSE(control->get_selectedByEventSystem());
    ExpectTint(Tint(graphic), StateColors::get_defaultColors().m_DisabledColor, "disabled");
    // Code that needs to know about Disabled has to ask for interaction as well, as the state
    // alone reads Normal.
    EXPECT_EQ(control->get_currentSelectionState(), SelectionState::Normal) << "Disabled is shown, never stored";

    control->set_interactable(true);
    EXPECT_TRUE(m_System->get_currentSelectedGameObject().IsNull()) << "turning it back on selects nothing";
    ExpectTint(Tint(graphic), StateColors::get_defaultColors().m_NormalColor, "normal again");
}

TEST_F(SelectableTest, DisablingClearsTheFlagsAndShowsWhite)
{
    // The factor 2 is there to tell a cleared tint, 1 in each channel, from a normal tint shown
    // through the factor.
    Ref<Selectable> control = MakeInstant("Control", 2.0f);
    Ref<ME::UI::Graphic> graphic = control->get_targetGraphic();
    control->Select();
    control->set_enabled(false);
    EXPECT_FALSE(control->get_selectedByEventSystem());
    ExpectTint(Tint(graphic), ME::Color{1, 1, 1, 1}, "white, not the normal tint times two");
    EXPECT_EQ(Selectable::get_allSelectables()->Count(), 0);
    control->set_enabled(true);
    EXPECT_EQ(control->get_currentSelectionState(), SelectionState::Normal)
        << "the event system still names it, but it shows Normal until the next select";
}

TEST_F(SelectableTest, NavigationFindsTheConfiguredOrTheNearestNeighbourAhead)
{
    // Centre at the origin; right a near one slightly off-axis, a far one on the axis; up one
    // exactly perpendicular to the right.
    Ref<Selectable> centre = MakeControl<Selectable>("Centre", 0, 0, 20, 20);
    // NearRight lies about 61 units away at a slight angle, FarRight 200 straight ahead, so the
    // distance outweighs the better direction.
    Ref<Selectable> nearRight = MakeControl<Selectable>("NearRight", 60, 10, 20, 20);
    Ref<Selectable> farRight = MakeControl<Selectable>("FarRight", 200, 0, 20, 20);
    Ref<Selectable> up = MakeControl<Selectable>("Up", 0, 100, 20, 20);
    Ref<Selectable> left = MakeControl<Selectable>("Left", -100, 0, 20, 20);

    EXPECT_EQ(centre->FindSelectableRight().Get(), nearRight.Get());
    EXPECT_EQ(centre->FindSelectableUp().Get(), up.Get());
    EXPECT_EQ(centre->FindSelectableLeft().Get(), left.Get());
    // NearRight and Up lie above the centre, Left and FarRight exactly level with it, so nothing
    // is truly below.
    EXPECT_TRUE(centre->FindSelectableDown().IsNull()) << "nothing ahead; perpendicular ones never count";
    EXPECT_TRUE(up->FindSelectableUp().IsNull());

    nearRight->set_interactable(false);
    EXPECT_EQ(centre->FindSelectableRight().Get(), farRight.Get()) << "not interactable: skipped by the search";

    ME::UI::Navigation navigation = centre->get_navigation();
    // Explicit mode uses just the configured links. No link is set for up, so FindSelectableUp
    // gives none although a neighbour lies there. The structure is a local copy and takes effect
    // through set_navigation.
    navigation.m_Mode = NavigationMode::Explicit;
    navigation.m_SelectOnRight = nearRight;
    centre->set_navigation(navigation);
    EXPECT_EQ(centre->FindSelectableRight().Get(), nearRight.Get()) << "explicit: even when not interactable";
    EXPECT_TRUE(centre->FindSelectableUp().IsNull());

    // The right link stays in the structure, yet this mode searches again: the left neighbour is
    // found without being configured.
    navigation.m_Mode = NavigationMode::Horizontal;
    centre->set_navigation(navigation);
    EXPECT_EQ(centre->FindSelectableLeft().Get(), left.Get());
    EXPECT_TRUE(centre->FindSelectableUp().IsNull()) << "horizontal mode: up and down give none";

    // A move event hands the selection to the neighbour found.
    Ref<ES::MoveEventData> move = ES::MoveEventData::New(m_System);
    move->set_moveDir(ES::MoveDirection::Left);
    centre->Select();
    centre->OnMove(move);
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), left->get_gameObject().Get());
}

TEST_F(SelectableTest, EqualScoresGoToTheEarlierEnabled)
{
    Ref<Selectable> centre = MakeControl<Selectable>("Centre", 0, 0, 20, 20);
    // The two mirror each other about the axis, at the same distance and angle, so their scores
    // tie and the order of enabling decides. Disabling and enabling First moves it behind Second.
    Ref<Selectable> first = MakeControl<Selectable>("First", 100, 50, 20, 20);
    Ref<Selectable> second = MakeControl<Selectable>("Second", 100, -50, 20, 20);
    EXPECT_EQ(centre->FindSelectableRight().Get(), first.Get());
    first->set_enabled(false);
    first->set_enabled(true);
    EXPECT_EQ(centre->FindSelectableRight().Get(), second.Get()) << "re-enabled, it comes last";
}

TEST_F(SelectableTest, TriggerTransitionResetsEveryStateTriggerAndRaisesItsOwn)
{
    Ref<Selectable> control = MakeControl<Selectable>("Control");
    control->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::Animator>());
    ::Animator* native = ScriptingObjectToNativeOrNull<::Animator>(
        control->get_gameObject()->GetComponent(Mirel::ScriptRuntime::TypeOf<ME::Animator>()).GetObject());
    ASSERT_NE(native, nullptr);
    const char* names[] = {"Normal", "Highlighted", "Pressed", "Disabled"};
    // The parameters must exist before the transition is set, because that change raises a trigger
    // at once. Each is added with 1.0f, so reading 1000 afterwards shows the other three being
    // reset, not merely left unraised.
    for (const char* name : names)
        native->AddParameter(::Animator::StringToHash(name, std::strlen(name)), ::Animator::kParameterTrigger, 1.0f);
    control->set_transition(TransitionKind::Trigger);

    // Gives one digit per trigger in the order of names, so 1000 is Normal alone and 0001 Disabled
    // alone.
    auto raised = [&] {
        std::string out;
        for (const char* name : names)
        {
            bool value = false;
            native->GetTrigger(::Animator::StringToHash(name, std::strlen(name)), value);
            out += value ? "1" : "0";
        }
        return out;
    };
    EXPECT_EQ(raised(), "1000") << "the change re-shows Normal";
    control->set_interactable(false);
    EXPECT_EQ(raised(), "0001");
}

TEST_F(SelectableTest, CanvasGroupsUpTheHierarchyDecideInteraction)
{
    struct Case
    {
        bool outerInteractable;
        bool ownGroup;
        bool ownIgnoresParents;
        bool interactable;
        const char* what;
    };
    // The walk goes from the control upwards and a refusing group settles it. In the third case
    // the control's own group allows and ignores its parents, so the refusal of the outer group is
    // not reached; in the fourth the walk goes on and meets it.
    const Case cases[] = {
        {false, false, false, false, "an enclosing group refuses"},
        {true, false, false, true, "an enclosing group allows"},
        {false, true, true, true, "a group ignoring its parents stops the walk"},
        {false, true, false, false, "a group that does not ignore them lets the walk go on"},
    };
    for (const Case& c : cases)
    {
        Ref<ME::RectTransform> outer = MakeRect("Outer");
        Ref<ME::CanvasGroup> outerGroup = Mirel::ScriptRuntime::RefCast<ME::CanvasGroup>(
            outer->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasGroup>()));
        Ref<Selectable> control = MakeControl<Selectable>("Control", 0, 0, 100, 100, outer);
        if (c.ownGroup)
        {
            auto* own = ScriptingObjectToNativeOrNull<::UI::CanvasGroup>(
                control->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasGroup>()).GetObject());
            // Set before the outer group changes, as that change makes the control work out its
            // interaction again.
            own->SetIgnoreParentGroups(c.ownIgnoresParents);
        }
        StateColors colors = control->get_colors();
        colors.m_FadeDuration = 0.0f;
        control->set_colors(colors);
        // Going through false first makes the last call a real change even when the case asks for
        // true, so the control is told after it exists.
        outerGroup->set_interactable(false);
        outerGroup->set_interactable(c.outerInteractable); // the group tells its subtree
        EXPECT_EQ(control->IsInteractable(), c.interactable) << c.what;
        ExpectTint(Tint(control->get_targetGraphic()), c.interactable ? colors.m_NormalColor : colors.m_DisabledColor,
                   c.what);
        outer->get_gameObject()->SetActive(false);
    }
}

TEST_F(SelectableTest, SpriteSwapShowsTheStateSpriteOverTheImagesOwn)
{
    auto makeSprite = [this] {
        auto* sprite =
            static_cast<::Sprite*>(ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(sprite->GetInstanceID());
        return Ref<ME::Sprite>::FromObject(ObjectToScriptingObject(sprite));
    };
    Ref<ME::RectTransform> rect = MakeRect("Control");
    rect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasRenderer>());
    // The image has to be there before the selectable is added, since the selectable takes the
    // graphic from its own object when it awakes; the assert below confirms that it found this
    // one.
    Ref<ME::UI::Image> image = AddScript<ME::UI::Image>(rect->get_gameObject());
    Ref<ME::Sprite> own = makeSprite();
    image->set_sprite(own);
    Ref<Selectable> control = AddScript<Selectable>(rect->get_gameObject());
    ASSERT_EQ(control->get_image().Get(), image.Get());
    ME::UI::SpriteState sprites;
    sprites.m_HighlightedSprite = makeSprite();
    sprites.m_DisabledSprite = makeSprite();
    control->set_spriteState(sprites);
    control->set_transition(TransitionKind::Sprite);

    // With no sprite for a state, the getter falls back to the image's own sprite, so the normal
    // look needs no entry in the sprite state.
    EXPECT_EQ(image->get_overrideSprite().Get(), own.Get()) << "Normal has no sprite of its own";
    control->Select();
    EXPECT_EQ(image->get_overrideSprite().Get(), sprites.m_HighlightedSprite.Get());
    control->set_interactable(false);
    EXPECT_EQ(image->get_overrideSprite().Get(), sprites.m_DisabledSprite.Get());
    // Turning interaction off showed the disabled sprite; disabling the component now drops the
    // override, so the image's own sprite, which was not overwritten, comes back.
    control->set_enabled(false);
    EXPECT_EQ(image->get_overrideSprite().Get(), own.Get()) << "disabling shows the image's own sprite";
}

} // namespace
} // namespace ui_control_test
