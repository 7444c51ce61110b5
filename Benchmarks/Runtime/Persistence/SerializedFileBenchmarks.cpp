// Loads a serialized file of 100,000 small objects (about 500 stored bytes each, about 50 MB in
// all), written to a temporary file by the writer when the benchmark starts. Each benchmark times
// the open plus the read of every object through the file's block reader, and a plain read() of
// the whole file into memory, in the same iteration, and reports "ratio" = ours / read():
//   LoadWithoutTypeTrees   a file stored without type trees: the binary read per object.
//   LoadThroughTypeTrees   a file with type trees whose stored layout is an older one (one field
//                          more): the converting read per object.
// Objects are read into one reused object, so object creation is not part of the time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int64_t kObjects = 100000;
constexpr size_t kSamples = 120;

class BenchRecord : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(BenchRecord, Object, 326)

public:
    explicit BenchRecord(MemoryLabel label) : Object(label) {}

    int32_t m_Id = 0;
    float m_Weight = 0;
    core::string m_Name;
    dynamic_array<float> m_Samples;
};

// The layout BenchRecord had before m_Legacy was dropped.
class BenchRecordOld : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(BenchRecordOld, Object, 325)

public:
    explicit BenchRecordOld(MemoryLabel label) : Object(label) {}

    int32_t m_Id = 0;
    int32_t m_Legacy = 0;
    float m_Weight = 0;
    core::string m_Name;
    dynamic_array<float> m_Samples;
};
} // namespace

template <class TransferFunction>
void BenchRecord::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Id);
    TRANSFER(m_Weight);
    TRANSFER(m_Name);
    TRANSFER(m_Samples);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BenchRecord)

template <class TransferFunction>
void BenchRecordOld::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Id);
    TRANSFER(m_Legacy);
    TRANSFER(m_Weight);
    TRANSFER(m_Name);
    TRANSFER(m_Samples);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BenchRecordOld)

namespace
{
template <class T>
void FillRecord(T& record, int64_t i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "record %lld", static_cast<long long>(i));
    record.m_Id = int32_t(i);
    record.m_Weight = float(i) * 0.5f;
    record.m_Name.assign(name);
    record.m_Samples.resize(kSamples);
    for (size_t s = 0; s < kSamples; ++s)
        record.m_Samples[s] = float(s + size_t(i));
}

// One object's tree and native bytes.
template <class T>
void StoreRecord(T& record, TypeTree& tree, dynamic_array<uint8_t>& data)
{
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    record.TransferGenerateTypeTree(build);
    data.clear();
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(kReadWriteFromSerializedFile);
    write.Begin(sink);
    record.TransferWrite(write);
    write.Finish();
}

struct BenchFile
{
    std::string path;
    ~BenchFile() { std::remove(path.c_str()); }
};

// Written once per process and removed at exit.
const BenchFile& GetFile(bool oldLayoutWithTrees)
{
    auto make = [](bool old) {
        BenchFile file;
        file.path = std::string("/tmp/serialized-file-bench-") + (old ? "trees-" : "plain-") +
                    std::to_string(::getpid()) + ".assets";
        SerializedFileWriteSettings settings;
        settings.typeTrees = old;
        SerializedFileWriter writer(settings);
        TypeTree tree;
        dynamic_array<uint8_t> data;
        for (int64_t i = 1; i <= kObjects; ++i)
        {
            if (old)
            {
                BenchRecordOld record(kMemBaseObject);
                FillRecord(record, i);
                StoreRecord(record, tree, data);
            }
            else
            {
                BenchRecord record(kMemBaseObject);
                FillRecord(record, i);
                StoreRecord(record, tree, data);
            }
            writer.AddObjectData(i, BenchRecord::kClassID, tree, data);
        }
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        const int descriptor = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (descriptor >= 0)
        {
            size_t done = 0;
            while (done < bytes.size())
            {
                const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
                if (wrote <= 0)
                    break;
                done += size_t(wrote);
            }
            ::close(descriptor);
        }
        return file;
    };
    static const BenchFile s_Plain = make(false);
    static const BenchFile s_Trees = make(true);
    return oldLayoutWithTrees ? s_Trees : s_Plain;
}

// The reference: the whole file into memory with read().
size_t PlainRead(const char* path, std::vector<uint8_t>& buffer)
{
    const int descriptor = ::open(path, O_RDONLY);
    if (descriptor < 0)
        return 0;
    const off_t length = ::lseek(descriptor, 0, SEEK_END);
    buffer.resize(size_t(length));
    size_t done = 0;
    while (done < buffer.size())
    {
        const ssize_t got = ::pread(descriptor, buffer.data() + done, buffer.size() - done, off_t(done));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    ::close(descriptor);
    return done;
}

void LoadFile(benchmark::State& state, bool throughTypeTrees)
{
    const BenchFile& file = GetFile(throughTypeTrees);
    BenchRecord record(kMemBaseObject);
    record.SetClassBits();
    std::vector<uint8_t> buffer;
    BenchmarkComparison comparison(state, {.reference = "read", .unit = BenchmarkUnit::kMilliseconds});
    int64_t failures = 0;
    for (auto _ : state)
    {
        bool opened = true;
        comparison.TimeOurs([&] {
            AssetDataFile serialized;
            opened = serialized.Open(file.path.c_str(), {}, kSerializedFileCacheSize, 0) == kSerializedFileOpened;
            if (!opened)
                return;
            bool through = false;
            for (const ObjectEntry& entry : serialized.GetObjects())
            {
                if (serialized.ReadObject(entry.pathID, 1, true, nullptr, &through, record) != ReadObjectResult::kRead ||
                    through != throughTypeTrees)
                    ++failures;
            }
            benchmark::DoNotOptimize(record.m_Id);
        });
        if (!opened)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        comparison.TimeReference([&] {
            benchmark::DoNotOptimize(PlainRead(file.path.c_str(), buffer));
            benchmark::ClobberMemory();
        });
    }
    if (failures != 0 || record.m_Id != int32_t(kObjects))
        state.SkipWithError("an object did not read back");
    comparison.Report();
    state.counters["MB"] = double(buffer.size()) / 1e6;
}

void LoadWithoutTypeTrees(benchmark::State& state)
{
    LoadFile(state, false);
}

void LoadThroughTypeTrees(benchmark::State& state)
{
    LoadFile(state, true);
}

BENCHMARK(LoadWithoutTypeTrees)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadThroughTypeTrees)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
