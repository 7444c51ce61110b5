// The system: its settings and drivers, init and close, the objects it makes, plays, the update
// that raises callbacks on the main thread, and the hand-pumped blocks.
#include "Platform/AudioKit/System.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
// Holds the kit's settings, builds and tears down the mixing objects, and hands out channels.
// Settings gather before init, which lists the drivers, fixes the output, makes the channels, the
// output unit and the master group, and opens an SDL device last. A play takes a channel index
// from a ring of free ones, and FreeChannel returns it to the ring's tail. Blocks are pulled by
// the output itself, paced by update, or asked for through RenderBlocks. m_Lock covers this state,
// and callbacks run while it is held.
constexpr uint32_t kKitVersion = 0x00010000;
constexpr int kMaxVoices = 4095;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

Guid GuidFromName(const std::string& name)
{
    // Two FNV-1a passes with different seeds: stable across runs, distinct for distinct names.
    uint64_t a = 0xcbf29ce484222325ull;
    uint64_t b = 0x84222325cbf29ce4ull;
    for (unsigned char c : name)
    {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull;
    }
    Guid guid;
    // The first hash fills data1 to data3 from its top bits down: 0x1122334455667788 gives
    // 0x11223344, 0x5566 and 0x7788. The second fills data4, highest byte first.
    guid.data1 = uint32_t(a >> 32);
    guid.data2 = uint16_t(a >> 16);
    guid.data3 = uint16_t(a);
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = uint8_t(b >> (56 - 8 * i));
    return guid;
}

// Counts without a mode of their own, such as 3 or 7, are reported as stereo, as 2 is.
SpeakerMode SpeakerModeOfChannels(int channels)
{
    switch (channels)
    {
    case 1: return kSpeakerModeMono;
    case 4: return kSpeakerModeQuad;
    case 5: return kSpeakerModeSurround;
    case 6: return kSpeakerMode5Point1;
    case 8: return kSpeakerMode7Point1;
    default: return kSpeakerModeStereo;
    }
}

// Cuts the name to fit and ends it with a zero: a buffer of 8 gets "Default" from "Default
// output". A null buffer or a length of 0 or less is left alone, so callers may ask for the other
// values without the name.
void CopyName(const std::string& source, char* name, int nameLength)
{
    if (name == nullptr || nameLength <= 0)
        return;
    const size_t count = std::min(source.size(), size_t(nameLength - 1));
    std::memcpy(name, source.data(), count);
    name[count] = '\0';
}
} // namespace

Result System_Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = new System();
    ++g_LiveSystems;
    return kOk;
}

System::System() = default;

// close runs first because it shuts the output, which may be an SDL one. SDL was given a pointer
// to m_DeviceListChanged, so it is stopped before that member goes.
System::~System()
{
    close();
    if (m_SdlAudioStarted)
        SdlAudioStop(&m_DeviceListChanged);
    --g_LiveSystems;
}

// The object is gone when this returns, along with its channels, sounds, groups and units.
Result System::release()
{
    delete this;
    return kOk;
}

// An output that was set explicitly is returned without looking for devices. Auto detection starts
// SDL audio, which then stays up until the destructor; after a failed start, the next call tries
// again.
OutputType System::ResolvedOutput()
{
    if (m_Settings.output != kOutputTypeAutoDetect && m_Settings.output != kOutputTypeUnknown)
        return m_Settings.output;
    // A machine without any audio device (the headless player's) gets the null output.
    if (!m_SdlAudioStarted)
        m_SdlAudioStarted = SdlAudioStart(&m_DeviceListChanged);
    if (!m_SdlAudioStarted)
        return kOutputTypeNoSound;
    int defaultChannels = 0;
    std::vector<SdlDevice> devices;
    SdlListDevices(defaultChannels, devices);
    return devices.empty() ? kOutputTypeNoSound : kOutputTypeSDL;
}

// Rebuilds the list for the current output; callers hold the lock. The result is kept until
// setOutput or a device change marks it stale.
void System::ListDrivers()
{
    m_Drivers.clear();
    const OutputType output = ResolvedOutput();
    if (output == kOutputTypeSDL)
    {
        if (!m_SdlAudioStarted)
            m_SdlAudioStarted = SdlAudioStart(&m_DeviceListChanged);
        // If SDL audio does not start, the list stays empty, and OpenOutput then refuses even
        // index 0.
        if (m_SdlAudioStarted)
        {
            int defaultChannels = 2;
            std::vector<SdlDevice> devices;
            SdlListDevices(defaultChannels, devices);
            // Index 0 is the default device, marked by an empty device name, so the first named
            // device has index 1.
            m_Drivers.push_back({"Default output", "", GuidFromName("Default output"), SpeakerModeOfChannels(defaultChannels)});
            for (const SdlDevice& device : devices)
                m_Drivers.push_back({device.name, device.name, GuidFromName(device.name), SpeakerModeOfChannels(device.channels)});
        }
    }
    else if (output == kOutputTypeWavWriter || output == kOutputTypeWavWriterNRT)
        m_Drivers.push_back({"WAV file", "", GuidFromName("WAV file"), kSpeakerMode7Point1});
    else
        m_Drivers.push_back({"No sound", "", GuidFromName("No sound"), kSpeakerMode7Point1});
    m_DriversListed = true;
}

Result System::setOutput(OutputType output)
{
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (output < kOutputTypeAutoDetect || output > kOutputTypeSDL)
        return kErrInvalidParam;
    m_Settings.output = output;
    // A driver number is an index into the old output's list and means nothing in the new one.
    m_Settings.driver = 0;
    m_DriversListed = false;
    return kOk;
}

// While the system runs, this gives the output in use, so a setting of auto detect reads back as
// SDL or no sound. Before init it gives the setting itself.
Result System::getOutput(OutputType* output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    *output = m_Initialized ? m_OpenOutputType : m_Settings.output;
    return kOk;
}

// Drivers are listed at the first question about them, which may start SDL audio.
Result System::getNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_DriversListed)
        ListDrivers();
    *count = int(m_Drivers.size());
    return kOk;
}

Result System::getDriverInfo(int id, char* name, int nameLength, Guid* guid)
{
    KitLock lock(m_Lock);
    if (!m_DriversListed)
        ListDrivers();
    if (id < 0 || id >= int(m_Drivers.size()))
        return kErrInvalidParam;
    CopyName(m_Drivers[size_t(id)].name, name, nameLength);
    if (guid != nullptr)
        *guid = m_Drivers[size_t(id)].guid;
    return kOk;
}

// The frequency range is the same for each driver, while the speaker mode is the driver's own.
// More than two speaker channels set the multichannel flag, so quad has it and stereo does not.
Result System::getDriverCaps(int id, uint32_t* caps, int* minFrequency, int* maxFrequency, SpeakerMode* speakerMode)
{
    KitLock lock(m_Lock);
    if (!m_DriversListed)
        ListDrivers();
    if (id < 0 || id >= int(m_Drivers.size()))
        return kErrInvalidParam;
    const SpeakerMode mode = m_Drivers[size_t(id)].speakerMode;
    if (caps != nullptr)
        *caps = SpeakerModeChannels(mode) > 2 ? kDriverCapsOutputMultichannel : 0;
    if (minFrequency != nullptr)
        *minFrequency = kMinRate;
    if (maxFrequency != nullptr)
        *maxFrequency = kMaxRate;
    if (speakerMode != nullptr)
        *speakerMode = mode;
    return kOk;
}

// Before init the index is just stored for init to use. While running, an SDL output is reopened
// on the new device; other outputs have no device to move and store the index alone.
Result System::setDriver(int driver)
{
    KitLock lock(m_Lock);
    if (!m_DriversListed)
        ListDrivers();
    if (driver < 0 || driver >= int(m_Drivers.size()))
        return kErrInvalidParam;
    if (!m_Initialized)
    {
        m_Settings.driver = driver;
        return kOk;
    }
    if (m_OpenOutputType != kOutputTypeSDL)
    {
        m_Settings.driver = driver;
        return kOk;
    }
    // Moving a running output: the new device opens before the old one goes.
    std::unique_ptr<Output> previous = std::move(m_Output);
    if (previous)
        previous->Close();
    const Result result = OpenOutput(driver);
    if (result != kOk)
    {
        // m_Settings.driver has not changed yet, so this tries the previous entry again. If that
        // fails too, a null output takes its place, and the caller gets kErrOutputInit in both
        // cases.
        if (OpenOutput(m_Settings.driver) != kOk)
            m_Output = CreateNullOutput(true);
        return kErrOutputInit;
    }
    m_Settings.driver = driver;
    return kOk;
}

Result System::getDriver(int* driver)
{
    if (driver == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    *driver = m_Settings.driver;
    return kOk;
}

// Fixed while running: init derives the output channel count from the mode, and the block buffers
// are sized by that count.
Result System::setSpeakerMode(SpeakerMode mode)
{
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (mode < kSpeakerModeRaw || mode >= kSpeakerModeCount)
        return kErrInvalidParam;
    m_Settings.speakerMode = mode;
    return kOk;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    *mode = m_Settings.speakerMode;
    return kOk;
}

// The length is in frames per block: 1024 frames at 48000 Hz last about 21 ms. It sizes each block
// buffer, so it cannot change while running. numBuffers also limits how many blocks RenderPaced
// makes up in one call.
Result System::setDSPBufferSize(uint32_t length, int numBuffers)
{
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (length < 64 || length > 16384 || numBuffers < 2 || numBuffers > 16)
        return kErrInvalidParam;
    m_Settings.bufferLength = length;
    m_Settings.numBuffers = numBuffers;
    return kOk;
}

Result System::getDSPBufferSize(uint32_t* length, int* numBuffers)
{
    KitLock lock(m_Lock);
    if (length != nullptr)
        *length = m_Settings.bufferLength;
    if (numBuffers != nullptr)
        *numBuffers = m_Settings.numBuffers;
    return kOk;
}

// The number of output channels follows from the speaker mode, so numOutputChannels has to be 0
// here, while getSoftwareFormat reports the real count.
Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                                 Resampler resampler)
{
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        return kErrInvalidParam;
    if (format < kSoundFormatPCM8 || format > kSoundFormatPCMFloat || numOutputChannels != 0 || maxInputChannels < 1 ||
        maxInputChannels > 16 || (resampler != kResamplerNoInterp && resampler != kResamplerLinear))
        return kErrInvalidParam;
    m_Settings.sampleRate = sampleRate;
    m_Settings.format = format;
    m_Settings.maxInputChannels = maxInputChannels;
    m_Settings.resampler = resampler;
    return kOk;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                                 Resampler* resampler, int* bits)
{
    KitLock lock(m_Lock);
    if (sampleRate != nullptr)
        *sampleRate = m_Settings.sampleRate;
    if (format != nullptr)
        *format = m_Settings.format;
    if (numOutputChannels != nullptr)
        *numOutputChannels = SpeakerModeChannels(m_Settings.speakerMode);
    if (maxInputChannels != nullptr)
        *maxInputChannels = m_Settings.maxInputChannels;
    if (resampler != nullptr)
        *resampler = m_Settings.resampler;
    if (bits != nullptr)
        *bits = m_Settings.format == kSoundFormatPCM16 ? 16 : 32;
    return kOk;
}

// Separate from the channel count given to init, which decides how many Channel objects exist.
// Zero is accepted.
Result System::setSoftwareChannels(int count)
{
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (count < 0 || count > kMaxVoices)
        return kErrInvalidParam;
    m_Settings.softwareChannels = count;
    return kOk;
}

Result System::getSoftwareChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    *count = m_Settings.softwareChannels;
    return kOk;
}

// Refused after init, so the callbacks stay put while loads read them without the lock.
Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int blockAlign)
{
    (void)blockAlign;
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    // Counts the callbacks given. Four nulls bring stdio back, and a partial set such as three is
    // refused, since reading a file may need all of them.
    const int given = (open != nullptr) + (close != nullptr) + (read != nullptr) + (seek != nullptr);
    if (given != 0 && given != 4)
        return kErrInvalidParam;
    m_FileOpen = open;
    m_FileClose = close;
    m_FileRead = read;
    m_FileSeek = seek;
    return kOk;
}

Result System::setStreamBufferSize(uint32_t size, TimeUnit unit)
{
    if (size == 0 || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes && unit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    m_StreamBufferSize = size;
    return kOk;
}

// Gives a silent buffer for one block: 1024 frames of 6 channels are 6144 floats, or 24576 bytes.
// The buffer is also recorded in m_BlockBuffers, so close can free those that nobody returned.
// Returns null when memory runs out, which callers have to check.
float* System::AllocBlockBuffer()
{
    const size_t floats = size_t(m_Settings.bufferLength) * size_t(m_OutputChannels);
    float* buffer = static_cast<float*>(KitAlloc(floats * sizeof(float), kMemoryDSPBuffer));
    if (buffer == nullptr)
        return nullptr;
    std::fill(buffer, buffer + floats, 0.0f);
    m_BlockBuffers.push_back(buffer);
    return buffer;
}

void System::FreeBlockBuffer(float* buffer)
{
    if (buffer == nullptr)
        return;
    KitLock lock(m_Lock);
    // A buffer that is not on the list is ignored, so one that was already returned is not freed
    // twice. The last entry fills the gap, as the order of the list carries no meaning.
    const auto found = std::find(m_BlockBuffers.begin(), m_BlockBuffers.end(), buffer);
    if (found == m_BlockBuffers.end())
        return;
    *found = m_BlockBuffers.back();
    m_BlockBuffers.pop_back();
    KitFree(buffer, kMemoryDSPBuffer);
}

// Works from m_OpenOutputType, which must be set first. Types other than SDL end in a null output
// and kOk, which is why init handles the WAV writers itself and ignores the result for the rest.
Result System::OpenOutput(int driver)
{
    const OutputType type = m_OpenOutputType;
    if (type == kOutputTypeSDL)
    {
        // No device to open (SDL listed none) is a failed output, as a refused device is.
        if (driver < 0 || driver >= int(m_Drivers.size()))
            return kErrOutputInit;
        return CreateSdlOutput(this, m_Drivers[size_t(driver)].deviceName, m_Settings.sampleRate, m_OutputChannels,
                               m_Settings.bufferLength, m_Output);
    }
    m_Output = CreateNullOutput(type == kOutputTypeNoSound);
    return kOk;
}

// The order matters: the output type and channel count come before the buffers sized by them, and
// the whole mixing graph stands before a device may ask for blocks.
Result System::init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    (void)flags;
    KitLock lock(m_Lock);
    if (m_Initialized)
        return kErrInitialized;
    if (maxChannels < 1 || maxChannels > kMaxVoices)
        return kErrInvalidParam;
    if (!m_DriversListed)
        ListDrivers();
    // The list may have become shorter since the driver was chosen; the first entry is used then.
    if (m_Settings.driver >= int(m_Drivers.size()))
        m_Settings.driver = 0;
    m_OpenOutputType = ResolvedOutput();
    m_OutputChannels = SpeakerModeChannels(m_Settings.speakerMode);
    if (m_OpenOutputType == kOutputTypeWavWriter || m_OpenOutputType == kOutputTypeWavWriterNRT)
    {
        // For the WAV writers extraDriverData is the path of the file to write, as a zero-ended
        // string.
        const char* path = static_cast<const char*>(extraDriverData);
        if (path == nullptr || *path == '\0')
            return kErrInvalidParam;
        const Result result =
            CreateWavFileOutput(path, m_Settings.sampleRate, m_OutputChannels, m_Settings.format == kSoundFormatPCMFloat,
                                m_OpenOutputType == kOutputTypeWavWriter, m_Settings.bufferLength, m_Output);
        // Nothing has been built yet and m_Initialized is still false, so returning is enough.
        if (result != kOk)
            return result;
    }
    else if (m_OpenOutputType != kOutputTypeSDL)
    {
        OpenOutput(m_Settings.driver);
    }

    // The vector keeps its size until close, so the Channel pointers given to callers stay valid
    // that long.
    m_Channels = std::vector<Channel>(size_t(maxChannels));
    m_FreeRing.assign(size_t(maxChannels), 0);
    for (int i = 0; i < maxChannels; ++i)
    {
        m_Channels[size_t(i)].m_Index = i;
        m_Channels[size_t(i)].m_System = this;
        // The ring starts with every index free and in order, so the first plays get channels 0,
        // 1, 2 and so on.
        m_FreeRing[size_t(i)] = i;
    }
    m_FreeHead = 0;
    m_FreeCount = size_t(maxChannels);
    m_Candidates.assign(size_t(maxChannels), 0);
    m_Clock = 0;
    m_PacedBlocks = 0;
    m_PaceStart = std::chrono::steady_clock::now();

    m_OutputUnit = new DSP(this, kDSPTypeMixer, DSP::Role::kOutput);
    std::strcpy(m_OutputUnit->m_Description.name, "Output");
    m_Master = new ChannelGroup(this, "master");
    // The master's head feeds the output unit, so whatever plays under the master reaches the
    // output.
    m_OutputUnit->addInput(m_Master->m_Head);
    // Set before the checks below, because close returns early on a system that is not initialized
    // and would leave the new objects behind. close takes m_Lock again on this thread, so the lock
    // has to be recursive.
    m_Initialized = true;
    // A unit whose block buffer could not be allocated has a null pointer here.
    if (m_OutputUnit->m_In == nullptr || m_Master->m_Mix->m_Out == nullptr)
    {
        close();
        return kErrMemory;
    }
    if (m_OpenOutputType == kOutputTypeSDL)
    {
        // Last: the device's callback starts rendering as soon as it is open.
        const Result result = OpenOutput(m_Settings.driver);
        if (result != kOk)
        {
            close();
            return result;
        }
    }
    return kOk;
}

// Waits for queued loads to finish rather than dropping them, then takes everything down from the
// channels to the buffers. The settings are kept, so init may be called again. On a system that is
// not running it returns kOk.
Result System::close()
{
    {
        std::unique_lock<std::mutex> load(m_LoadLock);
        m_LoadDone.wait(load, [this] { return m_LoadQueue.empty() && m_Loading == nullptr; });
        m_LoaderStop = true;
        m_LoadWake.notify_all();
    }
    // Joined before sounds are deleted, since the loader writes into them. The stop flag is then
    // cleared so that a later loader does not end at once.
    if (m_Loader.joinable())
        m_Loader.join();
    m_LoaderStop = false;

    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kOk;
    // Stopped while their sounds, units and groups still exist, as end callbacks may ask for them.
    for (Channel& channel : m_Channels)
        if (channel.m_InUse)
            channel.stop();
    // A device's callback waiting for this lock gives up once its output is closing.
    if (m_Output)
        m_Output->Close();
    m_Output.reset();
    // Frees the sounds their owners did not release; a bank's subsounds go through the bank's
    // destructor.
    for (Sound* sound : m_Sounds)
        delete sound;
    m_Sounds.clear();
    for (ChannelGroup* group : m_Groups)
        delete group;
    m_Groups.clear();
    m_Master = nullptr;
    for (DSP* unit : m_Units)
        delete unit;
    m_Units.clear();
    m_OutputUnit = nullptr;
    // By now these are the buffers still on the list after the groups and units have gone.
    for (float* buffer : m_BlockBuffers)
        KitFree(buffer, kMemoryDSPBuffer);
    m_BlockBuffers.clear();
    // From here on the Channel pointers that playSound and getChannel gave out are dangling.
    m_Channels.clear();
    m_FreeRing.clear();
    m_FreeCount = 0;
    m_Candidates.clear();
    m_Clock = 0;
    m_Initialized = false;
    return kOk;
}

Result System::getVersion(uint32_t* version)
{
    if (version == nullptr)
        return kErrInvalidParam;
    *version = kKitVersion;
    return kOk;
}

// Called from update on the thread that calls it, with the lock held.
Result System::setCallback(SystemCallback callback)
{
    KitLock lock(m_Lock);
    m_Callback = callback;
    return kOk;
}

Result System::setMixerThreadCallback(MixerThreadCallback callback)
{
    KitLock lock(m_Lock);
    m_MixerThreadCallback = callback;
    return kOk;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    KitLock lock(m_Lock);
    m_RolloffCallback = callback;
    return kOk;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The distance factor must be above 0, while the other two may be 0.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale) ||
        dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kOk;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    KitLock lock(m_Lock);
    if (dopplerScale != nullptr)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_RolloffScale;
    return kOk;
}

Result System::set3DNumListeners(int count)
{
    // One listener: what the engine's callers use.
    return count == 1 ? kOk : kErrInvalidParam;
}

// A null pointer leaves that attribute as it was, so a caller may move the listener without
// turning it. The vectors are stored as given, without being normalized.
Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (position != nullptr)
        m_ListenerPosition = *position;
    if (velocity != nullptr)
        m_ListenerVelocity = *velocity;
    if (forward != nullptr)
        m_ListenerForward = *forward;
    if (up != nullptr)
        m_ListenerUp = *up;
    return kOk;
}

Result System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (position != nullptr)
        *position = m_ListenerPosition;
    if (velocity != nullptr)
        *velocity = m_ListenerVelocity;
    if (forward != nullptr)
        *forward = m_ListenerForward;
    if (up != nullptr)
        *up = m_ListenerUp;
    return kOk;
}

// Splits the 64-bit clock: 0x100000002 gives hi 1 and lo 2. Both halves are read under one lock,
// so they belong to the same moment. init and close set the clock back to 0.
Result System::getDSPClock(uint32_t* hi, uint32_t* lo)
{
    KitLock lock(m_Lock);
    if (hi != nullptr)
        *hi = uint32_t(m_Clock >> 32);
    if (lo != nullptr)
        *lo = uint32_t(m_Clock);
    return kOk;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    *group = m_Master;
    return kOk;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    ChannelGroup* created = new ChannelGroup(this, name != nullptr ? name : "");
    // The group's two units need a block buffer each; if either allocation failed, the group is
    // released before it joins the master.
    if (created->m_Head->m_Out == nullptr || created->m_Mix->m_Out == nullptr)
    {
        created->release();
        return kErrMemory;
    }
    // A new group plays under the master until it is given another parent.
    m_Master->addGroup(created);
    *group = created;
    return kOk;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    // Parameters are optional, but a count above 0 needs the array that goes with it.
    if (description == nullptr || dsp == nullptr || description->numParameters < 0 ||
        (description->numParameters > 0 && description->paramDesc == nullptr))
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    DSP* unit = new DSP(this, kDSPTypeUnknown, DSP::Role::kUnit);
    if (unit->m_Out == nullptr)
    {
        unit->release();
        return kErrMemory;
    }
    unit->m_Description = *description;
    // The caller's name may fill the whole array, so its last byte is forced to zero.
    unit->m_Description.name[sizeof(unit->m_Description.name) - 1] = '\0';
    unit->m_Parameters.assign(description->paramDesc, description->paramDesc + description->numParameters);
    // The description now points at the unit's own copy of the parameters, so the caller's array
    // may go. Changing the size of m_Parameters later would leave this pointer stale.
    unit->m_Description.paramDesc = unit->m_Parameters.data();
    unit->m_UserData = description->userData;
    // Called after the parameters and user data are in place, so the callback can use them. *dsp
    // is set once it has succeeded.
    if (description->create != nullptr)
    {
        const Result result = description->create(unit);
        if (result != kOk)
        {
            // Never made: its release function is not called.
            unit->m_Description.release = nullptr;
            unit->release();
            *dsp = nullptr;
            return result;
        }
    }
    *dsp = unit;
    return kOk;
}

// The sound must have finished loading. On an error *channel is left as it was.
Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    if (sound == nullptr || channel == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    const int state = sound->m_OpenState.load();
    if (state == kOpenStateLoading)
        return kErrNotReady;
    // The load's own error comes back here, so a non-blocking open of a file that was not found
    // gives kErrFileNotFound at play time.
    if (state == kOpenStateError)
        return sound->m_OpenResult != kOk ? sound->m_OpenResult : kErrFileBad;
    return PlayOn(channelIndex, sound, nullptr, paused, channel);
}

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    // The output and mixer units belong to the system and its groups, so just units with the kUnit
    // role may be played.
    if (dsp == nullptr || channel == nullptr || dsp->m_Role != DSP::Role::kUnit)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    return PlayOn(channelIndex, nullptr, dsp, paused, channel);
}

// Callers hold the lock and have checked the sound or the unit; one of the two is null.
Result System::PlayOn(int channelIndex, Sound* sound, DSP* dsp, bool paused, Channel** channel)
{
    Channel* chosen = nullptr;
    if (channelIndex == kChannelFree)
    {
        // With every channel taken the play fails; no playing channel is cut off to make room.
        if (m_FreeCount == 0)
            return kErrChannelAlloc;
        // Taken from the head, while freed indexes join at the tail, so a channel that just ended
        // is reused as late as possible. In a ring of 4, head 3 moves on to 0.
        const int index = m_FreeRing[m_FreeHead];
        m_FreeHead = (m_FreeHead + 1) % m_FreeRing.size();
        --m_FreeCount;
        chosen = &m_Channels[size_t(index)];
    }
    else
    {
        if (channelIndex < 0 || channelIndex >= int(m_Channels.size()))
            return kErrInvalidParam;
        chosen = &m_Channels[size_t(channelIndex)];
        if (chosen->m_InUse)
            chosen->stop();
        // Take it out of the free ring, keeping the others' order.
        for (size_t i = 0; i < m_FreeCount; ++i)
        {
            const size_t at = (m_FreeHead + i) % m_FreeRing.size();
            if (m_FreeRing[at] != channelIndex)
                continue;
            // Entries ahead of the chosen one move back a slot, then the head steps over the spare
            // one. Taking 7 from 5, 2, 7, 3 gives 5, 5, 2, 3 and leaves 5, 2, 3.
            for (size_t j = i; j > 0; --j)
                m_FreeRing[(m_FreeHead + j) % m_FreeRing.size()] = m_FreeRing[(m_FreeHead + j - 1) % m_FreeRing.size()];
            m_FreeHead = (m_FreeHead + 1) % m_FreeRing.size();
            --m_FreeCount;
            break;
        }
    }
    // A play starts under the master group, whatever group the channel was in before.
    chosen->Start(this, sound, dsp, m_Master, paused);
    *channel = chosen;
    return kOk;
}

// Must run once for each play, or the same index would stand in the ring twice and two plays would
// share a channel. Leaving the group comes first, while the channel still has its sound or unit.
void System::FreeChannel(Channel* channel)
{
    channel->MoveToGroup(nullptr);
    channel->m_InUse = false;
    channel->m_Sound = nullptr;
    channel->m_DSP = nullptr;
    channel->m_Callback = nullptr;
    channel->m_UserData = nullptr;
    // The tail is head plus count, wrapped: in a ring of 4 with head 3 and 2 free, the index goes
    // to slot 1.
    m_FreeRing[(m_FreeHead + m_FreeCount) % m_FreeRing.size()] = channel->m_Index;
    ++m_FreeCount;
}

void System::RaiseEnd(Channel* channel)
{
    // Called with the lock held once; the callback may call back into the kit on this thread.
    channel->m_EndPending = false;
    channel->m_VirtualChangePending = false;
    if (channel->m_Callback != nullptr)
    {
        channel->m_InEndCallback = true;
        channel->m_Callback(channel, kChannelCallbackEnd, nullptr, nullptr);
        channel->m_InEndCallback = false;
    }
    // Freed after the callback, which can therefore still ask the channel about its sound. The
    // index is not in the ring until now, so a play on any free channel from the callback gets a
    // different one.
    FreeChannel(channel);
}

Result System::getChannel(int channelIndex, Channel** channel)
{
    if (channel == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (channelIndex < 0 || channelIndex >= int(m_Channels.size()))
        return kErrInvalidParam;
    *channel = &m_Channels[size_t(channelIndex)];
    return kOk;
}

Result System::getChannelsPlaying(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    int playing = 0;
    // A channel that has ended but waits for update to raise its callback is still in use, yet is
    // not counted as playing.
    for (const Channel& channel : m_Channels)
        playing += channel.m_InUse && !channel.m_Ended;
    *count = playing;
    return kOk;
}

Result System::setUserData(void* userData)
{
    m_UserData = userData;
    return kOk;
}

Result System::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOk;
}

void System::DeliverChannelEvents()
{
    for (Channel& channel : m_Channels)
    {
        if (!channel.m_InUse)
            continue;
        // A change of virtual state is not reported for a channel about to end. The flag is
        // cleared first, so a new change during the callback is kept for later.
        if (channel.m_VirtualChangePending && !channel.m_EndPending)
        {
            channel.m_VirtualChangePending = false;
            if (channel.m_Callback != nullptr)
                channel.m_Callback(&channel, kChannelCallbackVirtualVoice, nullptr, nullptr);
        }
        // Tested again because the callback above may have stopped this channel.
        if (channel.m_InUse && channel.m_EndPending)
            RaiseEnd(&channel);
    }
}

// Rendering comes first, so an end pending after it is raised in the same call.
Result System::update()
{
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    RenderPaced();
    for (Channel& channel : m_Channels)
        if (channel.m_InUse && !channel.m_Ended)
            channel.Update3D();
    DeliverChannelEvents();
    // exchange reads and clears in one step, so a change that arrives meanwhile is kept for the
    // next update. The drivers are listed again at the next question, which may be asked from the
    // callback itself.
    if (m_DeviceListChanged.exchange(false))
    {
        m_DriversListed = false;
        if (m_Callback != nullptr)
            m_Callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    }
    return kOk;
}

// Mixes count blocks at once, regardless of the clock. An output that pulls its own blocks refuses
// with kErrBadCommand, since the same blocks would be mixed from two sides. A count of 0 does
// nothing.
Result System::RenderBlocks(int count)
{
    if (count < 0)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    if (m_Output && m_Output->PullsItself())
        return kErrBadCommand;
    for (int i = 0; i < count; ++i)
    {
        MixBlock();
        if (m_Output)
            m_Output->Write(m_OutputUnit->m_Result, m_Settings.bufferLength);
    }
    return kOk;
}

void System::RenderPaced()
{
    if (!m_Output || !m_Output->Realtime())
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_PaceStart).count();
    // Counted from the start of the pace, not from the last call, so fractions of a block do not
    // add up to drift. After 0.5 s at 48000 Hz with 1024-frame blocks, 24000 / 1024 gives 23
    // blocks due.
    const uint64_t due = uint64_t(elapsed * double(m_Settings.sampleRate) / double(m_Settings.bufferLength));
    // A main thread that stalled does not make the mixer catch up for seconds: what is further
    // behind than the buffer count is skipped.
    const uint64_t limit = uint64_t(m_Settings.numBuffers);
    // With 23 blocks done, 120 due and a limit of 4, the count jumps to 116 and 4 blocks are
    // mixed.
    if (due > m_PacedBlocks + limit)
        m_PacedBlocks = due - limit;
    while (m_PacedBlocks < due)
    {
        MixBlock();
        m_Output->Write(m_OutputUnit->m_Result, m_Settings.bufferLength);
        ++m_PacedBlocks;
    }
}

// With SDL running, the change goes in as an SDL event; otherwise the flag is set directly and the
// next update reports it.
void System::SimulateDeviceListChange()
{
    if (m_SdlAudioStarted)
        SdlPushDeviceAdded();
    else
        m_DeviceListChanged = true;
}
} // namespace Mirel::AudioKit
