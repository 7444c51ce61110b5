#pragma once

#include <cstdint>

// The audio kit's shared vocabulary: result codes and their texts, mode bits, time units, delay
// types, output types, speaker modes, formats, open states and the small records the kit's calls
// pass. Every call of the kit returns a Result; 0 is success.
namespace Mirel::AudioKit
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;

// The codes the kit's callers test by number keep these values; the table of texts
// (ErrorString) has one entry per code from 0 to kResultCodeCount - 1.
enum Result : int
{
    kOk = 0,
    kErrBadCommand = 2,
    kErrChannelAlloc = 10,
    kErrDSPConnection = 12,
    kErrDSPNotFound = 14,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialized = 29,
    kErrInternal = 30,
    kErrInvalidFloat = 31,
    kErrInvalidFileHandle = 33,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,
    kErrInvalidSpeaker = 39,
    kErrMemory = 43,
    kErrNeedsSoftware = 46,
    kErrNotReady = 54,
    kErrOutputAllocated = 57,
    kErrOutputCreateBuffer = 58,
    kErrOutputDriverCall = 59,
    kErrOutputInit = 60,
    kErrOutputFormat = 62,
    kErrUninitialized = 78,
    kErrUnsupported = 80,
    kErrUpdate = 81,
    kErrVersion = 82,
    kErrSubsoundNotFound = 86,
    kErrLastCode = 95,
};
constexpr int kResultCodeCount = 96;

// The kit's text for a result code; "Unknown error." for a code outside the table.
const char* ErrorString(int result);

// Sound and channel modes: bit values as the callers pass them.
using Mode = uint32_t;
constexpr Mode kModeDefault = 0x00000000;
constexpr Mode kModeLoopOff = 0x00000001;
constexpr Mode kModeLoopNormal = 0x00000002;
constexpr Mode kModeLoopBidi = 0x00000004;
constexpr Mode kMode2D = 0x00000008;
constexpr Mode kMode3D = 0x00000010;
constexpr Mode kModeHardware = 0x00000020;
constexpr Mode kModeSoftware = 0x00000040;
constexpr Mode kModeCreateStream = 0x00000080;
constexpr Mode kModeCreateSample = 0x00000100;
constexpr Mode kModeCreateCompressedSample = 0x00000200;
// The name passed to createSound is a pointer to the file's bytes; the extra info gives their length.
constexpr Mode kModeOpenMemory = 0x00000800;
// Headerless PCM: the extra info gives channels, rate and format.
constexpr Mode kModeOpenRaw = 0x00001000;
constexpr Mode kModeAccurateTime = 0x00004000;
constexpr Mode kModeMpegSearch = 0x00008000;
// createSound returns at once; the sound opens on the kit's loading thread (getOpenState).
constexpr Mode kModeNonBlocking = 0x00010000;
constexpr Mode kModeIgnoreTags = 0x02000000;

enum TimeUnit : uint32_t
{
    kTimeUnitMS = 0x1,
    kTimeUnitPCM = 0x2,
    kTimeUnitPCMBytes = 0x4,
    // Bytes of the file as stored (what stream buffer sizes are given in).
    kTimeUnitRawBytes = 0x8,
};

// Delay types of Channel::setDelay; the DSP-clock ones take the clock as high and low words.
enum DelayType : int
{
    kDelayTypeEndMS = 0,
    kDelayTypeDSPClockStart = 1,
    kDelayTypeDSPClockEnd = 2,
    kDelayTypeDSPClockPause = 3,
    kDelayTypeCount = 4,
};

enum OutputType : int
{
    kOutputTypeAutoDetect = 0,
    kOutputTypeUnknown = 1,
    // Blocks rendered at the pace of the wall clock, from update, and dropped.
    kOutputTypeNoSound = 2,
    // Blocks rendered at the pace of the wall clock, from update, into a WAV file.
    kOutputTypeWavWriter = 3,
    // Blocks rendered only when asked (System::RenderBlocks), and dropped.
    kOutputTypeNoSoundNRT = 4,
    // Blocks rendered only when asked, into a WAV file.
    kOutputTypeWavWriterNRT = 5,
    // The SDL2 audio device; its callback thread renders.
    kOutputTypeSDL = 6,
};

enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    // Surround folded into two output channels.
    kSpeakerModeStereoMatrix = 7,
    kSpeakerModeCount = 8,
};
// Output channels of a speaker mode (raw counts as stereo here).
int SpeakerModeChannels(SpeakerMode mode);

enum SoundFormat : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCM24 = 3,
    kSoundFormatPCM32 = 4,
    kSoundFormatPCMFloat = 5,
};

// The container a file is expected to be; 0 lets the kit find out.
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeSampleBank = 8,
    // Tracker music: recognised, never decoded (kErrFormat).
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMpeg = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeWav = 20,
    kSoundTypeXM = 21,
};

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
};

enum Resampler : int
{
    kResamplerNoInterp = 0,
    kResamplerLinear = 1,
};

enum DSPType : int
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
    kDSPTypeSfxReverb = 2,
};

enum WindowType : int
{
    kWindowRect = 0,
    kWindowTriangle = 1,
    kWindowHamming = 2,
    kWindowHanning = 3,
    kWindowBlackman = 4,
    kWindowBlackmanHarris = 5,
};

// channelIndex of System::playSound and playDSP: any free channel.
constexpr int kChannelFree = -1;

// Memory types of the memory callbacks.
using MemoryType = uint32_t;
constexpr MemoryType kMemoryNormal = 0x0;
constexpr MemoryType kMemoryStreamFile = 0x1;
constexpr MemoryType kMemoryStreamDecode = 0x2;
constexpr MemoryType kMemorySampleData = 0x4;
constexpr MemoryType kMemoryDSPBuffer = 0x8;
constexpr MemoryType kMemoryAll = 0xFFFFFFFF;

constexpr uint32_t kDriverCapsOutputMultichannel = 0x1;

struct Vector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A driver's identity, stable across runs and device lists.
struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
bool operator==(const Guid& a, const Guid& b);

// A channel's send to the global reverb. Kept and read back; this kit has no global reverb.
struct ReverbChannelProperties
{
    int direct = 0;
    int room = 0;
    uint32_t flags = 0;
    DSP* connectionPoint = nullptr;
};

// File callbacks of System::setFileSystem; they run on the thread that opens the sound (the
// caller's, or the kit's loading thread for a non-blocking open).
using FileOpenCallback = Result (*)(const char* name, uint32_t* fileSize, void** handle, void** userData);
using FileCloseCallback = Result (*)(void* handle, void* userData);
using FileReadCallback = Result (*)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
using FileSeekCallback = Result (*)(void* handle, uint32_t position, void* userData);

using MemoryAllocCallback = void* (*)(uint32_t size, MemoryType type);
using MemoryReallocCallback = void* (*)(void* pointer, uint32_t size, MemoryType type);
using MemoryFreeCallback = void (*)(void* pointer, MemoryType type);

// What createSound may be told beyond the name and mode. cbSize must be sizeof(CreateSoundExInfo).
struct CreateSoundExInfo
{
    int cbSize = 0;
    // Bytes to read: of the file from fileOffset (0 = to its end), or of the memory block.
    uint32_t length = 0;
    uint32_t fileOffset = 0;
    // Raw PCM: channel count, rate and sample format.
    int numChannels = 0;
    int defaultFrequency = 0;
    SoundFormat format = kSoundFormatNone;
    uint32_t decodeBufferSize = 0;
    SoundType suggestedSoundType = kSoundTypeUnknown;
    // Handed to the file callbacks in place of the kit's own user data, and to the sound.
    void* userData = nullptr;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
};

enum ChannelCallbackType : int
{
    // The voice ended, or was stopped.
    kChannelCallbackEnd = 0,
    // The voice went from real to virtual or back.
    kChannelCallbackVirtualVoice = 1,
};
// Raised on the main thread only: from System::update, and from Channel::stop before it returns.
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* commandData1, void* commandData2);

enum SystemCallbackType : int
{
    // The list of output devices changed (a device was added or removed).
    kSystemCallbackDeviceListChanged = 0,
};
// Raised on the main thread, from System::update.
using SystemCallback = Result (*)(System* system, SystemCallbackType type, void* commandData1, void* commandData2);

enum MixerThreadEvent : int
{
    // On the thread, before it mixes its first block.
    kMixerThreadStarted = 0,
    // On the thread, as it ends: after its last block.
    kMixerThreadEnding = 1,
};
// Raised on a mixer thread of the kit's own (the SDL output's device thread), once each way, so
// that the layer above may register that thread where the units it adds need it. Mixing on the
// caller's thread (RenderBlocks, the realtime null and WAV outputs inside update) raises nothing:
// that thread is the caller's.
using MixerThreadCallback = void (*)(MixerThreadEvent event);

// The attenuation of a 3D channel at a distance; asked on the main thread, from System::update
// and from the channel calls that change its mode or distances.
using RolloffCallback = float (*)(Channel* channel, float distance);

// A unit's callbacks. The process function (read) runs on the mixer thread with the unit's input
// summed into `in` and `out` to be filled, `length` frames of `inChannels` and `outChannels`
// interleaved floats; create and release run on the thread that calls createDSP and release.
using DSPCreateCallback = Result (*)(DSP* dsp);
using DSPReleaseCallback = Result (*)(DSP* dsp);
using DSPResetCallback = Result (*)(DSP* dsp);
using DSPReadCallback = Result (*)(DSP* dsp, float* in, float* out, uint32_t length, int inChannels, int outChannels);
using DSPSetPositionCallback = Result (*)(DSP* dsp, uint32_t position);
using DSPSetParameterCallback = Result (*)(DSP* dsp, int index, float value);
using DSPGetParameterCallback = Result (*)(DSP* dsp, int index, float* value, char* valueText);

struct DSPParameterDesc
{
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    char name[16] = {};
    char label[16] = {};
    const char* description = nullptr;
};

// What System::createDSP makes a unit of. The kit copies it; parameter descriptions are read at
// creation only.
struct DSPDescription
{
    char name[32] = {};
    uint32_t version = 0;
    int channels = 0;
    DSPCreateCallback create = nullptr;
    DSPReleaseCallback release = nullptr;
    DSPResetCallback reset = nullptr;
    DSPReadCallback read = nullptr;
    DSPSetPositionCallback setPosition = nullptr;
    int numParameters = 0;
    const DSPParameterDesc* paramDesc = nullptr;
    DSPSetParameterCallback setParameter = nullptr;
    DSPGetParameterCallback getParameter = nullptr;
    // Becomes the unit's user data before create runs.
    void* userData = nullptr;
};
} // namespace Mirel::AudioKit
