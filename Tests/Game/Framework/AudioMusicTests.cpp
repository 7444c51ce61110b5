#include "Game/Framework/Audio/AudioController.h"

#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace audio_toolkit_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::AudioController;
using Game::AudioItem;
using Game::AudioObject;
using Game::Playlist;

class AudioMusicTest : public AudioToolkitTest
{
protected:
    // A controller with items "a", "b" (three seconds each) and "short" (0.1 s), and a listener.
    Ref<AudioController> MakeMusicController(bool pooled = true)
    {
        Ref<MirelEngine::AudioClip> longClip = MakeConstantClip(kRate * 3, 0.5);
        Ref<MirelEngine::AudioClip> shortClip = MakeConstantClip(kRate / 10, 0.5);
        Ref<AudioController> controller =
            MakeController(MakeTemplate(pooled), {MakeItem("a", {longClip}), MakeItem("b", {longClip}),
                                                  MakeItem("short", {shortClip})});
        MakeGameObject("Ears")->AddComponent(SR::TypeOf<MirelEngine::AudioListener>());
        Step(1);
        return controller;
    }
    static Ref<Playlist::TrackArray> Tracks(std::initializer_list<const char*> ids)
    {
        Ref<Playlist::TrackArray> tracks = Playlist::TrackArray::New(int32_t(ids.size()));
        int32_t i = 0;
        for (const char* id : ids)
            (*tracks)[i++] = Text(id);
        return tracks;
    }
    // One playlist "list" of n tracks, active, and an empty history.
    static void UseTracks(const Ref<AudioController>& controller, int32_t n)
    {
        Ref<Playlist::TrackArray> tracks = Playlist::TrackArray::New(n);
        for (int32_t i = 0; i < n; ++i)
            (*tracks)[i] = Text(("t" + std::to_string(i)).c_str());
        AudioController::ClearPlaylists();
        AudioController::AddPlaylist(Text("list"), tracks);
        ASSERT_TRUE(AudioController::SetActivePlaylist(Text("list")));
        History()->Clear();
        (void)controller;
    }
    static Ref<AudioController::HistoryList> History()
    {
        if (AudioController::playlistHistory.IsNull())
            AudioController::playlistHistory = SR::New<AudioController::HistoryList>();
        return AudioController::playlistHistory;
    }
    // Draws the next index as a track play would, recording it in the history.
    static int32_t Draw(const Ref<AudioController>& controller)
    {
        const int32_t index = controller->NextTrackIndex();
        if (index >= 0)
            History()->Add(index);
        return index;
    }
    static Ref<AudioObject> Music(const char* id) { return AudioController::PlayMusic(Text(id), 1.0f, 0.0f, 0.0f); }
};

// With a one-second cross-fade the new music starts at source volume 0 and the old one fades to
// silence over the fade time, frame by frame, and then stops.
TEST_F(AudioMusicTest, ACrossFadeStartsTheNewMusicSilentAndFadesTheOldOutOverTheFadeTime)
{
    Ref<AudioController> controller = MakeMusicController();
    controller->musicFadeTime = 1.0f;
    Ref<AudioObject> first = Music("a");
    ASSERT_FALSE(first.IsNull());
    EXPECT_FLOAT_EQ(first->get_primarySource()->get_volume(), 1.0f); // nothing to cross-fade with
    Step(4);

    Ref<AudioObject> second = Music("b");
    ASSERT_FALSE(second.IsNull());
    ASSERT_FALSE(second == first);
    EXPECT_TRUE(AudioController::CurrentMusic() == second);
    EXPECT_EQ(second->get_primarySource()->get_volume(), 0.0f);
    EXPECT_TRUE(first->IsPlaying());

    const int fadeSteps = int(std::ceil(1.0 / kStepSeconds));
    float oldBefore = first->get_primarySource()->get_volume();
    float newBefore = 0.0f;
    for (int step = 1; step < fadeSteps - 1; ++step)
    {
        Step(1);
        SCOPED_TRACE(step);
        const float oldNow = first->get_primarySource()->get_volume();
        const float newNow = second->get_primarySource()->get_volume();
        EXPECT_LT(oldNow, oldBefore);
        EXPECT_GT(newNow, newBefore);
        // Linear fader values reach the source raised to 1.6.
        const double t = step * kStepSeconds;
        EXPECT_NEAR(oldNow, std::pow(1.0 - t, 1.6), 0.05);
        EXPECT_NEAR(newNow, std::pow(t, 1.6), 0.05);
        oldBefore = oldNow;
        newBefore = newNow;
    }
    EXPECT_TRUE(first->IsPlaying());
    Step(3);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FLOAT_EQ(second->get_primarySource()->get_volume(), 1.0f);
}

// Starting music over paused music leaves the paused one paused and no longer the channel's; with
// nothing playing to cross-fade with, the new one starts at full volume.
TEST_F(AudioMusicTest, NewMusicLeavesPausedMusicPausedAndUnreferenced)
{
    Ref<AudioController> controller = MakeMusicController();
    controller->musicFadeTime = 1.0f;
    Ref<AudioObject> first = Music("a");
    Step(2);
    EXPECT_TRUE(AudioController::PauseMusic(0.0f));
    EXPECT_TRUE(AudioController::IsMusicPaused());
    Ref<AudioObject> second = Music("b");
    ASSERT_FALSE(second.IsNull());
    Step(2);
    EXPECT_TRUE(first->IsPaused(true));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(AudioController::CurrentMusic() == second);
    EXPECT_FLOAT_EQ(second->get_primarySource()->get_volume(), 1.0f);
    EXPECT_FALSE(AudioController::IsMusicPaused());
}

// Music off pauses the current music at once and refuses new music; on again resumes it.
TEST_F(AudioMusicTest, MusicSwitchedOffAndOnAgainResumesThePausedMusic)
{
    MakeMusicController();
    Ref<AudioObject> music = Music("a");
    Step(2);
    AudioController::EnableMusic(false);
    EXPECT_FALSE(AudioController::IsMusicEnabled());
    EXPECT_TRUE(music->IsPaused(true));
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(Music("b").IsNull());
    EXPECT_FALSE(AudioController::UnpauseMusic(0.0f));
    EXPECT_TRUE(AudioController::CurrentMusic() == music);

    AudioController::EnableMusic(true);
    Step(1);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(AudioController::IsMusicPaused());
    EXPECT_TRUE(AudioController::CurrentMusic() == music);
}

// Once the music object has gone back to its pool and been handed out for another sound, the
// channel no longer refers to it, though its game object lives on.
TEST_F(AudioMusicTest, ARecycledPooledMusicObjectIsNoLongerTheCurrentMusic)
{
    MakeMusicController();
    Ref<AudioObject> music = Music("short");
    ASSERT_FALSE(music.IsNull());
    EXPECT_TRUE(AudioController::CurrentMusic() == music);
    Step(10); // 0.1 s of clip: it ends and goes back to the pool
    EXPECT_TRUE(AudioController::CurrentMusic().IsNull());
    Ref<AudioObject> effect = AudioController::Play(Text("a"), MirelEngine::Vector3{}, nullptr);
    ASSERT_TRUE(effect == music); // the same pooled object, reused
    EXPECT_TRUE(AudioController::CurrentMusic().IsNull());
    EXPECT_FALSE(AudioController::StopMusic());
    EXPECT_TRUE(effect->IsPlaying());
}

// A reference to an object without a pool marker keeps it, but is an error unless allowed.
TEST_F(AudioMusicTest, AReferenceToAnUnpooledObjectLogsAnErrorUnlessAllowed)
{
    MakeMusicController(false);
    Ref<AudioObject> object = AudioController::Play(Text("a"), MirelEngine::Vector3{}, nullptr);
    ASSERT_FALSE(object.IsNull());
    TakeLog();
    AudioController::AudioObjectRef held;
    held.Set(object, true);
    EXPECT_EQ(TakeLog().find("PoolableRef"), std::string::npos);
    EXPECT_TRUE(held.Get() == object);
    held.Set(object);
    EXPECT_NE(TakeLog().find("no pool marker"), std::string::npos);
    EXPECT_TRUE(held.Get() == object);
    held.Set(nullptr, true);
    EXPECT_TRUE(held.Get().IsNull());
    EXPECT_TRUE(held.target.IsNull());
}

// Shuffled over n tracks: without repeat every track once, then -1; with repeat never one of the
// last max(n - clamp(n / 4, 2, 10), 1) tracks, so 2 tracks alternate and 1 track repeats.
TEST_F(AudioMusicTest, ShuffledIndicesAvoidRecentTracksAndEndWithoutRepeat)
{
    Ref<AudioController> controller = MakeMusicController();
    controller->shuffleTracks = true;
    for (int32_t n = 1; n <= 4; ++n)
        for (bool repeat : {false, true})
        {
            SCOPED_TRACE("n " + std::to_string(n) + (repeat ? " repeat" : ""));
            controller->repeatPlaylist = repeat;
            UseTracks(controller, n);
            MirelEngine::Random::set_seed(7 * n + int32_t(repeat));
            const int32_t excluded = n == 1 ? 0 : std::max(n - std::clamp(n / 4, 2, 10), 1);
            std::set<int32_t> seen;
            std::vector<int32_t> order;
            for (int draw = 0; draw < 3 * n + 4; ++draw)
            {
                const int32_t index = Draw(controller);
                if (!repeat && n > 1 && draw >= n)
                {
                    EXPECT_EQ(index, -1);
                    continue;
                }
                ASSERT_GE(index, 0);
                ASSERT_LT(index, n);
                const size_t recent = std::min(order.size(), size_t(excluded));
                EXPECT_EQ(std::find(order.end() - std::ptrdiff_t(recent), order.end(), index), order.end());
                order.push_back(index);
                seen.insert(index);
            }
            EXPECT_EQ(int32_t(seen.size()), n);
        }
}

// Shuffled with repeat over 4 tracks, many seeded draws never pick one of the last two played,
// and both remaining tracks come up.
TEST_F(AudioMusicTest, ShuffledWithRepeatOverFourTracksTheNextIsNeverOneOfTheLastTwo)
{
    Ref<AudioController> controller = MakeMusicController();
    controller->shuffleTracks = true;
    controller->repeatPlaylist = true;
    for (int32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        UseTracks(controller, 4);
        MirelEngine::Random::set_seed(seed);
        int32_t counts[4] = {};
        for (int draw = 0; draw < 200; ++draw)
        {
            Ref<AudioController::HistoryList> history = History();
            const int32_t played = history->Count();
            const int32_t index = Draw(controller);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 4);
            for (int32_t back = 1; back <= std::min(played, 2); ++back)
                ASSERT_NE(index, (*history)[played - back]);
            ++counts[index];
        }
        for (int32_t count : counts)
            EXPECT_GT(count, 20);
    }
}

// In order, going back from the first track gives -1, or the last index with repeat; from a
// later track it gives the one before and drops the two entries stepped over.
TEST_F(AudioMusicTest, InOrderPreviousTrackIndexOnTheFirstTrackAndLater)
{
    Ref<AudioController> controller = MakeMusicController();
    struct Case
    {
        std::vector<int32_t> history;
        bool repeat;
        int32_t expected;
        size_t historyAfter;
    };
    const Case cases[] = {
        {{0}, false, -1, 1}, {{0}, true, 2, 1}, {{}, false, -1, 0},
        {{0, 1}, false, 0, 0}, {{1, 0}, true, 2, 0}, {{0, 1, 2}, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.history) + (c.repeat ? " repeat" : ""));
        UseTracks(controller, 3);
        controller->repeatPlaylist = c.repeat;
        for (int32_t index : c.history)
            History()->Add(index);
        EXPECT_EQ(controller->PreviousTrackIndex(), c.expected);
        EXPECT_EQ(size_t(History()->Count()), c.historyAfter);
    }
}

// A playlist plays in order through its track ends and ends playlist mode after the last track;
// going back from the first track plays nothing.
TEST_F(AudioMusicTest, APlaylistPlaysItsTracksInTurnAndEndsAfterTheLast)
{
    Ref<AudioController> controller = MakeMusicController();
    controller->trackGap = 0.0f;
    AudioController::ClearPlaylists();
    AudioController::AddPlaylist(Text("menu"), Tracks({"short", "short"}));
    EXPECT_FALSE(AudioController::SetActivePlaylist(Text("missing")));
    EXPECT_TRUE(AudioController::PlayPlaylist(Text("missing")).IsNull());
    Ref<AudioObject> first = AudioController::PlayPlaylist(Text("menu"));
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(AudioController::IsPlaylistPlaying());
    EXPECT_TRUE(first->get_isPlaylistTrack());
    EXPECT_FALSE(first->get_primarySource()->get_loop());
    EXPECT_TRUE(AudioController::PlayPreviousTrack().IsNull());
    EXPECT_EQ(History()->Count(), 1);

    Step(8); // the first track ends and the second starts
    Ref<AudioObject> second = AudioController::CurrentMusic();
    ASSERT_FALSE(second.IsNull());
    EXPECT_TRUE(second->get_isPlaylistTrack());
    EXPECT_EQ(History()->Count(), 2);
    EXPECT_EQ((*History())[1], 1);
    Step(10);
    EXPECT_FALSE(AudioController::IsPlaylistPlaying());
    EXPECT_TRUE(AudioController::CurrentMusic().IsNull());
    EXPECT_TRUE(AudioController::PlayNextTrack().IsNull());

    // A direct music play ends playlist mode.
    ASSERT_FALSE(AudioController::PlayPlaylist(Text("")).IsNull());
    EXPECT_TRUE(AudioController::IsPlaylistPlaying());
    Music("a");
    EXPECT_FALSE(AudioController::IsPlaylistPlaying());
}

// AddToPlaylist grows the active playlist by one, the new id last, whatever other playlists
// exist; a copy of it is a new array; the legacy list moves into slot 0 under the default name.
TEST_F(AudioMusicTest, AddToPlaylistAppendsToTheActivePlaylistOnly)
{
    Ref<AudioController> controller = MakeMusicController();
    AudioController::ClearPlaylists();
    AudioController::AddPlaylist(Text("first"), Tracks({"x"}));
    AudioController::AddPlaylist(Text("second"), Tracks({"a", "b", "a"}));
    ASSERT_TRUE(AudioController::SetActivePlaylist(Text("second")));
    EXPECT_EQ(AudioController::AddToPlaylist(Text("new")), 4);
    Ref<Playlist::TrackArray> copy = AudioController::GetPlaylistCopy(Text(""));
    ASSERT_EQ(copy->GetLength(), 4);
    EXPECT_EQ((*copy)[3]->ToUTF8(), "new");
    EXPECT_EQ((*copy)[0]->ToUTF8(), "a");
    EXPECT_FALSE(copy == controller->FindPlaylist(Text("second"))->trackIds);
    EXPECT_EQ(AudioController::GetPlaylistCopy(Text("first"))->GetLength(), 1);
    EXPECT_TRUE(AudioController::GetPlaylistCopy(Text("none")).IsNull());

    EXPECT_EQ(SR::New<Playlist>()->name->ToUTF8(), Playlist::kDefaultName);
    controller->legacyPlaylist = SR::New<AudioController::TrackList>();
    controller->legacyPlaylist->Add(Text("old"));
    controller->MigrateLegacyPlaylist();
    EXPECT_TRUE(controller->legacyPlaylist.IsNull());
    Ref<Playlist> migrated = (*controller->playlists)[0];
    EXPECT_EQ(migrated->name->ToUTF8(), Playlist::kDefaultName);
    ASSERT_EQ(migrated->trackIds->GetLength(), 1);
    EXPECT_EQ((*migrated->trackIds)[0]->ToUTF8(), "old");
}
} // namespace
} // namespace audio_toolkit_test
