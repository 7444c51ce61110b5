/*
 * Drives the script twin of an audio source and checks the outcome on the native source, in the
 * log and in the sound file the output writes. The fixture writes its own clips, builds sources
 * around them and starts an audio manager whose clock moves only through Render, so start times
 * can be checked to the exact frame. A play call first leaves a schedule on the source, the
 * manager's Update acts on it, and rendering then produces the sound. Finish must close the system
 * before the written file is read. Sources, clips and files last until TearDown, while the manager
 * can be replaced in the middle of a test.
 */
#include "ScriptAPI/Audio/AudioSource.h"

#include "Platform/AudioKit/System.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace audio_source_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Kit = Mirel::AudioKit;
using script_api_test::Raised;
using SR::Ref;
using Twin = MirelEngine::AudioSource;
using Failure = std::pair<std::string, std::string>;

// Clips and output share this rate, so a clip frame lasts one output frame and delays convert to
// frames without resampling.
constexpr int kRate = 48000;
// Frames in one rendered block; the last test confirms it by finding 62 * 1024 frames after 62
// blocks.
constexpr size_t kBlock = 1024;
constexpr const char* kDelayWarning =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";

// Counts matches that do not overlap, because each search resumes behind the previous match. The
// part must not be empty, or the search would never move forward.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Sources on game objects with their script twins, clips from WAV files the test writes, and a
// manager in global slot 3 on the hand-pumped WAV-file output at 48 kHz: the clock moves only when
// a test renders.
class AudioScriptApiSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/script-audiosource-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        // The clip files are written into this folder, so it is named as the data root before a
        // clip is loaded.
        SetAudioDataRoots({m_Folder});
        Start();
    }
    void TearDown() override
    {
        // The manager goes first, which closes the output file and empties the global slot. Game
        // objects follow, taking their sources with them, and only then the clips and mixer groups
        // those sources refer to. The folder is removed last, when the output file is no longer
        // open.
        Finish();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        m_GameObjects.clear();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        SetAudioDataRoots({});
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    void Start()
    {
        // Each run writes a new file, out0.wav and then out1.wav, so a restart within a test never
        // reads an earlier run's sound.
        m_Path = m_Folder + "/out" + std::to_string(m_Runs++) + ".wav";
        SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, m_Path.c_str());
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        m_Manager->CheckConsistency();
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        // The manager is published only once its system is known to exist.
        SetGlobalManager(kManagerAudioManager, m_Manager.get());
    }
    // What the output wrote: its frames, and the first frame with sound (the frame count when none).
    struct Written
    {
        size_t frames = 0;
        size_t firstSounding = 0;
    };
    // Closes the system, which completes the file, and reads what was written.
    Written Finish()
    {
        Written written;
        // Makes a second call harmless: when a test has already finished the run itself, TearDown
        // gets zeros back instead of touching a missing manager.
        if (m_Manager == nullptr)
            return written;
        SetGlobalManager(kManagerAudioManager, nullptr);
        // Destroying the manager closes the system and completes the file, so this has to come
        // before the read.
        m_Manager.reset();
        int channels = 0;
        const std::vector<double> samples = AudioKitTest::ReadWrittenSamples(m_Path, channels);
        // Guards the divisions below when the reader reports no channels; both counts then stay 0.
        if (channels <= 0)
            return written;
        written.frames = samples.size() / size_t(channels);
        // The default for silence is the frame count, one past the last frame, so it cannot be
        // mistaken for a start inside the file.
        written.firstSounding = written.frames;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (samples[i] != 0.0)
            {
                // Samples of one frame lie side by side, so the index is divided by the channel
                // count: in a stereo file sample 5 belongs to frame 2. Sound in any channel
                // counts.
                written.firstSounding = i / size_t(channels);
                break;
            }
        }
        return written;
    }
    void Render(size_t blocks) { m_Manager->GetFMODSystem()->RenderBlocks(int(blocks)); }

    // A mono clip at 48 kHz of constant samples, decompressed on load.
    AudioClip& MakeClip(size_t frames, double value)
    {
        const std::vector<uint8_t> wav = AudioKitTest::MakeWav(1, kRate, 16, false, std::vector<double>(frames, value));
        // The list of objects grows by one with each clip made, which keeps the file names
        // distinct within a test.
        const std::string path = m_Folder + "/clip" + std::to_string(m_Objects.size()) + ".wav";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the clip is initialised from it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        auto* clip =
            static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        // Listed before it is configured, so TearDown destroys the clip however the test ends.
        m_Objects.push_back(clip);
        // The last argument is the length in seconds: 48000 frames at 48000 Hz give 1.0.
        clip->SetFormat(1, kRate, 16, float(frames) / float(kRate));
        clip->SetLoadSettings(SampleClip::kDecompressOnLoad, 0, true, false);
        StreamedResource resource;
        resource.m_Source = path.c_str();
        // The size covers the whole WAV file, header included, not just its samples.
        resource.m_Size = wav.size();
        clip->SetResource(resource);
        // Runs last, when format, load settings and resource are all in place.
        clip->InitializeAfterLoad(0);
        return *clip;
    }
    AudioSource& MakeSource(AudioClip* clip)
    {
        // Set up inactive, so that the source does not play on awake before it has its clip.
        GameObject& gameObject = CreateGameObjectWithHideFlags("Speaker", false, 0, "Transform", nullptr);
        // Sources are listed in the order they are made, so the last entry belongs to the newest
        // one; the test that destroys a source depends on this.
        m_GameObjects.push_back(&gameObject);
        auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID));
        EXPECT_NE(source, nullptr);
        source->SetPlayOnAwake(false);
        // A null clip gives a source with no clip, for tests that assign one through the twin or
        // need none.
        if (clip != nullptr)
            source->SetAudioClip(PPtr<AudioClip>(clip->GetInstanceID()));
        gameObject.Activate();
        return *source;
    }
    // The class name is checked, so a source bound to the wrong script class shows up here and not
    // as odd results later.
    static Ref<Twin> TwinOf(AudioSource& source)
    {
        ManagedObject* twin = ObjectToScriptingObject(&source);
        EXPECT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetRuntimeClass()->name, std::string("AudioSource"));
        return Ref<Twin>::FromObject(twin);
    }
    // Gives the script reference for clips and mixer groups, without the class name check made for
    // sources.
    template <class T>
    static Ref<T> ReferenceTo(Object& object)
    {
        return Ref<T>::FromObject(ObjectToScriptingObject(&object));
    }

    std::string m_Folder;
    // The output file of the current run; Start sets it and Finish reads it.
    std::string m_Path;
    int m_Runs = 0;
    std::unique_ptr<AudioManager> m_Manager;
    // Destroyed by TearDown. A test that destroys one of these itself must also take it off the
    // list.
    std::vector<GameObject*> m_GameObjects;
    // Clips and mixer groups, destroyed by TearDown after the game objects. The size also numbers
    // the clip files.
    std::vector<Object*> m_Objects;
};
} // namespace

// Every call reaches the engine source through the twin: what a setter stores, the native side
// reads, and the getter gives back, with the source's clamps.
TEST_F(AudioScriptApiSourceTest, EveryPropertyReachesTheSource)
{
    // One second of sound, kept aside at first: the source starts without a clip, so that
    // assigning one can be tested below.
    AudioClip& clip = MakeClip(kRate, 0.25);
    AudioSource& source = MakeSource(nullptr);
    Ref<Twin> twin = TwinOf(source);

    // Holds member pointers for both sides. Reading the native value as well as the script getter
    // catches a setter and getter that agree with each other but reach the wrong field.
    struct FloatCase
    {
        const char* name;
        void (Twin::*set)(float);
        float (Twin::*get)();
        float (AudioSource::*native)() const;
        float value;
        float expected;
    };
    // The order matters for the distances: the last minimum, -2, is raised to 0, so the maximum of
    // 40 that follows is not affected by it.
    const FloatCase floats[] = {
        {"volume", &Twin::set_volume, &Twin::get_volume, &AudioSource::GetVolume, 0.5f, 0.5f},
        {"volume clamped", &Twin::set_volume, &Twin::get_volume, &AudioSource::GetVolume, 3.0f, 1.0f},
        {"pitch", &Twin::set_pitch, &Twin::get_pitch, &AudioSource::GetPitch, 1.5f, 1.5f},
        {"panStereo", &Twin::set_panStereo, &Twin::get_panStereo, &AudioSource::GetPanStereo, -0.25f, -0.25f},
        {"panStereo clamped", &Twin::set_panStereo, &Twin::get_panStereo, &AudioSource::GetPanStereo, -4.0f, -1.0f},
        {"spatialBlend", &Twin::set_spatialBlend, &Twin::get_spatialBlend, &AudioSource::GetSpatialBlend, 0.75f, 0.75f},
        {"reverbZoneMix", &Twin::set_reverbZoneMix, &Twin::get_reverbZoneMix, &AudioSource::GetReverbZoneMix, 0.5f,
         0.5f},
        {"dopplerLevel", &Twin::set_dopplerLevel, &Twin::get_dopplerLevel, &AudioSource::GetDopplerLevel, 2.0f, 2.0f},
        {"spread", &Twin::set_spread, &Twin::get_spread, &AudioSource::GetSpread, 90.0f, 90.0f},
        {"minDistance", &Twin::set_minDistance, &Twin::get_minDistance, &AudioSource::GetMinDistance, 3.0f, 3.0f},
        {"minDistance at least 0", &Twin::set_minDistance, &Twin::get_minDistance, &AudioSource::GetMinDistance, -2.0f,
         0.0f},
        {"maxDistance", &Twin::set_maxDistance, &Twin::get_maxDistance, &AudioSource::GetMaxDistance, 40.0f, 40.0f},
    };
    for (const FloatCase& c : floats)
    {
        SCOPED_TRACE(c.name);
        ((*twin).*c.set)(c.value);
        EXPECT_EQ((source.*c.native)(), c.expected);
        EXPECT_EQ(((*twin).*c.get)(), c.expected);
    }
    // The minimum goes up first, so a maximum of 5 falls below it and is raised to 10.
    twin->set_minDistance(10.0f);
    twin->set_maxDistance(5.0f);
    EXPECT_EQ(twin->get_maxDistance(), 10.0f) << "at least the minimum distance";

    struct BoolCase
    {
        const char* name;
        void (Twin::*set)(bool);
        bool (Twin::*get)();
        bool (AudioSource::*native)() const;
    };
    const BoolCase bools[] = {
        {"loop", &Twin::set_loop, &Twin::get_loop, &AudioSource::GetLoop},
        {"ignoreListenerVolume", &Twin::set_ignoreListenerVolume, &Twin::get_ignoreListenerVolume,
         &AudioSource::GetIgnoreListenerVolume},
        {"ignoreListenerPause", &Twin::set_ignoreListenerPause, &Twin::get_ignoreListenerPause,
         &AudioSource::GetIgnoreListenerPause},
        {"bypassEffects", &Twin::set_bypassEffects, &Twin::get_bypassEffects, &AudioSource::GetBypassEffects},
        {"bypassListenerEffects", &Twin::set_bypassListenerEffects, &Twin::get_bypassListenerEffects,
         &AudioSource::GetBypassListenerEffects},
        {"bypassReverbZones", &Twin::set_bypassReverbZones, &Twin::get_bypassReverbZones,
         &AudioSource::GetBypassReverbZones},
    };
    for (const BoolCase& c : bools)
    {
        SCOPED_TRACE(c.name);
        // Both values are set in turn, so a property that ignores its setter fails on one of them
        // whatever its default is.
        for (const bool value : {true, false})
        {
            ((*twin).*c.set)(value);
            EXPECT_EQ((source.*c.native)(), value);
            EXPECT_EQ(((*twin).*c.get)(), value);
        }
    }
    // Checked on the native side only, unlike the flags in the table. Ending on false keeps the
    // source from being left set to play on awake.
    twin->set_playOnAwake(true);
    EXPECT_TRUE(source.GetPlayOnAwake());
    twin->set_playOnAwake(false);
    EXPECT_FALSE(source.GetPlayOnAwake());

    twin->set_priority(40);
    EXPECT_EQ(twin->get_priority(), 40);
    twin->set_priority(900);
    // 256 is the top of the range, so 900 is cut back to it.
    EXPECT_EQ(source.GetPriority(), 256);
    // The enumerations are stored as they come, a value of no member included.
    twin->set_rolloffMode(MirelEngine::AudioRolloffMode::Custom);
    EXPECT_EQ(source.GetRolloffMode(), 2);
    EXPECT_EQ(twin->get_rolloffMode(), MirelEngine::AudioRolloffMode::Custom);
    twin->set_rolloffMode(MirelEngine::AudioRolloffMode(7));
    // 7 names no member, yet it is neither clamped nor refused.
    EXPECT_EQ(source.GetRolloffMode(), 7);
    twin->set_velocityUpdateMode(MirelEngine::AudioVelocityUpdateMode::Dynamic);
    EXPECT_EQ(source.GetVelocityUpdateMode(), AudioSource::kVelocityUpdateDynamic);
    EXPECT_EQ(twin->get_velocityUpdateMode(), MirelEngine::AudioVelocityUpdateMode::Dynamic);

    // Object references go by instance id; null clears them.
    const Ref<MirelEngine::AudioClip> clipRef = ReferenceTo<MirelEngine::AudioClip>(clip);
    twin->set_clip(clipRef);
    EXPECT_EQ(source.GetAudioClip().GetInstanceID(), clip.GetInstanceID());
    // Compares object identity: the getter must return the very twin that was assigned, not a
    // second wrapper for the same clip.
    EXPECT_EQ(twin->get_clip().GetObject(), clipRef.GetObject());
    auto* group = static_cast<AudioMixerGroup*>(
        ProduceObject(AudioMixerGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(group, nullptr);
    m_Objects.push_back(group);
    const Ref<MirelEngine::AudioMixerGroup> groupRef = ReferenceTo<MirelEngine::AudioMixerGroup>(*group);
    twin->set_outputAudioMixerGroup(groupRef);
    EXPECT_EQ(source.GetOutputAudioMixerGroup().GetInstanceID(), group->GetInstanceID());
    EXPECT_EQ(twin->get_outputAudioMixerGroup().GetObject(), groupRef.GetObject());
    twin->set_outputAudioMixerGroup(nullptr);
    // Instance id 0 stands for no object, and the getter turns it back into a null reference.
    EXPECT_EQ(source.GetOutputAudioMixerGroup().GetInstanceID(), 0);
    EXPECT_EQ(twin->get_outputAudioMixerGroup().GetObject(), nullptr);
    // Another kind of object is no clip.
    twin->set_clip(Ref<MirelEngine::AudioClip>::FromObject(groupRef.GetObject()));
    // The clip assigned earlier was still in place, so id 0 shows that the wrong kind of object
    // cleared it and was not merely ignored.
    EXPECT_EQ(source.GetAudioClip().GetInstanceID(), 0);
    EXPECT_EQ(twin->get_clip().GetObject(), nullptr);

    // Time counts the clip's samples.
    twin->set_clip(clipRef);
    // The clip had to be assigned again because the step above cleared it. Half a second is
    // exactly sample 24000 at 48 kHz, so the time comes back without rounding.
    twin->set_time(0.5f);
    EXPECT_EQ(twin->get_time(), 0.5f);
    EXPECT_EQ(source.GetTime(), 0.5f);
}

// A refused pitch raises nothing: it logs one warning and leaves the stored value alone.
TEST_F(AudioScriptApiSourceTest, PitchThatIsNotAFiniteNumberIsRefusedWithAWarning)
{
    AudioSource& source = MakeSource(nullptr);
    Ref<Twin> twin = TwinOf(source);
    // Differs from the default pitch of 1, so a refused value that reset the pitch would be
    // noticed.
    twin->set_pitch(0.75f);
    struct Case
    {
        float value;
        const char* warning;
    };
    // Both infinities share one message, while NaN has its own.
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of one does not include warnings from the case
        // before.
        LogCapture log;
        EXPECT_EQ(Raised([&] { twin->set_pitch(c.value); }).first, "<nothing raised>");
        EXPECT_EQ(Occurrences(log.Text(), c.warning), 1u) << log.Text();
        EXPECT_EQ(source.GetPitch(), 0.75f);
    }
}

// The play calls, Stop, Pause, one-shots and the mix's samples, through the twin.
TEST_F(AudioScriptApiSourceTest, ThePlayCallsDriveTheSource)
{
    AudioClip& clip = MakeClip(kRate, 0.25);
    AudioSource& source = MakeSource(&clip);
    Ref<Twin> twin = TwinOf(source);

    EXPECT_FALSE(twin->get_isPlaying());
    twin->AudioSourcePlay();
    EXPECT_TRUE(twin->get_isPlaying());
    // The play is only noted on the source at this point, although the script already sees it as
    // playing. A delay of 0 means at once.
    EXPECT_TRUE(source.IsScheduled());
    EXPECT_EQ(source.GetScheduledDelay(), 0.0);
    m_Manager->Update();
    // Two blocks are rendered so that Pause meets a source whose playback has really begun.
    Render(2);
    twin->Pause();
    EXPECT_TRUE(source.GetPausedFlag());
    // A paused source does not count as playing, even though it has not been stopped.
    EXPECT_FALSE(twin->get_isPlaying());
    twin->Stop();
    EXPECT_FALSE(twin->get_isPlaying());

    // The delays each play hands the source: relative ones negative, DSP times positive.
    struct Case
    {
        const char* name;
        std::function<void(Twin&)> play;
        double delay;
    };
    // The sign carries the meaning, so negative input must become 0. PlayDelayed(-1) merely
    // negated would read as DSP time 1, and PlayScheduled(-3) passed on as it is would read as a
    // wait of 3 seconds. Play(4800) becomes 4800 / 48000 = 0.1 seconds, stored as -0.1.
    const Case cases[] = {
        {"PlayDelayed 1.5", [](Twin& t) { t.PlayDelayed(1.5f); }, -1.5},
        {"PlayDelayed -1 plays now", [](Twin& t) { t.PlayDelayed(-1.0f); }, 0.0},
        {"PlayScheduled 2.25", [](Twin& t) { t.PlayScheduled(2.25); }, 2.25},
        {"PlayScheduled 0 plays now", [](Twin& t) { t.PlayScheduled(0.0); }, 0.0},
        {"PlayScheduled -3 plays now", [](Twin& t) { t.PlayScheduled(-3.0); }, 0.0},
        {"Play 0", [](Twin& t) { t.Play(0); }, 0.0},
        {"Play 4800 samples of the 48 kHz output", [](Twin& t) { t.Play(4800); }, -0.1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stop clears what the previous case left, so the schedule checked below comes from this
        // case's call.
        twin->Stop();
        c.play(*twin);
        EXPECT_TRUE(source.IsScheduled());
        // Read before Update, while the delay is still waiting on the source.
        EXPECT_DOUBLE_EQ(source.GetScheduledDelay(), c.delay);
        m_Manager->Update();
    }

    twin->Stop();
    twin->PlayScheduled(1.0);
    // The play is handed over first, so the new start time is applied to a play already under way
    // and not to a waiting one.
    m_Manager->Update();
    twin->SetScheduledStartTime(0.5);
    EXPECT_TRUE(source.HasScheduledStart());
    twin->Stop();

    // One-shots: a missing clip plays nothing and raises nothing.
    twin->PlayOneShot(ReferenceTo<MirelEngine::AudioClip>(clip), 0.5f);
    EXPECT_EQ(source.GetOneShotCount(), 1u);
    twin->PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(source.GetOneShotCount(), 1u);
    twin->Stop();
    // Stop ends one-shots too, not only the source's own clip.
    EXPECT_EQ(source.GetOneShotCount(), 0u);

    // The mix's samples and spectrum fill the whole array: zeros on a source that never played,
    // the clip's level once it plays.
    AudioSource& silent = MakeSource(&clip);
    Ref<Twin> silentTwin = TwinOf(silent);
    Ref<SR::ManagedArray<float>> samples = SR::ManagedArray<float>::New(256);
    // 7 is a marker: an element the call does not write keeps it and fails the check for zero.
    for (float& sample : *samples)
        sample = 7.0f;
    silentTwin->GetOutputData(samples, 0);
    for (const float sample : *samples)
        EXPECT_EQ(sample, 0.0f);
    // The first call left zeros behind, so the marker is written again before the spectrum is
    // tested.
    for (float& sample : *samples)
        sample = 7.0f;
    silentTwin->GetSpectrumData(samples, 0, MirelEngine::FFTWindow::Hanning);
    for (const float sample : *samples)
        EXPECT_EQ(sample, 0.0f);

    twin->Play();
    m_Manager->Update();
    // The group keeps its mix from the first query on.
    twin->GetOutputData(samples, 0);
    // The earlier query has to come before this rendering, because the mix is only kept once it
    // has been asked for. These two blocks supply what the next query reads.
    Render(2);
    twin->GetOutputData(samples, 0);
    // Looks at the array as it is when called, so the same check serves the samples and then the
    // spectrum.
    const auto sounds = [&] {
        for (const float sample : *samples)
            if (sample != 0.0f)
                return true;
        return false;
    };
    EXPECT_TRUE(sounds());
    // A constant signal has its energy at zero frequency, so the check asks for one non-zero value
    // and not for a filled spectrum.
    twin->GetSpectrumData(samples, 0, MirelEngine::FFTWindow::Rectangular);
    EXPECT_TRUE(sounds());
    EXPECT_EQ(Raised([&] { twin->GetOutputData(nullptr, 0); }).first, "NullReferenceException");
}

// Every call on a twin whose source was destroyed, or on a null source, raises
// NullReferenceException and leaves every other source as it was.
TEST_F(AudioScriptApiSourceTest, ANullOrDestroyedSourceRaisesAndChangesNothing)
{
    AudioClip& clip = MakeClip(kRate, 0.25);
    // Shares its clip with the source about to be destroyed, and is made first so that the other
    // one is last in the list.
    AudioSource& bystander = MakeSource(&clip);
    Ref<Twin> bystanderTwin = TwinOf(bystander);
    AudioSource& doomed = MakeSource(&clip);
    // The twin has to be fetched while the source still exists; the reference then outlives it.
    Ref<Twin> destroyed = TwinOf(doomed);
    DestroyObjectHighLevel(m_GameObjects.back());
    // Taken off the list so that TearDown does not destroy the same game object again.
    m_GameObjects.pop_back();
    // Confirms the state under test: the twin is still there, but its native pointer is gone.
    ASSERT_EQ(ScriptingObjectGetNativePointer(destroyed.GetObject()), nullptr);
    // A real clip is needed for the one-shot case, since a missing clip returns quietly and would
    // hide the check of the source.
    const Ref<MirelEngine::AudioClip> clipRef = ReferenceTo<MirelEngine::AudioClip>(clip);
    Ref<SR::ManagedArray<float>> samples = SR::ManagedArray<float>::New(16);

    struct Case
    {
        const char* name;
        std::function<void(Twin&)> call;
    };
    // The setters use values that differ from a new source's defaults, such as volume 0.5, pitch 2
    // and priority 3, so a write that went to the bystander would show in the checks at the end.
    const Case cases[] = {
        {"get_volume", [](Twin& t) { t.get_volume(); }},
        {"set_volume", [](Twin& t) { t.set_volume(0.5f); }},
        {"get_pitch", [](Twin& t) { t.get_pitch(); }},
        {"set_pitch", [](Twin& t) { t.set_pitch(2.0f); }},
        {"get_time", [](Twin& t) { t.get_time(); }},
        {"set_time", [](Twin& t) { t.set_time(0.25f); }},
        {"get_clip", [](Twin& t) { t.get_clip(); }},
        {"set_clip", [&](Twin& t) { t.set_clip(clipRef); }},
        {"get_outputAudioMixerGroup", [](Twin& t) { t.get_outputAudioMixerGroup(); }},
        {"set_outputAudioMixerGroup", [](Twin& t) { t.set_outputAudioMixerGroup(nullptr); }},
        {"get_loop", [](Twin& t) { t.get_loop(); }},
        {"set_loop", [](Twin& t) { t.set_loop(true); }},
        {"get_ignoreListenerVolume", [](Twin& t) { t.get_ignoreListenerVolume(); }},
        {"set_ignoreListenerVolume", [](Twin& t) { t.set_ignoreListenerVolume(true); }},
        {"set_playOnAwake", [](Twin& t) { t.set_playOnAwake(true); }},
        {"get_ignoreListenerPause", [](Twin& t) { t.get_ignoreListenerPause(); }},
        {"set_ignoreListenerPause", [](Twin& t) { t.set_ignoreListenerPause(true); }},
        {"get_velocityUpdateMode", [](Twin& t) { t.get_velocityUpdateMode(); }},
        {"set_velocityUpdateMode",
         [](Twin& t) { t.set_velocityUpdateMode(MirelEngine::AudioVelocityUpdateMode::Fixed); }},
        {"get_panStereo", [](Twin& t) { t.get_panStereo(); }},
        {"set_panStereo", [](Twin& t) { t.set_panStereo(0.5f); }},
        {"get_spatialBlend", [](Twin& t) { t.get_spatialBlend(); }},
        {"set_spatialBlend", [](Twin& t) { t.set_spatialBlend(0.5f); }},
        {"get_reverbZoneMix", [](Twin& t) { t.get_reverbZoneMix(); }},
        {"set_reverbZoneMix", [](Twin& t) { t.set_reverbZoneMix(0.5f); }},
        {"get_bypassEffects", [](Twin& t) { t.get_bypassEffects(); }},
        {"set_bypassEffects", [](Twin& t) { t.set_bypassEffects(true); }},
        {"get_bypassListenerEffects", [](Twin& t) { t.get_bypassListenerEffects(); }},
        {"set_bypassListenerEffects", [](Twin& t) { t.set_bypassListenerEffects(true); }},
        {"get_bypassReverbZones", [](Twin& t) { t.get_bypassReverbZones(); }},
        {"set_bypassReverbZones", [](Twin& t) { t.set_bypassReverbZones(true); }},
        {"get_dopplerLevel", [](Twin& t) { t.get_dopplerLevel(); }},
        {"set_dopplerLevel", [](Twin& t) { t.set_dopplerLevel(2.0f); }},
        {"get_spread", [](Twin& t) { t.get_spread(); }},
        {"set_spread", [](Twin& t) { t.set_spread(90.0f); }},
        {"get_priority", [](Twin& t) { t.get_priority(); }},
        {"set_priority", [](Twin& t) { t.set_priority(3); }},
        {"get_minDistance", [](Twin& t) { t.get_minDistance(); }},
        {"set_minDistance", [](Twin& t) { t.set_minDistance(2.0f); }},
        {"get_maxDistance", [](Twin& t) { t.get_maxDistance(); }},
        {"set_maxDistance", [](Twin& t) { t.set_maxDistance(20.0f); }},
        {"get_rolloffMode", [](Twin& t) { t.get_rolloffMode(); }},
        {"set_rolloffMode", [](Twin& t) { t.set_rolloffMode(MirelEngine::AudioRolloffMode::Linear); }},
        {"Play", [](Twin& t) { t.Play(0); }},
        {"Play with a delay", [](Twin& t) { t.Play(44100); }},
        {"PlayDelayed", [](Twin& t) { t.PlayDelayed(1.0f); }},
        {"PlayScheduled", [](Twin& t) { t.PlayScheduled(1.0); }},
        {"SetScheduledStartTime", [](Twin& t) { t.SetScheduledStartTime(1.0); }},
        {"Stop", [](Twin& t) { t.Stop(); }},
        {"Pause", [](Twin& t) { t.Pause(); }},
        {"get_isPlaying", [](Twin& t) { t.get_isPlaying(); }},
        {"PlayOneShot", [&](Twin& t) { t.PlayOneShot(clipRef, 1.0f); }},
        {"GetOutputDataHelper", [&](Twin& t) { t.GetOutputData(samples, 0); }},
        {"GetSpectrumDataHelper", [&](Twin& t) { t.GetSpectrumData(samples, 0, MirelEngine::FFTWindow::Blackman); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised([&] { c.call(*destroyed); }).first, "NullReferenceException");
        const Ref<Twin> null;
        // The null reference is dereferenced inside the lambda, so an exception raised by that
        // step is caught just like one raised by the call.
        EXPECT_EQ(Raised([&] { c.call(*null); }).first, "NullReferenceException");
    }
    // The bound calls themselves refuse a null receiver before they look at anything.
    EXPECT_EQ(Raised([] { Twin::s_Play(nullptr, 0); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([] { Twin::s_GetVolume(nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([] { Twin::s_Pause(nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([] { Twin::s_Play(nullptr, 44100); }).first, "NullReferenceException");
    // The pitch is examined before the receiver, so NaN is dropped without an exception even
    // though the source is null.
    EXPECT_EQ(Raised([] { Twin::s_SetPitch(nullptr, std::numeric_limits<float>::quiet_NaN()); }).first,
              "<nothing raised>");
    // The clip is examined first here as well: with none to play, the call returns before it needs
    // a source.
    EXPECT_EQ(Raised([] { Twin::s_PlayOneShot(nullptr, nullptr, 1.0f); }).first, "<nothing raised>");

    // Neither a missing clip nor an unusable pitch raises, whatever the source.
    EXPECT_EQ(Raised([&] { destroyed->PlayOneShot(nullptr, 1.0f); }).first, "<nothing raised>");
    EXPECT_EQ(Raised([&] { destroyed->set_pitch(std::numeric_limits<float>::infinity()); }).first, "<nothing raised>");

    // These are the values of a source nobody has touched; none of the calls above may have
    // changed them.
    EXPECT_EQ(bystander.GetVolume(), 1.0f);
    EXPECT_EQ(bystander.GetPitch(), 1.0f);
    EXPECT_FALSE(bystander.GetLoop());
    EXPECT_EQ(bystander.GetPriority(), 128);
    EXPECT_FALSE(bystander.IsScheduled());
    EXPECT_FALSE(bystanderTwin->get_isPlaying());
    EXPECT_EQ(bystander.GetOneShotCount(), 0u);
}

// A delay in samples counts samples of the output that plays it: Play(44100) on the 48 kHz output
// starts 44100 frames after the clock at the next update, with one warning that PlayDelayed is
// the way; a play at once warns of nothing.
TEST_F(AudioScriptApiSourceTest, APlayDelayInSamplesCountsOutputSamples)
{
    // The start is the output frame where sound must begin, counted from the start of the file.
    struct Case
    {
        const char* name;
        std::function<void(Twin&)> play;
        size_t start;
        size_t warnings;
    };
    // Two blocks are rendered before each play, so the clock stands at 2048. Play(44100) must
    // start at 2048 + 44100 = 46148, and PlayDelayed(0.5) at 2048 + 24000 = 26048. Of these calls,
    // only Play with a delay brings the warning.
    const Case cases[] = {
        {"Play 44100", [](Twin& t) { t.Play(44100); }, 2 * kBlock + 44100, 1},
        {"Play 0", [](Twin& t) { t.Play(0); }, 2 * kBlock, 0},
        {"PlayDelayed -1", [](Twin& t) { t.PlayDelayed(-1.0f); }, 2 * kBlock, 0},
        {"PlayDelayed 0.5", [](Twin& t) { t.PlayDelayed(0.5f); }, 2 * kBlock + 24000, 0},
        {"PlayScheduled 0", [](Twin& t) { t.PlayScheduled(0.0); }, 2 * kBlock, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh system and file, so its clock starts at 0 and frames in the file
        // match the clock. The first pass closes the run that SetUp began.
        Finish();
        Start();
        int rate = 0;
        ASSERT_EQ(m_Manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                  Kit::kOk);
        // The expected frames hold only at this rate, so another rate ends the test here instead
        // of giving misleading start frames.
        ASSERT_EQ(rate, kRate);
        AudioSource& source = MakeSource(&MakeClip(kRate, 0.25));
        Ref<Twin> twin = TwinOf(source);
        // Moves the clock off zero, so that a delay counted from now gives a different frame from
        // one counted from the beginning.
        Render(2);
        LogCapture log;
        c.play(*twin);
        // The schedule is acted on here, and no block is rendered between the play call and this
        // update, so the clock still reads 2048.
        m_Manager->Update();
        // Brings the file to 62 * 1024 = 63488 frames, well past the latest expected start at
        // 46148.
        Render(60);
        EXPECT_EQ(Occurrences(log.Text(), kDelayWarning), c.warnings) << log.Text();
        // The file is complete only after this call. TearDown's own Finish then finds no manager
        // after the last case.
        const Written written = Finish();
        ASSERT_EQ(written.frames, 62 * kBlock);
        // The clip holds a constant 0.25 from its first sample, so the first non-zero frame is the
        // start itself and not a later point in a fade or a quiet opening.
        EXPECT_EQ(written.firstSounding, c.start);
    }
}
} // namespace audio_source_tests
