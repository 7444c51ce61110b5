#pragma once

// The sound asset: encoded audio in a resource file and the settings that decide how the kit
// opens it; clips made at run time from a web download.

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundWeakData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/StreamedResource.h"

#include <cstdint>
#include <string_view>

class WWW;

// The stored settings of a clip, its sound handle and the loading and unloading of its data. Its
// own stored form is the named object's alone; AudioClip stores the settings. Main thread, but
// for what AudioClip does on the loading thread.
class SampleClip : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(SampleClip, NamedObject, 271)

public:
    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    explicit SampleClip(MemoryLabel label);

    // Leaves the sound manager's modified-clip list.
    void CleanupBeforeDestroy() override;
    // The load state of the sound (SoundHandle::LoadState); 0 while audio is disabled.
    virtual int GetLoadState() const;

    // The kit mode the clip's sound opens with, from the compression format, the tracker and
    // background flags and the effective load type. Logs the error of background tracker music.
    Mirel::AudioKit::Mode GetMode() const;
    uint32_t GetSoundManagerFlags() const;

    bool LoadAudioData();
    bool UnloadAudioData();
    void CreateSoundHandle();
    // startTime: a DSP clock to start at, 0 for none.
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);
    void ReleaseStreamHandle(const SoundHandle& handle);

    virtual unsigned GetFrequency() const;
    virtual float GetLength() const;

    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool IsLoadedOnRequest() const { return m_LoadedOnRequest; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetChannels() const { return m_Channels; }
    int GetLoadType() const { return m_LoadType; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    int GetSubsoundIndex() const { return m_SubsoundIndex; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    bool GetLegacy3D() const { return m_Legacy3D; }
    int GetBitsPerSample() const { return m_BitsPerSample; }

    // The settings as the asset pipeline gives them (and tests set them).
    void SetFormat(int channels, int frequency, int bitsPerSample, float length);
    void SetLoadSettings(int loadType, int compressionFormat, bool preload, bool loadInBackground);
    void SetTrackerFormat(bool tracker) { m_IsTrackerFormat = tracker; }
    void SetSubsoundIndex(int index) { m_SubsoundIndex = index; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }

    // The sound manager's modified-clip list links clips through this node.
    SoundListNode<SampleClip>& GetModifiedClipNode() { return m_ModifiedClipNode; }

protected:
    Mirel::AudioKit::Mode BuildMode(bool reportErrors) const;

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    SoundListNode<SampleClip> m_ModifiedClipNode{this};
    bool m_LoadedOnRequest = false;
};

// The sound asset the scripts and sources see: the stored settings, the sound created on the
// loading thread and integrated on the main thread, and clips made from a web download (legacy
// clips), which hold the download with a reference. Main thread, but for
// PrepareAfterLoadThreaded, which the loading thread runs.
class AudioClip : public SampleClip
{
    MIREL_DECLARE_OBJECT_CLASS(AudioClip, SampleClip, 83)

public:
    // What a clip made from a download keeps of it.
    struct LegacyData
    {
        Mirel::AudioKit::SoundType type = Mirel::AudioKit::kSoundTypeUnknown;
        WWW* stream = nullptr;
        bool streamed = false;
        bool compressed = false;
    };

    explicit AudioClip(MemoryLabel label);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void PrepareAfterLoadThreaded() override;

    unsigned GetFrequency() const override;
    float GetLength() const override;

    void ReleaseSound();
    bool Reload();
    // Leaves the modified-clip list and reads the clip again from its file, which runs the
    // loading steps again.
    bool ReloadFromDisk();

    void CreateLegacyData();
    bool IsLegacy() const { return m_Legacy != nullptr; }
    const LegacyData* GetLegacyData() const { return m_Legacy; }
    // The download becomes the clip's data; false (with the error) for a type that cannot be
    // played from a download.
    bool InitStream(WWW* stream, bool streamed, bool compressed, Mirel::AudioKit::SoundType type);

    // The kit sound type a URL's extension names (0 for none).
    static Mirel::AudioKit::SoundType GetTypeFromURL(std::string_view url);
    // Whether the audio module can make a clip from the URL.
    static bool IsSupportedURLType(std::string_view url);

    // Set between the loading thread's creation of the sound and its integration.
    bool HasPendingSound() const { return m_PendingSound != nullptr; }

private:
    // A legacy clip's sound from its download; none while it cannot be made yet.
    SoundHandle CreateSoundFromDownload();
    void CreateSound();

    LegacyData* m_Legacy = nullptr;
    SoundHandle::Instance* m_PendingSound = nullptr;
};
