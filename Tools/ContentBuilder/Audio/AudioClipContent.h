#pragma once

#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The content builder's audio clips: their encoded audio and the resource files it goes into.

class AudioClip;

// The stored compression formats our pipeline gives clips ("m_CompressionFormat").
inline constexpr int32_t kAudioCompressionPCM = 0;
inline constexpr int32_t kAudioCompressionVorbis = 1;
inline constexpr int32_t kAudioCompressionMpeg = 3;

// The resource file a serialized file's clips put their encoded audio in: "<data name>.resource"
// beside it in the data folder, named by the clips' "m_Resource" relative to the data folder (the
// player's current folder). Offsets are 16-byte aligned.
struct AudioResourceFile
{
    // Where one clip of a sound bank lies: the bank's range and the clip's entry in it.
    struct BankMember
    {
        int32_t subsoundIndex = 0;
        int32_t channels = 0;
        int32_t frequency = 0;
        int32_t bitsPerSample = 0;
        float length = 0.0f;
        int32_t compressionFormat = 0;
    };
    struct Bank
    {
        uint64_t offset = 0;
        uint64_t size = 0;
        std::map<std::string, BankMember> members;
    };

    std::string dataName;
    std::vector<uint8_t> bytes;
    // Banks written so far, by their name in the content.
    std::map<std::string, Bank> banks;
};

inline constexpr const char* kAudioResourceSuffix = ".resource";

// The encoded audio of an "AudioClip" object, given beside its fields as "audio":
//   "audio": {"source": "sfx/click.wav",   // a PCM WAV file under the content file's folder
//             "format": "vorbis",          // "pcm" (the WAV kept byte for byte, the default),
//                                          //   "vorbis" (Ogg Vorbis) or "mpeg" (MPEG-1 Layer I)
//             "quality": 0.6,              // Vorbis only: VBR quality, -0.1 to 1.0 (default 0.6)
//             "bank": "sfx"}               // optional: the file's clips naming one bank share one
//                                          //   sound bank, each its entry ("m_SubsoundIndex") in
//                                          //   the order of the file's objects
// The clip's format fields ("m_Frequency", "m_Channels", "m_BitsPerSample", "m_Length",
// "m_CompressionFormat", "m_SubsoundIndex", "m_IsTrackerFormat", "m_Resource") come from the
// source; its load settings ("m_LoadType", "m_PreloadAudioData", "m_LoadInBackground",
// "m_Legacy3D") are ordinary fields. Set after the fields were read back, like a texture's pixels.
// Throws ContentError naming the file, object and field.
void ApplyAudioClipSource(AudioClip& clip, const FileSource& file, const ObjectSource& source,
                          AudioResourceFile& resource);
