#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

// What the kit's own files share and its users never see: the memory of sample data and DSP
// buffers, the debug level, and the outputs behind the system.
namespace Mirel::AudioKit
{
using KitLock = std::lock_guard<std::recursive_mutex>;

void* KitAlloc(size_t size, MemoryType type);
void KitFree(void* pointer, MemoryType type);
int KitDebugLevel();
void KitNote(const char* format, ...);
// Systems alive; memory callbacks may only change while there are none.
extern int g_LiveSystems;

// A stored name into the caller's buffer, cut to fit and always terminated; refused without room.
inline Result NameOut(const std::string& stored, char* name, int nameLength)
{
    if (name == nullptr || nameLength <= 0)
        return kErrInvalidParam;
    const size_t count = std::min(stored.size(), size_t(nameLength - 1));
    std::memcpy(name, stored.data(), count);
    name[count] = '\0';
    return kOk;
}

// A stored value handed out through the caller's pointer; refused for a null one.
template <class T>
Result ValueOut(T* out, T value)
{
    if (out == nullptr)
        return kErrInvalidParam;
    *out = value;
    return kOk;
}

// Where rendered blocks go. Write is called with every block the mixer renders, under the system's
// lock, and must not allocate.
class Output
{
public:
    virtual ~Output() = default;
    // Rendered at the pace of the wall clock from System::update.
    virtual bool Realtime() const = 0;
    // Renders by itself (a device callback); RenderBlocks is refused.
    virtual bool PullsItself() const { return false; }
    virtual void Write(const float* block, uint32_t frames) = 0;
    virtual void Close() {}
};

std::unique_ptr<Output> CreateNullOutput(bool realtime);
// 16-bit PCM unless float is asked; the header's sizes are written at Close.
Result CreateWavFileOutput(const char* path, int sampleRate, int channels, bool floatSamples, bool realtime,
                           uint32_t maxFrames, std::unique_ptr<Output>& output);
Result CreateSdlOutput(System* system, const std::string& deviceName, int sampleRate, int channels,
                       uint32_t blockLength, std::unique_ptr<Output>& output);
} // namespace Mirel::AudioKit

#include <atomic>
#include <vector>

namespace Mirel::AudioKit
{
// SDL2's audio subsystem, started by the system that lists or opens SDL devices. Device additions
// and removals set the flag (from whichever thread SDL reports them on); System::update raises the
// device-list callback on the main thread.
struct SdlDevice
{
    std::string name;
    int channels = 2;
};
bool SdlAudioStart(std::atomic<bool>* deviceListChanged);
void SdlAudioStop(std::atomic<bool>* deviceListChanged);
// The default device's channel count, then the named devices.
void SdlListDevices(int& defaultChannels, std::vector<SdlDevice>& devices);
void SdlPushDeviceAdded();
} // namespace Mirel::AudioKit
