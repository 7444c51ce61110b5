// The tutorial's events from reference bridges, on the placement suites' scene with a loaded
// profile and the level registry of two levels, the first selected. Reference bridges are bridge
// files made from bridges the test builds; the tutorial logs every event it is given, so the log
// shows which fired, in order. The tutorial's own building events and its bridge for a level that
// asks for one run on the same scene.
#include "Game/Levels/Flow/TutorialBridgeEvents.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Bridge/PlacementTestFixture.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"
// The run score suites' doubles name the vehicle body, whose methods take its wheels.
#include "Game/Vehicles/VehicleWheel.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Progress/LevelRegistry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tutorial_bridge_events_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::TutorialBridgeEvent;
using Game::Persistence::BridgeRecord;
using ME::Vector2;
using profile_test::Text;
using SR::Ref;

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\n";
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,true,false,1000,0,0,0,3,false,false,false\n"
                                "B,W1,Ridge,test,true,true,false,1000,0,0,0,0,false,false,false\n";

// Three links along the base line from an anchor, the middle one reinforced.
struct Segment
{
    Vector2 a, b;
    Game::PartMaterial material;
};
constexpr Segment kFirst{{0.0f, 0.0f}, {2.0f, 0.0f}, Game::PartMaterial::Basic};
constexpr Segment kSecond{{2.0f, 0.0f}, {4.0f, 2.0f}, Game::PartMaterial::Reinforced};
constexpr Segment kThird{{4.0f, 2.0f}, {6.0f, 2.0f}, Game::PartMaterial::Basic};

class TutorialBridgeEventsTest : public bridge_test::PlacementTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    void SetUp() override
    {
        PlacementTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        CreateRuntimeSceneManager();
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");

        Ref<ME::GameObject> game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        AddScript<Game::Persistence::PlayerProfile>(game);
        AddScript<Game::Persistence::ProfileAutoSaver>(game);
        m_Levels = MakeGameObject("Levels", game);
        m_Levels->SetActive(false);
        AddScript<level_test::TablesDouble>(m_Levels)->SetTables(kWorlds, kLevels);
        m_Registry = AddScript<Game::LevelRegistry>(m_Levels);
        m_Levels->SetActive(true);
        for (int i = 0; i < 10 && !m_Registry->get_IsReady(); ++i)
            Frame();
        ASSERT_TRUE(m_Registry->get_IsReady()) << TakeLog();
        Ref<Game::LevelRecord> level = (*m_Registry->get_Levels())[0];
        m_Registry->SetSelected(level->get_World(), level);

        m_Tutorial = AddScript<Game::TutorialFlow>(MakeGameObject("Level", m_Levels));
        m_Tutorial->logEvents = true;
        Anchor(kFirst.a, 3);
        Frames(2);
        TakeLog();
    }

    void TearDown() override
    {
        for (InstanceID id : m_Assets)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        PlacementTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // A text asset that holds the bytes.
    Ref<ME::TextAsset> Asset(const std::string& bytes)
    {
        auto* native =
            static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetName("ReferenceBridge");
        native->SetScriptText(core::string(bytes.data(), bytes.size()));
        m_Assets.push_back(native->GetInstanceID());
        return Ref<ME::TextAsset>::FromObject(ObjectToScriptingObject(native));
    }
    // The bridge file of the segments, built and taken away again.
    Ref<ME::TextAsset> ReferenceBridge(std::initializer_list<Segment> segments)
    {
        for (const Segment& s : segments)
            Build(s.a, s.b, s.material);
        Ref<Game::ModelBytesHelper::ByteArray> bytes;
        EXPECT_TRUE(Game::ModelBytesHelper::ToBytes(m_Controller->BuildBridgeModel(), bytes));
        m_Controller->ClearBridge();
        return Asset(std::string(reinterpret_cast<const char*>(bytes->Data()), size_t(bytes->GetLength())));
    }
    static Ref<TutorialBridgeEvent> Row(const char* levelId, const char* eventName, Ref<ME::TextAsset> asset)
    {
        Ref<TutorialBridgeEvent> row = SR::New<TutorialBridgeEvent>();
        row->levelId = Text(levelId);
        row->eventName = Text(eventName);
        row->bridgeAsset = asset;
        return row;
    }
    // The component with its rows, started.
    Ref<Game::TutorialBridgeEvents> Start(std::initializer_list<Ref<TutorialBridgeEvent>> rows)
    {
        Ref<ME::GameObject> host = MakeGameObject("BridgeEvents", m_Tutorial->get_gameObject());
        host->SetActive(false);
        Ref<Game::TutorialBridgeEvents> events = AddScript<Game::TutorialBridgeEvents>(host);
        events->bridgeEvents = Game::TutorialBridgeEvents::EventArray::New(int32_t(rows.size()));
        int32_t i = 0;
        for (const Ref<TutorialBridgeEvent>& row : rows)
            (*events->bridgeEvents)[i++] = row;
        host->SetActive(true);
        Frames(3);
        EXPECT_TRUE(events->get_enabled()) << TakeLog();
        return events;
    }
    // The player draws the segment; the controller tells its listeners.
    void Place(const Segment& s)
    {
        m_Controller->PlaceLink(s.material, Game::LinkRole::Unset, false, true, false, false, s.a, s.b);
    }
    // The events the tutorial was given since the last take, in order: the log lines that are
    // one of the names.
    std::vector<std::string> Fired(std::initializer_list<const char*> names)
    {
        std::vector<std::string> fired;
        std::istringstream log(TakeLog());
        for (std::string line; std::getline(log, line);)
            for (const char* name : names)
                if (line == name)
                    fired.push_back(line);
        return fired;
    }

    using Names = std::vector<std::string>;
    Ref<ME::GameObject> m_Levels;
    Ref<Game::LevelRegistry> m_Registry;
    Ref<Game::TutorialFlow> m_Tutorial;
    std::vector<InstanceID> m_Assets;
};

// The tutorial itself, on the same scene, hears the building controller: every change of the
// bridge is BuildingChanged, and one that leaves no built part is BridgeEmpty as well.
class TutorialFlowBuildingEventsTest : public TutorialBridgeEventsTest
{
};

TEST_F(TutorialFlowBuildingEventsTest, BridgeChangesBecomeTheTutorialsBuildingEvents)
{
    const std::initializer_list<const char*> names = {"BuildingChanged", "BridgeEmpty", "PartsChanged"};
    EXPECT_EQ(Fired(names), Names{});
    Place(kFirst);
    EXPECT_EQ(Fired(names), Names{"BuildingChanged"});
    Place(kSecond);
    m_Controller->ClearBridge();
    m_Controller->RaiseBridgeChanged();
    EXPECT_EQ(Fired(names), (Names{"BuildingChanged", "BuildingChanged", "BridgeEmpty"}));
}

// A level whose record asks for the tutorial bridge starts its tutorial on the scene's default
// built-in bridge, and says so to the bridge loader; any other level keeps what it has.
TEST_F(TutorialFlowBuildingEventsTest, TutorialBridgeIsLoadedForALevelThatAsksForIt)
{
    for (const Segment& segment : {kFirst, kSecond})
        Build(segment.a, segment.b, segment.material);
    Ref<Game::ModelBytesHelper::ByteArray> bytes;
    ASSERT_TRUE(Game::ModelBytesHelper::ToBytes(m_Controller->BuildBridgeModel(), bytes));
    m_Controller->ClearBridge();
    const int32_t before = m_Controller->GetBuiltLinkCount();

    Ref<Game::BuiltInBridge> entry = SR::New<Game::BuiltInBridge>();
    entry->name = Text(Game::BuiltInBridges::kDefaultName);
    entry->bytes = bytes;
    Ref<Game::BuiltInBridges> bridges = AddScript<Game::BuiltInBridges>(m_Tutorial->get_gameObject());
    bridges->entries = Game::BuiltInBridges::EntryArray::New(1);
    (*bridges->entries)[0] = entry;
    m_Tutorial->bridgeDefinitions = bridges;
    m_Tutorial->levelLoader = SR::RefCast<Game::IPendingRequestSource>(
        AddScript<level_test::PendingRequestDouble>(m_Tutorial->get_gameObject()));
    Ref<Tarnwell::CsvTableLoader::TutorialScriptList> rows = Tarnwell::CsvTableLoader::TutorialScriptList::New();
    for (const char* label : {"Canyon", "End"})
    {
        Ref<Game::TutorialScriptRow> row = SR::New<Game::TutorialScriptRow>();
        row->Label = Text(label);
        row->Action = Text("Message");
        rows->Add(row);
    }
    m_Tutorial->BuildGroups(rows);

    m_Tutorial->StartForActiveScene();
    EXPECT_FALSE(m_Tutorial->get_BridgePreloaded()) << "the level does not ask for it";
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), before);

    (*m_Registry->get_Levels())[0]->get_Definition()->presetBridge = true;
    m_Tutorial->StartForActiveScene();
    Frames(2);
    EXPECT_TRUE(m_Tutorial->get_BridgePreloaded()) << TakeLog();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), before + 2);
}

TEST_F(TutorialBridgeEventsTest, TheEventFiresWhileTheBridgeHoldsEveryReferencePartExtraLinksOrNot)
{
    Start({Row("A", "Built", ReferenceBridge({kFirst, kSecond}))});
    EXPECT_EQ(TakeLog(), "");

    // One missing link, then the same bridge, then one extra link, then one missing again.
    Place(kFirst);
    EXPECT_EQ(Fired({"Built"}), Names{}) << "first link only";
    Place(kSecond);
    EXPECT_EQ(Fired({"Built"}), Names{"Built"}) << "the reference bridge";
    Place(kThird);
    EXPECT_EQ(Fired({"Built"}), Names{"Built"}) << "one extra link";
    m_Controller->RemoveLinkBetween(true, kFirst.a, kFirst.b);
    m_Controller->RaiseBridgeChanged();
    EXPECT_EQ(Fired({"Built"}), Names{}) << "the first link removed";
    // The undo gives it back, and the bridge holds the reference again.
    m_Controller->Undo();
    EXPECT_EQ(Fired({"Built"}), Names{"Built"}) << "the removal undone";
}

TEST_F(TutorialBridgeEventsTest, EveryRowOfTheSelectedLevelFiresInListOrderAndRowsOfOtherLevelsNever)
{
    Ref<ME::TextAsset> first = ReferenceBridge({kFirst});
    Ref<ME::TextAsset> both = ReferenceBridge({kFirst, kSecond});
    Ref<Game::TutorialBridgeEvents> events = Start({
        Row("A", "Second", both),
        Row("B", "OtherLevel", first),
        Row("A", "First", first),
        // Ordinal: another letter case is another level.
        Row("a", "LowerCase", first),
    });
    // Only the selected level's rows were read.
    EXPECT_FALSE((*events->bridgeEvents)[0]->bridge.IsNull());
    EXPECT_TRUE((*events->bridgeEvents)[1]->bridge.IsNull());
    EXPECT_FALSE((*events->bridgeEvents)[2]->bridge.IsNull());
    EXPECT_TRUE((*events->bridgeEvents)[3]->bridge.IsNull());

    const std::initializer_list<const char*> names = {"First", "Second", "OtherLevel", "LowerCase"};
    Place(kFirst);
    EXPECT_EQ(Fired(names), Names{"First"});
    Place(kSecond);
    EXPECT_EQ(Fired(names), (Names{"Second", "First"}));

    // A waiting step takes one occurrence per firing.
    for (const char* name : {"First", "First", "Second"})
        m_Tutorial->expectedEvents->Add(Text(name));
    m_Controller->RaiseBridgeChanged();
    ASSERT_EQ(m_Tutorial->expectedEvents->Count(), 1);
    EXPECT_EQ(SR::ToUTF8((*m_Tutorial->expectedEvents)[0].Get()), "First");
}

TEST_F(TutorialBridgeEventsTest, ARowWhoseAssetHoldsNoBridgeStaysWithoutOneAndNeverFires)
{
    Ref<Game::TutorialBridgeEvents> events = Start({
        Row("A", "Garbled", Asset("not a bridge file")),
        Row("A", "NoAsset", nullptr),
        Row("A", "Built", ReferenceBridge({kFirst})),
    });
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, Game::ModelBytesHelper::kReadFailedPrefix)) << log;
    EXPECT_TRUE(Contains(log, Game::ModelBytesHelper::kMissingBytes)) << log;
    EXPECT_TRUE((*events->bridgeEvents)[0]->bridge.IsNull());
    EXPECT_TRUE((*events->bridgeEvents)[1]->bridge.IsNull());

    // Rows without a reference bridge are passed over; the rows after them still fire.
    EXPECT_NO_THROW(Place(kFirst));
    EXPECT_EQ(Fired({"Garbled", "NoAsset", "Built"}), Names{"Built"});
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
}

TEST_F(TutorialBridgeEventsTest, ADisabledComponentNoLongerListens)
{
    Ref<Game::TutorialBridgeEvents> events = Start({Row("A", "Built", ReferenceBridge({kFirst}))});
    events->set_enabled(false);
    Place(kFirst);
    EXPECT_EQ(Fired({"Built"}), Names{});
    events->set_enabled(true);
    m_Controller->RaiseBridgeChanged();
    EXPECT_EQ(Fired({"Built"}), Names{"Built"});
}

} // namespace
} // namespace tutorial_bridge_events_tests
