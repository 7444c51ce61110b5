/*
 * Plays audio sources through an AudioManager and checks what comes out, mostly by counting frames
 * in the WAV file the manager's output writes. A run goes from Start through MakeClip and
 * MakeSource to a play request, a manager Update, some Render calls and Finish, which returns the
 * samples as a Written. Because time moves only in Render, start, pause and end positions are
 * exact sums of blocks and samples. Tests of rolloff, reverb, spread and Doppler read the kit's
 * channel or callback instead. Objects made by the fixture's helpers stay in its lists until
 * TearDown, unless a test destroys them earlier, so one test can do several runs.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioListenerPause.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The pointer exists for its initializer, which registers the environment before the tests run.
// The test framework owns and deletes the object.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

namespace Kit = Mirel::AudioKit;

// Clips and output share this rate, so seconds times 48000 gives frames with no resampling: 0.5 s
// is frame 24000.
constexpr int kRate = 48000;
// Frames written for each rendered block: 80 blocks make 81920 frames, about 1.7 s.
constexpr size_t kBlock = 1024;

// What the WAV-file output wrote, frame by frame (channels interleaved).
struct Written
{
    // With two channels, channel 1 of frame 3 is at index 3 * 2 + 1 = 7.
    std::vector<double> samples;
    int channels = 0;

    // With no file read, channels is 0 and the result is 0 frames instead of a division by zero.
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    // Compares with exact zero and uses no threshold, so the smallest non-zero sample counts as
    // sound. Tests that look for an exact edge therefore use clips whose samples at that edge are
    // not zero.
    bool Sounds(size_t frame) const
    {
        for (int c = 0; c < channels; ++c)
            if (samples[frame * size_t(channels) + size_t(c)] != 0.0)
                return true;
        return false;
    }
    size_t FirstSounding() const
    {
        for (size_t frame = 0; frame < Frames(); ++frame)
            if (Sounds(frame))
                return frame;
        // A silent recording gives the frame count, which is how tests state that nothing was
        // heard.
        return Frames();
    }
    // One past the last sounding frame.
    size_t EndOfSound() const
    {
        // The index runs one ahead of the frame it tests, so the unsigned counter stops at 0
        // without wrapping. A silent recording gives 0.
        for (size_t frame = Frames(); frame > 0; --frame)
            if (Sounds(frame - 1))
                return frame;
        return 0;
    }
    double At(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }
};

std::vector<double> Constant(size_t count, double value)
{
    return std::vector<double>(count, value);
}

// Every sample different, so that a resumed play shows where it resumed.
std::vector<double> Ramp(size_t count, double from, double to)
{
    // The last sample stays one step short of the end value. For 24000 samples from 0.1 to 0.9,
    // sample 12000 is 0.5 and the last is 0.9 minus 0.8 / 24000.
    std::vector<double> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = from + (to - from) * double(i) / double(count);
    return samples;
}

// Sources on game objects, clips from WAV files the test writes, and a manager in global slot 3
// on the hand-pumped WAV-file output: the clock moves only when a test renders.
class AudioSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/audiosource-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        SetAudioDataRoots({m_Folder});
    }
    void TearDown() override
    {
        // The system closes first, and does nothing if the test has already finished its run. Game
        // objects go before the clips their sources refer to. The listener pause, output choice
        // and data roots are set outside the fixture, so they are put back for the next test.
        Finish();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        m_GameObjects.clear();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        StoreAudioListenerPause(false);
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        SetAudioDataRoots({});
        // The error code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    void Start()
    {
        // Each run writes its own numbered file, so a test can compare several recordings. Call
        // Finish before another Start: replacing m_Manager destroys the old manager while the
        // global slot still points to it.
        m_Path = m_Folder + "/out" + std::to_string(m_Runs++) + ".wav";
        SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, m_Path.c_str());
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        // The output choice above has to be in place before this set-up, which creates the system
        // that opens the output.
        m_Manager->CheckConsistency();
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        SetGlobalManager(kManagerAudioManager, m_Manager.get());
    }
    // Closes the system, which completes the file, and reads what was written.
    Written Finish()
    {
        Written written;
        // A second call, such as the one from TearDown, returns an empty result with 0 frames.
        if (m_Manager == nullptr)
            return written;
        // The slot is cleared before the manager is destroyed, so nothing can reach a dead manager
        // through it. The file is read only after that, because it is complete only once the
        // system has closed.
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        written.samples = AudioKitTest::ReadWrittenSamples(m_Path, written.channels);
        return written;
    }
    // Each block adds kBlock frames to the file and to the DSP clock, also while the application
    // is paused.
    void Render(size_t blocks) { m_Manager->GetFMODSystem()->RenderBlocks(int(blocks)); }

    // A mono clip at 48 kHz, decompressed on load, its resource a WAV file of the samples.
    AudioClip& MakeClip(const std::vector<double>& samples)
    {
        const std::vector<uint8_t> wav = AudioKitTest::MakeWav(1, kRate, 16, false, samples);
        // Numbered by the objects made so far. The list only grows during a test, so a later run's
        // clip gets a new file name.
        const std::string path = m_Folder + "/clip" + std::to_string(m_Objects.size()) + ".wav";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the clip loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        m_Objects.push_back(clip);
        // The length is in seconds: 24000 samples give 0.5.
        clip->SetFormat(1, kRate, 16, float(samples.size()) / float(kRate));
        clip->SetLoadSettings(SampleClip::kDecompressOnLoad, 0, true, false);
        StreamedResource resource;
        resource.m_Source = path.c_str();
        resource.m_Size = wav.size();
        clip->SetResource(resource);
        // The resource and load settings must be set by now, since this call does the loading. The
        // check below expects the clip to be loaded as soon as it returns.
        clip->InitializeAfterLoad(0);
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
        return *clip;
    }
    AudioSource& MakeSource(AudioClip* clip)
    {
        // Set up inactive, so that the source does not play on awake before it has its clip.
        GameObject& gameObject = CreateGameObjectWithHideFlags("Speaker", false, 0, "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID));
        EXPECT_NE(source, nullptr);
        source->SetPlayOnAwake(false);
        // With no clip the source can still play one-shots, which bring their own.
        if (clip != nullptr)
            source->SetAudioClip(PPtr<AudioClip>(clip->GetInstanceID()));
        // Activation comes last, when play on awake is already off, so a source sounds only when
        // the test asks for it.
        gameObject.Activate();
        return *source;
    }

    // A listener at the origin, registered (so active) and updated once.
    AudioListener& MakeListener()
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("Ears", true, 0, "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        auto* listener = static_cast<AudioListener*>(AddComponent(gameObject, AudioListener::kClassID));
        EXPECT_NE(listener, nullptr);
        return *listener;
    }
    // The manager's stored "Rolloff Scale" (the float after the volume) read back changed.
    void SetRolloffScale(float scale)
    {
        // Goes through the serialized form: the manager's fields are written out, one float is
        // replaced, and the bytes are read back into the same manager. Bytes 0 to 3 hold the
        // volume and bytes 4 to 7 the scale, so a change to the order of the stored fields breaks
        // this offset. The last check catches that.
        dynamic_array<uint8_t> data = ObjectTransferTesting::Write(*m_Manager);
        ASSERT_GE(data.size(), 8u);
        std::memcpy(data.data() + 4, &scale, sizeof scale);
        MemoryCacheReader reader(data);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size());
        static_cast<Object&>(*m_Manager).TransferRead(read);
        ASSERT_FALSE(read.IsCorrupted());
        ASSERT_EQ(m_Manager->GetRolloffScale(), scale);
    }
    static Kit::Channel* KitChannel(const AudioSource& source)
    {
        // Null when the source has no main channel. Callers play and update first, then check the
        // result before using it.
        const SoundChannelInstance* instance = source.GetMainChannel().Get();
        return instance != nullptr ? instance->GetFMODChannel() : nullptr;
    }

    std::string m_Folder;
    std::string m_Path;
    int m_Runs = 0;
    std::unique_ptr<AudioManager> m_Manager;
    // The fixture owns the objects behind these raw pointers. A test that destroys one early must
    // also take it off its list, or TearDown destroys it again.
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

TEST_F(AudioSourceTest, IsAProducibleAudioBehaviour)
{
    // Made without a run, so no manager exists here. The object is not in the fixture's lists, and
    // the test destroys it itself.
    Object* object = ProduceObject(AudioSource::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDynamicClassID(), 82);
    EXPECT_NE(dynamic_cast<AudioBehaviour*>(object), nullptr);
    DestroySingleObject(object);
}

TEST_F(AudioSourceTest, StoredFieldsInOrderAndTheirChecks)
{
    AudioSource source(kMemDefault);
    const std::string tree = Dump(ObjectTransferTesting::BuildTree(source, sizeof(AudioSource)));
    std::vector<std::string> fields;
    for (const char* name :
         {"m_Enabled", "OutputAudioMixerGroup", "m_audioClip", "m_PlayOnAwake", "m_Volume", "m_Pitch", "Loop", "Mute",
          "Spatialize", "Priority", "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D", "rolloffMode",
          "BypassEffects", "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve", "panLevelCustomCurve",
          "spreadCustomCurve", "reverbZoneMixCustomCurve"})
        fields.push_back(name);
    // Each search begins at the previous match, so a field that exists but comes too early is
    // reported as missing. The space before and the line end after the name make it match a whole
    // name. After a miss the position stays, so the remaining fields are still checked.
    size_t at = 0;
    for (const std::string& field : fields)
    {
        const size_t found = tree.find(" " + field + "\n", at);
        EXPECT_NE(found, std::string::npos) << field << " in order in\n" << tree;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_NE(tree.find("PPtr<AudioMixerGroup> OutputAudioMixerGroup"), std::string::npos);
    EXPECT_NE(tree.find("PPtr<AudioClip> m_audioClip"), std::string::npos);

    // Out of range, then checked; a reset gives every curve its reset keys.
    source.SetMinDistance(4.0f);
    source.SetMaxDistance(2.0f);
    // A maximum below the minimum is lifted to it, so 2 becomes 4.
    EXPECT_EQ(source.GetMaxDistance(), 4.0f);
    source.SetSpread(90.0f);
    // The curve stores spread as a fraction of 360 degrees: 90 / 360 = 0.25, and the getter turns
    // it back into 90.
    EXPECT_EQ(source.GetSpreadCurve().GetKey(0).value, 0.25f);
    EXPECT_EQ(source.GetSpread(), 90.0f);
    source.SetSpatialBlend(3.0f);
    EXPECT_EQ(source.GetSpatialBlend(), 1.0f);
    source.SetPriority(900);
    EXPECT_EQ(source.GetPriority(), 256);
    // Replaces the values set above: the maximum goes from 4 to 500 and the blend from 1 to 0. The
    // rolloff curve gets two keys, the last of them reaching 0 at time 1.
    source.ResetToDefaults();
    EXPECT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).value, 0.0f);
    EXPECT_EQ(source.GetSpatialBlend(), 0.0f);
    EXPECT_EQ(source.GetReverbZoneMix(), 1.0f);
    EXPECT_EQ(source.GetMaxDistance(), 500.0f);

    // Written and read back, natively and through the tree.
    source.SetVolume(0.5f);
    source.SetLoop(true);
    source.SetRolloffMode(1);
    source.SetSpread(180.0f);
    for (const bool converting : {false, true})
    {
        AudioSource copy(kMemDefault);
        ObjectTransferTesting::Read(copy, source, sizeof(AudioSource), converting);
        EXPECT_EQ(copy.GetVolume(), 0.5f);
        EXPECT_TRUE(copy.GetLoop());
        EXPECT_EQ(copy.GetRolloffMode(), 1);
        EXPECT_EQ(copy.GetSpread(), 180.0f);
        EXPECT_EQ(copy.GetRolloffCurve().GetKeyCount(), 2);
    }
}

TEST_F(AudioSourceTest, APlayStartsOnTheSampleItsDelayNames)
{
    // Blocks played, then blocks spent under a global pause, before the play; then blocks played
    // and blocks paused while the play waits for its start.
    struct Case
    {
        const char* name;
        size_t before;
        size_t pausedBefore;
        double delay;
        size_t waiting;
        size_t pausedWaiting;
        size_t start;
    };
    // A delay of 0 starts at once, a negative one counts from the clock at the call, and a
    // positive one is an absolute DSP time. After 3 blocks, a delay of -1.5 gives frame 3072 +
    // 72000 = 75072. DSP time leaves out paused blocks but the file contains them, so time 0.5
    // with 2 paused blocks lands on 24000 + 2048 = 26048. The same holds for a pause during the
    // wait: 24000 + 3072 = 27072.
    const Case cases[] = {
        {"now", 3, 0, 0.0, 0, 0, 3 * kBlock},
        {"1.5 s after the call's clock", 3, 0, -1.5, 0, 0, 3 * kBlock + 72000},
        {"at DSP time 0.5", 2, 0, 0.5, 0, 0, 24000},
        {"at DSP time 0.5, after ticks spent paused", 1, 2, 0.5, 0, 0, 24000 + 2 * kBlock},
        {"at DSP time 0.5, paused while it waits", 0, 0, 0.5, 2, 3, 24000 + 3 * kBlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        AudioClip& clip = MakeClip(Constant(kRate, 0.25));
        AudioSource& source = MakeSource(&clip);
        LogCapture log;
        Render(c.before);
        m_Manager->SetApplicationPause(true);
        Render(c.pausedBefore);
        m_Manager->SetApplicationPause(false);
        const uint64_t clock = m_Manager->GetDSPClock();
        // The raw clock counts paused blocks too, unlike the DSP time that the delays refer to.
        EXPECT_EQ(clock, (c.before + c.pausedBefore) * kBlock);

        source.Play(c.delay);
        EXPECT_TRUE(source.IsScheduled());
        EXPECT_TRUE(source.IsPlaying()) << "from the request on";
        m_Manager->Update();
        EXPECT_TRUE(source.IsInSourceList());
        Render(c.waiting);
        m_Manager->SetApplicationPause(true);
        Render(c.pausedWaiting);
        m_Manager->SetApplicationPause(false);
        // Fills each case up to 80 blocks, or 81920 frames, which lies past the latest expected
        // start at 75072.
        Render(80 - c.before - c.pausedBefore - c.waiting - c.pausedWaiting);
        EXPECT_EQ(log.Text(), "");

        const Written written = Finish();
        ASSERT_EQ(written.Frames(), 80 * kBlock);
        EXPECT_EQ(written.FirstSounding(), c.start);
    }
}

TEST_F(AudioSourceTest, AScheduledEndStopsOnItsSample)
{
    Start();
    AudioClip& clip = MakeClip(Constant(kRate, 0.25));
    AudioSource& source = MakeSource(&clip);
    // Both times are absolute: 0.25 s is frame 12000 and 0.5 s is frame 24000. The clip alone
    // would sound for 48000 frames, past the 40960 rendered, so an end at 24000 can only come from
    // the scheduled stop.
    source.Play(0.25);
    source.SetScheduledEndTime(0.5);
    m_Manager->Update();
    Render(40);
    const Written written = Finish();
    EXPECT_EQ(written.FirstSounding(), 12000u);
    EXPECT_EQ(written.EndOfSound(), 24000u);
}

TEST_F(AudioSourceTest, APausedSourceResumesOnTheSampleWhereItPaused)
{
    // Longer than the 20 blocks of each run (20480 frames), so neither play reaches the end of the
    // clip. No sample is zero, so the paused blocks stand out.
    const std::vector<double> ramp = Ramp(24000, 0.1, 0.9);
    // The same play without a pause.
    Start();
    {
        AudioSource& source = MakeSource(&MakeClip(ramp));
        source.Play();
        m_Manager->Update();
        Render(20);
    }
    const Written reference = Finish();

    Start();
    AudioSource& source = MakeSource(&MakeClip(ramp));
    source.Play();
    m_Manager->Update();
    Render(4);
    // No manager update follows before the next blocks are rendered, so the pause has to take
    // effect from the call itself.
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    Render(3);
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    m_Manager->Update();
    Render(13);
    const Written paused = Finish();

    ASSERT_EQ(paused.Frames(), 20 * kBlock);
    ASSERT_EQ(reference.channels, paused.channels);
    for (size_t frame = 0; frame < paused.Frames(); ++frame)
        for (int c = 0; c < paused.channels; ++c)
        {
            // The first 4 blocks match the reference, the next 3 are silent, and the rest match it
            // 3 blocks earlier. Frame 7168 must equal reference frame 4096, the first one not
            // played before the pause.
            const double expected = frame < 4 * kBlock   ? reference.At(frame, c)
                                    : frame < 7 * kBlock ? 0.0
                                                         : reference.At(frame - 3 * kBlock, c);
            ASSERT_EQ(paused.At(frame, c), expected) << "frame " << frame << ", channel " << c;
        }
}

TEST_F(AudioSourceTest, OverlappingOneShotsSumInTheOutput)
{
    // The first one-shot at once, the second (at half volume) two blocks later; each alone, then both.
    const std::vector<double> first = Ramp(4800, 0.1, 0.4);
    // Begins at -0.3, not at zero, so the first sounding frame is the exact start of the play.
    const std::vector<double> second = Ramp(4800, -0.3, 0.2);
    // Every run renders 12 blocks whatever it plays, so the recordings can be compared sample by
    // sample. The first clip covers frames 0 to 4799 and the second 2048 to 6847, so they overlap
    // for 2752 frames.
    auto run = [&](bool playFirst, bool playSecond) {
        Start();
        AudioClip& a = MakeClip(first);
        AudioClip& b = MakeClip(second);
        AudioSource& source = MakeSource(nullptr);
        if (playFirst)
            source.PlayOneShot(a, 1.0f);
        // No manager update comes before this: a one-shot starts without one, unlike the plays in
        // the other tests.
        Render(2);
        if (playSecond)
            source.PlayOneShot(b, 0.5f);
        // Neither clip has ended at this point, as the first has played 2048 of its 4800 samples.
        EXPECT_EQ(source.GetOneShotCount(), size_t(playFirst) + size_t(playSecond));
        EXPECT_TRUE(source.IsPlaying());
        Render(10);
        // The ended voices' callbacks free their records.
        m_Manager->Update();
        EXPECT_EQ(source.GetOneShotCount(), 0u);
        return Finish();
    };
    const Written a = run(true, false);
    const Written b = run(false, true);
    const Written both = run(true, true);
    ASSERT_EQ(both.Frames(), 12 * kBlock);
    ASSERT_EQ(a.samples.size(), both.samples.size());
    ASSERT_EQ(b.samples.size(), both.samples.size());
    EXPECT_EQ(b.FirstSounding(), 2 * kBlock);
    EXPECT_NE(a.EndOfSound(), 0u);
    for (size_t i = 0; i < both.samples.size(); ++i)
        ASSERT_NEAR(both.samples[i], a.samples[i] + b.samples[i], 1.01) << "sample " << i;
}

TEST_F(AudioSourceTest, ADisabledSourceWarnsAndPlaysNothing)
{
    Start();
    AudioClip& clip = MakeClip(Constant(4800, 0.25));
    AudioSource& source = MakeSource(&clip);
    // Disabled before the log capture begins, so the text holds only what the two play calls and
    // the rendering report.
    source.SetEnabled(false);
    LogCapture log;
    source.Play();
    source.PlayOneShot(clip);
    m_Manager->Update();
    Render(4);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FALSE(source.IsScheduled());
    EXPECT_EQ(source.GetOneShotCount(), 0u);
    const std::string text = log.Text();
    const std::string message = "Can not play a disabled audio source";
    // The second search starts after the first match, so the message must appear twice, once for
    // each refused call.
    const size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.find(message, at + message.size()), std::string::npos) << "the one-shot warns too";
    const Written written = Finish();
    EXPECT_EQ(written.FirstSounding(), written.Frames());
}

TEST_F(AudioSourceTest, ASourceRoutedToAMixerGroupPlaysAsIfUngrouped)
{
    const std::vector<double> ramp = Ramp(4800, 0.1, 0.6);
    // Both runs use the same samples and differ only in the group reference, so the two recordings
    // must be equal in every sample.
    auto run = [&](bool grouped) {
        Start();
        AudioSource& source = MakeSource(&MakeClip(ramp));
        if (grouped)
        {
            auto* group = static_cast<AudioMixerGroup*>(
                ProduceObject(AudioMixerGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            // Handed to the fixture, so the group outlives the run and is destroyed in TearDown.
            m_Objects.push_back(group);
            source.SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(group->GetInstanceID()));
        }
        LogCapture log;
        source.Play();
        m_Manager->Update();
        // The default output group for listener effects and listener volume.
        Kit::ChannelGroup* parent = nullptr;
        // The dry group feeds the wet group, which feeds the manager's group. Setting a mixer
        // group must leave this chain as it is.
        EXPECT_EQ(source.GetDryGroup()->getParentGroup(&parent), Kit::kOk);
        EXPECT_EQ(parent, source.GetWetGroup());
        EXPECT_EQ(source.GetWetGroup()->getParentGroup(&parent), Kit::kOk);
        EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
        Render(8);
        EXPECT_EQ(log.Text(), "");
        return Finish();
    };
    const Written ungrouped = run(false);
    const Written grouped = run(true);
    EXPECT_NE(ungrouped.FirstSounding(), ungrouped.Frames());
    EXPECT_EQ(grouped.samples, ungrouped.samples);
}

TEST_F(AudioSourceTest, ABadPitchIsRefusedAndNeverReachesTheChannel)
{
    struct Case
    {
        const char* name;
        float pitch;
        bool compressed;
        const char* warning;
    };
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false,
         "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {"infinite", std::numeric_limits<float>::infinity(), false,
         "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"minus infinite", -std::numeric_limits<float>::infinity(), false,
         "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"negative on a compressed clip", -1.0f, true,
         "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
         "AudioClips which are stored in an uncompressed format or will be decompressed at load time."},
        {"negative on a clip decompressed on load", -1.0f, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        AudioClip& clip = MakeClip(Constant(kRate, 0.25));
        AudioSource& source = MakeSource(&clip);
        source.Play();
        m_Manager->Update();
        // A valid pitch to fall back on. It differs from 1, so a refused value that reset the
        // pitch would be noticed.
        source.SetPitch(0.75f);
        // Kept in memory compressed, as the content builder would store it.
        if (c.compressed)
            clip.SetLoadSettings(SampleClip::kCompressedInMemory, 2, true, false);
        LogCapture log;
        source.SetPitch(c.pitch);
        // Fetched after the change, and fatal if null, because both branches read the pitch held
        // by the channel.
        SoundChannelInstance* channel = source.GetMainChannel().Get();
        ASSERT_NE(channel, nullptr);
        if (c.warning != nullptr)
        {
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
            EXPECT_EQ(source.GetPitch(), 0.75f);
            EXPECT_EQ(channel->m_Pitch, 0.75f);
            // The play goes on and resumes with the pitch it had.
            source.Pause();
            source.Play();
            EXPECT_EQ(channel->m_Pitch, 0.75f);
        }
        else
        {
            // Taken; the kit plays no voice backwards and reports its refusal of the frequency.
            EXPECT_EQ(source.GetPitch(), c.pitch);
            EXPECT_EQ(channel->m_Pitch, c.pitch);
        }
        Render(4);
        const Written written = Finish();
        ASSERT_EQ(written.Frames(), 4 * kBlock);
        // Looks at the output itself: a NaN or infinite pitch that got through to mixing could
        // show up here.
        for (double sample : written.samples)
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST_F(AudioSourceTest, StoppingEndsEveryChannelAndLeavesTheManagersLists)
{
    Start();
    AudioClip& clip = MakeClip(Constant(kRate, 0.25));
    AudioSource& source = MakeSource(&clip);
    // Starts half a second after the current clock, so the main channel is still waiting when Stop
    // is called. Nothing is rendered before the stops, so the whole recording must be silent.
    source.Play(-0.5);
    source.PlayOneShot(clip);
    m_Manager->Update();
    EXPECT_TRUE(source.IsInSourceList());
    EXPECT_EQ(source.GetOneShotCount(), 1u);
    // Called with true, the stop also ends the one-shots: their count falls from 1 to 0.
    source.Stop(true);
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_EQ(source.GetOneShotCount(), 0u);
    EXPECT_FALSE(source.IsInSourceList());
    EXPECT_FALSE(source.IsPlaying());

    // Disabling a playing source stops it and lets its groups go.
    source.Play();
    // Play has created the groups by now, so the null checks below show that disabling the source
    // removed them.
    ASSERT_NE(source.GetDryGroup(), nullptr);
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsScheduled());
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    Render(2);
    const Written written = Finish();
    EXPECT_EQ(written.FirstSounding(), written.Frames());
}

TEST_F(AudioSourceTest, RolloffModesThroughTheKitsRolloffCallback)
{
    Start();
    MakeListener();
    AudioSource& source = MakeSource(&MakeClip(Constant(48000, 0.5)));
    source.Play();
    m_Manager->Update();
    Kit::Channel* channel = KitChannel(source);
    ASSERT_NE(channel, nullptr);

    // Key times are fractions of MaxDistance, so a distance of 5 with a maximum of 10 reads the
    // curve at 0.5.
    const std::vector<Keyframe> falling = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    const std::vector<Keyframe> none;
    struct Case
    {
        const char* name;
        int mode;
        float minDistance;
        float maxDistance;
        float rolloffScale;
        const std::vector<Keyframe>* curve;
        float distance;
        float expected;
    };
    // Logarithmic rolloff is min / (min + scale * (distance - min)) and 1 inside the minimum: with
    // minimum 1, scale 2 and distance 2 it is 1 / (1 + 2 * 1) = 1/3. Linear rolloff falls from 1
    // at the minimum to 0 at the maximum, so 5 of 10 gives 0.5. The remaining rows fix the edges:
    // a logarithmic minimum of 0 gives 0 at the listener, while an empty linear range, a custom
    // maximum of 0, a curve without keys and an unknown mode all give 1.
    const Case cases[] = {
        {"logarithmic at MinDistance", 0, 1.0f, 500.0f, 1.0f, nullptr, 1.0f, 1.0f},
        {"logarithmic at twice MinDistance", 0, 1.0f, 500.0f, 1.0f, nullptr, 2.0f, 0.5f},
        {"logarithmic inside MinDistance", 0, 1.0f, 500.0f, 1.0f, nullptr, 0.25f, 1.0f},
        {"logarithmic, rolloff scale 2", 0, 1.0f, 500.0f, 2.0f, nullptr, 2.0f, 1.0f / 3.0f},
        {"logarithmic, MinDistance 0", 0, 0.0f, 500.0f, 1.0f, nullptr, 0.0f, 0.0f},
        {"linear halfway", 1, 0.0f, 10.0f, 1.0f, nullptr, 5.0f, 0.5f},
        {"linear beyond MaxDistance", 1, 0.0f, 10.0f, 1.0f, nullptr, 20.0f, 0.0f},
        {"linear, MinDistance = MaxDistance, inside", 1, 5.0f, 5.0f, 1.0f, nullptr, 1.0f, 1.0f},
        {"linear, MinDistance = MaxDistance, beyond", 1, 5.0f, 5.0f, 1.0f, nullptr, 50.0f, 1.0f},
        {"custom curve halfway", 2, 0.0f, 10.0f, 1.0f, &falling, 5.0f, 0.5f},
        {"custom, MaxDistance 0", 2, 0.0f, 0.0f, 1.0f, &falling, 3.0f, 1.0f},
        {"custom, MaxDistance 0 at the listener", 2, 0.0f, 0.0f, 1.0f, &falling, 0.0f, 1.0f},
        {"custom curve without keys", 2, 0.0f, 10.0f, 1.0f, &none, 5.0f, 1.0f},
        {"unknown mode", 7, 1.0f, 500.0f, 1.0f, nullptr, 100.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetRolloffScale(c.rolloffScale);
        source.SetRolloffMode(c.mode);
        // The large maximum keeps the range in order while the minimum changes. The real maximum
        // has to come after the minimum, because a maximum below the current minimum is lifted to
        // it: after the rows with minimum 5, a maximum of 0 would otherwise become 5.
        source.SetMaxDistance(1000.0f);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        ASSERT_EQ(source.GetMaxDistance(), c.maxDistance);
        // Rows without a curve leave the earlier one in place. Each custom mode row brings its
        // own.
        if (c.curve != nullptr)
            source.GetRolloffCurve().Assign(c.curve->data(), c.curve->data() + c.curve->size());
        // There is no update between the move and the callback, so the callback must work out the
        // distance from the current transform.
        source.GetGameObject().GetTransform().SetPosition(Vector3f(c.distance, 0.0f, 0.0f));
        // The kit's own distance plays no part.
        const float answer = AudioManager::RolloffCallback(channel, 12345.0f);
        EXPECT_TRUE(std::isfinite(answer));
        EXPECT_NEAR(answer, c.expected, 1e-6f);
        EXPECT_EQ(answer, source.CalculateAttenuation());
    }
    // A voice that is not a source's is not attenuated.
    EXPECT_EQ(AudioManager::RolloffCallback(nullptr, 2.0f), 1.0f);
}

TEST_F(AudioSourceTest, ReverbSendsReachTheKitInMillibels)
{
    Start();
    AudioSource& source = MakeSource(&MakeClip(Constant(48000, 0.5)));
    source.Play();
    m_Manager->Update();
    Kit::Channel* channel = KitChannel(source);
    ASSERT_NE(channel, nullptr);
    struct Case
    {
        float send;
        bool bypass;
        int room;
    };
    // Up to a send of 1, room is 2000 * log10(send): 0.5 gives -602, 0.1 gives -2000 and 1 gives
    // 0. A send of 0 has no logarithm and gives the floor of -10000. Above 1 the scale is steeper:
    // 1.1 gives 1000, where the formula would give about 83, and 2.0 gives no more than that. A
    // bypass gives the floor whatever the send is.
    const Case cases[] = {
        {0.5f, false, -602}, {1.1f, false, 1000}, {0.0f, false, -10000}, {1.0f, false, 0},
        {0.1f, false, -2000}, {2.0f, false, 1000}, {1.0f, true, -10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "send " << c.send << (c.bypass ? ", bypassed" : ""));
        source.SetBypassReverbZones(c.bypass);
        source.SetReverbZoneMix(c.send);
        // The setters are followed by this explicit push, so the values read below are the ones
        // for the current row.
        source.UpdateChannels();
        Kit::ReverbChannelProperties reverb;
        ASSERT_EQ(channel->getReverbProperties(&reverb), Kit::kOk);
        EXPECT_EQ(reverb.room, c.room);
    }
}

TEST_F(AudioSourceTest, SpatialBlendAndSpreadCurvesOverDistance)
{
    Start();
    MakeListener();
    AudioSource& source = MakeSource(&MakeClip(Constant(48000, 0.5)));
    source.Play();
    m_Manager->Update();
    Kit::Channel* channel = KitChannel(source);
    ASSERT_NE(channel, nullptr);
    // A straight line from 0 to 1 over the range.
    Keyframe rising[] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    // The line rises by 1 over a time of 1, so slopes of 1 keep it straight and a quarter of the
    // way reads 0.25. Flat tangents would ease the curve and give a smaller value there.
    for (Keyframe& key : rising)
        key.inSlope = key.outSlope = 1.0f;
    struct Case
    {
        const char* name;
        bool multiKey;
        float maxDistance;
        float distance;
        float panLevel;
        float spread;
    };
    // The curve is read at distance / MaxDistance: 2 / 8 = 0.25, which is a pan level of 0.25 and
    // a spread of 0.25 * 360 = 90. With a single key the distance does not matter. A maximum of 0
    // leaves no range to divide by, so the first key counts, here 0 for both curves.
    const Case cases[] = {
        {"single key at any distance", false, 10.0f, 7.0f, 0.25f, 90.0f},
        {"curve a quarter of the way", true, 8.0f, 2.0f, 0.25f, 90.0f},
        {"curve with MaxDistance 0 takes its first key", true, 0.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the maximum, which could not go down to 0 above a larger minimum.
        source.SetMinDistance(0.0f);
        source.SetMaxDistance(c.maxDistance);
        source.SetSpatialBlend(0.25f);
        source.SetSpread(90.0f);
        // Done after the two setters, because SetSpread writes its value into the curve's first
        // key and would change an assigned line.
        if (c.multiKey)
        {
            const_cast<AnimationCurve&>(source.GetSpatialBlendCurve()).Assign(std::begin(rising), std::end(rising));
            const_cast<AnimationCurve&>(source.GetSpreadCurve()).Assign(std::begin(rising), std::end(rising));
        }
        source.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 0.0f, c.distance));
        source.UpdateChannels();
        // Starts outside the expected values, so a getter that wrote nothing would fail the
        // comparison.
        float panLevel = -1.0f;
        float spread = -1.0f;
        ASSERT_EQ(channel->get3DPanLevel(&panLevel), Kit::kOk);
        ASSERT_EQ(channel->get3DSpread(&spread), Kit::kOk);
        EXPECT_FLOAT_EQ(panLevel, c.panLevel);
        EXPECT_FLOAT_EQ(spread, c.spread);
    }
}

TEST_F(AudioSourceTest, AListenerMovingTowardTheSourceRaisesItsFrequency)
{
    // The kit's speed of sound, in units per second at distance factor 1.
    constexpr double kSpeedOfSound = 340.0;
    struct Case
    {
        float dopplerLevel;
        double factor;
    };
    // At full level the factor is 350 / 340, which raises 48000 Hz to about 49411.8 Hz. Level 0
    // switches the effect off and leaves 48000.
    const Case cases[] = {{1.0f, (kSpeedOfSound + 10.0) / kSpeedOfSound}, {0.0f, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "Doppler level " << c.dopplerLevel);
        Start();
        AudioSource& source = MakeSource(&MakeClip(Constant(48000, 0.5)));
        source.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
        source.SetDopplerLevel(c.dopplerLevel);
        source.Play();
        m_Manager->Update();
        // The listener at the origin heading for the source at 10 units per second.
        m_Manager->UpdateListener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        // A second update, after the listener has its velocity, so that the channel that is
        // already playing takes the shift into account.
        m_Manager->Update();
        Kit::Channel* channel = KitChannel(source);
        ASSERT_NE(channel, nullptr);
        float frequency = 0.0f;
        float audible = 0.0f;
        ASSERT_EQ(channel->getFrequency(&frequency), Kit::kOk);
        ASSERT_EQ(channel->getAudibleFrequency(&audible), Kit::kOk);
        // Doppler must leave the channel's own frequency alone and show only in the audible one.
        EXPECT_EQ(frequency, float(kRate));
        EXPECT_NEAR(audible, kRate * c.factor, 1e-2);
        // The source goes while its system still exists, so the next case starts with no older
        // source. The list is cleared because TearDown would otherwise destroy the same objects
        // again.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        m_GameObjects.clear();
        Finish();
    }
}

TEST_F(AudioSourceTest, ASourceUnderAListenerPauseIsSilentAndResumes)
{
    const std::vector<double> ramp = Ramp(24000, 0.1, 0.9);
    Start();
    AudioSource& source = MakeSource(&MakeClip(ramp));
    source.Play();
    m_Manager->Update();
    Render(4);
    m_Manager->SetPause(true);
    // Unlike a pause of the source itself, the listener pause is followed by a manager update
    // here, both when it begins and when it ends.
    m_Manager->Update();
    Render(3);
    m_Manager->SetPause(false);
    m_Manager->Update();
    Render(5);
    const Written written = Finish();

    ASSERT_EQ(written.Frames(), 12 * kBlock);
    for (size_t frame = 4 * kBlock; frame < 7 * kBlock; ++frame)
        ASSERT_FALSE(written.Sounds(frame)) << "frame " << frame;
    // It resumes on the sample after the last one it played.
    for (int c = 0; c < written.channels; ++c)
    {
        // The ramp has equal steps, so the sample after the last two must be last + (last -
        // previous). Frame 7168 is compared with the value extrapolated from frames 4094 and 4095,
        // which shows that the pause neither skipped nor repeated a sample.
        EXPECT_NE(written.At(7 * kBlock, c), 0.0);
        EXPECT_EQ(written.At(7 * kBlock, c), written.At(4 * kBlock - 1, c) + (written.At(4 * kBlock - 1, c) -
                                                                                  written.At(4 * kBlock - 2, c)));
    }
}

TEST_F(AudioSourceTest, TheFirstLayoutsRolloffBecomesACustomCurve)
{
    // Works without a manager, since the conversion needs only the source's own volume and
    // distances.
    AudioSource source(kMemDefault);
    source.SetVolume(0.8f);
    source.SetMinDistance(0.0f);
    source.SetMaxDistance(0.5f);
    ASSERT_EQ(source.GetMaxDistance(), 0.5f);
    source.ConvertLegacyRolloff(2.0f, 0.1f, 0.9f);
    // V(t) = volume ÷ ((t − 1) × factor + 1), at most 0.9, at least 0.1; 1 where that is not positive.
    const auto expected = [](float t) {
        // With a factor of 2 the denominator is -1 at time 0 and reaches 0 at time 0.5. It is not
        // positive at any key here, so each value is 0.8 * 1, which already lies between the
        // limits 0.1 and 0.9.
        const float denominator = (t - 1.0f) * 2.0f + 1.0f;
        return std::max(std::min(0.8f * (denominator > 0.0f ? 1.0f / denominator : 1.0f), 0.9f), 0.1f);
    };
    const AnimationCurve& curve = source.GetRolloffCurve();
    // The inner times double from 0.1 while they stay below the maximum distance, which is then
    // the last key.
    const float times[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.5f};
    ASSERT_EQ(curve.GetKeyCount(), int(std::size(times)));
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "key " << i);
        const Keyframe& key = curve.GetKey(i);
        EXPECT_FLOAT_EQ(key.time, times[i]);
        EXPECT_FLOAT_EQ(key.value, expected(times[i]));
        // The end keys have flat slopes. For the first one this also avoids a division by zero,
        // since its step is 0.
        const bool flat = i == 0 || i == curve.GetKeyCount() - 1;
        // A tenth of the key's own time: for 0.4 the step is 0.04, so the incoming slope is
        // measured from 0.36 and the outgoing one up to 0.44.
        const float step = times[i] / 10.0f;
        EXPECT_FLOAT_EQ(key.inSlope, flat ? 0.0f : (expected(times[i]) - expected(times[i] - step)) / step);
        EXPECT_FLOAT_EQ(key.outSlope, flat ? 0.0f : (expected(times[i] + step) - expected(times[i])) / step);
    }
}
} // namespace
