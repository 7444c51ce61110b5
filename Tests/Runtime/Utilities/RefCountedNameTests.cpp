#include "Runtime/BaseClasses/RefCountedName.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Written through volatile so that the store is kept for the leak check to see.
const char* volatile s_SaturatedText = nullptr;

// The header word in front of a heap name's text.
uint32_t HeaderOf(const RefCountedName& name)
{
    uint32_t header;
    std::memcpy(&header, name.c_str() - sizeof(header), sizeof(header));
    return header;
}

uint32_t LiveBlocks(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}

TEST(RefCountedName, CommonStringsCostNoBlock)
{
    const uint32_t before = LiveBlocks(kMemBaseObject);
    {
        struct Case
        {
            const char* text;
            CommonStringOffset offset;
        };
        const Case cases[] = {
            {"GameObject", kCommonString_GameObject},
            {"AABB", kCommonString_AABB},
            {"m_Name", kCommonString_m_Name},
        };
        for (const Case& c : cases)
        {
            RefCountedName name;
            name.Assign(c.text, kMemBaseObject);
            EXPECT_EQ(name.c_str(), CommonString(c.offset)) << c.text;
            RefCountedName copy(name);
            EXPECT_EQ(copy.c_str(), name.c_str());
            EXPECT_EQ(LiveBlocks(kMemBaseObject), before);
        }
        RefCountedName empty;
        empty.Assign("", kMemBaseObject);
        EXPECT_TRUE(IsCommonStringPointer(empty.c_str()));
        EXPECT_STREQ(empty.c_str(), "");
    }
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before);
}

TEST(RefCountedName, HeapNameHasCountAndLabelInItsHeader)
{
    RefCountedName name;
    name.Assign("Main Camera", kMemBaseObject);
    ASSERT_NE(name.c_str(), nullptr);
    EXPECT_STREQ(name.c_str(), "Main Camera");
    EXPECT_FALSE(IsCommonStringPointer(name.c_str()));
    EXPECT_EQ(HeaderOf(name), 1u | (uint32_t(kMemBaseObject) << 16));
    EXPECT_EQ((reinterpret_cast<uintptr_t>(name.c_str()) - 4) % 16, 0u);
}

TEST(RefCountedName, CopiesShareOneBlockUntilTheLastRelease)
{
    const uint32_t before = LiveBlocks(kMemBaseObject);
    RefCountedName original;
    original.Assign("Bridge Segment", kMemBaseObject);
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before + 1);

    RefCountedName first;
    RefCountedName second;
    first.CopyFrom(original);
    second.CopyFrom(first);
    EXPECT_EQ(first.c_str(), original.c_str());
    EXPECT_EQ(second.c_str(), original.c_str());
    EXPECT_EQ(HeaderOf(original) & 0xFFFFu, 3u);
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before + 1);

    original.Release();
    first.Release();
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before + 1);
    EXPECT_STREQ(second.c_str(), "Bridge Segment");
    second.Release();
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before);
}

TEST(RefCountedName, ReleasedReadsNullEmptiedReadsEmpty)
{
    RefCountedName name;
    EXPECT_EQ(name.c_str(), nullptr);
    name.Assign("Wheel", kMemBaseObject);
    name.Release();
    EXPECT_EQ(name.c_str(), nullptr);
    EXPECT_TRUE(name.IsNull());

    name.Assign("Wheel", kMemBaseObject);
    name.SetEmpty();
    ASSERT_NE(name.c_str(), nullptr);
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_TRUE(IsCommonStringPointer(name.c_str()));

    name.Assign(nullptr, kMemBaseObject);
    EXPECT_EQ(name.c_str(), nullptr);
}

TEST(RefCountedName, CopyOntoItselfKeepsTheText)
{
    const uint32_t before = LiveBlocks(kMemBaseObject);
    {
        RefCountedName name;
        name.Assign("Only Holder", kMemBaseObject);
        name.CopyFrom(name);
        EXPECT_STREQ(name.c_str(), "Only Holder");
        EXPECT_EQ(HeaderOf(name) & 0xFFFFu, 1u);

        RefCountedName other(name);
        other = name;
        EXPECT_EQ(HeaderOf(name) & 0xFFFFu, 2u);
    }
    EXPECT_EQ(LiveBlocks(kMemBaseObject), before);
}

TEST(RefCountedName, CountSaturatesInsteadOfWrapping)
{
    RefCountedName original;
    original.Assign("Popular Name", kMemBaseObject);
    const uint32_t label = uint32_t(kMemBaseObject) << 16;

    std::vector<RefCountedName> holders(RefCountedName::kSaturatedCount + 10);
    for (RefCountedName& holder : holders)
        holder.CopyFrom(original);
    EXPECT_EQ(HeaderOf(original), RefCountedName::kSaturatedCount | label);

    // Every holder but one lets go: a wrapped count would have freed the text long ago.
    for (size_t i = 1; i < holders.size(); ++i)
        holders[i].Release();
    original.Release();
    EXPECT_STREQ(holders[0].c_str(), "Popular Name");
    EXPECT_EQ(HeaderOf(holders[0]), RefCountedName::kSaturatedCount | label);
    // A saturated name is never freed; this one block stays for the rest of the run, and is kept
    // reachable so that the leak check at clean-up does not report it.
    s_SaturatedText = holders[0].c_str();
}

TEST(RefCountedName, ConcurrentCopiesAndReleasesBalance)
{
    {
        RefCountedName shared;
        shared.Assign("Loaded On Many Threads", kMemBaseObject);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&shared] {
                for (int i = 0; i < 2000; ++i)
                {
                    RefCountedName copy(shared);
                    EXPECT_EQ(copy.c_str()[0], 'L');
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(HeaderOf(shared) & 0xFFFFu, 1u);
    }
}
}
