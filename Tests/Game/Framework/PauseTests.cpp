/*
 * Exercises nested freezing and unfreezing of the application: what the outermost pair saves, sets
 * and restores in the time scale, the target frame rate, the listener's pause, the sounds and the
 * active camera. The freeze depth and the engine settings are static, so each test starts from
 * known values and the teardown unwinds a freeze that is still open. The tests read the three
 * settings back as one short string. The last test covers the delayed restart, which has to count
 * real time while scaled time stands still.
 */
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Components/ApplicationPauseHandler.h"
#include "Game/Framework/Components/ApplicationRestarter.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace pause_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Game::AudioController;
using Game::AudioObject;
using MirelEngine::AudioListener;
using Tarnwell::ApplicationPauseHandler;

constexpr uint16_t kMainCameraTag = 5;

class PauseTest : public audio_toolkit_test::AudioToolkitTest
{
protected:
    void SetUp() override
    {
        AudioToolkitTest::SetUp();
        // Neither the scale nor the rate is a value that freezing or the restart sets, so a
        // restored value can be told from a forced one.
        MirelEngine::Time::set_timeScale(0.5f);
        MirelEngine::Application::set_targetFrameRate(30);
        AudioListener::set_pause(false);
    }

    void TearDown() override
    {
        // A test that ends early can leave several freezes open, and each call closes one level.
        // Passing false leaves the listener paused, so its pause is cleared only after this loop.
        while (ApplicationPauseHandler::IsFrozen())
            ApplicationPauseHandler::UnfreezeAfterOverlay(false);
        AudioListener::set_pause(false);
        MirelEngine::Time::set_timeScale(1.0f);
        AudioToolkitTest::TearDown();
    }

    // A camera on a new object, tagged as the main camera when asked.
    Ref<MirelEngine::Camera> MakeCamera(const char* name, bool main)
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject(name);
        // The tag is set on the native object, which is reached through the wrapper's instance ID.
        if (main)
            static_cast<GameObject*>(FindObjectInInstanceIDMap(holder->EngineObjectGetInstanceID()))->SetTag(kMainCameraTag);
        return SR::RefCast<MirelEngine::Camera>(holder->AddComponent(SR::TypeOf<MirelEngine::Camera>()));
    }

    // A controller whose item "sound" plays a long clip, any number of times.
    Ref<AudioController> MakeSoundController()
    {
        Ref<Game::AudioItem> item = MakeItem("sound", {MakeConstantClip(size_t(kRate) * 4, 0.5)});
        // Without an interval the tests can start the same item several times with no step in
        // between.
        item->minReplayInterval = 0.0f;
        Ref<AudioController> controller = MakeController(MakeTemplate(), {item});
        Step(1);
        return controller;
    }
    static Ref<AudioObject> Sound() { return AudioController::Play(Text("sound"), MirelEngine::Vector3{}, nullptr); }
    // An audio object on an object of its own whose source has no clip: it never plays.
    Ref<AudioObject> Idle(const char* name)
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject(name);
        holder->AddComponent(SR::TypeOf<MirelEngine::AudioSource>());
        return AddScript<AudioObject>(holder);
    }

    // The time scale, the frame rate and the listener's pause.
    static std::string State()
    {
        // to_string writes six decimals, so 0.5 becomes "0.500000" and is cut to "0.5". With the
        // values from SetUp the whole text is "0.5 30 loud". The cut suits scales from zero to
        // below ten.
        return std::to_string(MirelEngine::Time::get_timeScale()).substr(0, 3) + " " +
               std::to_string(MirelEngine::Application::get_targetFrameRate()) + " " +
               (AudioListener::get_pause() ? "quiet" : "loud");
    }
};

TEST_F(PauseTest, OnlyTheOutermostPairActsAndTheLastResumeDecidesTheSound)
{
    Ref<AudioController> controller = MakeSoundController();
    Ref<AudioObject> music = Sound();
    Ref<AudioObject> held = Sound();
    // Paused by hand before the freeze, so the resume must not start it again.
    held->Pause();
    Ref<AudioObject> silent = Idle("Silent");
    Step(2);
    ASSERT_TRUE(music->IsPlaying());
    TakeLog();

    ApplicationPauseHandler::FreezeForOverlay(true);
    EXPECT_EQ(State(), "0.0 1 quiet");
    EXPECT_TRUE(music->IsPaused());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(controller->get_AudioDisabled());
    // This inner pair takes the depth from one to two and back. Its false arguments have no
    // effect: the sound follows the true of the call that brings the depth to zero.
    ApplicationPauseHandler::FreezeForOverlay(false);
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_EQ(State(), "0.0 1 quiet");
    EXPECT_TRUE(ApplicationPauseHandler::IsFrozen());
    ApplicationPauseHandler::UnfreezeAfterOverlay(true);
    EXPECT_EQ(State(), "0.5 30 loud");
    EXPECT_FALSE(ApplicationPauseHandler::IsFrozen());
    EXPECT_FALSE(music->IsPaused());
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(controller->get_AudioDisabled());
    // Paused before: not collected, still paused; never playing: untouched.
    EXPECT_TRUE(held->IsPaused());
    EXPECT_FALSE(silent->IsPaused());
    EXPECT_FALSE(silent->IsPlaying());
    const std::string log = TakeLog();
    // Two freezes and two unfreezes ran, yet each message appears once, because the inner pair
    // does not log.
    EXPECT_EQ(CountOf(log, "Application paused"), 1u);
    EXPECT_EQ(CountOf(log, "Application resumed"), 1u);
}

TEST_F(PauseTest, AResumeWithoutSoundLeavesItPausedAndAnUnbalancedResumeIsAnError)
{
    Ref<AudioObject> idle = Idle("Idle");
    // No controller: only the listener's pause is saved and set.
    ApplicationPauseHandler::FreezeForOverlay(true);
    EXPECT_FALSE(idle->IsPaused());
    // The time scale and the frame rate come back whatever the argument is; false holds back only
    // the sound.
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_EQ(State(), "0.5 30 quiet");
    TakeLog();
    // The depth is zero already, so the call logs the error and changes nothing. Even its true
    // does not lift the listener's pause.
    ApplicationPauseHandler::UnfreezeAfterOverlay(true);
    EXPECT_EQ(CountOf(TakeLog(), "Application resumed without a pause"), 1u);
    EXPECT_EQ(State(), "0.5 30 quiet");
}

TEST_F(PauseTest, TheControllerListsPlayingAndScheduledObjectsAndOnRequestPausedOnes)
{
    MakeSoundController();
    Sound();
    // The start lies five seconds ahead on the audio clock, so the object is still waiting when it
    // is counted.
    Ref<AudioObject> scheduled = AudioController::PlayScheduled(
        Text("sound"), MirelEngine::AudioSettings::get_dspTime() + 5.0, MirelEngine::Vector3{}, nullptr, 1.0f, 0.0f);
    Sound()->Pause();
    Idle("Idle");
    Step(1);
    // The playing and the scheduled object make two, and the one paused by hand makes three. The
    // idle object is in neither list.
    EXPECT_EQ(AudioController::GetPlayingAudioObjects(false)->Count(), 2);
    EXPECT_EQ(AudioController::GetPlayingAudioObjects(true)->Count(), 3);

    // A scheduled start is held far away while paused, and its wait is kept.
    scheduled->Pause();
    EXPECT_EQ(scheduled->get_DspStartTime(), AudioObject::kScheduledFarAway);
    scheduled->Unpause();
    EXPECT_TRUE(scheduled->IsPlaying());
    EXPECT_FALSE(scheduled->IsPaused());
    // Unpausing sets the start from the wait that was left. Of the five seconds, up to 0.1 may
    // have gone by in the step before the pause.
    EXPECT_GT(scheduled->get_DspStartTime(), MirelEngine::AudioSettings::get_dspTime() + 4.9);
}

TEST_F(PauseTest, TheActiveCameraIsSwitchedOffOnlyByTheOutermostPair)
{
    EXPECT_TRUE(ApplicationPauseHandler::FindActiveCamera().IsNull()) << "no camera at all";
    Ref<MirelEngine::Camera> main = MakeCamera("Main", true);
    Ref<MirelEngine::Camera> other = MakeCamera("Other", false);
    ASSERT_FALSE(main.IsNull());
    EXPECT_EQ(ApplicationPauseHandler::FindActiveCamera().Get(), main.Get());

    ApplicationPauseHandler::FreezeForOverlay(false);
    // With the main camera off, a search would now yield the other one. The nested freeze must not
    // search again, or it would switch that camera off too.
    ApplicationPauseHandler::FreezeForOverlay(false);
    EXPECT_FALSE(main->get_enabled());
    EXPECT_TRUE(other->get_enabled());
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_FALSE(main->get_enabled());
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_TRUE(main->get_enabled());

    // With the main camera off, the first enabled camera is the active one.
    main->set_enabled(false);
    EXPECT_EQ(ApplicationPauseHandler::FindActiveCamera().Get(), other.Get());
    ApplicationPauseHandler::FreezeForOverlay(false);
    EXPECT_FALSE(other->get_enabled());
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_TRUE(other->get_enabled());
    // Only the camera that the freeze switched off is switched on again; this one was off before.
    EXPECT_FALSE(main->get_enabled());

    // A camera destroyed while paused is not switched back on.
    ApplicationPauseHandler::FreezeForOverlay(false);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(other.Get()), false);
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_FALSE(ApplicationPauseHandler::IsFrozen());
    EXPECT_TRUE(ApplicationPauseHandler::FindActiveCamera().IsNull());
    // Four unfreezes closed three outermost pairs: the nested one, the one around the second
    // camera and the one around its destruction.
    EXPECT_EQ(CountOf(TakeLog(), "Application resumed"), 3u);
}

TEST_F(PauseTest, ARestartAtTimeScaleZeroWaitsThreeSecondsOfRealTime)
{
    Ref<MirelEngine::GameObject> other = MakeGameObject("Other");
    Ref<Tarnwell::ApplicationRestarter> restarter =
        AddScript<Tarnwell::ApplicationRestarter>(MakeGameObject("Restarter"));
    Frame();
    // Scaled time no longer advances, so a wait counted in it would never end.
    MirelEngine::Time::set_timeScale(0.0f);
    restarter->RestartAfter(3.0f);
    // At a sixtieth of a second a frame, 178 frames are about 2.97 seconds, just short of the
    // delay. The four that follow bring it to about 3.03.
    Frames(178);
    EXPECT_TRUE(MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(other.Get())));
    EXPECT_EQ(MirelEngine::Time::get_timeScale(), 0.0f);
    Frames(4);
    EXPECT_FALSE(MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(other.Get())));
    // The restart destroys the other object but spares its own, and it sets the time scale to one
    // instead of keeping the zero it found.
    EXPECT_TRUE(MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(restarter.Get())));
    EXPECT_EQ(MirelEngine::Time::get_timeScale(), 1.0f);
}

} // namespace
} // namespace pause_tests
