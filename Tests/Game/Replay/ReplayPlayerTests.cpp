#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Utilities/PrefabPlaceholder.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"
#include "ScriptAPI/Core/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Replay playback over a small scene: tracks recorded from moving objects through the component
// recorders, a prefab library of plain engine objects, and the player, its engine, the game's
// pause flag and a kept-types provider on one object, played by the framework's 1/60 s frames.
namespace replay_player_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace P = Game::Persistence;
using SR::Ref;
using Text = Ref<System::String>;

std::string& Heard()
{
    static std::string heard;
    return heard;
}
void HearProgressed()
{
    Heard() += "P";
}
void HearFinished()
{
    Heard() += "F";
}
void HearStarted()
{
    Heard() += "S";
}

Text T(const char* text)
{
    return Text(System::String::New(text));
}

// Where the recorded cube is at time t: a straight line, so that the blend between two keys is the
// line itself and only the keys' half precision is left to tolerate.
ME::Vector3 CubeAt(float t)
{
    return ME::Vector3{1.0f + 2.0f * t, 0.5f + 1.5f * t, -t};
}

class ReplayPlayerTest : public framework_test::FrameworkTest
{
protected:
    static constexpr float kInterval = 0.1f;

    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Heard().clear();
        m_Host = MakeGameObject("Replay");
        m_Pause = AddScript<Game::GamePauseState>(m_Host);
        m_Engine = AddScript<Game::ReplayPlaybackEngine>(m_Host);
        AddScript<Game::ReplayKeptTypesProvider>(m_Host);
        m_Player = AddScript<Game::ReplayPlayer>(m_Host);
        m_Library = SR::New<Game::ReplayPrefabLibrary>();
        m_Library->entries = Game::ReplayPrefabLibrary::EntryArray::New(0);
        m_Player->prefabLibrary = m_Library;
        m_Player->add_PlaybackProgressed(Game::ReplayPlayer::PlaybackHandler::Bind<&HearProgressed>());
        m_Player->add_PlaybackFinished(Game::ReplayPlayer::PlaybackHandler::Bind<&HearFinished>());
        m_Player->add_PlaybackStarted(Game::ReplayPlayer::PlaybackHandler::Bind<&HearStarted>());
        TakeLog();
    }

    void TearDown() override
    {
        // The copies live under the replay root, which no test made itself.
        Ref<ME::GameObject> root = Game::ReplayRoots::get_Root();
        ME::Object::DestroyImmediate(Ref<ME::Object>(root.Get()), false);
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Library.Get()), true);
        FrameworkTest::TearDown();
    }

    static Game::ReplaySettings Settings()
    {
        Game::ReplaySettings settings{};
        settings.interval = kInterval;
        settings.positionThreshold = 0.001f;
        settings.rotationThreshold = 0.001f;
        settings.scaleThreshold = 0.001f;
        return settings;
    }

    void AddPrefab(const char* key, const Ref<ME::GameObject>& prefab)
    {
        auto entries = Game::ReplayPrefabLibrary::EntryArray::New(m_Library->entries->GetLength() + 1);
        for (int32_t i = 0; i < m_Library->entries->GetLength(); ++i)
            (*entries)[i] = (*m_Library->entries)[i];
        Ref<Game::ReplayPrefabEntry> entry = SR::New<Game::ReplayPrefabEntry>();
        entry->name = T(key);
        entry->prefab = prefab;
        (*entries)[entries->GetLength() - 1] = entry;
        m_Library->entries = entries;
    }

    // One object being recorded the way the recording engine samples it.
    struct Recording
    {
        Ref<ME::GameObject> object;
        Ref<P::RecordedObject> track;
        Ref<Game::ReplayObjectRecorder> recorder;

        void Sample(float t)
        {
            if (!track->get_HasSamples())
                track->firstTime = t;
            track->lastTime = t;
            recorder->Record(t);
        }
    };

    Recording Record(const Ref<ME::GameObject>& object, Ref<P::RecordedObject> track)
    {
        Recording recording{object, track, nullptr};
        recording.recorder = SR::New<Game::ReplayObjectRecorder>(object, track, Settings(), false, nullptr);
        return recording;
    }
    Recording RecordRoot(const Ref<ME::GameObject>& object, const char* prefabKey)
    {
        return Record(object, SR::New<P::RecordedObject>(T(prefabKey), P::RecordedObjectKind::Kind0));
    }

    // The clip of the cube moving along CubeAt for two seconds, from the prefab "Cube".
    Ref<Game::ReplayClip> CubeClip()
    {
        Recording cube = RecordRoot(MakeGameObject("RecordedCube"), "Cube");
        for (int i = 0; i <= 20; ++i)
        {
            const float t = float(i) * kInterval;
            cube.object->get_transform()->set_localPosition(CubeAt(t));
            cube.Sample(t);
        }
        return Clip({cube.track});
    }

    static Ref<Game::ReplayClip> Clip(std::initializer_list<Ref<P::RecordedObject>> tracks)
    {
        Ref<Game::ReplayClip::Tracks> list = Game::ReplayClip::Tracks::New();
        for (const Ref<P::RecordedObject>& track : tracks)
            list->Add(track);
        return SR::New<Game::ReplayClip>(list, Settings());
    }

    Ref<Game::ReplayObjectPlayer> ObjectPlayer(int32_t index) { return (*m_Engine->get_Players())[index]; }
    Ref<ME::GameObject> Copy(int32_t index) { return ObjectPlayer(index)->get_Instance(); }

    Ref<ME::GameObject> m_Host;
    Ref<Game::GamePauseState> m_Pause;
    Ref<Game::ReplayPlaybackEngine> m_Engine;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::ReplayPrefabLibrary> m_Library;
};

TEST_F(ReplayPlayerTest, TheCubeFromItsPrefabMovesThroughTheRecordedPositions)
{
    Ref<ME::GameObject> prefab = MakeGameObject("CubePrefab");
    prefab->AddComponent<ME::MeshFilter>();
    AddPrefab("Cube", prefab);
    m_Player->SetClip(Ref<System::Object>(CubeClip().Get()));
    ASSERT_TRUE(m_Player->get_HasClip());
    EXPECT_FLOAT_EQ(m_Player->get_Length(), 2.0f);
    // Nothing is made before the time reaches a track.
    EXPECT_TRUE(Copy(0).IsNull());

    m_Player->Play();
    Ref<ME::GameObject> copy = Copy(0);
    ASSERT_FALSE(copy.IsNull());
    EXPECT_EQ(copy->get_transform()->get_parent()->get_gameObject()->get_name()->ToUTF8(),
              Game::ReplayRoots::get_RootName()->ToUTF8());
    // Stripped to the kept types (none here, the transform always stays); the prefab keeps its own.
    EXPECT_TRUE(copy->GetComponent<ME::MeshFilter>().IsNull());
    EXPECT_FALSE(prefab->GetComponent<ME::MeshFilter>().IsNull());
    EXPECT_TRUE(prefab->get_activeSelf());

    // The playback time is the sum of the scaled frame times (the engine's first frames are not
    // all 1/60 s long).
    const int frames[] = {0, 1, 5, 17, 30, 44, 60, 77, 101, 115};
    int at = 0;
    float elapsed = 0.0f;
    for (int frame : frames)
    {
        for (; at < frame; ++at)
        {
            Frame();
            elapsed += ME::Time::get_deltaTime();
        }
        const float t = m_Player->get_Time();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_NEAR(t, elapsed, 1e-4f);
        const ME::Vector3 expected = CubeAt(t);
        const ME::Vector3 shown = copy->get_transform()->get_localPosition();
        // Half floats keep 11 significant bits, in the key's time as in its value.
        const float tolerance = 4.0f / 1024.0f;
        EXPECT_NEAR(shown.x, expected.x, tolerance);
        EXPECT_NEAR(shown.y, expected.y, tolerance);
        EXPECT_NEAR(shown.z, expected.z, tolerance);
    }
    EXPECT_EQ(Copy(0).Get(), copy.Get());
    // The copy carries no replayable marker: the pose is local, and that is said once.
    EXPECT_EQ(CountOf(TakeLog(), "no IReplayable"), 1u);
}

TEST_F(ReplayPlayerTest, AnObjectOutsideItsSpanIsInactiveNotDestroyed)
{
    AddPrefab("Cube", MakeGameObject("CubePrefab"));
    AddPrefab("Spark", MakeGameObject("SparkPrefab"));
    Ref<Game::ReplayClip> clip = CubeClip();
    Recording spark = RecordRoot(MakeGameObject("RecordedSpark"), "Spark");
    for (int i = 5; i <= 10; ++i)
        spark.Sample(float(i) * kInterval);
    clip->tracks->Add(spark.track);
    m_Player->SetClip(Ref<System::Object>(clip.Get()));
    ASSERT_EQ(ObjectPlayer(1)->track.Get(), spark.track.Get());

    m_Player->SetTime(0.2f);
    m_Player->Pause();
    EXPECT_TRUE(Copy(1).IsNull());
    EXPECT_FALSE(ObjectPlayer(1)->created);

    m_Player->SetTime(0.7f);
    m_Player->Pause();
    Ref<ME::GameObject> copy = Copy(1);
    ASSERT_FALSE(copy.IsNull());
    EXPECT_TRUE(copy->get_activeSelf());
    // The game object recorder gives the copy its recorded name.
    EXPECT_EQ(copy->get_name()->ToUTF8(), "RecordedSpark");

    m_Player->SetTime(1.5f);
    m_Player->Pause();
    EXPECT_EQ(Copy(1).Get(), copy.Get());
    EXPECT_FALSE(copy->get_activeSelf());
    EXPECT_TRUE(Copy(0)->get_activeSelf());

    // Back into the span, the same copy wakes again.
    m_Player->SetTime(0.8f);
    m_Player->Pause();
    EXPECT_EQ(Copy(1).Get(), copy.Get());
    EXPECT_TRUE(copy->get_activeSelf());

    // Stop takes the copies away; the next play makes new ones.
    m_Player->Stop();
    EXPECT_TRUE(m_Player->get_IsStopped());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), 0.0f);
    EXPECT_TRUE(Copy(1).IsNull());
    EXPECT_FALSE(ObjectPlayer(1)->created);
}

TEST_F(ReplayPlayerTest, TheEndIsAppliedTwiceWithPlaybackFinishedBetween)
{
    AddPrefab("Cube", MakeGameObject("CubePrefab"));
    m_Player->SetClip(Ref<System::Object>(CubeClip().Get()));
    m_Player->Play();
    EXPECT_EQ(Heard(), "PS");
    int frames = 0;
    for (; m_Player->get_IsPlaying() && frames < 200; ++frames)
    {
        Heard().clear();
        Frame();
    }
    // Every frame before the last applied once; the last one the end, the event, the end again.
    EXPECT_GT(frames, 100);
    EXPECT_EQ(Heard(), "PFP");
    EXPECT_TRUE(m_Player->get_IsPaused());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), 2.0f);
    const ME::Vector3 shown = Copy(0)->get_transform()->get_localPosition();
    EXPECT_NEAR(shown.x, CubeAt(2.0f).x, 4.0f / 1024.0f);
    // Paused at the end, the frames go by without applying.
    Heard().clear();
    Frames(3);
    EXPECT_EQ(Heard(), "");
}

TEST_F(ReplayPlayerTest, AClipWithoutDataFinishesOnItsFirstUpdate)
{
    struct Case
    {
        const char* name;
        bool withUnsampledTrack;
    };
    const Case cases[] = {{"no tracks", false}, {"a track never sampled", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        Ref<Game::ReplayClip> clip = SR::New<Game::ReplayClip>();
        if (c.withUnsampledTrack)
            clip->tracks->Add(SR::New<P::RecordedObject>(T("Cube"), P::RecordedObjectKind::Kind0));
        m_Player->SetClip(Ref<System::Object>(clip.Get()));
        EXPECT_FALSE(m_Player->get_HasClip());
        EXPECT_FLOAT_EQ(m_Player->get_Length(), 0.0f);
        m_Player->Play();
        Frame();
        EXPECT_TRUE(m_Player->get_IsPaused());
        EXPECT_FLOAT_EQ(m_Player->get_Time(), 0.0f);
        EXPECT_EQ(Heard(), "PSPFP");
    }
}

TEST_F(ReplayPlayerTest, TheGamesPauseFlagHoldsThePlaybackTime)
{
    AddPrefab("Cube", MakeGameObject("CubePrefab"));
    m_Player->SetClip(Ref<System::Object>(CubeClip().Get()));
    m_Player->Play();
    Frames(10);
    const float held = m_Player->get_Time();
    const ME::Vector3 shown = Copy(0)->get_transform()->get_localPosition();
    m_Pause->set_IsPaused(true);
    Heard().clear();
    Frames(20);
    EXPECT_TRUE(m_Player->get_IsPlaying());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), held);
    EXPECT_FLOAT_EQ(Copy(0)->get_transform()->get_localPosition().x, shown.x);
    EXPECT_EQ(Heard(), "");
    m_Pause->set_IsPaused(false);
    Frame();
    EXPECT_NEAR(m_Player->get_Time(), held + 1.0f / 60.0f, 1e-5f);
}

TEST_F(ReplayPlayerTest, ChildrenAreFoundByNameInsideTheirRootsCopy)
{
    Ref<ME::GameObject> prefab = MakeGameObject("CarPrefab");
    MakeGameObject("Body", prefab);
    MakeGameObject("Wheel", MakeGameObject("Axle", prefab));
    AddPrefab("Car", prefab);

    Recording car = RecordRoot(MakeGameObject("RecordedCar"), "Car");
    Recording wheel = Record(MakeGameObject("Wheel", car.object), SR::New<P::RecordedObject>(car.track));
    for (int i = 0; i <= 10; ++i)
    {
        const float t = float(i) * kInterval;
        wheel.object->get_transform()->set_localPosition(CubeAt(t));
        car.Sample(t);
        wheel.Sample(t);
    }
    // Listed child first: the sort puts the root before it.
    m_Player->SetClip(Ref<System::Object>(Clip({wheel.track, car.track}).Get()));
    m_Player->SetTime(0.5f);
    m_Player->Pause();
    Ref<ME::GameObject> carCopy = Copy(0);
    Ref<ME::GameObject> wheelCopy = Copy(1);
    ASSERT_FALSE(carCopy.IsNull());
    ASSERT_FALSE(wheelCopy.IsNull());
    EXPECT_EQ(wheelCopy->get_transform()->get_parent()->get_gameObject()->get_name()->ToUTF8(), "Axle");
    EXPECT_EQ(wheelCopy->get_transform()->get_root()->get_gameObject()->get_name()->ToUTF8(),
              Game::ReplayRoots::get_RootName()->ToUTF8());
    EXPECT_NEAR(wheelCopy->get_transform()->get_localPosition().x, CubeAt(0.5f).x, 4.0f / 1024.0f);
}

// A prefab nested in the root's prefab is copied in place before the strip, so its parts can be
// found by name; the marker itself is stripped like any component not kept.
TEST_F(ReplayPlayerTest, PrefabPlaceholdersAreBuiltInTheirPlaceBeforeTheStrip)
{
    ::Object* scripts = framework_test::StartScriptManagerFor({Game::PrefabPlaceholder::StaticClass()});
    Ref<ME::GameObject> rimPrefab = MakeGameObject("RimPrefab");
    MakeGameObject("Rim", rimPrefab);
    Ref<ME::GameObject> wheelPrefab = MakeGameObject("WheelPrefab");
    Ref<ME::GameObject> rimSocket = MakeGameObject("RimSocket", wheelPrefab);
    AddScript<Game::PrefabPlaceholder>(rimSocket)->prefab = rimPrefab;
    Ref<ME::GameObject> carPrefab = MakeGameObject("CarPrefab");
    MakeGameObject("Body", carPrefab);
    Ref<ME::GameObject> socket = MakeGameObject("WheelSocket", carPrefab);
    socket->get_transform()->set_localPosition(ME::Vector3{3.0f, 0.0f, 0.0f});
    AddScript<Game::PrefabPlaceholder>(socket)->prefab = wheelPrefab;
    AddPrefab("Car", carPrefab);

    Recording car = RecordRoot(MakeGameObject("RecordedCar"), "Car");
    Recording rim = Record(MakeGameObject("Rim", car.object), SR::New<P::RecordedObject>(car.track));
    for (int i = 0; i <= 5; ++i)
    {
        car.Sample(float(i) * kInterval);
        rim.Sample(float(i) * kInterval);
    }
    m_Player->SetClip(Ref<System::Object>(Clip({car.track, rim.track}).Get()));
    m_Player->Pause();
    Ref<ME::GameObject> carCopy = Copy(0);
    ASSERT_FALSE(carCopy.IsNull());
    ASSERT_FALSE(Copy(1).IsNull());
    // The rim sits in the wheel's copy, which sits beside its socket, where the socket stands.
    Ref<ME::Transform> wheel = Copy(1)->get_transform()->get_parent()->get_parent();
    EXPECT_EQ(wheel->get_gameObject()->get_name()->ToUTF8(), "WheelSocket");
    EXPECT_EQ(wheel->get_parent()->get_gameObject().Get(), carCopy.Get());
    EXPECT_FLOAT_EQ(wheel->get_localPosition().x, 3.0f);
    EXPECT_EQ(wheel->GetSiblingIndex(), socket->get_transform()->GetSiblingIndex() + 1);
    EXPECT_EQ(carCopy->GetComponentsInChildren<Game::PrefabPlaceholder>(true)->GetLength(), 0);
    EXPECT_EQ(carPrefab->get_transform()->get_childCount(), 2);
    m_Player->Stop();
    Frame();
    framework_test::StopScriptManager(scripts);
}

TEST_F(ReplayPlayerTest, AChildOfARootThatCouldNotBeMadeIsNotFoundAndNotRetried)
{
    // No library entry for the root's key: its copy fails, and its child has nothing to search.
    Recording car = RecordRoot(MakeGameObject("RecordedCar"), "Missing");
    Recording wheel = Record(MakeGameObject("Wheel", car.object), SR::New<P::RecordedObject>(car.track));
    for (int i = 0; i <= 5; ++i)
    {
        car.Sample(float(i) * kInterval);
        wheel.Sample(float(i) * kInterval);
    }
    m_Player->SetClip(Ref<System::Object>(Clip({car.track, wheel.track}).Get()));
    m_Player->Play();
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "no prefab in the library for the key \"Missing\"")) << log;
    EXPECT_TRUE(Contains(log, "no copy could be made of the recorded object \"RecordedCar\"")) << log;
    EXPECT_TRUE(Contains(log, "no object named \"Wheel\" inside \"RecordedCar\"")) << log;
    EXPECT_TRUE(Contains(log, "no copy was found of the recorded object \"Wheel\" under \"RecordedCar\"")) << log;
    EXPECT_TRUE(ObjectPlayer(0)->created);
    EXPECT_TRUE(ObjectPlayer(1)->created);
    Frames(3);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ReplayPlayerTest, TracksSortRootsFirstThenByRecordedNameOrdinally)
{
    auto root = [](const char* name) {
        Ref<P::RecordedObject> track = SR::New<P::RecordedObject>(T(name), P::RecordedObjectKind::Kind0);
        track->gameObject->name = T(name);
        return track;
    };
    Ref<P::RecordedObject> b = root("b");
    Ref<P::RecordedObject> child = SR::New<P::RecordedObject>(b);
    child->gameObject->name = T("A");
    Ref<Game::ReplayClip> clip = Clip({child, root("b"), root("a"), b, root("B"), root("A")});
    Game::ReplayPlaybackEngine::SortTracks(clip->tracks);
    std::string order;
    for (int32_t i = 0; i < clip->tracks->Count(); ++i)
        order += (*clip->tracks)[i]->gameObject->name->ToUTF8() + ((*clip->tracks)[i]->get_IsRoot() ? "" : "'") + " ";
    // Upper case before lower case, whatever the device's language; equal names keep their order.
    EXPECT_EQ(order, "A B a b b A' ");
    EXPECT_EQ((*clip->tracks)[4].Get(), b.Get());
}

TEST_F(ReplayPlayerTest, SetClipRefusesWhatIsNotAClipAndKeepsTheEngine)
{
    AddPrefab("Cube", MakeGameObject("CubePrefab"));
    Ref<Game::ReplayClip> clip = CubeClip();
    m_Player->SetClip(Ref<System::Object>(clip.Get()));
    m_Player->SetClip(Ref<System::Object>(T("not a clip").Get()));
    EXPECT_TRUE(m_Player->get_CurrentClip().IsNull());
    EXPECT_TRUE(m_Player->get_HasClip());
    EXPECT_TRUE(Contains(TakeLog(), "is not a replay clip"));

    // A child whose parent track is not in the clip cannot be played.
    Ref<P::RecordedObject> orphan =
        SR::New<P::RecordedObject>(SR::New<P::RecordedObject>(T("Cube"), P::RecordedObjectKind::Kind0));
    orphan->firstTime = 0.0f;
    orphan->lastTime = 1.0f;
    EXPECT_THROW(m_Player->SetClip(Ref<System::Object>(Clip({orphan}).Get())), SR::ManagedException);
}

} // namespace replay_player_test
