// A run's replay shows its bridge and sounds its engine: three plain decks placed over W1L1's gap,
// driven at full throttle, the middle one broken on the way; the run's replay watched from the
// result as the player watches it. At three times of the recording (before the break, just after
// it, a second after it) every link's copy stands where the link stood and as it was turned, and
// has left its joint exactly where the run's link had broken. The copy of each vehicle whose
// engine loop sounded starts the loop's clip. Unscaled time is the test's own clock, 20 ms a frame.
#include "Game/Replay/Playback/ReplayObjectPlayer.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/Replay/Recording/ReplayComponentRecorders.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Replay/Recording/ReplayRecordingEngine.h"
#include "Game/Vehicles/VehicleSound.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Audio/AudioClip.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace replay_bridge_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

constexpr auto& Frame = SteppedFrame;
constexpr auto& TestClock = SteppedClock;

// A copy stands within this of its link (half-precision heights and key times) and is turned
// within kTurnTolerance degrees of it (16-bit rotation components).
constexpr float kPlaceTolerance = 0.05f;
constexpr float kTurnTolerance = 1.0f;
// An intact link starts at its first joint (but for its depth jitter, and in the replay one
// frame of the joint's motion); a broken one has left it by more than this.
constexpr float kLeftItsJoint = 0.25f;

class ReplayBridgeRuns : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Engine.Start("ReplayBridgeRunsXXXXXX", MIREL_DATA_DIR, &Frame, &TestClock); }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    void SetUp() override { s_Engine.ExpectBootedIntoMenu(); }

    static inline SuiteEngine s_Engine;
};

struct LinkState
{
    bool broken = false;
    ME::Vector3 position{};
    ME::Quaternion rotation{};
    // From the joint the link started at when the recording began.
    float offJoint = 0.0f;
};

// A link's pose at a sample and one frame before it: the recorder samples within the frame,
// before or after the link's own update has moved it.
struct SampledLink
{
    LinkState now;
    LinkState before;
};

// The live links at one sample of the recording.
struct Snapshot
{
    float clock = 0.0f;
    std::vector<SampledLink> links;
};

template <class T>
bool Alive(const Ref<T>& object)
{
    return ME::IsAlive(Ref<ME::Object>(object.Get()));
}

float Distance(const ME::Vector3& a, const ME::Vector3& b)
{
    return ME::Vector3Distance(a, b);
}

// Degrees between two rotations.
float Turn(const ME::Quaternion& a, const ME::Quaternion& b)
{
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
}

ME::Vector3 PositionOf(const Ref<ME::Component>& component)
{
    return component->get_transform()->get_position();
}

// The replay's player of a live object: the recording's track of it is the one the playback plays.
Ref<Game::ReplayObjectPlayer> PlayerOf(const Ref<Game::ReplayRecordingEngine>& recording,
                                       const Ref<Game::ReplayPlaybackEngine>& playback, const Ref<ME::GameObject>& live)
{
    Ref<Game::Persistence::RecordedObject> track;
    for (int32_t i = 0; i < recording->recordedObjects->Count() && track.IsNull(); ++i)
        if ((*recording->recordedObjects)[i]->gameObject.Get() == live.Get())
            track = (*recording->recordedObjects)[i]->track;
    Ref<Game::ReplayPlaybackEngine::PlayerList> players = playback->get_Players();
    for (int32_t i = 0; i < players->Count() && !track.IsNull(); ++i)
        if ((*players)[i]->track.Get() == track.Get())
            return (*players)[i];
    return nullptr;
}

// Its copy; null for none.
Ref<ME::GameObject> CopyOf(const Ref<Game::ReplayRecordingEngine>& recording,
                           const Ref<Game::ReplayPlaybackEngine>& playback, const Ref<ME::GameObject>& live)
{
    Ref<Game::ReplayObjectPlayer> player = PlayerOf(recording, playback, live);
    return player.IsNull() ? nullptr : player->get_Instance();
}

// Whether the copy's sound source was started: the player runs without a sound device here, so
// the engine's own playing state stays false; the recorder's is what started the source.
bool SoundStarted(const Ref<Game::ReplayObjectPlayer>& player)
{
    if (player.IsNull() || player->recorder.IsNull())
        return false;
    Ref<Game::ReplayObjectRecorder::RecorderList> recorders = player->recorder->recorders;
    for (int32_t i = 0; i < recorders->Count(); ++i)
        if (Ref<Game::ReplayAudioSourceRecorder> audio = SR::RefCast<Game::ReplayAudioSourceRecorder>((*recorders)[i]);
            !audio.IsNull())
            return audio->playing;
    return false;
}

std::string Describe(const LinkState& s)
{
    std::ostringstream text;
    text << (s.broken ? "broken" : "intact") << " at (" << s.position.x << ", " << s.position.y << ", " << s.position.z
         << "), " << s.offJoint << " off its first joint";
    return text.str();
}

TEST_F(ReplayBridgeRuns, TheReplayShowsTheLinksAndTheBreakWhereTheRunHadThemAndStartsTheEngine)
{
    LogCapture log;
    LevelServices level;
    ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, "W1L1", level, log));
    PlaceSegments(level.controller, kDecks, log);
    Frame();
    Mirel::ScriptRuntime::TracedVector<Ref<Game::BridgeLink>> bridge;
    Mirel::ScriptRuntime::TracedVector<Ref<Game::BridgeJoint>> firstJoints;
    Ref<Game::ReplayRecorder> recorder = FindOne<Game::ReplayRecorder>();
    Ref<Game::ReplayRecordingEngine> recording = FindOne<Game::ReplayRecordingEngine>();
    Ref<Game::ReplayPlayer> player = FindOne<Game::ReplayPlayer>();
    Ref<Game::ReplayPlaybackEngine> playback = FindOne<Game::ReplayPlaybackEngine>();
    ASSERT_FALSE(recorder.IsNull() || recording.IsNull() || player.IsNull() || playback.IsNull());
    const auto stateOf = [&](size_t i) {
        const ME::Vector3 at = PositionOf(Ref<ME::Component>(bridge[i].Get()));
        return LinkState{bridge[i]->isBroken, at, bridge[i]->get_transform()->get_rotation(),
                         Distance(at, PositionOf(Ref<ME::Component>(firstJoints[i].Get())))};
    };

    // The run: a snapshot at every sample of the recording, until well after the first break.
    BrokenLinkCounter broken(level.controller);
    level.machine->SetState(Game::LevelState::Driving);
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    std::vector<Snapshot> samples;
    std::vector<LinkState> before;
    int breakSample = -1;
    for (int frame = 0; frame < 600 && (breakSample < 0 || int(samples.size()) < breakSample + 12); ++frame)
    {
        // The bridge the run drives on (driving sets up links of its own), once the recording runs.
        if (bridge.empty() && recorder->IsRecording())
        {
            const auto links = level.controller->GetLinks(false);
            for (int32_t i = 0; i < links->Count(); ++i)
            {
                bridge.push_back((*links)[i]);
                firstJoints.push_back((*links)[i]->GetEnd(0));
            }
            ASSERT_EQ(bridge.size(), 3u) << log.Text();
        }
        before.clear();
        for (size_t i = 0; i < bridge.size(); ++i)
            before.push_back(stateOf(i));
        HoldThrottle(level.vehicles, driver);
        Frame();
        if (bridge.empty() || recording->lastSampleFrame != ME::Time::get_frameCount())
            continue;
        Snapshot s{recording->clock, {}};
        for (size_t i = 0; i < bridge.size(); ++i)
            s.links.push_back({stateOf(i), before[i]});
        if (breakSample < 0 && broken.Count() > 0)
            breakSample = int(samples.size());
        samples.push_back(s);
        // The cars alone do not load the decks past their strength: the middle one breaks as an
        // overload breaks it, 1.5 s into the recording, with the cars on their way.
        if (samples.size() == 15 && broken.Count() == 0)
            bridge[1]->Break();
    }
    ASSERT_GE(breakSample, 3) << "no link broke in the run\n" << log.Text();
    // Before, just after (0.2 s) and well after (1.1 s) the break.
    const std::vector<Snapshot> compared = {samples[breakSample - 2], samples[breakSample + 1],
                                            samples[breakSample + 11]};
    // The run's own reading of a break, which the replay's must match.
    for (const Snapshot& c : compared)
        for (const SampledLink& l : c.links)
            EXPECT_EQ(l.now.broken, l.now.offJoint > kLeftItsJoint) << c.clock << ": " << Describe(l.now);
    EXPECT_FALSE(compared[0].links[1].now.broken);
    EXPECT_TRUE(compared[1].links[1].now.broken && compared[2].links[1].now.broken);

    // The vehicles' engines as the run left them: a loop voice sounding (the sound table lets one
    // engine loop start at a time), and the body's own engine source holding its clip, unplayed.
    struct Engine
    {
        Ref<ME::GameObject> body;
        bool sounding = false;
    };
    std::vector<Engine> engines;
    int sounding = 0;
    Ref<System::TypeArrayOf<Game::VehicleSound>> sounds = ME::Object::FindObjectsOfType<Game::VehicleSound>();
    for (int32_t i = 0; i < sounds->GetLength(); ++i)
    {
        Ref<Game::VehicleSound> sound = (*sounds)[i];
        Ref<ME::AudioSource> source = sound->get_gameObject()->GetComponent<ME::AudioSource>();
        ASSERT_FALSE(source.IsNull()) << "a vehicle without its engine source";
        const bool loop = Alive(sound->engineLoop);
        engines.push_back({sound->get_gameObject(), loop});
        sounding += loop;
        if (loop)
        {
            ASSERT_FALSE(source->get_clip().IsNull()) << "the engine source never took the loop's clip";
            EXPECT_EQ(source->get_clip()->get_name()->ToUTF8(), "VehicleEngineLoop");
            EXPECT_GT(source->get_volume(), 0.0f);
        }
    }
    ASSERT_GT(sounding, 0) << "no engine sounded in the run\n" << log.Text();

    // Watched from the result, as its watch-replay button does.
    ASSERT_TRUE(FramesUntil(&Frame, 600,
                            [&] {
                                HoldThrottle(level.vehicles, driver);
                                return level.machine->GetState() == int32_t(Game::LevelState::Result);
                            }))
        << level.machine->GetState() << "\n"
        << log.Text();
    level.machine->SetState(Game::LevelState::ResultPaused);
    ASSERT_TRUE(player->get_IsPlaying()) << log.Text();
    for (const Snapshot& s : compared)
    {
        ASSERT_TRUE(FramesUntil(&Frame, 600, [&] { return player->get_Time() >= s.clock - 0.001f; })) << s.clock;
        ASSERT_NEAR(player->get_Time(), s.clock, 0.001f);
        for (size_t i = 0; i < bridge.size(); ++i)
        {
            const SampledLink& run = s.links[i];
            SCOPED_TRACE(testing::Message() << "link " << i << " at " << s.clock << " s: " << Describe(run.now));
            Ref<ME::GameObject> link = CopyOf(recording, playback, bridge[i]->get_gameObject());
            // An anchor is the level's own, neither recorded nor hidden: the replay shows it itself.
            Ref<ME::GameObject> joint = CopyOf(recording, playback, firstJoints[i]->get_gameObject());
            if (joint.IsNull())
                joint = firstJoints[i]->get_gameObject();
            ASSERT_TRUE(Alive(link) && Alive(joint)) << log.Text();
            EXPECT_TRUE(link->get_activeSelf());
            const ME::Vector3 at = link->get_transform()->get_position();
            const ME::Quaternion turned = link->get_transform()->get_rotation();
            EXPECT_LT(std::min(Distance(at, run.now.position), Distance(at, run.before.position)), kPlaceTolerance)
                << "the copy is at (" << at.x << ", " << at.y << ", " << at.z << ")";
            EXPECT_LT(std::min(Turn(turned, run.now.rotation), Turn(turned, run.before.rotation)), kTurnTolerance);
            EXPECT_EQ(Distance(at, joint->get_transform()->get_position()) > kLeftItsJoint, run.now.broken);
        }
    }
    // A second after the break the engines sound in the replay as they did in the run: the copy of
    // a body whose loop sounded plays the loop's clip, the others play nothing.
    for (const Engine& engine : engines)
    {
        Ref<ME::GameObject> copy = CopyOf(recording, playback, engine.body);
        ASSERT_TRUE(Alive(copy)) << log.Text();
        Ref<ME::AudioSource> source = copy->GetComponent<ME::AudioSource>();
        ASSERT_FALSE(source.IsNull()) << "the copy lost its engine source";
        EXPECT_EQ(SoundStarted(PlayerOf(recording, playback, engine.body)), engine.sounding);
        if (engine.sounding)
        {
            ASSERT_FALSE(source->get_clip().IsNull()) << log.Text();
            EXPECT_EQ(source->get_clip()->get_name()->ToUTF8(), "VehicleEngineLoop");
            EXPECT_GT(source->get_volume(), 0.0f);
        }
    }
    EXPECT_FALSE(Contains(log.Text(), "Replay: no audio clip named")) << log.Text();
    EXPECT_FALSE(Contains(log.Text(), "xception")) << log.Text();
}

} // namespace replay_bridge_runs
