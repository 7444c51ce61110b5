/*
 * Checks the table that gives tag names their integer ids, the parser that turns a queue name into
 * a number, and the step that derives a light mode from a pass's tags. The tag tests work on one
 * table shared by the whole process, so the fixture tears it down and rebuilds it around each of
 * them. Queue parsing is tested without that fixture. Expected ids are written out as numbers,
 * which makes the order of first lookups inside a test part of what it checks.
 */
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every test starts from the built-in names alone, so new names count from 12.
class ShaderTags : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears names that earlier code in the same process may have registered; with those left
        // in the table the first new name would not get 12.
        DestroyShaderTags();
        InitializeBuiltinShaderTags();
    }
    void TearDown() override { DestroyShaderTags(); }
};
} // namespace

TEST_F(ShaderTags, BuiltinIdsAreFixedAndLookupsIgnoreCase)
{
    const char* const builtins[] = {
        "LIGHTMODE",       "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
        "VertexLMRGBM",    "true",         "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
        "IGNOREPROJECTOR", "SHADOWSUPPORT"};
    // The position in the array is the expected id, so a change to the built-in table has to be
    // matched here at the same place. A count above twelve would read past the array.
    for (int32_t id = 0; id < kBuiltinShaderTagCount; ++id)
    {
        EXPECT_STREQ(ShaderTagIDToName(id), builtins[id]);
        EXPECT_EQ(ShaderTagNameToID(builtins[id]), id);
    }
    EXPECT_EQ(ShaderTagNameToID("lightmode"), 0);
    // The lower-case lookup above must not replace the stored spelling.
    EXPECT_STREQ(ShaderTagIDToName(0), "LIGHTMODE");
    EXPECT_EQ(ShaderTagNameToID("vertexlm"), 4);

    // The first new name takes 12 and keeps the spelling it was first written with.
    EXPECT_EQ(ShaderTagNameToID("RenderType"), 12);
    EXPECT_EQ(ShaderTagNameToID("RENDERTYPE"), 12);
    EXPECT_STREQ(ShaderTagIDToName(12), "RenderType");
    EXPECT_EQ(ShaderTagNameToID("Opaque"), 13);
    // Ids 0 to 13 are taken by now, so the probes are one below the range, one past its end and
    // the two int32 extremes.
    for (const int32_t id : {-1, 14, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_STREQ(ShaderTagIDToName(id), "<unknown tag>") << id;

    DestroyShaderTags();
    // Built-in names answer again without a second InitializeBuiltinShaderTags, while the two
    // added names are gone. Numbering restarts as well: 12 was RenderType and now goes to
    // Deferred.
    EXPECT_STREQ(ShaderTagIDToName(7), "QUEUE");
    EXPECT_STREQ(ShaderTagIDToName(12), "<unknown tag>");
    EXPECT_EQ(ShaderTagNameToID("Deferred"), 12);
}

// A queue name in any case, then optionally a number as strtol reads it; the sum must be an int32.
TEST(RenderQueueNames, ParseToTheirValuePlusTheNumber)
{
    // Serves both as the row marker for failure and as the starting value of the output, so a
    // failing row also requires that the output is left untouched.
    constexpr int32_t kFailed = 12345;
    // The limits apply to the sum, not to the number. Geometry is 2000, so +2147481647 gives
    // exactly 2147483647 and one more fails. Background is 1000, so -2147484648 gives the lowest
    // int32, although that number alone is already below the int32 range.
    const struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"Background", 1000},
        {"Geometry", 2000},
        {"AlphaTest", 2450},
        {"Transparent", 3000},
        {"OVERLAY", 4000},
        {"Geometry+1", 2001},
        {"overlay-100", 3900},
        {"Geometry-1", 1999},
        {"Geometry 5", 2005},
        {"Geometry\t7", 2007},
        {"Transparent+1xyz", 3001},
        {"Geometryfoo", kFailed},
        {"Overlay+ 5", kFailed},
        {"", kFailed},
        {"Geo", kFailed},
        {" Geometry", kFailed},
        {"Foo", kFailed},
        // The sum is an int32 or no queue: it never wraps.
        {"Geometry+4000000000", kFailed},
        {"Geometry+2147481647", std::numeric_limits<int32_t>::max()},
        {"Geometry+2147481648", kFailed},
        {"Background-2147484648", std::numeric_limits<int32_t>::min()},
        {"Background-2147484649", kFailed},
        {"Overlay+99999999999999999999999", kFailed},
        {"Overlay-99999999999999999999999", kFailed},
        {"Overlay+9223372036854775807", kFailed},
    };
    for (const auto& c : cases)
    {
        int32_t queue = kFailed;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.expected != kFailed) << c.text;
        EXPECT_EQ(queue, c.expected) << c.text;
    }
}

TEST_F(ShaderTags, LightModesComeFromTheLightModeTag)
{
    const struct
    {
        const char* lightMode; // none: no tag
        const char* options;   // none: no tag
        int32_t expectedMode;
        int32_t expectedPath;
        bool expectedSoftVegetation;
    } cases[] = {
        {nullptr, nullptr, kShaderLightModeAlways, kShaderRenderPathNone, false},
        {"ForwardBase", nullptr, kShaderLightModeForwardBase, kShaderRenderPathForward, false},
        {"FORWARDADD", nullptr, kShaderLightModeForwardAdd, kShaderRenderPathForward, false},
        {"Meta", nullptr, kShaderLightModeMeta, kShaderRenderPathNone, false},
        {"Deferred", nullptr, kShaderLightModeDeferred, kShaderRenderPathDeferred, false},
        {"Vertex", nullptr, kShaderLightModeVertex, kShaderRenderPathVertex, false},
        {"VertexLMRGBM", nullptr, kShaderLightModeVertexLMRGBM, kShaderRenderPathVertexLightmaps, false},
        {"prepassfinal", nullptr, kShaderLightModePrepassFinal, kShaderRenderPathPrepass, false},
        {"ShadowCaster", nullptr, kShaderLightModeShadowCaster, kShaderRenderPathNone, false},
        {"Always", "softvegetation", kShaderLightModeAlways, kShaderRenderPathNone, true},
        {nullptr, "Fast SoftVegetation", kShaderLightModeAlways, kShaderRenderPathNone, true},
        {nullptr, "SoftVeg", kShaderLightModeAlways, kShaderRenderPathNone, false},
    };
    for (const auto& c : cases)
    {
        ShaderTagMap tags;
        if (c.lightMode != nullptr)
            tags[kShaderTagLightMode] = ShaderTagNameToID(c.lightMode);
        // The whole options text is registered as a single tag name. "Fast SoftVegetation" is
        // therefore one id, and the option has to be found inside its text; the shorter "SoftVeg"
        // does not count.
        if (c.options != nullptr)
            tags[kShaderTagRequireOptions] = ShaderTagNameToID(c.options);
        // Both outputs start with a value the row does not expect, so a call that leaves either of
        // them unwritten fails.
        int32_t lightMode = -1;
        bool softVegetation = !c.expectedSoftVegetation;
        LogCapture log;
        ComputeShaderLightMode(tags, lightMode, softVegetation);
        const char* what = c.lightMode != nullptr ? c.lightMode : "(none)";
        EXPECT_EQ(lightMode, c.expectedMode) << what;
        EXPECT_EQ(kShaderLightModeRenderPaths[lightMode], c.expectedPath) << what;
        EXPECT_EQ(softVegetation, c.expectedSoftVegetation) << what;
        EXPECT_FALSE(Contains(log.Text(), "Invalid lightMode")) << what;
    }

    // An unknown light mode falls back to Always and is reported once, with the tag's own text.
    // With no options tag the flag must also be written, from true to false.
    ShaderTagMap tags{{kShaderTagLightMode, ShaderTagNameToID("Custom")}};
    int32_t lightMode = -1;
    bool softVegetation = true;
    LogCapture log;
    ComputeShaderLightMode(tags, lightMode, softVegetation);
    EXPECT_EQ(lightMode, kShaderLightModeAlways);
    EXPECT_FALSE(softVegetation);
    EXPECT_EQ(CountOf(log.Text(), "Invalid lightMode: Custom"), 1u) << log.Text();
}

// Shaders parse on the loading thread while materials set tags on the main thread: both agree on
// every id and no id is given twice.
TEST_F(ShaderTags, ConcurrentRegistrationAgrees)
{
    constexpr int kNames = 1000;
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back("Tag" + std::to_string(i));
    std::vector<int32_t> ids[2];
    // The threads only read texts and each appends to its own vector, which leaves the tag table
    // as the only state they both change.
    auto registerAll = [&](std::vector<int32_t>& out, bool upper) {
        for (std::string text : texts)
        {
            // One thread asks for "TAG7" where the other asks for "Tag7", so both compete to
            // register the same tag.
            if (upper)
                std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::toupper(c)); });
            out.push_back(ShaderTagNameToID(text.c_str()));
            // The name is read back only to have lookups by id run while the other thread is still
            // adding names.
            ShaderTagIDToName(out.back());
        }
    };
    std::thread other(registerAll, std::ref(ids[1]), true);
    registerAll(ids[0], false);
    other.join();
    // Both vectors follow the order of texts, so equal positions stand for the same tag.
    EXPECT_EQ(ids[0], ids[1]);
    std::vector<int32_t> sorted = ids[0];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // A thousand distinct ids between 12 and 1011 fill that range completely, so a race for one
    // name must not use up an id.
    EXPECT_EQ(sorted.front(), kBuiltinShaderTagCount);
    EXPECT_EQ(sorted.back(), kBuiltinShaderTagCount + kNames - 1);
}
