/*
 * Drives a real AudioManager on outputs that need no sound card and checks how plays behave while
 * their sound is loading, once it has loaded and after they are stopped. The fixture builds the
 * manager, and a gate in a set of file callbacks holds a background load for as long as a test
 * wants. Settings made on a channel meanwhile must reach its voice once the gate opens and updates
 * run. Two tests write a WAV file instead and compare its samples with computed values.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/Runtime/Audio/SoundTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Registered during static initialisation, before any test runs. GoogleTest takes ownership and
// deletes the object, so nothing here may.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

namespace Kit = Mirel::AudioKit;

// The expected numbers lean on this rate: a pitch of 2 must give a voice frequency of 96000.
constexpr int kRate = 48000;
// Frames mixed per block: six blocks must move the clock, and the written file's length, by 6 *
// 1024 = 6144.
constexpr uint32_t kBlock = 1024;

// A mono 16-bit PCM WAV file of the given samples.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples)
{
    // The header takes 44 bytes, so a clip of 4800 samples has 9600 data bytes, a RIFF size of
    // 9636 and 9644 bytes in all.
    std::vector<uint8_t> bytes;
    // Low byte first whatever the host: put(48000, 4) writes 80 BB 00 00.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(t[i]));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    text("RIFF");
    // The RIFF size leaves out the tag and the size field themselves, 8 of the 44 header bytes.
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(dataBytes, 4);
    for (int16_t s : samples)
        put(uint16_t(s), 2);
    return bytes;
}

// One period is 48 frames, so 4800 frames are 100 whole periods. The peak, at frame 12, is 0.8 *
// 32767 rounded to 26214. Frame 0 is zero, so this clip can't show exactly where a play starts.
std::vector<int16_t> Sine1k(int frames)
{
    std::vector<int16_t> samples(size_t(frames), 0);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = int16_t(std::lrint(0.8 * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate)));
    return samples;
}

// A background load the test holds back: the file callbacks serve the clip's bytes, and the open
// waits on the loading thread until the test lets it go.
std::vector<uint8_t> s_GatedBytes;
// Atomic because the test's side sets it while the loading thread polls it. The bytes above need
// no lock: SetUp fills them before a load starts and nothing writes them while one runs.
std::atomic<bool> s_GateOpen{false};
struct GatedFile
{
    size_t position = 0;
};

// The size and handle are reported only after the gate opens, so until then the kit doesn't even
// have the file's length. The handle is freed by GatedClose.
Kit::Result GatedOpen(const char*, uint32_t* size, void** handle, void**)
{
    while (!s_GateOpen.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *size = uint32_t(s_GatedBytes.size());
    *handle = new GatedFile;
    return Kit::kOk;
}
Kit::Result GatedClose(void* handle, void*)
{
    delete static_cast<GatedFile*>(handle);
    return Kit::kOk;
}
Kit::Result GatedRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    auto* file = static_cast<GatedFile*>(handle);
    // A request beyond the end is cut to what is left, and those bytes are still delivered. With
    // 100 bytes left, asking for 256 copies 100 and returns kErrFileEOF, while asking for exactly
    // 100 returns kOk.
    const size_t count = std::min<size_t>(size, s_GatedBytes.size() - file->position);
    std::memcpy(buffer, s_GatedBytes.data() + file->position, count);
    file->position += count;
    *read = uint32_t(count);
    return count < size ? Kit::kErrFileEOF : Kit::kOk;
}
Kit::Result GatedSeek(void* handle, uint32_t position, void*)
{
    static_cast<GatedFile*>(handle)->position = position;
    return Kit::kOk;
}

class SoundHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_GateOpen = false;
        s_GatedBytes = WavBytes(Sine1k(4800));
    }
    void TearDown() override
    {
        // No load may be left waiting on the gate.
        s_GateOpen = true;
        // The manager goes before the file is removed, since it is the one writing the WAV.
        m_Manager.reset();
        // The choice is process-wide, so it is put back for the next test.
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        if (!m_WavPath.empty())
            std::filesystem::remove(m_WavPath);
    }

    // Call this before Sounds() or System(), which dereference the manager unchecked.
    void StartManager(bool wav)
    {
        if (wav)
        {
            // The process id keeps test processes that run side by side from writing the same
            // file.
            m_WavPath = (std::filesystem::temp_directory_path() /
                         ("mirel-sound-" + std::to_string(::getpid()) + ".wav")).string();
            SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, m_WavPath.c_str());
        }
        else
            SetAudioOutputChoice(Kit::kOutputTypeNoSoundNRT, nullptr);
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
        ASSERT_EQ(GetSoundManager(), m_Manager->GetSoundManager());
    }
    SoundManager& Sounds() { return *m_Manager->GetSoundManager(); }
    Kit::System& System() { return *m_Manager->GetFMODSystem(); }

    // A sound opened at once from the given bytes.
    SoundHandle LoadedSound(const std::vector<uint8_t>& bytes) { return OpenSoundFromMemory(Sounds(), bytes); }

    // A sound that opens in the background behind the gate; `state` is what its integration is
    // told (a caller may count a sound as loaded that the kit still opens).
    SoundHandle GatedSound(SoundHandle::LoadState state = SoundHandle::kLoadingContainer)
    {
        Kit::CreateSoundExInfo info;
        info.cbSize = int(sizeof(info));
        info.fileOpen = &GatedOpen;
        info.fileClose = &GatedClose;
        info.fileRead = &GatedRead;
        info.fileSeek = &GatedSeek;
        SoundHandle::Instance* instance = nullptr;
        // The non-blocking mode lets this call return while GatedOpen still waits on the loading
        // thread; otherwise the test would block on a gate it has yet to open. EXPECT is used
        // because ASSERT can't appear in a function that returns a value.
        EXPECT_EQ(Sounds().CreateFMODSound("gated", Kit::kModeNonBlocking | Kit::kMode2D | Kit::kModeCreateSample,
                                           nullptr, 0, 0, &info, &instance),
                  Kit::kOk);
        return Sounds().IntegrateFMODSound(instance, StreamedResource(), 0, -1, state);
    }

    // Updates (as the frame does) until the wrapper has a voice, for at most a few seconds.
    bool UpdateUntilStarted(const SoundChannel& channel)
    {
        for (int i = 0; i < 2000; ++i)
        {
            m_Manager->Update();
            // Validity is tested before the wrapper is used, as a play can go away during an
            // update.
            if (channel.IsValid() && channel->GetFMODChannel() != nullptr)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The left channel of the WAV output, in 16-bit units; the manager is closed first.
    std::vector<double> WrittenLeft()
    {
        // After this, Sounds(), System() and the test's channels must not be used.
        m_Manager.reset();
        int channels = 0;
        const std::vector<double> samples = AudioKitTest::ReadWrittenSamples(m_WavPath, channels);
        std::vector<double> left;
        // Steps by whole frames: with two channels, 12288 samples give 6144 left values. A channel
        // count of zero would otherwise loop without end.
        for (size_t at = 0; channels > 0 && at + size_t(channels) <= samples.size(); at += size_t(channels))
            left.push_back(samples[at]);
        return left;
    }

    std::unique_ptr<AudioManager> m_Manager;
    // Empty unless the test writes a WAV, which is how TearDown knows whether there is a file to
    // remove.
    std::string m_WavPath;
};

// Records the kit calls a buffer's replay makes.
struct RecordingChannel
{
    // The buffer's Apply accepts any channel type with the right methods, so this struct needs
    // matching names and arguments but no base class.
    std::vector<std::string> calls;
    Kit::Result Log(std::string call)
    {
        calls.push_back(std::move(call));
        return Kit::kOk;
    }
    Kit::Result setMute(bool m) { return Log("mute " + std::to_string(m)); }
    Kit::Result setCallback(Kit::ChannelCallback) { return Log("callback"); }
    Kit::Result setMode(Kit::Mode mode) { return Log("mode " + std::to_string(mode)); }
    Kit::Result setPosition(uint32_t p, Kit::TimeUnit u) { return Log("position " + std::to_string(p) + "/" + std::to_string(u)); }
    Kit::Result setChannelGroup(Kit::ChannelGroup*) { return Log("group"); }
    Kit::Result setPriority(int p) { return Log("priority " + std::to_string(p)); }
    Kit::Result setReverbProperties(const Kit::ReverbChannelProperties*) { return Log("reverb"); }
    Kit::Result setDelay(Kit::DelayType t, uint32_t hi, uint32_t lo)
    {
        return Log("delay " + std::to_string(t) + " " + std::to_string(hi) + ":" + std::to_string(lo));
    }
    // std::to_string prints six decimals, so -0.5 is logged as "pan -0.500000".
    Kit::Result setPan(float p) { return Log("pan " + std::to_string(p)); }
    Kit::Result set3DAttributes(const Kit::Vector* p, const Kit::Vector* v)
    {
        return Log(std::string("3d ") + (p ? "p" : "-") + (v ? "v" : "-"));
    }
    Kit::Result set3DConeOrientation(const Kit::Vector*) { return Log("cone orientation"); }
    Kit::Result set3DConeSettings(float, float, float) { return Log("cone"); }
    Kit::Result set3DDopplerLevel(float) { return Log("doppler"); }
    Kit::Result set3DMinMaxDistance(float a, float b) { return Log("distance " + std::to_string(a) + " " + std::to_string(b)); }
    Kit::Result set3DPanLevel(float) { return Log("panlevel"); }
    Kit::Result set3DSpread(float) { return Log("spread"); }
};

TEST_F(SoundHandleTest, SettingsMadeBeforeTheVoiceExistsAreReplayedOnceEachInOrder)
{
    StartManager(false);
    LogCapture log;
    SoundHandle sound = GatedSound();
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    Kit::ChannelGroup* group = m_Manager->GetChannelGroup_NoFX_UseVolume();
    const Kit::Vector velocity{1.0f, 2.0f, 3.0f};
    // Out of order, and the pan twice: the replay keeps its own order and the last value.
    channel->setDelay(Kit::kDelayTypeDSPClockStart, 0, 96000);
    channel->setPan(0.25f);
    channel->SetLoop(true);
    channel->setChannelGroup(group);
    channel->setPan(-0.5f);
    channel->set3DAttributes(nullptr, &velocity);
    // Volume and pitch are kept in fields of the wrapper. They don't appear in the replay below,
    // yet the voice must start with both.
    channel->m_Volume = 0.5f;
    channel->UpdateVolume();
    channel->m_Pitch = 2.0f;
    channel->UpdatePitch();

    // A copy, so replaying it on the recorder uses up the copy's settings alone and the channel
    // still has its own for the real voice.
    ParameterBuffer buffer = channel->GetParameterBuffer();
    RecordingChannel recorder;
    buffer.Apply(recorder);
    // The loop setting comes out as a mode. The first pan of 0.25 and the velocity leave no entry.
    const std::vector<std::string> expected = {"mode 2", "group", "delay 1 0:96000", "pan -0.500000"};
    EXPECT_EQ(recorder.calls, expected);
    recorder.calls.clear();
    buffer.Apply(recorder);
    EXPECT_TRUE(recorder.calls.empty());

    // A waiting play reports itself as virtual and not playing. Both variables start at the
    // opposite value, so a call that wrote nothing would fail the test.
    bool isVirtual = false;
    bool playing = true;
    channel->isVirtual(&isVirtual);
    channel->isPlaying(&playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_FALSE(playing);
    m_Manager->Update();
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);

    s_GateOpen = true;
    ASSERT_TRUE(UpdateUntilStarted(channel));
    Kit::Channel* voice = channel->GetFMODChannel();
    float value = 0.0f;
    voice->getVolume(&value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    voice->getFrequency(&value);
    EXPECT_FLOAT_EQ(value, 2.0f * kRate);
    voice->getPan(&value);
    EXPECT_FLOAT_EQ(value, -0.5f);
    Kit::Mode mode = 0;
    voice->getMode(&mode);
    EXPECT_NE(mode & Kit::kModeLoopNormal, 0u);
    Kit::ChannelGroup* actual = nullptr;
    voice->getChannelGroup(&actual);
    EXPECT_EQ(actual, group);
    uint32_t hi = 1;
    uint32_t lo = 0;
    voice->getDelay(Kit::kDelayTypeDSPClockStart, &hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 96000u);
    bool paused = true;
    voice->getPaused(&paused);
    EXPECT_FALSE(paused);
    // Nothing is left to replay, and a setting now goes straight to the voice.
    EXPECT_EQ(channel->GetParameterBuffer().dirty2 & ParameterBuffer::kPending, 0);
    channel->setPan(0.75f);
    voice->getPan(&value);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_EQ(channel->GetParameterBuffer().dirty2 & ParameterBuffer::kPan, 0);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SoundHandleTest, StopRaisesTheEndBeforeItReturnsAndAStoppedWaitingPlayNeverStarts)
{
    StartManager(false);
    const std::vector<uint8_t> bytes = WavBytes(Sine1k(4800));
    SoundHandle loaded = LoadedSound(bytes);
    ASSERT_EQ(loaded->GetLoadState(), SoundHandle::kLoaded);
    SoundChannel playing = loaded.CreateChannel(false);
    ASSERT_TRUE(playing.IsValid());
    // Kept aside because the wrapper is gone after Stop, while the voice's own handle must still
    // answer, as invalid.
    Kit::Channel* voice = playing->GetFMODChannel();
    ASSERT_NE(voice, nullptr);
    SoundChannel copy = playing;
    playing->Stop();
    EXPECT_FALSE(playing.IsValid());
    EXPECT_FALSE(copy.IsValid());
    bool isPlaying = true;
    EXPECT_EQ(voice->isPlaying(&isPlaying), Kit::kErrInvalidHandle);

    SoundHandle gated = GatedSound();
    SoundChannel waiting = gated.CreateChannel(false);
    ASSERT_TRUE(waiting.IsValid());
    // Unlike a playing one, a play stopped while it waits keeps its wrapper valid until the sound
    // is destroyed.
    waiting->Stop();
    EXPECT_TRUE(waiting->IsStoppedWhileWaiting());
    gated.Release();
    s_GateOpen = true;
    // Once the load is over the sound is disposed and destroyed, its stopped play with it.
    for (int i = 0; i < 2000 && waiting.IsValid(); ++i)
    {
        m_Manager->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(waiting.IsValid());
    int playingCount = -1;
    System().getChannelsPlaying(&playingCount);
    EXPECT_EQ(playingCount, 0);

    // The last handle of a loaded sound disposes it; the next update destroys it.
    loaded.Release();
    m_Manager->Update();
    // The sound still counts as disposed after one update and is gone after the second.
    EXPECT_EQ(Sounds().GetDisposedCount(), 1u);
    m_Manager->Update();
    EXPECT_EQ(Sounds().GetDisposedCount(), 0u);
    EXPECT_EQ(Sounds().GetLoadedCount(), 0u);
}

TEST_F(SoundHandleTest, ASineThroughAGroupAtHalfVolumeIsWrittenAsComputed)
{
    StartManager(true);
    const std::vector<int16_t> sine = Sine1k(4800);
    SoundHandle sound = LoadedSound(WavBytes(sine));
    Kit::ChannelGroup* group = m_Manager->GetChannelGroup_NoFX_UseVolume();
    ASSERT_EQ(group->setVolume(0.5f), Kit::kOk);
    // Created paused so that the group is in place before the play is let go. Unpausing takes two
    // steps: the field is set, then applied.
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    channel->setChannelGroup(group);
    channel->m_Paused = false;
    channel->UpdatePauseState();
    const uint64_t clockBefore = m_Manager->GetDSPClock();
    ASSERT_EQ(System().RenderBlocks(6), Kit::kOk);
    EXPECT_EQ(m_Manager->GetDSPClock() - clockBefore, 6u * kBlock);

    const std::vector<double> left = WrittenLeft();
    ASSERT_EQ(left.size(), 6u * kBlock);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // The clip's 4800 frames are followed by 1344 of silence. At frame 12 the sample 26214
        // gives 0.5 * 26214 / 32768 * 32767, about 13106.6; the tolerance of 1 leaves room for
        // rounding to 16 bits.
        const double in = i < sine.size() ? double(sine[i]) / 32768.0 : 0.0;
        const double expected = 0.5 * in * 32767.0;
        ASSERT_NEAR(left[i], expected, 1.0) << "frame " << i;
    }
}

TEST_F(SoundHandleTest, AStartOnTheDSPClockIsTheFirstNonZeroSample)
{
    StartManager(true);
    // A clip with no zero crossing at its start: its first sample is the first sound.
    SoundHandle sound = LoadedSound(WavBytes(std::vector<int16_t>(3000, 8000)));
    // 2500 is two blocks of 1024 plus 452, so the start falls inside the third block, and a start
    // rounded to a block edge would fail.
    const uint64_t start = m_Manager->GetDSPClock() + 2500;
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    // The 64-bit clock value travels as two halves, high word first. Setting it after the play was
    // created loses nothing, since no block is rendered until the next line.
    channel->setDelay(Kit::kDelayTypeDSPClockStart, uint32_t(start >> 32), uint32_t(start));
    ASSERT_EQ(System().RenderBlocks(6), Kit::kOk);
    const std::vector<double> left = WrittenLeft();
    // An index in the file equals the distance from the clock read above as long as nothing was
    // rendered earlier, which this length confirms.
    ASSERT_EQ(left.size(), 6u * kBlock);
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0)
        ++first;
    EXPECT_EQ(first, 2500u);
    EXPECT_NEAR(left[first], 8000.0 / 32768.0 * 32767.0, 1.0);
}

TEST_F(SoundHandleTest, APlayDeferredAsNotReadyStartsOnceTheSoundHasLoaded)
{
    StartManager(false);
    LogCapture log;
    // Counted as loaded while the kit still opens it: the kit answers the play "not ready".
    SoundHandle sound = GatedSound(SoundHandle::kLoaded);
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->IsWaiting());
    EXPECT_TRUE(Contains(log.Text(), "Streaming system overload -- deferring playback."));
    channel->setPan(0.5f);
    for (int i = 0; i < 5; ++i)
        m_Manager->Update();
    EXPECT_TRUE(channel->IsWaiting());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);

    s_GateOpen = true;
    ASSERT_TRUE(UpdateUntilStarted(channel));
    EXPECT_FALSE(channel->IsWaiting());
    float pan = 0.0f;
    channel->GetFMODChannel()->getPan(&pan);
    EXPECT_FLOAT_EQ(pan, 0.5f);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
}

TEST_F(SoundHandleTest, AFlushOfDisposedSoundsIsBoundedByTime)
{
    StartManager(false);
    LogCapture log;
    SoundHandle sound = GatedSound();
    SoundHandle::Instance* instance = sound.GetInstance();
    ASSERT_NE(instance, nullptr);
    // Disposing through the instance invalidates the handle at once, even though the load is still
    // running.
    instance->Dispose();
    EXPECT_FALSE(sound.IsValid());
    // Should the flush wait for the load, it ends only when this lets the load go.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        s_GateOpen = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const bool flushed = Sounds().FlushDisposedSounds(0.2);
    // Measured before the join, which waits out the 3 seconds. The limit of 2 lies between a flush
    // that kept to its 0.2 seconds and one that waited for the gate.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release.join();
    EXPECT_FALSE(flushed);
    EXPECT_LT(seconds, 2.0);
    // The gate is open by now, but no update or flush has run since, so the sound still counts as
    // loading.
    EXPECT_EQ(Sounds().GetDisposedLoadingCount(), 1u);
    EXPECT_TRUE(Contains(log.Text(), "still loading"));
    EXPECT_TRUE(Sounds().FlushDisposedSounds());
    m_Manager->Update();
    EXPECT_EQ(Sounds().GetDisposedCount(), 0u);
}

// Global because the handler is a lambda without captures, and atomic because it counts on the
// other thread.
std::atomic<int> s_Asserts{0};

TEST_F(SoundHandleTest, CallsFromAnotherThreadFailThroughTheAssertHandler)
{
    StartManager(false);
    SoundHandle sound = LoadedSound(WavBytes(Sine1k(480)));
    LogCapture log;
    s_Asserts = 0;
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++s_Asserts; });
    // Starts true, so the thread must have written false; the join makes it fine to read
    // afterwards.
    bool channelMade = true;
    std::thread other([&] {
        // This call and the next each fail their thread check once, which gives the two asserts
        // and two log messages expected below.
        channelMade = sound.CreateChannel(false).IsValid();
        GetSoundManager();
    });
    other.join();
    // Restored right after the join, so the later calls on the main thread meet the usual handler.
    SetAssertHandler(previous);
    EXPECT_FALSE(channelMade);
    EXPECT_EQ(s_Asserts.load(), 2);
    EXPECT_EQ(CountOf(log.Text(), "may only be called from main thread!"), 2u);
    EXPECT_TRUE(Contains(log.Text(), "SoundHandle::CreateChannel"));
    // On the main thread the same calls work.
    EXPECT_TRUE(sound.CreateChannel(false).IsValid());
    EXPECT_EQ(s_Asserts.load(), 0 + 2);
}
} // namespace
