#pragma once

// Animation assets and records through their stored bytes, as a loaded file holds them: written as
// a root of their type name (constant records through the allocator) and read back whole.
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Veltrin/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>

template <class T>
dynamic_array<uint8_t> WriteStoredRoot(T& record, const char* typeName, veltrin::memory::Allocator& allocator)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &allocator);
    write.Begin(sink);
    write.TransferRoot(record, typeName);
    EXPECT_TRUE(write.Finish());
    return bytes;
}

// False when the read flagged the stream or left bytes unread.
template <class T>
bool ReadStoredRoot(const dynamic_array<uint8_t>& bytes, T& object, const char* typeName)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemAnimation, nullptr);
    read.Init(source, 0, bytes.size());
    read.TransferRoot(object, typeName);
    return !read.IsCorrupted() && read.GetCachedReader().End() == bytes.size();
}
