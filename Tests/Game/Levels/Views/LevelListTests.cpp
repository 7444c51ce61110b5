/*
 * Checks the world's level list, the goal texts and icons, the level labels and the menu shortcut
 * by the objects and texts they leave behind. The list tests change the registry's selection,
 * while the goal and label tests set a level on a LevelItemContext that sits with the views. Apart
 * from the shortcut, the views are wired on an inactive object and then activated, so they start
 * with their fields filled. Frames run after a change to let the views catch up; direct calls such
 * as Rebuild are checked at once.
 */
#include "Game/Levels/Menu/MenuMarkers.h"
#include "Game/Levels/Menu/WorldLevelList.h"
#include "Game/Levels/Views/GoalTexts.h"
#include "Game/Levels/Views/LevelLabels.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/UI/Lists/ListScroller.h"
#include "Tests/Game/Levels/Views/MenuTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelDefinition;
using Game::LevelItemContext;
using Game::LevelRecord;
using Game::WorldLevelList;
using menu_test::Utf8;
using profile_test::Text;
using SR::Ref;

// --- The world's level list ---

class LevelListTest : public menu_test::MenuTest
{
protected:
    // The scroller and the list on one inactive object, the container below, and the templates: an
    // edge, and a level item (a level context with a number label), outside the container.
    Ref<WorldLevelList> MakeList()
    {
        // Returns with the page still inactive. The caller activates it, and by then the list has
        // its container and both templates.
        m_Page = MakeGameObject("LevelPage", Host());
        m_Page->SetActive(false);
        m_Scroller = AddScript<Game::ListScroller>(m_Page);
        m_Container = MakeGameObject("Container", m_Page)->get_transform();
        // A leftover child that the first build has to remove; the expected "Edge A B Edge" has no
        // place for it.
        MakeGameObject("Stale", m_Container->get_gameObject());
        // The templates stay outside the container, where clearing the list's children can't reach
        // them.
        Ref<ME::GameObject> templates = MakeGameObject("Templates");
        Ref<ME::GameObject> edge = MakeGameObject("Edge", templates);
        Ref<ME::GameObject> item = MakeGameObject("LevelItem", templates);
        AddScript<LevelItemContext>(item);
        Label<Game::LevelNumberText>(item, "Number");
        // Only the parent is switched off. The templates keep their own active flag, so copies
        // placed in the container are active.
        templates->SetActive(false);
        Ref<WorldLevelList> list = AddScript<WorldLevelList>(m_Page);
        list->container = m_Container;
        list->itemPrefab = item;
        list->edgePrefab = edge;
        return list;
    }

    std::string NumberAt(int32_t child)
    {
        Ref<ME::Transform> number = m_Container->GetChild(child)->Find(Text("Number"));
        return number.IsNull() ? "<none>" : Utf8(number->get_gameObject()->GetComponent<ME::UI::Text>()->get_text());
    }

    // These three are filled by MakeList and are null before it.
    Ref<ME::GameObject> m_Page;
    Ref<Game::ListScroller> m_Scroller;
    Ref<ME::Transform> m_Container;
};

TEST_F(LevelListTest, ALevelOfTheShownWorldOnlyScrollsAndALevelOfAnotherWorldRebuilds)
{
    StartRegistry();
    WorldAt(1)->Unlock();
    Ref<WorldLevelList> list = MakeList();
    m_Page->SetActive(true);
    Frames(2);
    ASSERT_EQ(ChildNames(m_Container), "Edge A B Edge") << TakeLog();
    // The labels are joined as strings, so "12" means 1 on the first level and 2 on the second.
    EXPECT_EQ(NumberAt(1) + NumberAt(2), "12");
    // Compares the pointers: the item must hold the registry's own record, not an equal copy.
    EXPECT_EQ(m_Container->GetChild(2)->get_gameObject()->GetComponent<LevelItemContext>()->get_Level().Get(),
              LevelAt(1).Get());
    // Items are numbered like the container's children, with the opening edge as 0. Level A is
    // therefore item 1, and B, selected next, is item 2.
    EXPECT_EQ(m_Scroller->get_ShownItem(), 1);

    // Ids are compared because a rebuild would give the same names on new objects, which a check
    // of names could not tell apart.
    const std::vector<int32_t> built = ChildIds(m_Container);
    m_Registry->SetSelected(WorldAt(0), LevelAt(1));
    Frames(2);
    EXPECT_EQ(ChildIds(m_Container), built) << "the same world is not rebuilt";
    EXPECT_EQ(m_Scroller->get_ShownItem(), 2);

    // LevelAt counts through all worlds, so index 2 is C, the only level of world 1. Its place in
    // the new list is item 1 again.
    m_Registry->SetSelected(WorldAt(1), LevelAt(2));
    Frames(2);
    EXPECT_EQ(ChildNames(m_Container), "Edge C Edge");
    EXPECT_EQ(list->get_ShownWorld().Get(), WorldAt(1).Get());
    EXPECT_EQ(m_Scroller->get_ShownItem(), 1);

    // An enable only scrolls.
    m_Page->SetActive(false);
    // The shown item is 1 before and after, so only the number of requests can reveal the scroll.
    // No frame runs in between: the request must come from the enable itself.
    const int32_t requests = m_Scroller->get_RequestCount();
    const std::vector<int32_t> rebuilt = ChildIds(m_Container);
    m_Page->SetActive(true);
    EXPECT_GT(m_Scroller->get_RequestCount(), requests);
    EXPECT_EQ(ChildIds(m_Container), rebuilt);
    // Leaving out the first letter finds both "Error" and "error".
    EXPECT_EQ(TakeLog().find("rror"), std::string::npos);
}

TEST_F(LevelListTest, AWorldWithoutLevelsGivesTheTwoEdgesAlone)
{
    StartRegistry();
    Ref<WorldLevelList> list = MakeList();
    m_Page->SetActive(true);
    // The list is first built for the selected world, so the rebuild below has real level items to
    // remove.
    Frames(2);
    m_Registry->set_SelectedWorld(WorldAt(2));
    m_Registry->set_SelectedLevel(nullptr);
    // Called directly with no frame after it, so the old children must be out of the container
    // when it returns.
    list->Rebuild();
    EXPECT_EQ(ChildNames(m_Container), "Edge Edge");
    list->ScrollToSelectedLevel();
    // With no level selected the scroll falls back to item 1, which in this list is the closing
    // edge.
    EXPECT_EQ(m_Scroller->get_ShownItem(), 1);
}

// --- Goal icons and texts ---

class LevelListGoalTest : public menu_test::MenuTest
{
protected:
    // Builds a level record from its goals alone. Mind the fields: front flips go to stuntGoalC
    // and back flips to stuntGoalA.
    static Ref<LevelRecord> Level(int32_t frontFlips, int32_t score, int32_t backFlips, int32_t stars = 0)
    {
        Ref<LevelDefinition> definition = SR::New<LevelDefinition>();
        definition->id = Text("L");
        definition->worldId = Text("W");
        definition->stuntGoalC = frontFlips;
        definition->scoreGoal = score;
        definition->stuntGoalA = backFlips;
        definition->starCount = stars;
        Ref<Game::Persistence::LevelRecord> progress = SR::New<Game::Persistence::LevelRecord>();
        // The progress record's id holds the world and its secondaryId the level, matching the
        // definition's worldId and id.
        progress->id = Text("W");
        progress->secondaryId = Text("L");
        return SR::New<LevelRecord>(definition, progress, LevelRecord::MaterialList::New());
    }
};

TEST_F(LevelListGoalTest, GoalTextsAndIconsFollowTheLevelsThreeGoals)
{
    StartTexts();
    Ref<ME::GameObject> panel = MakeGameObject("Goals", Host());
    panel->SetActive(false);
    Ref<LevelItemContext> context = AddScript<LevelItemContext>(panel);
    // Label returns a pair: the script first, then the text element it writes to.
    auto goals = Label<Game::GoalsText>(panel, "Goals");
    auto back = Label<Game::BackFlipGoalText>(panel, "Back");
    auto front = Label<Game::FrontFlipGoalText>(panel, "Front");
    auto score = Label<Game::ScoreGoalText>(panel, "Score");
    Ref<Game::LevelGoalIcons> icons = AddScript<Game::LevelGoalIcons>(panel);
    icons->frame = MakeGameObject("Frame", panel);
    icons->frontFlipIcon = MakeGameObject("FrontIcon", panel);
    icons->scoreIcon = MakeGameObject("ScoreIcon", panel);
    icons->backFlipIcon = MakeGameObject("BackIcon", panel);
    // Every case expects the frame to be shown, so it starts off and the icons script has to turn
    // it on.
    icons->frame->SetActive(false);
    panel->SetActive(true);
    Frames(2);

    struct Case
    {
        int32_t frontFlips, score, backFlips, stars;
        const char* goals;
        const char* separate;
        const char* shownIcons;
    };
    // The joined text lists front flips, score, then back flips, while the separate column reads
    // back, front, score. A count of 1 is put in words, as in "one front flip". Zero and -1 both
    // mean no goal: they give no line, an empty label and no icon. Stars add a line but no icon.
    const Case cases[] = {
        {1, 0, 3, 0, "just finish\none front flip\n3 back flips\nall needed\n", "3 back flips|one front flip|", "frame front back"},
        {0, 0, 0, 0, "just finish\nall needed\n", "||", "frame"},
        {2, 500, 1, 0, "just finish\n2 front flips\nscore 500\none back flip\nall needed\n", "one back flip|2 front flips|score 500",
         "frame front score back"},
        {0, 750, -1, 0, "just finish\nscore 750\nall needed\n", "||score 750", "frame score"},
        // The stars a vehicle must touch are a goal of their own, after the rest.
        {0, 0, 0, 2, "just finish\ntouch the 2 stars\nall needed\n", "||", "frame"},
        {0, 500, 0, 1, "just finish\nscore 500\ntouch the star\nall needed\n", "||score 500", "frame score"},
    };
    for (const Case& c : cases)
    {
        context->Set(Level(c.frontFlips, c.score, c.backFlips, c.stars));
        Frames(2);
        EXPECT_EQ(Utf8(goals.second->get_text()), c.goals) << c.frontFlips << c.score << c.backFlips;
        EXPECT_EQ(Utf8(back.second->get_text()) + "|" + Utf8(front.second->get_text()) + "|" +
                      Utf8(score.second->get_text()),
                  c.separate);
        // The names are gathered in a fixed order with single spaces, so one comparison also
        // catches an icon that should be off.
        std::string shown;
        const std::pair<Ref<ME::GameObject>, const char*> named[] = {{icons->frame, "frame"},
                                                                     {icons->frontFlipIcon, "front"},
                                                                     {icons->scoreIcon, "score"},
                                                                     {icons->backFlipIcon, "back"}};
        for (const auto& [icon, name] : named)
            if (icon->get_activeSelf())
                shown += (shown.empty() ? "" : " ") + std::string(name);
        EXPECT_EQ(shown, c.shownIcons) << c.goals;
    }
    EXPECT_EQ(TakeLog().find("rror"), std::string::npos);
}

// --- Labels and small views ---

TEST_F(LevelListGoalTest, LevelLabelsShowBudgetNumberAndTitleOrThePlaceholder)
{
    StartRegistry();
    StartTexts();
    Ref<ME::GameObject> item = MakeGameObject("Item", Host());
    item->SetActive(false);
    Ref<LevelItemContext> context = AddScript<LevelItemContext>(item);
    auto budget = Label<Game::BudgetText>(item, "Budget");
    auto number = Label<Game::LevelNumberText>(item, "Number");
    auto title = Label<Game::LevelTitleText>(item, "Title");
    auto upper = Label<Game::LevelTitleText>(item, "Upper");
    // The same level then feeds two title labels, one of them in capitals, which shows that the
    // flag acts on its own label only.
    upper.first->upperCase = true;
    Ref<ME::GameObject> themeObject = MakeGameObject("Theme", item);
    Ref<Game::ThemeLabelView> theme = AddScript<Game::ThemeLabelView>(themeObject);
    theme->themeKey = Text("car");
    Ref<Game::LevelContextValue> passed = AddScript<Game::LevelContextValue>(item);
    item->SetActive(true);
    Frames(2);
    // Reads the labels anew at each call, in the order budget, number, title, capital title.
    auto texts = [&] {
        return Utf8(budget.second->get_text()) + "|" + Utf8(number.second->get_text()) + "|" +
               Utf8(title.second->get_text()) + "|" + Utf8(upper.second->get_text());
    };
    // No level has been set yet, so all four labels show the placeholder and the theme view stays
    // hidden.
    EXPECT_EQ(texts(), "-|-|-|-") << TakeLog();
    EXPECT_FALSE(theme->get_IsShown());

    context->Set(LevelAt(1));
    Frames(2);
    EXPECT_EQ(texts(), "$1500|2|Stufe 1-2|STUFE 1-2");
    EXPECT_TRUE(theme->get_IsShown()) << "B is a car level";
    EXPECT_EQ(passed->get_Value().Get(), LevelAt(1).Get()) << "the context's record, passed on as it is";
    // Going from the car level to the truck level checks that the theme view also hides again, not
    // only that it can appear.
    context->Set(LevelAt(0));
    Frames(2);
    EXPECT_EQ(texts(), "$1000|1|Stufe 1-1|STUFE 1-1");
    EXPECT_FALSE(theme->get_IsShown()) << "A is a truck level";
}

TEST_F(LevelListGoalTest, TheMenuShortcutHidesItselfOnEveryEnable)
{
    Ref<ME::GameObject> shortcut = MakeGameObject("Shortcut", Host());
    Ref<ME::GameObject> content = MakeGameObject("Content", shortcut);
    Ref<Game::MenuSceneShortcutView> view = AddScript<Game::MenuSceneShortcutView>(shortcut);
    Frames(2);
    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    EXPECT_TRUE(view->get_IsShown());
    // Off and on within the same frame still counts as a new enable, which must undo the
    // SetVisible above.
    shortcut->SetActive(false);
    shortcut->SetActive(true);
    Frames(2);
    EXPECT_FALSE(view->get_IsShown());
    // Switching the parent off and on leaves the child's own flag alone, so a cleared flag here is
    // the view's doing.
    EXPECT_FALSE(content->get_activeSelf());
}

} // namespace
