// The SDL2 audio output: a callback device that renders the kit's blocks on SDL's audio thread,
// and the device list with its add and remove events.
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/System.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace Mirel::AudioKit
{
namespace
{
int WatchDevices(void* userData, SDL_Event* event)
{
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture == 0)
        static_cast<std::atomic<bool>*>(userData)->store(true);
    return 1;
}

// The device thread's start and end as the layer above is told of them. SDL gives no hook of its
// own at either end, so the start is the thread's first callback and the end is the destructor of
// this thread-local, which runs on the thread as it exits, inside the close that joins it.
struct MixerThreadScope
{
    MixerThreadCallback callback = nullptr;
    bool started = false;

    void Start(MixerThreadCallback startedWith)
    {
        started = true;
        callback = startedWith;
        if (callback != nullptr)
            callback(kMixerThreadStarted);
    }
    ~MixerThreadScope()
    {
        if (callback != nullptr)
            callback(kMixerThreadEnding);
    }
};
thread_local MixerThreadScope t_MixerThread;
} // namespace

class SdlOutput final : public Output
{
public:
    SdlOutput(System* system, uint32_t blockLength, int channels)
        : m_System(system), m_ThreadCallback(system->m_MixerThreadCallback),
          m_Block(size_t(blockLength) * size_t(channels), 0.0f)
    {
    }
    ~SdlOutput() override { Close(); }

    bool Realtime() const override { return false; }
    bool PullsItself() const override { return true; }
    void Write(const float*, uint32_t) override {}

    Result Open(const std::string& deviceName, int sampleRate, int channels, uint32_t blockLength)
    {
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = uint8_t(channels);
        want.samples = uint16_t(std::min<uint32_t>(blockLength, 32768));
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts our format to the device's when they differ.
        m_Device = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want, &have, 0);
        if (m_Device == 0)
        {
            KitNote("SDL cannot open audio device '%s': %s", deviceName.c_str(), SDL_GetError());
            return kErrOutputInit;
        }
        SDL_PauseAudioDevice(m_Device, 0);
        return kOk;
    }

    void Close() override
    {
        if (m_Device == 0)
            return;
        // The callback may be waiting for the kit's lock, which the closing thread may hold.
        m_Closing = true;
        SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
    }

private:
    static void Callback(void* userData, Uint8* stream, int length)
    {
        static_cast<SdlOutput*>(userData)->Fill(reinterpret_cast<float*>(stream), size_t(length) / sizeof(float));
    }

    void Fill(float* out, size_t floats)
    {
        // First of all: the units the first block runs may need the thread registered.
        if (!t_MixerThread.started)
            t_MixerThread.Start(m_ThreadCallback);
        while (floats > 0)
        {
            if (m_Left == 0)
            {
                std::unique_lock<std::recursive_mutex> lock(m_System->m_Lock, std::try_to_lock);
                while (!lock.owns_lock())
                {
                    if (m_Closing)
                    {
                        std::fill(out, out + floats, 0.0f);
                        return;
                    }
                    std::this_thread::yield();
                    lock.try_lock();
                }
                m_System->MixBlock();
                std::memcpy(m_Block.data(), m_System->m_OutputUnit->m_Result, m_Block.size() * sizeof(float));
                m_Left = m_Block.size();
            }
            const size_t count = std::min(floats, m_Left);
            std::memcpy(out, m_Block.data() + (m_Block.size() - m_Left), count * sizeof(float));
            out += count;
            floats -= count;
            m_Left -= count;
        }
    }

    System* m_System;
    // Taken at construction, under the system's lock; read only on the device thread.
    MixerThreadCallback m_ThreadCallback;
    SDL_AudioDeviceID m_Device = 0;
    std::atomic<bool> m_Closing{false};
    std::vector<float> m_Block;
    size_t m_Left = 0;
};

Result CreateSdlOutput(System* system, const std::string& deviceName, int sampleRate, int channels,
                       uint32_t blockLength, std::unique_ptr<Output>& output)
{
    auto sdl = std::make_unique<SdlOutput>(system, blockLength, channels);
    const Result result = sdl->Open(deviceName, sampleRate, channels, blockLength);
    if (result != kOk)
        return result;
    output = std::move(sdl);
    return kOk;
}

bool SdlAudioStart(std::atomic<bool>* deviceListChanged)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        KitNote("SDL audio unavailable: %s", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(&WatchDevices, deviceListChanged);
    return true;
}

void SdlAudioStop(std::atomic<bool>* deviceListChanged)
{
    SDL_DelEventWatch(&WatchDevices, deviceListChanged);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlListDevices(int& defaultChannels, std::vector<SdlDevice>& devices)
{
    defaultChannels = 2;
    char* defaultName = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) == 0)
    {
        defaultChannels = spec.channels > 0 ? spec.channels : 2;
        SDL_free(defaultName);
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name == nullptr)
            continue;
        SdlDevice device;
        device.name = name;
        if (SDL_GetAudioDeviceSpec(i, 0, &spec) == 0 && spec.channels > 0)
            device.channels = spec.channels;
        devices.push_back(device);
    }
}

void SdlPushDeviceAdded()
{
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.which = 0;
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
}
} // namespace Mirel::AudioKit
