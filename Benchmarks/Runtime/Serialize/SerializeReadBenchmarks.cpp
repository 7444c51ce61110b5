// Reads of 100,000 small records (12 stored bytes each) from one memory block, written once by the
// binary write before timing. Each benchmark times our read and its reference in the same
// iteration and reports "ratio" = ours / reference:
//   BinaryReadVsMemcpy          binary read / memcpy of the same bytes into an array of records.
//                               Arg 0: one transfer per record, as objects are loaded;
//                               Arg 1: one transfer streams every record (the cursor alone).
//   ConvertingReadVsBinaryRead  converting read through the record's own tree / binary read, one
//                               transfer per record on both sides. Arg 0: a converting transfer
//                               constructed per record; Arg 1: one transfer re-bound per record.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kRecords = 100000;

// Stored as int, float, UInt16, bool and padding to 4: 12 bytes. Stored fields are packed, so the
// UInt16 comes before the bool to keep the stored layout the same as in memory, which lets a memcpy
// of the stored bytes yield the same records.
struct SmallRecord
{
    MIREL_DECLARE_SERIALIZE(SmallRecord)

    int32_t m_Count = 0;
    float m_Weight = 0;
    uint16_t m_Flags = 0;
    bool m_Enabled = false;
};

template <class TransferFunction>
void SmallRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Count);
    TRANSFER(m_Weight);
    TRANSFER(m_Flags);
    TRANSFER(m_Enabled);
    transfer.Align();
}

constexpr size_t kStoredSize = 12;
static_assert(sizeof(SmallRecord) == kStoredSize);

bool SameRecord(const SmallRecord& a, const SmallRecord& b)
{
    return a.m_Count == b.m_Count && a.m_Weight == b.m_Weight && a.m_Enabled == b.m_Enabled && a.m_Flags == b.m_Flags;
}

// The records and their stored form, built once for every benchmark.
struct StoredRecords
{
    std::vector<SmallRecord> records;
    dynamic_array<uint8_t> bytes;
    TypeTree tree;

    StoredRecords()
    {
        records.resize(kRecords);
        for (size_t i = 0; i < kRecords; ++i)
        {
            SmallRecord& record = records[i];
            record.m_Count = int32_t(i * 7 - 3);
            record.m_Weight = float(i) * 0.25f;
            record.m_Enabled = (i % 3) == 0;
            record.m_Flags = uint16_t(i * 13);
        }
        {
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer write;
            write.Begin(sink);
            for (SmallRecord& record : records)
                TransferClassRoot(record, "SmallRecord", write);
            write.Finish();
        }
        BuildTypeTree(records[0], "SmallRecord", tree, kNoTransferOptions);
    }
};

const StoredRecords& Stored()
{
    static const StoredRecords stored;
    return stored;
}

bool SameRecords(const std::vector<SmallRecord>& read)
{
    const std::vector<SmallRecord>& expected = Stored().records;
    for (size_t i = 0; i < kRecords; ++i)
    {
        if (!SameRecord(read[i], expected[i]))
            return false;
    }
    return true;
}

void ReadBinaryPerRecord(MemoryCacheReader& source, std::vector<SmallRecord>& out)
{
    for (size_t i = 0; i < kRecords; ++i)
    {
        BinaryReadTransfer read;
        read.Init(source, i * kStoredSize, kStoredSize);
        TransferClassRoot(out[i], "SmallRecord", read);
    }
}

void ReadBinaryStreamed(MemoryCacheReader& source, std::vector<SmallRecord>& out)
{
    BinaryReadTransfer read;
    read.Init(source, 0, kRecords * kStoredSize);
    for (size_t i = 0; i < kRecords; ++i)
        TransferClassRoot(out[i], "SmallRecord", read);
}

void ReadConvertingFresh(MemoryCacheReader& source, const TypeTree& tree, std::vector<SmallRecord>& out)
{
    for (size_t i = 0; i < kRecords; ++i)
    {
        TypeTreeConvertingRead read;
        read.Init(source, i * kStoredSize, kStoredSize, tree.Root());
        TransferClassRoot(out[i], "SmallRecord", read);
    }
}

void ReadConvertingReused(MemoryCacheReader& source, const TypeTree& tree, std::vector<SmallRecord>& out)
{
    TypeTreeConvertingRead read;
    for (size_t i = 0; i < kRecords; ++i)
    {
        read.Init(source, i * kStoredSize, kStoredSize, tree.Root());
        TransferClassRoot(out[i], "SmallRecord", read);
    }
}

void BinaryReadVsMemcpy(benchmark::State& state)
{
    const bool streamed = state.range(0) != 0;
    const StoredRecords& stored = Stored();
    MemoryCacheReader source(stored.bytes);
    std::vector<SmallRecord> ours(kRecords);
    std::vector<SmallRecord> reference(kRecords);

    CompareWithReference(
        state, {.ours = "binary", .reference = "memcpy", .unitsPerRound = kRecords},
        [&] {
            if (streamed)
                ReadBinaryStreamed(source, ours);
            else
                ReadBinaryPerRecord(source, ours);
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(reference.data(), stored.bytes.data(), kRecords * kStoredSize);
            benchmark::DoNotOptimize(reference.data());
            benchmark::ClobberMemory();
        });
    if (!SameRecords(ours) || !SameRecords(reference))
        state.SkipWithError("records read back differ from those written");
}

void ConvertingReadVsBinaryRead(benchmark::State& state)
{
    const bool reused = state.range(0) != 0;
    const StoredRecords& stored = Stored();
    MemoryCacheReader source(stored.bytes);
    std::vector<SmallRecord> ours(kRecords);
    std::vector<SmallRecord> reference(kRecords);

    CompareWithReference(
        state, {.ours = "converting", .reference = "binary", .unitsPerRound = kRecords},
        [&] {
            if (reused)
                ReadConvertingReused(source, stored.tree, ours);
            else
                ReadConvertingFresh(source, stored.tree, ours);
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        },
        [&] {
            ReadBinaryPerRecord(source, reference);
            benchmark::DoNotOptimize(reference.data());
            benchmark::ClobberMemory();
        });
    if (!SameRecords(ours) || !SameRecords(reference))
        state.SkipWithError("records read back differ from those written");
}
}

BENCHMARK(BinaryReadVsMemcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertingReadVsBinaryRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
