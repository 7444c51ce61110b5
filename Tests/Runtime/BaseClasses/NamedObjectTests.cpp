#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The label a name's heap block was allocated with (the high half of the header before the text).
MemoryLabel BlockLabel(const NamedObject& object)
{
    const char* text = object.GetNameObject().c_str();
    return MemoryLabel(reinterpret_cast<const uint32_t*>(text)[-1] >> 16);
}

TypeTree BuildTree(Object& object, bool asObject)
{
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, sizeof(NamedObject));
    if (asObject)
        object.Object::TransferGenerateTypeTree(transfer);
    else
        object.TransferGenerateTypeTree(transfer);
    return tree;
}

using ObjectTransferTesting::Write;

TEST(NamedObject, IsRegisteredAsAnAbstractAsset)
{
    const ClassRecord* record = FindClassRecord(NamedObject::kClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "NamedObject");
    EXPECT_EQ(record->classID, 130);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(record->factory, nullptr);
    EXPECT_EQ(record->size, int32_t(sizeof(NamedObject)));
    EXPECT_EQ(GetSuperClassId(130), 18);
    EXPECT_EQ(ProduceObject(130, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    NamedObject object(kMemDefault);
    EXPECT_EQ(object.GetDynamicClassID(), 130);
}

TEST(NamedObject, SetNameStoresTheTextUnderTheObjectsLabel)
{
    NamedObject object(kMemBaseObject);
    EXPECT_STREQ(object.GetName(), "");
    object.SetName("Crane hook 7");
    EXPECT_STREQ(object.GetName(), "Crane hook 7");
    EXPECT_EQ(BlockLabel(object), kMemBaseObject);

    // The same text leaves the stored name object untouched.
    const char* before = object.GetNameObject().c_str();
    std::string copy = "Crane hook 7";
    object.SetName(copy.c_str());
    EXPECT_EQ(object.GetNameObject().c_str(), before);

    object.SetName("Crane hook 8");
    EXPECT_STREQ(object.GetName(), "Crane hook 8");
    object.SetName("");
    EXPECT_STREQ(object.GetName(), "");
    // Through the base slot, as every caller reaches it.
    static_cast<Object&>(object).SetName("Winch");
    EXPECT_STREQ(static_cast<Object&>(object).GetName(), "Winch");
}

TEST(NamedObject, TypeTreeIsAStringMarkedToAcceptAnyTypeName)
{
    NamedObject object(kMemDefault);
    EXPECT_EQ(Dump(BuildTree(object, false), "meta array"), "NamedObject Base 0x8000\n"
                                                            "  string m_Name 0x8001\n"
                                                            "    Array Array 0x4001 []\n"
                                                            "      int size 0x1\n"
                                                            "      char data 0x1\n");
}

TEST(NamedObject, BinaryFormsOfTheName)
{
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"crane", {5, 0, 0, 0, 'c', 'r', 'a', 'n', 'e', 0, 0, 0}},
        {"jib!", {4, 0, 0, 0, 'j', 'i', 'b', '!'}},
    };
    for (const Case& c : cases)
    {
        NamedObject source(kMemDefault);
        source.SetName(c.name);
        const dynamic_array<uint8_t> data = Write(source);
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), c.bytes) << c.name;

        NamedObject target(kMemBaseObject);
        target.SetName("old name here");
        MemoryCacheReader reader(data);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size());
        static_cast<Object&>(target).TransferRead(read);
        EXPECT_FALSE(read.IsCorrupted());
        EXPECT_STREQ(target.GetName(), c.name);
    }
}

TEST(NamedObject, ReadNamesAreStoredUnderTheStringLabel)
{
    NamedObject source(kMemDefault);
    source.SetName("boom arm left");
    const dynamic_array<uint8_t> data = Write(source);

    NamedObject target(kMemBaseObject);
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    static_cast<Object&>(target).TransferRead(read);
    EXPECT_STREQ(target.GetName(), "boom arm left");
    EXPECT_EQ(BlockLabel(target), kMemString);

    // Byte-swapped data: only the length changes order.
    const uint8_t swapped[] = {0, 0, 0, 4, 'm', 'a', 's', 't'};
    dynamic_array<uint8_t> swappedData;
    swappedData.assign(swapped, swapped + sizeof(swapped));
    NamedObject swappedTarget(kMemBaseObject);
    MemoryCacheReader swappedReader(swappedData);
    SwappedBinaryReadTransfer swappedRead(kNoTransferOptions, kMemDefault);
    swappedRead.Init(swappedReader, 0, swappedData.size());
    static_cast<Object&>(swappedTarget).TransferReadSwapped(swappedRead);
    EXPECT_STREQ(swappedTarget.GetName(), "mast");
}

TEST(NamedObject, ConvertingReadKeepsTheNameWhenTheFieldIsAbsent)
{
    NamedObject source(kMemDefault);
    source.SetName("trolley");
    const dynamic_array<uint8_t> data = Write(source);
    MemoryCacheReader reader(data);

    // Stored with the name: read as usual.
    const TypeTree full = BuildTree(source, false);
    NamedObject named(kMemBaseObject);
    named.SetName("before");
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), TypeTreeIterator(&full, 0));
    static_cast<Object&>(named).TransferSafeRead(read);
    EXPECT_STREQ(named.GetName(), "trolley");

    // Stored without it: the name stays, and so does its block.
    const TypeTree rootOnly = BuildTree(source, true);
    NamedObject kept(kMemBaseObject);
    kept.SetName("before");
    const char* before = kept.GetNameObject().c_str();
    TypeTreeConvertingRead absent(kNoTransferOptions, kMemDefault);
    absent.Init(reader, 0, data.size(), TypeTreeIterator(&rootOnly, 0));
    static_cast<Object&>(kept).TransferSafeRead(absent);
    EXPECT_STREQ(kept.GetName(), "before");
    EXPECT_EQ(kept.GetNameObject().c_str(), before);
}

TEST(NamedObject, RemappingLeavesTheNameAlone)
{
    NamedObject object(kMemDefault);
    object.SetName("hoist");
    const char* before = object.GetNameObject().c_str();
    RecordingIDFunctor functor;
    InstanceIdRemapTransfer transfer(functor, true);
    static_cast<Object&>(object).TransferRemapPPtr(transfer);
    EXPECT_EQ(object.GetNameObject().c_str(), before);
    EXPECT_EQ(functor.visits.size(), 0u);
}
}
