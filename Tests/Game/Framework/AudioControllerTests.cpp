/*
 * Plays items through the audio controller and checks its rules for volume, pitch, replay
 * interval, instance limit, muting, item references and time. A test builds clips and items, hands
 * them to MakeController, and advances time in steps of about 21 ms between plays. A refused play
 * shows as a null audio object, while an accepted one is examined through its source or its
 * playing state. The first test also reads the rendered mix and compares windows of it, so its
 * step counts and window bounds depend on each other.
 */
#include "Game/Framework/Audio/AudioController.h"

#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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
using MirelEngine::Vector3;

class AudioControllerTest : public AudioToolkitTest
{
protected:
    static Ref<AudioObject> PlayHere(const char* id) { return AudioController::Play(Text(id), Vector3{}, nullptr); }
    // A plain source on an object of its own, for the reference levels the toolkit's are compared with.
    Ref<MirelEngine::AudioSource> PlainSource(Ref<MirelEngine::AudioClip> clip)
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject("Reference");
        Ref<MirelEngine::AudioSource> source = SR::RefCast<MirelEngine::AudioSource>(
            holder->AddComponent(SR::TypeOf<MirelEngine::AudioSource>()));
        source->set_clip(clip);
        return source;
    }
    // The mean absolute sample of the steps [from, to) of the mix.
    static double Level(const std::vector<double>& mix, int from, int to)
    {
        double sum = 0.0;
        size_t n = 0;
        for (size_t i = size_t(from) * kBlock; i < size_t(to) * kBlock && i < mix.size(); ++i, ++n)
            sum += std::fabs(mix[i]);
        return n == 0 ? 0.0 : sum / double(n);
    }
    // Counts zero crossings, a measure of frequency that does not depend on loudness. It starts
    // one sample into the window so that the previous sample is still inside it; zero counts as
    // positive.
    static int SignChanges(const std::vector<double>& mix, int from, int to)
    {
        int changes = 0;
        for (size_t i = size_t(from) * kBlock + 1; i < size_t(to) * kBlock && i < mix.size(); ++i)
            if ((mix[i - 1] < 0.0) != (mix[i] < 0.0))
                ++changes;
        return changes;
    }
};

// Item 0.5 in a category of 0.5 reaches the source as 0.25^1.6, and +12 semitones doubles the
// frequency, both measured in the written mix against a plain source playing the same clip.
TEST_F(AudioControllerTest, VolumeAndPitchReachTheMixAsTheFormulaSays)
{
    // Two seconds at a constant level, so the mean absolute sample of the mix is proportional to
    // the gain applied.
    Ref<MirelEngine::AudioClip> level = MakeConstantClip(kRate * 2, 0.5);
    std::vector<double> sine(kRate * 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 375.0 * double(i) / kRate);
    Ref<MirelEngine::AudioClip> tone = MakeClip(sine);
    Ref<AudioItem> quiet = MakeItem("quiet", {level});
    quiet->volume = 0.5f;
    // Pitch is given in semitones: 12 of them make 2^(12/12) = 2 on the source. The category
    // volume set below does not disturb this check, which only counts sign changes.
    Ref<AudioItem> high = MakeItem("high", {tone});
    (*high->subItems)[0]->pitch = 12.0f;
    Ref<AudioController> controller = MakeController(MakeTemplate(), {quiet, high});
    (*controller->categories)[0]->volume = 0.5f;

    Ref<MirelEngine::AudioSource> plain = PlainSource(level);
    plain->AudioSourcePlay();
    // Each of the four sounds plays for 20 steps, followed by a 2-step gap after the first three,
    // so they start at steps 0, 22, 44 and 66. The windows read at the end begin 5 steps into each
    // sound: 5, 27, 49 and 71. Changing a Step count here moves every later window.
    Step(20);
    plain->Stop();
    Step(2);
    Ref<AudioObject> played = PlayHere("quiet");
    ASSERT_FALSE(played.IsNull());
    // 0.5 * 0.5 = 0.25, and 0.25^1.6 is about 0.109.
    EXPECT_FLOAT_EQ(played->get_primarySource()->get_volume(), std::pow(0.25f, 1.6f));
    Step(20);
    played->Stop(0.0f);
    Step(2);
    Ref<MirelEngine::AudioSource> plainTone = PlainSource(tone);
    plainTone->AudioSourcePlay();
    Step(20);
    plainTone->Stop();
    Step(2);
    Ref<AudioObject> pitched = PlayHere("high");
    ASSERT_FALSE(pitched.IsNull());
    EXPECT_FLOAT_EQ(pitched->get_primarySource()->get_pitch(), 2.0f);
    Step(20);

    const std::vector<double> mix = FinishAndRead();
    const double reference = Level(mix, 5, 15);
    // Makes sure the reference was audible before dividing by it; a silent mix would otherwise
    // make the ratio meaningless.
    ASSERT_GT(reference, 0.01);
    EXPECT_NEAR(Level(mix, 27, 37) / reference, std::pow(0.25, 1.6), 0.002);
    const int plainChanges = SignChanges(mix, 49, 59);
    // Ten steps are about 0.21 s, in which a 375 Hz tone changes sign about 160 times. The bound
    // guards the division below.
    ASSERT_GT(plainChanges, 100);
    EXPECT_NEAR(double(SignChanges(mix, 71, 81)) / plainChanges, 2.0, 0.03);
}

TEST_F(AudioControllerTest, ASecondPlayWithinTheReplayIntervalIsRefusedButAScheduledOneIsNot)
{
    Ref<MirelEngine::AudioClip> clip = MakeConstantClip(kRate, 0.5);
    MakeController(MakeTemplate(), {MakeItem("click", {clip})});
    Step(3);
    EXPECT_FALSE(PlayHere("click").IsNull());
    Step(2); // 43 ms
    EXPECT_TRUE(PlayHere("click").IsNull());
    EXPECT_FALSE(AudioController::PlayScheduled(Text("click"), MirelEngine::AudioSettings::get_dspTime() + 0.05,
                                                Vector3{}, nullptr, 1.0f, 0.0f)
                     .IsNull());
    // The scheduled play counts as the last play too.
    Step(4);
    // Six steps, about 128 ms, have passed since the first play, so it is no longer that one which
    // causes the refusal.
    EXPECT_TRUE(PlayHere("click").IsNull());
    Step(1); // 107 ms after the scheduled one
    EXPECT_FALSE(PlayHere("click").IsNull());
    // The first, the scheduled and the last play. The clip lasts one second, so none has ended,
    // and the refused plays add nothing.
    EXPECT_EQ(AudioController::GetPlayingAudioObjectsCount(Text("click"), false), 3);
}

TEST_F(AudioControllerTest, TheInstanceLimitFadesOutTheOldestOrStopsItAtOnceWhenOverrun)
{
    // Four seconds long, so no instance reaches its end during the test, and each one that stops
    // does so because of the limit.
    Ref<MirelEngine::AudioClip> clip = MakeConstantClip(kRate * 4, 0.5);
    Ref<AudioItem> item = MakeItem("engine", {clip});
    // Without this the replay interval could refuse the closely spaced plays before the limit
    // comes into it.
    item->minReplayInterval = 0.0f;
    item->maxInstances = 2;
    MakeController(MakeTemplate(), {item});
    Step(2);
    Ref<AudioObject> first = PlayHere("engine");
    Step(2);
    Ref<AudioObject> second = PlayHere("engine");
    Step(2);
    // Two instances already play and the limit is 2, so the oldest one makes room by fading out,
    // and the new play is still accepted.
    Ref<AudioObject> third = PlayHere("engine");
    ASSERT_FALSE(third.IsNull());
    EXPECT_TRUE(first->IsFadingOut());
    EXPECT_FALSE(second->IsFadingOut());
    Step(12); // 0.26 s: the 0.2 s fade-out is over
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_TRUE(third->IsPlaying());

    // Two playing with a limit of one: the oldest stops at once, and the play goes on.
    item->maxInstances = 1;
    Ref<AudioObject> fourth = PlayHere("engine");
    ASSERT_FALSE(fourth.IsNull());
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_TRUE(third->IsPlaying());
}

TEST_F(AudioControllerTest, SilencePlaysOnlyWhenAllowedAndTheMuteSparesExemptObjects)
{
    Ref<MirelEngine::AudioClip> clip = MakeConstantClip(kRate * 2, 0.5);
    Ref<AudioItem> effect = MakeItem("effect", {clip});
    effect->minReplayInterval = 0.0f;
    Ref<AudioItem> music = MakeItem("music", {clip});
    Ref<AudioController> controller = MakeController(MakeTemplate(), {effect, music});
    MakeGameObject("Ears")->AddComponent(SR::TypeOf<MirelEngine::AudioListener>());
    Step(2);

    AudioController::SetMasterVolume(0.0f);
    // At zero volume the play is refused, until allowSilentPlay is set below.
    EXPECT_TRUE(PlayHere("effect").IsNull());
    controller->allowSilentPlay = true;
    Ref<AudioObject> silent = PlayHere("effect");
    ASSERT_FALSE(silent.IsNull());
    EXPECT_EQ(silent->get_primarySource()->get_volume(), 0.0f);
    // The volume of an object that is already playing follows the master volume, so the silent one
    // comes up to full.
    AudioController::SetMasterVolume(1.0f);
    EXPECT_EQ(silent->get_primarySource()->get_volume(), 1.0f);

    Ref<AudioObject> track = AudioController::PlayMusic(Text("music"), 1.0f, 0.0f, 0.0f);
    ASSERT_FALSE(track.IsNull());
    // The mute silences the effect that is playing but leaves the music track at full volume.
    AudioController::SetEffectsMuted(true);
    EXPECT_EQ(silent->get_primarySource()->get_volume(), 0.0f);
    EXPECT_EQ(track->get_primarySource()->get_volume(), 1.0f);
    AudioController::SetEffectsMuted(false);
    EXPECT_EQ(silent->get_primarySource()->get_volume(), 1.0f);

    controller->set_AudioDisabled(true);
    // Disabling audio refuses the play even though allowSilentPlay is still set.
    EXPECT_TRUE(PlayHere("effect").IsNull());
}

// Items that refer to each other: the play ends with one warning naming the id, not in the end
// of the stack.
TEST_F(AudioControllerTest, SubItemReferencesThatLoopEndWithOneWarning)
{
    Ref<AudioItem> a = MakeItem("a", {nullptr});
    Ref<AudioItem> b = MakeItem("b", {nullptr});
    // Each item has one sub-item without a clip that names the other item, so resolving a leads to
    // b and back to a.
    for (const auto& [item, other] : {std::pair{a, "b"}, std::pair{b, "a"}})
    {
        item->minReplayInterval = 0.0f;
        (*item->subItems)[0]->kind = Game::SubItemKind::Item;
        (*item->subItems)[0]->itemId = Text(other);
    }
    MakeController(MakeTemplate(), {a, b});
    Step(2);
    // Drops what the setup may have logged, so the count below covers only the looping play.
    TakeLog();
    EXPECT_TRUE(PlayHere("a").IsNull());
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "the sub-item references loop at "), 1u) << log;
    // Shallower references still play.
    Ref<AudioItem> c = MakeItem("c", {nullptr});
    (*c->subItems)[0]->kind = Game::SubItemKind::Item;
    (*c->subItems)[0]->itemId = Text("d");
    // c leads to d, which has a real clip, so the chain ends after one reference and the play
    // succeeds.
    Ref<AudioItem> d = MakeItem("d", {MakeConstantClip(kRate, 0.5)});
    AudioController::AddItem(AudioController::GetCategory(Text("Effects")), c);
    AudioController::AddItem(AudioController::GetCategory(Text("Effects")), d);
    EXPECT_FALSE(PlayHere("c").IsNull());
}

// The clock follows the engine's real-time clock: a frame's real time is what it advances by,
// and a frame longer than the engine's longest leaves it where it was.
TEST_F(AudioControllerTest, TheToolkitClockFollowsTheMonotonicRealTimeClock)
{
    MakeController(MakeTemplate(), {});
    Step(1);
    const double before = AudioController::SystemTime();
    // Twelve ordinary frames should add twelve step lengths to the clock, while the delta covers
    // only the last frame.
    FramesOnly(12);
    EXPECT_NEAR(AudioController::SystemTime() - before, 12 * kStepSeconds, 1e-4);
    EXPECT_NEAR(AudioController::SystemDeltaTime(), kStepSeconds, 1e-4);
    const double beforeGap = AudioController::SystemTime();
    // Half a second over the engine's longest frame. The comparisons that follow are exact because
    // the clock must not move at all.
    m_Frames.Frame(double(MirelEngine::Time::get_maximumDeltaTime()) + 0.5);
    EXPECT_EQ(AudioController::SystemTime(), beforeGap);
    EXPECT_EQ(AudioController::SystemDeltaTime(), 0.0);
}
} // namespace
} // namespace audio_toolkit_test
