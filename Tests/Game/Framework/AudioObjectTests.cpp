#include "Game/Framework/Audio/AudioObject.h"

#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"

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

class AudioObjectTest : public AudioToolkitTest
{
protected:
    static Ref<AudioObject> PlayHere(const char* id) { return AudioController::Play(Text(id), Vector3{}, nullptr); }
    static bool Listed(const Ref<AudioObject>& object)
    {
        Ref<AudioController::AudioObjectList> all = AudioController::GetPlayingAudioObjects(true);
        for (int32_t i = 0; i < all->Count(); ++i)
            if ((*all)[i] == object)
                return true;
        return false;
    }
};

// With equal-power fades, fader value 0.5 reaches the mix as sin(pi/4) of the unfaded level.
TEST_F(AudioObjectTest, AnEqualPowerFadeAtHalfwayGivesSineOfAQuarterPi)
{
    Ref<AudioController> controller = MakeController(MakeTemplate(), {MakeItem("pad", {MakeConstantClip(kRate * 4, 0.5)})});
    controller->equalPowerFades = true;
    Step(1);
    Ref<AudioObject> pad = PlayHere("pad");
    ASSERT_FALSE(pad.IsNull());
    Step(8);
    // 24 frames of a fade 48 long, the last with a block rendered, then blocks without frames: the
    // fader stays at one half while the mix settles there.
    pad->FadeOut(float(48 * kStepSeconds));
    FramesOnly(23);
    Step(1);
    m_Manager->GetFMODSystem()->RenderBlocks(3);
    const std::vector<double> mix = FinishAndRead();
    auto level = [&](int step) { return std::fabs(mix[size_t(step) * kBlock + kBlock / 2]); };
    ASSERT_GT(level(6), 0.01);
    EXPECT_NEAR(level(12) / level(6), std::sin(std::numbers::pi / 4.0), 0.002);
}

// Intro, loop, outro: the third element loops until FinishSequence, then the fourth plays and
// the object goes back to its pool. In the mix, each element starts on the sample after its
// predecessor's last: no gap, no overlap.
TEST_F(AudioObjectTest, AnIntroLoopOutroSequenceJoinsItsElementsSampleExactly)
{
    const double levels[] = {0.05, 0.1, 0.2, 0.4};
    constexpr size_t kLength = 9000; // not a whole number of blocks
    Ref<AudioItem> item = MakeItem("tune", {MakeConstantClip(kLength, levels[0]), MakeConstantClip(kLength, levels[1]),
                                            MakeConstantClip(kLength, levels[2]), MakeConstantClip(kLength, levels[3])});
    item->loopMode = Game::ItemLoopMode::SequenceIntroLoopOutro;
    item->pickMode = Game::SubItemPickMode::Sequential;
    Ref<MirelEngine::GameObject> audioTemplate = MakeTemplate();
    MakeController(audioTemplate, {item});
    Step(1);
    Ref<AudioObject> tune = PlayHere("tune");
    ASSERT_FALSE(tune.IsNull());
    Step(60); // 1.28 s: the intro, the second element and some loops of the third
    EXPECT_TRUE(Listed(tune));
    tune->FinishSequence();
    Step(40);
    EXPECT_FALSE(Listed(tune));
    EXPECT_FALSE(tune->get_gameObject()->get_activeSelf()) << "parked in its pool";
    EXPECT_TRUE(tune->get_gameObject()->GetComponent<Tarnwell::PoolableObject>()->get_isParked());

    // Runs of equal level, in the mix's own scale (the first element's level).
    const std::vector<double> mix = FinishAndRead();
    size_t start = 0;
    while (start < mix.size() && mix[start] == 0.0)
        ++start;
    ASSERT_LT(start, mix.size());
    const double scale = mix[start] / levels[0];
    std::vector<std::pair<int, size_t>> runs; // element index (-1 silence, -2 other), length
    for (size_t i = start; i < mix.size(); ++i)
    {
        int element = -2;
        if (mix[i] == 0.0)
            element = -1;
        for (int e = 0; e < 4; ++e)
            if (std::fabs(mix[i] / scale - levels[e]) < 1e-3)
                element = e;
        if (runs.empty() || runs.back().first != element)
            runs.push_back({element, 0});
        ++runs.back().second;
    }
    std::string seen;
    for (const auto& [element, length] : runs)
        seen += std::to_string(element) + "x" + std::to_string(length) + " ";
    ASSERT_GE(runs.size(), 5u) << seen;
    EXPECT_EQ(runs[0], (std::pair<int, size_t>{0, kLength}));
    EXPECT_EQ(runs[1], (std::pair<int, size_t>{1, kLength}));
    EXPECT_EQ(runs[2].first, 2);
    EXPECT_EQ(runs[2].second % kLength, 0u) << "whole loops of the third element";
    EXPECT_GE(runs[2].second, 2 * kLength);
    EXPECT_EQ(runs[3], (std::pair<int, size_t>{3, kLength}));
    EXPECT_EQ(runs[4].first, -1);
    EXPECT_EQ(runs.size(), 5u) << seen;
}

TEST_F(AudioObjectTest, PausingAScheduledSoundKeepsItsRemainingWait)
{
    MakeController(MakeTemplate(), {MakeItem("later", {MakeConstantClip(kRate, 0.5)})});
    Step(1);
    Ref<AudioObject> later = AudioController::PlayScheduled(
        Text("later"), MirelEngine::AudioSettings::get_dspTime() + 0.5, Vector3{}, nullptr, 1.0f, 0.0f);
    ASSERT_FALSE(later.IsNull());
    Step(5);
    later->Pause();
    EXPECT_TRUE(later->IsPaused(true));
    EXPECT_EQ(later->get_DspStartTime(), AudioObject::kScheduledFarAway);
    Step(30);
    const double resumedAt = MirelEngine::AudioSettings::get_dspTime();
    later->Unpause();
    EXPECT_NEAR(later->get_DspStartTime() - resumedAt, 0.5 - 5 * kStepSeconds, 1e-6);
    EXPECT_TRUE(later->IsPlaying());
}
} // namespace
} // namespace audio_toolkit_test
