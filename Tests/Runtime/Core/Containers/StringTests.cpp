/*
 * Tests when core::basic_string keeps text inside its 24-byte object, when it moves to a heap
 * buffer, and how that buffer grows. RecordingAllocator logs each block in static lists, which the
 * StringStorage fixture clears before a test and checks for leftovers after it. Expected heap
 * capacities follow one pattern: the length plus a terminator is rounded up to a multiple of 16
 * bytes, and the capacity is one less than that.
 */
#include "Runtime/Core/Containers/String.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace core
{
// Lives in namespace core so that GoogleTest finds it by argument-dependent lookup when it prints
// a string in a failure message. Going by size rather than by terminator keeps embedded zero
// bytes.
template <class Allocator>
void PrintTo(const basic_string<Allocator>& text, std::ostream* os)
{
    *os << '"' << std::string(text.data(), text.size()) << '"';
}
}

namespace
{
// Records every buffer the string takes and gives back, and checks each is freed with its size.
struct RecordingAllocator
{
    struct Block
    {
        void* p;
        size_t bytes;
    };
    // Allocate and Deallocate are static, so all RecordedString objects share these lists. live
    // holds blocks not yet given back; allocated keeps each requested size in order, even after
    // the block is freed.
    static inline std::vector<Block> live;
    static inline std::vector<size_t> allocated;

    static void* Allocate(size_t bytes)
    {
        void* p = core::LabelAllocator<kMemString>::Allocate(bytes);
        live.push_back({p, bytes});
        allocated.push_back(bytes);
        return p;
    }
    static void Deallocate(void* p, size_t bytes)
    {
        for (size_t i = 0; i < live.size(); ++i)
        {
            if (live[i].p == p)
            {
                EXPECT_EQ(live[i].bytes, bytes);
                live.erase(live.begin() + long(i));
                core::LabelAllocator<kMemString>::Deallocate(p, bytes);
                return;
            }
        }
        ADD_FAILURE() << "freed a block the string never took";
    }
};

using RecordedString = core::basic_string<RecordingAllocator>;

class StringStorage : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordingAllocator::live.clear();
        RecordingAllocator::allocated.clear();
    }
    // Strings local to a test body are destroyed before this runs, so a block still listed was
    // never given back.
    void TearDown() override { EXPECT_TRUE(RecordingAllocator::live.empty()) << "a buffer leaked"; }

    static const std::vector<size_t>& Allocated() { return RecordingAllocator::allocated; }
};

std::string Letters(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(char('a' + i % 26));
    return s;
}

TEST(String, IsTwentyFourBytesAndTheVariantsAreDistinctTypes)
{
    static_assert(sizeof(core::string) == 24);
    static_assert(sizeof(core::temp_string) == 24 && sizeof(core::file_string) == 24);
    static_assert(!std::is_same_v<core::string, core::temp_string>);
    static_assert(!std::is_same_v<core::string, core::file_string>);
    static_assert(!std::is_convertible_v<core::temp_string, core::string>);
    static_assert(core::string::allocator_type::kLabel == kMemString);
    static_assert(core::temp_string::allocator_type::kLabel == kMemTempAlloc);
    static_assert(core::file_string::allocator_type::kLabel == kMemFile);
}

TEST_F(StringStorage, ConstructionTakesABufferOnlyPastTwentyTwoCharacters)
{
    struct Case
    {
        size_t length;
        size_t bufferBytes; // 0: inline
        size_t capacity;
    };
    // The first heap case is 23: with its terminator it needs 24 bytes, rounded up to 32, which
    // leaves capacity 31. Length 32 needs 33 bytes and so takes 48.
    const Case cases[] = {{0, 0, 22}, {1, 0, 22}, {22, 0, 22}, {23, 32, 31}, {31, 32, 31},
                          {32, 48, 47}, {47, 48, 47}, {48, 64, 63}, {100, 112, 111}};
    for (const Case& c : cases)
    {
        // Called by hand so that each case starts with empty lists; the inner block destroys the
        // string before TearDown looks for leaks.
        SetUp();
        const std::string text = Letters(c.length);
        {
            RecordedString s(text.data(), text.size());
            EXPECT_EQ(s.size(), c.length);
            EXPECT_EQ(s.capacity(), c.capacity) << c.length;
            EXPECT_EQ(std::string(s.c_str()), text);
            EXPECT_EQ(s.c_str()[c.length], '\0');
            if (c.bufferBytes == 0)
            {
                EXPECT_TRUE(Allocated().empty()) << c.length;
                // Inline text lives in the object itself.
                EXPECT_GE(s.data(), reinterpret_cast<const char*>(&s));
                EXPECT_LT(s.data(), reinterpret_cast<const char*>(&s) + sizeof(s));
            }
            else
            {
                EXPECT_EQ(Allocated(), std::vector<size_t>{c.bufferBytes}) << c.length;
            }
        }
        TearDown();
    }
}

TEST_F(StringStorage, AppendGrowsToTwiceTheOldCapacityOrTheRequiredLength)
{
    RecordedString s(Letters(23).c_str());
    ASSERT_EQ(s.capacity(), 31u);
    s.append("abcdefgh", 8); // 31 characters: still fits
    EXPECT_EQ(Allocated().size(), 1u);
    s.append("x", 1); // 32: doubles to 62, a 64-byte buffer
    EXPECT_GE(s.capacity(), 62u);
    EXPECT_EQ(Allocated(), (std::vector<size_t>{32, 64}));
    EXPECT_EQ(std::string(s.c_str()), Letters(23) + "abcdefghx");

    // A required length above twice the capacity is taken as it is.
    const std::string big = Letters(200);
    // 32 + 200 = 232 characters exceed twice 63, so 232 is used: 233 bytes with the terminator
    // round up to 240.
    s.append(big.data(), big.size());
    EXPECT_EQ(s.size(), 232u);
    EXPECT_EQ(s.capacity(), 239u);
    EXPECT_EQ(Allocated().back(), 240u);

    // Leaving the inline form doubles the inline capacity of 22.
    RecordedString t("short");
    // 5 + 20 = 25 passes 22; doubling gives 44, and 45 bytes round up to 48, hence capacity 47.
    t.append(Letters(20).c_str());
    EXPECT_EQ(t.size(), 25u);
    EXPECT_EQ(t.capacity(), 47u);
    EXPECT_EQ(std::string(t.c_str()), "short" + Letters(20));
}

TEST_F(StringStorage, ShorterTextKeepsTheBufferAndNothingShrinksIt)
{
    RecordedString s(Letters(40).c_str());
    const char* buffer = s.data();
    s.assign("tiny", 4);
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 47u);
    EXPECT_TRUE(s == "tiny");
    s.resize(2);
    s.clear();
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 47u);
    s.assign(Letters(47).c_str());
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(Allocated().size(), 1u);

    // Outgrowing the buffer by assignment follows the growth rule too.
    s.assign(Letters(50).c_str());
    // 50 exceeds 47, so the old capacity doubles to 94 and rounds up to a 96-byte buffer. A new
    // string of 50 characters would get only 63.
    EXPECT_EQ(s.capacity(), 95u);
}

TEST_F(StringStorage, ResizeFillsNewCharacters)
{
    RecordedString s("ab");
    s.resize(5, 'z');
    EXPECT_TRUE(s == "abzzz");
    s.resize(30, '-');
    EXPECT_EQ(std::string(s.c_str()), "abzzz" + std::string(25, '-'));
    EXPECT_EQ(s.capacity(), 47u);
    s.resize(3);
    EXPECT_TRUE(s == "abz");
    EXPECT_EQ(s.c_str()[3], '\0');
    s.resize(6);
    EXPECT_EQ(s.size(), 6u);
    // Seven bytes are compared: the three kept letters, three zero fills and the terminator that
    // the literal also ends with.
    EXPECT_EQ(std::memcmp(s.data(), "abz\0\0\0", 7), 0);
}

TEST_F(StringStorage, CopyAndMove)
{
    for (size_t length : {size_t(5), size_t(40)})
    {
        const std::string text = Letters(length);
        RecordedString a(text.c_str());
        RecordedString b(a);
        EXPECT_TRUE(b == a);
        EXPECT_NE(b.data(), a.data());

        RecordedString c(std::move(a));
        EXPECT_TRUE(c == text.c_str());
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.capacity(), 22u);
        EXPECT_EQ(a.c_str()[0], '\0');

        RecordedString d("something else entirely, long enough for the heap");
        // d already owns a buffer here; move assignment must not lose track of it, or TearDown
        // reports a leak.
        d = std::move(c);
        EXPECT_TRUE(d == text.c_str());
        EXPECT_TRUE(c.empty());

        // Moved-from strings are usable again.
        c.assign(text.c_str());
        a = c;
        EXPECT_TRUE(a == c);
    }
}

TEST_F(StringStorage, SelfAssignmentAndSelfAppendAreSafe)
{
    RecordedString s(Letters(30).c_str());
    RecordedString& alias = s;
    s = alias;
    EXPECT_EQ(std::string(s.c_str()), Letters(30));
    s = std::move(alias);
    EXPECT_EQ(std::string(s.c_str()), Letters(30));

    // Appending a part of itself that forces the buffer to move.
    s.append(s.data() + 2, 10);
    // The capacity was 31 and 40 is needed, so the ten characters have to be copied out before the
    // old buffer is released.
    EXPECT_EQ(std::string(s.c_str()), Letters(30) + Letters(30).substr(2, 10));
    s.append(s);
    const std::string doubled = Letters(30) + Letters(30).substr(2, 10);
    EXPECT_EQ(std::string(s.c_str()), doubled + doubled);

    // Assigning a part of itself, inline and on the heap.
    s.assign(s.data() + 5, 20);
    EXPECT_EQ(std::string(s.c_str()), (doubled + doubled).substr(5, 20));
    RecordedString inlineText("0123456789");
    inlineText.append(inlineText.data(), 10);
    EXPECT_TRUE(inlineText == "01234567890123456789");
    // Inline text shares the object's bytes with the heap fields, so the source has to be read
    // before those fields are written.
    inlineText.append(inlineText.data(), 20); // leaves the inline form
    EXPECT_TRUE(inlineText == "0123456789012345678901234567890123456789");
}

TEST(String, LengthLimitThrowsBeforeTouchingMemory)
{
    static_assert(core::string::max_size() == 2147483631u);
    // Hidden from the optimiser, which would otherwise warn about the copies that never run.
    static const char text[4] = "abc";
    const char* volatile laundered = text;
    const char* source = laundered;
    core::string s("x");
    // source holds four bytes, so a copy that started before the length check would read far past
    // it. One character is already there, which puts this append one over the limit.
    EXPECT_THROW(s.append(source, core::string::max_size()), std::length_error);
    EXPECT_THROW(s.resize(core::string::max_size() + 1), std::length_error);
    EXPECT_THROW(s.assign(source, core::string::max_size() + 1), std::length_error);
    EXPECT_THROW(core::string(source, core::string::max_size() + 1), std::length_error);
    // 1 + SIZE_MAX wraps to 0, so a check on the plain sum would let this through.
    EXPECT_THROW(s.append(source, SIZE_MAX), std::length_error);
    EXPECT_TRUE(s == "x");
}

TEST(String, GrowthRule)
{
    using core::string_detail::GrownCapacity;
    struct Case
    {
        size_t oldCapacity, required, expected;
    };
    // The result is twice the old capacity, raised to the required length and to at least 23, the
    // first capacity past the inline form. An old capacity of 1073741798 still doubles, while
    // 1073741799 goes straight to the maximum, 2147483631.
    const Case cases[] = {
        {22, 23, 44},
        {31, 32, 62},
        {31, 100, 100},
        {0, 5, 23},
        {1073741798, 1073741799, 2147483596},
        {1073741799, 1073741800, 2147483631},
        {2000000000, 2000000001, 2147483631},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrownCapacity(c.oldCapacity, c.required), c.expected) << c.oldCapacity;
    // The buffer of the largest capacity still fits the size and its terminator.
    EXPECT_EQ(core::string_detail::HeapBufferBytes(2147483631u), 2147483632u);
}

TEST(String, ComparisonJoinAndLowerCase)
{
    const core::string abc("abc");
    EXPECT_TRUE(abc == core::string("abc"));
    EXPECT_FALSE(abc == core::string("abcd"));
    EXPECT_FALSE(abc == core::string("abd"));
    EXPECT_TRUE(abc != "ab");
    EXPECT_TRUE(core::string("ab") < abc);
    EXPECT_TRUE(abc < core::string("abd"));
    EXPECT_TRUE(core::string("\xff") > abc); // bytes compare unsigned
    // Embedded zero bytes count.
    EXPECT_FALSE(core::string("a\0b", 3) == core::string("a\0c", 3));
    EXPECT_TRUE(core::string("a\0b", 3) == core::string("a\0b", 3));

    const core::string joined = "prefix/" + core::string("name.assets");
    EXPECT_TRUE(joined == "prefix/name.assets");
    const core::string longJoin = "a long enough directory name/" + core::string("and a long file name");
    EXPECT_TRUE(longJoin == "a long enough directory name/and a long file name");
    // The join has 29 + 20 = 49 characters; with the terminator that rounds up to a 64-byte
    // buffer.
    EXPECT_EQ(longJoin.capacity(), 63u);

    // The at sign, the bracket and the backtick sit right beside the letter ranges in ASCII, so a
    // bound that is off by one would change them. The byte above 127 must stay as well.
    const core::string mixed("Hello, WORLD 123 [Z] @`\xC4");
    EXPECT_TRUE(core::ToLower(mixed) == "hello, world 123 [z] @`\xC4");
    EXPECT_TRUE(mixed == "Hello, WORLD 123 [Z] @`\xC4");
}

TEST(String, TemporaryAndFileStringsUseTheirOwnBuffers)
{
    core::temp_string temp(Letters(64).c_str());
    temp.append(temp);
    EXPECT_EQ(temp.size(), 128u);
    core::file_string file(Letters(40).c_str());
    // Doubling 47 gives 94, less than 100, so the requested length decides the new buffer.
    file.resize(100, 'q');
    EXPECT_EQ(file.size(), 100u);
}
}
