/*
 * Checks the menu's level and world components on the headless engine by building small object
 * trees, running frames and reading back children, texts, pictures and logs. Objects are mostly
 * made inactive, given their fields and only then activated, so that the first enable finds
 * everything set. The registry started by the menu fixture is the shared state: a test changes its
 * selection, readiness or records and then looks at what the components made of it. Reading the
 * log also empties it, so each log check covers only what was written since the one before.
 */
#include "Game/Levels/Menu/ItemBinders.h"
#include "Game/Levels/Menu/WorldListView.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/UI/Lists/PagedContainer.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Levels/Views/MenuTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;

// A file that cannot be opened yields an empty string rather than an error, so callers must check
// that the text is not empty before using it. Binary mode keeps the line ends as they are stored.
std::string ReadContent(const char* name)
{
    std::ifstream file(std::string(MIREL_CONTENT_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
namespace ME = MirelEngine;
using Game::LevelRecord;
using Game::WorldItemContext;
using Game::WorldListView;
using Game::WorldRecord;
using menu_test::Utf8;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

// --- The world list ---

class WorldListTest : public menu_test::MenuTest
{
protected:
    // The page view and the list on one inactive object, the container beside it with a stale
    // child, and an item template (a world context with a stars and a price label) outside the
    // container.
    Ref<WorldListView> MakeList(bool withContext = true)
    {
        m_Menu = MakeGameObject("Menu", Host());
        // The menu stays off until the test turns it on. The list's container and template are
        // assigned further down, and an enable before that would run without them.
        m_Menu->SetActive(false);
        m_Pages = AddScript<Game::PagedContainer>(m_Menu);
        m_Container = MakeGameObject("Container", m_Menu)->get_transform();
        // This child lets a test tell whether a rebuild has run: it is gone after a rebuild and
        // still there while the registry is not ready.
        MakeGameObject("Stale", m_Container->get_gameObject());
        // Put away once its scripts are made: a script added under an inactive parent has none yet.
        Ref<ME::GameObject> templates = MakeGameObject("Templates");
        Ref<ME::GameObject> item = MakeGameObject("WorldItem", templates);
        // Without the context the item gets no labels either, so the bare template has nothing on
        // it that reads a world.
        if (withContext)
        {
            AddScript<WorldItemContext>(item);
            Label<Game::WorldStarsText>(item, "Stars");
            Label<Game::WorldPriceText>(item, "Price");
        }
        templates->SetActive(false);
        Ref<WorldListView> list = AddScript<WorldListView>(m_Menu);
        list->container = m_Container;
        list->itemPrefab = item;
        return list;
    }

    // Takes a zero-based child index and needs items made from a template with a context. There is
    // no null check on the way, so assert the children first.
    Ref<WorldRecord> ContextWorld(int32_t child)
    {
        return m_Container->GetChild(child)->get_gameObject()->GetComponent<WorldItemContext>()->get_World();
    }

    Ref<ME::GameObject> m_Menu;
    Ref<Game::PagedContainer> m_Pages;
    Ref<ME::Transform> m_Container;
};

// Records are compared by reference, not by id: an item has to hold the very record that the
// registry hands out, or later changes to that record would not reach it.
TEST_F(WorldListTest, EachRebuildReplacesTheContainersChildrenWithOneBoundItemPerWorld)
{
    StartRegistry();
    Ref<WorldListView> list = MakeList();
    m_Menu->SetActive(true);
    Frames(2);
    // Each item carries its world's id as its name instead of the template's name, in registry
    // order, and the stale child is no longer among them.
    ASSERT_EQ(ChildNames(m_Container), "W1 W2 W3") << TakeLog();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ContextWorld(i).Get(), WorldAt(i).Get()) << i;
    EXPECT_EQ(m_Pages->get_CurrentPage(), 1);
    // The item's binders read the world through the item's context.
    Ref<ME::Transform> starsHolder = m_Container->GetChild(0)->Find(Text("Stars"));
    ASSERT_FALSE(starsHolder.IsNull());
    Ref<ME::UI::Text> stars = starsHolder->get_gameObject()->GetComponent<ME::UI::Text>();
    EXPECT_EQ(Utf8(stars->get_text()), "0/3");

    // A rebuild by hand and one by the registry's Built: old items gone before new ones come.
    const std::vector<int32_t> first = ChildIds(m_Container);
    // Two rebuilds run here with no frame between them. If the second one added to the first, the
    // container would show six names instead of three.
    list->Rebuild();
    m_Registry->Build();
    Frame();
    EXPECT_EQ(ChildNames(m_Container), "W1 W2 W3");
    // The names are the same after every rebuild, so only the instance ids can prove that the
    // items are new ones.
    for (int32_t id : ChildIds(m_Container))
        EXPECT_EQ(std::count(first.begin(), first.end(), id), 0) << "a first item survived";
    EXPECT_EQ(ContextWorld(1).Get(), WorldAt(1).Get()) << "the rebuilt registry's records";
    // The needle leaves out the first letter so that it matches both "Error" and "error".
    EXPECT_EQ(TakeLog().find("rror"), std::string::npos);
}

// The content's own world and level tables, as a player's menu reads them: the game's two worlds
// and no test world, each item with its stars and price.
TEST_F(WorldListTest, TheContentsWorldsEachShowTheirStarsAndPrice)
{
    const std::string worlds = ReadContent("levels-a.csv");
    const std::string levels = ReadContent("levels-b.csv");
    // An unreadable file would come back as empty text, so this stops the test before the registry
    // is started on nothing.
    ASSERT_FALSE(worlds.empty());
    ASSERT_FALSE(levels.empty());
    StartRegistry(worlds, levels);
    MakeList();
    m_Menu->SetActive(true);
    Frames(2);
    ASSERT_EQ(ChildNames(m_Container), "W1 W2") << TakeLog();
    // Looks the label up by its object's name under the item and follows each result unchecked.
    // The names must match those given to the template in MakeList.
    auto label = [&](int32_t child, const char* name) {
        return Utf8(m_Container->GetChild(child)->Find(Text(name))->get_gameObject()->GetComponent<ME::UI::Text>()->get_text());
    };
    // The stars of each world's six levels. The first world is open from the start, the second has
    // its unlock price.
    const char* stars[] = {"0/11", "0/12"};
    const char* prices[] = {"0", "5000"};
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(label(i, "Stars"), stars[i]);
        EXPECT_EQ(label(i, "Price"), prices[i]);
    }
}

TEST_F(WorldListTest, AListEnabledBeforeTheRegistryIsBuiltFillsOnBuiltAndStopsListeningWhenDisabled)
{
    StartRegistry();
    WorldAt(1)->Unlock();
    // With the registry marked as not ready, enabling the list must leave the container untouched,
    // which the surviving stale child shows.
    m_Registry->set_IsReady(false);
    MakeList();
    m_Menu->SetActive(true);
    Frame();
    EXPECT_EQ(ChildNames(m_Container), "Stale") << TakeLog();

    // The selection is made before the build, and the check further down shows that it is still W2
    // once the build has run.
    m_Registry->SetSelected(WorldAt(1), LevelAt(2));
    m_Registry->Build();
    Frame();
    EXPECT_EQ(ChildNames(m_Container), "W1 W2 W3");
    ASSERT_EQ(Utf8(m_Registry->get_SelectedWorld()->get_Id()), "W2") << TakeLog();

    // The page follows the selected world at the next enable.
    m_Menu->SetActive(false);
    // The ids are taken while the list is off. A rebuild would give the same names but different
    // ids, so comparing ids is what reveals a listener left behind.
    const std::vector<int32_t> kept = ChildIds(m_Container);
    m_Registry->Build();
    EXPECT_EQ(ChildIds(m_Container), kept) << "a disabled list does not rebuild";
    m_Menu->SetActive(true);
    Frame();
    // Pages count from one while worlds count from zero: the selected world has index 1, so its
    // page is 2. With the first world selected the page is 1, as the first test expects.
    EXPECT_EQ(m_Pages->get_CurrentPage(), 2);
}

// A template without a world context still gives the items, each warned of.
TEST_F(WorldListTest, ATemplateWithoutAWorldContextIsWarnedOfForEachItem)
{
    StartRegistry();
    MakeList(false);
    m_Menu->SetActive(true);
    Frames(2);
    EXPECT_EQ(ChildNames(m_Container), "W1 W2 W3");
    const std::string log = TakeLog();
    // The warning names the template, not the world, so the same line appears once for each of the
    // three worlds.
    EXPECT_EQ(CountOf(log, "The world item has no WorldItemContext: WorldItem"), 3u) << log;
}

// --- The item binders ---

class WorldListBinderTest : public menu_test::MenuTest
{
};

// One object carries both a world and a level context, and each label picks the one it needs. The
// six texts are joined with bars so that a single comparison covers them all.
TEST_F(WorldListBinderTest, WorldAndLevelLabelsShowTheContextsRecordOrTheirFallback)
{
    StartRegistry();
    StartTexts();
    Ref<ME::GameObject> item = MakeGameObject("Item", Host());
    // The title flags below are set while the item is off, so the labels already have them when
    // they first refresh.
    item->SetActive(false);
    Ref<WorldItemContext> world = AddScript<WorldItemContext>(item);
    Ref<Game::LevelItemContext> level = AddScript<Game::LevelItemContext>(item);
    auto price = Label<Game::WorldPriceText>(item, "Price");
    auto title = Label<Game::WorldTitleText>(item, "Title");
    auto upper = Label<Game::WorldTitleText>(item, "Upper");
    // Both flags are set on purpose. The expected "WELT 2" shows that upper case wins and the full
    // title stays, while the label with numberOnly alone shows "2".
    upper.first->upperCase = true;
    upper.first->numberOnly = true;
    auto number = Label<Game::WorldTitleText>(item, "Number");
    number.first->numberOnly = true;
    auto stars = Label<Game::WorldStarsText>(item, "Stars");
    auto best = Label<Game::LevelBestScoreText>(item, "Best");
    item->SetActive(true);
    Frames(2);
    auto texts = [&] {
        return Utf8(price.second->get_text()) + "|" + Utf8(title.second->get_text()) + "|" +
               Utf8(upper.second->get_text()) + "|" + Utf8(number.second->get_text()) + "|" +
               Utf8(stars.second->get_text()) + "|" + Utf8(best.second->get_text());
    };
    // With no record the price and the three titles are empty, which gives the four leading bars,
    // while the stars fall back to "-/-" and the best score to "-".
    EXPECT_EQ(texts(), "||||-/-|-") << TakeLog();

    world->Set(WorldAt(1));
    level->Set(LevelAt(2));
    Frames(2);
    // The second world costs 250 and is titled "Welt 2", so the three title forms are "Welt 2",
    // "WELT 2" and "2". None of its two stars is earned, and level C has no score yet.
    EXPECT_EQ(texts(), "250|Welt 2|WELT 2|2|0/2|0");

    // A change of the held record reaches its labels.
    LevelAt(2)->set_BestScore(1234);
    // Neither context is set again here: the label has to learn of the new score from the record
    // it already shows.
    Frames(2);
    EXPECT_EQ(Utf8(best.second->get_text()), "1234");
}

TEST_F(WorldListBinderTest, TheAdsOfferSaysWithAdsOnlyWhileAdsAreOnAndNotBoughtAway)
{
    StartProfile();
    StartTexts();
    m_Texts->Set(Game::AdsOfferText::kWithAdsKey, "with ads");
    m_Texts->Set(Game::AdsOfferText::kAdFreeKey, "ad free");
    struct Case
    {
        bool adsEnabled;
        const char* expected;
    };
    for (const Case& c : {Case{true, "with ads"}, Case{false, "ad free"}})
    {
        // The flag is switched before the label is made, so each case reads it in a fresh label's
        // first refresh and no change notice is needed.
        m_Startup->adsEnabled = c.adsEnabled;
        auto offer = Label<Game::AdsOfferText>(MakeGameObject("Offer", Host()), "Text");
        Frames(2);
        EXPECT_EQ(Utf8(offer.second->get_text()), c.expected) << c.adsEnabled << TakeLog();
    }
}

// The picture of a world whose number is beyond the list is the list's index failure: the refresh
// stops there and the image keeps what it showed. A level without a picture of its id shows none.
TEST_F(WorldListBinderTest, PicturesBeyondTheListFailTheRefreshAndAMissingLevelPictureShowsNone)
{
    StartRegistry();
    Ref<ME::GameObject> item = MakeGameObject("Item", Host());
    item->SetActive(false);
    Ref<WorldItemContext> world = AddScript<WorldItemContext>(item);
    Ref<Game::LevelItemContext> level = AddScript<Game::LevelItemContext>(item);
    Ref<ME::GameObject> worldPicture = MakeGameObject("WorldPicture", item);
    Ref<ME::UI::Image> worldImage = AddScript<ME::UI::Image>(worldPicture);
    // The list is empty, so even the first world's number lies beyond its end.
    AddScript<Game::WorldPictureBinder>(worldPicture)->pictures = Game::SpriteList::New();
    Ref<ME::GameObject> levelPicture = MakeGameObject("LevelPicture", item);
    Ref<ME::UI::Image> levelImage = AddScript<ME::UI::Image>(levelPicture);
    AddScript<Game::LevelPictureBinder>(levelPicture)->pictures = Game::SpriteList::New();
    item->SetActive(true);
    Frames(2);
    EXPECT_EQ(TakeLog().find("Exception"), std::string::npos) << "no record, no picture";

    world->Set(WorldAt(0));
    level->Set(LevelAt(0));
    Frames(2);
    const std::string log = TakeLog();
    // Exactly one exception shows the difference between the two binders: the world picture is
    // fetched by position and fails, while the level picture is searched by id and simply finds
    // nothing.
    EXPECT_EQ(CountOf(log, "ArgumentOutOfRangeException"), 1u) << log;
    EXPECT_TRUE(worldImage->get_sprite().IsNull());
    EXPECT_TRUE(levelImage->get_sprite().IsNull());
}

TEST_F(WorldListBinderTest, TheFirstEnableAloneAsksForAnAdvertisementOfTypeTwo)
{
    AddScript<Game::Online::AdScheduler>(MakeGameObject("Ads"));
    Frames(2);
    // Clears whatever the scheduler wrote while starting, so that a request found later comes from
    // the screen.
    TakeLog();
    Ref<ME::GameObject> screen = MakeGameObject("Screen", Host());
    Ref<Game::AdOnFirstEnable> first = AddScript<Game::AdOnFirstEnable>(screen);
    Frames(2);
    const std::string request = "AdScheduler: standard request of type " + std::to_string(Game::AdOnFirstEnable::kAdType);
    EXPECT_NE(TakeLog().find(request), std::string::npos);
    EXPECT_TRUE(first->shown);

    // Turning the object off and on gives a second enable. The shown flag was set by the first one
    // and holds the request back.
    screen->SetActive(false);
    screen->SetActive(true);
    Frames(2);
    EXPECT_EQ(TakeLog().find(request), std::string::npos) << "asked once only";
}

TEST_F(WorldListBinderTest, TheLevelListSourceHoldsTheRegistrysLevelsOnlyWhileItIsReady)
{
    StartRegistry();
    Ref<Game::LevelListSource> source = AddScript<Game::LevelListSource>(MakeGameObject("Source", Host()));
    Frames(2);
    ASSERT_TRUE(source->get_HasValue()) << TakeLog();
    EXPECT_EQ(source->get_Value().Get(), m_Registry->get_Levels().Get());

    // A build makes a new list, which the registry's change brings.
    m_Registry->Build();
    // The change is raised by hand after the build, and again after the ready flag is cleared
    // below, so that the source looks at the registry anew each time.
    m_Registry->NotifyChanged();
    Frames(2);
    EXPECT_EQ(source->get_Value().Get(), m_Registry->get_Levels().Get());
    m_Registry->set_IsReady(false);
    m_Registry->NotifyChanged();
    Frames(2);
    EXPECT_FALSE(source->get_HasValue());
}

// --- The components bound to the level state ---

constexpr const char* kSceneName = "Canyon";

// Adds a runtime scene manager with a named active scene to the menu fixture, because the level
// state machine is run here beside a registry double that is given that same scene name.
class WorldListStateTest : public menu_test::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        CreateRuntimeSceneManager();
        // Only the active scene's name is read: the test's objects stay out of its root list.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(kSceneName);
        TakeLog();
    }
    void TearDown() override
    {
        // The base fixture goes first, in reverse of SetUp, so the scene manager still exists
        // while the test's objects are taken down.
        MenuTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // A machine that has begun in Building, with the loader and registry doubles beside it.
    Ref<Game::LevelStateMachine> StartMachine()
    {
        m_Level = MakeGameObject("Level");
        // Both doubles are on the object before the machine is added, so they are already there
        // when it starts.
        AddScript<level_test::PendingRequestDouble>(m_Level);
        AddScript<level_test::LevelsDouble>(m_Level)->sceneName = Text(kSceneName);
        Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(m_Level);
        Frames(3);
        // This is an EXPECT because an ASSERT returns without a value and cannot be used in a
        // function that returns the machine.
        EXPECT_EQ(machine->GetState(), 2) << TakeLog();
        return machine;
    }

    static Ref<Game::StateList> States(std::initializer_list<int32_t> states)
    {
        Ref<Game::StateList> list = Game::StateList::New();
        for (int32_t state : states)
            list->Add(state);
        return list;
    }

    Ref<ME::GameObject> m_Level;
};

TEST_F(WorldListStateTest, StateViewAndFaderFollowTheListedStatesAndTheActionSetsItsState)
{
    Ref<Game::LevelStateMachine> machine = StartMachine();
    Ref<ME::GameObject> viewObject = MakeGameObject("View", m_Level);
    viewObject->SetActive(false);
    Ref<ME::GameObject> content = MakeGameObject("Content", viewObject);
    Ref<Game::StateView> view = AddScript<Game::StateView>(viewObject);
    // States 2 and 3 are both listed, so moving between them must change nothing; only 4, the
    // target of the action, lies outside.
    view->states = States({2, 3});
    Ref<ME::GameObject> faderObject = MakeGameObject("Fader", m_Level);
    faderObject->SetActive(false);
    Ref<ME::CanvasGroup> group = AddScript<ME::CanvasGroup>(faderObject);
    Ref<Game::StateCanvasFader> fader = AddScript<Game::StateCanvasFader>(faderObject);
    fader->states = States({2, 3});
    // A value other than 0 or 1 proves that the fader uses this field and not a fixed alpha.
    fader->alphaWhenNotInteractable = 0.25f;
    Ref<ME::GameObject> buttonObject = MakeGameObject("Drive", m_Level);
    buttonObject->SetActive(false);
    AddScript<ME::UI::Button>(buttonObject);
    Ref<Game::SetStateAction> drive = AddScript<Game::SetStateAction>(buttonObject);
    drive->targetState = 4;
    viewObject->SetActive(true);
    faderObject->SetActive(true);
    buttonObject->SetActive(true);
    Frames(2);

    struct Step
    {
        int32_t state;
        bool shown;
    };
    // Gives the components two frames to follow, then checks the machine, the view, its content
    // and the canvas group against one flag, as view and fader list the same states.
    auto check = [&](const Step& step) {
        Frames(2);
        EXPECT_EQ(machine->GetState(), step.state);
        EXPECT_EQ(view->get_IsShown(), step.shown) << step.state;
        EXPECT_EQ(content->get_activeSelf(), step.shown) << step.state;
        EXPECT_EQ(group->get_interactable(), step.shown) << step.state;
        EXPECT_FLOAT_EQ(group->get_alpha(), step.shown ? 1.0f : 0.25f) << step.state;
    };
    check({2, true});
    machine->SetState(3);
    check({3, true});
    machine->SetState(2);
    // The action is invoked directly, without a click on the button. It follows SetState(2) with
    // no frame between, so the check sees only the final state 4.
    drive->Invoke();
    check({4, false});
    machine->SetState(2);
    check({2, true});
    EXPECT_EQ(TakeLog().find("rror"), std::string::npos);
}

// --- The level preview ---

TEST_F(WorldListBinderTest, APreviewIsTheSelectedLevelsPrefabAndALevelWithoutOneIsWarnedOfOnce)
{
    StartRegistry();
    Ref<ME::GameObject> templates = MakeGameObject("Templates");
    templates->SetActive(false);
    // The prefabs' names equal the ids of levels A and B. Level C is left without one for the
    // warning below.
    Ref<ME::GameObject> previewOfA = MakeGameObject("A", templates);
    Ref<ME::GameObject> previewOfB = MakeGameObject("B", templates);

    // The spawner beside its screen's view: the view's children are its content, which it hides.
    Ref<ME::GameObject> stage = MakeGameObject("Screen", Host());
    stage->SetActive(false);
    Ref<Tarnwell::UIView> screenView = AddScript<Tarnwell::UIView>(stage);
    Ref<Game::LevelPreviewSpawner> spawner = AddScript<Game::LevelPreviewSpawner>(stage);
    spawner->prefabs = Game::LevelPreviewSpawner::PrefabList::New();
    spawner->prefabs->Add(previewOfA);
    spawner->prefabs->Add(previewOfB);
    stage->SetActive(true);
    Frames(2);
    ASSERT_FALSE(spawner->get_Instance().IsNull()) << TakeLog();
    EXPECT_EQ(spawner->get_Instance()->get_transform()->get_parent().Get(), stage->get_transform().Get());
    // The instance bears the plain prefab name, with nothing added to mark it as a copy.
    EXPECT_EQ(Utf8(spawner->get_Instance()->get_name()), "A");

    // Another selection replaces the preview; C has none.
    m_Registry->SetSelected(WorldAt(1), LevelAt(2));
    Frames(2);
    EXPECT_TRUE(spawner->get_Instance().IsNull());
    // The null instance alone would not show that the old object was destroyed, so the children
    // are counted as well.
    EXPECT_EQ(stage->get_transform()->get_childCount(), 0) << "the old preview is gone";
    const std::string log = TakeLog();
    // Two frames have passed since the selection changed, so a warning repeated on each refresh
    // would be counted twice.
    EXPECT_EQ(CountOf(log, "No preview prefab for the level \"C\"."), 1u) << log;

    m_Registry->SetSelected(WorldAt(0), LevelAt(1));
    screenView->SetVisible(Tarnwell::OptionalBool::Of(true));
    Frames(2);
    ASSERT_FALSE(spawner->get_Instance().IsNull());
    EXPECT_EQ(Utf8(spawner->get_Instance()->get_name()), "B");
    EXPECT_EQ(stage->get_transform()->get_childCount(), 1);
}

// --- The level query ---

TEST_F(WorldListBinderTest, LevelsWithReplaysWalksTheRegistrysLevelsAsTheyAreWhenWalked)
{
    StartRegistry();
    Ref<System::Collections::IEnumerable> query = Game::LevelQueries::LevelsWithReplays(m_Registry);
    // Asks the same query object for a new enumerator on every call, so each walk starts from the
    // beginning and sees the levels as they are at that moment.
    auto walk = [&] {
        std::string ids;
        Ref<System::Collections::IEnumerator> it = query->GetEnumerator();
        while (it->MoveNext())
            ids += Utf8(SR::RefCast<LevelRecord>(it->get_Current())->get_Id());
        return ids;
    };
    EXPECT_EQ(walk(), "");
    LevelAt(2)->AddReplayEntry(Text("run"), 10, 2);
    LevelAt(0)->AddReplayEntry(Text("run"), 20, 2);
    // C received its replay before A, yet the result is "AC": the order is the registry's, not
    // that of the entries.
    EXPECT_EQ(walk(), "AC") << "filtered when walked, not when asked";
    // The lambda never walks the result, so a null registry has to fail in the call itself and not
    // at the first step.
    EXPECT_EQ(Raised([] { Game::LevelQueries::LevelsWithReplays(nullptr); }), "NullReferenceException");
}

} // namespace
