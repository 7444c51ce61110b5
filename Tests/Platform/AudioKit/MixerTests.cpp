// The mixer against the tests' own computation: a sine through a group, linear resampling and
// loops, sample-exact DSP-clock starts, the real and virtual voices, end callbacks and a steady
// block that allocates nothing.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <numbers>

using namespace AudioKitTest;

namespace
{
// Frames per block. RenderBlocks(n) moves the DSP clock by n * kBlock, so this has to match the
// block size of KitSystem.
constexpr uint32_t kBlock = 1024;

// Full-scale samples with the phase starting at 0. At 1000 Hz and 48000 a period is 48 samples,
// with the peak at n = 12.
std::vector<double> Sine(int frames, double hz, int rate)
{
    std::vector<double> samples(static_cast<size_t>(frames));
    for (int n = 0; n < frames; ++n)
        samples[size_t(n)] = std::sin(2.0 * std::numbers::pi * hz * n / rate);
    return samples;
}

// The expected 16-bit value, clamped first so that an overshoot cannot wrap to the other sign.
// lrint follows the current rounding mode, by default ties to even: 0.5 gives 16383.5, then 16384.
// The comparisons allow a difference of 1 for other ways of rounding.
int16_t To16(double value)
{
    return int16_t(std::lrint(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// The kit takes a plain function pointer, so the counts live in statics. They outlast a test, and
// each test that records calls Reset first.
struct Callbacks
{
    static inline int ends = 0;
    static inline int virtualChanges = 0;
    static inline bool userDataReadInEnd = false;

    // Counts any type other than the end as a change between real and virtual.
    static Kit::Result Record(Kit::Channel* channel, Kit::ChannelCallbackType type, void*, void*)
    {
        if (type == Kit::kChannelCallbackEnd)
        {
            ++ends;
            void* data = nullptr;
            // The address of `ends` serves as a marker: the flag is true only if the channel still
            // answers and returns the user data the test gave it. Each end overwrites the flag, so
            // it describes the latest one.
            userDataReadInEnd = channel->getUserData(&data) == Kit::kOk && data == &ends;
        }
        else
            ++virtualChanges;
        return Kit::kOk;
    }
    static void Reset()
    {
        ends = 0;
        virtualChanges = 0;
        userDataReadInEnd = false;
    }
};
} // namespace

// Plays a clip through a group at half volume, writes the mix to a file and compares both output
// sides with the sine itself.
TEST(AudioKitMixer, SineThroughAHalfVolumeGroupIsTheTestsOwnComputationWithinOneLsb)
{
    const std::string path = TempPath("audiokit_sine.wav");
    // 4800 frames are 100 whole periods and end 704 frames into the fifth block. Six blocks make
    // 6144 frames, so the test also sees a voice end inside a block and 1344 frames of silence
    // after it.
    constexpr int kFrames = 4800;
    constexpr int kBlocks = 6;
    const std::vector<double> sine = Sine(kFrames, 1000.0, 48000);
    {
        KitSystem kit(Kit::kOutputTypeWavWriterNRT, path);
        // A float clip keeps 16-bit rounding out of the source, which leaves the conversion at the
        // output as the main rounding step.
        Kit::Sound* sound = kit.MemorySound(MakeWav(1, 48000, 32, true, sine));
        Kit::ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("tone", &group), Kit::kOk);
        ASSERT_EQ(group->setVolume(0.5f), Kit::kOk);
        Kit::Channel* channel = kit.Play(sound, group);
        ASSERT_EQ(channel->setPaused(false), Kit::kOk);
        ASSERT_EQ(kit.system->RenderBlocks(kBlocks), Kit::kOk);
        EXPECT_EQ(kit.Clock(), uint64_t(kBlocks) * kBlock);
        // Closed before the file is read below, so that the writer is done with it.
        ASSERT_EQ(kit.system->close(), Kit::kOk);
    }
    int channels = 0;
    const std::vector<int16_t> samples = ReadWav16(path, channels);
    ASSERT_EQ(channels, 2);
    // 6 * 1024 * 2 = 12288 samples: the output keeps its full length after the voice has ended.
    ASSERT_EQ(samples.size(), size_t(kBlocks) * kBlock * 2);
    int wrong = 0;
    for (size_t frame = 0; frame < samples.size() / 2; ++frame)
    {
        // The cast to float repeats the rounding MakeWav applied to the clip. The mono voice is
        // expected at the same level on both sides.
        const int16_t expected = frame < size_t(kFrames) ? To16(0.5 * double(float(sine[frame]))) : 0;
        for (int side = 0; side < 2; ++side)
        {
            // The count goes up only on a mismatch, and only the first four are printed, so a
            // wholly wrong mix does not flood the log.
            if (std::abs(samples[frame * 2 + size_t(side)] - expected) > 1 && ++wrong < 5)
            {
                ADD_FAILURE() << "frame " << frame << " side " << side << ": " << samples[frame * 2 + size_t(side)]
                              << " != " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Repeats the resampling in double precision beside the kit: a read position moves by a fixed step
// per output frame, and the value is interpolated between the two clip samples around it.
TEST(AudioKitMixer, ResamplesLinearlyByFrequencyAndWrapsLoops)
{
    // `rate` goes into the WAV header and `frequency` is what the channel plays at. loopEnd is
    // inclusive, and the loop points are not used when `loop` is false.
    struct Case
    {
        int rate;
        float frequency;
        bool loop;
        uint32_t loopStart;
        uint32_t loopEnd;
    };
    // The steps per output frame are 1, 0.5, 0.75, 1.5 and 0.6890625 (33075 / 48000), so the cases
    // cover plain copying, slowing down, speeding up and a step that seldom lands on a whole
    // sample.
    const Case cases[] = {
        {48000, 48000.0f, false, 0, 0}, {24000, 24000.0f, false, 0, 0}, {48000, 36000.0f, false, 0, 0},
        {48000, 72000.0f, true, 50, 199}, {44100, 44100.0f * 0.75f, true, 0, 299},
    };
    constexpr int kFrames = 300;
    // The product of two unrelated waves has no short period, so a read that is one sample off
    // shows up as a difference.
    std::vector<double> clip(kFrames);
    for (int i = 0; i < kFrames; ++i)
        clip[size_t(i)] = 0.8 * std::sin(i * 0.37) * std::cos(i * 0.05);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.frequency << (c.loop ? " looping" : ""));
        const std::string path = TempPath("audiokit_resample.wav");
        {
            KitSystem kit(Kit::kOutputTypeWavWriterNRT, path);
            Kit::Sound* sound = kit.MemorySound(MakeWav(1, c.rate, 32, true, clip),
                                                Kit::kMode2D | (c.loop ? Kit::kModeLoopNormal : Kit::kModeLoopOff));
            if (c.loop)
            {
                ASSERT_EQ(sound->setLoopPoints(c.loopStart, Kit::kTimeUnitPCM, c.loopEnd, Kit::kTimeUnitPCM), Kit::kOk);
            }
            Kit::Channel* channel = kit.Play(sound);
            // Set while the channel is paused, so the first rendered frame already uses it.
            ASSERT_EQ(channel->setFrequency(c.frequency), Kit::kOk);
            channel->setPaused(false);
            kit.system->RenderBlocks(1);
            kit.system->close();
        }
        int channels = 0;
        const std::vector<int16_t> samples = ReadWav16(path, channels);
        ASSERT_EQ(samples.size(), size_t(kBlock) * 2);
        const double step = double(c.frequency) / 48000.0;
        // The last index that may be played: 299 for the whole clip, or the inclusive end of the
        // loop.
        const uint32_t limit = c.loop ? c.loopEnd : kFrames - 1;
        double position = 0.0;
        int wrong = 0;
        for (uint32_t n = 0; n < kBlock; ++n)
        {
            double value = 0.0;
            // The overshoot is carried into the next pass. With the loop 50 to 199 and step 1.5,
            // frame 134 is at 201, which is 1 past the end at 200, so it continues at 50 + 1 = 51.
            // Restarting at 50 would shift the phase on each pass.
            if (position >= limit + 1.0 && c.loop)
                position = c.loopStart + std::fmod(position - (limit + 1.0), double(limit + 1 - c.loopStart));
            if (position < limit + 1.0)
            {
                const uint32_t index = uint32_t(position);
                const double a = double(float(clip[index]));
                // On the last sample the neighbour is the loop start, or silence without a loop.
                // At position 199.5 in the loop above, the value lies halfway between clip[199]
                // and clip[50]. A clip without a loop at 299.5 gives half of clip[299].
                const double b = index < limit ? double(float(clip[index + 1]))
                                               : (c.loop ? double(float(clip[c.loopStart])) : 0.0);
                value = a + (b - a) * (position - index);
            }
            position += step;
            if (std::abs(samples[n * 2] - To16(value)) > 1 && ++wrong < 5)
            {
                ADD_FAILURE() << "frame " << n << ": " << samples[n * 2] << " != " << To16(value);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Delays a constant level to a given clock value and looks for the first frame in the file that is
// not zero.
TEST(AudioKitMixer, ADspClockStartSoundsFirstAtExactlyThatSample)
{
    // A constant has no zero crossing, so the first sample heard, about 8192, cannot be mistaken
    // for silence.
    const std::vector<double> level(4096, 0.25);
    // The starts are just after a block begins, on its last frame, on the first frame of the next
    // one, in the middle of a block and several blocks later.
    for (const uint64_t start : {uint64_t{1}, uint64_t{1023}, uint64_t{1024}, uint64_t{1500}, uint64_t{5000}})
    {
        SCOPED_TRACE(start);
        const std::string path = TempPath("audiokit_delay.wav");
        // Covers the block with the start and one more: 1500 / 1024 + 2 = 3 blocks, or 3072
        // frames.
        const int blocks = int(start / kBlock) + 2;
        {
            KitSystem kit(Kit::kOutputTypeWavWriterNRT, path);
            Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, level)));
            // The 64-bit start goes in as a high and a low word, the same split that Clock joins
            // again.
            ASSERT_EQ(channel->setDelay(Kit::kDelayTypeDSPClockStart, uint32_t(start >> 32), uint32_t(start)), Kit::kOk);
            channel->setPaused(false);
            kit.system->RenderBlocks(blocks);
            kit.system->close();
        }
        int channels = 0;
        const std::vector<int16_t> samples = ReadWav16(path, channels);
        ASSERT_EQ(samples.size(), size_t(blocks) * kBlock * 2);
        size_t first = 0;
        while (first < samples.size() && samples[first] == 0)
            ++first;
        // `first` counts interleaved samples, so half of it is the frame. If the voice stayed
        // silent, it would be the length of the file, which differs from each start.
        EXPECT_EQ(first / 2, start);
    }
}

// Starts one voice more than can be mixed and checks which one turns virtual, first by volume and
// then by priority.
TEST(AudioKitMixer, TheLeastAudibleOfThirtyThreeVoicesOnThirtyTwoIsVirtualAndAdvances)
{
    Callbacks::Reset();
    KitSystem kit(Kit::kOutputTypeNoSoundNRT, "", 32, 512);
    // Looping keeps all 33 voices alive, so none frees a place by ending.
    Kit::Sound* sound = kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(48000, 0.1)),
                                        Kit::kMode2D | Kit::kModeLoopNormal);
    std::vector<Kit::Channel*> channels;
    for (int i = 0; i < 33; ++i)
    {
        channels.push_back(kit.Play(sound));
        channels.back()->setCallback(&Callbacks::Record);
        // Voice 7 is the one quiet voice, and the other 32 are equal.
        channels.back()->setVolume(i == 7 ? 0.2f : 1.0f);
        channels.back()->setPaused(false);
    }
    // Returns the indices of the virtual voices in ascending order, so one comparison checks both
    // how many there are and which.
    auto virtualOnes = [&] {
        std::vector<int> found;
        for (int i = 0; i < 33; ++i)
        {
            bool isVirtual = false;
            EXPECT_EQ(channels[size_t(i)]->isVirtual(&isVirtual), Kit::kOk);
            if (isVirtual)
                found.push_back(i);
        }
        return found;
    };
    ASSERT_EQ(kit.system->RenderBlocks(1), Kit::kOk);
    EXPECT_EQ(virtualOnes(), std::vector<int>{7});
    uint32_t position = 0;
    channels[7]->getPosition(&position, Kit::kTimeUnitPCM);
    // The virtual voice moves a whole block although it is not heard, so it can later come back at
    // the right place.
    EXPECT_EQ(position, kBlock);
    // The change happened while rendering, and its count is checked after update. Only voice 7
    // changed state.
    kit.system->update();
    EXPECT_EQ(Callbacks::virtualChanges, 1);

    // Priority comes before audibility; among equals the later voice yields.
    channels[7]->setPriority(0);
    kit.system->RenderBlocks(2);
    // Voice 7 now takes a real place at volume 0.2. The others tie on priority and volume, so the
    // last one started, 32, gives way.
    EXPECT_EQ(virtualOnes(), std::vector<int>{32});
    channels[32]->getPosition(&position, Kit::kTimeUnitPCM);
    // One block before the priority change and two after it: the position runs on without a jump
    // when the voice turns virtual.
    EXPECT_EQ(position, 3 * kBlock);
}

// Checks both ways a voice can end: running out while rendering, where the callback waits for
// update, and stop, where it runs inside the call.
TEST(AudioKitMixer, EndCallbacksRunOnlyFromUpdateAndFromStopBeforeItReturns)
{
    Callbacks::Reset();
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    // 1500 frames end inside the second block, so two blocks are enough to finish the clip.
    Kit::Sound* sound = kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(1500, 0.1)));
    Kit::Channel* ending = kit.Play(sound);
    ending->setCallback(&Callbacks::Record);
    ending->setPaused(false);
    kit.system->RenderBlocks(2);
    bool playing = true;
    // Until update has delivered the end, the handle stays valid and reports that it is not
    // playing.
    EXPECT_EQ(ending->isPlaying(&playing), Kit::kOk);
    EXPECT_FALSE(playing);
    EXPECT_EQ(Callbacks::ends, 0) << "raised on the mixer's path";
    kit.system->update();
    EXPECT_EQ(Callbacks::ends, 1);
    // After that delivery the same handle is stale, so a caller must not keep using it.
    EXPECT_EQ(ending->isPlaying(&playing), Kit::kErrInvalidHandle);

    Kit::Channel* stopped = kit.Play(sound);
    stopped->setCallback(&Callbacks::Record);
    // The marker that Record looks for. The first channel had none, so the flag can only come from
    // this one.
    stopped->setUserData(&Callbacks::ends);
    ASSERT_EQ(stopped->stop(), Kit::kOk);
    EXPECT_EQ(Callbacks::ends, 2);
    EXPECT_TRUE(Callbacks::userDataReadInEnd) << "the channel is still valid inside its end callback";
    EXPECT_EQ(stopped->stop(), Kit::kErrInvalidHandle);
    kit.system->update();
    // The end was already reported by stop, and update must not report it a second time.
    EXPECT_EQ(Callbacks::ends, 2);
}

// The channel itself is unpaused, so what holds it here is the pause on its group.
TEST(AudioKitMixer, PausedGroupsHoldTheirVoicesWhileTheClockRuns)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    Kit::Sound* sound = kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(48000, 0.1)));
    Kit::ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("held", &group);
    Kit::Channel* channel = kit.Play(sound, group);
    channel->setPaused(false);
    group->setPaused(true);
    kit.system->RenderBlocks(3);
    // Starts at 1, so that reading 0 shows getPosition wrote the value.
    uint32_t position = 1;
    channel->getPosition(&position, Kit::kTimeUnitPCM);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(kit.Clock(), 3u * kBlock);
    group->setPaused(false);
    kit.system->RenderBlocks(1);
    channel->getPosition(&position, Kit::kTimeUnitPCM);
    // The voice begins at its own frame 0 once the group is released and does not skip the 3072
    // frames the clock has passed.
    EXPECT_EQ(position, kBlock);
}

// Warms up a busy system, then renders eight blocks and expects two counters to stand still:
// operator new on this thread and the kit's own allocator callbacks.
TEST(AudioKitMixer, ASteadyBlockAllocatesNothing)
{
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer. Atomic, so the count holds whichever thread allocates.
    static std::atomic<int> kitAllocations{0};
    // Installed before the system exists, so that its memory comes from these callbacks and is
    // freed by the matching one.
    ASSERT_EQ(Kit::Memory_Initialize(
                  nullptr, 0,
                  [](uint32_t size, Kit::MemoryType) -> void* {
                      ++kitAllocations;
                      return std::malloc(size);
                  },
                  nullptr, [](void* p, Kit::MemoryType) { std::free(p); }, Kit::kMemoryAll),
              Kit::kOk);
    {
        KitSystem kit(Kit::kOutputTypeNoSoundNRT, "", 32, 512);
        Kit::Sound* mono = kit.MemorySound(MakeWav(1, 44100, 16, false, Sine(2000, 440.0, 44100)),
                                           Kit::kMode2D | Kit::kModeLoopNormal);
        Kit::Sound* stereo = kit.MemorySound(MakeWav(2, 22050, 16, false, Sine(2000, 440.0, 22050)),
                                             Kit::kMode3D | Kit::kModeLoopNormal);
        Kit::ChannelGroup* group = nullptr;
        kit.system->createChannelGroup("fx", &group);
        Kit::DSP* reverb = nullptr;
        kit.system->createDSPByType(Kit::kDSPTypeSfxReverb, &reverb);
        group->addDSP(reverb);
        // 200 voices on 32 real ones keep most of them virtual. Mono 2D and stereo 3D clips
        // alternate, and each third voice goes through the reverb.
        for (int i = 0; i < 200; ++i)
        {
            Kit::Channel* channel = kit.Play(i % 2 == 0 ? mono : stereo, i % 3 == 0 ? group : nullptr);
            // From 30000 up to 39950 Hz, so the mixer resamples at many different steps. The
            // volumes below all differ, which leaves no ties in loudness to settle.
            channel->setFrequency(30000.0f + float(i) * 50.0f);
            channel->setVolume(1.0f / float(1 + i));
            channel->setPaused(false);
        }
        float wave[256];
        // Asked for once ahead of the count, so any set-up this call causes falls in the warm-up.
        group->getWaveData(wave, 256, 0);
        // Two blocks and an update let one-time allocations happen before the counters are read.
        kit.system->RenderBlocks(2);
        kit.system->update();
        const int kitBefore = kitAllocations;
        // Every executable's operator new is the engine's, which counts per thread.
        const uint64_t before = GetThreadAllocationCount();
        kit.system->RenderBlocks(8);
        EXPECT_EQ(GetThreadAllocationCount(), before);
        EXPECT_EQ(kitAllocations, kitBefore);
    }
    // Comes after the inner scope has released the system, so memory from the counting callbacks
    // is not handed to another free function.
    ASSERT_EQ(Kit::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), Kit::kOk);
}

namespace
{
// Answers 0.5 at any distance, so the expected gain does not depend on a rolloff curve, and
// records how often and with which distance it was asked.
struct Rolloff
{
    static inline int asked = 0;
    static inline float lastDistance = 0.0f;
    static float Half(Kit::Channel*, float distance)
    {
        ++asked;
        lastDistance = distance;
        return 0.5f;
    }
};
} // namespace

TEST(AudioKitMixer, ThreeDVoicesTakeTheRolloffCallbacksAnswerAskedOnTheMainThreadOnly)
{
    Rolloff::asked = 0;
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    ASSERT_EQ(kit.system->set3DRolloffCallback(&Rolloff::Half), Kit::kOk);
    Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(48000, 0.4)),
                                                    Kit::kMode3D | Kit::kModeLoopNormal));
    // The distance is sqrt(9 + 16) = 5, and the sideways part is 3 / 5 = 0.6, the pan figure used
    // at the end.
    const Kit::Vector right{3.0f, 0.0f, 4.0f};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), Kit::kOk);
    // Switches off panning by position, so the first level checks see the rolloff alone.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), Kit::kOk);
    ASSERT_EQ(channel->set3DMinMaxDistance(1.0f, 100.0f), Kit::kOk);
    EXPECT_EQ(Rolloff::asked, 1) << "asked when the distances change";
    channel->setPaused(false);
    kit.system->update();
    EXPECT_EQ(Rolloff::asked, 2);
    EXPECT_FLOAT_EQ(Rolloff::lastDistance, 5.0f);
    // Taken after update, so an increase could only come from the rendering below.
    const int beforeRender = Rolloff::asked;
    float wave[4];
    kit.master->getWaveData(wave, 4, 0);
    kit.system->RenderBlocks(2);
    EXPECT_EQ(Rolloff::asked, beforeRender) << "never asked on the mixer's path";
    // The clip's 0.4 was stored as 13107, and the level is expected on a scale of 32768: about
    // 0.399994. The tolerance of 1e-5 is tight enough to need this exact value.
    const float level = float(std::lround(0.4 * 32767.0)) / 32768.0f;
    kit.master->getWaveData(wave, 4, 0);
    EXPECT_NEAR(wave[3], 0.5f * level, 1e-5f);
    kit.master->getWaveData(wave, 4, 1);
    EXPECT_NEAR(wave[3], 0.5f * level, 1e-5f) << "pan level 0: no pan from the position";

    // Full pan level: the source ahead and to the right takes 0.6 of the way to the right.
    channel->set3DPanLevel(1.0f);
    kit.system->RenderBlocks(1);
    float left[4];
    float rightSide[4];
    kit.master->getWaveData(left, 4, 0);
    kit.master->getWaveData(rightSide, 4, 1);
    // The near side keeps the full 0.5 * 0.4 = 0.2, while the left side drops to 0.2 * 0.4 = 0.08.
    EXPECT_NEAR(rightSide[3], 0.5f * level, 1e-5f);
    EXPECT_NEAR(left[3], 0.5f * level * (1.0f - 0.6f), 1e-5f);
}

// Places a voice straight ahead of the listener, sets both velocities and compares the audible
// frequency with the Doppler formula. The channel stays paused and nothing is rendered, since the
// getters give both numbers.
TEST(AudioKitMixer, DopplerShiftsTheFrequencyAVoiceIsMixedAt)
{
    // The speed of sound at distance factor 1, in units per second.
    constexpr float c = 340.0f;
    // `factor` is the expected ratio of the audible frequency to the voice's own.
    struct Case
    {
        const char* name;
        Kit::Mode mode;
        Kit::Vector listenerVelocity;
        Kit::Vector voiceVelocity;
        float dopplerScale;
        float dopplerLevel;
        float factor;
    };
    // The voice is ahead on z, so only z speeds count: factor = (c + listener's z speed) / (c +
    // voice's z speed). A listener at 10 gives 350 / 340 = 1.029, a voice leaving at 20 gives 340
    // / 360 = 0.944, and scale 2 turns 10 into 20. A voice coming at 1000 is held at 0.99 of c,
    // which gives 100 and keeps the divisor above zero.
    const Case cases[] = {
        {"still", Kit::kMode3D, {0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, 1.0f},
        {"listener toward the voice", Kit::kMode3D, {0, 0, 10}, {0, 0, 0}, 1.0f, 1.0f, (c + 10.0f) / c},
        {"voice away from the listener", Kit::kMode3D, {0, 0, 0}, {0, 0, 20}, 1.0f, 1.0f, c / (c + 20.0f)},
        {"voice toward the listener", Kit::kMode3D, {0, 0, 0}, {0, 0, -20}, 1.0f, 1.0f, c / (c - 20.0f)},
        {"across the line", Kit::kMode3D, {10, 0, 0}, {0, 30, 0}, 1.0f, 1.0f, 1.0f},
        {"doubled by the system's scale", Kit::kMode3D, {0, 0, 10}, {0, 0, 0}, 2.0f, 1.0f, (c + 20.0f) / c},
        {"doppler level 0", Kit::kMode3D, {0, 0, 10}, {0, 0, 0}, 1.0f, 0.0f, 1.0f},
        {"faster than sound, held below it", Kit::kMode3D, {0, 0, 0}, {0, 0, -1000}, 1.0f, 1.0f, c / (c - c * 0.99f)},
        {"a 2D voice", Kit::kMode2D, {0, 0, 10}, {0, 0, 0}, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        KitSystem kit(Kit::kOutputTypeNoSoundNRT);
        ASSERT_EQ(kit.system->set3DSettings(test.dopplerScale, 1.0f, 1.0f), Kit::kOk);
        Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(4800, 0.4)),
                                                        test.mode | Kit::kModeLoopNormal));
        const Kit::Vector ahead{0.0f, 0.0f, 10.0f};
        const Kit::Vector origin{0.0f, 0.0f, 0.0f};
        const Kit::Vector forward{0.0f, 0.0f, 1.0f};
        const Kit::Vector up{0.0f, 1.0f, 0.0f};
        ASSERT_EQ(channel->set3DAttributes(&ahead, &test.voiceVelocity), Kit::kOk);
        ASSERT_EQ(channel->set3DDopplerLevel(test.dopplerLevel), Kit::kOk);
        ASSERT_EQ(kit.system->set3DListenerAttributes(0, &origin, &test.listenerVelocity, &forward, &up), Kit::kOk);
        // The velocities, level and scale are all set by now, and the audible frequency is read
        // only after this update.
        ASSERT_EQ(kit.system->update(), Kit::kOk);
        float frequency = 0.0f;
        float audible = 0.0f;
        ASSERT_EQ(channel->getFrequency(&frequency), Kit::kOk);
        ASSERT_EQ(channel->getAudibleFrequency(&audible), Kit::kOk);
        EXPECT_EQ(frequency, 48000.0f) << "the voice's own frequency is left alone";
        EXPECT_NEAR(audible / frequency, test.factor, 1e-5f);
    }
}
