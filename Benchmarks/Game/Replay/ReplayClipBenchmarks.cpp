// The clip of a whole recording: 200 objects sampled every 0.1 s over the recorder's 150 s, each
// moving and turning at every sample (so a position and a rotation key each time, the most the
// thinning lets through), written as clip bytes and read back. The reference frames the same
// stream with the save model's serializer and compresses it, or decompresses it, with liblzf.
// "clip_bytes" and "stream_bytes" report the sizes compressed and not, "liblzf_bytes" the size
// liblzf compresses the stream to.
#include "Benchmarks/BenchmarkCompare.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Game/Replay/ReplayClip.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"

#include <benchmark/benchmark.h>

#include <lzf.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Game::Persistence;
using Game::ReplayClip;
using Game::ReplayClipSerializer;
using SR::New;
using SR::Ref;

// Builds one fixed clip, then times writing it to compressed bytes and reading it back, against
// the save model's serializer paired with liblzf. MakeClip generates the tracks by formula, so
// each run works on the same data. GetFixture makes the clip, its bytes and the uncompressed
// stream once, and both benchmarks share them. StreamOf frames the clip as a header followed by a
// record, and the reference read takes them in that order. The read benchmark lets liblzf
// decompress our clip bytes, so both sides decode the same input.
constexpr int kObjects = 200;
constexpr float kInterval = 0.1f;
constexpr float kSeconds = 150.0f;

struct Fixture
{
    Ref<ReplayClip> clip;
    Ref<ReplayClipSerializer::ByteArray> bytes;
    // The uncompressed header and record from StreamOf; its size is also the exact size the
    // reference read decompresses to.
    std::vector<uint8_t> stream;
    // Output space for lzf_compress, overwritten by each reference round.
    std::vector<uint8_t> scratch;
    size_t referenceBytes = 0;
};

// Ten vehicles of twenty parts each, every part on its own arc.
Ref<ReplayClip> MakeClip()
{
    Ref<ReplayClip::Tracks> tracks = ReplayClip::Tracks::New();
    Ref<RecordedObject> root;
    // Both ends of the recording are sampled, hence the extra one: 150 / 0.1 gives 1,500 steps and
    // 1,501 samples, the last at 150 s.
    const int samples = int(kSeconds / kInterval) + 1;
    for (int i = 0; i < kObjects; ++i)
    {
        // Every twentieth object is a named root and the nineteen after it are built from that
        // root: object 20 is "Vehicle1", and objects 21 to 39 refer to it.
        Ref<RecordedObject> track = i % 20 == 0
                                        ? New<RecordedObject>(String::New(("Vehicle" + std::to_string(i / 20)).c_str()),
                                                              RecordedObjectKind::Kind0)
                                        : New<RecordedObject>(root);
        // Must be set before the next object is made. Object 0 is a root, so the parts that follow
        // always have one.
        if (i % 20 == 0)
            root = track;
        track->firstTime = 0.0f;
        track->lastTime = float(samples - 1) * kInterval;
        // The active state and the scale get a single key at time 0; only position and rotation
        // are keyed at each sample.
        track->gameObject->active->Add({0.0f, true});
        track->transform->scales->Add({HalfFloat::FromFloat(0.0f), HalfVector3::FromFloats(1.0f, 1.0f, 1.0f)});
        for (int s = 0; s < samples; ++s)
        {
            const float t = float(s) * kInterval;
            // The 0.1 * i term shifts the phase, so objects at the same sample differ in angle.
            const float angle = 0.3f * t + 0.1f * float(i);
            // The first coordinate is a plain float and grows to 2 * 150 + 0.05 * 199 = 309.95,
            // the second swings within 3 either way, and the third spaces the twenty parts of a
            // vehicle 0.5 apart, from 0 to 9.5.
            track->transform->positions->Add({HalfFloat::FromFloat(t), 2.0f * t + 0.05f * float(i),
                                              HalfFloat::FromFloat(std::sin(angle) * 3.0f),
                                              HalfFloat::FromFloat(0.5f * float(i % 20))});
            // A turn about the third axis as a quaternion, which takes half the angle. Sine and
            // cosine stay within 1, so scaling by 32767 fits int16_t, and the cast drops the
            // fraction: object 0 at 1 s has angle 0.3 and stores 4896 and 32399.
            track->transform->rotations->Add(
                {HalfFloat::FromFloat(t),
                 {0, 0, int16_t(32767.0f * std::sin(angle / 2)), int16_t(32767.0f * std::cos(angle / 2))}});
        }
        tracks->Add(track);
    }
    return New<ReplayClip>(tracks, Game::ReplaySettings{kInterval, 0.01f, 0.01f, 0.01f, 0.01f});
}

// Writes two roots back to back into one writer. BM_ClipRead must read them with the same type
// keys in the same order.
std::vector<uint8_t> StreamOf(ReplayClip& clip)
{
    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    serializer->WriteRoot(writer.Get(), New<ReplayFileHeader>(), SaveModelTypeKey::ReplayFileHeader);
    serializer->WriteRoot(writer.Get(), New<ReplayRecord>(clip.tracks, clip.settings.interval),
                          SaveModelTypeKey::ReplayRecord);
    return save_model_test::BytesOf(*writer);
}

Fixture& GetFixture()
{
    static Fixture* fixture = [] {
        save_model_test::StartSaveModelRuntime();
        auto* made = new Fixture;
        // The fixture lives outside the collector's heap: each managed object it holds gets its
        // handle before the next allocation.
        made->clip = MakeClip();
        SR::RuntimeApiGCHandleNew(made->clip.Get(), true);
        made->bytes = ReplayClipSerializer::Serialize(made->clip);
        SR::RuntimeApiGCHandleNew(made->bytes.Get(), true);
        made->stream = StreamOf(*made->clip);
        // lzf_compress returns 0 when its output does not fit, and data that does not compress
        // comes out slightly larger. A sixteenth plus 64 bytes leaves room for that: a stream of
        // 1,600 bytes gets 1,764.
        made->scratch.resize(made->stream.size() + made->stream.size() / 16 + 64);
        made->referenceBytes = lzf_compress(made->stream.data(), unsigned(made->stream.size()), made->scratch.data(),
                                            unsigned(made->scratch.size()));
        return made;
    }();
    return *fixture;
}

void ReportSizes(benchmark::State& state, const Fixture& fixture)
{
    state.counters["clip_bytes"] = double(fixture.bytes->GetLength());
    state.counters["stream_bytes"] = double(fixture.stream.size());
    state.counters["liblzf_bytes"] = double(fixture.referenceBytes);
}

void BM_ClipWrite(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // One unit per round makes the result the time for a whole clip.
    BenchmarkComparison comparison(
        state, {.ours = "ours", .reference = "liblzf", .unitsPerRound = 1, .unit = BenchmarkUnit::kMilliseconds});
    for (auto _ : state)
    {
        comparison.TimeOurs([&] { benchmark::DoNotOptimize(ReplayClipSerializer::Serialize(fixture.clip).Get()); });
        comparison.TimeReference([&] {
            // The stream is framed again each round instead of taken from the fixture, because our
            // side also starts from the clip and not from ready bytes.
            const std::vector<uint8_t> stream = StreamOf(*fixture.clip);
            benchmark::DoNotOptimize(lzf_compress(stream.data(), unsigned(stream.size()), fixture.scratch.data(),
                                                  unsigned(fixture.scratch.size())));
        });
    }
    comparison.Report();
    ReportSizes(state, fixture);
}
BENCHMARK(BM_ClipWrite)->Unit(benchmark::kMillisecond);

void BM_ClipRead(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    BenchmarkComparison comparison(
        state, {.ours = "ours", .reference = "liblzf", .unitsPerRound = 1, .unit = BenchmarkUnit::kMilliseconds});
    int32_t tracks = 0;
    int32_t tracksReference = 0;
    const Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    for (auto _ : state)
    {
        comparison.TimeOurs([&] { tracks = ReplayClipSerializer::Deserialize(fixture.bytes)->tracks->Count(); });
        comparison.TimeReference([&] {
            // lzf_decompress needs room for the whole result, and the fixture's stream gives that
            // size. Allocating the array is part of the reference's time.
            Ref<Mirel::ProtoWire::ByteArray> stream = Mirel::ProtoWire::ByteArray::New(int32_t(fixture.stream.size()));
            lzf_decompress(fixture.bytes->Data(), unsigned(fixture.bytes->GetLength()), stream->Data(),
                           unsigned(stream->GetLength()));
            Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(stream);
            // The header's content is not used, but reading it moves the reader on to the record.
            serializer->ReadRoot(reader.Get(), SaveModelTypeKey::ReplayFileHeader);
            // The reference returned by ReadRoot lasts until the end of this statement, so the
            // object is still held while its tracks are counted.
            tracksReference =
                static_cast<ReplayRecord*>(serializer->ReadRoot(reader.Get(), SaveModelTypeKey::ReplayRecord).Get())
                    ->objects->Count();
        });
    }
    comparison.Report();
    ReportSizes(state, fixture);
    // Each side must have found all 200 tracks in its last round; the keys inside them are not
    // compared.
    if (tracks != kObjects || tracksReference != kObjects)
        state.SkipWithError("a read found other tracks than were written");
}
BENCHMARK(BM_ClipRead)->Unit(benchmark::kMillisecond);
} // namespace
