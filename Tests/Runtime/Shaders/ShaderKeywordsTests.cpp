#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every test starts from the built-in names alone, so new names count from 32.
class ShaderKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        DestroyShaderKeywords();
        InitializeBuiltinShaderKeywords();
        ClearLogMessagesOnce();
    }
    void TearDown() override { DestroyShaderKeywords(); }
};

ShaderKeywordSet SetOf(std::initializer_list<int32_t> indices)
{
    ShaderKeywordSet set;
    for (const int32_t index : indices)
        set.Enable(index);
    return set;
}

// Registers new names until the registry holds all 128.
void FillRegistry()
{
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(GetOrCreateShaderKeyword(("KW_" + std::to_string(i)).c_str()), i);
}
} // namespace

TEST_F(ShaderKeywords, BuiltinsHaveFixedIndicesAndNewNamesCountOn)
{
    const struct
    {
        const char* name;
        int32_t index;
    } builtins[] = {
        {"SPOT", 0},      {"SHADOWS_DEPTH", 6}, {"SHADOWS_SCREEN", 7}, {"SHADOWS_CUBE", 8},         {"FOG_LINEAR", 20},
        {"FOG_EXP2", 22}, {"_EMISSION", 23},    {"MIREL_HDR_ON", 28},  {"ETC1_EXTERNAL_ALPHA", 31},
    };
    for (const auto& b : builtins)
        EXPECT_EQ(GetOrCreateShaderKeyword(b.name), b.index) << b.name;
    for (int32_t i = 0; i < kBuiltinShaderKeywordCount; ++i)
        EXPECT_EQ(GetOrCreateShaderKeyword(GetShaderKeywordName(i)), i) << i;

    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 32);
    // Names are case-sensitive.
    EXPECT_EQ(GetOrCreateShaderKeyword("fog_exp2"), 33);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 32);
    EXPECT_STREQ(GetShaderKeywordName(33), "fog_exp2");
    for (const int32_t index : {-1, 34, 127, 128, 1 << 30})
        EXPECT_STREQ(GetShaderKeywordName(index), "") << index;
}

// The registry is made on first use with the built-in names when the module has not started it.
TEST_F(ShaderKeywords, FirstUseMakesTheRegistry)
{
    DestroyShaderKeywords();
    EXPECT_STREQ(GetShaderKeywordName(22), "FOG_EXP2");
    DestroyShaderKeywords();
    EXPECT_EQ(GetOrCreateShaderKeyword("FOG_EXP2"), 22);
    EXPECT_EQ(GetOrCreateShaderKeyword("NEW"), 32);
}

// The 129th name is not registered: it answers 127, whose bit it then shares, and is reported
// once; the report lists every registered name in byte order.
TEST_F(ShaderKeywords, TheNameBeyondTheLimitAnswersTheLastIndexAndIsReportedOnce)
{
    FillRegistry();
    LogCapture log;
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 127);
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 127);
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be "
                            "ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                            "Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE DIRLIGHTMAP_COMBINED "),
              1u)
        << text;
    EXPECT_TRUE(Contains(text, " KW_127 KW_32 ")) << text;
    EXPECT_TRUE(Contains(text, " KW_99 LIGHTMAP_OFF ")) << text;
    EXPECT_TRUE(Contains(text, " VERTEXLIGHT_ON _EMISSION")) << text;
    EXPECT_STREQ(GetShaderKeywordName(127), "KW_127");

    // Another refused name is another text, so it is reported too.
    log.Clear();
    EXPECT_EQ(GetOrCreateShaderKeyword("TWO_TOO_MANY"), 127);
    EXPECT_EQ(CountOf(log.Text(), "keyword TWO_TOO_MANY will be ignored."), 1u) << log.Text();
    EXPECT_EQ(GetOrCreateShaderKeyword("FOG_EXP2"), 22);
}

TEST_F(ShaderKeywords, KeywordTextsParseToTheirSet)
{
    const std::string longName(3000, 'L');
    const struct
    {
        std::string text;
        ShaderKeywordSet expected;
    } cases[] = {
        {"  FOG_LINEAR   SHADOWS_SCREEN ", SetOf({20, 7})},
        {"", SetOf({})},
        {"    ", SetOf({})},
        {"FOG_LINEAR FOG_LINEAR", SetOf({20})},
        {"_EMISSION", SetOf({23})},
        // Tabs and line breaks are part of a name: only the space separates.
        {"FOG_EXP\tFOG_EXP2", SetOf({32})},
        // A text past the stack buffer takes a temporary block; the name arrives whole.
        {"SPOT " + longName + " POINT", SetOf({0, 33, 3})},
        {std::string(1983, 'A'), SetOf({34})},
        {std::string(1984, 'B'), SetOf({35})},
        // A name ends at a NUL; a piece that starts with one names nothing.
        {std::string("FOG_EXP\0X SPOT", 14), SetOf({21, 0})},
        {std::string("\0A POINT", 8), SetOf({3})},
    };
    for (const auto& c : cases)
    {
        ShaderKeywordSet keywords = SetOf({100});
        ParseShaderKeywordString(core::string(c.text.data(), c.text.size()), keywords);
        EXPECT_EQ(keywords, c.expected) << c.text.substr(0, 40);
    }
    EXPECT_STREQ(GetShaderKeywordName(32), "FOG_EXP\tFOG_EXP2");
    EXPECT_EQ(GetShaderKeywordName(33), longName);
    EXPECT_EQ(std::string(GetShaderKeywordName(35)), std::string(1984, 'B'));
}

// Names come back sorted by bytes (a prefix first, the underscore after the capitals) and joined
// by single spaces; the text parses back to the same set.
TEST_F(ShaderKeywords, SetsListTheirNamesInByteOrder)
{
    const struct
    {
        ShaderKeywordSet keywords;
        const char* text;
    } cases[] = {
        {SetOf({7, 20, 23}), "FOG_LINEAR SHADOWS_SCREEN _EMISSION"},
        {SetOf({22, 21}), "FOG_EXP FOG_EXP2"},
        {SetOf({0}), "SPOT"},
        {SetOf({}), ""},
    };
    for (const auto& c : cases)
    {
        core::string text("left over");
        ShaderKeywordSetToString(c.keywords, text);
        EXPECT_STREQ(text.c_str(), c.text);
        std::vector<core::string> names{core::string("left over")};
        ShaderKeywordSetToNames(c.keywords, names);
        EXPECT_EQ(names.size(), size_t(c.keywords.Count()));
        ShaderKeywordSet parsed;
        ParseShaderKeywordString(text, parsed);
        EXPECT_EQ(parsed, c.keywords) << c.text;
    }
}

TEST(ShaderKeywordSet, IndicesFillTheLowWordFirst)
{
    ShaderKeywordSet keywords;
    keywords.Enable(64);
    EXPECT_EQ(keywords.GetWord(0), 0u);
    EXPECT_EQ(keywords.GetWord(1), 1u);
    keywords.Enable(63);
    keywords.Enable(127);
    EXPECT_EQ(keywords.GetWord(0), uint64_t(1) << 63);
    EXPECT_EQ(keywords.GetWord(1), 1u | uint64_t(1) << 63);
    EXPECT_EQ(keywords.Count(), 3);
    EXPECT_TRUE(keywords.IsEnabled(127));
    EXPECT_FALSE(keywords.IsEnabled(126));
    keywords.Disable(64);
    EXPECT_FALSE(keywords.IsEnabled(64));
    EXPECT_NE(keywords, ShaderKeywordSet());
    keywords.Reset();
    EXPECT_TRUE(keywords.IsEmpty());
    EXPECT_EQ(keywords, ShaderKeywordSet());

    const ShaderKeywordSet shadows =
        SetOf({kShaderKeywordShadowsDepth, kShaderKeywordShadowsScreen, kShaderKeywordShadowsCube});
    EXPECT_EQ(shadows.GetWord(0), kShadowShaderKeywordsMask);
}

// A parse on the loading thread and scripts on the main thread register the same new names at
// once: they agree on every index, and no index is given twice.
TEST_F(ShaderKeywords, ConcurrentRegistrationAgrees)
{
    std::vector<std::string> texts;
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        texts.push_back("SHARED_" + std::to_string(i));
    std::vector<int32_t> indices[2];
    auto registerAll = [&](std::vector<int32_t>& out) {
        for (const std::string& text : texts)
        {
            out.push_back(GetOrCreateShaderKeyword(text.c_str()));
            GetShaderKeywordName(out.back());
        }
    };
    std::thread other(registerAll, std::ref(indices[1]));
    registerAll(indices[0]);
    other.join();
    EXPECT_EQ(indices[0], indices[1]);
    std::vector<int32_t> sorted = indices[0];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), kBuiltinShaderKeywordCount);
    EXPECT_EQ(sorted.back(), kMaxShaderKeywords - 1);
}
