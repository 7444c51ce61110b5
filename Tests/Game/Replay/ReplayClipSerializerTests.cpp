/*
 * Checks how a replay clip becomes bytes and comes back, and what happens to bytes that are no
 * clip. SampleClip supplies a small forest of tracks, and StreamOf frames such tracks through the
 * save model's own WriteStream, so the clip serializer's output is compared with bytes it did not
 * make. Prefix, B and Compressed put damaged streams together piece by piece. Reading reports its
 * refusals in the log and returns null, while writing raises a managed exception, so the tests
 * look in different places for the two.
 */
#include "Game/Replay/ReplayClip.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Utilities/ByteCompressor.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Persistence/SaveModelTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <lzf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace save_model_test;
using namespace Game::Persistence;
using Game::ByteCompressor;
using Game::ReplayClip;
using Game::ReplayClipSerializer;
using Game::ReplaySettings;

class ReplayClipSerializerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

// The four-byte length that precedes each message, lowest byte first: 300 becomes 2C 01 00 00.
Bytes Prefix(uint32_t length)
{
    return B({int(length & 0xFF), int(length >> 8 & 0xFF), int(length >> 16 & 0xFF), int(length >> 24)});
}

// A null array comes back as no bytes, so a failed write shows up as a difference in the
// comparison instead of a crash.
Bytes BytesOfArray(const Ref<ReplayClipSerializer::ByteArray>& array)
{
    return array.IsNull() ? Bytes() : Bytes(array->Data(), array->Data() + array->GetLength());
}

// Damaged streams are compressed properly, so the refusal comes from the framing or message checks
// and not from the decompressor.
Bytes Compressed(const Bytes& stream)
{
    Bytes output;
    ByteCompressor::CompressBytes(stream.data(), stream.size(), output);
    return output;
}

// A track sampled from `from` to `to`, with a few transform and activity keys.
void Sample(RecordedObject& track, float from, float to)
{
    track.firstTime = from;
    track.lastTime = to;
    // Steps of 0.5 are exact in binary, so the last key falls on `to` itself: 0 to 4 gives nine
    // keys, 1 to 3 gives five.
    for (float t = from; t <= to; t += 0.5f)
    {
        track.transform->positions->Add(
            {HalfFloat::FromFloat(t), 1.5f * t, HalfFloat::FromFloat(-t), HalfFloat::FromFloat(2.0f)});
        // The latest sample time used here is 4, which gives 4000 and stays well inside int16_t.
        track.transform->rotations->Add({HalfFloat::FromFloat(t), {0, 0, int16_t(1000 * t), 32767}});
    }
    track.gameObject->active->Add({from, true});
}

// Two roots in the recorder's order, each before its children, one with a grandchild.
Ref<ReplayClip> SampleClip()
{
    // By index the parents are none, 0, 1, none and 3. The lid is never sampled, so the clip also
    // carries a track without keys.
    Ref<RecordedObject> truck = New<RecordedObject>(Text("Truck"), RecordedObjectKind::Kind1);
    Ref<RecordedObject> wheel = New<RecordedObject>(truck);
    Ref<RecordedObject> hub = New<RecordedObject>(wheel);
    Ref<RecordedObject> crate = New<RecordedObject>(Text("Crate"), RecordedObjectKind::Kind0);
    Ref<RecordedObject> lid = New<RecordedObject>(crate);
    Sample(*truck, 0.0f, 4.0f);
    Sample(*wheel, 0.0f, 4.0f);
    Sample(*hub, 1.0f, 3.0f);
    Sample(*crate, 0.5f, 2.0f);
    Ref<ReplayClip::Tracks> tracks = ReplayClip::Tracks::New();
    for (const Ref<RecordedObject>& track : {truck, wheel, hub, crate, lid})
        tracks->Add(track);
    // The thresholds are all nonzero, so the read test can tell that they were dropped and not
    // merely zero from the start.
    return New<ReplayClip>(tracks, ReplaySettings{0.1f, 0.01f, 0.02f, 0.03f, 0.04f});
}

// The uncompressed stream of a header and a record, as the save model's serializer frames them.
Bytes Stream(ReplayFileHeader& header, ReplayRecord& record)
{
    return WriteStream(SaveModelTypeKey::ReplayFileHeader, &header, SaveModelTypeKey::ReplayRecord, &record);
}

Bytes StreamOf(Ref<ReplayClip::Tracks> tracks, float interval)
{
    Ref<ReplayFileHeader> header = New<ReplayFileHeader>();
    Ref<ReplayRecord> record = New<ReplayRecord>(tracks, interval);
    return Stream(*header, *record);
}

TEST_F(ReplayClipSerializerTest, ReadBackKeepsParentIdentityTheTracksAndTheIntervalWithZeroThresholds)
{
    Ref<ReplayClip> clip = SampleClip();
    const Bytes written = BytesOfArray(ReplayClipSerializer::Serialize(clip));
    Ref<ReplayClip> read = ReplayClipSerializer::Deserialize(ManagedBytes(written));
    ASSERT_FALSE(read.IsNull()) << TakeLog();
    ASSERT_EQ(read->tracks->Count(), 5);
    // Raw pointers are compared, so a parent must be the very object in the list; an equal copy
    // would fail.
    const auto at = [&](int32_t i) { return (*read->tracks)[i].Get(); };
    EXPECT_EQ(at(0)->parent.Get(), nullptr);
    EXPECT_EQ(at(1)->parent.Get(), at(0));
    EXPECT_EQ(at(2)->parent.Get(), at(1));
    EXPECT_EQ(at(3)->parent.Get(), nullptr);
    EXPECT_EQ(at(4)->parent.Get(), at(3));
    // The wheel was made from its parent alone, yet it must read back with the truck's kind.
    EXPECT_EQ(at(1)->kind, RecordedObjectKind::Kind1);
    EXPECT_EQ(at(3)->identifier->ToUTF8(), "Crate");
    // Only the interval is stored.
    EXPECT_EQ(read->settings.interval, 0.1f);
    for (float threshold : {read->settings.positionThreshold, read->settings.rotationThreshold,
                            read->settings.scaleThreshold, read->settings.blendShapeThreshold})
        EXPECT_EQ(threshold, 0.0f);
    // Every key and time: the read clip writes the same bytes.
    EXPECT_EQ(Hex(BytesOfArray(ReplayClipSerializer::Serialize(read))), Hex(written));
    // The truck and the wheel are sampled up to 4, later than the hub at 3 and the crate at 2.
    EXPECT_EQ(read->get_Length(), 4.0f);
    EXPECT_EQ(TakeLog(), "");
}

// What protoc prints for the message, or "" when protoc is not installed.
std::string DecodeRaw(const Bytes& message)
{
    if (std::system("command -v protoc >/dev/null 2>&1") != 0)
        return "";
    // mkstemp replaces the X's in this array, so it must be writable; the same name is used for
    // the command and the removal.
    char path[] = "/tmp/mirel-clip-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0 || write(file, message.data(), message.size()) != ssize_t(message.size()))
        return "";
    close(file);
    std::string output;
    // Error output is merged into the result, so a message that protoc rejects gives text that
    // fails the checks instead of an empty string that would skip them.
    if (FILE* pipe = popen(("protoc --decode_raw < " + std::string(path) + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        pclose(pipe);
    }
    std::remove(path);
    return output;
}

// The clip is exactly the save model's two framed messages, raw LZF as liblzf reads it; the data
// message decodes with protoc knowing nothing of the schema.
TEST_F(ReplayClipSerializerTest, TheBytesAreTheTwoFramedMessagesAsRawLzf)
{
    Ref<ReplayClip> clip = SampleClip();
    const Bytes expected = StreamOf(clip->tracks, clip->settings.interval);
    const Bytes written = BytesOfArray(ReplayClipSerializer::Serialize(clip));
    Bytes decoded(expected.size());
    // The buffer is exactly as large as the expected stream. lzf_decompress returns 0 when the
    // output does not fit, so a longer stream leaves `decoded` empty and the comparison below
    // fails.
    decoded.resize(lzf_decompress(written.data(), unsigned(written.size()), decoded.data(), unsigned(decoded.size())));
    ASSERT_EQ(Hex(decoded), Hex(expected));
    // A length of 2, then the header message: tag 08 is field 1 as a varint, and its value is 1,
    // the format version.
    EXPECT_EQ(Hex(Bytes(decoded.begin(), decoded.begin() + 6)), "02 00 00 00 08 01");

    Ref<ReplayRecord> record =
        ReadStream<ReplayRecord>(SaveModelTypeKey::ReplayFileHeader, SaveModelTypeKey::ReplayRecord, decoded);
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(record->objects->Count(), 5);
    EXPECT_EQ(record->settingsValue, 0.1f);

    // The recording starts after 4 bytes of length, 2 of header and 4 of length.
    const Bytes data(decoded.begin() + 10, decoded.end());
    const std::string raw = DecodeRaw(data);
    // The byte comparisons have already run, so a machine without protoc skips only the textual
    // checks.
    if (raw.empty())
        GTEST_SKIP() << "protoc is not installed";
    // Five references at the top level, each opening with its number or its new number and object.
    EXPECT_EQ(CountOf("\n" + raw, "\n2 {"), 5u) << raw;
    // protoc prints an unknown 32-bit field as hex, and 0x3dcccccd is the bit pattern of 0.1f, the
    // interval.
    EXPECT_TRUE(Contains(raw, "\n3: 0x3dcccccd")) << raw;
    EXPECT_TRUE(Contains(raw, "\"Truck\"")) << raw;
}

// Every refusal: no clip, one error line that says why, nothing raised.
TEST_F(ReplayClipSerializerTest, HostileClipsAreRefusedWithOneLogLine)
{
    Ref<ReplayClip> clip = SampleClip();
    const Bytes record = WriteMessage(SaveModelTypeKey::ReplayRecord, New<ReplayRecord>(clip->tracks, 0.1f));
    const Bytes header = B({0x08, 0x01});
    // The intact stream, which the truncation case cuts; other rows rebuild it with one part
    // altered.
    const Bytes whole = Compressed(Prefix(2) + header + Prefix(uint32_t(record.size())) + record);

    Ref<RecordedObject> a = New<RecordedObject>(Text("A"), RecordedObjectKind::Kind0);
    Ref<RecordedObject> b = New<RecordedObject>(a);
    // The constructor needs an existing parent, so the loop can be closed only afterwards: a's
    // parent is b and b's parent is a.
    a->parent = b;
    Ref<RecordedObject> self = New<RecordedObject>(Text("Self"), RecordedObjectKind::Kind0);
    self->parent = self;
    // The stranger is never put in a list, so the orphan's parent cannot be found among the clip's
    // tracks.
    Ref<RecordedObject> stranger = New<RecordedObject>(Text("Stranger"), RecordedObjectKind::Kind0);
    Ref<RecordedObject> orphan = New<RecordedObject>(stranger);
    const auto listOf = [](std::initializer_list<Ref<RecordedObject>> tracks) {
        Ref<ReplayClip::Tracks> list = ReplayClip::Tracks::New();
        for (const Ref<RecordedObject>& track : tracks)
            list->Add(track);
        return list;
    };

    struct Case
    {
        const char* name;
        Bytes bytes;
        // Text that must occur somewhere in the log. Rows that give only the common prefix leave
        // the detailed reason open.
        const char* expected;
    };
    // The raw LZF rows skip Compressed. Control byte 05 announces 5 + 1 = 6 literals but one
    // follows; 20 00 asks for a copy from one byte back when nothing has been written yet. An
    // absent version and a written 0 are refused with different messages. The 1 GiB rows must fail
    // on the length limit, not on the data running out. In the last row, tag 07 means field 0 with
    // wire type 7, and neither exists in protobuf.
    const Case cases[] = {
        {"empty", {}, "the header's length is cut off after 0 bytes"},
        {"a literal run cut off", B({0x05, 'a'}), "A run of 6 literal bytes is cut off"},
        {"the clip less its last byte", Bytes(whole.begin(), whole.end() - 1), ReplayClipSerializer::kReadFailedPrefix},
        {"a back-reference before the start", B({0x20, 0x00}), "before the start of the output"},
        {"a parent cycle", Compressed(StreamOf(listOf({a, b}), 0.1f)), "the parents of track 0 come back to it"},
        {"a track its own parent", Compressed(StreamOf(listOf({self}), 0.1f)),
         "the parents of track 0 come back to it"},
        {"a parent outside the list", Compressed(StreamOf(listOf({orphan}), 0.1f)),
         "the parent of track 0 is no track of the clip"},
        {"a header without its version", Compressed(Prefix(0) + Prefix(uint32_t(record.size())) + record),
         "format version 0; only version 1"},
        {"version 0 written", Compressed(Prefix(2) + B({0x08, 0x00}) + Prefix(uint32_t(record.size())) + record),
         "No ReplayFormatVersion enumeration value is defined for 0"},
        {"version 2", Compressed(Prefix(2) + B({0x08, 0x02}) + Prefix(uint32_t(record.size())) + record),
         "No ReplayFormatVersion enumeration value is defined for 2"},
        {"a header of 1 GiB", Compressed(Prefix(1u << 30) + header), "the header's length of 1073741824 passes the 2"},
        {"a recording of 1 GiB", Compressed(Prefix(2) + header + Prefix(1u << 30) + record),
         "the recording's length of 1073741824 passes the"},
        {"no recording", Compressed(Prefix(2) + header), "the recording's length is cut off after 0 bytes"},
        {"bytes after the recording", Compressed(Prefix(2) + header + Prefix(uint32_t(record.size())) + record + B({0x00})),
         "1 bytes follow the recording"},
        {"a recording with a bad tag", Compressed(Prefix(2) + header + Prefix(2) + B({0x07, 0x00})),
         ReplayClipSerializer::kReadFailedPrefix},
    };
    // Earlier output is dropped, so the count of one belongs to the first case alone.
    TakeLog();
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ReplayClipSerializer::Deserialize(ManagedBytes(c.bytes)).IsNull()) << c.name;
        const std::string log = TakeLog();
        EXPECT_EQ(CountOf(log, ReplayClipSerializer::kReadFailedPrefix), 1u) << c.name << "\n" << log;
        EXPECT_TRUE(Contains(log, c.expected)) << c.name << "\n" << log;
    }
    // A null array has its own message, unlike the empty array in the first row, which is read and
    // found cut off.
    EXPECT_TRUE(ReplayClipSerializer::Deserialize(nullptr).IsNull());
    EXPECT_TRUE(Contains(TakeLog(), ReplayClipSerializer::kMissingBytes));
}

TEST_F(ReplayClipSerializerTest, SerializeTakesOnlyAClip)
{
    // Null and a live object of another type must be refused with the same exception and message.
    for (Ref<System::Object> notAClip : {Ref<System::Object>(), Ref<System::Object>(New<ReplayRecord>())})
    {
        // Stays empty when nothing is raised, so a silent return fails the comparison too.
        std::string raised;
        try
        {
            ReplayClipSerializer::Serialize(notAClip);
        }
        catch (const SR::ManagedException& failure)
        {
            raised = SR::RuntimeApiClassGetName(failure.GetException()->GetRuntimeClass()) + std::string(": ") +
                     failure.GetException()->get_Message()->ToUTF8();
        }
        EXPECT_EQ(raised, std::string("InvalidOperationException: ") + ReplayClipSerializer::kNotAClip);
    }
}

// The length counts only tracks with samples; a clip without any has no length.
TEST_F(ReplayClipSerializerTest, LengthIsTheLatestLastSampleOfTheSampledTracks)
{
    Ref<ReplayClip> clip = New<ReplayClip>();
    EXPECT_FALSE(clip->get_HasData());
    // A newly made track has no samples, so adding it must not make the clip count as having data.
    clip->tracks->Add(New<RecordedObject>());
    EXPECT_FALSE(clip->get_HasData());
    EXPECT_EQ(FailureOf([&] { clip->get_Length(); }), "IndexOutOfRangeException");
    // The latest time stands in the middle, so taking the first or the last track's time would
    // give 3 or 1 instead of 7.5. The unsampled track stays at the front of the list and must be
    // passed over.
    for (float last : {3.0f, 7.5f, 1.0f})
    {
        Ref<RecordedObject> track = New<RecordedObject>();
        track->firstTime = 0.5f;
        track->lastTime = last;
        clip->tracks->Add(track);
    }
    EXPECT_TRUE(clip->get_HasData());
    EXPECT_EQ(clip->get_Length(), 7.5f);
}
} // namespace
