#pragma once

// What the animation runtime's stored-form targets share: the input read as the record in every
// read kind (native and byte-swapped binary, the converting read over the current tree in both
// orders) into records of a chained allocator; a record the checks accept is then used the way
// evaluation uses it, and a clean native read writes what reads back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/Memory.h"


namespace veltrinfuzz
{
template <class T>
const TypeTree& CurrentTree()
{
    static const TypeTree tree = [] {
        TypeTree built;
        T probe;
        BuildTypeTree(probe, T::GetTypeString(), built, kNoTransferOptions);
        return built;
    }();
    return tree;
}

template <class T>
dynamic_array<uint8_t> Write(T& record, veltrin::memory::Allocator& allocator)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &allocator);
    transfer.Begin(sink);
    transfer.TransferRoot(record, T::GetTypeString());
    fuzz::Require(transfer.Finish());
    return data;
}

// kind 0 native, 1 swapped, 2 and 3 the converting read in native and swapped order. True when
// the read was not flagged; consumed is the bytes a binary read used.
template <class T>
bool Read(const dynamic_array<uint8_t>& input, int kind, T& record, veltrin::memory::Allocator& allocator, uint64_t& consumed)
{
    MemoryCacheReader source(input);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, &allocator);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(record, T::GetTypeString());
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, &allocator);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(record, T::GetTypeString());
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    TypeTreeConvertingRead transfer(kind == 3 ? kSwapEndianess : kNoTransferOptions, kMemAnimation, &allocator);
    transfer.Init(source, 0, input.size(), CurrentTree<T>().Root());
    transfer.TransferRoot(record, T::GetTypeString());
    consumed = input.size();
    return !transfer.IsCorrupted();
}

template <class T, class Validate, class Use>
void CheckEveryKind(const uint8_t* data, size_t size, Validate validate, Use use)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    for (int kind = 0; kind < 4; ++kind)
    {
        veltrin::memory::ChainedAllocator allocator;
        T* record = veltrin::memory::New<T>(allocator);
        uint64_t consumed = 0;
        const bool clean = Read(input, kind, *record, allocator, consumed);
        const char* error = nullptr;
        if (!validate(*record, error))
            continue;
        use(*record, allocator);
        if (kind != 0 || !clean || consumed != input.size())
            continue;
        // What was read writes no more bytes than it was read from (a skeleton whose two lists
        // differ keeps the shorter), which read back cleanly and write the same bytes again (a
        // stored bool other than 0 or 1 is written as 1).
        const dynamic_array<uint8_t> written = Write(*record, allocator);
        fuzz::Require(written.size() <= input.size());
        T* again = veltrin::memory::New<T>(allocator);
        uint64_t againConsumed = 0;
        fuzz::Require(Read(written, 0, *again, allocator, againConsumed) && againConsumed == written.size());
        fuzz::RequireSameBytes(written, Write(*again, allocator));
    }
}
} // namespace veltrinfuzz
