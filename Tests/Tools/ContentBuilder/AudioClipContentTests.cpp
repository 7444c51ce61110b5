// Audio clips built from WAV files made here: their stored fields read back by the engine, their
// resource opened through the audio kit and decoded to the source samples within each format's
// tolerance, and bad sources refused with their object.
#include "Platform/AudioKit/MpegReader.h"
#include "Platform/AudioKit/OggVorbisReader.h"
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/WavReader.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentWriter.h"
#include "Tools/ContentBuilder/Audio/MpegAudioEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace Kit = Mirel::AudioKit;

// Also one of the three rates that the "mpeg" format accepts (32000, 44100 and 48000), so another
// value could make the build refuse the 'Mpeg' clip.
constexpr int kRate = 44100;

// A 440 Hz sine at half scale, the right channel inverted at half that, interleaved.
std::vector<double> Sine(int channels, double seconds)
{
    // The fraction of a frame is dropped. Half a second gives 22050 frames, which for two channels
    // makes 44100 interleaved samples.
    const size_t frames = size_t(kRate * seconds);
    std::vector<double> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples[i * size_t(channels) + size_t(ch)] =
                (ch == 0 ? 0.5 : -0.25) * std::sin(2.0 * M_PI * 440.0 * double(i) / kRate);
    return samples;
}

// The samples as the 16-bit WAV stores them, in -1..1.
std::vector<double> Quantized(const std::vector<double>& samples)
{
    // Values are scaled up by 32767, so that 1.0 still fits 16 bits, but down by 32768, so 1.0
    // comes back as about 0.99997. The exact comparison of the PCM clips holds only while these
    // two factors match what the WAV maker stores and the reader returns.
    std::vector<double> out;
    for (double s : samples)
        out.push_back(double(int16_t(std::lround(s * 32767.0))) / 32768.0);
    return out;
}

// RMS difference, in full scale, between the source and the decoded samples `lag` frames later.
double RmsDifference(const std::vector<double>& source, const std::vector<float>& decoded, int channels, size_t lag)
{
    // A decode too short to cover the source counts as a full-scale difference, which exceeds
    // every tolerance used here and keeps the loop inside the vector. A longer decode is accepted
    // and its tail ignored.
    if (decoded.size() < source.size() + lag * size_t(channels))
        return 1.0;
    double sum = 0.0;
    for (size_t i = 0; i < source.size(); ++i)
    {
        // The lag counts frames while the index counts samples, hence the factor: with two
        // channels and a lag of 10, source sample 0 is compared with decoded sample 20, which is
        // the same channel.
        const double d = double(decoded[i + lag * size_t(channels)]) - source[i];
        sum += d * d;
    }
    // The mean is taken over all channels together. The source must hold at least one sample, as
    // its size is the divisor.
    return std::sqrt(sum / double(source.size()));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are on
    // file before a build reads them.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty vector; the test's check of each clip's range
    // against the resource size then catches it.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Built clips installed in a fresh folder and loaded back through a persistent manager; every
// clip it loaded is deleted afterwards.
class AudioClipContent : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder to write to.
        ASSERT_TRUE(m_Folder.IsValid());
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        // Load gets the id from m_Manager but reads the object through a free function that is not
        // told which manager to use, so the fixture's own manager has to be the installed store
        // and remapper.
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
    }
    // The clips are deleted while the fixture's manager is still installed, and only then does the
    // earlier pair come back. The inner block ends the hold on the object mutex before the globals
    // change.
    void TearDown() override
    {
        {
            Mutex::AutoLock lock(GetObjectMutex());
            for (InstanceID id : m_Loaded)
                DeleteObjectInternal(FindObjectInInstanceIDMap(id));
        }
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
    }

    // Writes the files first, then maps each data name to its place in the temporary folder, so
    // that "sounds" can be looked up by name. Stream files get no mapping, so the test opens
    // "sounds.resource" by its full path. A failed write ends only this method, not the test that
    // called it.
    void Install(const BuiltContent& built)
    {
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        for (const BuiltSerializedFile& file : built.serializedFiles)
            m_Manager.SetPathRemap(core::string(file.dataName.c_str()), core::string(m_Folder.PathOf(file.dataName).c_str()));
    }

    AudioClip* Load(const std::string& dataName, int64_t pathID)
    {
        const InstanceID id = m_Manager.InstanceIDForPathObject(core::string(dataName.c_str()), pathID);
        Object* object = LoadObjectByInstanceId(id);
        if (object == nullptr)
            return nullptr;
        // Recorded before the class is checked, so an object of the wrong class is still deleted
        // in TearDown. The cast below relies on that class check.
        m_Loaded.push_back(id);
        EXPECT_EQ(object->GetClassID(), AudioClip::kClassID);
        return static_cast<AudioClip*>(object);
    }

    // Builds one file of the given objects into the folder; the error when it is refused.
    std::string Build(const std::string& objects, BuiltContent& built)
    {
        // An empty string on return means that the build was accepted. The JSON path lies in the
        // temporary folder, which is where the tests put the WAV files that 'source' names
        // relative to it; nothing is installed for a refused build.
        std::string error;
        LogCapture log;
        if (BuildContent({{m_Folder.PathOf("sounds.json"), "sounds", R"({"objects": [)" + objects + "]}"}}, built,
                         error))
            Install(built);
        return error;
    }

    PathNamePersistentManager m_Manager;
    TempFolder m_Folder;
    std::vector<InstanceID> m_Loaded;
    // What was installed before the test, null included, kept so that TearDown can put it back.
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
};
} // namespace

// Each clip is checked in three independent ways: the fields the engine loads, the sound the kit
// opens from the resource file, and the samples decoded directly from the stored bytes.
TEST_F(AudioClipContent, ClipsLoadWithTheirFieldsAndDecodeToTheSourceWithinTheirFormatsTolerance)
{
    const std::vector<double> stereo = Sine(2, 0.5);
    const std::vector<double> mono = Sine(1, 0.3);
    // An output stream does not create folders, so the subfolder has to exist before the WAV is
    // written into it.
    std::filesystem::create_directories(m_Folder.PathOf("sfx"));
    WriteBytes(m_Folder.PathOf("sfx/tone.wav"), AudioKitTest::MakeWav(2, kRate, 16, false, stereo));
    WriteBytes(m_Folder.PathOf("click.wav"), AudioKitTest::MakeWav(1, kRate, 16, false, mono));
    BuiltContent built;
    // The path ids tie these clips to the case rows below. The last two clips share the bank
    // "sfx", and their order in the document gives the subsound numbers: the click is 0 and the
    // tone is 1.
    const std::string error = Build(R"(
        {"name": "Pcm", "class": "AudioClip", "pathID": 1, "audio": {"source": "sfx/tone.wav"},
         "fields": {"m_LoadType": 2, "m_PreloadAudioData": false, "m_LoadInBackground": true}},
        {"name": "Vorbis", "class": "AudioClip", "pathID": 2, "audio": {"source": "sfx/tone.wav", "format": "vorbis"},
         "fields": {"m_LoadType": 1}},
        {"name": "Mpeg", "class": "AudioClip", "pathID": 3, "audio": {"source": "./sfx/tone.wav", "format": "mpeg"}},
        {"name": "BankedClick", "class": "AudioClip", "pathID": 4, "audio": {"source": "click.wav", "bank": "sfx"}},
        {"name": "BankedTone", "class": "AudioClip", "pathID": 5,
         "audio": {"source": "sfx/tone.wav", "format": "vorbis", "bank": "sfx"}}
    )", built);
    ASSERT_EQ(error, "");
    // All five clips, banked or not, store their audio in a single stream file named after the
    // data name.
    ASSERT_EQ(built.streamFiles.size(), 1u);
    EXPECT_EQ(built.streamFiles[0].dataName, "sounds.resource");
    const std::vector<uint8_t> resource = ReadBytes(m_Folder.PathOf("sounds.resource"));

    struct Case
    {
        int64_t pathID;
        int channels;
        int bits;
        int compression;
        int loadType;
        bool preload;
        bool background;
        int subsound;
        Kit::SoundType type;
        // The decoded samples' lag and the largest RMS difference allowed; 0 for exact.
        size_t lag;
        double tolerance;
    };
    // Rows follow the path ids. Row 5 reads as the stereo tone at 16 bits, compression 1, load
    // type 0, preloaded, not loaded in the background, subsound 1. Clips that set no fields show
    // the defaults 0, true and false. Only the MPEG row has a lag, taken from the encoder's own
    // constant.
    const Case cases[] = {
        {1, 2, 16, 0, 2, false, true, 0, Kit::kSoundTypeWav, 0, 0.0},
        {2, 2, 16, 1, 1, true, false, 0, Kit::kSoundTypeOggVorbis, 0, 0.01},
        {3, 2, 16, 3, 0, true, false, 0, Kit::kSoundTypeMpeg, size_t(Mirel::ContentBuilder::kMpegLayer1Delay), 0.01},
        {4, 1, 16, 0, 0, true, false, 0, Kit::kSoundTypeWav, 0, 0.0},
        {5, 2, 16, 1, 0, true, false, 1, Kit::kSoundTypeOggVorbis, 0, 0.01},
    };
    AudioKitTest::KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path id " << c.pathID);
        AudioClip* clip = Load("sounds", c.pathID);
        ASSERT_NE(clip, nullptr);
        // The channel count is enough to find the source, because the click is the only mono file.
        const std::vector<double>& source = c.channels == 2 ? stereo : mono;
        EXPECT_EQ(clip->GetChannels(), c.channels);
        EXPECT_EQ(clip->GetFrequency(), unsigned(kRate));
        EXPECT_EQ(clip->GetBitsPerSample(), c.bits);
        // Length is frames over rate. For the tone, 44100 samples over 2 channels are 22050
        // frames, and at 44100 Hz that is 0.5 seconds.
        EXPECT_FLOAT_EQ(clip->GetLength(), float(source.size() / size_t(c.channels)) / float(kRate));
        EXPECT_EQ(clip->GetCompressionFormat(), c.compression);
        EXPECT_EQ(clip->GetLoadType(), c.loadType);
        EXPECT_EQ(clip->GetPreloadAudioData(), c.preload);
        EXPECT_EQ(clip->GetLoadInBackground(), c.background);
        EXPECT_EQ(clip->GetSubsoundIndex(), c.subsound);
        EXPECT_FALSE(clip->IsTrackerFormat());
        const StreamedResource& stored = clip->GetResource();
        EXPECT_EQ(stored.m_Source, "sounds.resource");
        // Each clip's data starts on a multiple of 16 bytes in the resource file, whatever the
        // size of the data before it.
        EXPECT_EQ(stored.m_Offset % 16, 0u);
        // Fatal, because the code below reads the resource through a raw pointer over exactly this
        // range.
        ASSERT_LE(stored.m_Offset + stored.m_Size, resource.size());

        // The kit opens the clip's range of the resource file, as the sound manager asks for it.
        Kit::CreateSoundExInfo info;
        // The structure carries its own size, followed by the clip's range. Length and offset are
        // passed as 32-bit values, which the short sounds made here easily fit.
        info.cbSize = sizeof(info);
        info.length = uint32_t(stored.m_Size);
        info.fileOffset = uint32_t(stored.m_Offset);
        Kit::Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(m_Folder.PathOf("sounds.resource").c_str(),
                                          Kit::kMode2D | Kit::kModeLoopOff | Kit::kModeCreateSample, &info, &sound),
                  Kit::kOk);
        // For a lone clip the opened sound is the clip itself. For a bank it is only the
        // container, and the format has to be asked of the subsound that the clip's index selects.
        Kit::Sound* opened = sound;
        int subsounds = 0;
        sound->getNumSubSounds(&subsounds);
        if (subsounds > 0)
        {
            EXPECT_EQ(subsounds, 2);
            ASSERT_EQ(sound->getSubSound(clip->GetSubsoundIndex(), &opened), Kit::kOk);
        }
        Kit::SoundType type = Kit::kSoundTypeUnknown;
        int channels = 0;
        EXPECT_EQ(opened->getFormat(&type, nullptr, &channels, nullptr), Kit::kOk);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(channels, c.channels);
        // Releasing the parent here is fine for the rest of the case, since the decoding below
        // works on the bytes in the vector and no longer touches the sound.
        sound->release();

        // The samples, decoded by the kit's own readers from the stored bytes.
        const uint8_t* bytes = resource.data() + stored.m_Offset;
        size_t size = size_t(stored.m_Size);
        // A banked clip's range covers the whole bank. Its entry narrows the pointer and size to
        // one sound, with the offset counted from the start of the bank, so the readers below get
        // the same kind of input as for a lone clip.
        if (Kit::LooksLikeSoundBank(bytes, size))
        {
            std::vector<Kit::SoundBankEntry> entries;
            std::string reason;
            ASSERT_EQ(Kit::ReadSoundBank(bytes, size, entries, reason), Kit::kOk) << reason;
            ASSERT_EQ(entries.size(), 2u);
            const Kit::SoundBankEntry& entry = entries[size_t(c.subsound)];
            EXPECT_EQ(entry.format, c.type);
            bytes += entry.offset;
            size = entry.length;
        }
        Kit::PcmData pcm;
        std::string reason;
        // The reader is picked by the expected type, not by the type found, so data stored in
        // another format fails here as well.
        const Kit::Result decoded = c.type == Kit::kSoundTypeWav        ? Kit::ReadWav(bytes, size, pcm, reason)
                                    : c.type == Kit::kSoundTypeOggVorbis ? Kit::ReadOggVorbis(bytes, size, pcm, reason)
                                                                         : Kit::ReadMpeg(bytes, size, pcm, reason);
        ASSERT_EQ(decoded, Kit::kOk) << reason;
        EXPECT_EQ(pcm.channels, c.channels);
        // A tolerance of 0 asks for equality sample by sample. Comparing floating-point values for
        // equality works because a 16-bit integer over 32768 is held exactly by both float and
        // double.
        if (c.tolerance == 0.0)
        {
            const std::vector<double> expected = Quantized(source);
            ASSERT_EQ(pcm.samples.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(double(pcm.samples[i]), expected[i]) << "sample " << i;
        }
        else
        {
            // The quantized source is the reference, because the encoders were given the 16-bit
            // WAV and not the original sine.
            EXPECT_LT(RmsDifference(Quantized(source), pcm.samples, c.channels, c.lag), c.tolerance);
        }
    }
}

TEST_F(AudioClipContent, BadSourcesFailTheBuildNamingTheObject)
{
    // A valid file of 2205 samples, a tenth of a second. Cases built on it can fail only through
    // their other keys, or through its 22050 Hz, which the MPEG format does not take.
    const std::vector<uint8_t> wav = AudioKitTest::MakeWav(1, 22050, 16, false, std::vector<double>(2205, 0.25));
    WriteBytes(m_Folder.PathOf("low.wav"), wav);
    // Cut inside its data chunk: the header promises more samples than there are.
    WriteBytes(m_Folder.PathOf("cut.wav"), std::vector<uint8_t>(wav.begin(), wav.begin() + 60));
    WriteBytes(m_Folder.PathOf("notes.wav"), std::vector<uint8_t>{'n', 'o', 't', 'e', 's'});
    // A file beside the content folder, and a link from inside it to that file.
    const std::string folder = m_Folder.PathOf("");
    // The folder path ends in a separator, which is cut off to name a sibling: "/tmp/x/" gives
    // "/tmp/x-outside.wav". The sibling's path thus begins with the folder's own, so comparing the
    // two as plain text without the separator would take it for a file inside.
    const std::string outside = folder.substr(0, folder.size() - 1) + "-outside.wav";
    WriteBytes(outside, wav);
    // The link's own path lies inside the folder, so it can be refused only by looking at where it
    // leads.
    std::filesystem::create_symlink(outside, m_Folder.PathOf("link.wav"));
    const std::string outsideName = std::filesystem::path(outside).filename().string();
    struct Case
    {
        std::string audio;
        std::string message;
    };
    // Messages are given in part where the rest depends on the temporary folder or the WAV reader.
    // "sub/../../x.wav" goes down one level and up two, ending beside the folder; neither 'sub'
    // nor the file exists, yet the error is about the place and not about reading.
    const Case cases[] = {
        {R"({"source": "../)" + outsideName + R"("})", "'source' must name a file inside the content folder, not '../"},
        {R"({"source": ")" + outside + R"("})", "'source' must name a file inside the content folder, not '/"},
        {R"({"source": "link.wav"})", "'source' must name a file inside the content folder, not 'link.wav'"},
        {R"({"source": "sub/../../x.wav"})", "must name a file inside the content folder"},
        {R"({"source": "cut.wav"})", "'cut.wav' is not a readable PCM WAV file ("},
        {R"({"source": "notes.wav"})", "'notes.wav' is not a readable PCM WAV file ("},
        {R"({"source": "missing.wav"})", "missing.wav cannot be read"},
        {R"({"source": "low.wav", "format": "mpeg"})", "it needs 32000, 44100 or 48000 Hz, not 22050"},
        {R"({"source": "low.wav", "format": "aac"})", "'format' must be \"pcm\", \"vorbis\" or \"mpeg\", not 'aac'"},
        {R"({"source": "low.wav", "quality": 0.5})", "only the \"vorbis\" format takes 'quality'"},
        {R"({"source": "low.wav", "rate": 3})", "unknown key 'rate'"},
        {R"({"format": "pcm"})", "needs a 'source' WAV file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.audio);
        BuiltContent built;
        const std::string error = Build(R"({"name": "Clip", "class": "AudioClip", "audio": )" + c.audio + "}", built);
        // Searched for rather than compared, since the JSON was given by its full path and the
        // folder part differs from run to run.
        EXPECT_TRUE(Contains(error, "sounds.json: object 'Clip': field 'audio': ")) << error;
        EXPECT_TRUE(Contains(error, c.message)) << error;
        EXPECT_TRUE(built.streamFiles.empty());
    }
    BuiltContent built;
    EXPECT_TRUE(Contains(Build(R"({"name": "Mesh", "class": "Mesh", "audio": {"source": "low.wav"}})", built),
                         "object 'Mesh': only an 'AudioClip' takes 'audio'"));
    // The outside file is not in the temporary folder, so the test removes it itself. The checks
    // above are all non-fatal, which lets a failing case still reach this line.
    std::filesystem::remove(outside);
}
