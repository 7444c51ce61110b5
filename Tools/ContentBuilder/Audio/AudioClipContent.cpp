/*
 * Encodes the WAV file named by a clip's "audio" JSON, appends the result to the shared resource
 * file and points the clip at it. A clip without a bank gets a stretch of the resource to itself.
 * A clip with one causes the whole bank to be encoded the first time its name comes up; later
 * clips of that bank find it recorded in the resource and only look up their own fields. The
 * clip's format fields come from the decoded WAV and the chosen encoding, not from the JSON alone.
 */
#include "Tools/ContentBuilder/Audio/AudioClipContent.h"

#include "Platform/AudioKit/WavReader.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/Audio/MpegAudioEncoder.h"
#include "Tools/ContentBuilder/Audio/SoundBankWriter.h"
#include "Tools/ContentBuilder/Audio/VorbisEncoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Kit = Mirel::AudioKit;

namespace
{
constexpr size_t kResourceAlignment = 16;
// Compressed clips decode to 16-bit samples.
constexpr int32_t kCompressedBitsPerSample = 16;

// One source WAV encoded in its stored format, with the fields it gives the clip.
struct EncodedClip
{
    AudioResourceFile::BankMember fields;
    // Needed by the bank writer, which takes a type with each entry. A clip stored on its own does
    // not use it.
    Kit::SoundType type = Kit::kSoundTypeWav;
    std::vector<uint8_t> bytes;
};

// The bytes of a file named relative to the content file's folder. Resource paths end up in the
// player data, so a name that leads out of the folder (absolute, through "..", or by a link) is
// refused rather than read.
std::vector<uint8_t> ReadFileInsideContentFolder(const ContentJson& name, const std::string& contentPath,
                                                 const std::string& where)
{
    if (!name.is_string())
        Fail(where + ": 'source' must be a file name relative to the content folder");
    const std::string file = name.get<std::string>();
    namespace fs = std::filesystem;
    // Normalising first lets harmless detours through: "a/../beep.wav" becomes "beep.wav", while
    // "a/../../beep.wav" becomes "../beep.wav" and is refused for its first part.
    const fs::path relative = fs::path(file).lexically_normal();
    // A backslash is refused on every platform, since it separates folders on Windows but is an
    // ordinary character in names elsewhere.
    const bool leaves = file.empty() || file.find('\\') != std::string::npos || fs::path(file).is_absolute() ||
                        relative.empty() || *relative.begin() == "..";
    const size_t slash = contentPath.find_last_of('/');
    const fs::path folder = slash == std::string::npos ? fs::path(".") : fs::path(contentPath.substr(0, slash + 1));
    std::error_code error;
    // Resolves links in the part of the path that exists and accepts a missing tail, so an absent
    // file gets as far as the open below and its own message.
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, error), error);
    const fs::path target = fs::weakly_canonical(fs::absolute(folder / relative, error), error);
    // Compares the two resolved paths as text. A target beside the folder gives a result starting
    // with "..", the folder itself gives ".", and paths with no common root give an empty one; all
    // three are refused.
    const fs::path inside = target.lexically_relative(root);
    if (leaves || error || inside.empty() || *inside.begin() == ".." || inside == ".")
        Fail(where + ": 'source' must name a file inside the content folder, not '" + file + "'");
    std::ifstream in(target, std::ios::binary);
    if (!in)
        Fail(where + ": " + (folder / relative).string() + " cannot be read");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RequireAudioKeys(const ContentJson& audio, const std::string& where)
{
    if (!audio.is_object())
        Fail(where + ": 'audio' must be an object");
    static const char* const kKeys[] = {"source", "format", "quality", "bank"};
    for (auto it = audio.begin(); it != audio.end(); ++it)
    {
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* key) { return it.key() == key; }) ==
            std::end(kKeys))
            Fail(where + ": unknown key '" + it.key() + "'");
    }
    if (!audio.contains("source"))
        Fail(where + ": needs a 'source' WAV file");
}

EncodedClip EncodeClip(const ContentJson& audio, const std::string& contentPath, const std::string& where)
{
    // Repeated here because WriteBank also encodes members whose own ApplyAudioClipSource call has
    // not happened yet.
    RequireAudioKeys(audio, where);
    std::string format = "pcm";
    if (audio.contains("format"))
    {
        if (!audio["format"].is_string())
            Fail(where + ": 'format' must be \"pcm\", \"vorbis\" or \"mpeg\"");
        format = audio["format"].get<std::string>();
        if (format != "pcm" && format != "vorbis" && format != "mpeg")
            Fail(where + ": 'format' must be \"pcm\", \"vorbis\" or \"mpeg\", not '" + format + "'");
    }
    // Starting from the encoder settings' own default keeps an omitted 'quality' in step with
    // them.
    float quality = VorbisEncodeSettings().quality;
    if (audio.contains("quality"))
    {
        if (format != "vorbis")
            Fail(where + ": only the \"vorbis\" format takes 'quality'");
        // Both ends are allowed, and the comparison is made in double for that reason: -0.1
        // rounded to float is slightly below the double -0.1 and would be refused.
        if (!audio["quality"].is_number() || audio["quality"].get<double>() < -0.1 ||
            audio["quality"].get<double>() > 1.0)
            Fail(where + ": 'quality' must be a number from -0.1 to 1.0");
        quality = audio["quality"].get<float>();
    }

    // Used in messages only. A 'source' that is no string becomes empty here and is refused by the
    // call below.
    const std::string file = audio["source"].is_string() ? audio["source"].get<std::string>() : std::string();
    std::vector<uint8_t> wav = ReadFileInsideContentFolder(audio["source"], contentPath, where);
    Kit::PcmData pcm;
    std::string reason;
    if (Kit::ReadWav(wav.data(), wav.size(), pcm, reason) != Kit::kOk)
        Fail(where + ": '" + file + "' is not a readable PCM WAV file (" + reason + ")");
    // Also keeps the length calculation below from dividing by a rate of 0.
    if (pcm.frames == 0 || pcm.sampleRate <= 0)
        Fail(where + ": '" + file + "' holds no samples");

    EncodedClip clip;
    clip.fields.channels = pcm.channels;
    clip.fields.frequency = pcm.sampleRate;
    // Divided in double because float cannot hold every frame count above 16777216 exactly. 66150
    // frames at 44100 Hz give 1.5 seconds.
    clip.fields.length = float(double(pcm.frames) / double(pcm.sampleRate));
    if (format == "pcm")
    {
        // Kept as it is: the kit reads the WAV itself, so the samples come back exactly.
        clip.type = Kit::kSoundTypeWav;
        clip.fields.bitsPerSample = pcm.bits;
        clip.fields.compressionFormat = kAudioCompressionPCM;
        // The whole file is stored, header included, and not the decoded samples. The move empties
        // wav, which is not used again.
        clip.bytes = std::move(wav);
        return clip;
    }
    clip.fields.bitsPerSample = kCompressedBitsPerSample;
    if (format == "vorbis")
    {
        VorbisEncodeSettings settings;
        settings.channels = pcm.channels;
        settings.sampleRate = pcm.sampleRate;
        settings.quality = quality;
        if (!EncodeOggVorbis(pcm.samples.data(), pcm.frames, settings, clip.bytes, reason))
            Fail(where + ": '" + file + "' cannot be encoded as Vorbis (" + reason + ")");
        clip.type = Kit::kSoundTypeOggVorbis;
        clip.fields.compressionFormat = kAudioCompressionVorbis;
        return clip;
    }
    clip.bytes = Mirel::ContentBuilder::EncodeMpegLayer1(pcm.samples, pcm.channels, pcm.sampleRate);
    // The encoder gives no reason text, so an empty result is reported as an unsupported sample
    // rate.
    if (clip.bytes.empty())
        Fail(where + ": '" + file + "' cannot be encoded as MPEG: it needs 32000, 44100 or 48000 Hz, not " +
             std::to_string(pcm.sampleRate));
    clip.type = Kit::kSoundTypeMpeg;
    clip.fields.compressionFormat = kAudioCompressionMpeg;
    return clip;
}

// Appends the bytes at the next aligned offset and returns that offset.
uint64_t AppendToResource(AudioResourceFile& resource, const std::vector<uint8_t>& bytes, const std::string& where)
{
    // Rounds the size up to the next multiple of 16: 20 bytes become 32, and 32 stay 32. The
    // padding belongs to neither neighbour's stored size.
    resource.bytes.resize((resource.bytes.size() + kResourceAlignment - 1) / kResourceAlignment * kResourceAlignment);
    // The kit addresses a resource with 32-bit offsets and lengths.
    if (resource.bytes.size() + bytes.size() > UINT32_MAX)
        Fail(where + ": the resource file would pass 4 GiB");
    // Read after the padding and before the insert, so it is the position of the first new byte.
    const uint64_t offset = resource.bytes.size();
    resource.bytes.insert(resource.bytes.end(), bytes.begin(), bytes.end());
    return offset;
}

// An empty result means that the clip has no bank, which is why an empty name in the JSON is an
// error. WriteBank calls this for members not yet checked, so a value that is no object counts as
// having no bank here and fails when its own clip is applied.
std::string BankNameOf(const ContentJson& audio, const std::string& where)
{
    if (!audio.is_object() || !audio.contains("bank"))
        return std::string();
    if (!audio["bank"].is_string() || audio["bank"].get<std::string>().empty())
        Fail(where + ": 'bank' must be a non-empty name");
    return audio["bank"].get<std::string>();
}

// Every clip of the file that names the bank, encoded and written as one bank, in file order.
AudioResourceFile::Bank& WriteBank(const FileSource& file, const std::string& name, AudioResourceFile& resource,
                                   const std::string& where)
{
    std::vector<Mirel::ContentBuilder::SoundBankSource> entries;
    AudioResourceFile::Bank bank;
    for (const ObjectSource& member : file.objects)
    {
        if (member.audio == nullptr)
            continue;
        // Errors name the member being encoded, which may be a different object from the one whose
        // turn caused the bank to be written.
        const std::string memberWhere = file.source->path + ": object '" + member.name + "': field 'audio'";
        if (BankNameOf(*member.audio, memberWhere) != name)
            continue;
        EncodedClip clip = EncodeClip(*member.audio, file.source->path, memberWhere);
        // Taken before the entry is added, so it equals the member's position in the bank: 0 for
        // the first, 1 for the second. Any change to the order of entries must keep the two equal.
        clip.fields.subsoundIndex = int32_t(entries.size());
        bank.members[member.name] = clip.fields;
        entries.push_back({clip.type, std::move(clip.bytes)});
    }
    const std::vector<uint8_t> bytes = Mirel::ContentBuilder::WriteSoundBank(entries);
    bank.offset = AppendToResource(resource, bytes, where);
    bank.size = bytes.size();
    // Recorded only once the bytes are in the resource, so a failure on the way leaves no bank
    // entry that points at nothing.
    return resource.banks[name] = std::move(bank);
}
} // namespace

// The object must have its 'audio' JSON, which is dereferenced unchecked, and for a bank it must
// be among the file's objects, since WriteBank collects the members from there.
void ApplyAudioClipSource(AudioClip& clip, const FileSource& file, const ObjectSource& source,
                          AudioResourceFile& resource)
{
    const std::string where = file.source->path + ": object '" + source.name + "': field 'audio'";
    const ContentJson& audio = *source.audio;
    RequireAudioKeys(audio, where);
    const std::string bankName = BankNameOf(audio, where);

    AudioResourceFile::BankMember fields;
    StreamedResource stored;
    stored.m_Source = core::string((resource.dataName + kAudioResourceSuffix).c_str());
    if (bankName.empty())
    {
        EncodedClip encoded = EncodeClip(audio, file.source->path, where);
        fields = encoded.fields;
        stored.m_Offset = AppendToResource(resource, encoded.bytes, where);
        stored.m_Size = encoded.bytes.size();
    }
    else
    {
        auto found = resource.banks.find(bankName);
        AudioResourceFile::Bank& bank =
            found != resource.banks.end() ? found->second : WriteBank(file, bankName, resource, where);
        fields = bank.members.at(source.name);
        // Members of a bank share one offset and size covering the whole bank; the subsound index
        // set below tells them apart.
        stored.m_Offset = bank.offset;
        stored.m_Size = bank.size;
    }
    clip.SetFormat(fields.channels, fields.frequency, fields.bitsPerSample, fields.length);
    // Only the compression format is new. The other load settings are passed back as the clip
    // already holds them, so they must be set before this call.
    clip.SetLoadSettings(clip.GetLoadType(), fields.compressionFormat, clip.GetPreloadAudioData(),
                         clip.GetLoadInBackground());
    clip.SetTrackerFormat(false);
    clip.SetSubsoundIndex(fields.subsoundIndex);
    clip.SetResource(stored);
}
