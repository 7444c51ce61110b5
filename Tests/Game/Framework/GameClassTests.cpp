/*
 * Tests the game's small classes on the headless engine: the class tree of the bases, float
 * records, record collections, inequality predicates, level goals, the playback toggle, the
 * variant spawner and the rewarded advertisement flow. The suite opens its script assembly once,
 * and the tests then build their objects through the fixture. Components that depend on others go
 * through Wake, which configures them on an inactive holder, activates it and drains the deferred
 * calls. Tests whose copies carry scripts start a script manager first, and TearDown stops it
 * after the base fixture has cleaned up.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Levels/Views/LevelGoals.h"
#include "Game/Levels/Replay/PlaybackToggle.h"
#include "Game/Online/Ads/AdResultHooks.h"
#include "Game/Online/Ads/VariantPrefabSpawner.h"
#include "Game/Utilities/FloatRecords.h"
#include "Game/Utilities/GameBases.h"
#include "Game/Utilities/InequalityPredicates.h"
#include "Game/Utilities/PlaceholderClasses.h"
#include "Game/Utilities/RecordCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/GameClassTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace gameclass_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using Text = Ref<System::String>;

Text S(const char* text)
{
    return System::String::New(text);
}

std::string Str(const Text& text)
{
    // Null gets a text of its own, so a comparison can tell it from an empty string.
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// The class name of what the call raised, empty when it returned.
template <class F>
std::string Raised(F&& call)
{
    try
    {
        // A call that returns normally falls through to the empty string at the end, so comparing
        // with a class name also fails when nothing was raised.
        call();
    }
    catch (const SR::ManagedException& failure)
    {
        // Gives the bare class name without its namespace, such as "ArgumentException". Exceptions
        // of other C++ types are not caught here and pass on to the caller.
        return failure.GetException()->GetRuntimeClass()->name;
    }

    return "";
}

class GameClassTest : public framework_test::FrameworkTest
{
protected:
    // gtest calls this once before the suite's first test, so the script classes are registered by
    // the time a test adds one.
    static void SetUpTestSuite() { OpenAssemblies("GameClassTests.dll", &RegisterGameClassTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Drops what the set-up logged, so a test that compares the log with an empty string sees
        // only its own lines.
        TakeLog();
    }
    void TearDown() override
    {
        // The base goes first, so the test's objects are gone before the script manager and the
        // script assets it keeps are destroyed. In a test that started no manager the pointer is
        // still null here.
        FrameworkTest::TearDown();
        framework_test::StopScriptManager(m_ScriptManager);
    }
    ::Object* m_ScriptManager = nullptr;

    // A component on a new child of the root, configured before it wakes, its dependencies served.
    template <class D, class Setup>
    Ref<D> Wake(const Ref<GameObject>& root, Setup setup, const char* name = "Dependant")
    {
        Ref<GameObject> holder = MakeGameObject(name, root);
        // Switched off before the component is added, so that AddScript does not wake it with
        // empty fields; SetActive(true) below wakes it once setup has filled them.
        holder->SetActive(false);
        Ref<D> dependant = AddScript<D>(holder);
        // The holder is passed too, so that setup can add sibling components, such as a button,
        // before anything wakes.
        setup(holder, *dependant);
        holder->SetActive(true);
        // Runs what waking put off right away, without a frame having to pass.
        Tarnwell::DeferredCallQueue::Drain();
        return dependant;
    }
};

// The constructor-only bases keep their place in the class tree, so a query by base type finds
// the game's components.
TEST_F(GameClassTest, TheGameBasesSitUnderTheirFrameworkAndEngineBases)
{
    struct Case
    {
        Ref<System::Type> type, base;
    };
    const Case cases[] = {
        {SR::TypeOf<Game::GameBehaviour>(), SR::TypeOf<Tarnwell::InjectableBehaviour>()},
        {SR::TypeOf<Game::MenuBehaviour>(), SR::TypeOf<Game::GameBehaviour>()},
        {SR::TypeOf<Game::LevelBehaviour>(), SR::TypeOf<Game::GameBehaviour>()},
        {SR::TypeOf<Game::GameView>(), SR::TypeOf<Tarnwell::UIView>()},
        {SR::TypeOf<Game::GameButton>(), SR::TypeOf<Tarnwell::CachedComponentBehaviour>()},
        {SR::TypeOf<Tarnwell::InputStateProviderBase>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Tarnwell::InputStateProvider<Game::InputConfigurationState>>(),
         SR::TypeOf<Tarnwell::InputStateProviderBase>()},
        {SR::TypeOf<Game::InputConfiguration>(), SR::TypeOf<Tarnwell::InputStateProvider<Game::InputConfigurationState>>()},
        {SR::TypeOf<Game::GameComponent>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Game::LevelComponent>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Game::MenuComponent>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Game::EffectComponent>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Game::SceneAnchor>(), SR::TypeOf<MirelEngine::MonoBehaviour>()},
        {SR::TypeOf<Game::EmptyRecord>(), SR::TypeOf<System::Object>()},
    };
    for (const Case& c : cases)
    {
        // An ASSERT, because the next line dereferences the type.
        ASSERT_FALSE(c.type.IsNull());
        // Compares the immediate base, so a class slipped in between the two would fail the check
        // even though the derivation still held. The full name tells which row failed.
        EXPECT_TRUE(c.type->get_BaseType()->Equals(c.base.GetObject())) << Str(c.type->get_FullName());
    }
    // The plain components can be added, and the input configuration is found as a provider.
    Ref<GameObject> holder = MakeGameObject("Holder");
    EXPECT_FALSE(AddScript<Game::SceneAnchor>(holder).IsNull());
    EXPECT_FALSE(AddScript<Game::InputConfiguration>(holder).IsNull());
    // The query names a base two levels up: InputConfiguration derives from InputStateProvider,
    // which derives from InputStateProviderBase.
    EXPECT_FALSE(holder->GetComponent<Tarnwell::InputStateProviderBase>().IsNull());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(GameClassTest, FloatRecordsKeepTheirFieldsInOrder)
{
    Game::FloatRange range(1.5f, 4.0f);
    EXPECT_EQ(range.get_Minimum(), 1.5f);
    EXPECT_EQ(range.get_Maximum(), 4.0f);
    // The maximum is stored as given: -2 lies below the minimum of 1.5 and is neither clamped nor
    // refused.
    range.set_Maximum(-2.0f);
    EXPECT_EQ(range.maximum, -2.0f);
    Game::FloatSize size(3.0f, 0.25f);
    size.set_Width(8.0f);
    EXPECT_EQ(size.get_Width(), 8.0f);
    EXPECT_EQ(size.get_Height(), 0.25f);
    // The stored layout is two floats, the first field first.
    EXPECT_EQ(sizeof(Game::FloatRange), 2 * sizeof(float));
    // Height starting exactly one float in leaves the bytes before it to width, with no padding
    // between the two.
    EXPECT_EQ(offsetof(Game::FloatSize, height), sizeof(float));
}

// The record list and table are the class library's list and dictionary under classes of their own.
TEST_F(GameClassTest, RecordCollectionsAreListsAndDictionaries)
{
    using Records = Game::RecordList<Text>;
    using Table = Game::RecordTable<Text, int32_t>;
    Ref<Records> records = SR::New<Records>();
    records->Add(S("a"));
    records->Add(S("b"));
    ASSERT_EQ(records->get_Count(), 2);
    EXPECT_EQ(Str((*records)[1]), "b");
    Ref<Table> table = SR::New<Table>();
    table->Add(S("one"), 1);
    // Setting an item under a missing key adds it, so the count becomes 2. Add is stricter: a
    // second "one" raises instead of replacing the 1.
    table->set_Item(S("two"), 2);
    EXPECT_EQ(table->get_Item(S("two")), 2);
    EXPECT_EQ(table->get_Count(), 2);
    EXPECT_EQ(Raised([&] { table->Add(S("one"), 3); }), "ArgumentException");

    Ref<System::Type> recordsType = SR::TypeOf<Records>();
    EXPECT_TRUE(recordsType->get_BaseType()->Equals(SR::TypeOf<System::Collections::Generic::List<Text>>().GetObject()));
    EXPECT_TRUE(SR::TypeOf<Table>()->get_BaseType()->Equals(
        SR::TypeOf<System::Collections::Generic::Dictionary<Text, int32_t>>().GetObject()));
    // The object reports the derived class as its own type, not the list it is built on.
    EXPECT_TRUE(records->GetType()->Equals(recordsType.GetObject()));
    // A list field of the records' element type takes a record list.
    Ref<System::Collections::Generic::List<Text>> asList =
        SR::RefCast<System::Collections::Generic::List<Text>>(Ref<System::Object>(records.GetObject()));
    // Compares identity: the cast gives the same object under its base type, not a converted copy,
    // so what is added through one reference shows through the other.
    EXPECT_EQ(asList.GetObject(), records.GetObject());
}

TEST_F(GameClassTest, InequalityPredicatesAnswerTrueForWhatDiffers)
{
    // The constructor captures the value to compare with; Invoke then answers whether its argument
    // differs from it, so 3 against 3 is false and 4 against 3 is true.
    Ref<Game::DiffersFromValue<int32_t>> three = SR::New<Game::DiffersFromValue<int32_t>>(3);
    EXPECT_FALSE(three->Invoke(3));
    EXPECT_TRUE(three->Invoke(4));
    // The predicate form has to give the same answer as a direct Invoke; both are used in turn
    // below.
    EXPECT_TRUE(three->AsPredicate()->Invoke(-3));

    // Texts compare by content, not by object.
    Ref<Game::DiffersFromValue<Text>> word = SR::New<Game::DiffersFromValue<Text>>(S("word"));
    EXPECT_FALSE(word->AsPredicate()->Invoke(S("word")));
    EXPECT_TRUE(word->Invoke(S("other")));
    EXPECT_TRUE(word->Invoke(nullptr));
    // A captured null differs from everything but null.
    Ref<Game::DiffersFromValue<Text>> none = SR::New<Game::DiffersFromValue<Text>>(Text());
    EXPECT_FALSE(none->Invoke(nullptr));
    EXPECT_TRUE(none->Invoke(S("word")));

    // This class is held to the same rules as the one above, nulls included: a captured "a"
    // differs from null, a captured null does not.
    Ref<Game::DiffersByEquality<Text>> byEquality = SR::New<Game::DiffersByEquality<Text>>(S("a"));
    EXPECT_FALSE(byEquality->AsPredicate()->Invoke(S("a")));
    EXPECT_TRUE(byEquality->Invoke(S("b")));
    EXPECT_TRUE(byEquality->Invoke(nullptr));
    EXPECT_FALSE(SR::New<Game::DiffersByEquality<Text>>(Text())->Invoke(nullptr));
    // 0.5 and 0.25 are exact in binary floating point, so rounding plays no part in these
    // comparisons.
    Ref<Game::DiffersByEquality<float>> half = SR::New<Game::DiffersByEquality<float>>(0.5f);
    EXPECT_FALSE(half->Invoke(0.5f));
    EXPECT_TRUE(half->Invoke(0.25f));
}

// Each goal kind finds its template; anything else is refused.
TEST_F(GameClassTest, GoalTemplatesAreChosenByTheGoalsKind)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Game::LevelGoalTemplates> templates = AddScript<Game::LevelGoalTemplates>(root);
    // Each template gets a name of its own, so the name of the returned object tells which field
    // was chosen.
    templates->finishTemplate = MakeGameObject("Finish");
    templates->backFlipTemplate = MakeGameObject("BackFlip");
    templates->frontFlipTemplate = MakeGameObject("FrontFlip");
    templates->scoreTemplate = MakeGameObject("Score");
    struct Case
    {
        Ref<Game::LevelGoal> goal;
        const char* name;
    };
    const Case cases[] = {
        {SR::New<Game::FinishGoal>(), "Finish"},
        {SR::New<Game::BackFlipGoal>(2), "BackFlip"},
        {SR::New<Game::FrontFlipGoal>(1), "FrontFlip"},
        {SR::New<Game::ScoreGoal>(500), "Score"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(templates->GetTemplate(c.goal)->get_name()), c.name);
    // A goal of the base class belongs to none of the four kinds and is refused. A null goal
    // raises the same exception class, not a null reference.
    EXPECT_EQ(Raised([&] { templates->TemplateFor(SR::New<Game::LevelGoal>(3)); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { templates->TemplateFor(nullptr); }), "InvalidOperationException");
}

// A level's goals become one item each, copied from their kind's template and set up with the goal.
TEST_F(GameClassTest, TheGoalListMakesOneItemPerGoalOfALevel)
{
    // Syncing the list copies the templates, so the item class has to be linked to its script
    // asset before that.
    m_ScriptManager = framework_test::StartScriptManagerFor({Game::LevelGoalItem::StaticClass()});
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Game::LevelGoalTemplates> templates = AddScript<Game::LevelGoalTemplates>(root);
    Ref<GameObject> finish = MakeGameObject("Finish");
    AddScript<Game::LevelGoalItem>(finish);
    Ref<GameObject> score = MakeGameObject("Score");
    AddScript<Game::LevelGoalItem>(score);
    // Two of the four template fields are enough, because the level below holds just a score goal
    // and a finish goal. Each template carries an item component, which its copy then has as well.
    templates->finishTemplate = finish;
    templates->scoreTemplate = score;

    Ref<Game::LevelRecord> level = SR::New<Game::LevelRecord>();
    Ref<Game::LevelGoal> scoreGoal = SR::New<Game::ScoreGoal>(200);
    Ref<Game::LevelGoal> finishGoal = SR::New<Game::FinishGoal>();
    // Score goes in before finish; the list has to keep this order, which the numbers in the item
    // names show.
    Game::LevelGoalsView::GoalsOf(level)->Add(scoreGoal);
    Game::LevelGoalsView::GoalsOf(level)->Add(finishGoal);
    // A null level raises instead of giving an empty list.
    EXPECT_EQ(Raised([] { Game::LevelGoalsView::GoalsOf(nullptr); }), "NullReferenceException");

    // The list wakes on a child of the root that carries the templates. The setup is empty, so
    // nobody hands the templates over and the list has to find them itself.
    Ref<Game::LevelGoalList> list = Wake<Game::LevelGoalList>(root, [](const Ref<GameObject>&, Game::LevelGoalList&) {});
    list->Sync(Game::LevelGoalsView::GoalsOf(level));
    // An ASSERT, because the two lines below index entries 0 and 1.
    ASSERT_EQ(list->get_Entries()->get_Count(), 2);
    Ref<GameObject> first = (*list->get_Entries())[0]->instance;
    Ref<GameObject> second = (*list->get_Entries())[1]->instance;
    // An item is named after its template and its position counted from 1: entry 0 becomes
    // "Score_1" and entry 1 becomes "Finish_2".
    EXPECT_EQ(Str(first->get_name()), "Score_1");
    EXPECT_EQ(Str(second->get_name()), "Finish_2");
    // Compares identity: the item must hold the level's own goal object, not an equal copy of it.
    EXPECT_EQ(first->GetComponent<Game::LevelGoalItem>()->goal.GetObject(), scoreGoal.GetObject());
    EXPECT_EQ(second->GetComponent<Game::LevelGoalItem>()->goal.GetObject(), finishGoal.GetObject());
}

// A click pauses a playing run; otherwise it plays, taking the clamped window only when the clamp
// kept its start.
TEST_F(GameClassTest, ThePlaybackTogglePausesOrPlays)
{
    struct Case
    {
        bool playing;
        float clampedStart;
        const char* calls;
        bool applied;
    };
    // The window starts at 1 in each case. While playing, the click only asks and pauses ("iZ")
    // and does not read the window. A clamped start of 1 matches, so the clamped window is set
    // before Play ("iwcWP"). A clamped start of 2 does not match, so Play follows with the window
    // left alone ("iwcP").
    const Case cases[] = {
        {true, 0.0f, "iZ", false},
        {false, 1.0f, "iwcWP", true},
        {false, 2.0f, "iwcP", false},
    };
    for (const Case& c : cases)
    {
        // A new root per case gives each toggle a playback of its own; the objects of earlier
        // cases stay until TearDown.
        Ref<GameObject> root = MakeGameObject("Root");
        Ref<RecordingPlayback> playback = AddScript<RecordingPlayback>(root);
        playback->playing = c.playing;
        // The window ends at 5 and the clamped one at 4, so an applied end of 4 can only have come
        // from the clamped window.
        playback->window = MirelEngine::Vector4{1.0f, 5.0f, 0.0f, 0.0f};
        playback->clamped = MirelEngine::Vector4{c.clampedStart, 4.0f, 0.0f, 0.0f};
        Ref<MirelEngine::UI::Button> button;
        // The button is added during setup, while the holder is inactive, so it is already there
        // when the toggle wakes.
        Wake<Game::PlaybackToggle>(root, [&](const Ref<GameObject>& holder, Game::PlaybackToggle&) {
            button = AddScript<MirelEngine::UI::Button>(holder);
        });
        // Clears anything noted while the toggle woke, so that the comparison covers the click
        // alone.
        playback->calls = nullptr;
        ClickWith(button);
        EXPECT_EQ(Str(playback->calls), c.calls) << c.playing << " " << c.clampedStart;
        // The y of 0 in the other cases is the field's untouched start value.
        EXPECT_EQ(playback->applied.y, c.applied ? 4.0f : 0.0f);
    }
    EXPECT_EQ(TakeLog(), "");
}

// Once its reward flow is served, the spawner copies the prefab the flow's switch chooses under
// itself and hands the copy its value.
TEST_F(GameClassTest, TheVariantSpawnerCopiesThePrefabTheSwitchChooses)
{
    m_ScriptManager = framework_test::StartScriptManagerFor({Game::VariantChildValue::StaticClass()});
    for (const bool rewardsOn : {true, false})
    {
        Ref<GameObject> root = MakeGameObject("Root");
        Ref<Tarnwell::AdResultReceiver> service = AddScript<Tarnwell::AdResultReceiver>(root);
        // This is the switch under test: on selects the alternate prefab, off the default one.
        service->autoTrigger = rewardsOn;
        Ref<GameObject> plain = MakeGameObject("Plain");
        AddScript<Game::VariantChildValue>(plain);
        Ref<GameObject> alternate = MakeGameObject("Alternate");
        AddScript<Game::VariantChildValue>(alternate);
        // The prefabs are assigned before the spawner wakes; it sits on a child of the root that
        // carries the receiver it depends on.
        Ref<Tarnwell::VariantPrefabSpawner> spawner =
            Wake<Tarnwell::VariantPrefabSpawner>(root, [&](const Ref<GameObject>&, Tarnwell::VariantPrefabSpawner& s) {
                s.childValue = 7;
                s.defaultPrefab = plain;
                s.alternatePrefab = alternate;
            });
        // Wake runs no frame, so the spawner gets two of them before its children are counted.
        Frames(2);
        Ref<MirelEngine::Transform> under = spawner->get_transform();
        // An ASSERT, because GetChild(0) needs a child to return. The count of 1 also rules out a
        // second copy.
        ASSERT_EQ(under->get_childCount(), 1) << rewardsOn;
        Ref<GameObject> copy = under->GetChild(0)->get_gameObject();
        // Instantiating appends "(Clone)" to the prefab's name, so the name shows which of the two
        // was copied.
        EXPECT_EQ(Str(copy->get_name()), rewardsOn ? "Alternate(Clone)" : "Plain(Clone)");
        EXPECT_EQ(copy->GetComponent<Game::VariantChildValue>()->value, 7);
        EXPECT_EQ(plain->GetComponent<Game::VariantChildValue>()->value, 0) << "the prefab keeps its value";
        TakeLog();
    }
}

TEST_F(GameClassTest, AVariantSpawnerWithoutTheChildComponentFails)
{
    Ref<GameObject> root = MakeGameObject("Root");
    AddScript<Tarnwell::AdResultReceiver>(root);
    // The same object without the child component fills both prefab fields, so the failure does
    // not depend on how the switch stands. It carries no script, so its copy has none to bind and
    // no script manager is started.
    Ref<GameObject> bare = MakeGameObject("Bare");
    Wake<Tarnwell::VariantPrefabSpawner>(root, [&](const Ref<GameObject>&, Tarnwell::VariantPrefabSpawner& s) {
        s.defaultPrefab = bare;
        s.alternatePrefab = bare;
    });
    Frames(2);
    // The failure escapes into the engine, logged with the script stack and without a file.
    const std::string log = TakeLog();
    // Looks for a fixed fragment only, so the wording of the failure and the stack in front of it
    // may change; a mismatch prints the whole log.
    EXPECT_NE(log.find("(Filename: currently not available on quadrel"), std::string::npos) << log;
}

// A rewarded advertisement is offered only while rewards are on and the provider of rewarded
// videos is ready.
TEST_F(GameClassTest, TheRewardFlowAsksTheRewardedVideoProvider)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Tarnwell::AdResultReceiver> service = AddScript<Tarnwell::AdResultReceiver>(root);
    EXPECT_FALSE(service->IsRewardedAdReady()) << "no scheduler";
    Ref<GameObject> ads = MakeGameObject("Ads");
    AddScript<Game::Online::AdScheduler>(ads);
    Ref<StubAdProvider> other = AddScript<StubAdProvider>(ads);
    // Ready, but of a kind that is not the rewarded one, so readiness alone must not be enough.
    other->kind = 12;
    other->ready = true;
    EXPECT_FALSE(service->IsRewardedAdReady()) << "a provider of another kind";
    Ref<StubAdProvider> rewarded = AddScript<StubAdProvider>(ads);
    // Now the kind fits, but the stub starts out not ready, so the answer stays false until the
    // flag below is set.
    rewarded->kind = Tarnwell::AdResultReceiver::kRewardedAdKind;
    EXPECT_FALSE(service->IsRewardedAdReady());
    rewarded->ready = true;
    EXPECT_TRUE(service->IsRewardedAdReady());
    // Empties the log, so the request line found below must come from this Trigger.
    TakeLog();
    // Trigger answers true when the request went out. The expected log line is built from the
    // constant, so it follows if the kind's number changes.
    EXPECT_TRUE(service->Trigger());
    EXPECT_NE(TakeLog().find("AdScheduler: rewarded request of type " +
                             std::to_string(Tarnwell::AdResultReceiver::kRewardedAdKind) + "\n"),
              std::string::npos);
    // Rewards were on until now, as the true answer above shows, so one toggle switches them off.
    // The provider is still ready, yet both the query and Trigger now answer false.
    service->ToggleAutoTrigger();
    EXPECT_FALSE(service->IsRewardedAdReady()) << "rewards switched off";
    EXPECT_FALSE(service->Trigger());
    // The advertisement buttons ask for the primary provider's operation, which a scheduler
    // without a current provider has nobody to forward to; the count's text.
    Game::Online::AdButtonForwarder::Forward();
    Game::Online::AdOfferButtonForwarder::Forward();
    Ref<System::String> text;
    // The text comes back twice, as the return value and through the second argument, which was
    // null before the call; both are checked.
    EXPECT_EQ(Game::Online::IntFieldText::CountText(service, text)->ToUTF8(), "0");
    EXPECT_EQ(text->ToUTF8(), "0");
    TakeLog();
}
} // namespace
} // namespace gameclass_test
