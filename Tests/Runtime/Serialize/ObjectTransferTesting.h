#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <cstdint>

// An object's stored form through its own transfer slots, for the tests of classes that store
// settings: the binary bytes, the type tree, and reading bytes back natively or through a stored
// tree (as a file of an older layout is read).
namespace ObjectTransferTesting
{

inline dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    EXPECT_TRUE(transfer.Finish());
    return data;
}

inline TypeTree BuildTree(Object& object, size_t size)
{
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
    return tree;
}

// Reads what source stores into target: natively, or through source's own tree.
inline void Read(Object& target, Object& source, size_t sourceSize, bool converting)
{
    const dynamic_array<uint8_t> data = Write(source);
    MemoryCacheReader reader(data);
    if (converting)
    {
        const TypeTree tree = BuildTree(source, sourceSize);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size(), TypeTreeIterator(&tree, 0));
        target.TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    else
    {
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size());
        target.TransferRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
}

// Reads the first `length` bytes natively into the object; false when the read flagged them.
inline bool ReadBytes(Object& object, const dynamic_array<uint8_t>& bytes, size_t length)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, length);
    object.TransferRead(read);
    return !read.IsCorrupted();
}

inline bool ReadBytes(Object& object, const dynamic_array<uint8_t>& bytes)
{
    return ReadBytes(object, bytes, bytes.size());
}

// Reads the bytes through a stored tree, from the object's defaults, as a file of an older layout
// is read; false when the read flagged them.
inline bool ReadBytesConverting(Object& object, const dynamic_array<uint8_t>& bytes, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    object.ResetToDefaults();
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, bytes.size(), tree.Root());
    object.TransferSafeRead(read);
    return !read.IsCorrupted();
}

// The first node of the tree with that name, or -1.
inline int FindNode(const TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(TypeTreeIterator(&tree, i).GetName(), name) == 0)
            return int(i);
    }
    return -1;
}

} // namespace ObjectTransferTesting
