// The recorded object beside a scene's replay services (recorder, recording controller, player)
// on the framework's headless engine: when it joins and leaves recordings, and how playback hides
// it and gives it back.
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Levels/Replay/RecordedObject.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/LevelState/GamePauseState.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

class RecordedObjectTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Host = MakeGameObject("Replay");
        AddScript<Game::GamePauseState>(m_Host);
        AddScript<Game::ReplayPlaybackEngine>(m_Host);
        AddScript<Game::ReplayKeptTypesProvider>(m_Host);
        m_Player = AddScript<Game::ReplayPlayer>(m_Host);
        AddScript<Game::ReplayRecordingEngine>(m_Host);
        m_Recorder = AddScript<Game::ReplayRecorder>(m_Host);
        m_Controller = AddScript<Game::RecordingController>(m_Host);
        Frames(2);
        TakeLog();
    }

    // A recorded object on a game object of its own under the replay services, as a level's scene
    // holds them, set up; with a blocker when asked.
    Ref<Game::RecordedObject> Make(bool blocked = false)
    {
        Ref<ME::GameObject> object = MakeGameObject("Crate", m_Host);
        if (blocked)
            AddScript<Game::ReplayToggleBehaviour>(object);
        Ref<Game::RecordedObject> recorded = AddScript<Game::RecordedObject>(object);
        for (int i = 0; i < 10 && recorded->get_State() != Tarnwell::OperationState::Completed; ++i)
            Frame();
        EXPECT_EQ(recorded->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
        return recorded;
    }

    int Registrations(const Ref<Game::RecordedObject>& recorded)
    {
        int count = 0;
        for (const Ref<Game::IReplayTarget>& target : *m_Recorder->get_Targets())
            count += target.GetObject() == static_cast<System::Object*>(recorded.Get());
        return count;
    }

    Ref<ME::GameObject> m_Host;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::ReplayRecorder> m_Recorder;
    Ref<Game::RecordingController> m_Controller;
};

// Enabled while no recording runs, the object joins when one starts, not before; joining twice
// registers it once; disabling it leaves the recording once, and enabling it again while the
// recording runs joins at once.
TEST_F(RecordedObjectTest, JoinsRecordingsOnceAndLeavesThemWhenDisabled)
{
    Ref<Game::RecordedObject> recorded = Make();
    EXPECT_FALSE(recorded->get_IsRegistered());
    EXPECT_EQ(Registrations(recorded), 0);

    m_Controller->BeginRecording();
    EXPECT_TRUE(recorded->get_IsRegistered()) << TakeLog();
    recorded->JoinRecording();
    EXPECT_EQ(Registrations(recorded), 1);

    recorded->set_enabled(false);
    EXPECT_FALSE(recorded->get_IsRegistered());
    EXPECT_EQ(Registrations(recorded), 0);
    recorded->set_enabled(true);
    Frames(2);
    EXPECT_TRUE(recorded->get_IsRegistered());
    EXPECT_EQ(Registrations(recorded), 1);
    m_Recorder->Stop();
}

// Playback hides the object and gives back its own active flag; an object with a blocker stays
// inactive, and one already inactive stays so.
TEST_F(RecordedObjectTest, PlaybackHidesTheObjectAndRestoresItsFlag)
{
    struct Case
    {
        const char* what;
        bool blocked;
        bool activeBefore;
        bool activeAfter;
    };
    const Case cases[] = {
        {"active, no blocker", false, true, true},
        {"active, with a blocker", true, true, false},
        {"inactive", false, false, false},
    };
    for (const Case& c : cases)
    {
        Ref<Game::RecordedObject> recorded = Make(c.blocked);
        Ref<ME::GameObject> object = recorded->get_gameObject();
        object->SetActive(c.activeBefore);
        m_Player->PlaybackStarted.Raise();
        EXPECT_FALSE(object->get_activeSelf()) << c.what;
        EXPECT_TRUE(recorded->get_IsHidden()) << c.what;
        m_Player->PlaybackStopped.Raise();
        EXPECT_EQ(object->get_activeSelf(), c.activeAfter) << c.what;
        EXPECT_FALSE(recorded->get_IsHidden()) << c.what;
        // A second stop changes nothing.
        object->SetActive(true);
        m_Player->PlaybackStopped.Raise();
        EXPECT_TRUE(object->get_activeSelf()) << c.what;
        ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    }
}

} // namespace
