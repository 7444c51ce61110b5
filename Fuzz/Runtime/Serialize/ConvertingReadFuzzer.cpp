// Reads objects through fuzzer-built stored type trees. The input's first byte picks the stored
// form (bit 0: byte-swapped, bit 1: the nested form of format version 9 instead of the blob form of
// 17); a stored type tree follows, and everything after it is the object's data. The object is read
// with the converting read into a small class of most field kinds, then checked: the read stays
// inside the data, and what it produced is well formed.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>
#include <map>
#include <vector>

namespace
{
struct Point
{
    static const char* GetTypeString() { return "Point"; }
    float x = 0;
    int16_t y = 0;
    core::string label;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(label);
    }
};

struct Empty
{
};

struct Sample
{
    static const char* GetTypeString() { return "Sample"; }
    int32_t m_Count = 0;
    uint8_t m_Flag = 0;
    double m_Scale = 0;
    core::string m_Name;
    dynamic_array<int32_t> m_Values;
    std::vector<Point> m_Points;
    std::map<int32_t, core::string> m_Table;
    PPtr<Empty> m_Target;
    StreamingInfo m_Stream;
    int32_t m_BlobSize = 0;
    uint8_t m_Blob[16] = {};
    bool m_OldLayout = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        m_OldLayout = transfer.IsVersionAtMost(1);
        TRANSFER(m_Count);
        TRANSFER(m_Flag);
        TRANSFER(m_Scale);
        TRANSFER(m_Name);
        TRANSFER(m_Values);
        TRANSFER(m_Points);
        TRANSFER(m_Table);
        TRANSFER(m_Target);
        transfer.TransferStreamingInfo("m_Stream", m_Stream);
        transfer.TransferTypelessSize(m_BlobSize, "m_Blob");
        transfer.TransferTypelessBytes(m_BlobSize <= 16 ? m_BlobSize : 0, m_Blob);
        // Reverse order: every lookup restarts at the first stored child.
        TRANSFER(m_Flag);
        TRANSFER(m_Count);
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    RegisterPrimitiveConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t form = 0;
    if (!fuzz::TakeLeading(data, size, form))
        return 0;
    const bool swapped = (form & 1) != 0;
    const int version = (form & 2) != 0 ? 9 : 17;

    TypeTree tree;
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    if (!TypeTree::ReadStored(tree, cursor, end, version, swapped))
        return 0;

    const dynamic_array<uint8_t> objectData = fuzz::CopyInput(cursor, size_t(end - cursor));
    MemoryCacheReader source(objectData);

    FieldRenames renames;
    renames.Add("Sample", "m_OldCount", "m_Count");
    renames.Add("Point", "px", "x");

    Sample sample;
    TypeTreeConvertingRead read(swapped ? kSwapEndianess : kNoTransferOptions, kMemDefault);
    read.Init(source, 0, objectData.size(), tree.Root());
    read.SetPerReadRenames(&renames);
    read.TransferRoot(sample, "Sample");
    const uint64_t position = read.GetCachedReader().End();

    // A read that was not flagged stayed inside the object's bytes.
    fuzz::Require(read.IsCorrupted() || position <= objectData.size());
    // Nothing was sized beyond what the data could hold.
    fuzz::Require(sample.m_Values.size() <= objectData.size());
    fuzz::Require(sample.m_Points.size() <= objectData.size());
    fuzz::Require(sample.m_Table.size() <= objectData.size());
    fuzz::Require(sample.m_Name.size() <= objectData.size());
    fuzz::Require(sample.m_Stream.path.size() <= objectData.size());
    for (const Point& point : sample.m_Points)
        fuzz::Require(point.label.size() <= objectData.size());
    return 0;
}
