#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Replay/ReplayKeys.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The replay recorder over a small scene on hand-driven frames: a recorder object with its engine,
// and recorded objects whose targets are test scripts.
namespace replay_recorder_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace P = Game::Persistence;
using SR::Ref;

// A target that playback could recreate.
class ReplayableTarget final : public ME::MonoBehaviour, public Game::IReplayTarget, public Game::IReplayable
{
    MIREL_CLASS(ReplayableTarget, ME::MonoBehaviour, "ReplayRecorderTests", "ReplayableTarget")
    MIREL_IMPLEMENTS(Game::IReplayTarget)
    MIREL_IMPLEMENTS(Game::IReplayable)
    MIREL_FIELD(Ref<System::String>, prefabKey);
    MIREL_FIELD(Game::ReplayParentKind, parentKind) = Game::ReplayParentKind::ReplayRoot;

    Ref<ME::GameObject> get_TargetGameObject() override { return get_gameObject(); }
    Ref<System::String> get_PrefabKey() override { return prefabKey; }
    Game::ReplayParentKind get_ParentKind() override { return parentKind; }
    bool get_UsesWorldSpace() override { return false; }
    MIREL_METHOD(get_TargetGameObject)
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)
};

// A target without IReplayable, which the recorder refuses.
class PlainTarget final : public ME::MonoBehaviour, public Game::IReplayTarget
{
    MIREL_CLASS(PlainTarget, ME::MonoBehaviour, "ReplayRecorderTests", "PlainTarget")
    MIREL_IMPLEMENTS(Game::IReplayTarget)
    Ref<ME::GameObject> get_TargetGameObject() override { return get_gameObject(); }
    MIREL_METHOD(get_TargetGameObject)
};

void RegisterRecorderTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ReplayableTarget>(image);
    SR::RegisterClass<PlainTarget>(image);
}

class ReplayRecorderTest : public audio_toolkit_test::AudioToolkitTest
{
protected:
    static constexpr float kInterval = 0.1f;

    static void SetUpTestSuite() { OpenAssemblies("ReplayRecorderTests.dll", &RegisterRecorderTestClasses); }

    void SetUp() override
    {
        AudioToolkitTest::SetUp();
        Ref<ME::GameObject> holder = MakeGameObject("Recorder");
        m_Engine = AddScript<Game::ReplayRecordingEngine>(holder);
        m_Engine->settings.interval = kInterval;
        m_Engine->settings.positionThreshold = 0.001f;
        m_Engine->settings.rotationThreshold = 0.001f;
        m_Engine->settings.scaleThreshold = 0.001f;
        m_Recorder = AddScript<Game::ReplayRecorder>(holder);
        using Handler = Game::ReplayRecorder::RecordHandler;
        m_Recorder->add_ReplayRecordStarted(Handler::FromLambda([this] { m_Events += "started "; }));
        m_Recorder->add_ReplayRecordStopped(Handler::FromLambda([this] { m_Events += "stopped "; }));
        Frames(2);
        ASSERT_EQ(m_Recorder->get_Engine().Get(), m_Engine.Get());
    }

    void TearDown() override
    {
        ME::Time::set_timeScale(1.0f);
        AudioToolkitTest::TearDown();
    }

    Ref<ReplayableTarget> Target(const Ref<ME::GameObject>& object, const char* prefabKey)
    {
        Ref<ReplayableTarget> target = AddScript<ReplayableTarget>(object);
        target->prefabKey = Text(prefabKey);
        return target;
    }
    static Ref<Game::IReplayTarget> AsTarget(const Ref<System::Object>& script)
    {
        return SR::RefCast<Game::IReplayTarget>(script);
    }

    std::string Names()
    {
        std::string out;
        for (int32_t i = 0; i < m_Engine->recordedObjects->Count(); ++i)
            out += (*m_Engine->recordedObjects)[i]->name->ToUTF8() + " ";
        return out;
    }

    Ref<Game::ReplayRecordingEngine> m_Engine;
    Ref<Game::ReplayRecorder> m_Recorder;
    std::string m_Events;
};

template <class TKeyframe>
std::vector<float> Times(const Ref<System::Collections::Generic::List<TKeyframe>>& keys)
{
    std::vector<float> out;
    for (int32_t i = 0; i < keys->Count(); ++i)
        out.push_back(Game::ReplayKeys::TimeOf((*keys)[i]));
    return out;
}

// Five seconds of a cube that stands still, then at 3 s starts to move while its bridge part turns
// red, its sound gets quieter, its toggle's target goes off and its text changes; the game is paused
// (time scale 0) for the second second.
TEST_F(ReplayRecorderTest, AFiveSecondRunSamplesOnItsOwnClockWithHoldKeysOnlyWhereTheyBlend)
{
    Ref<ME::GameObject> cube = MakeGameObject("Cube");
    Ref<ME::GameObject> part = MakeGameObject("Part", cube);
    Ref<ME::GameObject> sound = MakeGameObject("Sound", cube);
    Ref<ME::GameObject> label = MakeGameObject("Label", cube);
    // The components' own injection stays asleep; the test sets what they would find.
    for (const Ref<ME::GameObject>& child : {part, sound, label})
        child->SetActive(false);
    Ref<Game::StressDisplay> display = AddScript<Game::StressDisplay>(part);
    display->set_targetColour({0.0f, 1.0f, 0.0f, 1.0f});
    Ref<ME::AudioSource> source = SR::RefCast<ME::AudioSource>(sound->AddComponent(SR::TypeOf<ME::AudioSource>()));
    source->set_clip(MakeConstantClip(48000, 0.5));
    source->set_volume(0.5f);
    Ref<Game::ReplayToggleBehaviour> toggle = AddScript<Game::ReplayToggleBehaviour>(sound);
    Ref<ME::Behaviour> toggled(AddScript<ReplayableTarget>(MakeGameObject("Switched")).Get());
    toggle->target = toggled;
    Ref<ME::UI::Text> text = AddScript<ME::UI::Text>(label);
    text->set_text(Text("ready"));
    m_Recorder->Register(AsTarget(Target(cube, "Cube")));

    // The first sample is taken at Start, before any frame.
    m_Recorder->Record();
    EXPECT_EQ(m_Events, "started ");
    ASSERT_EQ(Names(), "Cube Part Sound Label ");
    Ref<P::RecordedObject> cubeTrack = (*m_Engine->recordedObjects)[0]->track;
    EXPECT_EQ(cubeTrack->firstTime, 0.0f);
    EXPECT_EQ(m_Engine->lastSampleTime, 0.0f);

    std::vector<float> sampleTimes{0.0f};
    int32_t lastFrame = m_Engine->lastSampleFrame;
    bool changed = false;
    float changeTime = 0.0f;
    for (int frame = 1; frame <= 300; ++frame)
    {
        ME::Time::set_timeScale(frame > 60 && frame <= 120 ? 0.0f : 1.0f);
        if (frame > 180)
            cube->get_transform()->set_localPosition({float(frame - 180) * 0.05f, 0.0f, 0.0f});
        if (frame == 181)
        {
            display->set_targetColour({1.0f, 0.0f, 0.0f, 1.0f});
            source->set_volume(0.25f);
            toggled->set_enabled(false);
            text->set_text(Text("go"));
            changed = true;
        }
        Frame();
        if (m_Engine->lastSampleFrame != lastFrame)
        {
            lastFrame = m_Engine->lastSampleFrame;
            sampleTimes.push_back(m_Engine->lastSampleTime);
            if (changed && changeTime == 0.0f)
                changeTime = m_Engine->lastSampleTime;
            // A second update in the frame of a sample neither samples nor moves the clock.
            const float clock = m_Engine->clock;
            m_Engine->Update();
            ASSERT_EQ(m_Engine->clock, clock) << frame;
            ASSERT_EQ(m_Engine->lastSampleTime, sampleTimes.back()) << frame;
        }
    }
    // Neither the game's pause nor any scale slowed the clock: 300 frames of 1/60 s.
    EXPECT_NEAR(m_Engine->clock, 5.0f, 1e-3f);
    for (size_t i = 1; i < sampleTimes.size(); ++i)
        EXPECT_GE(sampleTimes[i] - sampleTimes[i - 1], kInterval - 1e-5f) << i;
    EXPECT_GE(sampleTimes.size(), size_t(43));
    ASSERT_GT(changeTime, 3.0f);

    // The sample before the change, one interval back, holds the quiet value in the blended lists.
    const auto change = std::find(sampleTimes.begin(), sampleTimes.end(), changeTime);
    const float hold = *(change - 1);
    const auto heldAtChange = [&](const std::vector<float>& times) {
        return times.size() >= 3 && times[0] == 0.0f && std::abs(times[1] - hold) < 0.01f &&
               std::abs(times[2] - changeTime) < 0.01f;
    };
    const auto steppedAtChange = [&](const std::vector<float>& times) {
        return times.size() == 2 && times[0] == 0.0f && std::abs(times[1] - changeTime) < 0.01f;
    };
    Ref<P::RecordedObject> partTrack = (*m_Engine->recordedObjects)[1]->track;
    Ref<P::RecordedObject> soundTrack = (*m_Engine->recordedObjects)[2]->track;
    Ref<P::RecordedObject> labelTrack = (*m_Engine->recordedObjects)[3]->track;
    EXPECT_TRUE(heldAtChange(Times(cubeTrack->transform->positions)));
    EXPECT_TRUE(heldAtChange(Times(partTrack->bridgePart->colors)));
    EXPECT_TRUE(heldAtChange(Times(soundTrack->audio->volume)));
    EXPECT_TRUE(steppedAtChange(Times(soundTrack->behaviour->enabled)));
    EXPECT_TRUE(steppedAtChange(Times(labelTrack->stringValue->values)));
    // The cube moved on after the change; the still lists stay at one key.
    EXPECT_GT(cubeTrack->transform->positions->Count(), 10);
    EXPECT_EQ(cubeTrack->transform->rotations->Count(), 1);
    EXPECT_EQ(cubeTrack->lastTime, sampleTimes.back());
    for (const Ref<P::RecordedObject>& child : {partTrack, soundTrack, labelTrack})
    {
        EXPECT_EQ(child->parent.Get(), cubeTrack.Get());
        EXPECT_EQ(child->firstTime, 0.0f);
    }
    EXPECT_EQ(cubeTrack->identifier->ToUTF8(), "Cube");

    // The clip's bytes read back with the children's parents the list's own roots, and the interval.
    Ref<Game::ReplayClip> clip = m_Recorder->GetClip();
    ASSERT_EQ(clip->tracks->Count(), 4);
    EXPECT_EQ((*clip->tracks)[2].Get(), soundTrack.Get());
    EXPECT_FLOAT_EQ(clip->get_Length(), sampleTimes.back());
    Ref<Game::ReplayClip> read =
        Game::ReplayClipSerializer::Deserialize(Game::ReplayClipSerializer::Serialize(Ref<System::Object>(clip.Get())));
    ASSERT_FALSE(read.IsNull());
    ASSERT_EQ(read->tracks->Count(), 4);
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ((*read->tracks)[i]->parent.Get(), (*read->tracks)[0].Get());
    EXPECT_FLOAT_EQ(read->settings.interval, kInterval);
    EXPECT_EQ(read->settings.positionThreshold, 0.0f);
    EXPECT_EQ(Times((*read->tracks)[0]->transform->positions).size(), Times(cubeTrack->transform->positions).size());
}

TEST_F(ReplayRecorderTest, TheClockIsCappedPerFrameAndSamplingStopsPastItsLimit)
{
    m_Recorder->Register(AsTarget(Target(MakeGameObject("Cube"), "Cube")));
    m_Recorder->Record();
    // One long frame moves the clock by the engine's maximum frame time only.
    m_Frames.Frame(2.0);
    EXPECT_FLOAT_EQ(m_Engine->clock, ME::Time::get_maximumDeltaTime());

    struct Case
    {
        float clock;
        bool samples;
    };
    const Case cases[] = {{150.9f, true}, {std::nextafter(150.9f, 200.0f), false}, {151.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clock);
        m_Engine->lastSampleTime = 100.0f;
        m_Engine->clock = c.clock;
        m_Engine->Sample();
        EXPECT_EQ(m_Engine->lastSampleTime, c.samples ? c.clock : 100.0f);
        EXPECT_EQ((*m_Engine->recordedObjects)[0]->track->lastTime, c.samples ? c.clock : 150.9f);
    }
    // Past the limit the recording goes on, frame after frame, without a sample.
    Frames(30);
    EXPECT_TRUE(m_Recorder->IsRecording());
    EXPECT_EQ(m_Engine->lastSampleTime, 100.0f);
}

TEST_F(ReplayRecorderTest, RecordPauseAndStopFollowTheirStates)
{
    Ref<Game::IReplayTarget> target = AsTarget(Target(MakeGameObject("Cube"), "Cube"));
    m_Recorder->Register(target);

    // Pause from idle, then Record: resumed on the (empty) recording, no event.
    m_Recorder->Pause();
    EXPECT_TRUE(m_Recorder->IsPaused());
    m_Recorder->Record();
    EXPECT_TRUE(m_Recorder->IsRecording());
    EXPECT_EQ(m_Engine->recordedObjects->Count(), 0);
    EXPECT_EQ(m_Events, "");

    // Record while recording starts afresh at clock 0.
    m_Recorder->Stop();
    m_Recorder->Record();
    Frames(20);
    Ref<P::RecordedObject> first = (*m_Engine->recordedObjects)[0]->track;
    m_Recorder->Record();
    EXPECT_EQ(m_Engine->clock, 0.0f);
    EXPECT_NE((*m_Engine->recordedObjects)[0]->track.Get(), first.Get());
    EXPECT_EQ(m_Events, "stopped started started ");

    // A pause keeps the clock; resuming goes on from it.
    Frames(12);
    const float clock = m_Engine->clock;
    m_Recorder->Pause();
    Frames(12);
    EXPECT_EQ(m_Engine->clock, clock);
    m_Recorder->Record();
    EXPECT_EQ(m_Engine->clock, clock);
    Frame();
    EXPECT_GT(m_Engine->clock, clock);

    // Stop keeps the data and tells in every state.
    m_Recorder->Stop();
    m_Recorder->Stop();
    EXPECT_TRUE(m_Recorder->IsIdle());
    EXPECT_TRUE(m_Recorder->HasData());
    EXPECT_EQ(m_Events, "stopped started started stopped stopped ");
    const float last = m_Engine->lastSampleTime;
    Frames(12);
    EXPECT_EQ(m_Engine->lastSampleTime, last);

    // SampleNow samples whatever the state, and right after a frame's sample advances the clock again.
    m_Recorder->Record();
    Frame();
    const float before = m_Engine->clock;
    m_Recorder->SampleNow();
    EXPECT_FLOAT_EQ(m_Engine->clock, before + float(kFrameTime));
    EXPECT_EQ(m_Engine->lastSampleTime, m_Engine->clock);
}

TEST_F(ReplayRecorderTest, RegistrationRefusesRepeatsAndTargetsThatCannotBeReplayed)
{
    Ref<ME::GameObject> cube = MakeGameObject("Cube");
    Ref<Game::IReplayTarget> target = AsTarget(Target(cube, "Cube"));
    // A child with its own replayable target is recorded, with what is below it, only when it is
    // registered itself; the inactive child beside it is the cube's.
    Ref<ME::GameObject> rider = MakeGameObject("Rider", cube);
    Ref<Game::IReplayTarget> riderTarget = AsTarget(Target(rider, "Rider"));
    MakeGameObject("Seat", rider);
    MakeGameObject("Hidden", cube)->SetActive(false);
    // An audio voice playing under the cube is the audio controller's, not the cube's.
    AddScript<Game::AudioObject>(MakeGameObject("Voice", cube));
    m_Recorder->Register(target);
    TakeLog();
    m_Recorder->Register(target);
    EXPECT_TRUE(Contains(TakeLog(), "Cube"));
    EXPECT_EQ(m_Recorder->get_Targets()->Count(), 1);

    m_Recorder->Record();
    EXPECT_EQ(Names(), "Cube Hidden ");

    // A late registration joins at once, sampled at the current clock; its object is recorded once.
    Frames(10);
    m_Recorder->Register(riderTarget);
    EXPECT_EQ(Names(), "Cube Hidden Rider Seat ");
    Ref<P::RecordedObject> riderTrack = (*m_Engine->recordedObjects)[2]->track;
    EXPECT_EQ(riderTrack->firstTime, m_Engine->clock);
    EXPECT_EQ((*m_Engine->recordedObjects)[3]->track->firstTime, m_Engine->clock);
    EXPECT_EQ((*m_Engine->recordedObjects)[3]->track->parent.Get(), riderTrack.Get());
    EXPECT_TRUE(riderTrack->get_IsRoot());
    EXPECT_EQ(riderTrack->identifier->ToUTF8(), "Rider");

    // Without IReplayable: refused with an error, and the target is not registered.
    Ref<Game::IReplayTarget> plain = AsTarget(AddScript<PlainTarget>(MakeGameObject("Plain")));
    EXPECT_EQ(routine_test::RaisedClass([&] { m_Recorder->Register(plain); }), "InvalidOperationException");
    EXPECT_EQ(m_Recorder->get_Targets()->Count(), 2);

    // Unregistered objects in the running recording keep being sampled.
    m_Recorder->Unregister(riderTarget);
    EXPECT_EQ(m_Recorder->get_Targets()->Count(), 1);
    Frames(10);
    EXPECT_EQ(riderTrack->lastTime, m_Engine->lastSampleTime);

    // A destroyed object is passed over; its track keeps what it had.
    const float riderLast = riderTrack->lastTime;
    ME::Object::DestroyImmediate(Ref<ME::Object>(rider.Get()), false);
    Frames(10);
    EXPECT_EQ(riderTrack->lastTime, riderLast);
    EXPECT_GT((*m_Engine->recordedObjects)[0]->track->lastTime, riderLast);

    // A registered target destroyed without unregistering is passed over by the next recording.
    Ref<ME::GameObject> gone = MakeGameObject("Gone");
    m_Recorder->Register(AsTarget(Target(gone, "Gone")));
    ME::Object::DestroyImmediate(Ref<ME::Object>(gone.Get()), false);
    m_Recorder->Stop();
    m_Recorder->Record();
    EXPECT_TRUE(m_Recorder->IsRecording());
    EXPECT_EQ(Names(), "Cube Hidden ");
    EXPECT_EQ(m_Engine->lastSampleTime, 0.0f);
}

TEST_F(ReplayRecorderTest, AStartRefusedForATargetKeepsTheRecordingItWouldReplace)
{
    m_Recorder->Register(AsTarget(Target(MakeGameObject("Cube"), "Cube")));
    m_Recorder->Record();
    Frames(20);
    m_Recorder->Stop();
    Ref<Game::ReplayClip> before = m_Recorder->GetClip();
    const float clock = m_Engine->clock;

    // A target without IReplayable slips into the list past Register's check.
    m_Recorder->get_Targets()->Add(AsTarget(AddScript<PlainTarget>(MakeGameObject("Plain"))));
    m_Events.clear();
    EXPECT_EQ(routine_test::RaisedClass([&] { m_Recorder->Record(); }), "InvalidOperationException");
    EXPECT_TRUE(m_Recorder->IsIdle());
    EXPECT_EQ(m_Engine->clock, clock);
    EXPECT_EQ(m_Events, "");
    Ref<Game::ReplayClip> after = m_Recorder->GetClip();
    ASSERT_EQ(after->tracks->Count(), 1);
    EXPECT_EQ((*after->tracks)[0].Get(), (*before->tracks)[0].Get());
    EXPECT_TRUE(m_Recorder->HasData());
}
// The run's recording controller over the scene's recorder.
TEST_F(ReplayRecorderTest, TheRecordingControllerStartsAFrameLaterAndPausesForAdvertisements)
{
    m_Recorder->Register(AsTarget(Target(MakeGameObject("Cube"), "Cube")));
    // Found as a service up the controller's hierarchy.
    Ref<Game::RecordingController> controller =
        AddScript<Game::RecordingController>(MakeGameObject("Controller", m_Recorder->get_gameObject()));
    Frames(2);
    int told = 0;
    controller->add_RecordingStarted(Game::RecordingController::StartedHandler::FromLambda([&told] { ++told; }));

    controller->StartRecording();
    controller->StartRecording();
    EXPECT_TRUE(m_Recorder->IsIdle());
    Frames(2);
    EXPECT_TRUE(m_Recorder->IsRecording());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(m_Events, "started ");

    controller->OnAdvertisement(true);
    EXPECT_TRUE(m_Recorder->IsPaused());
    controller->OnAdvertisement(false);
    EXPECT_TRUE(m_Recorder->IsRecording());
    EXPECT_EQ(m_Events, "started ");

    // A reset leaves the recorder alone; a stop ends its recording, and only a running or paused one.
    controller->ResetRecording();
    EXPECT_TRUE(m_Recorder->IsRecording());
    controller->StopRecording();
    controller->StopRecording();
    EXPECT_TRUE(m_Recorder->IsIdle());
    EXPECT_EQ(m_Events, "started stopped ");
    EXPECT_FALSE(controller->get_Started());

    // A stop before the waiting start comes drops it.
    controller->StartRecording();
    controller->StopRecording();
    Frames(3);
    EXPECT_TRUE(m_Recorder->IsIdle());
    EXPECT_EQ(told, 1);
}
} // namespace replay_recorder_test
