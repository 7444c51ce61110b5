// A replay of 200 recorded objects with 500 keyframes per track, written and read by the save
// model's serializer against the oracle's generated classes on the same bytes. Writing into a
// writer that has grown once must allocate nothing, native or managed: the run fails otherwise.
#include "Benchmarks/BenchmarkCompare.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Game/Persistence/SaveModelSamples.h"
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Game::Persistence;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
namespace SR = Mirel::ScriptRuntime;

// Holds one replay as both the managed record and the oracle's message, and times the two sides in
// one benchmark for writing and one for reading. GetReplay builds the pair on its first call and
// hands both benchmarks the same object. The write rounds reuse the writer and the buffer, so they
// measure encoding rather than growth. Our bytes start with a four-byte length prefix that the
// oracle's lack, so the byte comparison skips four bytes. An allocation during our write or a
// mismatch ends in SkipWithError.
struct Replay
{
    Ref<ReplayRecord> record;
    oracle::ReplayRecord message;
    Ref<Mirel::ProtoWire::ProtoWriter> writer;
    Ref<SaveModelSerializer> serializer;
    Ref<Mirel::ProtoWire::ByteArray> bytes; // the root behind its length prefix
    // The oracle's side of the write, sized once to ByteSizeLong and so without a length prefix.
    std::vector<uint8_t> buffer;
};

Replay& GetReplay()
{
    static Replay* replay = [] {
        save_model_test::StartSaveModelRuntime();
        auto* made = new Replay;
        made->record = save_model_test::RandomReplay(26, {200, 500});
        made->message = save_model_test::ToOracle(*made->record);
        made->writer = New<Mirel::ProtoWire::ProtoWriter>();
        made->serializer = New<SaveModelSerializer>();
        // This first write grows the writer to what the record needs. BM_ReplayWrite writes the
        // same record again after Clear, and its check for zero allocations depends on that room
        // being there.
        made->serializer->WriteRoot(made->writer.Get(), made->record.Get(), SaveModelTypeKey::ReplayRecord);
        made->bytes = made->writer->ToArray();
        made->buffer.resize(made->message.ByteSizeLong());
        // Both sides hold handles the collector must see: the record and its buffers stay reachable
        // from these roots for the process.
        SR::RuntimeApiGCHandleNew(made->record.Get(), true);
        SR::RuntimeApiGCHandleNew(made->writer.Get(), true);
        SR::RuntimeApiGCHandleNew(made->serializer.Get(), true);
        SR::RuntimeApiGCHandleNew(made->bytes.Get(), true);
        return made;
    }();
    return *replay;
}

void BM_ReplayWrite(benchmark::State& state)
{
    Replay& replay = GetReplay();
    // The final memcmp reads buffer.size() bytes starting four bytes into our output, so ours must
    // be exactly four longer: 1,000 oracle bytes need 1,004 of ours. Returning before the loop
    // means nothing is timed on a mismatch.
    if (static_cast<size_t>(replay.bytes->GetLength()) != replay.buffer.size() + 4)
    {
        state.SkipWithError("our bytes and the oracle's differ in length");
        return;
    }
    int64_t nativeAllocations = 0;
    int64_t managedGrowth = 0;
    BenchmarkComparison comparison(state, {.ours = "ours", .reference = "oracle", .unitsPerRound = double(replay.buffer.size()),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    for (auto _ : state)
    {
        // Both readings bracket our write alone, so what the oracle allocates is not counted
        // against it.
        const int64_t allocationsBefore = int64_t(GetThreadAllocationCount());
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([&replay] {
            replay.writer->Clear();
            replay.serializer->WriteRoot(replay.writer.Get(), replay.record.Get(), SaveModelTypeKey::ReplayRecord);
            benchmark::DoNotOptimize(replay.writer->Data());
        });
        nativeAllocations += int64_t(GetThreadAllocationCount()) - allocationsBefore;
        // Counts the writes after which the managed heap was larger, not the bytes it grew by.
        managedGrowth += SR::RuntimeApiGetUsedHeapSize() - heapBefore > 0 ? 1 : 0;
        comparison.TimeReference([&replay] {
            replay.message.SerializeToArray(replay.buffer.data(), static_cast<int>(replay.buffer.size()));
            benchmark::DoNotOptimize(replay.buffer.data());
        });
    }
    comparison.Report();
    state.counters["native_allocations_per_write"] = double(nativeAllocations) / double(state.iterations());
    // Allocations are reported first, and the bytes are compared only when there were none. The
    // comparison sees what the last round left in the writer and the buffer.
    if (nativeAllocations != 0 || managedGrowth != 0)
    {
        const std::string error = "writing the replay allocated: " + std::to_string(nativeAllocations) +
                                  " native allocations, managed growth in " + std::to_string(managedGrowth) + " writes";
        state.SkipWithError(error.c_str());
    }
    else if (std::memcmp(replay.writer->Data() + 4, replay.buffer.data(), replay.buffer.size()) != 0)
        state.SkipWithError("our bytes and the oracle's differ");
}
BENCHMARK(BM_ReplayWrite)->Unit(benchmark::kMillisecond);

void BM_ReplayRead(benchmark::State& state)
{
    Replay& replay = GetReplay();
    BenchmarkComparison comparison(state, {.ours = "ours", .reference = "oracle", .unitsPerRound = double(replay.buffer.size()),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    int32_t objects = 0;
    int objectsOracle = 0;
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            // The reader is made inside the timed part, as the oracle's message is, so each side
            // pays for its own objects.
            Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(replay.bytes);
            Ref<System::Object> read = replay.serializer->ReadRoot(reader.Get(), SaveModelTypeKey::ReplayRecord);
            objects = static_cast<ReplayRecord*>(read.Get())->objects->Count();
        });
        comparison.TimeReference([&] {
            // The message is also destroyed within the lambda, so the oracle's time includes
            // freeing it.
            auto message = std::make_unique<oracle::ReplayRecord>();
            message->ParseFromArray(replay.buffer.data(), static_cast<int>(replay.buffer.size()));
            objectsOracle = message->objects_size();
        });
    }
    comparison.Report();
    // Compares the object counts of the last round with each other and with the source record; the
    // contents of the objects are not compared.
    if (objects != objectsOracle || objects != replay.record->objects->Count())
        state.SkipWithError("the two reads found different objects");
}
BENCHMARK(BM_ReplayRead)->Unit(benchmark::kMillisecond);
} // namespace
