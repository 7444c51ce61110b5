#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{
// Builds the tree through the object's slot, the way the persistent manager will: offsets are
// relative to the object and bounded by the registered instance size.
TypeTree BuildThroughSlot(Object& object)
{
    const ClassRecord* record = FindClassRecord(object.GetDynamicClassID());
    EXPECT_NE(record, nullptr);
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, record != nullptr ? size_t(record->size) : 0);
    object.TransferGenerateTypeTree(transfer);
    return tree;
}

TEST(Object, ConstructionSetsTheLabelAndClearsEverythingElse)
{
    TestWidget widget(kMemBaseObject);
    EXPECT_EQ(widget.GetFlagsWord(), uint32_t(kMemBaseObject));
    EXPECT_EQ(widget.GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(widget.GetInstanceID(), 0);
    EXPECT_EQ(widget.GetHideFlags(), 0u);
    EXPECT_FALSE(widget.IsPersistent());
    EXPECT_EQ(widget.GetEventIndex(), nullptr);
    EXPECT_EQ(widget.GetScriptingObjectHandle(), 0u);
    EXPECT_EQ(widget.GetCachedScriptingObject(), nullptr);
}

TEST(Object, FlagsWordPacking)
{
    struct Case { MemoryLabel label; uint32_t hideFlags; bool persistent; uint32_t expectedWord; };
    const Case cases[] = {
        {kMemBaseObject, 0, false, 50u | (326u << 21)},
        {kMemBaseObject, 0xFF, false, 50u | (0x3Fu << 14) | (326u << 21)},
        {kMemDefault, 0x41, true, 5u | (0x01u << 14) | (1u << 20) | (326u << 21)},
        {kMemSTL, 0x2A, true, 65u | (0x2Au << 14) | (1u << 20) | (326u << 21)},
    };
    for (const Case& c : cases)
    {
        TestWidget widget(c.label);
        widget.SetClassBits();
        widget.SetIsPersistent(c.persistent);
        widget.SetHideFlags(c.hideFlags);
        EXPECT_EQ(widget.GetFlagsWord(), c.expectedWord) << c.label;
        EXPECT_EQ(widget.GetMemoryLabel(), c.label);
        EXPECT_EQ(widget.GetHideFlags(), c.hideFlags & 0x3Fu);
        EXPECT_EQ(widget.IsPersistent(), c.persistent);
        EXPECT_EQ(widget.GetClassID(), 326);
        // Bits 12 and 13 are never used.
        EXPECT_EQ(widget.GetFlagsWord() & 0x3000u, 0u);
    }

    // Each setter leaves the other fields alone.
    TestWidget widget(kMemBaseObject);
    widget.SetClassBits();
    widget.SetHideFlags(0x3F);
    widget.SetIsPersistent(true);
    widget.SetHideFlags(0);
    EXPECT_EQ(widget.GetFlagsWord(), 50u | (1u << 20) | (326u << 21));
    widget.SetIsPersistent(false);
    EXPECT_EQ(widget.GetFlagsWord(), 50u | (326u << 21));
}

TEST(Object, BaseOperationsAnswerNeutrally)
{
    TestWidget widget(kMemDefault);
    Object& object = widget;
    EXPECT_STREQ(object.GetName(), "");
    object.SetName("ignored");
    EXPECT_STREQ(object.GetName(), "");
    EXPECT_FALSE(object.TypeFlagQuery());
    EXPECT_EQ(object.GetAllocatedBytes(), 0);
    EXPECT_FALSE(object.HasPerObjectTypeTree());
    EXPECT_EQ(object.GetDynamicClassID(), 326);
    object.CleanupBeforeDestroy();
    object.InitializeAfterLoad(8);
    object.PrepareAfterLoadThreaded();
    object.CheckConsistency();
    object.ResetToDefaults();
    object.Reset();
    object.SpareHook();
}

TEST(Object, ScriptingTwinBindsAndReleases)
{
    TestWidget widget(kMemDefault);
    int twin = 0;
    widget.SetCachedScriptingObject(&twin);
    EXPECT_EQ(widget.GetCachedScriptingObject(), &twin);
    widget.SetCachedScriptingObject(nullptr);
    EXPECT_EQ(widget.GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(widget.GetScriptingObjectHandle(), 0u);
    // Releasing without a twin is harmless.
    widget.SetCachedScriptingObject(nullptr);
    EXPECT_EQ(widget.GetCachedScriptingObject(), nullptr);
}

TEST(ObjectTransfers, TypeTreeOfARegisteredClassThroughItsSlot)
{
    TestWidget widget(kMemDefault);
    const TypeTree tree = BuildThroughSlot(widget);
    EXPECT_EQ(Dump(tree, "size index meta array"), "TestWidget Base -1 0 0x8000\n"
                                                   "  int m_Count 4 1 0x0\n"
                                                   "  string m_Name -1 2 0x8000\n"
                                                   "    Array Array -1 3 0x4001 []\n"
                                                   "      int size 4 4 0x1\n"
                                                   "      char data 1 5 0x1\n");
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 0)), 0);
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 1)),
              int32_t(reinterpret_cast<const char*>(&widget.m_Count) - reinterpret_cast<const char*>(&widget)));
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 2)),
              int32_t(reinterpret_cast<const char*>(&widget.m_Name) - reinterpret_cast<const char*>(&widget)));
}

TEST(ObjectTransfers, ObjectItselfStoresOnlyTheRoot)
{
    TestWidget widget(kMemDefault);
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &widget, sizeof(Object));
    widget.Object::TransferGenerateTypeTree(transfer);
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.GetType(), "Object");
    EXPECT_STREQ(root.GetName(), "Base");
}

TEST(ObjectTransfers, BinaryWriteAndReadThroughTheSlots)
{
    TestWidget source(kMemDefault);
    source.m_Count = 0x01020304;
    source.m_Name = "crane";
    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer transfer(kNoTransferOptions);
        transfer.Begin(sink);
        static_cast<Object&>(source).TransferWrite(transfer);
        EXPECT_TRUE(transfer.Finish());
    }
    // int, then the string's length and characters padded to four.
    const uint8_t expected[] = {4, 3, 2, 1, 5, 0, 0, 0, 'c', 'r', 'a', 'n', 'e', 0, 0, 0};
    ASSERT_EQ(data.size(), sizeof(expected));
    for (size_t i = 0; i < sizeof(expected); ++i)
        EXPECT_EQ(data[i], expected[i]) << i;

    TestWidget target(kMemDefault);
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    static_cast<Object&>(target).TransferRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_EQ(target.m_Count, 0x01020304);
    EXPECT_STREQ(target.m_Name.c_str(), "crane");

    // The same bytes in the other order through the swapped slot.
    const uint8_t swapped[] = {1, 2, 3, 4, 0, 0, 0, 5, 'c', 'r', 'a', 'n', 'e', 0, 0, 0};
    dynamic_array<uint8_t> swappedData;
    swappedData.assign(swapped, swapped + sizeof(swapped));
    TestWidget swappedTarget(kMemDefault);
    MemoryCacheReader swappedReader(swappedData);
    SwappedBinaryReadTransfer swappedRead(kNoTransferOptions, kMemDefault);
    swappedRead.Init(swappedReader, 0, swappedData.size());
    static_cast<Object&>(swappedTarget).TransferReadSwapped(swappedRead);
    EXPECT_EQ(swappedTarget.m_Count, 0x01020304);
    EXPECT_STREQ(swappedTarget.m_Name.c_str(), "crane");
}
}
