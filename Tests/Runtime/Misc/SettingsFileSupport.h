#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

// Settings managers go through the same files the player reads: written by the serialized-file
// writer (with type trees, in either byte order) and read back by AssetDataFile, which picks the
// plain, the swapped or the converting read as the player would.
namespace settings_test
{
constexpr int64_t kPathID = 1;

inline dynamic_array<uint8_t> WriteFile(Object& object, bool bigEndian)
{
    SerializedFileWriteSettings settings;
    settings.bigEndian = bigEndian;
    SerializedFileWriter writer(settings);
    EXPECT_TRUE(writer.AddObject(kPathID, object));
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

struct ReadOutcome
{
    ReadObjectResult result = ReadObjectResult::kNotFound;
    bool throughTree = false;
};

// Reads the object at kPathID into object, then repairs and sets it up as loading does.
inline ReadOutcome ReadFile(const dynamic_array<uint8_t>& bytes, Object& object)
{
    AssetDataFile file;
    EXPECT_EQ(file.Open(std::make_unique<MemoryCacheReader>(bytes), "globalgamemanagers", 0), kSerializedFileOpened);
    // The file compares layouts only for an object that carries its class id.
    object.SetClassBits();
    ReadOutcome outcome;
    const TypeTree* tree = nullptr;
    outcome.result = file.ReadObject(kPathID, 1, true, &tree, &outcome.throughTree, object);
    if (outcome.result == ReadObjectResult::kRead)
    {
        object.CheckConsistency();
        object.InitializeAfterLoad(3);
    }
    return outcome;
}

// The native stored bytes of the object, without a file around them.
inline dynamic_array<uint8_t> WriteData(Object& object)
{
    return ObjectTransferTesting::Write(object);
}

using ObjectTransferTesting::BuildTree;
} // namespace settings_test
