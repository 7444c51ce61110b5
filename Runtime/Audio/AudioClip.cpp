/*
 * Turns a clip's stored settings into a playable sound and manages when that sound is created and
 * released. The base class translates the settings into mode bits and asks the sound manager for a
 * handle, either on request or when a channel is first needed. The derived class adds two other
 * routes into the same handle: a sound prepared on the loading thread and integrated after
 * loading, and a sound read from a web download. Reloading always releases the old sound before it
 * picks the route for the new one. With audio disabled no sound is created.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Platform/AudioKit/Sound.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DownloadFileCallbacks.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <cctype>
#include <string>

using namespace Mirel::AudioKit;

namespace
{
constexpr uint32_t kDownloadDecodeBufferSize = 16384;

// The manager of a running system with audio enabled, or null ("audio disabled"). The loading
// thread asks too: the global manager table is set before any clip loads.
AudioManager* EnabledAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

SoundManager* EnabledSoundManager()
{
    // Null also when audio is enabled but the manager has no sound manager, which is why some
    // callers test both.
    AudioManager* manager = EnabledAudioManager();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

bool IsTrackerType(SoundType type)
{
    return type == kSoundTypeIT || type == kSoundTypeMOD || type == kSoundTypeS3M || type == kSoundTypeXM;
}

std::string ExtensionOf(std::string_view url)
{
    // The search runs from the end and stops at the first slash, so "music/Song.WAV" gives "wav"
    // while "v1.2/song" gives an empty string.
    for (size_t i = url.size(); i-- > 0;)
    {
        if (url[i] == '/')
            return {};
        if (url[i] == '.')
        {
            std::string extension(url.substr(i + 1));
            // The cast matters because tolower is undefined for negative values, which a plain
            // char above 127 can have.
            for (char& c : extension)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return extension;
        }
    }
    return {};
}
} // namespace

// --- SampleClip ---

SampleClip::SampleClip(MemoryLabel label) : NamedObject(label) {}

void SampleClip::CleanupBeforeDestroy()
{
    // Unlinked before the object goes, so that no list keeps a node of a destroyed clip.
    m_ModifiedClipNode.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

int SampleClip::GetLoadState() const
{
    // Disabled audio and a missing sound give the same answer, so a caller cannot tell them apart
    // from this state.
    if (EnabledAudioManager() == nullptr || !m_Sound.IsValid())
        return SoundHandle::kNoSound;
    return m_Sound->GetLoadState();
}

Mode SampleClip::BuildMode(bool reportErrors) const
{
    // reportErrors only controls the message about tracker files. GetMode asks for it and
    // GetSoundManagerFlags does not, so creating one handle logs it once.
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    Mode mode = kModeLoopNormal | kMode3D | (hardware ? kModeHardware : kModeSoftware);
    if (m_IsTrackerFormat)
    {
        // Tracker files never get the non-blocking bit, whatever the background setting says.
        mode |= kModeAccurateTime;
        if (m_LoadInBackground && reportErrors)
            MIREL_LOG_ERROR("At present background loading of tracked music files is not supported and will therefore "
                            "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                            "when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= kModeNonBlocking;

    // The adjustments work on a copy; the stored load type stays as it was. A stereo clip of 0.3
    // seconds set to streaming becomes compressed in memory, while a six-channel clip set to
    // compressed in memory becomes a stream unless its compression format is 0.
    int loadType = m_LoadType;
    if (m_Channels < 3)
    {
        // Too short to be worth a stream of its own.
        if (loadType == kStreaming && m_Length < 0.5f)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;

    switch (loadType)
    {
    case kStreaming:
        mode |= kModeCreateStream;
        break;
    case kCompressedInMemory:
        mode |= kModeCreateCompressedSample;
        break;
    case kDecompressOnLoad:
        mode |= kModeCreateSample;
        break;
    default:
        break;
    }
    return mode;
}

Mode SampleClip::GetMode() const
{
    return BuildMode(true);
}

uint32_t SampleClip::GetSoundManagerFlags() const
{
    // The mode is asked, not the stored load type, because BuildMode may have changed it: the
    // 0.3-second stereo clip gets 0 here, and the six-channel one that became a stream gets an
    // instance per channel. Trackers held compressed in memory need the flag as well.
    const bool stream = (BuildMode(false) & kModeCreateStream) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? SoundHandle::kInstancePerChannel : 0;
}

bool SampleClip::LoadAudioData()
{
    SoundManager* sounds = EnabledSoundManager();
    // Disabled audio counts as success, so scripts behave the same without sound. True means that
    // the request was accepted, not that the data has arrived; false means that the data was
    // already requested or belongs to a preloaded clip.
    if (EnabledAudioManager() == nullptr)
        return true;
    if (m_LoadedOnRequest)
        return false;
    // A preloaded clip's data comes and goes with its loading.
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        return false;
    // Must be set before the handle is created, since CreateSoundHandle refuses a clip that is
    // neither preloaded nor requested.
    m_LoadedOnRequest = true;
    CreateSoundHandle();
    if (sounds != nullptr)
        sounds->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (EnabledAudioManager() == nullptr)
        return true;
    if (m_PreloadAudioData && m_LoadType != kStreaming)
    {
        MIREL_LOG_ERROR("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    // Only a preceding LoadAudioData can be undone; a second unload returns false.
    if (!m_LoadedOnRequest)
        return false;
    if (m_Sound.IsValid())
    {
        // An unfinished load only causes a warning; the unload goes on.
        const SoundHandle::LoadState state = m_Sound->GetLoadState();
        if (state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
            MIREL_LOG_WARNING("Dynamically unloading a sound that hasn't finished loading yet. If you see this message "
                              "a lot, some scripts may be doing too many dynamic load/unload operations which will "
                              "negatively affect performance.");
    }
    // Cleared so that a later CreateChannel does not bring the data back without a new request.
    m_LoadedOnRequest = false;
    if (SoundManager* sounds = EnabledSoundManager())
        sounds->UnloadClip(this);
    return true;
}

void SampleClip::CreateSoundHandle()
{
    SoundManager* sounds = EnabledSoundManager();
    // When any of these conditions holds, m_Sound keeps its present value; callers check the
    // handle, as nothing is returned.
    if (sounds == nullptr || (!m_PreloadAudioData && !m_LoadedOnRequest) || m_Resource.m_Source.empty())
        return;
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetSoundManagerFlags(), this);
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (EnabledAudioManager() == nullptr)
        return SoundChannel();
    // A streaming clip is left alone at load time, so this is where its sound is usually made. For
    // a clip that is neither preloaded nor requested the call creates nothing.
    if (!m_Sound.IsValid())
        CreateSoundHandle();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The start is a 64-bit DSP clock value passed as two halves: 0x100000002 becomes 1 and 2.
    // Zero means that no delay is set.
    if (startTime != 0 && channel.IsValid())
        ReportAudioKitResult(channel->setDelay(kDelayTypeDSPClockStart, uint32_t(startTime >> 32), uint32_t(startTime)),
                             __FILE__, __LINE__,
                             "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Mirel_HiWord(startTime), "
                             "Mirel_LoWord(startTime))");
    return channel;
}

void SampleClip::ReleaseStreamHandle(const SoundHandle& handle)
{
    // Compared first, so that a handle from an earlier load does not release a sound created
    // since.
    if (m_Sound.IsValid() && m_Sound == handle)
        m_Sound.Release();
}

unsigned SampleClip::GetFrequency() const
{
    return unsigned(m_Frequency);
}

float SampleClip::GetLength() const
{
    return m_Length;
}

void SampleClip::SetFormat(int channels, int frequency, int bitsPerSample, float length)
{
    // Only stores the values. Channels and length also steer BuildMode, so a sound that already
    // exists keeps its old mode until it is created again.
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = bitsPerSample;
    m_Length = length;
}

void SampleClip::SetLoadSettings(int loadType, int compressionFormat, bool preload, bool loadInBackground)
{
    // As with SetFormat, an existing sound is not rebuilt; the caller has to reload for the new
    // settings to take effect.
    m_LoadType = loadType;
    m_CompressionFormat = compressionFormat;
    m_PreloadAudioData = preload;
    m_LoadInBackground = loadInBackground;
}

template <class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    // The fields declared at this level are not transferred here; AudioClip transfers those that
    // are stored.
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(SampleClip)

// --- AudioClip ---

AudioClip::AudioClip(MemoryLabel label) : SampleClip(label) {}

AudioClip::~AudioClip()
{
    // Covers a clip whose CleanupBeforeDestroy did not run. That method nulls the stream, so the
    // reference is given back once.
    if (m_Legacy != nullptr && m_Legacy->stream != nullptr)
    {
        m_Legacy->stream->DetachAudioClip();
        WWW::Release(m_Legacy->stream);
    }
    MIREL_DELETE(m_Legacy, kMemAudio);
}

void AudioClip::CleanupBeforeDestroy()
{
    // A sound the loading thread made for a clip that is never set up goes the usual way.
    if (m_PendingSound != nullptr)
    {
        // Integrating hands the raw instance to the sound manager, and releasing the returned
        // handle at once lets it go through the normal handle path.
        if (SoundManager* sounds = EnabledSoundManager())
            sounds->IntegrateFMODSound(m_PendingSound, m_Resource, 0, m_SubsoundIndex, SoundHandle::kLoadingContainer)
                .Release();
        m_PendingSound = nullptr;
    }
    // The sound goes before the download, because a sound made from a download reads its data
    // through it.
    ReleaseSound();
    if (m_Legacy != nullptr && m_Legacy->stream != nullptr)
    {
        // The download points back to this clip, so that link is cut before the reference is given
        // up.
        m_Legacy->stream->DetachAudioClip();
        WWW::Release(m_Legacy->stream);
        m_Legacy->stream = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void AudioClip::PrepareAfterLoadThreaded()
{
    // Streaming clips are left to the first CreateChannel.
    SoundManager* sounds = EnabledSoundManager();
    if (sounds == nullptr || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    // Without the non-blocking bit the kit reads and decodes the data here, on this thread.
    SoundHandle::Instance* instance = nullptr;
    // On failure m_PendingSound stays null, and the first CreateChannel tries again through
    // CreateSoundHandle.
    if (sounds->CreateFMODSound(m_Resource.m_Source.c_str(), GetMode(), this, uint32_t(m_Resource.m_Size),
                                uint32_t(m_Resource.m_Offset), nullptr, &instance) == kOk)
        m_PendingSound = instance;
}

void AudioClip::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // With this bit set the threaded step has had its chance, so only its result is taken over and
    // nothing is loaded here. Without it, a preloaded clip that does not stream is loaded on the
    // spot.
    const bool loadedOnLoadingThread = (awakeMode & 2) != 0;
    if (loadedOnLoadingThread)
    {
        if (m_PendingSound != nullptr)
        {
            if (SoundManager* sounds = EnabledSoundManager())
                m_Sound = sounds->IntegrateFMODSound(m_PendingSound, m_Resource, GetSoundManagerFlags(),
                                                     m_SubsoundIndex, SoundHandle::kLoadingContainer);
            // Cleared so that CleanupBeforeDestroy does not integrate the same instance a second
            // time.
            m_PendingSound = nullptr;
        }
    }
    else if (m_PreloadAudioData && m_LoadType != kStreaming)
        Reload();
}

unsigned AudioClip::GetFrequency() const
{
    // Only a clip made from a download asks its sound; other clips, and a download without a sound
    // yet, give the stored value.
    if (m_Legacy == nullptr || EnabledAudioManager() == nullptr || !m_Sound.IsValid())
        return Super::GetFrequency();
    return unsigned(m_Sound->GetFrequency());
}

float AudioClip::GetLength() const
{
    if (m_Legacy == nullptr || EnabledAudioManager() == nullptr || !m_Sound.IsValid())
        return Super::GetLength();
    // The sound counts in milliseconds: 2500 gives 2.5 seconds.
    return m_Sound->GetLengthMS() * 0.001f;
}

void AudioClip::ReleaseSound()
{
    if (EnabledAudioManager() == nullptr)
        return;
    // m_LoadedOnRequest stays as it is, unlike in UnloadAudioData, so that Reload can create the
    // sound of a requested clip again.
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = EnabledSoundManager())
            sounds->UnloadClip(this);
}

void AudioClip::CreateSound()
{
    // Once legacy data exists, the download is the clip's only source, even while it cannot supply
    // a sound yet.
    if (m_Legacy != nullptr)
        m_Sound = CreateSoundFromDownload();
    else
        CreateSoundHandle();
}

bool AudioClip::Reload()
{
    // With audio disabled the present handle is left untouched. Otherwise the result says whether
    // a handle exists, so a clip that is neither preloaded nor requested gives false.
    if (EnabledAudioManager() == nullptr)
        return false;
    ReleaseSound();
    CreateSound();
    return m_Sound.IsValid();
}

bool AudioClip::ReloadFromDisk()
{
    // The clip leaves the list of modified clips even when there is no persistent manager and the
    // result is false.
    m_ModifiedClipNode.RemoveFromList();
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->RereadObject(*this);
}

void AudioClip::CreateLegacyData()
{
    // Safe to repeat: existing data, with its stream, is kept.
    if (m_Legacy == nullptr)
        m_Legacy = MIREL_NEW(LegacyData, kMemAudio);
}

SoundType AudioClip::GetTypeFromURL(std::string_view url)
{
    // Only the extension counts, in any letter case: "a/Track.MP3" gives MPEG. An unlisted or
    // missing extension gives unknown.
    const std::string extension = ExtensionOf(url);
    if (extension == "ogg")
        return kSoundTypeOggVorbis;
    if (extension == "mp2" || extension == "mp3")
        return kSoundTypeMpeg;
    if (extension == "wav")
        return kSoundTypeWav;
    if (extension == "it")
        return kSoundTypeIT;
    if (extension == "xm")
        return kSoundTypeXM;
    if (extension == "s3m")
        return kSoundTypeS3M;
    if (extension == "mod")
        return kSoundTypeMOD;
    return kSoundTypeUnknown;
}

bool AudioClip::IsSupportedURLType(std::string_view url)
{
    const SoundType type = GetTypeFromURL(url);
    // Ogg Vorbis is recognised as a type but refused, in line with InitStream.
    return type != kSoundTypeUnknown && type != kSoundTypeOggVorbis;
}

bool AudioClip::InitStream(WWW* stream, bool streamed, bool compressed, SoundType type)
{
    if (stream == nullptr)
        return false;
    // A type given by the caller wins; the URL is consulted only when it is unknown. All refusals
    // come before the first change of state, so a refused call leaves the earlier download and
    // sound in place.
    if (type == kSoundTypeUnknown)
        type = GetTypeFromURL(stream->GetUrl());
    if (type == kSoundTypeUnknown)
    {
        MIREL_LOG_ERROR("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                        stream->GetUrl().c_str());
        return false;
    }
    if (streamed && IsTrackerType(type))
    {
        MIREL_LOG_ERROR("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
        return false;
    }
    if (type == kSoundTypeOggVorbis)
    {
        MIREL_LOG_ERROR("Streaming of '%s' on this platform is not supported", ExtensionOf(stream->GetUrl()).c_str());
        return false;
    }
    CreateLegacyData();
    // Passing the same download again must not take a second reference, since only one is released
    // later.
    if (m_Legacy->stream != stream)
    {
        if (m_Legacy->stream != nullptr)
        {
            m_Legacy->stream->DetachAudioClip();
            WWW::Release(m_Legacy->stream);
        }
        stream->AttachAudioClip(this);
        WWW::AddRef(stream);
        m_Legacy->stream = stream;
    }
    m_Legacy->type = type;
    m_Legacy->streamed = streamed;
    m_Legacy->compressed = compressed;
    // The result is not passed on: a download that must finish first has no sound yet, and true
    // only means that the download was accepted.
    Reload();
    return true;
}

SoundHandle AudioClip::CreateSoundFromDownload()
{
    AudioManager* manager = EnabledAudioManager();
    SoundManager* sounds = EnabledSoundManager();
    if (manager == nullptr || sounds == nullptr || manager->GetFMODSystem() == nullptr || m_Legacy == nullptr ||
        m_Legacy->stream == nullptr)
        return SoundHandle();
    WWW* stream = m_Legacy->stream;
    // A sound that is not streamed needs the complete data, so an empty handle is returned until
    // progress reaches 1; a streamed one may start earlier.
    if (!m_Legacy->streamed && stream->GetProgress() != 1.0f)
        return SoundHandle();

    CreateSoundExInfo info;
    info.cbSize = int(sizeof(info));
    info.numChannels = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = kSoundFormatNone;
    info.decodeBufferSize = kDownloadDecodeBufferSize;
    info.suggestedSoundType = m_Legacy->type;
    // These callbacks make the kit read from the download instead of opening a file.
    info.fileOpen = &DownloadFileOpen;
    info.fileClose = &DownloadFileClose;
    info.fileRead = &DownloadFileRead;
    info.fileSeek = &DownloadFileSeek;

    // Built apart from BuildMode, whose stored load settings do not apply to downloads. There is
    // no non-blocking bit, and streamed takes precedence over compressed.
    Mode mode = kModeLoopOff | kMode3D | kModeSoftware;
    mode |= m_Legacy->type == kSoundTypeMpeg ? kModeMpegSearch : kModeIgnoreTags;
    if (m_Legacy->streamed)
        mode |= kModeCreateStream;
    else if (m_Legacy->compressed)
        mode |= kModeCreateCompressedSample;
    else
        mode |= kModeCreateSample;
    if (m_Legacy->type == kSoundTypeRaw)
        mode |= kModeOpenRaw;

    // The download stands in for the name: the open callback receives it.
    SoundHandle::Instance* instance = nullptr;
    if (sounds->CreateFMODSound(reinterpret_cast<const char*>(stream), mode, this, 0, 0, &info, &instance) != kOk)
        return SoundHandle();
    // The raw instance is wrapped in a handle here, so from now on its life follows the handles.
    return sounds->GetHandleFromFMODSound(instance, 0, this);
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A clip holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The order of these calls is the order of the stored data, and each alignment follows a
        // run of bools so that the next field starts on a boundary. Moving a field or an alignment
        // would make existing data read wrongly.
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioClip)
