/*
 * Checks the scripts that read the level registry's selection (providers, labels) and those that
 * change it from a click or a toggle. SetUp() builds one screen below the registry, with the
 * localization, catalogue, keyed values and loader that the tested scripts use. A test adds its
 * scripts there, changes the selection through m_Levels or a UI event, and compares the result.
 * Changes arrive through deferred calls and frames, so Settle() has to come between a change of
 * the registry or an item's record and the check. TakeLog() empties the log as it reads it, so a
 * check sees just what was logged since the last one.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Levels/Menu/SelectionProviders.h"
#include "Game/Levels/Menu/SelectionSetters.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/ToggleGroup.h"
#include "Tests/Game/Levels/Views/MenuStateTestScripts.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelNameCatalogue.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Game/Progress/LevelRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace selection_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// One language each of the labels' keys and the catalogue's name keys.
class LabelLanguages final : public Game::LocalizationService
{
    MIREL_CLASS(LabelLanguages, Game::LocalizationService, "SelectionTests", "LabelLanguages")
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        const std::string name = language->ToUTF8();
        // Two languages are enough for the label test to tell a changed language from a changed
        // level; a language without a table gives null.
        if (name != "en" && name != "de")
            return nullptr;
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, language);
        // One entry to a line, key and text parted by a tab. "level" and "levelname" are the words
        // in front of the labels, and "name.a" is the name key that SetUp() gives to "A", so "A"
        // reads "Level 1" and "Name The Canyon" in English, "Stufe 1" and "Name Die Schlucht" in
        // German.
        table->Load(Text(name == "en" ? "level\tLevel\r\nlevelname\tName\r\nname.a\tThe Canyon\r\n"
                                      : "level\tStufe\r\nlevelname\tName\r\nname.a\tDie Schlucht\r\n"));
        return table;
    }
    MIREL_METHOD(LoadTable)
};

void RegisterSelectionTestClasses(SR::AssemblyImage* image)
{
    // The fixture derives from MenuStateTest, so that fixture's script classes are needed in the
    // image as well as the one added here.
    menu_state_test::RegisterMenuStateTestClasses(image);
    SR::RegisterClass<LabelLanguages>(image);
}

namespace
{
// A level screen below the registry (two worlds: "W1" with "A" and "B", "W2" with "C"): the
// localization in English, the catalogue naming "A" only, the screen's keyed values with the
// screen key, the loader and the analytics reporter. "A" starts selected.
class SelectionTest : public menu_state_test::MenuStateTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("SelectionTests.dll", &RegisterSelectionTestClasses); }

    void SetUp() override
    {
        // Runs first because the screen is parented to m_LevelsObject, which belongs to the base
        // fixture.
        MenuStateTest::SetUp();
        // Inactive until all scripts are added and their fields filled, so that they wake up with
        // the catalogue and the keyed values in place.
        m_Screen = MakeInactive("LevelScreen", m_LevelsObject);
        m_Localization = AddScript<LabelLanguages>(m_Screen);
        m_Catalogue = AddScript<Game::LevelNameCatalogue>(m_Screen);
        // Slot 0 stays null and the record goes into slot 1, so each lookup of "A" also has to get
        // past an empty slot.
        m_Catalogue->records = Game::LevelNameCatalogue::RecordArray::New(2);
        Ref<Game::LevelNameRecord> a = SR::New<Game::LevelNameRecord>();
        a->key = Text("A");
        a->nameKey = Text("name.a");
        (*m_Catalogue->records)[1] = a;
        m_Values = AddScript<Tarnwell::KeyedValues>(m_Screen);
        m_Values->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(Game::TapToSelectOrStart::kScreenKey);
        // The starting value of the screen key. A tap that starts a level replaces it with the
        // loading screen's value.
        entry->initialValue = Text("Levels");
        (*m_Values->entries)[0] = entry;
        AddScript<Game::LoadingScreenModel>(m_Screen);
        m_Loader = AddScript<Game::LevelLoader>(m_Screen);
        AddScript<Game::Online::AnalyticsEventReporter>(m_Screen);
        m_Screen->SetActive(true);
        Frames(2);
        ASSERT_TRUE(m_Localization->Load(Text("en")));
        Settle();
        // The tests count on this starting point, so a different selection stops here and not in a
        // confusing later check.
        ASSERT_EQ(m_Levels->get_SelectedLevel().Get(), Level(0).Get());
        // Drops what the set-up logged; several tests expect an empty log after their own first
        // steps.
        TakeLog();
    }
    void TearDown() override
    {
        // The loader is still null if SetUp() ended before creating it.
        if (!m_Loader.IsNull() && !m_Loader->loadRoutine.IsNull())
        {
            // A load started by a test's last tap may still be running, so it is stopped before
            // the base fixture takes the scene down.
            m_Loader->loadRoutine->Stop();
            m_Loader->loadRoutine = nullptr;
        }
        MenuStateTest::TearDown();
    }

    void Settle()
    {
        // The queued calls run first, then the frames, so scripts that react during a frame see
        // the result of those calls.
        Tarnwell::DeferredCallQueue::Drain();
        Frames(2);
    }
    template <class Script>
    Ref<Script> AddTo(const char* name, const Ref<ME::GameObject>& parent = nullptr)
    {
        // Without a parent of its own the object goes below the screen, next to the services the
        // scripts need.
        return AddScript<Script>(MakeGameObject(name, parent.IsNull() ? m_Screen : parent));
    }
    // A list item standing for the world or level, with a button and the component under test.
    template <class Setter, class Context, class Record>
    Ref<Setter> MakeItem(const Ref<Record>& record, Ref<Context>* context = nullptr)
    {
        // Built inactive so that the context already has its record when the item wakes up. The
        // setter shares an object with the button because its get_CachedComponent() is that
        // button, through which the tests click.
        Ref<ME::GameObject> item = MakeInactive("Item", m_Screen);
        Ref<Context> itemContext = AddScript<Context>(item);
        itemContext->assigned = record;
        Ref<ME::GameObject> button = MakeGameObject("Button", item);
        AddScript<ME::UI::Button>(button);
        Ref<Setter> setter = AddScript<Setter>(button);
        item->SetActive(true);
        Settle();
        // Callers that go on to show other records in the same item keep the context and call
        // SetNow() on it.
        if (context != nullptr)
            *context = itemContext;
        return setter;
    }
    std::string LabelText(const Ref<ME::UI::Text>& label) { return label->get_text()->ToUTF8(); }

    Ref<ME::GameObject> m_Screen;
    Ref<LabelLanguages> m_Localization;
    Ref<Game::LevelNameCatalogue> m_Catalogue;
    Ref<Tarnwell::KeyedValues> m_Values;
    Ref<Game::LevelLoader> m_Loader;
};

// --- Selection values ---

// Each provider answers its own one of the four values, and follows the registry's changes of it.
TEST_F(SelectionTest, EachProviderFollowsItsOwnSelectionValue)
{
    Ref<Game::SelectedGroupProvider> group = AddTo<Game::SelectedGroupProvider>("Group");
    Ref<Game::SelectedLevelProvider> level = AddTo<Game::SelectedLevelProvider>("Level");
    Ref<Game::SelectionValue3Provider> bridge = AddTo<Game::SelectionValue3Provider>("Bridge");
    Ref<Game::SelectionValue4Provider> replay = AddTo<Game::SelectionValue4Provider>("Replay");
    Settle();
    EXPECT_EQ(TakeLog(), "");
    // Both entries belong to "C" and are made while "A" is selected. Making them selects nothing:
    // the first check below still expects null for both.
    Ref<Game::BridgeEntry> savedBridge = Level(2)->AddBridgeEntry(Text("bridge"));
    Ref<Game::ReplayEntry> savedReplay = Level(2)->AddReplayEntry(Text("replay"), 120, 1);

    struct Expected
    {
        const char* step;
        // Null stands for no value, and for the last two it also gives the expected
        // get_HasValue().
        System::Object *world, *level, *bridge, *replay;
    };
    auto Check = [&](const Expected& e) {
        SCOPED_TRACE(e.step);
        Settle();
        // Objects are compared by identity, so an equal copy would not pass.
        EXPECT_EQ(group->get_Value().GetObject(), e.world);
        EXPECT_EQ(level->get_Value().GetObject(), e.level);
        EXPECT_EQ(bridge->get_Value().GetObject(), e.bridge);
        EXPECT_EQ(replay->get_Value().GetObject(), e.replay);
        EXPECT_EQ(bridge->get_HasValue(), e.bridge != nullptr);
        EXPECT_EQ(replay->get_HasValue(), e.replay != nullptr);
    };
    Check({"at the start", World(0).GetObject(), Level(0).GetObject(), nullptr, nullptr});
    m_Levels->SetSelected(World(1), Level(2));
    Check({"another world", World(1).GetObject(), Level(2).GetObject(), nullptr, nullptr});
    m_Levels->set_SelectedBridgeEntry(savedBridge);
    Check({"a saved bridge", World(1).GetObject(), Level(2).GetObject(), savedBridge.GetObject(), nullptr});
    // Choosing a replay leaves the saved bridge selected; the two values are independent of each
    // other.
    m_Levels->set_SelectedReplayEntry(savedReplay);
    Check({"a replay", World(1).GetObject(), Level(2).GetObject(), savedBridge.GetObject(), savedReplay.GetObject()});
    m_Levels->set_SelectedBridgeEntry(nullptr);
    // The selection moves to "B" while the replay of "C" stays selected, so a new level does not
    // clear the replay by itself.
    m_Levels->SetSelected(World(0), Level(1));
    Check({"the bridge cleared", World(0).GetObject(), Level(1).GetObject(), nullptr, savedReplay.GetObject()});
}

// --- Labels ---

TEST_F(SelectionTest, TheLabelsShowTheSelectedLevelsNumberAndCataloguedName)
{
    Ref<ME::UI::Text> number = AddTo<ME::UI::Text>("Number");
    // The label script goes on the object of the text it fills.
    AddScript<Game::LevelNumberLabel>(number->get_gameObject());
    Ref<ME::UI::Text> name = AddTo<ME::UI::Text>("Name");
    AddScript<Game::LevelNameLabel>(name->get_gameObject());
    Settle();
    EXPECT_EQ(TakeLog(), "");

    struct Case
    {
        // Counted across both worlds: 0 is "A", 1 is "B", 2 is "C".
        int32_t level; // -1: none selected
        const char* language;
        const char* number;
        const char* name;
        bool warned;
    };
    // "B" and "C" are not in the catalogue: their identifier stands in, with a warning. "C" is the
    // first level of its world.
    const Case cases[] = {
        {0, "en", "Level 1", "Name The Canyon", false}, {1, "en", "Level 2", "Name B", true},
        {2, "en", "Level 1", "Name C", true},           {0, "de", "Stufe 1", "Name Die Schlucht", false},
        {-1, "de", "Stufe -", "Name -", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " in " << c.language);
        if (c.level < 0)
        {
            // A registry without a selection, as before its first build.
            m_Levels->set_SelectedLevel(nullptr);
            m_Levels->set_SelectedWorld(nullptr);
            // Sent after both values are null, so whatever rereads the registry on it finds
            // neither a level nor a world.
            m_Levels->NotifyChanged();
        }
        else
            m_Levels->SetSelected(Level(c.level)->get_World(), Level(c.level));
        // Loaded before the settling below, so one pass covers the new level and the new language
        // together.
        m_Localization->Load(Text(c.language));
        Settle();
        EXPECT_EQ(LabelText(number), c.number);
        EXPECT_EQ(LabelText(name), c.name);
        // Kept in a variable because taking the log empties it, and the text is needed for the
        // search and again for the failure message.
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(Game::LevelNameLabel::kNotCatalogued) != std::string::npos, c.warned) << log;
    }
}

TEST_F(SelectionTest, TheCatalogueGivesTheFirstRecordOfAKey)
{
    Ref<Game::LevelNameRecord> second = SR::New<Game::LevelNameRecord>();
    second->key = Text("A");
    second->nameKey = Text("name.other");
    // "A" stands at both ends with an empty slot between: slot 0 leads to "name.a", slot 2 to
    // "name.other". The search ends at slot 0.
    Ref<Game::LevelNameCatalogue::RecordArray> records = Game::LevelNameCatalogue::RecordArray::New(3);
    (*records)[0] = (*m_Catalogue->records)[1];
    (*records)[2] = second;
    m_Catalogue->records = records;
    EXPECT_EQ(m_Catalogue->FindNameKey(Text("A"))->ToUTF8(), "name.a");
    EXPECT_TRUE(m_Catalogue->FindNameKey(Text("a")).IsNull()) << "keys compare ordinally";
    // A null key finds nothing, although slot 1 is null too. The missing array below is likewise a
    // miss and raises nothing.
    EXPECT_TRUE(m_Catalogue->FindNameKey(nullptr).IsNull());
    m_Catalogue->records = nullptr;
    EXPECT_TRUE(m_Catalogue->FindNameKey(Text("A")).IsNull());
}

// --- Setters ---

// A world's tap selects it with its first level, unless it is the selected world already (whose
// selected level then stays); a world without levels selects nothing.
TEST_F(SelectionTest, AWorldsTapSelectsItWithItsFirstLevel)
{
    Ref<Game::WorldItemContext> context;
    Ref<Game::SelectionFromList> setter = MakeItem<Game::SelectionFromList>(World(1), &context);
    ASSERT_TRUE(setter->get_enabled()) << TakeLog();
    struct Case
    {
        const char* step;
        Ref<Game::WorldRecord> item;
        // Level indexes across both worlds, as in Level(): 2 is the first level of the second
        // world.
        int32_t selectedBefore, selectedAfter;
    };
    // Never added to the registry; it is a record without levels to take one from.
    Ref<Game::WorldRecord> empty = SR::New<Game::WorldRecord>();
    // From "B", a tap on the other world goes to "C". From "B", a tap on its own world stays on
    // "B" and does not jump back to "A". The empty world leaves "A" selected.
    const Case cases[] = {
        {"another world", World(1), 1, 2},
        {"the selected world", World(0), 1, 1},
        {"a world without levels", empty, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // The starting selection and the item's record are both set before the settling, so the
        // click meets a setter that knows both.
        m_Levels->SetSelected(Level(c.selectedBefore)->get_World(), Level(c.selectedBefore));
        context->SetNow(c.item);
        Settle();
        // Clicking through the button's event also checks that the setter subscribed to it.
        setter->get_CachedComponent()->get_onClick()->Invoke();
        EXPECT_EQ(m_Levels->get_SelectedLevel().Get(), Level(c.selectedAfter).Get());
        EXPECT_EQ(m_Levels->get_SelectedWorld().Get(), Level(c.selectedAfter)->get_World().Get());
        EXPECT_EQ(TakeLog(), "");
    }
}

// A level's tap selects it; on the selected level it starts the level when the level is playable,
// and changes nothing when it is locked.
TEST_F(SelectionTest, ALevelsTapSelectsItAndStartsTheSelectedPlayableLevel)
{
    Ref<Game::LevelItemContext> context;
    Ref<Game::TapToSelectOrStart> setter = MakeItem<Game::TapToSelectOrStart>(Level(0), &context);
    ASSERT_TRUE(setter->get_enabled()) << TakeLog();
    struct Case
    {
        const char* step;
        // Equal numbers mean a tap on the level already selected, the one situation in which a
        // start is considered.
        int32_t selected, tapped;
        bool loads;
    };
    // "B" waits for "A" to be completed; "C"'s world is locked on a fresh profile.
    const Case cases[] = {
        {"another level", 0, 1, false},
        {"a level of another world", 0, 2, false},
        {"the selected open level", 0, 0, true},
        {"the selected level behind its previous one", 1, 1, false},
        {"the selected level of a locked world", 2, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // The case that starts a level leaves the loading screen's value here, which would make
        // the later cases look as if they had loaded.
        m_Values->SetValue(Text(Game::TapToSelectOrStart::kScreenKey), Text("Levels"));
        m_Levels->SetSelected(Level(c.selected)->get_World(), Level(c.selected));
        context->SetNow(Level(c.tapped));
        Settle();
        setter->get_CachedComponent()->get_onClick()->Invoke();
        // Holds in each case: the tapped level was either selected before or has just been
        // selected by the tap.
        EXPECT_EQ(m_Levels->get_SelectedLevel().Get(), Level(c.tapped).Get());
        EXPECT_EQ(m_Levels->get_SelectedWorld().Get(), Level(c.tapped)->get_World().Get());
        EXPECT_EQ(m_Loader->get_IsLoadRunning(), c.loads);
        EXPECT_EQ(m_Values->Matches(Text(Game::TapToSelectOrStart::kScreenKey),
                                    Text(Game::TapToSelectOrStart::kLoadingScreen)),
                  c.loads);
        EXPECT_EQ(TakeLog(), "");
        if (!m_Loader->loadRoutine.IsNull())
        {
            // Without this the next case would find the load of this one still running.
            m_Loader->loadRoutine->Stop();
            m_Loader->loadRoutine = nullptr;
        }
    }
    // A completed "A" opens "B".
    Level(0)->set_Completed(true);
    // The same tap that was refused in the fourth case: "B" selected and tapped. Completing "A" is
    // all that has changed.
    m_Levels->SetSelected(World(0), Level(1));
    context->SetNow(Level(1));
    Settle();
    // Calls the handler directly; the cases above already covered the way through the button.
    setter->Tap();
    EXPECT_TRUE(m_Loader->get_IsLoadRunning());
}

// Two mode toggles in one group that allows all off: switching one on hands its mode to the
// building input; switching one off, by hand or by the group, hands nothing.
TEST_F(SelectionTest, AModeToggleSwitchedOnSetsTheBuildingMode)
{
    // Stays inactive throughout, since the test needs no more of it than the stored mode.
    Ref<ME::GameObject> building = MakeInactive("Building", m_Screen);
    Ref<Game::BuildingController> controller = AddScript<Game::BuildingController>(building);
    Ref<Game::BuildingInput> input = AddScript<Game::BuildingInput>(building);
    input->controller = controller;

    Ref<ME::GameObject> toggles = MakeGameObject("Modes", m_Screen);
    Ref<ME::UI::ToggleGroup> group = AddScript<ME::UI::ToggleGroup>(toggles);
    // The last case switches the only lit toggle off, which the group would otherwise not allow.
    group->m_AllowAllOff = true;
    Ref<ME::UI::Toggle> toggle[2];
    Ref<Game::ModeFromToggle> setter[2];
    // Two different values, so the mode found tells which toggle handed it over.
    const int32_t modes[2] = {2, 3};
    for (int i = 0; i < 2; ++i)
    {
        Ref<ME::GameObject> object = MakeGameObject("Mode", toggles);
        toggle[i] = AddScript<ME::UI::Toggle>(object);
        toggle[i]->set_group(group);
        setter[i] = AddScript<Game::ModeFromToggle>(object);
        setter[i]->mode = modes[i];
    }
    Settle();
    // The building input of a level scene is not in this screen: the test hands it over.
    TakeLog();
    for (int i = 0; i < 2; ++i)
    {
        // The setters stay enabled even though no building input was there when they woke up.
        ASSERT_TRUE(setter[i]->get_enabled());
        setter[i]->buildingInput = input;
    }

    struct Case
    {
        int toggle;
        bool on;
        int32_t mode;
    };
    // Switching toggle 1 on makes the group switch toggle 0 off, and the mode has to be 3
    // regardless of that second event. The third case does the same the other way round. The last
    // one switches off by hand, so the mode stays at the idle value set just before.
    const Case cases[] = {{0, true, 2}, {1, true, 3}, {0, true, 2}, {0, false, Game::BuildingInput::kIdle}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "toggle " << c.toggle << (c.on ? " on" : " off"));
        // Reset each time, so a toggle that hands over nothing can be told from one that repeats
        // the earlier mode.
        input->mode = Game::BuildingInput::kIdle;
        toggle[c.toggle]->set_isOn(c.on);
        EXPECT_EQ(input->GetMode(), c.mode);
    }
    // Disabled, it no longer listens.
    setter[1]->set_enabled(false);
    input->mode = Game::BuildingInput::kIdle;
    // The group had switched toggle 1 off, so this is a real change and would set mode 3 if the
    // setter still listened.
    toggle[1]->set_isOn(true);
    EXPECT_EQ(input->GetMode(), Game::BuildingInput::kIdle);
}

} // namespace
} // namespace selection_test
