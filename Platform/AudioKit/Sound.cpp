// Sounds: reading a file or a memory block (through the file callbacks when given), decoding it
// by the format its bytes show (our WAV, Ogg Vorbis and MPEG readers, our sound bank's entries as
// subsounds, or raw PCM; tracker music is refused), the non-blocking loading thread, and the
// sound's queries.
#include "Platform/AudioKit/Sound.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/MpegReader.h"
#include "Platform/AudioKit/OggVorbisReader.h"
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/System.h"
#include "Platform/AudioKit/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace Mirel::AudioKit
{
namespace
{
// Turns a named file or a memory block into float PCM and answers queries about it. createSound
// makes the Sound, then either calls LoadSound at once or queues a request that LoaderMain passes
// to LoadSound on the loading thread. LoadSound reads all the bytes, Decode picks a reader by
// their signature, and FillSound copies the samples into memory the Sound owns. The open state is
// stored last and gates plays and queries on decoded data. m_LoadLock guards the queue and the
// load in progress; the kit's m_Lock guards the sound list and the channels.
struct FileAccess
{
    FileOpenCallback open;
    FileCloseCallback close;
    FileReadCallback read;
    FileSeekCallback seek;
};

// Reads the range in as many calls as the callback needs and closes the handle on each path after
// a successful open. A length of 0 means everything from offset on, and a longer length is cut to
// what the file holds: offset 100 and length 500 in a 400-byte file give 300 bytes.
Result ReadWithCallbacks(const FileAccess& access, const char* name, uint32_t offset, uint32_t length,
                         std::vector<uint8_t>& bytes)
{
    uint32_t fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    Result result = access.open(name, &fileSize, &handle, &userData);
    if (result != kOk)
        return result;
    if (offset > fileSize)
    {
        access.close(handle, userData);
        return kErrFileBad;
    }
    const uint32_t available = fileSize - offset;
    const uint32_t wanted = length == 0 ? available : std::min(length, available);
    result = offset != 0 ? access.seek(handle, offset, userData) : kOk;
    if (result == kOk)
    {
        bytes.resize(wanted);
        uint32_t done = 0;
        while (done < wanted)
        {
            // Starts at 0 so that a callback that leaves it unset ends the loop instead of
            // repeating it.
            uint32_t got = 0;
            result = access.read(handle, bytes.data() + done, wanted - done, &got, userData);
            // The clamp keeps done at or below wanted, so the next write stays inside the buffer.
            done += std::min(got, wanted - done);
            if (result != kOk || got == 0)
                break;
        }
        // End of file is no error once the whole range has arrived. A stop before that, told by
        // kErrFileEOF or by a read of 0 bytes, is a damaged file; other read errors pass through
        // unchanged.
        if (result == kErrFileEOF || (result == kOk && done < wanted))
            result = done == wanted ? kOk : kErrFileBad;
        bytes.resize(done);
    }
    access.close(handle, userData);
    return result;
}

// Follows the offset and length rules of ReadWithCallbacks. Each step runs while result is still
// kOk, so the single fclose at the end serves success and failure alike.
Result ReadWithStdio(const char* name, uint32_t offset, uint32_t length, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return kErrFileNotFound;
    Result result = kOk;
    if (std::fseek(file, 0, SEEK_END) != 0)
        result = kErrFileCouldNotSeek;
    const long size = result == kOk ? std::ftell(file) : -1;
    // Offsets and lengths are uint32_t here, so a larger file is refused. An offset equal to the
    // size passes and gives an empty buffer.
    if (result == kOk && (size < 0 || uint64_t(size) > 0xFFFFFFFFull || uint64_t(offset) > uint64_t(size)))
        result = kErrFileBad;
    if (result == kOk && std::fseek(file, long(offset), SEEK_SET) != 0)
        result = kErrFileCouldNotSeek;
    if (result == kOk)
    {
        const uint32_t available = uint32_t(size) - offset;
        const uint32_t wanted = length == 0 ? available : std::min(length, available);
        bytes.resize(wanted);
        if (std::fread(bytes.data(), 1, wanted, file) != wanted)
            result = kErrFileBad;
    }
    std::fclose(file);
    return result;
}

// The container the bytes are, from their signatures; kSoundTypeUnknown when none matches.
SoundType DetectSoundType(const uint8_t* bytes, size_t size)
{
    // The size is checked before the compare, so a short buffer simply does not match: the tag at
    // 44 needs at least 48 bytes.
    const auto at = [bytes, size](size_t offset, const char* tag) {
        const size_t length = std::strlen(tag);
        return size >= offset + length && std::memcmp(bytes + offset, tag, length) == 0;
    };
    if (LooksLikeSoundBank(bytes, size))
        return kSoundTypeSampleBank;
    if (at(0, "RIFF"))
        return kSoundTypeWav;
    if (at(0, "OggS"))
        return kSoundTypeOggVorbis;
    if (at(0, "IMPM"))
        return kSoundTypeIT;
    if (at(0, "Extended Module: "))
        return kSoundTypeXM;
    if (at(44, "SCRM"))
        return kSoundTypeS3M;
    // A MOD file's tag follows its 31 sample headers and its pattern table.
    constexpr size_t kModTag = 1080;
    for (const char* tag : {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "FLT8", "CD81", "OKTA", "OCTA"})
        if (at(kModTag, tag))
            return kSoundTypeMOD;
    // Some tags spell out the channel count: one digit and CHN, as in 6CHN, or two digits and CH,
    // as in 12CH.
    if (size >= kModTag + 4)
    {
        const uint8_t* tag = bytes + kModTag;
        const auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
        if ((digit(tag[0]) && std::memcmp(tag + 1, "CHN", 3) == 0) ||
            (digit(tag[0]) && digit(tag[1]) && std::memcmp(tag + 2, "CH", 2) == 0))
            return kSoundTypeMOD;
    }
    // Tried last, so bytes that carry one of the tags above are not offered to the MPEG check.
    if (LooksLikeMpeg(bytes, size))
        return kSoundTypeMpeg;
    return kSoundTypeUnknown;
}

bool IsTracker(SoundType type)
{
    return type == kSoundTypeIT || type == kSoundTypeMOD || type == kSoundTypeS3M || type == kSoundTypeXM;
}

Result DecodeAs(SoundType type, const uint8_t* bytes, size_t size, PcmData& pcm, std::string& error)
{
    switch (type)
    {
    case kSoundTypeWav: return ReadWav(bytes, size, pcm, error);
    case kSoundTypeMpeg: return ReadMpeg(bytes, size, pcm, error);
    case kSoundTypeOggVorbis: return ReadOggVorbis(bytes, size, pcm, error);
    default: error = "not a format the kit decodes"; return kErrFormat;
    }
}

// Every entry is decoded now, on the thread that opens the bank: a bank with a damaged entry is
// refused whole rather than failing later on the main thread.
Result DecodeBank(const std::vector<uint8_t>& bytes, std::vector<PcmData>& subsounds, std::vector<SoundType>& types,
                  std::string& error)
{
    std::vector<SoundBankEntry> entries;
    // On failure entries stays empty, so nothing is decoded and the error goes straight to the
    // return.
    Result result = ReadSoundBank(bytes.data(), bytes.size(), entries, error);
    std::vector<PcmData> decoded(entries.size());
    for (size_t i = 0; i < entries.size() && result == kOk; ++i)
    {
        result = DecodeAs(entries[i].format, bytes.data() + entries[i].offset, entries[i].length, decoded[i], error);
        if (result != kOk)
        {
            error = "sound bank entry " + std::to_string(i) + ": " + error;
            // An entry the kit cannot read makes a damaged bank, not a bank of another format.
            result = result == kErrFormat ? kErrFileBad : result;
        }
    }
    if (result == kOk)
    {
        // Handed over after every entry has decoded, so the caller gets the whole bank or nothing.
        // Index i in both vectors is entry i.
        subsounds = std::move(decoded);
        for (const SoundBankEntry& entry : entries)
            types.push_back(entry.format);
    }
    return result;
}

// Fills pcm for a plain sound, or subsounds and subsoundTypes for a bank, and leaves the other
// side as it was.
Result Decode(const std::vector<uint8_t>& bytes, Mode mode, const CreateSoundExInfo* exInfo, PcmData& pcm,
              std::vector<PcmData>& subsounds, std::vector<SoundType>& subsoundTypes, SoundType& type,
              std::string& error)
{
    const SoundType suggested = exInfo != nullptr ? exInfo->suggestedSoundType : kSoundTypeUnknown;
    // Raw samples have no signature to detect, so their layout has to come from exInfo.
    if ((mode & kModeOpenRaw) != 0 || suggested == kSoundTypeRaw)
    {
        if (exInfo == nullptr)
            return kErrInvalidParam;
        type = kSoundTypeRaw;
        return ReadRawPcm(bytes.data(), bytes.size(), exInfo->numChannels, exInfo->defaultFrequency, exInfo->format,
                          pcm, error);
    }
    const SoundType detected = DetectSoundType(bytes.data(), bytes.size());
    // A suggested container that the bytes are not is refused, so that the caller may ask again
    // without the suggestion.
    if (suggested != kSoundTypeUnknown && detected != suggested)
    {
        error = "not a file of the suggested sound type " + std::to_string(int(suggested));
        return kErrFormat;
    }
    // A suggestion that names the same tracker type passes the check above and is still refused
    // here.
    if (IsTracker(detected))
    {
        error = "tracker music is not supported";
        return kErrFormat;
    }
    type = detected;
    if (detected == kSoundTypeSampleBank)
        return DecodeBank(bytes, subsounds, subsoundTypes, error);
    // Bytes with no known signature arrive here as kSoundTypeUnknown and come back as kErrFormat.
    return DecodeAs(detected, bytes.data(), bytes.size(), pcm, error);
}

} // namespace

Sound::Sound(System* system, Mode mode)
    : m_System(system), m_Mode(mode)
{
}

// Deletes the subsounds itself, which is why they are kept out of System's m_Sounds: close would
// free them a second time.
Sound::~Sound()
{
    for (Sound* subsound : m_SubSounds)
        delete subsound;
    KitFree(m_Data, m_DataType);
}

Result System::createStream(const char* nameOrData, Mode mode, const CreateSoundExInfo* exInfo, Sound** sound)
{
    return createSound(nameOrData, mode | kModeCreateStream, exInfo, sound);
}

// A blocking call returns the result of the load. A non-blocking call returns kOk once the request
// is queued, so a file that does not exist shows up later, through getOpenState or playSound.
Result System::createSound(const char* nameOrData, Mode mode, const CreateSoundExInfo* exInfo, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    // A cbSize that differs means a record of another layout, whose fields would be read from the
    // wrong places.
    if (nameOrData == nullptr || (exInfo != nullptr && exInfo->cbSize != int(sizeof(CreateSoundExInfo))))
        return kErrInvalidParam;
    const bool fromMemory = (mode & kModeOpenMemory) != 0;
    if (fromMemory && (exInfo == nullptr || exInfo->length == 0))
        return kErrInvalidParam;
    {
        KitLock lock(m_Lock);
        if (!m_Initialized)
            return kErrUninitialized;
    }
    Sound* created = new Sound(this, mode);
    created->m_DataType = (mode & kModeCreateStream) != 0 ? kMemoryStreamDecode : kMemorySampleData;
    // With a record's own file callbacks the name may be any object those callbacks know; it is
    // only a text when the kit's own reads use it.
    const bool opaqueName = exInfo != nullptr && exInfo->fileOpen != nullptr;
    if (!fromMemory && !opaqueName)
        created->m_Name = nameOrData;
    if (exInfo != nullptr)
        created->m_UserData = exInfo->userData;

    if ((mode & kModeNonBlocking) != 0)
    {
        // The request holds its own copies of the name, the record and the memory block, because
        // the loader uses them after this call has returned. An opaque name is kept as a bare
        // pointer, so the object behind it must live until the load is over.
        LoadRequest request{created, created->m_Name, nameOrData, exInfo != nullptr, {}, {}};
        if (exInfo != nullptr)
            request.exInfo = *exInfo;
        // The caller's block may go once createSound returns.
        if (fromMemory)
            request.memory.assign(reinterpret_cast<const uint8_t*>(nameOrData),
                                  reinterpret_cast<const uint8_t*>(nameOrData) + exInfo->length);
        {
            KitLock lock(m_Lock);
            // Listed before it is queued, so close finds and frees it whether or not the load
            // succeeds.
            m_Sounds.push_back(created);
        }
        std::lock_guard<std::mutex> load(m_LoadLock);
        m_LoadQueue.push_back(std::move(request));
        // The thread starts with the first non-blocking sound and serves the later ones. After
        // close has joined it, the next such sound starts another.
        if (!m_Loader.joinable())
            m_Loader = std::thread([this] { LoaderMain(); });
        m_LoadWake.notify_one();
        *sound = created;
        return kOk;
    }

    // A blocking sound joins m_Sounds after it has loaded, so a failed one can simply be deleted.
    const Result result = LoadSound(created, nameOrData, exInfo);
    if (result != kOk)
    {
        delete created;
        return result;
    }
    KitLock lock(m_Lock);
    m_Sounds.push_back(created);
    *sound = created;
    return kOk;
}

// Runs on the calling thread or on the loader. The bytes come from the memory block, else the
// record's callbacks, else the system's callbacks, else stdio. On failure the sound itself is left
// for its owner to free.
Result System::LoadSound(Sound* sound, const char* name, const CreateSoundExInfo* exInfo)
{
    std::vector<uint8_t> bytes;
    Result result = kOk;
    const uint32_t offset = exInfo != nullptr ? exInfo->fileOffset : 0;
    const uint32_t length = exInfo != nullptr ? exInfo->length : 0;
    if ((sound->m_Mode & kModeOpenMemory) != 0)
        bytes.assign(reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + length);
    else if (exInfo != nullptr && exInfo->fileOpen != nullptr)
    {
        // A record with an open callback must bring the other three; there is no fallback to the
        // system's callbacks or to stdio.
        if (exInfo->fileClose == nullptr || exInfo->fileRead == nullptr || exInfo->fileSeek == nullptr)
            result = kErrInvalidParam;
        else
            result = ReadWithCallbacks({exInfo->fileOpen, exInfo->fileClose, exInfo->fileRead, exInfo->fileSeek}, name,
                                       offset, length, bytes);
    }
    else if (m_FileOpen != nullptr)
        result = ReadWithCallbacks({m_FileOpen, m_FileClose, m_FileRead, m_FileSeek}, name, offset, length, bytes);
    else
        result = ReadWithStdio(name, offset, length, bytes);

    PcmData pcm;
    std::vector<PcmData> subsoundPcm;
    std::vector<SoundType> subsoundTypes;
    std::string error;
    SoundType type = kSoundTypeUnknown;
    if (result == kOk)
        result = Decode(bytes, sound->m_Mode, exInfo, pcm, subsoundPcm, subsoundTypes, type, error);
    if (result != kOk && !error.empty())
        KitNote("%s: %s", sound->m_Name.c_str(), error.c_str());

    // A bank's entries become its subsounds: sounds of the same mode that live and die with it.
    std::vector<Sound*> subsounds;
    for (size_t i = 0; i < subsoundPcm.size() && result == kOk; ++i)
    {
        Sound* subsound = new Sound(this, sound->m_Mode);
        subsound->m_DataType = sound->m_DataType;
        subsound->m_Name = sound->m_Name;
        subsound->m_Parent = sound;
        // Stored before FillSound, so that a failed allocation still finds this subsound in the
        // list and deletes it below.
        subsounds.push_back(subsound);
        result = FillSound(subsound, subsoundPcm[i], subsoundTypes[i]);
        subsound->m_OpenResult = result;
        subsound->m_OpenState = result == kOk ? kOpenStateReady : kOpenStateError;
    }
    // For a bank pcm is still empty, so the bank gets its type but no sample block of its own.
    if (result == kOk)
        result = FillSound(sound, pcm, type);
    // Published without the kit's lock (a caller holding it may be waiting for this load): nobody
    // reads what follows before the open state says ready, which is stored last.
    if (result != kOk)
    {
        // These pointers have not been moved into m_SubSounds, so the sound's destructor will not
        // free them again.
        for (Sound* subsound : subsounds)
            delete subsound;
        sound->m_OpenResult = result;
        sound->m_OpenState = kOpenStateError;
        return result;
    }
    sound->m_SubSounds = std::move(subsounds);
    sound->m_OpenResult = kOk;
    // The atomic store makes the plain fields written above visible to a thread that then reads
    // the state as ready.
    sound->m_OpenState = kOpenStateReady;
    return kOk;
}

// Allocates before it touches a field, so kErrMemory leaves the sound unchanged. 1000 stereo
// frames are 2000 floats, or 8000 bytes.
Result System::FillSound(Sound* sound, const PcmData& pcm, SoundType type)
{
    float* data = nullptr;
    if (!pcm.samples.empty())
    {
        data = static_cast<float*>(KitAlloc(pcm.samples.size() * sizeof(float), sound->m_DataType));
        if (data == nullptr)
            return kErrMemory;
        std::copy(pcm.samples.begin(), pcm.samples.end(), data);
    }
    sound->m_Data = data;
    sound->m_Frames = pcm.frames;
    sound->m_Channels = pcm.channels;
    sound->m_Rate = pcm.sampleRate;
    sound->m_Format = pcm.format;
    sound->m_Bits = pcm.bits;
    sound->m_Type = type;
    sound->m_DefaultFrequency = float(pcm.sampleRate);
    if (!sound->m_LoopPointsSet)
    {
        sound->m_LoopStart = 0;
        // The end is inclusive: 44100 frames loop from 0 to 44099. The test keeps an empty sound
        // at 0 instead of wrapping to the largest uint32_t.
        sound->m_LoopEnd = pcm.frames > 0 ? pcm.frames - 1 : 0;
    }
    return kOk;
}

void System::LoaderMain()
{
    // Named for profiles: otherwise it carries the name of whichever thread opened the first sound.
    pthread_setname_np(pthread_self(), "MirelSoundLoad");
    std::unique_lock<std::mutex> load(m_LoadLock);
    for (;;)
    {
        m_LoadWake.wait(load, [this] { return m_LoaderStop || !m_LoadQueue.empty(); });
        // With work left, a stop request does not end the loop: what was queued before it is still
        // loaded.
        if (m_LoadQueue.empty())
            return;
        LoadRequest request = std::move(m_LoadQueue.front());
        m_LoadQueue.pop_front();
        // Set under the same lock as the pop, so release finds the sound either in the queue or in
        // m_Loading, with no gap between.
        m_Loading = request.sound;
        load.unlock();
        // createSound refuses a memory length of 0, so a non-empty block marks a memory request.
        // The name or block belongs to request, which outlives the LoadSound call.
        const char* name = !request.memory.empty() ? reinterpret_cast<const char*>(request.memory.data())
                           : request.hasExInfo && request.exInfo.fileOpen != nullptr ? request.opaqueName
                                                                                     : request.name.c_str();
        LoadSound(request.sound, name, request.hasExInfo ? &request.exInfo : nullptr);
        load.lock();
        m_Loading = nullptr;
        // Wakes every waiter, because release waits for one sound and close for the whole queue.
        m_LoadDone.notify_all();
    }
}

Result Sound::release()
{
    // A subsound goes with its bank.
    if (m_Parent != nullptr)
        return kErrInvalidParam;
    // Copied out because the kit's lock is let go after this object has been deleted.
    System* system = m_System;
    {
        // A load in progress finishes first: its thread writes into this sound.
        std::unique_lock<std::mutex> load(system->m_LoadLock);
        auto queued = std::find_if(system->m_LoadQueue.begin(), system->m_LoadQueue.end(),
                                   [this](const System::LoadRequest& request) { return request.sound == this; });
        // A load that has not begun is dropped rather than waited for.
        if (queued != system->m_LoadQueue.end())
            system->m_LoadQueue.erase(queued);
        system->m_LoadDone.wait(load, [this, system] { return system->m_Loading != this; });
    }
    KitLock lock(system->m_Lock);
    // Channels playing a subsound are stopped too, since those samples are freed along with the
    // bank.
    for (Channel& channel : system->m_Channels)
        if (channel.m_InUse && channel.m_Sound != nullptr &&
            (channel.m_Sound == this || channel.m_Sound->m_Parent == this))
            channel.stop();
    // Taken off the list before the delete, or close would delete it again.
    system->m_Sounds.erase(std::remove(system->m_Sounds.begin(), system->m_Sounds.end(), this), system->m_Sounds.end());
    delete this;
    return kOk;
}

// Converts to whole frames, rounding down. 1500 ms at 44100 Hz is 66150 frames; the 64-bit product
// matters because 100000 ms at 48000 Hz already passes 32 bits. Bytes are counted by m_Bits, not
// by the floats in m_Data: 4000 bytes of 16-bit stereo are 1000 frames. Units other than these two
// are taken as frames.
uint32_t Sound::ToFrames(uint32_t value, TimeUnit unit) const
{
    switch (unit)
    {
    case kTimeUnitMS: return uint32_t(uint64_t(value) * uint64_t(m_Rate) / 1000u);
    case kTimeUnitPCMBytes:
        return m_Channels > 0 && m_Bits > 0 ? uint32_t(value / uint32_t(m_Channels * (m_Bits / 8))) : 0;
    default: return value;
    }
}

// The reverse of ToFrames, also rounding down, so a round trip can lose a unit: 1 ms at 44100 Hz
// becomes 44 frames, and 44 frames become 0 ms.
uint32_t Sound::FromFrames(uint32_t frames, TimeUnit unit) const
{
    switch (unit)
    {
    case kTimeUnitMS: return m_Rate > 0 ? uint32_t(uint64_t(frames) * 1000u / uint64_t(m_Rate)) : 0;
    case kTimeUnitPCMBytes: return uint32_t(uint64_t(frames) * uint64_t(m_Channels) * uint64_t(m_Bits / 8));
    default: return frames;
    }
}

// A sound whose open failed gives kErrNotReady here just as a loading one does; getOpenState tells
// the two apart.
Result Sound::getLength(uint32_t* length, TimeUnit unit)
{
    if (length == nullptr || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes))
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    *length = FromFrames(m_Frames, unit);
    return kOk;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    if (frequency != nullptr)
        *frequency = m_DefaultFrequency;
    if (volume != nullptr)
        *volume = m_DefaultVolume;
    if (pan != nullptr)
        *pan = m_DefaultPan;
    if (priority != nullptr)
        *priority = m_DefaultPriority;
    return kOk;
}

// Non-finite values are refused because max and clamp would let a NaN through. A negative volume
// becomes 0 and there is no upper limit; pan is held to -1 to 1, and a priority outside 0 to 256
// is an error.
Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (!std::isfinite(frequency) || frequency < 0.0f || !std::isfinite(volume) || !std::isfinite(pan) || priority < 0 ||
        priority > 256)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // Setting defaults during a load would be lost, as FillSound writes the default frequency.
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    m_DefaultFrequency = frequency;
    m_DefaultVolume = std::max(volume, 0.0f);
    m_DefaultPan = std::clamp(pan, -1.0f, 1.0f);
    m_DefaultPriority = priority;
    return kOk;
}

Result Sound::getOpenState(OpenState* state, uint32_t* percentBuffered, bool* starving)
{
    // Read once and without the lock, so the state and the percentage agree. The sound is decoded
    // whole, hence 0 or 100 and nothing between.
    const int current = m_OpenState.load();
    if (state != nullptr)
        *state = OpenState(current);
    if (percentBuffered != nullptr)
        *percentBuffered = current == kOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    // A failed open is an answer, not a failed call: the state says it.
    return kOk;
}

// A sound that is loading or failed reports 0 subsounds with kOk, not an error.
Result Sound::getNumSubSounds(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *count = m_OpenState == kOpenStateReady ? int(m_SubSounds.size()) : 0;
    return kOk;
}

// The returned subsound still belongs to the bank. Asking before the bank is ready gives
// kErrSubsoundNotFound, like an index out of range.
Result Sound::getSubSound(int index, Sound** subsound)
{
    if (subsound == nullptr)
        return kErrInvalidParam;
    *subsound = nullptr;
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady || index < 0 || size_t(index) >= m_SubSounds.size())
        return kErrSubsoundNotFound;
    *subsound = m_SubSounds[size_t(index)];
    return kOk;
}

// The end frame is part of the loop and must lie after the start. With 1000 frames, 0 to 999 is
// accepted, while 1000, the value getLength gives, is refused as an end.
Result Sound::setLoopPoints(uint32_t loopStart, TimeUnit startUnit, uint32_t loopEnd, TimeUnit endUnit)
{
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    const uint32_t start = ToFrames(loopStart, startUnit);
    const uint32_t end = ToFrames(loopEnd, endUnit);
    if (m_Frames == 0 || start >= end || end >= m_Frames)
        return kErrInvalidParam;
    m_LoopStart = start;
    m_LoopEnd = end;
    m_LoopPointsSet = true;
    return kOk;
}

Result Sound::getLoopPoints(uint32_t* loopStart, TimeUnit startUnit, uint32_t* loopEnd, TimeUnit endUnit)
{
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    if (loopStart != nullptr)
        *loopStart = FromFrames(m_LoopStart, startUnit);
    if (loopEnd != nullptr)
        *loopEnd = FromFrames(m_LoopEnd, endUnit);
    return kOk;
}

Result Sound::setMode(Mode mode)
{
    KitLock lock(m_System->m_Lock);
    // The loading thread decodes by the mode.
    if (m_OpenState == kOpenStateLoading)
        return kErrNotReady;
    constexpr Mode kChangeable = kModeLoopOff | kModeLoopNormal | kModeLoopBidi | kMode2D | kMode3D;
    // Both the loop bits and the 2D or 3D bits are replaced together, so passing a 3D flag alone
    // also clears the looping bits. Flags that describe how the sound was opened stay. Subsounds
    // have modes of their own and are not changed.
    m_Mode = (m_Mode & ~kChangeable) | (mode & kChangeable);
    return kOk;
}

Result Sound::getMode(Mode* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *mode = m_Mode;
    return kOk;
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    KitLock lock(m_System->m_Lock);
    if (m_OpenState != kOpenStateReady)
        return kErrNotReady;
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = m_Format;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = m_Bits;
    return kOk;
}

// Sounds from memory or with an opaque name have an empty name here, and a subsound has its
// bank's.
Result Sound::getName(char* name, int nameLength)
{
    return NameOut(m_Name, name, nameLength);
}

Result Sound::setUserData(void* userData)
{
    m_UserData = userData;
    return kOk;
}

Result Sound::getUserData(void** userData)
{
    return ValueOut(userData, m_UserData);
}

Result Sound::getSystemObject(System** system)
{
    return ValueOut(system, m_System);
}
} // namespace Mirel::AudioKit
