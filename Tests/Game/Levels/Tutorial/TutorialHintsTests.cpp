// The tutorial's visible parts and limits: the restriction commands and the control bound to a
// switch, the hint view's frame, blocker and arrow, and the hint, highlight, step text and continue
// button as the tutorial's steps come and go.
#include "Tests/Game/Levels/Tutorial/TutorialTestFixture.h"

#include "Game/Levels/Flow/TutorialViews.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/TestSupport/PointerClicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace tutorial_test;
using ME::Vector2;
using ME::Vector3;

// Adds a fixed screen size, a builder for the hint view and helpers that pack many flags into one
// short string. One failed comparison then shows the whole state, not a single flag.
class TutorialHintsTest : public TutorialTest
{
protected:
    void SetUp() override
    {
        TutorialTest::SetUp();
        // The arrow cases rest on this width: half of 1024 is 512, the border between a target on
        // the left and one on the right.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
    }

    // The 23 switches as a row of 0 and 1.
    std::string Switches()
    {
        // The character at index i stands for switch i, so a mismatch in the printed rows tells
        // which switch is wrong.
        std::string row;
        for (int32_t id = 0; id < Game::TutorialRestrictions::kSwitchCount; ++id)
            row += m_Restrictions->GetSwitch(id) ? '1' : '0';
        return row;
    }

    // The expected row in the form Switches() returns: With({3}) is "0001" followed by 19 zeros.
    // Ids index the string unchecked, so they must lie between 0 and 22.
    static std::string With(std::initializer_list<int> on)
    {
        std::string row(Game::TutorialRestrictions::kSwitchCount, '0');
        for (int id : on)
            row[id] = '1';
        return row;
    }

    // With rect set, the object is created natively with a RectTransform in place of the plain
    // Transform. The blocker needs this, since its field takes a RectTransform and the test reads
    // its sizeDelta.
    Ref<ME::Transform> Part(const char* name, const Ref<ME::GameObject>& parent, bool rect = false)
    {
        if (!rect)
            return MakeGameObject(name, parent)->get_transform();
        ::GameObject& made = CreateGameObject(name, "RectTransform", nullptr);
        // This path goes round MakeGameObject, so the new object's id is entered in m_Made by
        // hand.
        m_Made.push_back(made.GetInstanceID());
        Ref<ME::GameObject> object = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made));
        // Passing false keeps the local values, so the part's position stays relative to its
        // parent.
        object->get_transform()->SetParent(parent->get_transform(), false);
        return object->get_transform();
    }

    // The hint view below the level with every part of its overlay as a direct child.
    Ref<Game::TutorialHintView> MakeHintView()
    {
        // Call this between MakeLevel and Start. The level is inactive then, so all fields are
        // filled before the view first becomes active.
        Ref<ME::GameObject> holder = MakeGameObject("Hint", m_Level);
        Ref<Game::TutorialHintView> view = AddScript<Game::TutorialHintView>(holder);
        view->uiScale = 2.0f;
        view->blocker = SR::RefCast<ME::RectTransform>(Part("Blocker", holder, true));
        view->topEdge = Part("TopEdge", holder);
        view->bottomEdge = Part("BottomEdge", holder);
        view->leftEdge = Part("LeftEdge", holder);
        view->rightEdge = Part("RightEdge", holder);
        view->leftArrow = Part("LeftArrow", holder);
        view->rightArrow = Part("RightArrow", holder);
        view->topArrow = Part("TopArrow", holder);
        view->bottomArrow = Part("BottomArrow", holder);
        return view;
    }

    // One character for each arrow in the order left, right, top, bottom, with '-' for a hidden
    // one: "-R--" means only the right arrow is on. It reads each part's own flag, so an inactive
    // parent makes no difference.
    static std::string Arrows(const Ref<Game::TutorialHintView>& view)
    {
        std::string shown;
        shown += view->leftArrow->get_gameObject()->get_activeSelf() ? 'L' : '-';
        shown += view->rightArrow->get_gameObject()->get_activeSelf() ? 'R' : '-';
        shown += view->topArrow->get_gameObject()->get_activeSelf() ? 'T' : '-';
        shown += view->bottomArrow->get_gameObject()->get_activeSelf() ? 'B' : '-';
        return shown;
    }

    // Local positions are offsets from the view's centre, so the expected numbers don't depend on
    // where on the screen the target lies.
    static float X(const Ref<ME::Transform>& part) { return part->get_localPosition().x; }
    static float Y(const Ref<ME::Transform>& part) { return part->get_localPosition().y; }
};

// --- Restrictions ---

TEST_F(TutorialHintsTest, RestrictionCommandsSetOnlyTheirSwitchesAndThePanel)
{
    // With no script rows, no step adds an action of its own to the commands under test.
    MakeLevel({});
    Start();
    // The handler counts through a pointer to this local, which lets the loop set it back to zero
    // for each case.
    int changes = 0;
    int* count = &changes;
    m_Restrictions->AddChangeListener(
        Tarnwell::SourceChangedHandler::FromLambda([count](Ref<Tarnwell::IObservableSource>) { ++*count; }));
    struct Case
    {
        const char* command;
        std::string switches; // after the command, from all off
        const char* panel;
        bool error;
    };
    // Spaces and letter case are forgiven in the value but not in the command's name: "Allow3 :
    // TRUE " works, "allow3" is an error. The number must be written plainly, so "Allow03" fails,
    // and 23 is one past the last id, 22. A rejected command leaves the switches and the panel as
    // they were.
    const Case cases[] = {
        {"Allow3", With({3}), "", false},
        {"Allow3:False", With({}), "", false},
        {"Allow3 :  TRUE ", With({3}), "", false},
        {"Allow9", With({9}), "", false},
        {"Allow10", With({10}), "", false},
        {"Allow11", With({11}), "", false},
        {"Allow12", With({12}), "", false},
        {"Allow22", With({22}), "", false},
        {"All", std::string(23, '1'), "", false},
        {"Message", With({}), "MessagePanel", false},
        {"Instruction", With({}), "InstructionPanel", false},
        // The value of a panel is ignored.
        {"Pointer:false", With({}), "PointerPanel", false},
        {"Refresh", With({}), "", false},
        {"allow3", With({}), "", true},
        {"Allow23", With({}), "", true},
        {"Allow03", With({}), "", true},
        {"Allow3:maybe", With({}), "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // Every case starts from all switches off and no panel. The frame after the reset delivers
        // the reset's own notification. Without it, that call would fall into the count that is
        // zeroed next.
        m_Restrictions->SetAll(false);
        m_Values->SetValue(Text(Game::TutorialRestrictions::kPopupLayer), Text(""));
        Frame();
        changes = 0;
        m_Restrictions->Apply(Text(c.command));
        EXPECT_EQ(Switches(), c.switches);
        EXPECT_EQ(PopupLayer(), c.panel);
        // A rejected command is recognised by the class's name in the log; the other cases must
        // not log it.
        const std::string log = TakeLog();
        EXPECT_EQ(log.find("TutorialRestrictions:") != std::string::npos, c.error) << log;
        EXPECT_EQ(changes, 0) << "listeners hear of it on the next frame";
        Frame();
        // Exactly one call is expected in each case, even for "Refresh", which changes no switch,
        // and for the rejected commands.
        EXPECT_EQ(changes, 1);
    }
    // The last case left the panel empty, so one is opened first; otherwise "Reset" would have
    // nothing to clear.
    m_Restrictions->Apply(Text("Message"));
    m_Restrictions->Apply(Text("Reset"));
    EXPECT_EQ(PopupLayer(), "");
}

TEST_F(TutorialHintsTest, BoundControlIsInteractableExactlyWhileItsSwitchIsOn)
{
    struct Case
    {
        // The id given to the bound control. It is not always the number of the switch that
        // governs it, as the cases show.
        int32_t id;
        int switchOn; // -1: none
        bool interactable;
    };
    // Ids 0 and 9 follow the switch of the same number, but 10 and 13 trade places, and so do 12
    // and 15. A control with id 10 becomes usable through switch 13, while switch 10 leaves it
    // disabled.
    const Case cases[] = {
        {0, 0, true},    {9, 9, true},     {9, 8, false},   {10, 13, true}, {10, 10, false},
        {13, 10, true},  {15, 12, true},   {12, 15, true},  {12, 12, false},
        // An id out of the sixteen keeps its control usable.
        {16, -1, true},  {-1, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " with switch " + std::to_string(c.switchOn));
        // Each case gets a level of its own, because the id has to be in place before Start
        // activates the control.
        MakeLevel({});
        Ref<ME::GameObject> holder = MakeGameObject("Replay", m_Level);
        Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(holder);
        AddScript<Game::RestrictionBoundSwitch>(holder)->switchId = c.id;
        Start();
        m_Restrictions->SetAll(false);
        if (c.switchOn >= 0)
            m_Restrictions->SetSwitch(c.switchOn, true);
        // "Refresh" notifies the listeners even when no switch has changed. The news arrives a
        // frame later, so frames must run before the button is read.
        m_Restrictions->Apply(Text("Refresh"));
        Frames(2);
        EXPECT_EQ(button->get_interactable(), c.interactable) << TakeLog();
        // The old level goes at once, before the next pass overwrites m_Level; otherwise two
        // levels would stand in the scene together.
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Level.Get()), false);
    }
}

// --- The hint view ---

TEST_F(TutorialHintsTest, HintViewPlacesItsFrameAndChoosesOneArrow)
{
    MakeLevel({});
    Ref<Game::TutorialHintView> view = MakeHintView();
    Start();
    // Hidden at start: every part is off.
    EXPECT_FALSE(view->topEdge->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Arrows(view), "----");

    // Scaled by 2: the inner frame is 20 by 40; an outer size of (0, 0) is the inner one.
    m_Hint->Show(Vector2{100.0f, 50.0f}, Vector2{10.0f, 20.0f}, Vector2{0.0f, 0.0f}, true, true, 0, false);
    Frame();
    // Edges lie half the inner size from the centre. 10 by 20 doubled is 20 by 40, which puts the
    // sides at -10 and 10 and the top and bottom at 20 and -20.
    EXPECT_FLOAT_EQ(Y(view->topEdge), 20.0f);
    EXPECT_FLOAT_EQ(Y(view->bottomEdge), -20.0f);
    EXPECT_FLOAT_EQ(X(view->rightEdge), 10.0f);
    EXPECT_FLOAT_EQ(X(view->leftEdge), -10.0f);
    // Arrows are placed by half the outer size, which equals the inner one here. The next Show
    // gives the two sizes different values to tell them apart.
    EXPECT_FLOAT_EQ(X(view->rightArrow), 10.0f);
    EXPECT_FLOAT_EQ(Y(view->topArrow), 20.0f);
    // The blocker takes the full inner size, not the half.
    EXPECT_FLOAT_EQ(view->blocker->get_sizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(view->blocker->get_sizeDelta().y, 40.0f);
    // The hide at start turned the blocker off, and the view never turns it on again.
    EXPECT_FALSE(view->blocker->get_gameObject()->get_activeSelf());
    // Turned on by hand so that the next check means something: a blocker that was already off
    // would pass whatever the view did with the last argument of Show.
    view->blocker->get_gameObject()->SetActive(true);

    // Another outer size is used as it is; a size in pixels is not scaled; no sized blocker hides it.
    m_Hint->Show(Vector2{100.0f, 50.0f}, Vector2{10.0f, 20.0f}, Vector2{30.0f, 50.0f}, false, true, 0, true);
    Frame();
    // Unscaled, the inner width of 10 puts the edge at 5, while the outer 30 by 50 puts the arrows
    // at 15 to the sides and 25 below. The left and bottom arrows are placed too, although a
    // target at x 100 shows only the right one.
    EXPECT_FLOAT_EQ(X(view->rightEdge), 5.0f);
    EXPECT_FLOAT_EQ(X(view->rightArrow), 15.0f);
    EXPECT_FLOAT_EQ(X(view->leftArrow), -15.0f);
    EXPECT_FLOAT_EQ(Y(view->bottomArrow), -25.0f);
    EXPECT_FALSE(view->blocker->get_gameObject()->get_activeSelf());

    struct Case
    {
        bool hasTarget;
        int32_t arrowKind;
        float x;
        const char* arrows;
    };
    // Without a target no arrow shows, whatever the kind. Kind 0 chooses by the screen half: 512
    // gives the right arrow, 513 the left. Kinds 3 and 4 give the top and the bottom arrow, and
    // the unlisted kind 7 ends at the same arrow as kind 0 for x 100.
    const Case cases[] = {
        {false, 1, 100.0f, "----"}, {true, 0, 100.0f, "-R--"},
        // Exactly at half the screen's width (1024) the target counts as on the left half.
        {true, 0, 512.0f, "-R--"},  {true, 0, 513.0f, "L---"}, {true, 1, 900.0f, "L---"},
        {true, 2, 100.0f, "-R--"},  {true, 3, 100.0f, "--T-"}, {true, 4, 100.0f, "---B"},
        {true, 7, 100.0f, "-R--"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hasTarget) + " " + std::to_string(c.arrowKind) + " " + std::to_string(c.x));
        m_Hint->Show(Vector2{c.x, 50.0f}, Vector2{10.0f, 20.0f}, Vector2{0.0f, 0.0f}, false, c.hasTarget, c.arrowKind,
                     false);
        Frame();
        EXPECT_EQ(Arrows(view), c.arrows);
    }
    m_Hint->Hide();
    Frame();
    EXPECT_EQ(Arrows(view), "----");
    EXPECT_FALSE(view->topEdge->get_gameObject()->get_activeSelf());

    // Shown again, the frame is back around the target, not only its arrow; without a camera the
    // view stands on the screen point itself, as on an overlay canvas, whose units are pixels.
    m_Hint->Show(Vector2{300.0f, 120.0f}, Vector2{10.0f, 20.0f}, Vector2{0.0f, 0.0f}, false, true, 3, true);
    Frame();
    // Hide switched these parts off, so Show has to switch each one on again.
    for (const Ref<ME::Transform>& edge : {view->topEdge, view->bottomEdge, view->leftEdge, view->rightEdge})
        EXPECT_TRUE(edge->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Arrows(view), "--T-");
    EXPECT_FLOAT_EQ(view->get_transform()->get_position().x, 300.0f);
    EXPECT_FLOAT_EQ(view->get_transform()->get_position().y, 120.0f);
}

TEST_F(TutorialHintsTest, HintShowsAndHidesWithTheStepsAndTheContinueButtonMovesOn)
{
    // The last column drives the hint: "Budget" shows it at a target, "None" shows it without one,
    // and an empty cell hides it. The wait and condition columns are empty, so the clicks below do
    // the moving on.
    MakeLevel({
        {"Canyon", "Pointer", "", "", "", "", "Budget"},
        {"", "Message", "", "", "", "", "None"},
        {"", "Message", "", "", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    // The target registers a frame after the tutorial reaches its step, and is waited for.
    MakeTarget("Budget");
    Ref<Game::TutorialHintView> view = MakeHintView();
    Ref<ME::GameObject> holder = MakeGameObject("Continue", m_Level);
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(holder);
    // The script sits on the same object as the Button it serves.
    AddScript<Game::TutorialContinueButton>(holder);
    Start();
    // The later checks count steps from here, so a tutorial that did not start ends the test and
    // prints the log.
    ASSERT_EQ(m_Tutorial->get_StepIndex(), 0) << TakeLog();
    EXPECT_TRUE(m_Hint->get_Visible());
    EXPECT_TRUE(m_Hint->get_HasTarget());
    EXPECT_TRUE(m_Hint->get_SizedBlocker()) << "a pointer step blocks around its target";
    EXPECT_EQ(Arrows(view), "-R--");

    ClickWith(button);
    Frames(2);
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 1);
    EXPECT_TRUE(m_Hint->get_Visible()) << "the next step points at once, so the hint stays";
    EXPECT_FALSE(m_Hint->get_HasTarget());
    EXPECT_FALSE(m_Hint->get_SizedBlocker());
    EXPECT_EQ(Arrows(view), "----");

    ClickWith(button);
    Frames(2);
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 2);
    EXPECT_FALSE(m_Hint->get_Visible());
    EXPECT_FALSE(view->topEdge->get_gameObject()->get_activeSelf());

    // The first of these clicks leaves step 2 for the last row, and the second leaves that row,
    // which finishes the tutorial.
    ClickWith(button);
    Frames(2);
    ClickWith(button);
    Frames(2);
    EXPECT_TRUE(m_Tutorial->get_FinishedOnce());
    // A clean run logs nothing, neither for the target that arrived late nor for the steps without
    // one.
    EXPECT_EQ(TakeLog(), "");
}

// --- Highlight and step text ---

TEST_F(TutorialHintsTest, HighlightShowsTheNamedChildAndStepTextTheStepsText)
{
    // Each of the first three rows waits for "Continue" in its conditions column. The second names
    // a child that doesn't exist and has no text key, so it tests both gaps in one step.
    MakeLevel({
        {"Canyon", "ShowHighlight", "Budget", "T.Budget", "", "Continue", ""},
        {"", "ShowHighlight", "Nothing", "", "", "Continue", ""},
        {"", "HideHighlight", "", "T.Done", "", "Continue", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    Ref<ME::GameObject> highlights = MakeGameObject("Highlights", m_Level);
    Ref<ME::GameObject> budget = MakeGameObject("Budget", highlights);
    // No row names this child. It is created active, so finding it off later shows that the
    // switcher turned it off.
    Ref<ME::GameObject> clear = MakeGameObject("Clear", highlights);
    AddScript<Game::TutorialHighlightSwitcher>(highlights);
    Ref<StepTexts> texts = AddScript<StepTexts>(m_Level);
    // One entry to a line, key and text parted by a tab. It must be set before Load, which builds
    // the table from it.
    texts->tableText = Text("T.Budget\tThis is your budget\r\nT.Done\tWell done\r\n");
    Ref<ME::GameObject> label = MakeGameObject("StepText", m_Level);
    Ref<ME::UI::Text> element = AddScript<ME::UI::Text>(label);
    AddScript<Game::TutorialStepText>(label);
    Start();
    // The table is loaded only after the first step has begun, so the label has to take up its
    // text late.
    ASSERT_TRUE(texts->Load(Text("en")));
    Frames(2);
    EXPECT_TRUE(budget->get_activeSelf()) << TakeLog();
    EXPECT_FALSE(clear->get_activeSelf());
    EXPECT_EQ(Utf8(element->get_text()), "This is your budget");
    Fire("Continue");
    EXPECT_FALSE(budget->get_activeSelf()) << "no child has the name";
    EXPECT_FALSE(clear->get_activeSelf());
    EXPECT_EQ(Utf8(element->get_text()), "This is your budget") << "a step without a key keeps the text";
    Fire("Continue");
    EXPECT_FALSE(budget->get_activeSelf());
    // The text key counts on a HideHighlight row as well.
    EXPECT_EQ(Utf8(element->get_text()), "Well done");
}

} // namespace
