/*
 * Checks the audio manager from its stored settings to the samples it renders. Settings are turned
 * into bytes by hand, read through a transfer, clamped and then used to build the sound system,
 * and Load runs those steps in that order. The base fixture picks an output that advances only
 * when a test renders blocks, so clocks and start positions can be compared exactly. Callback
 * hooks record into file-level variables, and TearDown undoes the process-wide choices. A derived
 * fixture also puts the manager into its global slot and gives sources real channels, for the
 * tests of scheduling, listeners and pauses.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioEffectPluginHost.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioListenerPause.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/Runtime/Audio/SoundTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Registration runs during static initialization, before the tests start. GoogleTest takes
// ownership of the environment, so nothing here deletes it, and the variable exists only to make
// the call happen.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

namespace Kit = Mirel::AudioKit;
using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::Write;

// Field order matters: the clamp test fills this struct by position, and StoredBytes writes the
// fields in the same sequence. A new field needs its place in both, as well as in the expected
// type tree.
struct Settings
{
    float volume = 1.0f;
    float rolloff = 1.0f;
    float doppler = 1.0f;
    int speakerMode = 2;
    // Zero leaves the rate open. With it the set-up test finds the host running at 48000.
    int sampleRate = 0;
    // Zero here goes with blocks of 1024 frames, the size the clock checks count in.
    int bufferSize = 0;
    int virtualVoices = 512;
    int realVoices = 32;
    std::string spatializer;
    bool disable = false;
    bool virtualize = true;
};

// The stored record as the file layout gives it, little- or big-endian.
std::vector<uint8_t> StoredBytes(const Settings& s, bool bigEndian = false)
{
    std::vector<uint8_t> bytes;
    // Copies the value in host order and reverses it for the big-endian form, so the result is
    // right on a little-endian host. 512 gives 00 02 00 00, or 00 00 02 00 when bigEndian is set.
    auto word = [&](const void* value) {
        uint8_t raw[4];
        std::memcpy(raw, value, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(raw[bigEndian ? 3 - i : i]);
    };
    // Pads with zeros up to a multiple of four and adds nothing when the size already is one:
    // "Spat" takes no padding, a five-letter name would take three bytes.
    auto align = [&] {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    };
    word(&s.volume);
    word(&s.rolloff);
    word(&s.doppler);
    for (int value : {s.speakerMode, s.sampleRate, s.bufferSize, s.virtualVoices, s.realVoices})
        word(&value);
    const int length = int(s.spatializer.size());
    word(&length);
    // The characters are single bytes and keep their order in both layouts; only the length before
    // them is swapped.
    bytes.insert(bytes.end(), s.spatializer.begin(), s.spatializer.end());
    align();
    // The two flags take one byte each and share one padding of two bytes. With the name "Spat"
    // the record is 32 bytes of numbers, 4 of length, 4 of text and 4 here, 44 in all.
    bytes.push_back(s.disable ? 1 : 0);
    bytes.push_back(s.virtualize ? 1 : 0);
    align();
    return bytes;
}

// Only reads the fields, with no clamping and no set-up, so tests can look at the raw values. The
// ASSERT leaves this helper alone: after a corrupted read the test is marked failed but its caller
// carries on.
void ReadSettings(AudioManager& manager, const Settings& s)
{
    const dynamic_array<uint8_t> data = ToArray(StoredBytes(s));
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    static_cast<Object&>(manager).TransferRead(read);
    ASSERT_FALSE(read.IsCorrupted());
}

// As the manager loader does: the stored settings, their clamps, then the set-up after load.
void Load(AudioManager& manager, const Settings& s)
{
    ReadSettings(manager, s);
    // Clamping comes before the set-up so that the system is built from values in range. Load may
    // be repeated on a live manager, which is how the speaker mode test applies changed settings.
    manager.CheckConsistency();
    manager.InitializeAfterLoad(0);
}

// The hooks are a plain function and a lambda without captures, so what they record has to live at
// file level.
int s_ConfigurationCalls = 0;
int s_ScriptCalls = 0;
// Means something only once s_ScriptCalls has risen, because SetUp leaves the value of the last
// call in place.
bool s_LastDeviceWasChanged = false;
// While this is set, the script hook calls back into the manager from inside its own notification.
// Null switches that off.
AudioManager* s_Reentrant = nullptr;

void CountConfiguration()
{
    ++s_ConfigurationCalls;
}

// Hand-pumped null output, so that the clock moves only when a test renders; every hook reset.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be chosen before a manager is built, since the output is picked when the system
        // is set up. Tests that need another output override it first and construct the manager
        // afterwards.
        SetAudioOutputChoice(Kit::kOutputTypeNoSoundNRT, nullptr);
        s_ConfigurationCalls = 0;
        s_ScriptCalls = 0;
        s_Reentrant = nullptr;
        GetGlobalCallbacks().audioConfigurationChanged.Register(&CountConfiguration);
        SetAudioConfigurationScriptInvoker([](bool deviceWasChanged) {
            ++s_ScriptCalls;
            s_LastDeviceWasChanged = deviceWasChanged;
            if (s_Reentrant != nullptr)
                s_Reentrant->ShutdownReinitializeAndReload();
        });
    }
    void TearDown() override
    {
        // What is undone here is held outside the manager and would carry over into the next test.
        // Unregister is given the same function pointer as Register, and -1 withdraws the forced
        // driver speaker mode.
        GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountConfiguration);
        SetAudioConfigurationScriptInvoker(nullptr);
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        AudioManager::SetDriverSpeakerModeForTesting(-1);
        SetAudioDataRoots({});
        StoreAudioListenerPause(false);
    }
};

std::string GroupName(Kit::ChannelGroup* group)
{
    // Zeroed first, so a call that writes nothing yields an empty name and a readable mismatch
    // instead of stray characters.
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

TEST_F(AudioManagerTest, IsAProducibleGlobalManagerInSlotThree)
{
    const ClassRecord* record = FindClassRecord(11);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "AudioManager");
    EXPECT_EQ(GetSuperClassId(11), 6);
    Object* object = ProduceObject(11, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    // Producing the object does not install it; the lookup stays null until the slot is filled.
    EXPECT_EQ(GetAudioManagerPtr(), nullptr);
    SetGlobalManager(kManagerAudioManager, object);
    EXPECT_EQ(GetAudioManagerPtr(), static_cast<AudioManager*>(object));
    // Destroying the object also empties its slot, so the lookup returns null afterwards and not a
    // dangling pointer.
    DestroySingleObject(object);
    EXPECT_EQ(GetAudioManagerPtr(), nullptr);
}

TEST_F(AudioManagerTest, StoredFormInEveryTransferKind)
{
    AudioManager manager(kMemDefault);
    Settings s;
    // Each field gets a value unlike its default in Settings and unlike its neighbours, so a
    // skipped or exchanged field shows in the byte comparison.
    s.volume = 0.5f;
    s.rolloff = 2.0f;
    s.doppler = 3.0f;
    s.speakerMode = 5;
    s.sampleRate = 44100;
    s.bufferSize = 512;
    s.virtualVoices = 100;
    s.realVoices = 16;
    s.spatializer = "Spat";
    s.disable = true;
    s.virtualize = false;
    ReadSettings(manager, s);

    // Pins names, types, order and flags of the stored fields. Bit 0x4000 stands on the character
    // array and on the last bool, the same two places where StoredBytes pads; 0x8000 stands on the
    // nodes that contain them.
    EXPECT_EQ(Dump(BuildTree(manager, sizeof(AudioManager)), "meta"),
              "AudioManager Base 0x8000\n"
              "  float m_Volume 0x800\n"
              "  float Rolloff Scale 0x0\n"
              "  float Doppler Factor 0x0\n"
              "  int Default Speaker Mode 0x0\n"
              "  int m_SampleRate 0x0\n"
              "  int m_DSPBufferSize 0x0\n"
              "  int m_VirtualVoiceCount 0x0\n"
              "  int m_RealVoiceCount 0x0\n"
              "  string m_SpatializerPlugin 0x8000\n"
              "    Array Array 0x4001\n"
              "      int size 0x1\n"
              "      char data 0x1\n"
              "  bool m_DisableAudio 0x0\n"
              "  bool m_VirtualizeEffects 0x4000\n");
    // Writing straight after the read must give back the input bytes, which ties the write path to
    // the hand-made layout and not merely to the read path.
    const dynamic_array<uint8_t> data = Write(manager);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), StoredBytes(s));

    // Byte-swapped, and converting through the current tree: the same fields.
    const std::vector<uint8_t> swappedBytes = StoredBytes(s, true);
    const dynamic_array<uint8_t> swapped = ToArray(swappedBytes);
    AudioManager swappedCopy(kMemDefault);
    {
        MemoryCacheReader reader(swapped);
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, swapped.size());
        static_cast<Object&>(swappedCopy).TransferReadSwapped(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    AudioManager converted(kMemDefault);
    ObjectTransferTesting::Read(converted, manager, sizeof(AudioManager), true);
    for (AudioManager* copy : {&swappedCopy, &converted})
    {
        EXPECT_EQ(copy->GetVolume(), 0.5f);
        EXPECT_EQ(copy->GetSpatializerPlugin(), core::string("Spat"));
        EXPECT_TRUE(copy->IsAudioDisabled());
        // Three getters cover only part of the record. Writing each copy again in native order
        // compares all the fields, so one that was left unswapped would show here.
        const dynamic_array<uint8_t> again = Write(*copy);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), StoredBytes(s));
    }
}

TEST_F(AudioManagerTest, ConsistencyClampsEverySettingIntoItsRange)
{
    AudioManager manager(kMemDefault);
    Settings s;
    // Each number lies outside its range on one side, so a single pass reaches one limit per
    // setting. ReadSettings keeps the values as they are; the clamping happens in
    // CheckConsistency.
    s.volume = 3.0f;
    s.rolloff = -1.0f;
    s.doppler = 11.0f;
    s.speakerMode = 9;
    s.sampleRate = 200000;
    s.bufferSize = -4;
    s.virtualVoices = 0;
    s.realVoices = 999;
    ReadSettings(manager, s);
    manager.CheckConsistency();
    // Given by position: volume 3 becomes 1, rolloff -1 becomes 0, doppler 11 becomes 10, speaker
    // mode 9 becomes 7, rate 200000 becomes 96000, buffer -4 becomes 0, virtual voices 0 become 1
    // and real voices 999 become 255. The two voice counts are clamped independently, so real may
    // exceed virtual.
    const Settings clamped = {1.0f, 0.0f, 10.0f, 7, 96000, 0, 1, 255, "", false, true};
    const dynamic_array<uint8_t> data = Write(manager);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), StoredBytes(clamped));
}

TEST_F(AudioManagerTest, DisabledAudioHasNoSystemAndEveryCallIsANoOp)
{
    // Capturing starts before the manager exists, and the last check wants an empty log: the calls
    // must do nothing and also stay quiet about it.
    LogCapture log;
    AudioManager manager(kMemDefault);
    Settings s;
    s.disable = true;
    Load(manager, s);
    EXPECT_EQ(manager.GetFMODSystem(), nullptr);
    EXPECT_FALSE(manager.InitFMOD());
    manager.Update();
    manager.FixedUpdate();
    manager.SetApplicationPause(true);
    manager.ShutdownReinitializeAndReload();
    EXPECT_EQ(manager.GetDSPClock(), 0u);
    EXPECT_EQ(manager.GetDSPTime(), 0.0);
    EXPECT_EQ(manager.GetNumOutputDrivers(), 0);
    EXPECT_FALSE(manager.SetOutputDevice(nullptr));
    EXPECT_EQ(manager.GetSoundManager(), nullptr);

    // Sources and listeners are never taken in, so nothing waits to start or plays.
    AudioSource source(kMemDefault);
    AudioListener listener(kMemDefault);
    manager.AddAudioListener(&listener);
    manager.ScheduleSource(&source, 1.0);
    manager.AddAudioSource(&source);
    manager.Update();
    EXPECT_EQ(manager.GetAudioListener(), nullptr);
    EXPECT_FALSE(listener.IsInListenerList());
    EXPECT_FALSE(source.IsScheduled());
    EXPECT_FALSE(source.IsInSourceList());
    // The delay of 1.0 given to ScheduleSource was not stored on the source either.
    EXPECT_EQ(source.GetScheduledDelay(), 0.0);
    EXPECT_EQ(log.Text(), "");
}

// The module answers for a disabled manager and for none; the filter and bypass slots take none.
TEST_F(AudioManagerTest, TheModuleAnswersForDisabledAudioAndForNoManager)
{
    LogCapture log;
    // The global slot is empty at this point, and the module reports that just like a manager
    // whose audio is disabled.
    AudioModule module;
    EXPECT_TRUE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetNumDrivers(), 0);
    EXPECT_FALSE(module.SetOutputDevice(nullptr));
    module.DestroyAudioCustomFilter(nullptr);
    EXPECT_EQ(module.GetFilterDSP(nullptr), nullptr);
    EXPECT_EQ(module.GetOrCreateFilterDSP(nullptr), nullptr);
    // Unlike the other null calls, which return false or null, this one reports an error code to
    // its caller.
    EXPECT_EQ(module.SetDSPBypass(nullptr, true), Kit::kErrInvalidParam);
    EXPECT_FALSE(module.IsAudioTypeSupported("http://host/music.ogg"));
    EXPECT_TRUE(module.IsAudioTypeSupported("http://host/chime.wav"));

    AudioManager manager(kMemDefault);
    Settings s;
    s.disable = true;
    Load(manager, s);
    SetGlobalManager(kManagerAudioManager, &manager);
    EXPECT_TRUE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetNumDrivers(), 0);
    module.RegistryHook0();
    module.RegistryHook4();
    module.Update();
    // The manager is a local object, so the slot is emptied before it goes out of scope.
    SetGlobalManager(kManagerAudioManager, nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioManagerTest, SetUpBuildsTheGroupTreeAndTheMasterUnitCountsTheClock)
{
    LogCapture log;
    AudioManager manager(kMemDefault);
    Settings s;
    // A volume other than 1 tells the groups that apply it from those that do not.
    s.volume = 0.25f;
    Load(manager, s);
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    ASSERT_NE(manager.GetSoundManager(), nullptr);
    struct Case { Kit::ChannelGroup* group; const char* name; Kit::ChannelGroup* parent; float volume; };
    // Two chains hang from the master group, and in each the group that uses the volume is the
    // child of the one that ignores it. The 0.25 sits on the inner group only, so a channel placed
    // in the outer group is not scaled by it.
    const Case cases[] = {
        {manager.GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", manager.GetChannelGroup_FMODMaster(), 1.0f},
        {manager.GetChannelGroup_FX_UseVolume(), "FX_UseVol", manager.GetChannelGroup_FX_IgnoreVolume(), 0.25f},
        {manager.GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", manager.GetChannelGroup_FMODMaster(), 1.0f},
        {manager.GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", manager.GetChannelGroup_NoFX_IgnoreVolume(), 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.group, nullptr);
        EXPECT_EQ(GroupName(c.group), c.name);
        Kit::ChannelGroup* parent = nullptr;
        c.group->getParentGroup(&parent);
        EXPECT_EQ(parent, c.parent);
        float volume = 0.0f;
        c.group->getVolume(&volume);
        EXPECT_EQ(volume, c.volume);
    }
    char name[32] = {};
    ASSERT_NE(manager.GetMasterDSP(), nullptr);
    manager.GetMasterDSP()->getInfo(name, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    // The host tick is shared by the whole process and may already have advanced, so only its
    // difference is compared. The manager's own clock starts at zero with its system.
    const uint64_t tickBefore = GetAudioHostState().dspTick.load();
    manager.GetFMODSystem()->RenderBlocks(3);
    EXPECT_EQ(manager.GetDSPClock(), 3u * 1024u);
    EXPECT_EQ(GetAudioHostState().dspTick.load() - tickBefore, 3u * 1024u);
    EXPECT_EQ(GetAudioHostState().sampleRate.load(), 48000u);
    // Three blocks are 3072 samples, which at 48000 a second makes 0.064 seconds.
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 3.0 * 1024.0 / 48000.0);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioManagerTest, HeadlessWithoutAnyDeviceTheSystemRunsTheNullOutputQuietly)
{
    // Set before the manager is built, since SDL takes its driver name from this variable. An
    // unknown name leaves no device to open, whatever hardware the machine has.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Replaces the fixture's choice, because only automatic detection looks for a device and has
    // to fall back.
    SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
    LogCapture log;
    AudioManager manager(kMemDefault);
    Load(manager, Settings{});
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    Kit::OutputType output = Kit::kOutputTypeUnknown;
    manager.GetFMODSystem()->getOutput(&output);
    // The fallback is the ordinary null output, not the hand-pumped kind that the fixture selects.
    EXPECT_EQ(output, Kit::kOutputTypeNoSound);
    manager.Update();
    EXPECT_EQ(log.Text(), "");
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioManagerTest, DSPTimeStandsWhileEitherPauseIsSetAndTheClockGoesOn)
{
    AudioManager manager(kMemDefault);
    Load(manager, Settings{});
    Kit::System* system = manager.GetFMODSystem();
    ASSERT_NE(system, nullptr);
    // A pause that starts at clock 0 is a pause too.
    manager.SetApplicationPause(true);
    system->RenderBlocks(2);
    manager.Update();
    // Of the two low bits, one says the manager has updated and the other that playback is paused.
    // After the resume and another update only the first remains.
    EXPECT_EQ(GetAudioHostState().flags.load() & 3u, 3u) << "updated, player paused";
    EXPECT_EQ(manager.GetDSPTime(), 0.0);
    manager.SetApplicationPause(false);
    // The two blocks rendered during the pause are taken off the DSP time, so it resumes from zero
    // although the clock stands at 2048.
    EXPECT_EQ(manager.GetDSPTime(), 0.0);
    manager.Update();
    EXPECT_EQ(GetAudioHostState().flags.load() & 3u, 1u);

    system->RenderBlocks(1);
    manager.SetPause(true);
    EXPECT_TRUE(manager.GetPause());
    // The argument says whether to leave the listener pause out: with true only the application
    // pause counts, and that one is clear here.
    EXPECT_TRUE(manager.IsPaused(false));
    EXPECT_FALSE(manager.IsPaused(true));
    system->RenderBlocks(4);
    // The two pauses overlap: the second begins before the first ends. DSP time has to stand still
    // until both are clear, and the block rendered in between must not be counted.
    manager.SetApplicationPause(true);
    manager.SetPause(false);
    system->RenderBlocks(1);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 1024.0 / 48000.0);
    manager.SetApplicationPause(false);
    system->RenderBlocks(1);
    // Nine blocks were rendered: two paused, one playing, four and then one paused, and one
    // playing. The clock counts all nine, DSP time only the two that played.
    EXPECT_EQ(manager.GetDSPClock(), 9u * 1024u);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.0 * 1024.0 / 48000.0);
}

TEST_F(AudioManagerTest, ASpeakerModeLoweredToTheDriversDoesNotResetAtEveryLoad)
{
    // The driver offers mode 2 while the settings ask for 5, so the active mode differs from the
    // stored one for as long as the manager lives.
    AudioManager::SetDriverSpeakerModeForTesting(2);
    AudioManager manager(kMemDefault);
    Settings s;
    s.speakerMode = 5;
    Load(manager, s);
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    EXPECT_EQ(manager.GetDriverSpeakerMode(), 2);
    EXPECT_EQ(manager.GetActiveSpeakerMode(), 2);
    // Loading compares against what is already running. If the requested 5 were compared with the
    // active 2, each of these loads would look like a change and reset the system.
    for (int i = 0; i < 3; ++i)
        Load(manager, s);
    EXPECT_EQ(s_ConfigurationCalls, 0) << "the same settings again reset nothing";
    // Only a toggle of effect virtualization: no reset either; a new rate: one.
    s.virtualize = false;
    Load(manager, s);
    EXPECT_EQ(s_ConfigurationCalls, 0);
    s.sampleRate = 44100;
    Load(manager, s);
    // The count runs on from the start of the test, so this one reset is the first, and neither
    // building the system nor the effect toggle added to it.
    EXPECT_EQ(s_ConfigurationCalls, 1);
    EXPECT_EQ(s_ScriptCalls, 1);
    // The reset came from the settings and not from the hardware, and scripts are told so.
    EXPECT_FALSE(s_LastDeviceWasChanged);
}

TEST_F(AudioManagerTest, ADeviceListChangeTellsScriptsOnceAndRecursionStopsAtTheThirdLevel)
{
    AudioManager manager(kMemDefault);
    Load(manager, Settings{});
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    // The change is only noted here; the next Update acts on it. The second Update shows that the
    // note is used up and scripts are not told twice.
    manager.GetFMODSystem()->SimulateDeviceListChange();
    manager.Update();
    manager.Update();
    EXPECT_EQ(s_ScriptCalls, 1);
    EXPECT_EQ(s_ConfigurationCalls, 1);
    EXPECT_TRUE(s_LastDeviceWasChanged);

    s_ScriptCalls = 0;
    s_Reentrant = &manager;
    LogCapture log;
    manager.ShutdownReinitializeAndReload();
    s_Reentrant = nullptr;
    // The outer call notifies scripts, whose hook starts a second level; that notifies again and
    // starts a third, which logs the message and stops. That makes two script calls and one
    // message, and the system is still there at the end.
    EXPECT_EQ(s_ScriptCalls, 2);
    EXPECT_EQ(CountOf(log.Text(), "It appears that OnAudioConfigurationChanged is being called recursively"), 1);
    EXPECT_NE(manager.GetFMODSystem(), nullptr);
}

TEST_F(AudioManagerTest, SetOutputDeviceWithAnAllZeroIdSelectsTheFirstDriver)
{
    AudioManager manager(kMemDefault);
    Load(manager, Settings{});
    EXPECT_TRUE(manager.SetOutputDevice(nullptr));
    const Kit::Guid zero;
    // An all-zero id is accepted just like a null pointer, and both leave driver 0 selected. An id
    // that matches no driver is refused with false.
    EXPECT_TRUE(manager.SetOutputDevice(&zero));
    int driver = -1;
    manager.GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    Kit::Guid unknown;
    unknown.data1 = 0x12345678;
    EXPECT_FALSE(manager.SetOutputDevice(&unknown));
    EXPECT_EQ(manager.GetNumOutputDrivers(), 1);
}

TEST(AudioKitResultReport, NamesTheFileLineCallAndTheKitsText)
{
    LogCapture log;
    // The result is handed back unchanged, so the report can wrap a call inside an expression.
    // Success logs nothing.
    EXPECT_EQ(ReportAudioKitResult(Kit::kErrFileNotFound, "Sound.cpp", 12, "system->createSound(name)"),
              Kit::kErrFileNotFound);
    EXPECT_EQ(ReportAudioKitResult(Kit::kOk, "Sound.cpp", 13, "ok()"), Kit::kOk);
    // A number outside the known results must still be reported, with the generic text.
    EXPECT_EQ(ReportAudioKitResult(Kit::Result(200), "Sound.cpp", 14, "odd()"), Kit::Result(200));
    const std::string text = log.Text();
    EXPECT_TRUE(Contains(text, "Sound.cpp(12) : Error executing system->createSound(name) (File not found.)")) << text;
    EXPECT_TRUE(Contains(text, "Sound.cpp(14) : Error executing odd() (Unknown error.)")) << text;
    EXPECT_FALSE(Contains(text, "ok()"));
}

TEST_F(AudioManagerTest, FilesOpenOnlyUnderTheDataRoots)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "mirel-audio-roots";
    std::filesystem::create_directories(root / "Data");
    std::ofstream(root / "Data" / "clip.wav") << "RIFFdata";
    // This file really exists, so a failure to open it comes from the check against the roots and
    // not from a missing file.
    std::ofstream(root / "outside.wav") << "RIFFoutside";
    SetAudioDataRoots({(root / "Data").string()});

    struct Case { std::string name; Kit::Result result; };
    // Names are resolved before they are compared with the root: "Data/./clip.wav" is still
    // inside, while "Data/../outside.wav" starts with the root's path and yet ends outside it. A
    // refused name and a missing file give the same result.
    const Case cases[] = {
        {(root / "Data" / "clip.wav").string(), Kit::kOk},
        {(root / "Data" / "." / "clip.wav").string(), Kit::kOk},
        {(root / "Data" / ".." / "outside.wav").string(), Kit::kErrFileNotFound},
        {(root / "outside.wav").string(), Kit::kErrFileNotFound},
        {(root / "DataX" / "clip.wav").string(), Kit::kErrFileNotFound},
        {(root / "Data" / "missing.wav").string(), Kit::kErrFileNotFound},
        {"", Kit::kErrFileNotFound},
        // Relative names (as built clips store their resource) are taken from the engine's
        // current folder, the player data.
        {"clip.wav", Kit::kOk},
        {"./clip.wav", Kit::kOk},
        {"../outside.wav", Kit::kErrFileNotFound},
    };
    // The call returns the folder it replaces, which is put back after the loop so that later
    // tests resolve relative names as before.
    const core::string previousFolder = SetCurrentDirectory((root / "Data").string().c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t size = 0;
        void* handle = nullptr;
        EXPECT_EQ(AudioFileOpen(c.name.c_str(), &size, &handle, nullptr), c.result);
        if (c.result != Kit::kOk)
        {
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        // The file holds the eight bytes "RIFFdata". Seeking to 4 and asking for 16 returns the
        // remaining four along with the end-of-file result, so a caller has to use the count even
        // when the result is not kOk. The zeroed buffer ends the text for the comparison.
        EXPECT_EQ(size, 8u);
        char buffer[16] = {};
        uint32_t read = 0;
        EXPECT_EQ(AudioFileSeek(handle, 4, nullptr), Kit::kOk);
        EXPECT_EQ(AudioFileRead(handle, buffer, 16, &read, nullptr), Kit::kErrFileEOF);
        EXPECT_EQ(read, 4u);
        EXPECT_STREQ(buffer, "data");
        EXPECT_EQ(AudioFileClose(handle, nullptr), Kit::kOk);
    }
    // A null handle is refused by all three calls, but closing reports a different error from
    // reading and seeking.
    EXPECT_EQ(AudioFileClose(nullptr, nullptr), Kit::kErrFileBad);
    EXPECT_EQ(AudioFileRead(nullptr, nullptr, 0, nullptr, nullptr), Kit::kErrInvalidFileHandle);
    EXPECT_EQ(AudioFileSeek(nullptr, 0, nullptr), Kit::kErrInvalidFileHandle);
    SetCurrentDirectory(previousFolder.c_str());
    std::filesystem::remove_all(root);
}

// A non-zero return from the create callback means failure.
int FailingCreate(AudioEffectState*)
{
    return 1;
}

int s_Processed = 0;
// Copies its input through unchanged and checks the host values on each call. The length counts
// frames, so the copy multiplies it by the channel count.
int CountingProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int)
{
    ++s_Processed;
    EXPECT_EQ(state->sampleRate, GetAudioHostState().sampleRate.load());
    EXPECT_EQ(state->dspBufferSize, 1024u);
    EXPECT_EQ(state->hostAPIVersion, 0x10300u);
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

TEST_F(AudioManagerTest, EffectUnitsComeFromDefinitionsAndAFailedCreateGivesNoUnit)
{
    AudioManager manager(kMemDefault);
    Load(manager, Settings{});
    Kit::System* system = manager.GetFMODSystem();
    ASSERT_NE(system, nullptr);

    // Value-initialized, so the callbacks that are not set are null. This definition has only a
    // create callback and the spatializer below only a process callback, which shows that create
    // is optional.
    AudioEffectDefinition failing{};
    std::strcpy(failing.name, "Failing");
    failing.create = &FailingCreate;
    AudioEffectDefinitionWrapper failingWrapper(failing);
    Kit::Result result = Kit::kOk;
    EXPECT_EQ(CreateAudioEffectUnit(failingWrapper, system, nullptr, nullptr, nullptr, &result), nullptr);
    // A failed create gives a null unit and also fills in the result, so a caller can tell why.
    EXPECT_EQ(result, Kit::kErrUnsupported);

    AudioEffectParameterDefinition parameter{};
    std::strcpy(parameter.name, "Gain");
    std::strcpy(parameter.unit, "dB");
    parameter.description = "How loud";
    parameter.min = -80.0f;
    parameter.max = 10.0f;
    AudioEffectDefinition spatializer{};
    std::strcpy(spatializer.name, "Spatial");
    spatializer.flags = kAudioEffectFlagSpatializer;
    spatializer.numParameters = 1;
    // The definition points at the local parameter, which therefore has to live as long as the
    // unit that reports it.
    spatializer.parameterDefinitions = &parameter;
    spatializer.process = &CountingProcess;
    AudioEffectDefinitionWrapper wrapper(spatializer);
    AudioEffectSpatializerData* data = nullptr;
    Kit::DSP* unit = CreateAudioEffectUnit(wrapper, system, nullptr, nullptr, &data, &result);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    // Elements 0 and 5 lie on the diagonal of a four by four matrix, a spot check that both
    // matrices start out as identity.
    EXPECT_EQ(data->listenerMatrix[0], 1.0f);
    EXPECT_EQ(data->sourceMatrix[5], 1.0f);
    char name[16] = {};
    char label[16] = {};
    float min = 0.0f;
    float max = 0.0f;
    EXPECT_EQ(unit->getParameterInfo(0, name, label, &min, &max), Kit::kOk);
    EXPECT_STREQ(name, "Gain");
    EXPECT_STREQ(label, "dB");
    EXPECT_EQ(min, -80.0f);
    // A unit is processed only once it sits in a group that is being mixed. Two blocks then give
    // two process calls, one per block.
    manager.GetChannelGroup_FX_IgnoreVolume()->addDSP(unit);
    s_Processed = 0;
    system->RenderBlocks(2);
    EXPECT_EQ(s_Processed, 2);
    // Released here because the wrapper and its definition are destroyed at the end of the test
    // before the manager, and the unit must not outlive what it runs on.
    EXPECT_EQ(unit->release(), Kit::kOk);
}
// Copies the members out in list order, so that tests can compare both content and order with a
// plain vector.
template <class T>
std::vector<T*> Members(ListElement& list)
{
    std::vector<T*> members;
    ForEachSoundListMember<T>(list, [&](T* member) { members.push_back(member); });
    return members;
}

// The first frame of a WAV file (16-bit or float) in which any channel sounds, and the frame count.
size_t FirstSoundingFrame(const std::string& path, size_t& frames)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    frames = 0;
    // Anything shorter than the 44-byte header counts as zero frames.
    if (bytes.size() < 44)
        return 0;
    // Channel count and bit depth are little-endian 16-bit fields at bytes 22 and 34. Two channels
    // of 16 bits give frames of 4 bytes. The samples are taken to start right after the 44-byte
    // header.
    const int channels = bytes[22] | (bytes[23] << 8);
    const int bits = bytes[34] | (bytes[35] << 8);
    const size_t frameBytes = size_t(channels * bits / 8);
    frames = (bytes.size() - 44) / frameBytes;
    // Silence is all zero bytes in both sample formats, so the first non-zero byte marks the start
    // without decoding anything. A silent file returns the frame count, which no real frame index
    // can equal.
    for (size_t frame = 0; frame < frames; ++frame)
        for (size_t at = 44 + frame * frameBytes; at < 44 + (frame + 1) * frameBytes; ++at)
            if (bytes[at] != 0)
                return frame;
    return frames;
}

// A manager in global slot 3 (sources ask it whether audio is paused) on a hand-pumped output.
class AudioSourceListTest : public AudioManagerTest
{
protected:
    static constexpr uint64_t kBlock = 1024;
    static constexpr double kRate = 48000.0;

    // With a path the output is written to a WAV file, and that choice must precede the manager.
    // The slot is filled only after a successful load, because the ASSERT returns from this helper
    // before it.
    void Start(const std::string& wavPath = "")
    {
        if (!wavPath.empty())
            SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, wavPath.c_str());
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        Load(*m_Manager, Settings{});
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        SetGlobalManager(kManagerAudioManager, m_Manager.get());
    }
    void TearDown() override
    {
        // The slot is emptied first so that nothing can look up a manager that is being destroyed.
        // The base TearDown comes last and restores the output choice.
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        AudioManagerTest::TearDown();
    }
    // A source as a play request leaves it: a paused channel of a steady clip, its own pause clear.
    void GiveChannel(AudioSource& source)
    {
        // The clip is opened once and shared by the sources of a test. The scheduling test
        // replaces the manager for each case and relies on this check to open the clip again in
        // the new one. Its samples are a constant 0.25, so the very first one is audible and marks
        // the start exactly.
        if (!m_Sound.IsValid())
            m_Sound = OpenSoundFromMemory(*m_Manager->GetSoundManager(),
                                          AudioKitTest::MakeWav(1, 48000, 16, false, std::vector<double>(3000, 0.25)));
        // Created paused, so that nothing sounds until the manager's update starts it.
        source.SetMainChannel(m_Sound.CreateChannel(true));
        ASSERT_TRUE(source.GetMainChannel().IsValid());
        source.SetPausedFlag(false);
    }
    // Asks the kit's channel and not the source's flag, so it shows the state that was really
    // applied.
    bool VoicePaused(const AudioSource& source)
    {
        bool paused = false;
        EXPECT_EQ(source.GetMainChannel()->GetFMODChannel()->getPaused(&paused), Kit::kOk);
        return paused;
    }

    std::unique_ptr<AudioManager> m_Manager;
    SoundHandle m_Sound;
};

TEST_F(AudioSourceListTest, AScheduledPlayStartsOnTheSampleItsDelayNames)
{
    // Blocks played, then blocks spent paused, before the play is scheduled at the next update.
    struct Case { const char* name; int playedBlocks; int pausedBlocks; double delay; uint64_t start; };
    const uint64_t kNever = ~uint64_t(0);
    // A positive delay is a DSP time: 0.1 s is sample 4800, and two paused blocks push it to 4800
    // + 2048 = 6848 on the clock. A negative one counts from the present clock: at three blocks,
    // -0.05 gives 3072 + 2400 = 5472, whether or not some were paused. Infinity is a time that
    // never comes.
    const Case cases[] = {
        {"at a DSP time", 2, 0, 0.1, 4800},
        {"at a DSP time, with the ticks paused before", 1, 2, 0.1, 4800 + 2 * kBlock},
        {"after a delay", 3, 0, -0.05, 3 * kBlock + 2400},
        {"after a delay, counted from the clock whatever was paused", 1, 2, -0.05, 3 * kBlock + 2400},
        {"at a DSP time beyond reach", 1, 0, std::numeric_limits<double>::infinity(), kNever},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = AudioKitTest::TempPath("mirel-scheduled-start.wav");
        Start(path);
        Kit::System* system = m_Manager->GetFMODSystem();
        LogCapture log;
        system->RenderBlocks(c.playedBlocks);
        m_Manager->SetApplicationPause(true);
        system->RenderBlocks(c.pausedBlocks);
        m_Manager->SetApplicationPause(false);

        AudioSource source(kMemDefault);
        GiveChannel(source);
        m_Manager->ScheduleSource(&source, c.delay);
        EXPECT_TRUE(source.IsScheduled());
        // The update moves the source from the scheduled list to the playing one and releases its
        // voice. The voice is unpaused from here on yet stays silent until its start on the clock.
        m_Manager->Update();
        EXPECT_FALSE(source.IsScheduled());
        EXPECT_TRUE(source.IsInSourceList());
        EXPECT_TRUE(source.HasScheduledStart());
        EXPECT_FALSE(VoicePaused(source));
        // Brings each case to twelve blocks, 12288 frames, well past the latest expected start at
        // 6848.
        system->RenderBlocks(12 - c.playedBlocks - c.pausedBlocks);
        EXPECT_EQ(log.Text(), "");

        // Destroying the manager finishes the WAV file, so this has to come before the file is
        // read. The frame count below confirms that all of it was written.
        m_Manager.reset();
        size_t frames = 0;
        const size_t first = FirstSoundingFrame(path, frames);
        ASSERT_EQ(frames, 12 * kBlock);
        EXPECT_EQ(first, c.start == kNever ? frames : c.start);
        std::remove(path.c_str());
    }
}

TEST_F(AudioSourceListTest, SchedulingAgainKeepsOneEntryNewestLastAndRemovalLeavesBothLists)
{
    Start();
    AudioSource a(kMemDefault);
    AudioSource b(kMemDefault);
    AudioSource c(kMemDefault);
    // These sources have no channel; the lists are kept without one.
    m_Manager->ScheduleSource(&a, -1.0);
    m_Manager->ScheduleSource(&b, 0.0);
    m_Manager->ScheduleSource(&a, 2.5);
    // Scheduling a source again moves it to the end and replaces its delay, so a keeps 2.5 and not
    // -1.
    EXPECT_EQ(Members<AudioSource>(m_Manager->GetScheduledList()), (std::vector<AudioSource*>{&b, &a}));
    EXPECT_EQ(a.GetScheduledDelay(), 2.5);

    m_Manager->Update();
    EXPECT_TRUE(Members<AudioSource>(m_Manager->GetScheduledList()).empty());
    // The update carries the scheduled order over into the playing list.
    EXPECT_EQ(Members<AudioSource>(m_Manager->GetSourceList()), (std::vector<AudioSource*>{&b, &a}));
    m_Manager->AddAudioSource(&b);
    EXPECT_EQ(Members<AudioSource>(m_Manager->GetSourceList()), (std::vector<AudioSource*>{&a, &b}));

    // Playing and scheduled again, then removed: out of both, and the next update starts nothing.
    m_Manager->ScheduleSource(&a, 0.0);
    m_Manager->ScheduleSource(&c, 0.0);
    m_Manager->RemoveAudioSource(&a);
    m_Manager->UnscheduleSource(&c);
    EXPECT_FALSE(a.IsInSourceList());
    EXPECT_FALSE(a.IsScheduled());
    EXPECT_FALSE(c.IsScheduled());
    m_Manager->Update();
    EXPECT_EQ(Members<AudioSource>(m_Manager->GetSourceList()), (std::vector<AudioSource*>{&b}));
    // Removing a source that is in neither list changes nothing.
    m_Manager->RemoveAudioSource(&a);
    EXPECT_EQ(Members<AudioSource>(m_Manager->GetSourceList()), (std::vector<AudioSource*>{&b}));
}

TEST_F(AudioSourceListTest, TheActiveListenerIsTheNewest)
{
    Start();
    AudioListener first(kMemDefault);
    AudioListener second(kMemDefault);
    EXPECT_EQ(m_Manager->GetAudioListener(), nullptr);
    m_Manager->AddAudioListener(&first);
    m_Manager->AddAudioListener(&second);
    EXPECT_EQ(m_Manager->GetAudioListener(), &second);
    // Adding a listener that is already in the list moves it to the end, which makes it the active
    // one. Removing it falls back to the one before it.
    m_Manager->AddAudioListener(&first);
    EXPECT_EQ(Members<AudioListener>(m_Manager->GetListenerList()), (std::vector<AudioListener*>{&second, &first}));
    EXPECT_EQ(m_Manager->GetAudioListener(), &first);
    m_Manager->RemoveAudioListener(&first);
    EXPECT_EQ(m_Manager->GetAudioListener(), &second);
    m_Manager->RemoveAudioListener(&second);
    // The second removal finds nothing to unlink and is harmless.
    m_Manager->RemoveAudioListener(&second);
    EXPECT_EQ(m_Manager->GetAudioListener(), nullptr);
}

TEST_F(AudioSourceListTest, APauseOfAudioReachesEveryPlayingSourceAndItsOwnPauseHolds)
{
    Start();
    AudioSource playing(kMemDefault);
    AudioSource paused(kMemDefault);
    GiveChannel(playing);
    GiveChannel(paused);
    m_Manager->ScheduleSource(&playing, 0.0);
    m_Manager->ScheduleSource(&paused, 0.0);
    m_Manager->Update();
    // Setting the flag and applying it to the voice are two steps; UpdatePauseState does the
    // second.
    paused.SetPausedFlag(true);
    paused.UpdatePauseState();
    EXPECT_FALSE(playing.HasScheduledStart()) << "no delay, no start on the clock";
    EXPECT_FALSE(VoicePaused(playing));
    EXPECT_TRUE(VoicePaused(paused));

    // The manager passes the pause on to the playing sources at once, with no Update in between.
    m_Manager->SetPause(true);
    EXPECT_TRUE(VoicePaused(playing));
    m_Manager->SetPause(false);
    EXPECT_FALSE(VoicePaused(playing));
    m_Manager->SetApplicationPause(true);
    EXPECT_TRUE(VoicePaused(playing));
    m_Manager->SetApplicationPause(false);
    EXPECT_FALSE(VoicePaused(playing));
    // A voice runs only when the audio pause and its own pause are both clear, so two rounds of
    // pause and resume leave this one stopped.
    EXPECT_TRUE(VoicePaused(paused));
}

TEST_F(AudioSourceListTest, TheListsAreEmptiedWhenTheManagerIsCleanedUpOrDestroyed)
{
    for (const bool cleanup : {true, false})
    {
        SCOPED_TRACE(cleanup ? "cleaned up" : "destroyed");
        Start();
        // Source and listener are declared inside the loop but outlive the manager in each pass,
        // so their own destructors run after it has gone.
        AudioSource source(kMemDefault);
        AudioListener listener(kMemDefault);
        // The source is put in both lists at once, so each has a member to let go of.
        m_Manager->AddAudioSource(&source);
        m_Manager->ScheduleSource(&source, 0.0);
        m_Manager->AddAudioListener(&listener);
        if (cleanup)
        {
            m_Manager->CleanupBeforeDestroy();
            EXPECT_EQ(m_Manager->GetAudioListener(), nullptr);
        }
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        // Unlinked, not left pointing into the manager: the members' own ends find nothing.
        EXPECT_FALSE(source.IsInSourceList());
        EXPECT_FALSE(source.IsScheduled());
        EXPECT_FALSE(listener.IsInListenerList());
    }
}
} // namespace
