// Reads the input as the stored data of one object of a small class holding every field kind with
// a stored count or length, in native and in byte-swapped order. Whatever was read is checked:
// nothing was sized beyond the input, and a read that was not flagged gives a value whose written
// form reads back without a flag, consumes exactly what was written and writes the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/StoredWrite.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>
#include <map>
#include <vector>

namespace
{
struct Empty
{
};

struct Point
{
    static const char* GetTypeString() { return "Point"; }
    int16_t x = 0;
    core::string label;
    std::vector<float> weights;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(label);
        TRANSFER(weights);
    }
};

struct Sample
{
    static const char* GetTypeString() { return "Sample"; }
    uint8_t m_Flag = 0;
    core::string m_Name;
    dynamic_array<int32_t> m_Values;
    dynamic_array<uint8_t> m_Bytes;
    std::vector<double> m_Scales;
    dynamic_array<bool> m_Switches;
    std::vector<core::string> m_Tags;
    std::vector<Point> m_Points;
    std::map<core::string, int32_t> m_Table;
    PPtr<Empty> m_Target;
    StreamingInfo m_Stream;
    dynamic_array<uint8_t> m_Blob;
    Point m_Origin;
    bool m_Enabled = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Flag);
        TRANSFER(m_Name);
        TRANSFER(m_Values);
        TRANSFER(m_Bytes);
        TRANSFER(m_Scales);
        TRANSFER(m_Switches);
        TRANSFER(m_Tags);
        TRANSFER(m_Points);
        TRANSFER(m_Table);
        TRANSFER(m_Target);
        transfer.TransferStreamingInfo("m_Stream", m_Stream);
        int32_t blobSize = int32_t(m_Blob.size());
        transfer.TransferTypelessSize(blobSize, "m_Blob");
        // The read checked the size against the bytes that remain before it is used here.
        if constexpr (TransferFunction::IsReading())
            m_Blob.resize(size_t(blobSize));
        transfer.TransferTypelessBytes(blobSize, m_Blob.data());
        TRANSFER(m_Origin);
        TRANSFER(m_Enabled);
    }
};

struct ReadResult
{
    uint64_t consumed;
    bool corrupted;
};

template <bool kSwap>
ReadResult Read(const dynamic_array<uint8_t>& data, Sample& sample)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, data.size());
    transfer.TransferRoot(sample, "Sample");
    return {transfer.GetCachedReader().End(), transfer.IsCorrupted()};
}

// Every stored element takes at least one byte, so no container may outgrow the input.
void CheckSizes(const Sample& sample, size_t size)
{
    fuzz::Require(sample.m_Name.size() <= size && sample.m_Values.size() <= size && sample.m_Bytes.size() <= size);
    fuzz::Require(sample.m_Scales.size() <= size && sample.m_Switches.size() <= size && sample.m_Tags.size() <= size);
    fuzz::Require(sample.m_Points.size() <= size && sample.m_Table.size() <= size && sample.m_Blob.size() <= size);
    fuzz::Require(sample.m_Stream.path.size() <= size && sample.m_Origin.label.size() <= size);
    for (const core::string& tag : sample.m_Tags)
        fuzz::Require(tag.size() <= size);
    for (const Point& point : sample.m_Points)
        fuzz::Require(point.label.size() <= size && point.weights.size() <= size);
}

template <bool kSwap>
void CheckRead(const dynamic_array<uint8_t>& input)
{
    Sample first;
    const ReadResult result = Read<kSwap>(input, first);
    CheckSizes(first, input.size());
    if (result.corrupted)
        return;
    fuzz::Require(result.consumed <= input.size());

    // The write is native order, so the copy is read back natively.
    fuzz::RequireRewritesSame(first, "Sample", [](const dynamic_array<uint8_t>& written, Sample& second) {
        const ReadResult again = Read<false>(written, second);
        fuzz::Require(!again.corrupted && again.consumed == written.size());
    });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    CheckRead<false>(input);
    CheckRead<true>(input);
    return 0;
}
