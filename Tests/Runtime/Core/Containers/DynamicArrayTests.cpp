/*
 * Pins down the growth, ownership and failure rules of dynamic_array through its public calls. The
 * tests compare capacity and data pointer as well as contents, since a needless or missing
 * reallocation can leave the contents right. Storage is either owned or lent through
 * assign_external, and growth turns the second into the first. reserve and resize report failure
 * through their return value.
 */
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
TEST(DynamicArray, FieldsAreDataLabelSizeCapacity)
{
    static_assert(sizeof(dynamic_array<int>) == 32);
    static_assert(std::is_standard_layout_v<dynamic_array<int>>);
    dynamic_array<int> a;
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_TRUE(a.owns_data());
    dynamic_array<int> b(kMemSerialization);
    EXPECT_EQ(b.get_memory_label(), kMemSerialization);
}

TEST(DynamicArray, PushDoublesTheCapacityFromOne)
{
    dynamic_array<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i * 10);
        capacities.push_back(a.capacity());
    }
    // Growth runs 0, 1, 2, 4, 8, 16: the third push finds 2 slots full and gets 4, the ninth finds
    // 8 full and gets 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80}));

    // The slot form hands out the new last element.
    a.push_back() = 7;
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(a.back(), 7);

    // Pushing an element of the array itself while it grows.
    dynamic_array<int> b;
    b.push_back(5);
    // The argument refers to the array's own storage, and capacity 1 is full, so the value must
    // survive the reallocation that this call causes.
    b.push_back(b[0]);
    b.push_back(b[1]); // capacity 2 -> 4 with the value inside the old storage
    EXPECT_EQ(Contents(b), (std::vector<int>{5, 5, 5}));
}

TEST(DynamicArray, ReserveIsExactAndNeverShrinks)
{
    dynamic_array<uint16_t> a;
    EXPECT_TRUE(a.reserve(10));
    EXPECT_EQ(a.capacity(), 10u);
    a.push_back(1);
    a.push_back(2);
    // A request below the current capacity succeeds and changes nothing.
    EXPECT_TRUE(a.reserve(3));
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_TRUE(a.reserve(1000));
    EXPECT_EQ(a.capacity(), 1000u);
    EXPECT_EQ(Contents(a), (std::vector<uint16_t>{1, 2}));
}

TEST(DynamicArray, ResizeFillsAndOptionallyDoubles)
{
    struct Case
    {
        size_t initialCapacity, newSize;
        bool doubleOnGrow;
        size_t expectedCapacity;
    };
    // With doubleOnGrow the old capacity is doubled, but the requested size wins when it is
    // larger: 4 to 6 gives 8, 4 to 9 gives 9. The cases that reserve 0 already hold capacity 2
    // after the first resize, so 3 gives 4 and 5 gives 5.
    const Case cases[] = {
        {4, 6, false, 6}, {4, 6, true, 8}, {4, 8, true, 8}, {4, 9, true, 9}, {0, 3, true, 4}, {0, 5, true, 5}, {4, 3, true, 4},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.reserve(c.initialCapacity);
        // Two ones in front show that old elements survive, as the fill value below is 9.
        a.resize(2, 1);
        EXPECT_TRUE(a.resize(c.newSize, 9, c.doubleOnGrow));
        EXPECT_EQ(a.capacity(), c.expectedCapacity) << c.initialCapacity << " -> " << c.newSize;
        std::vector<int> expected(c.newSize, 9);
        for (size_t i = 0; i < 2 && i < c.newSize; ++i)
            expected[i] = 1;
        EXPECT_EQ(Contents(a), expected);
    }

    // Shrinking keeps the storage; growing again refills with the new value.
    dynamic_array<int> a;
    a.resize(8, 3);
    const int* storage = a.data();
    a.resize(2);
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(a.capacity(), 8u);
    a.resize(4, a[0]);
    EXPECT_EQ(Contents(a), (std::vector<int>{3, 3, 3, 3}));
    a.resize(20, a[1]); // fill value taken from the storage being replaced
    EXPECT_EQ(Contents(a), std::vector<int>(20, 3));
}

TEST(DynamicArray, AssignCopiesTheRangeIncludingItsOwn)
{
    const int source[] = {1, 2, 3, 4, 5, 6};
    dynamic_array<int> a;
    EXPECT_TRUE(a.assign(source, source + 6));
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(a.capacity(), 6u);
    // Source and destination overlap: elements 2 to 4 move to the front of the same storage, so
    // they must be read before they are overwritten.
    EXPECT_TRUE(a.assign(a.data() + 2, a.data() + 5));
    EXPECT_EQ(Contents(a), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(a.capacity(), 6u);
    EXPECT_TRUE(a.assign(source, source));
    EXPECT_TRUE(a.empty());
}

TEST(DynamicArray, LentStorageIsCopiedOnGrowthAndNeverFreed)
{
    int lent[4] = {1, 2, 3, 4};
    {
        // Destroyed before any growth: the caller's buffer must not reach the allocator (a stack
        // address freed would be caught by the sanitizers).
        dynamic_array<int> a;
        a.assign_external(lent, lent + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.data(), lent);
        EXPECT_EQ(a.capacity(), 4u);
        a[0] = 10; // writes go to the lent buffer
    }
    EXPECT_EQ(lent[0], 10);

    struct Grow
    {
        const char* name;
        void (*grow)(dynamic_array<int>&);
    };
    // Each entry takes a full array of four to five elements by a different route. reserve alone
    // only moves the storage, so that entry also pushes the fifth value.
    const Grow grows[] = {
        {"push", [](dynamic_array<int>& a) { a.push_back(5); }},
        {"resize", [](dynamic_array<int>& a) { a.resize(5, 5); }},
        {"reserve", [](dynamic_array<int>& a) { a.reserve(5); a.push_back(5); }},
    };
    for (const Grow& g : grows)
    {
        int buffer[4] = {1, 2, 3, 4};
        dynamic_array<int> a(kMemSerialization);
        a.assign_external(buffer, buffer + 4);
        g.grow(a);
        EXPECT_TRUE(a.owns_data()) << g.name;
        EXPECT_NE(a.data(), buffer) << g.name;
        EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4, 5})) << g.name;
        // After growth the array has its own copy, so this write must not show in the buffer.
        a[0] = 99;
        EXPECT_EQ(buffer[0], 1) << g.name;
        EXPECT_EQ(a.get_memory_label(), kMemSerialization);
    }

    // Lending replaces (and frees) owned storage.
    dynamic_array<int> b;
    b.resize(100, 1);
    b.assign_external(lent, lent + 2);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_FALSE(b.owns_data());
}

TEST(DynamicArray, CopyAndMove)
{
    int lent[3] = {7, 8, 9};
    dynamic_array<int> a(kMemSerialization);
    a.assign_external(lent, lent + 3);

    // A copy allocates its own storage even when the source is lent, and takes over the source's
    // label.
    dynamic_array<int> copy(a);
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), lent);
    EXPECT_EQ(copy.get_memory_label(), kMemSerialization);
    EXPECT_EQ(Contents(copy), (std::vector<int>{7, 8, 9}));

    dynamic_array<int> moved(std::move(copy));
    EXPECT_EQ(Contents(moved), (std::vector<int>{7, 8, 9}));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.capacity(), 0u);

    // A moved lent buffer stays lent.
    dynamic_array<int> lentMoved(std::move(a));
    EXPECT_FALSE(lentMoved.owns_data());
    EXPECT_EQ(lentMoved.data(), lent);

    dynamic_array<int> target(kMemDefault);
    target.resize(50, 0);
    // Move assignment brings the source's label along with its storage, whereas the copy
    // assignment below leaves the target's label as it was.
    target = std::move(moved);
    EXPECT_EQ(Contents(target), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(target.get_memory_label(), kMemSerialization);

    dynamic_array<int> assigned(kMemDefault);
    assigned = target;
    dynamic_array<int>& alias = assigned;
    assigned = alias;
    EXPECT_EQ(Contents(assigned), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(assigned.get_memory_label(), kMemDefault);
}

TEST(DynamicArray, KeepsTheElementAlignment)
{
    struct alignas(64) Wide
    {
        float v[16];
    };
    // The capacity grows at pushes 1, 2, 3, 5 and 9, and the address is checked after each push so
    // that each new block is covered.
    dynamic_array<Wide> a;
    for (int i = 0; i < 9; ++i)
    {
        Wide w{};
        w.v[0] = float(i);
        a.push_back(w);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u) << i;
    }
    int lentStorage[2] = {1, 2};
    dynamic_array<int> lent;
    lent.assign_external(lentStorage, lentStorage + 2);
    lent.push_back(3);
    // lentStorage is only sure of int alignment; the block that replaces it must sit on a 16-byte
    // boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lent.data()) % 16, 0u);
    EXPECT_EQ(a[8].v[0], 8.0f);
}

TEST(DynamicArray, SizesBeyondTheSizeRangeFailWithoutWrapping)
{
    dynamic_array<uint64_t> a;
    a.resize(3, 42);
    const uint64_t* storage = a.data();
    // count * 8 bytes wraps to a small number; the array must not take that as a size.
    const size_t wrapping = (SIZE_MAX / 8) + 2;
    // With a 64-bit size_t the count is 2^61 + 1 elements, and times 8 bytes that wraps to just 8.
    EXPECT_FALSE(a.reserve(wrapping));
    EXPECT_FALSE(a.resize(wrapping, 1));
    EXPECT_FALSE(a.resize(SIZE_MAX, 1, true));
    dynamic_array<char> bytes;
    EXPECT_FALSE(bytes.reserve(SIZE_MAX)); // above the 63-bit capacity field
    EXPECT_EQ(bytes.capacity(), 0u);
    // The failed calls must leave storage, capacity and elements as they were.
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(Contents(a), (std::vector<uint64_t>{42, 42, 42}));
}
}

TEST(DynamicArray, EraseMovesTheLaterElementsDownInOrder)
{
    dynamic_array<int> values;
    for (int v : {1, 2, 3, 4})
        values.push_back(v);
    values.erase(values.begin() + 1);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{1, 3, 4}));
    // Erasing the last element has nothing to move; erasing the first then shifts 3 to the front.
    values.erase(values.end() - 1);
    values.erase(values.begin());
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), std::vector<int>{3});
}
