#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/VersionString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(StringUtility, Comparisons)
{
    EXPECT_TRUE(BeginsWith("prefix-rest", "prefix"));
    EXPECT_FALSE(BeginsWith("Prefix", "prefix"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("FILE.TXU", 8, ".txt", 4));

    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_GT(StrCmp("\xE9", "z"), 0);

    EXPECT_LT(CompareCaseInsensitive("ABC", "abd"), 0);
    EXPECT_EQ(CompareCaseInsensitive("HeLLo", "hello"), 0);
    EXPECT_GT(CompareCaseInsensitive("abc", "AB"), 0);
    // Only A to Z fold: '[' (0x5B) is not '{' (0x7B), and Latin-1 capitals stay as they are.
    EXPECT_NE(CompareCaseInsensitive("[", "{"), 0);
    EXPECT_NE(CompareCaseInsensitive("\xC9", "\xE9"), 0);
}

TEST(StringUtility, NumberConversions)
{
    EXPECT_EQ(StringToInt("  -42abc"), -42);
    EXPECT_EQ(StringToInt("9000000000"), 9000000000LL);
    EXPECT_STREQ(IntToString(-17).c_str(), "-17");
    EXPECT_STREQ(IntToString(INT32_MIN).c_str(), "-2147483648");

    struct Case
    {
        const char* text;
        float value;
        int consumed;
    };
    const Case cases[] = {
        {"-12.5x", -12.5f, 5}, {"7.", 7.0f, 2}, {"+3", 3.0f, 2}, {"1e5", 1.0f, 1},
        {" 1", 0.0f, 0},       {".25", 0.25f, 3}, {"", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        int consumed = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("2.5", nullptr), 2.5f);
}

TEST(StringUtility, HexRoundTrip)
{
    const uint8_t bytes[] = {0x00, 0x01, 0xAB, 0xFF, 0x7E};
    EXPECT_STREQ(BytesToHexString(bytes, sizeof(bytes)).c_str(), "0001abff7e");

    uint8_t decoded[5] = {};
    HexStringToBytes("0001ABff7e", 5, decoded);
    EXPECT_EQ(std::memcmp(decoded, bytes, sizeof(bytes)), 0);

    char buffer[4] = {'x', 'x', 'x', 'x'};
    BytesToHexString(bytes + 2, 1, buffer);
    EXPECT_EQ(std::string(buffer, 4), "abxx");
}

TEST(StringUtility, FormatStringCutsLongOutput)
{
    EXPECT_STREQ(FormatString("%s-%d", "a", 5).c_str(), "a-5");

    const std::string longText(20000, 'q');
    const core::string cut = FormatString("%s", longText.c_str());
    EXPECT_EQ(cut.size(), kFormatStringMaxLength);
    EXPECT_EQ(std::string(cut.c_str()), longText.substr(0, kFormatStringMaxLength));
}

TEST(StringUtility, JoinConcatAndTrim)
{
    EXPECT_STREQ(Join("a", ", ", "b").c_str(), "a, b");
    EXPECT_STREQ(Join("", ", ", "b").c_str(), "b");
    EXPECT_STREQ(Join("a", ", ", "").c_str(), "a");
    EXPECT_STREQ(Concat("abc", "def").c_str(), "abcdef");
    EXPECT_STREQ(Concat(core::string("a long enough engine string"), "!").c_str(), "a long enough engine string!");

    EXPECT_STREQ(Trim("  \tword \t", " \t").c_str(), "word");
    EXPECT_STREQ(Trim("xxyxx", "x").c_str(), "y");
    EXPECT_STREQ(Trim(" \t \t", " \t").c_str(), "");
    EXPECT_STREQ(Trim("", " ").c_str(), "");
}

TEST(StringUtility, SplitWithLimit)
{
    struct Case
    {
        const char* text;
        int maxPieces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a,b,,c", 0, {"a", "b", "c"}},     {"a,b,,c", -1, {"a", "b", "c"}},  {"a,b,,c", 1, {"a,b,,c"}},
        {"a,b,,c", 2, {"a", "b,,c"}},       {"a,b,,c", 3, {"a", "b", ",c"}}, {",,", 0, {}},
        {"a,b", 5, {"a", "b"}},             {"a,", 2, {"a"}},
    };
    for (const Case& c : cases)
    {
        std::vector<core::string> pieces{core::string("kept")};
        Split(core::string(c.text), ',', pieces, c.maxPieces);
        ASSERT_EQ(pieces.size(), c.expected.size() + 1) << c.text << " max " << c.maxPieces;
        EXPECT_STREQ(pieces[0].c_str(), "kept");
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(std::string(pieces[i + 1].c_str()), c.expected[i]) << c.text << " max " << c.maxPieces;
    }
}

TEST(VersionString, PacksDigitsAsNibbles)
{
    struct Case
    {
        const char* text;
        uint32_t packed;
    };
    const Case cases[] = {
        {"5.3.7f1", 0x05378001u},  {"5.3", 0x05308000u},      {"10.1.2p3", 0x1012A003u}, {"", 0x00000000u},
        {"5", 0x05008000u},        {"5.", 0x05008000u},       {"4.6.9b12", 0x04696012u}, {"3.5.0a123", 0x03504123u},
        {"2.6.1d7", 0x02612007u},  {"4.0.0r1", 0x04008001u},  {"4.0.0P2", 0x0400A002u},  {"4.0.0x9", 0x04000009u},
        {"4.0.0", 0x04008000u},    {"4.0.1f1234", 0x04018123u}, {"98.1", 0x98108000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionStringToNumber(c.text), c.packed) << c.text;
}
