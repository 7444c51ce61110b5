/*
 * Tests audio clips from their settings to a playing channel: the mode derived from the settings,
 * the stored form, loading through the persistent manager, and clips fed by a web download. The
 * loading fixture writes clips to a serialized file, lets the persistent manager create them, and
 * follows the sound from the clip to the sound manager and on to a channel. Download tests treat a
 * WWW stream as a file through open, read, seek and close callbacks. The audio manager slot, the
 * persistent manager, the output choice and the data roots are process-wide, so the fixture sets
 * them up in order and puts them back.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DownloadFileCallbacks.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs during static initialization, so the environment is registered before the tests start. The
// test framework owns the object; the pointer exists just to have something to initialize.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

namespace Kit = Mirel::AudioKit;

// The mode is worked out from the settings and not stored, so each row gives one combination and
// the exact result expected for it.
TEST(AudioClipMode, FollowsTheEffectiveLoadTypeAndTheCompressionFormat)
{
    struct Case
    {
        int channels;
        // 0.3 and 0.6 seconds lie on either side of the limit for short streams; the limit itself
        // is not pinned. With six channels a 0.3 second stream still streams, so the exception
        // does not reach that far.
        float length;
        int loadType;
        int compression;
        bool tracker;
        bool background;
        // Compared whole. Background loading adds 0x10000 (0x152 becomes 0x10152) and a tracker
        // clip adds 0x4000 (0x252 becomes 0x4252). The tracker row that also asks for background
        // loading lacks 0x10000.
        Kit::Mode mode;
        // In these rows kInstancePerChannel goes with the streaming mode 0xD2 and with the tracker
        // clip of load type 1; the other rows share one sound.
        uint32_t flags;
    };
    const Case cases[] = {
        // Short stereo streams open as compressed samples; longer ones stream.
        {2, 0.3f, 2, 0, false, false, 0x252, 0},
        {2, 0.6f, 2, 0, false, false, 0xD2, SoundHandle::kInstancePerChannel},
        // Many channels in memory: a non-zero compression format streams.
        {6, 2.0f, 1, 1, false, false, 0xD2, SoundHandle::kInstancePerChannel},
        {6, 2.0f, 1, 0, false, false, 0x252, 0},
        {6, 0.3f, 2, 0, false, false, 0xD2, SoundHandle::kInstancePerChannel},
        // Hardware for formats 4, 5 and 8 only.
        {1, 1.0f, 0, 4, false, false, 0x132, 0},
        {1, 1.0f, 0, 5, false, false, 0x132, 0},
        {1, 1.0f, 0, 8, false, false, 0x132, 0},
        {1, 1.0f, 0, 7, false, false, 0x152, 0},
        {1, 1.0f, 0, 0, false, true, 0x10152, 0},
        // Tracker music: accurate time, never non-blocking; in memory it gets a sound per play.
        {2, 9.0f, 1, 0, true, true, 0x4252, SoundHandle::kInstancePerChannel},
        {2, 9.0f, 0, 0, true, false, 0x4152, 0},
        {2, 1.0f, 3, 0, false, false, 0x52, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.length << " s, load type " << c.loadType
                                        << ", format " << c.compression << (c.tracker ? ", tracker" : "")
                                        << (c.background ? ", background" : ""));
        AudioClip clip(kMemDefault);
        clip.SetFormat(c.channels, 44100, 16, c.length);
        clip.SetLoadSettings(c.loadType, c.compression, true, c.background);
        clip.SetTrackerFormat(c.tracker);
        // Starts after the settings are made, so just what the two getters log is searched.
        LogCapture log;
        EXPECT_EQ(clip.GetMode(), c.mode);
        EXPECT_EQ(clip.GetSoundManagerFlags(), c.flags);
        const bool warned = log.Text().find("At present background loading of tracked music files is not supported "
                                            "and will therefore block the system.") != std::string::npos;
        // Checked in both directions: the warning must also stay away when one of the two settings
        // is missing.
        EXPECT_EQ(warned, c.tracker && c.background);
    }
}

// Gives a value to each field of the stored form. ExpectSample repeats the values, so the two have
// to change together.
AudioClip& Sample(AudioClip& clip)
{
    clip.SetName("Chime");
    clip.SetFormat(2, 22050, 16, 1.25f);
    clip.SetLoadSettings(2, 3, false, true);
    clip.SetTrackerFormat(true);
    clip.SetSubsoundIndex(4);
    clip.SetLegacy3D(true);
    // Nothing in the stored-form test loads audio, so the named resource need not exist.
    StreamedResource resource;
    resource.m_Source = "sharedassets0.resource";
    resource.m_Offset = 96;
    resource.m_Size = 4000;
    clip.SetResource(resource);
    return clip;
}

void ExpectSample(const AudioClip& clip)
{
    EXPECT_STREQ(clip.GetName(), "Chime");
    EXPECT_EQ(clip.GetChannels(), 2);
    EXPECT_EQ(clip.GetFrequency(), 22050u);
    EXPECT_EQ(clip.GetBitsPerSample(), 16);
    // 1.25 is exact in binary, so plain equality holds after any number of round trips.
    EXPECT_EQ(clip.GetLength(), 1.25f);
    EXPECT_EQ(clip.GetLoadType(), 2);
    EXPECT_EQ(clip.GetCompressionFormat(), 3);
    EXPECT_FALSE(clip.GetPreloadAudioData());
    EXPECT_TRUE(clip.GetLoadInBackground());
    EXPECT_TRUE(clip.IsTrackerFormat());
    EXPECT_EQ(clip.GetSubsoundIndex(), 4);
    EXPECT_TRUE(clip.GetLegacy3D());
    EXPECT_EQ(clip.GetResource().m_Source, core::string("sharedassets0.resource"));
    EXPECT_EQ(clip.GetResource().m_Offset, 96u);
    EXPECT_EQ(clip.GetResource().m_Size, 4000u);
}

TEST(AudioClipStoredForm, FieldsInOrderInEveryReadKind)
{
    AudioClip clip(kMemDefault);
    Sample(clip);
    // Pins names, types and order. Native reads go by position, so moving a field would shift
    // whatever follows it; m_CompressionFormat comes last, after the resource.
    EXPECT_EQ(Dump(ObjectTransferTesting::BuildTree(clip, sizeof(AudioClip))),
              "AudioClip Base\n"
              "  string m_Name\n"
              "    Array Array\n"
              "      int size\n"
              "      char data\n"
              "  int m_LoadType\n"
              "  int m_Channels\n"
              "  int m_Frequency\n"
              "  int m_BitsPerSample\n"
              "  float m_Length\n"
              "  bool m_IsTrackerFormat\n"
              "  int m_SubsoundIndex\n"
              "  bool m_PreloadAudioData\n"
              "  bool m_LoadInBackground\n"
              "  bool m_Legacy3D\n"
              "  StreamedResource m_Resource\n"
              "    string m_Source\n"
              "      Array Array\n"
              "        int size\n"
              "        char data\n"
              "    UInt64 m_Offset\n"
              "    UInt64 m_Size\n"
              "  int m_CompressionFormat\n");
    // Native, converting through the stored tree, and through files in both byte orders (the
    // big-endian one is read swapped).
    for (bool converting : {false, true})
    {
        AudioClip copy(kMemDefault);
        // With `converting` the fields are matched through the stored tree; without it the bytes
        // are read straight in order.
        ObjectTransferTesting::Read(copy, clip, sizeof(AudioClip), converting);
        ExpectSample(copy);
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian file" : "little-endian file");
        AudioClip copy(kMemDefault);
        EXPECT_EQ(settings_test::ReadFile(settings_test::WriteFile(clip, bigEndian), copy).result,
                  ReadObjectResult::kRead);
        ExpectSample(copy);
        // Writing the copy back gives as many bytes as the original, so no field was dropped or
        // added on the way.
        EXPECT_EQ(ObjectTransferTesting::Write(copy).size(), ObjectTransferTesting::Write(clip).size());
    }
    // The base class stores its name alone.
    SampleClip base(kMemDefault);
    EXPECT_EQ(Dump(ObjectTransferTesting::BuildTree(base, sizeof(SampleClip))),
              "SampleClip Base\n  string m_Name\n    Array Array\n      int size\n      char data\n");
    // Stored files refer to classes by number, so both the number of this class and the chain 83,
    // 271, 130 have to hold.
    const ClassRecord* record = FindClassRecord(83);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "AudioClip");
    EXPECT_EQ(GetSuperClassId(83), 271);
    EXPECT_EQ(GetSuperClassId(271), 130);
}

// A running audio manager in its slot, a persistent manager, and a folder holding a clip file and
// its resource, a WAV file of the given sound.
class AudioClipLoadingTest : public testing::Test
{
protected:
    // A logical name. WriteClips maps it to the real file in the temporary folder, and instance
    // IDs are looked up under this name.
    static constexpr const char* kAssets = "clips.assets";

    void SetUp() override
    {
        char pattern[] = "/tmp/audioclips-XXXXXX";
        const char* made = mkdtemp(pattern);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        // Roots and output choice come before InitializeAfterLoad, which brings the audio system
        // up with them.
        SetAudioDataRoots({m_Folder});
        // An output without a device, so the tests also run on machines that have no sound
        // hardware.
        SetAudioOutputChoice(Kit::kOutputTypeNoSoundNRT, nullptr);
        CreatePersistentManager();
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        // The slot holds a plain pointer while m_Manager keeps ownership, so TearDown has to clear
        // the slot before it resets the manager.
        SetGlobalManager(kManagerAudioManager, m_Manager.get());
        // 4800 mono samples at 48000 Hz last 0.1 seconds, the format and length the clips below
        // are given.
        m_Wav = AudioKitTest::MakeWav(1, 48000, 16, false, std::vector<double>(4800, 0.25));
        m_WavPath = m_Folder + "/clips.resource";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a clip reads it.
        std::ofstream(m_WavPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_Wav.data()), std::streamsize(m_Wav.size()));
    }
    void TearDown() override
    {
        // Clips go first, while the audio manager that holds their sounds is still there to
        // release them.
        for (Object* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        CleanupPersistentManager();
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        SetAudioDataRoots({});
        // With an error code the removal does not throw, so a leftover file cannot break the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // The clips as the content builder stores them: the whole WAV file as each one's resource.
    void WriteClips(const std::vector<std::pair<int, bool>>& loadTypeAndPreload)
    {
        SerializedFileWriter writer{SerializedFileWriteSettings()};
        // Path IDs start at 1 and follow the order of the pairs, so pair 0 is path ID 1 and
        // m_Ids[0].
        int64_t pathID = 1;
        for (const auto& [loadType, preload] : loadTypeAndPreload)
        {
            AudioClip clip(kMemDefault);
            clip.SetFormat(1, 48000, 16, 0.1f);
            clip.SetLoadSettings(loadType, 0, preload, false);
            StreamedResource resource;
            resource.m_Source = m_WavPath.c_str();
            resource.m_Size = m_Wav.size();
            clip.SetResource(resource);
            EXPECT_TRUE(writer.AddObject(pathID++, clip));
        }
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        const std::string path = m_Folder + "/" + kAssets;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // From here the logical name leads to the written file; the IDs below are asked for under
        // that name.
        GetPersistentManager().SetPathRemap(core::string(kAssets), core::string(path.c_str()));
        m_Ids.clear();
        for (int64_t id = 1; id < pathID; ++id)
            m_Ids.push_back(GetPersistentManager().InstanceIDForPathObject(core::string(kAssets), id));
    }
    AudioClip* Clip(size_t index)
    {
        // Loads the clip from the file if it is not in memory yet; tests that do not call
        // ReadObjectList depend on that.
        return static_cast<AudioClip*>(InstanceIDToObject(m_Ids[index], 0));
    }
    bool Plays(AudioClip& clip)
    {
        SoundChannel channel = clip.CreateChannel(false);
        // A clip without a usable sound gives no playing channel, which counts as not playing and
        // not as an error.
        if (!channel.IsValid() || channel->GetFMODChannel() == nullptr)
            return false;
        bool playing = false;
        EXPECT_EQ(channel->GetFMODChannel()->isPlaying(&playing), Kit::kOk);
        // The state has been read by now; stopping keeps the channel from running into the next
        // check.
        channel->Stop();
        return playing;
    }

    std::string m_Folder;
    std::string m_WavPath;
    std::vector<uint8_t> m_Wav;
    std::unique_ptr<AudioManager> m_Manager;
    std::vector<InstanceID> m_Ids;
    // Clips that TearDown has to destroy. A test adds each clip it has loaded from the file.
    std::vector<Object*> m_Clips;
};

TEST_F(AudioClipLoadingTest, APreloadedClipIsMadeOnTheLoadingThreadAndIntegratedOnTheMainThread)
{
    // Preloaded in memory, preloaded but streaming, and loaded on request.
    WriteClips({{0, true}, {2, true}, {0, false}});
    std::thread loader([this] {
        // Reading from another thread leaves the objects pending: they exist, but the main thread
        // has not taken them over.
        LoadProgress progress;
        GetPersistentManager().ReadObjectList(m_Ids.data(), m_Ids.size(), progress);
    });
    // Joined before the checks, so the clips are examined while no other thread touches them.
    loader.join();
    std::vector<AudioClip*> pending;
    for (InstanceID id : m_Ids)
        pending.push_back(static_cast<AudioClip*>(GetPersistentManager().FindLoadedPendingObject(id)));
    ASSERT_EQ(pending.size(), 3u);
    for (AudioClip* clip : pending)
        ASSERT_NE(clip, nullptr);
    // Only the preloaded, non-streaming clip has its sound, made on the loading thread and not yet
    // handed to the sound manager.
    EXPECT_TRUE(pending[0]->HasPendingSound());
    EXPECT_FALSE(pending[1]->HasPendingSound());
    EXPECT_FALSE(pending[2]->HasPendingSound());
    // The update would pick up a sound that had already been handed over; a count of 0 shows that
    // none was.
    m_Manager->GetSoundManager()->Update();
    EXPECT_EQ(m_Manager->GetSoundManager()->GetLoadedCount() + m_Manager->GetSoundManager()->GetLoadingCount(), 0u);

    // The step reserved for the main thread: the pending sound becomes the clip's own and reaches
    // the sound manager.
    GetPersistentManager().IntegrateAllPendingObjects();
    for (size_t i = 0; i < m_Ids.size(); ++i)
        m_Clips.push_back(Clip(i));
    EXPECT_FALSE(Clip(0)->HasPendingSound());
    EXPECT_EQ(Clip(0)->GetLoadState(), SoundHandle::kLoaded);
    // A streaming clip has no sound after loading, even with preload set; it gets one on request.
    EXPECT_EQ(Clip(1)->GetLoadState(), SoundHandle::kNoSound);
    EXPECT_EQ(Clip(2)->GetLoadState(), SoundHandle::kNoSound);
    m_Manager->GetSoundManager()->Update();
    EXPECT_EQ(m_Manager->GetSoundManager()->GetLoadedCount(), 1u);
    EXPECT_TRUE(Plays(*Clip(0)));
}

TEST_F(AudioClipLoadingTest, AfterTheSystemIsClosedAndSetUpAgainEveryClipReloadsAndPlays)
{
    WriteClips({{0, true}, {1, true}});
    for (size_t i = 0; i < m_Ids.size(); ++i)
        m_Clips.push_back(Clip(i));
    // Playing the clips first makes sure the shutdown below closes sounds that have been used.
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        ASSERT_EQ(Clip(i)->GetLoadState(), SoundHandle::kLoaded);
        EXPECT_TRUE(Plays(*Clip(i)));
    }

    // Sounds belong to the audio system and go with it, so the clips have to create theirs again
    // from the resource file.
    m_Manager->ShutdownReinitializeAndReload();
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Clip(i)->GetLoadState(), SoundHandle::kLoaded);
        // The reload must not put preloaded clips on the list that tracks clips loaded on request.
        EXPECT_FALSE(Clip(i)->GetModifiedClipNode().IsInList());
        EXPECT_TRUE(Plays(*Clip(i)));
    }

    // Closed alone, every clip has let its sound go.
    m_Manager->CloseFMOD();
    for (size_t i = 0; i < m_Ids.size(); ++i)
        EXPECT_FALSE(Clip(i)->GetSoundHandle().IsValid());
    // Brought back so that TearDown finishes with a running system, as in the other tests.
    m_Manager->InitFMOD();
}

TEST_F(AudioClipLoadingTest, OnlyAClipLoadedOnRequestUnloads)
{
    WriteClips({{1, true}, {2, false}, {0, false}});
    for (size_t i = 0; i < m_Ids.size(); ++i)
        m_Clips.push_back(Clip(i));
    LogCapture log;
    // The refusal has no side effect: the clip remains loaded, as the state check below confirms.
    EXPECT_FALSE(Clip(0)->UnloadAudioData());
    EXPECT_NE(log.Text().find("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."),
              std::string::npos);
    EXPECT_EQ(Clip(0)->GetLoadState(), SoundHandle::kLoaded);

    AudioClip& streamed = *Clip(1);
    EXPECT_EQ(streamed.GetLoadState(), SoundHandle::kNoSound);
    EXPECT_TRUE(streamed.LoadAudioData());
    // The data is already there, so a second request has nothing to start and returns false.
    EXPECT_FALSE(streamed.LoadAudioData());
    // The clip is on the list while data loaded on request is held, and leaves it when the data is
    // unloaded.
    EXPECT_TRUE(streamed.GetModifiedClipNode().IsInList());
    EXPECT_TRUE(Plays(streamed));
    EXPECT_TRUE(streamed.UnloadAudioData());
    EXPECT_FALSE(streamed.GetModifiedClipNode().IsInList());
    EXPECT_EQ(streamed.GetLoadState(), SoundHandle::kNoSound);

    // The whole log is compared, because unloading a clip that has no sound returns false without
    // any message, unlike the preloaded case.
    const std::string before = log.Text();
    EXPECT_FALSE(Clip(2)->UnloadAudioData());
    EXPECT_EQ(log.Text(), before);
}

// --- Clips from a web download ---

TEST(AudioClipDownload, URLExtensionsNameTheirSoundType)
{
    // Case does not matter, so .MP3 counts as mp3. Knowing a type is not the same as supporting
    // it: .ogg has type 14 but is unsupported. The dot in "h.com/song" belongs to the host, so
    // that address has no extension and gives 0.
    struct Case { const char* url; int type; bool supported; };
    const Case cases[] = {
        {"http://host/a/song.MP3", 13, true}, {"http://host/a.mp2", 13, true}, {"file:///x/y.wav", 20, true},
        {"http://host/b.ogg", 14, false},     {"http://h/t.it", 10, true},     {"http://h/t.xm", 21, true},
        {"http://h/t.s3m", 17, true},         {"http://h/t.mod", 12, true},    {"http://h.com/song", 0, false},
        {"http://h/t.flac", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(int(AudioClip::GetTypeFromURL(c.url)), c.type);
        EXPECT_EQ(AudioClip::IsSupportedURLType(c.url), c.supported);
    }
}

struct DownloadDeleter
{
    // A stream is given back through Release and not deleted directly.
    void operator()(WWW* stream) const { WWW::Release(stream); }
};
using Download = std::unique_ptr<WWW, DownloadDeleter>;

// Makes a download that is still under way, with `bytes` received out of `expected`; 0 for the
// latter means the total is unknown.
Download RunningDownload(size_t bytes, uint32_t expected)
{
    Download stream(MIREL_NEW(WWW, kMemWebRequest, 0, 0, 0, 0));
    // The audio's own cap is what is tested, not the request's.
    stream->SetMaximumDownloadSize(WWW::kMaxDownloadSize);
    const std::vector<uint8_t> data(bytes, 0x5A);
    // Feeds the data in directly, so no connection is involved.
    stream->ReportData(data.data(), uint32_t(data.size()), expected);
    return stream;
}

TEST(AudioClipDownload, OpenEstimatesTheSizeOnlyFromAKnownProgress)
{
    // Half of 2000 bytes in: 2000. No expected length yet: no progress, and no estimate (the share
    // of nothing must not be divided by).
    struct Case { size_t bytes; uint32_t expected; uint32_t size; };
    const Case cases[] = {{1000, 2000, 2000}, {1000, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Download stream = RunningDownload(c.bytes, c.expected);
        // A value that Open has to overwrite, so the expected 0 cannot come from an untouched
        // variable.
        uint32_t size = 12345;
        void* handle = nullptr;
        void* state = nullptr;
        // The callback's name parameter carries the stream pointer itself, not a text.
        ASSERT_EQ(DownloadFileOpen(reinterpret_cast<const char*>(stream.get()), &size, &handle, &state), Kit::kOk);
        EXPECT_EQ(size, c.size);
        uint8_t buffer[1500];
        uint32_t read = 0;
        // 1500 bytes are asked for and 1000 are there: the call delivers those and reports the end
        // of the file along with them.
        EXPECT_EQ(DownloadFileRead(handle, buffer, sizeof(buffer), &read, state), Kit::kErrFileEOF);
        EXPECT_EQ(read, 1000u);
        // One past the 1000 bytes received, so there is nothing to seek to.
        EXPECT_EQ(DownloadFileSeek(handle, 1001, state), Kit::kErrFileCouldNotSeek);
        EXPECT_EQ(DownloadFileClose(handle, state), Kit::kOk);
    }
    Download empty(MIREL_NEW(WWW, kMemWebRequest, 0, 0, 0, 0));
    uint32_t size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    // Before any data has arrived the answer is "not ready", distinct from a failure, so the
    // caller can try again later.
    EXPECT_EQ(DownloadFileOpen(reinterpret_cast<const char*>(empty.get()), &size, &handle, &state), Kit::kErrNotReady);
}

TEST(AudioClipDownload, ADownloadLargerThanTheCapIsRefusedWithAWarning)
{
    struct Case { size_t bytes; uint32_t expected; };
    // Too many bytes in, or a claimed whole beyond the cap.
    const Case cases[] = {{kMaxDecodedDownloadSize + 1, 0}, {4096, kMaxDecodedDownloadSize * 2}};
    for (const Case& c : cases)
    {
        Download stream = RunningDownload(c.bytes, c.expected);
        LogCapture log;
        uint32_t size = 0;
        void* handle = nullptr;
        void* state = nullptr;
        EXPECT_NE(DownloadFileOpen(reinterpret_cast<const char*>(stream.get()), &size, &handle, &state), Kit::kOk);
        // A refused open leaves no state behind, so there is nothing to close.
        EXPECT_EQ(state, nullptr);
        EXPECT_NE(log.Text().find("is larger than 16777216 bytes and is not decoded"), std::string::npos);
    }
    // Exactly at the cap is still accepted.
    Download within = RunningDownload(kMaxDecodedDownloadSize, 0);
    uint32_t size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    EXPECT_EQ(DownloadFileOpen(reinterpret_cast<const char*>(within.get()), &size, &handle, &state), Kit::kOk);
    EXPECT_EQ(DownloadFileClose(handle, state), Kit::kOk);
}

TEST_F(AudioClipLoadingTest, AClipFromACompleteDownloadPlaysAndUnknownTypesAreRefused)
{
    // A finished file download of a WAV file.
    const std::string wavPath = m_Folder + "/chime.wav";
    // The copy gets a .wav extension, because the type is to be found from the URL.
    std::filesystem::copy_file(m_WavPath, wavPath);
    Download stream(WWW::Create(("file://" + wavPath).c_str(), nullptr, 0));
    // Waits for at most 500 times 2 ms, about a second, so a stuck download fails the test instead
    // of hanging it.
    for (int i = 0; i < 500 && !stream->IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(stream->IsDownloadComplete());
    EXPECT_EQ(stream->GetProgress(), 1.0f);

    AudioClip clip(kMemDefault);
    clip.SetFormat(1, 48000, 16, 0.1f);
    // With an unknown type InitStream goes by the URL's extension, which the next check shows as
    // WAV.
    ASSERT_TRUE(clip.InitStream(stream.get(), false, false, Kit::kSoundTypeUnknown));
    EXPECT_EQ(clip.GetLegacyData()->type, Kit::kSoundTypeWav);
    // The link goes both ways: the clip uses the stream, and the stream knows its clip.
    EXPECT_EQ(stream->GetAudioClip(), &clip);
    EXPECT_EQ(clip.GetSoundHandle()->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_NEAR(clip.GetLength(), 0.1f, 1e-3f);
    EXPECT_TRUE(Plays(clip));
    // Must break the link from the stream's side, or the stream would keep pointing at a clip that
    // is gone.
    clip.CleanupBeforeDestroy();
    EXPECT_EQ(stream->GetAudioClip(), nullptr);

    // `error` is searched for as a part of the log. The tracker row asks for streaming, since its
    // extension is supported otherwise.
    struct Case { const char* url; Kit::SoundType type; bool streamed; const char* error; };
    const Case cases[] = {
        {"http://h.com/song", Kit::kSoundTypeUnknown, false,
         "Unable to determine the audio type from the URL (http://h.com/song) . Please specify the type."},
        {"http://h/t.xm", Kit::kSoundTypeUnknown, true,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play."},
        {"http://h/t.OGG", Kit::kSoundTypeUnknown, false, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // The refusals follow from the URL and the arguments, so nothing has to arrive from these
        // hosts.
        Download refused(WWW::Create(c.url, nullptr, 0));
        AudioClip other(kMemDefault);
        LogCapture log;
        EXPECT_FALSE(other.InitStream(refused.get(), c.streamed, false, c.type));
        EXPECT_NE(log.Text().find(c.error), std::string::npos);
        // A refused clip keeps no download data and stays an ordinary clip.
        EXPECT_FALSE(other.IsLegacy());
    }
}

} // namespace
