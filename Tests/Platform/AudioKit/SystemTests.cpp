// The system's contract with its callers: error texts, settings it refuses, drivers, groups and
// their reads, DSP units in a group's chain, non-blocking opens and the SDL2 output.
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace system_tests
{
using namespace AudioKitTest;

TEST(AudioKitSystem, ErrorTextsByCode)
{
    struct Case
    {
        int code;
        const char* text;
    };
    // Texts are compared character for character, the double space in the text of code 80
    // included. The last three codes lie outside the table on both sides and must get the fallback
    // text.
    const Case cases[] = {
        {0, "No errors."},
        {19, "Error loading file."},
        {23, "File not found."},
        {36, "An invalid object handle was used."},
        {37, "An invalid parameter was passed to this function."},
        {43, "Not enough memory or resources."},
        {60, "Error initializing output device."},
        {80, "A command issued was not supported by this object.  Possibly a plugin without certain callbacks specified."},
        {96, "Unknown error."},
        {-1, "Unknown error."},
        {100000, "Unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Kit::ErrorString(c.code), c.text) << c.code;
    // Every code up to the last must have a text of its own, so a newly added code without one
    // fails here. As 96 is unknown above, the last code must be below it.
    for (int code = 0; code <= Kit::kErrLastCode; ++code)
        EXPECT_STRNE(Kit::ErrorString(code), "Unknown error.") << code;
}

TEST(AudioKitSystem, RefusesRatesOutOfRangeAndSettingsAfterInit)
{
    Kit::System* system = nullptr;
    ASSERT_EQ(Kit::System_Create(&system), Kit::kOk);
    // 7999 and 192001 lie just outside the accepted range of 8000 to 192000; zero and a negative
    // rate are refused as well.
    for (int rate : {0, 7999, 192001, -48000})
        EXPECT_EQ(system->setSoftwareFormat(rate, Kit::kSoundFormatPCMFloat, 0, 8, Kit::kResamplerLinear),
                  Kit::kErrInvalidParam)
            << rate;
    // The refused calls must leave the system able to take a good rate. This one is read back
    // after init to show that neither they nor the refused buffer size changed it.
    EXPECT_EQ(system->setSoftwareFormat(44100, Kit::kSoundFormatPCMFloat, 0, 8, Kit::kResamplerLinear), Kit::kOk);
    EXPECT_EQ(system->setDSPBufferSize(32, 4), Kit::kErrInvalidParam);
    EXPECT_EQ(system->setOutput(Kit::kOutputTypeNoSoundNRT), Kit::kOk);
    ASSERT_EQ(system->init(64, 0, nullptr), Kit::kOk);
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(system->setOutput(Kit::kOutputTypeNoSound), Kit::kErrInitialized);
    EXPECT_EQ(system->setSpeakerMode(Kit::kSpeakerMode5Point1), Kit::kErrInitialized);
    EXPECT_EQ(system->setSoftwareChannels(8), Kit::kErrInitialized);
    EXPECT_EQ(system->set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr), Kit::kErrInvalidParam);
    // close returns it to the set-up state; it can be configured and started again.
    ASSERT_EQ(system->close(), Kit::kOk);
    // The same call was refused while the system ran, so its success shows that close really ended
    // that state.
    EXPECT_EQ(system->setSpeakerMode(Kit::kSpeakerModeMono), Kit::kOk);
    ASSERT_EQ(system->init(64, 0, nullptr), Kit::kOk);
    system->release();
}

namespace
{
// The kit's DSP buffers as the engine's allocator would see them: bytes handed out and not back.
int64_t g_LiveDspBufferBytes = 0;
// The free callback is told no size, so each counted block's size is kept here by its address.
// Neither the map nor the counter has a lock, so allocations have to come one at a time.
std::map<void*, uint32_t> g_DspBufferSizes;

// Only DSP buffers that malloc really gave are counted; other types pass through uncounted.
void* CountingAlloc(uint32_t size, Kit::MemoryType type)
{
    void* block = std::malloc(size);
    if (type == Kit::kMemoryDSPBuffer && block != nullptr)
    {
        g_DspBufferSizes[block] = size;
        g_LiveDspBufferBytes += size;
    }
    return block;
}

void CountingFree(void* block, Kit::MemoryType type)
{
    // A block is taken off the count only if it was put on it, so null and unknown blocks go
    // straight to free.
    if (type == Kit::kMemoryDSPBuffer && g_DspBufferSizes.count(block) != 0)
    {
        g_LiveDspBufferBytes -= g_DspBufferSizes[block];
        g_DspBufferSizes.erase(block);
    }
    std::free(block);
}
} // namespace

// Every audio source makes two groups when it plays and releases them when it goes: their DSPs'
// block buffers go back with them, so a game that plays a sound on a new object every frame keeps
// its memory, and the close gives back the rest.
TEST(AudioKitSystem, ReleasedGroupsGiveTheirBlockBuffersBack)
{
    // Installed before the system is created, so that its buffers pass through the counters from
    // the first one on.
    ASSERT_EQ(Kit::Memory_Initialize(nullptr, 0, &CountingAlloc, nullptr, &CountingFree, Kit::kMemoryDSPBuffer), Kit::kOk);
    Kit::System* system = nullptr;
    ASSERT_EQ(Kit::System_Create(&system), Kit::kOk);
    ASSERT_EQ(system->setOutput(Kit::kOutputTypeNoSoundNRT), Kit::kOk);
    ASSERT_EQ(system->init(64, 0, nullptr), Kit::kOk);
    // The baseline is what the running system holds for itself; the groups' buffers are measured
    // against it.
    const int64_t afterInit = g_LiveDspBufferBytes;
    EXPECT_GT(afterInit, 0);
    for (int i = 0; i < 50; ++i)
    {
        Kit::ChannelGroup* group = nullptr;
        ASSERT_EQ(system->createChannelGroup("ASrcDryGroup", &group), Kit::kOk);
        // Shows that a group does take buffers; without this the equality after the loop would
        // hold even if nothing had been counted.
        EXPECT_GT(g_LiveDspBufferBytes, afterInit);
        ASSERT_EQ(group->release(), Kit::kOk);
    }
    // A buffer kept by each release would show here fifty times over.
    EXPECT_EQ(g_LiveDspBufferBytes, afterInit);
    ASSERT_EQ(system->close(), Kit::kOk);
    EXPECT_EQ(g_LiveDspBufferBytes, 0);
    system->release();
    // The kit's own functions are restored for later tests. This comes after the release, so that
    // blocks from CountingAlloc go back through CountingFree.
    EXPECT_EQ(Kit::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), Kit::kOk);
}

TEST(AudioKitSystem, NullDriversHaveStableGuids)
{
    Kit::Guid guids[2];
    // Each turn makes a new system, so equal identifiers cannot come from state kept in one of
    // them.
    for (Kit::Guid& guid : guids)
    {
        Kit::System* system = nullptr;
        Kit::System_Create(&system);
        system->setOutput(Kit::kOutputTypeNoSound);
        int count = 0;
        ASSERT_EQ(system->getNumDrivers(&count), Kit::kOk);
        ASSERT_EQ(count, 1);
        char name[64];
        ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &guid), Kit::kOk);
        EXPECT_STREQ(name, "No sound");
        // Indexes run from 0 to count - 1, so with one driver 1 is already out of range.
        EXPECT_EQ(system->getDriverInfo(1, name, sizeof(name), nullptr), Kit::kErrInvalidParam);
        system->release();
    }
    EXPECT_TRUE(guids[0] == guids[1]);
    // Equality alone would also hold for two identifiers that were never filled in.
    EXPECT_FALSE(guids[0] == Kit::Guid{});
}

TEST(AudioKitSystem, GroupSpectrumPeaksAtTheTonesBin)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    std::vector<double> tone(48000);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.5 * std::sin(2.0 * std::numbers::pi * 1500.0 * double(n) / 48000.0);
    Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 32, true, tone)));
    float wave[2048];
    // A read before anything has been rendered must succeed too.
    ASSERT_EQ(kit.master->getWaveData(wave, 2048, 0), Kit::kOk);
    channel->setPaused(false);
    // Four blocks cover more than the 2048 samples read below, so the window holds only the
    // running tone.
    kit.system->RenderBlocks(4);
    // Reads the second channel: a mono sound must reach the right side at its full amplitude of
    // 0.5.
    ASSERT_EQ(kit.master->getWaveData(wave, 2048, 1), Kit::kOk);
    EXPECT_NEAR(*std::max_element(wave, wave + 2048), 0.5f, 0.01f);
    float spectrum[1024];
    ASSERT_EQ(kit.master->getSpectrum(spectrum, 1024, 0, Kit::kWindowHanning), Kit::kOk);
    // 2048-point transform at 48 kHz: 23.4375 Hz a bin, 1500 Hz is bin 64 exactly.
    EXPECT_EQ(std::max_element(spectrum, spectrum + 1024) - spectrum, 64);
    // The spectrum is scaled to amplitude, with the window's loss made up: a sine of 0.5 shows
    // about 0.5 in its bin.
    EXPECT_NEAR(spectrum[64], 0.5f, 0.05f);
    // 1000 is no power of two, unlike the 1024 accepted above.
    EXPECT_EQ(kit.master->getSpectrum(spectrum, 1000, 0, Kit::kWindowRect), Kit::kErrInvalidParam);
}

namespace
{
// A gain of two, easy to recognise in the output. `length` counts frames, so the loop covers
// length times channels samples; the output is written with the input's channel count.
Kit::Result Double(Kit::DSP*, float* in, float* out, uint32_t length, int inChannels, int)
{
    for (uint32_t i = 0; i < length * uint32_t(inChannels); ++i)
        out[i] = in[i] * 2.0f;
    return Kit::kOk;
}

// Stands for a unit that cannot set itself up; its error is expected back from createDSP
// unchanged.
Kit::Result FailCreate(Kit::DSP*)
{
    return Kit::kErrUnsupported;
}

// Returns one sample of the group's first channel. That is enough where the signal is constant, as
// a single value then tells the gain of the chain.
float LastWave(Kit::ChannelGroup* group)
{
    float wave[4];
    group->getWaveData(wave, 4, 0);
    return wave[3];
}
} // namespace

TEST(AudioKitSystem, AGroupsDspChainProcessesItsMixUnlessBypassed)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    Kit::DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "Double");
    description.read = &Double;
    Kit::DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), Kit::kOk);
    ASSERT_EQ(kit.master->addDSP(unit), Kit::kOk);

    // head <- unit <- mix: the unit sits between the group's mix and its head.
    Kit::DSP* head = nullptr;
    kit.master->getDSPHead(&head);
    Kit::DSP* below = nullptr;
    Kit::DSP* mix = nullptr;
    ASSERT_EQ(head->getInput(0, &below), Kit::kOk);
    EXPECT_EQ(below, unit);
    ASSERT_EQ(unit->getInput(0, &mix), Kit::kOk);
    // A unit cannot be its own input.
    EXPECT_EQ(head->addInput(head), Kit::kErrDSPConnection);
    // The head already draws on the mix through the unit, so feeding the head into the mix would
    // close a loop.
    EXPECT_EQ(mix->addInput(head), Kit::kErrDSPConnection) << "a cycle";

    // A constant signal, looped, so the level is the same in whichever block it is read.
    Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(9000, 0.25)),
                                                    Kit::kMode2D | Kit::kModeLoopNormal));
    channel->setPaused(false);
    LastWave(kit.master);
    kit.system->RenderBlocks(1);
    // 0.25 doubled by the unit. The tolerance leaves room for 16-bit rounding, whose step of about
    // 0.00003 is doubled as well.
    EXPECT_NEAR(LastWave(kit.master), 0.5f, 1e-4f);
    // Bypassed, the unit stays in the chain but its input passes through unchanged.
    unit->setBypass(true);
    kit.system->RenderBlocks(1);
    EXPECT_NEAR(LastWave(kit.master), 0.25f, 1e-4f);
    // Bypass is switched off first, so that the level of 0.25 after the removal can come only from
    // the unit being gone.
    unit->setBypass(false);
    ASSERT_EQ(unit->remove(), Kit::kOk);
    ASSERT_EQ(head->getInput(0, &below), Kit::kOk);
    EXPECT_EQ(below, mix) << "removing a unit closes its gap";
    kit.system->RenderBlocks(1);
    EXPECT_NEAR(LastWave(kit.master), 0.25f, 1e-4f);
    // Removing a unit only takes it out of the chain; it still exists and has to be released
    // separately.
    EXPECT_EQ(unit->release(), Kit::kOk);
}

// A group's name comes back cut to the caller's buffer and always terminated; a buffer with no room
// or a null out pointer is refused and leaves the caller's value as it was. Its user data and system
// come back as set, as a sound's do.
TEST(AudioKitSystem, NamesUserDataAndSystemComeBackThroughTheCallersPointers)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    Kit::ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("Effects", &group), Kit::kOk);
    struct Case
    {
        int length;
        Kit::Result result;
        const char* name;
    };
    // "Effects" needs 8 bytes with its terminator, so 8 is the smallest length that holds it
    // whole. A length of 4 leaves room for three letters, 1 for the terminator alone, and 0 for
    // nothing, which is refused.
    const Case cases[] = {{32, Kit::kOk, "Effects"}, {8, Kit::kOk, "Effects"}, {4, Kit::kOk, "Eff"},
                          {1, Kit::kOk, ""},         {0, Kit::kErrInvalidParam, "unchanged"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        // Filled anew for each case, so a refused call that wrote anything would be seen.
        char name[32] = "unchanged";
        EXPECT_EQ(group->getName(name, c.length), c.result);
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(group->getName(nullptr, 8), Kit::kErrInvalidParam);

    Kit::Sound* sound = kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(100, 0.1)));
    // Only its address matters, as a pointer no other object can share.
    int mark = 0;
    EXPECT_EQ(group->setUserData(&mark), Kit::kOk);
    EXPECT_EQ(sound->setUserData(&mark), Kit::kOk);
    void* userData = nullptr;
    EXPECT_EQ(group->getUserData(&userData), Kit::kOk);
    EXPECT_EQ(userData, &mark);
    // Cleared, so that the sound's answer cannot be mistaken for the one the group has just given.
    userData = nullptr;
    EXPECT_EQ(sound->getUserData(&userData), Kit::kOk);
    EXPECT_EQ(userData, &mark);
    EXPECT_EQ(group->getUserData(nullptr), Kit::kErrInvalidParam);
    EXPECT_EQ(sound->getUserData(nullptr), Kit::kErrInvalidParam);

    Kit::System* system = nullptr;
    EXPECT_EQ(group->getSystemObject(&system), Kit::kOk);
    EXPECT_EQ(system, kit.system);
    system = nullptr;
    EXPECT_EQ(sound->getSystemObject(&system), Kit::kOk);
    EXPECT_EQ(system, kit.system);
    EXPECT_EQ(group->getSystemObject(nullptr), Kit::kErrInvalidParam);
    EXPECT_EQ(sound->getSystemObject(nullptr), Kit::kErrInvalidParam);
    EXPECT_EQ(sound->release(), Kit::kOk);
}

TEST(AudioKitSystem, AUnitWhoseCreateFailsIsNotMade)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    Kit::DSPDescription description;
    description.create = &FailCreate;
    // Starts as a pointer that is not null and is never followed, so the null checked below must
    // have been written by the failing call.
    Kit::DSP* unit = reinterpret_cast<Kit::DSP*>(&description);
    EXPECT_EQ(kit.system->createDSP(&description, &unit), Kit::kErrUnsupported);
    EXPECT_EQ(unit, nullptr);
}

TEST(AudioKitSystem, TheReverbUnitLeavesATail)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    Kit::DSP* reverb = nullptr;
    ASSERT_EQ(kit.system->createDSPByType(Kit::kDSPTypeSfxReverb, &reverb), Kit::kOk);
    char name[32];
    reverb->getInfo(name, nullptr, nullptr);
    EXPECT_STREQ(name, "SFX Reverb");
    ASSERT_EQ(reverb->setParameter(0, -80.0f), Kit::kOk); // dry off: only the tail
    kit.master->addDSP(reverb);
    // The sound lasts 200 frames, a small part of the first block.
    kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(200, 0.8))))->setPaused(false);
    LastWave(kit.master);
    kit.system->RenderBlocks(3);
    float wave[1024];
    // The newest 1024 samples begin long after the 200 frames have ended, so any level found in
    // them comes from the reverb.
    kit.master->getWaveData(wave, 1024, 0);
    EXPECT_GT(*std::max_element(wave, wave + 1024, [](float a, float b) { return std::abs(a) < std::abs(b); }), 1e-4f);
    reverb->reset();
}

namespace
{
// Holds a load inside its open callback until a test sets it, which keeps the sound in the loading
// state for as long as needed. Atomic, as the loading thread reads it while the test's thread
// writes it.
std::atomic<bool> g_OpenGate{false};
// Tells a test that the loading thread has reached the open callback, so the load is under way and
// not merely queued.
std::atomic<bool> g_OpenEntered{false};

// The name carries the address of a byte vector, which also becomes the handle. The vector has to
// outlive the load, and the kit has to hand the pointer on unchanged.
Kit::Result GatedOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    // Set before the wait: a test that opens the gate only after seeing this flag would otherwise
    // never get that far.
    g_OpenEntered = true;
    while (!g_OpenGate)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The name is the caller's object, not a text.
    *handle = const_cast<char*>(name);
    *fileSize = uint32_t(static_cast<const std::vector<uint8_t>*>(static_cast<const void*>(name))->size());
    *userData = nullptr;
    return Kit::kOk;
}

// Nothing to give back, since the vector belongs to the test.
Kit::Result GatedClose(void*, void*)
{
    return Kit::kOk;
}

// Copies from the vector's first byte on each call, and the seek callback keeps no position. That
// suits a load that takes the file in one read from its start; a load in pieces would get the
// beginning again each time.
Kit::Result GatedRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(handle);
    *read = std::min<uint32_t>(size, uint32_t(bytes->size()));
    std::memcpy(buffer, bytes->data(), *read);
    return Kit::kOk;
}

Kit::Result GatedSeek(void*, uint32_t, void*)
{
    return Kit::kOk;
}

// The gated callbacks as a sound's file system: its name is the address of its byte vector, and its
// open waits for g_OpenGate.
Kit::CreateSoundExInfo GatedInfo()
{
    Kit::CreateSoundExInfo info;
    info.cbSize = sizeof(info);
    info.fileOpen = &GatedOpen;
    info.fileClose = &GatedClose;
    info.fileRead = &GatedRead;
    info.fileSeek = &GatedSeek;
    return info;
}

// Waits two seconds or more for the load. On running out of time it returns the loading state, so
// the caller's comparison with ready or error fails instead of hanging.
Kit::OpenState WaitOpen(Kit::Sound* sound)
{
    Kit::OpenState state = Kit::kOpenStateLoading;
    for (int i = 0; i < 2000 && state == Kit::kOpenStateLoading; ++i)
    {
        EXPECT_EQ(sound->getOpenState(&state), Kit::kOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state;
}
} // namespace

TEST(AudioKitSystem, NonBlockingOpensRefusePlaysUntilReady)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    const std::vector<uint8_t> file = MakeWav(1, 48000, 16, false, std::vector<double>(480, 0.1));
    Kit::CreateSoundExInfo info = GatedInfo();
    // Shut before the open, or the load could finish before the loading state is looked at.
    g_OpenGate = false;
    Kit::Sound* sound = nullptr;
    // The call succeeds while the file's open is still held at the gate, as it only starts the
    // load.
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(&file), Kit::kModeNonBlocking | Kit::kMode2D, &info,
                                      &sound),
              Kit::kOk);
    // Starts as ready, so the loading state checked next has to come from the call.
    Kit::OpenState state = Kit::kOpenStateReady;
    sound->getOpenState(&state);
    EXPECT_EQ(state, Kit::kOpenStateLoading);
    Kit::Channel* channel = nullptr;
    // The same sound and arguments are accepted further down, so the refusal is due to the load
    // alone.
    EXPECT_EQ(kit.system->playSound(Kit::kChannelFree, sound, true, &channel), Kit::kErrNotReady);
    g_OpenGate = true;
    ASSERT_EQ(WaitOpen(sound), Kit::kOpenStateReady);
    uint32_t length = 0;
    EXPECT_EQ(sound->getLength(&length, Kit::kTimeUnitMS), Kit::kOk);
    // 480 frames at 48000 Hz last 10 ms.
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(kit.system->playSound(Kit::kChannelFree, sound, true, &channel), Kit::kOk);

    // A damaged file fails its open, told by the state (the call itself succeeds).
    std::vector<uint8_t> damaged = file;
    // 30 bytes cannot hold a WAV's format: the RIFF header takes 12, the chunk's header 8 and the
    // format itself at least 16, which makes 36.
    damaged.resize(30);
    Kit::CreateSoundExInfo memory = MemoryInfo(damaged);
    Kit::Sound* broken = nullptr;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(damaged.data()),
                                      Kit::kModeNonBlocking | Kit::kModeOpenMemory, &memory, &broken),
              Kit::kOk);
    EXPECT_EQ(WaitOpen(broken), Kit::kOpenStateError);
    EXPECT_NE(kit.system->playSound(Kit::kChannelFree, broken, true, &channel), Kit::kOk);
    // The open failed, but the sound object exists and is still the caller's to release.
    EXPECT_EQ(broken->release(), Kit::kOk);
}

TEST(AudioKitSystem, ASoundStillLoadingCanBeReleasedFromAChannelCallback)
{
    // A deadlock here would hang the suite: a watchdog turns it into a failure.
    static std::atomic<bool> finished{false};
    // Reset by hand, as a static keeps its value when the test is run again in the same process.
    finished = false;
    // Waits ten seconds or more, then ends the process at once: threads stuck in a deadlock could
    // not be joined by an orderly exit.
    std::thread watchdog([] {
        for (int i = 0; i < 10000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!finished)
        {
            std::fprintf(stderr, "releasing a loading sound from a callback deadlocked\n");
            std::_Exit(1);
        }
    });
    // Static, so that the callback below can reach it without a capture.
    static Kit::Sound* loading = nullptr;
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    const std::vector<uint8_t> file = MakeWav(1, 48000, 16, false, std::vector<double>(480, 0.1));
    Kit::CreateSoundExInfo info = GatedInfo();
    // Both flags are reset, as an earlier test leaves them set; a gate left open would let the
    // load finish before the release.
    g_OpenGate = false;
    g_OpenEntered = false;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(&file), Kit::kModeNonBlocking, &info, &loading), Kit::kOk);
    // Waits until the loading thread is inside the open callback, so the release meets a load that
    // has really begun.
    while (!g_OpenEntered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // 100 frames end within the first block, so one rendered block is enough to bring the end
    // callback about.
    Kit::Channel* channel = kit.Play(kit.MemorySound(MakeWav(1, 48000, 16, false, std::vector<double>(100, 0.1))));
    channel->setCallback([](Kit::Channel*, Kit::ChannelCallbackType type, void*, void*) {
        if (type == Kit::kChannelCallbackEnd)
        {
            // The kit's lock is held here; the load must still be able to finish.
            g_OpenGate = true;
            // Comes after the gate is opened: a release that waits for the load would otherwise
            // wait for good.
            loading->release();
        }
        return Kit::kOk;
    });
    channel->setPaused(false);
    kit.system->RenderBlocks(1);
    // Rendering and updating both come before `finished` is set, so the watchdog covers the
    // callback whichever of the two delivers it.
    kit.system->update();
    finished = true;
    // The thread has to be joined before its object goes out of scope, as destroying a joinable
    // std::thread ends the program.
    watchdog.join();
}

TEST(AudioKitSystem, SdlOutputOpensClosesAndReportsDeviceListChanges)
{
    // SDL's dummy driver needs no sound hardware, so the test runs on machines without any.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static int changes = 0;
    changes = 0;
    Kit::System* system = nullptr;
    Kit::System_Create(&system);
    ASSERT_EQ(system->setOutput(Kit::kOutputTypeSDL), Kit::kOk);
    ASSERT_EQ(system->setCallback([](Kit::System*, Kit::SystemCallbackType type, void*, void*) {
        // The comparison adds 1 for a device list change and 0 for other events.
        changes += type == Kit::kSystemCallbackDeviceListChanged;
        return Kit::kOk;
    }),
              Kit::kOk);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), Kit::kOk);
    ASSERT_GE(drivers, 1);
    ASSERT_EQ(system->init(64, 0, nullptr), Kit::kOk);
    // With a real device the blocks are asked for by its own thread, so rendering by hand is
    // refused.
    EXPECT_EQ(system->RenderBlocks(1), Kit::kErrBadCommand) << "the device renders by itself";
    uint32_t lo = 0;
    // The DSP clock moves only when blocks are rendered, so a value above zero proves that the
    // device is pulling them. The loop allows it two seconds or more.
    for (int i = 0; i < 2000 && lo == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        system->getDSPClock(nullptr, &lo);
    }
    EXPECT_GT(lo, 0u) << "the device's callback renders blocks";
    system->update();
    // An update with no change pending must not call back.
    EXPECT_EQ(changes, 0);
    system->SimulateDeviceListChange();
    system->update();
    // The second update must stay silent: one change is reported once, however many updates
    // follow.
    system->update();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(system->close(), Kit::kOk);
    system->release();
}

namespace
{
struct ThreadEvent
{
    Kit::MixerThreadEvent event;
    std::thread::id thread;
};
// Guards s_ThreadEvents, which the device threads append to and the test's thread reads.
std::mutex s_ThreadEventsLock;
std::vector<ThreadEvent> s_ThreadEvents;
// One flag per thread, so a unit sees whether the callback ran on the very thread it is running
// on; a start on another thread does not count.
thread_local bool t_StartedHere = false;
// Per unit: whether its first block saw the mixer thread started, and on which thread it ran.
std::atomic<int> s_FirstBlocks{0};
std::atomic<int> s_FirstBlocksBeforeStart{0};

// The flag goes up on the start event and down on the ending one. The event is stored with the id
// of the calling thread, so the test can tell where each call was made.
void RecordMixerThread(Kit::MixerThreadEvent event)
{
    t_StartedHere = event == Kit::kMixerThreadStarted;
    std::lock_guard<std::mutex> lock(s_ThreadEventsLock);
    s_ThreadEvents.push_back({event, std::this_thread::get_id()});
}

Kit::Result CheckStartedFirst(Kit::DSP*, float* in, float* out, uint32_t length, int inChannels, int)
{
    // Thread-local, so the first block is counted once on each thread that runs the unit, and
    // s_FirstBlocks comes to the number of such threads.
    thread_local bool seen = false;
    if (!seen)
    {
        seen = true;
        ++s_FirstBlocks;
        s_FirstBlocksBeforeStart += t_StartedHere ? 0 : 1;
    }
    // Passes the input through unchanged, so the probe does not alter the mix.
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return Kit::kOk;
}

// Waits two seconds or more until `count` threads have run the probe, and returns false when the
// time runs out.
bool WaitForFirstBlocks(int count)
{
    for (int i = 0; i < 2000 && s_FirstBlocks.load() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s_FirstBlocks.load() >= count;
}
} // namespace

TEST(AudioKitSystem, TheSdlDeviceThreadRunsTheMixerThreadCallbackFirstAndLastOnItself)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Needs no lock here, as no device thread of this test exists before init.
    s_ThreadEvents.clear();
    s_FirstBlocks = 0;
    s_FirstBlocksBeforeStart = 0;
    Kit::System* system = nullptr;
    Kit::System_Create(&system);
    ASSERT_EQ(system->setOutput(Kit::kOutputTypeSDL), Kit::kOk);
    // Set before init, which starts the device thread; set later, the first start event could be
    // missed.
    ASSERT_EQ(system->setMixerThreadCallback(&RecordMixerThread), Kit::kOk);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), Kit::kOk);
    ASSERT_EQ(system->init(64, 0, nullptr), Kit::kOk);
    Kit::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    Kit::DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "Probe");
    description.read = &CheckStartedFirst;
    Kit::DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), Kit::kOk);
    // Added while the device is already running, so the first thread may have rendered blocks
    // without the probe. What is counted is the probe's own first block.
    ASSERT_EQ(master->addDSP(unit), Kit::kOk);
    ASSERT_TRUE(WaitForFirstBlocks(1)) << "the device renders";
    {
        // The lock is held for this scope only. Moving to another driver ends the old thread,
        // whose callback takes the same lock, so holding it across that call could block both
        // sides.
        std::lock_guard<std::mutex> lock(s_ThreadEventsLock);
        ASSERT_EQ(s_ThreadEvents.size(), 1u);
        EXPECT_EQ(s_ThreadEvents[0].event, Kit::kMixerThreadStarted);
        EXPECT_NE(s_ThreadEvents[0].thread, std::this_thread::get_id());
    }

    // Moving to a device opens a thread of its own: the old one ends first, the new one starts.
    // The unit is in the graph from the new thread's first block on.
    ASSERT_EQ(system->setDriver(0), Kit::kOk);
    // The count can reach two only by the probe running on a second thread.
    EXPECT_TRUE(WaitForFirstBlocks(2));
    // Ends the second device thread, which adds the fourth event before the list is checked.
    EXPECT_EQ(system->close(), Kit::kOk);
    system->release();
    // The setting belongs to the whole process, so it is taken back for the tests that follow.
    unsetenv("SDL_AUDIODRIVER");

    std::lock_guard<std::mutex> lock(s_ThreadEventsLock);
    // Two device threads with a start and an end each.
    ASSERT_EQ(s_ThreadEvents.size(), 4u);
    const Kit::MixerThreadEvent order[] = {Kit::kMixerThreadStarted, Kit::kMixerThreadEnding, Kit::kMixerThreadStarted,
                                           Kit::kMixerThreadEnding};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s_ThreadEvents[i].event, order[i]) << i;
    // Ids are compared within each thread's pair of events. The two threads are not compared with
    // each other, as an id may be used again once its thread has ended.
    EXPECT_EQ(s_ThreadEvents[0].thread, s_ThreadEvents[1].thread);
    EXPECT_EQ(s_ThreadEvents[2].thread, s_ThreadEvents[3].thread);
    EXPECT_NE(s_ThreadEvents[0].thread, std::this_thread::get_id());
    EXPECT_NE(s_ThreadEvents[2].thread, std::this_thread::get_id());
    // Exactly one first block for each of the two threads.
    EXPECT_EQ(s_FirstBlocks.load(), 2);
    EXPECT_EQ(s_FirstBlocksBeforeStart.load(), 0) << "a unit ran on a mixer thread before its callback";
}
} // namespace system_tests
