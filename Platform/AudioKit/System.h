#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The audio kit's system: the output and its drivers, the software format, the voice pool, the
// group tree under the master group, the DSP graph and its 64-bit clock (frames rendered), 3D
// settings and the one listener, and the sounds made from files or memory.
//
//   AudioKit::System* system = nullptr;
//   AudioKit::System_Create(&system);
//   system->setOutput(AudioKit::kOutputTypeNoSoundNRT);
//   system->init(512, 0, nullptr);
//   system->createSound(bytes, AudioKit::kModeOpenMemory | AudioKit::kMode2D, &info, &sound);
//   system->playSound(AudioKit::kChannelFree, sound, true, &channel); // always started paused here
//   channel->setPaused(false);
//   system->RenderBlocks(4);  // non-realtime outputs: blocks only when asked
//   system->update();         // channel callbacks, 3D, device changes
//   system->release();
//
// Everything but the mixer runs on the main thread; the mixer runs on the SDL output's callback
// thread, or on the main thread inside update (realtime null and WAV outputs) and RenderBlocks.
// One lock (recursive, so that callbacks may call back into the kit) guards all mixer state.
namespace Mirel::AudioKit
{
struct PcmData;
class Output;
class ChannelGroup;

Result System_Create(System** system);
// Where the kit's sample data and DSP buffers come from; before any system exists. Types not in
// typeFlags use the C++ heap.
Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, MemoryType typeFlags);
// Above 0 the kit prints its own notes (output failures) to stderr.
Result Debug_SetLevel(int level);

class System
{
public:
    Result release();
    // Before init.
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int nameLength, Guid* guid);
    Result getDriverCaps(int id, uint32_t* caps, int* minFrequency, int* maxFrequency, SpeakerMode* speakerMode);
    // Before init it chooses the device init opens; after init it moves the output to that device
    // (kErrOutputInit when it cannot be opened, the old one staying).
    Result setDriver(int driver);
    Result getDriver(int* driver);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    // length in frames (64..16384), numBuffers 2..16.
    Result setDSPBufferSize(uint32_t length, int numBuffers);
    Result getDSPBufferSize(uint32_t* length, int* numBuffers);
    // Rates outside 8000..192000 are refused with kErrInvalidParam.
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             Resampler resampler);
    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                             Resampler* resampler, int* bits);
    // The number of real (mixed) voices; the others of the pool are virtual.
    Result setSoftwareChannels(int count);
    Result getSoftwareChannels(int* count);
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                         int blockAlign);
    Result setStreamBufferSize(uint32_t size, TimeUnit unit);
    // maxChannels: the voice pool (1..4095). extraDriverData: the file name for the WAV outputs.
    Result init(int maxChannels, uint32_t flags, void* extraDriverData);
    // Stops every channel (end callbacks run), closes the output and frees the groups, units and
    // sounds left; the system can be set up and init again.
    Result close();
    Result update();
    Result getVersion(uint32_t* version);

    Result setCallback(SystemCallback callback);
    // Taken by each output device as it opens: a device thread already running keeps the callback
    // it started with, so that its ending pairs with its start.
    Result setMixerThreadCallback(MixerThreadCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DNumListeners(int count);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);

    // Frames rendered since init.
    Result getDSPClock(uint32_t* hi, uint32_t* lo);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createSound(const char* nameOrData, Mode mode, const CreateSoundExInfo* exInfo, Sound** sound);
    Result createStream(const char* nameOrData, Mode mode, const CreateSoundExInfo* exInfo, Sound** sound);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(DSPType type, DSP** dsp);
    // Both start the voice paused when asked; kErrNotReady for a sound still opening, kErrChannelAlloc
    // when every voice of the pool is taken.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    Result getChannel(int channelIndex, Channel** channel);
    Result getChannelsPlaying(int* count);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

    // Renders n blocks now, on the calling thread, into the output (any output but SDL's, whose
    // device pulls its own); the clock, delays and voice changes are then exact and repeatable.
    Result RenderBlocks(int count);
    // For tests: a device-list change as SDL would report it.
    void SimulateDeviceListChange();

private:
    friend class Sound;
    friend class Channel;
    friend class ChannelGroup;
    friend class DSP;
    friend class SdlOutput;
    friend Result System_Create(System** system);

    struct Settings
    {
        OutputType output = kOutputTypeAutoDetect;
        int driver = 0;
        SpeakerMode speakerMode = kSpeakerModeStereo;
        uint32_t bufferLength = 1024;
        int numBuffers = 4;
        int sampleRate = 48000;
        SoundFormat format = kSoundFormatPCMFloat;
        int maxInputChannels = 6;
        Resampler resampler = kResamplerLinear;
        int softwareChannels = 32;
    };
    struct Driver
    {
        std::string name;
        // The device name SDL opens; empty for the default device.
        std::string deviceName;
        Guid guid;
        SpeakerMode speakerMode = kSpeakerModeStereo;
    };

    System();
    ~System();
    OutputType ResolvedOutput();
    void ListDrivers();
    Result OpenOutput(int driver);
    Result LoadSound(Sound* sound, const char* name, const CreateSoundExInfo* exInfo);
    static Result FillSound(Sound* sound, const PcmData& pcm, SoundType type);
    void LoaderMain();
    Result PlayOn(int channelIndex, Sound* sound, DSP* dsp, bool paused, Channel** channel);
    void FreeChannel(Channel* channel);
    void RaiseEnd(Channel* channel);
    void DeliverChannelEvents();
    void MixBlock();
    void MixVoice(Channel& channel, float* buffer, uint32_t frames);
    void AdvanceVoice(Channel& channel, uint32_t frames);
    void ChooseRealVoices();
    void WorkOutGroups(ChannelGroup* group, float audibility, bool paused);
    void RenderUnit(DSP* unit, uint32_t frames);
    void RenderPaced();
    float* AllocBlockBuffer();
    // Gives a block buffer back as its DSP goes, under the lock the mixer reads the buffers under.
    void FreeBlockBuffer(float* buffer);

    std::recursive_mutex m_Lock;
    Settings m_Settings;
    bool m_Initialized = false;
    int m_OutputChannels = 2;
    std::unique_ptr<Output> m_Output;
    OutputType m_OpenOutputType = kOutputTypeAutoDetect;
    std::vector<Driver> m_Drivers;
    bool m_DriversListed = false;
    bool m_SdlAudioStarted = false;
    std::atomic<bool> m_DeviceListChanged{false};

    FileOpenCallback m_FileOpen = nullptr;
    FileCloseCallback m_FileClose = nullptr;
    FileReadCallback m_FileRead = nullptr;
    FileSeekCallback m_FileSeek = nullptr;
    uint32_t m_StreamBufferSize = 16384;
    SystemCallback m_Callback = nullptr;
    MixerThreadCallback m_MixerThreadCallback = nullptr;
    RolloffCallback m_RolloffCallback = nullptr;
    void* m_UserData = nullptr;

    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    Vector m_ListenerPosition;
    Vector m_ListenerVelocity;
    Vector m_ListenerForward{0.0f, 0.0f, 1.0f};
    Vector m_ListenerUp{0.0f, 1.0f, 0.0f};

    uint64_t m_Clock = 0;
    std::vector<Channel> m_Channels;
    // Free voices, oldest freed first, so a handle just given up is the last to be reused.
    std::vector<int> m_FreeRing;
    size_t m_FreeHead = 0;
    size_t m_FreeCount = 0;
    // Scratch of the voice choice, sized at init.
    std::vector<int> m_Candidates;
    ChannelGroup* m_Master = nullptr;
    std::vector<ChannelGroup*> m_Groups;
    std::vector<DSP*> m_Units;
    std::vector<Sound*> m_Sounds;
    DSP* m_OutputUnit = nullptr;
    std::vector<float*> m_BlockBuffers;

    // Realtime pacing of the null and WAV outputs: blocks due since init by the wall clock.
    std::chrono::steady_clock::time_point m_PaceStart;
    uint64_t m_PacedBlocks = 0;

    // Non-blocking opens.
    std::mutex m_LoadLock;
    std::condition_variable m_LoadWake;
    std::condition_variable m_LoadDone;
    struct LoadRequest
    {
        Sound* sound;
        std::string name;
        const char* opaqueName;
        bool hasExInfo;
        CreateSoundExInfo exInfo;
        std::vector<uint8_t> memory;
    };
    std::deque<LoadRequest> m_LoadQueue;
    Sound* m_Loading = nullptr;
    bool m_LoaderStop = false;
    std::thread m_Loader;
};
} // namespace Mirel::AudioKit
