// Reads objects through fuzzer-built stored type trees. The input's first byte picks the stored
// form (bit 0: byte-swapped, bit 1: the nested form of format version 9 instead of the blob form of
// 17); a stored type tree follows, and everything after it is the object's data. The object is read
// with the converting read into a small class of most field kinds, then checked: the read stays
// inside the data, and what it produced is well formed.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeConvertingRead.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
int DropPrint(int, const char*, va_list)
{
    return 0;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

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
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    RegisterPrimitiveConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (SetLogPrintHook(&DropPrint), RegisterPrimitiveConversions(), true);
    (void)s_Quiet;
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    const int version = (data[0] & 2) != 0 ? 9 : 17;

    TypeTree tree;
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    if (!TypeTree::ReadStored(tree, cursor, end, version, swapped))
        return 0;

    dynamic_array<uint8_t> objectData;
    objectData.assign(cursor, end);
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
    Require(read.IsCorrupted() || position <= objectData.size());
    // Nothing was sized beyond what the data could hold.
    Require(sample.m_Values.size() <= objectData.size());
    Require(sample.m_Points.size() <= objectData.size());
    Require(sample.m_Table.size() <= objectData.size());
    Require(sample.m_Name.size() <= objectData.size());
    Require(sample.m_Stream.path.size() <= objectData.size());
    for (const Point& point : sample.m_Points)
        Require(point.label.size() <= objectData.size());
    return 0;
}
