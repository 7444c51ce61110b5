// The start of a saved replay left pending by the loader, on a level object with the loader, the
// game mode's keyed values, the scene mode, a double of the replay file store and the replay
// player with the pause state it holds still by, in the profile suites' process.
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/LevelState/SceneMode.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/SavedReplays/PendingRecordStarter.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

namespace pending_record_starter_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Persistence::PendingRecordStarter;
using profile_test::Text;
using SR::Ref;

// The replay file store: the bytes of one empty clip for every entry, and the entries asked for.
class ReplayBytesDouble final : public Tarnwell::InjectableBehaviour, public Game::ISavedReplayBytes
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayBytesDouble, Tarnwell::InjectableBehaviour, "PendingRecordTests",
                                    "ReplayBytesDouble")
    MIREL_IMPLEMENTS(Game::ISavedReplayBytes)
    ReplayBytesDouble() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, reads) = 0;

    Ref<SR::ManagedArray<uint8_t>> Read(Ref<Game::ReplayEntry> entry) override
    {
        static_cast<void>(entry);
        ++reads;
        return Game::ReplayClipSerializer::Serialize(Ref<System::Object>(SR::New<Game::ReplayClip>()));
    }
    MIREL_METHOD(Read)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterPendingRecordTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ReplayBytesDouble>(image);
}

class PendingRecordStarterTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("PendingRecordTests.dll", &RegisterPendingRecordTestClasses); }

    // The level object with its collaborators; the loader holds a pending replay when asked to.
    void MakeLevel(bool pending)
    {
        Ref<ME::GameObject> level = MakeGameObject("Level");
        level->SetActive(false);
        AddScript<Game::LoadingScreenModel>(level);
        m_Loader = AddScript<Game::LevelLoader>(level);
        if (pending)
            m_Loader->set_PendingRequest(SR::New<Game::LoadRequest>(
                SR::New<Game::ReplayEntry>(SR::New<Game::Persistence::LevelEntryRecord>(), nullptr)));
        Ref<Tarnwell::KeyedValues> values = AddScript<Tarnwell::KeyedValues>(level);
        values->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(PendingRecordStarter::kModeKey);
        entry->initialValue = Text("Play");
        (*values->entries)[0] = entry;
        m_Values = values;
        m_Mode = AddScript<Game::SceneMode>(level);
        m_Files = AddScript<ReplayBytesDouble>(level);
        AddScript<Game::GamePauseState>(level);
        AddScript<Game::ReplayPlaybackEngine>(level);
        AddScript<Game::ReplayKeptTypesProvider>(level);
        m_Player = AddScript<Game::ReplayPlayer>(level);
        s_Plays = 0;
        m_Player->add_PlaybackStarted(Game::ReplayPlayer::PlaybackHandler::FromLambda([] { ++s_Plays; }));
        m_Starter = AddScript<PendingRecordStarter>(level);
        level->SetActive(true);
        Frames(3);
    }

    static inline int s_Plays = 0;
    Ref<Game::LevelLoader> m_Loader;
    Ref<Tarnwell::KeyedValues> m_Values;
    Ref<Game::SceneMode> m_Mode;
    Ref<ReplayBytesDouble> m_Files;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<PendingRecordStarter> m_Starter;
};

TEST_F(PendingRecordStarterTest, APendingReplayIsPlayedOnceAndNoLongerPending)
{
    MakeLevel(true);
    EXPECT_TRUE(m_Values->Matches(Text(PendingRecordStarter::kModeKey), Text(PendingRecordStarter::kModeValue)));
    EXPECT_EQ(m_Mode->Get(), PendingRecordStarter::kEntryPlaybackMode);
    EXPECT_EQ(m_Files->reads, 1);
    // The decoded clip, played (an empty one ends at once).
    EXPECT_FALSE(m_Player->get_CurrentClip().IsNull());
    EXPECT_EQ(s_Plays, 1);
    EXPECT_FALSE(m_Loader->HasPendingRequest());
    // Enabled again, it does not start anything a second time.
    m_Starter->set_enabled(false);
    m_Starter->set_enabled(true);
    EXPECT_EQ(m_Files->reads, 1);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(PendingRecordStarterTest, WithoutAPendingReplayTheSceneIsLeftAlone)
{
    MakeLevel(false);
    EXPECT_TRUE(m_Values->Matches(Text(PendingRecordStarter::kModeKey), Text("Play")));
    EXPECT_EQ(m_Mode->Get(), 0);
    EXPECT_EQ(m_Files->reads, 0);
    EXPECT_TRUE(m_Player->get_CurrentClip().IsNull());
    EXPECT_EQ(s_Plays, 0);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace pending_record_starter_tests
