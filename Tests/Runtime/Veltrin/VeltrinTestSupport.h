#pragma once

// Stored round trips of blob records through each transfer kind, with the records created from a
// chained allocator that the test owns.

#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstring>

namespace veltrintest
{
enum ReadKind
{
    kBinaryRead,
    kSwappedRead,
    kConvertingRead,
};

template <class T>
dynamic_array<uint8_t> Write(T& record, veltrin::memory::Allocator& allocator, const char* typeName = T::GetTypeString())
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &allocator);
    transfer.Begin(sink);
    transfer.TransferRoot(record, typeName);
    transfer.Finish();
    return data;
}

template <class T>
void BuildTree(T& record, TypeTree& tree, const char* typeName = T::GetTypeString())
{
    BuildTypeTree(record, typeName, tree, kNoTransferOptions);
}

// Reads bytes into a new record; the tree is needed for the converting read (its bytes then are
// swapped when swapped is set). False when the reader flagged the data or did not consume it all.
template <class T>
T* Read(const dynamic_array<uint8_t>& bytes, ReadKind kind, veltrin::memory::Allocator& allocator, bool& clean,
        const TypeTree* tree = nullptr, bool swapped = false)
{
    T* record = veltrin::memory::New<T>(allocator);
    MemoryCacheReader source(bytes);
    if (kind == kBinaryRead)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, &allocator);
        transfer.Init(source, 0, bytes.size());
        transfer.TransferRoot(*record, T::GetTypeString());
        clean = !transfer.IsCorrupted() && transfer.GetCachedReader().End() == bytes.size();
    }
    else if (kind == kSwappedRead)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, &allocator);
        transfer.Init(source, 0, bytes.size());
        transfer.TransferRoot(*record, T::GetTypeString());
        clean = !transfer.IsCorrupted() && transfer.GetCachedReader().End() == bytes.size();
    }
    else
    {
        TypeTreeConvertingRead transfer(swapped ? kSwapEndianess : kNoTransferOptions, kMemAnimation, &allocator);
        transfer.Init(source, 0, bytes.size(), tree->Root());
        transfer.TransferRoot(*record, T::GetTypeString());
        clean = !transfer.IsCorrupted();
    }
    return record;
}

inline bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
} // namespace veltrintest
