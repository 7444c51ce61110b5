/*
 * Runs lists of sizes through AtlasRectPacker and checks the rectangles it returns, which are
 * fractions of the atlas whose pixel size comes back through w and h. Multiplying a rectangle by w
 * and h therefore gives pixels again, and several checks rely on that. Tests that look at messages
 * call TakeLog() just before packing, so that the text read afterwards belongs to that one call. A
 * last test covers the names and identity of texture properties.
 */
#include "Kits/MeshCombining/Atlas/AtlasRectPacker.h"
#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

using AtlasRectPacking = MergeTest;

// Keeps the order of the input, which lets a test match rectangle i with size i. An empty vector
// gives an empty list, not null.
Ref<AtlasRectPacker::SizeList> Sizes(const std::vector<ME::Vector2>& sizes)
{
    Ref<AtlasRectPacker::SizeList> list(AtlasRectPacker::SizeList::New());
    for (const ME::Vector2& size : sizes)
        list->Add(size);
    return list;
}

// True only when the spans cross by more than e on both axes. Spans 0 to 0.5 and 0.5 to 1 merely
// touch: 0.5 > 0.5 + e fails. In an atlas of 4096 one pixel is about 2.4e-4, so the slack hides no
// overlap of a whole pixel.
bool Overlap(const ME::Rect& a, const ME::Rect& b)
{
    // A hair of slack: neighbouring rectangles share an edge in float coordinates.
    const float e = 1e-6f;
    return a.m_XMin + a.m_Width > b.m_XMin + e && b.m_XMin + b.m_Width > a.m_XMin + e && a.m_YMin + a.m_Height > b.m_YMin + e && b.m_YMin + b.m_Height > a.m_YMin + e;
}

TEST_F(AtlasRectPacking, PowerOfTwoRoundingAndGrowth)
{
    struct Case
    {
        int32_t x, next, nearest;
    };
    // Both functions give at least 2, even for 0. For 181, 128 is 53 away and 256 is 75 away, so
    // nearest goes down while next goes up. 3 is equally far from 2 and 4 and goes up.
    const Case cases[] = {{0, 2, 2}, {1, 2, 2}, {2, 2, 2}, {3, 4, 4}, {181, 256, 128}, {1024, 1024, 1024},
                          {1025, 2048, 1024}, {4097, 8192, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(AtlasRectPacker::NextPowerOfTwo(c.x), c.next);
        EXPECT_EQ(AtlasRectPacker::NearestPowerOfTwo(c.x), c.nearest);
    }
    // 3900 + 600 passes the limit and stops at 4096, but a size already at the limit grows past
    // it, to 4696. Below the limit the result is the plain sum.
    EXPECT_EQ(AtlasRectPacker::GrowSize(3900, 600, 4096), 4096);
    EXPECT_EQ(AtlasRectPacker::GrowSize(4096, 600, 4096), 4696);
    EXPECT_EQ(AtlasRectPacker::GrowSize(100, 10, 4096), 110);
}

TEST_F(AtlasRectPacking, FourEqualSquaresFillTheirAtlasInInputOrder)
{
    Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
    int32_t w = 0, h = 0;
    Ref<AtlasRectPacker::RectArray> rects =
        packer->PackRects(Sizes({{64, 64}, {64, 64}, {64, 64}, {64, 64}}), 4096, 0, 2, 2, 2, 2, w, h, 0);
    // Four squares of 64 × 64 cover exactly 128 × 128, so there is no free space and each side is
    // 64 / 128 = 0.5.
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    ASSERT_EQ(rects->GetLength(), 4);
    std::vector<std::pair<float, float>> corners;
    for (const ME::Rect& r : *rects)
    {
        EXPECT_FLOAT_EQ(r.m_Width, 0.5f);
        EXPECT_FLOAT_EQ(r.m_Height, 0.5f);
        corners.emplace_back(r.m_XMin, r.m_YMin);
    }
    // Sorting makes this check independent of which square got which corner. Exact comparison
    // works because 0 and 0.5 have exact float values.
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}};
    EXPECT_EQ(corners, expected);
    // Input order: equal items keep the order they came in, so the first sits at the tree's first leaf.
    EXPECT_FLOAT_EQ((*rects)[0].m_XMin, 0);
    EXPECT_FLOAT_EQ((*rects)[0].m_YMin, 0);
}

TEST_F(AtlasRectPacking, PaddingIsLeftOutOfTheRectangle)
{
    Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
    int32_t w = 0, h = 0;
    Ref<AtlasRectPacker::RectArray> rects = packer->PackRects(Sizes({{100, 50}}), 4096, 1, w, h);
    ASSERT_EQ(rects->GetLength(), 1);
    // The 102 × 52 item rounds up to 128 × 64.
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    const ME::Rect r = (*rects)[0];
    // Back in pixels, the rectangle starts at 1, just past the padding, and is 100 wide, not 102.
    // The stored width is 100 / 128 = 0.78125.
    EXPECT_FLOAT_EQ(r.m_XMin * float(w), 1);
    EXPECT_FLOAT_EQ(r.m_YMin * float(h), 1);
    EXPECT_FLOAT_EQ(r.m_Width * float(w), 100);
    EXPECT_FLOAT_EQ(r.m_Height * float(h), 50);
}

TEST_F(AtlasRectPacking, AnItemOverTheLimitIsShrunkWithOneWarning)
{
    Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
    packer->logLevel = MergeLogLevel::Warning;
    int32_t w = 0, h = 0;
    TakeLog();
    Ref<AtlasRectPacker::RectArray> rects = packer->PackRects(Sizes({{5000, 10}}), 4096, 0, w, h);
    const std::string log = TakeLog();
    EXPECT_EQ(w, 4096);
    // Counted rather than searched for, so a warning repeated during one packing would fail here.
    EXPECT_EQ(CountOf(log, "wider than the limit"), 1u) << log;
    ASSERT_EQ(rects->GetLength(), 1);
    EXPECT_FLOAT_EQ((*rects)[0].m_XMin, 0);
    // The shrunk item should span the whole width; the tolerance is one pixel of the 4096.
    EXPECT_NEAR((*rects)[0].m_Width, 1.0f, 1.0f / 4096);
}

// The order is chosen from the largest width and the largest height in the list, which may belong
// to different items. For 10 × 10 and 5 × 40 these are 10 and 40, a ratio of 4, hence by height. A
// ratio of exactly 2 still sorts by area, while 21 to 10 does not.
TEST_F(AtlasRectPacking, ItemOrderFollowsTheAspectOfTheLargestSides)
{
    struct Case
    {
        std::vector<ME::Vector2> sizes;
        const char* order;
    };
    // The items' padding-free sizes; the minimum size 2 does not change them.
    const Case cases[] = {
        {{{10, 20}}, "by area"}, {{{10, 21}}, "by height"}, {{{20, 10}}, "by area"}, {{{21, 10}}, "by width"},
        {{{10, 10}, {5, 40}}, "by height"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
        // The chosen order is read from the log only, so the level must let debug messages
        // through.
        packer->logLevel = MergeLogLevel::Debug;
        int32_t w = 0, h = 0;
        TakeLog();
        packer->PackRects(Sizes(c.sizes), 4096, 0, w, h);
        EXPECT_TRUE(Contains(TakeLog(), c.order));
    }
}

TEST_F(AtlasRectPacking, ManyRandomSizesGiveDisjointRectanglesInsideTheAtlas)
{
    // The fixed seed repeats the same sizes on each run with one standard library; the
    // distribution's algorithm may differ between libraries. With padding, an average item takes
    // about 84 × 84 pixels, so 1000 need some 7.1 million of the 16.8 million available. That
    // leaves room to pack without shrinking, which the pixel size check below depends on.
    std::mt19937 random(221);
    std::uniform_int_distribution<int> side(4, 160);
    std::vector<ME::Vector2> sizes;
    for (int i = 0; i < 1000; ++i)
        sizes.push_back(ME::Vector2{float(side(random)), float(side(random))});
    for (bool powerOfTwo : {true, false})
    {
        SCOPED_TRACE(powerOfTwo);
        Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
        packer->powerOfTwoSizes = powerOfTwo;
        int32_t w = 0, h = 0;
        const auto start = std::chrono::steady_clock::now();
        Ref<AtlasRectPacker::RectArray> rects = packer->PackRects(Sizes(sizes), 4096, 1, w, h);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The time goes into the test report and is not checked, so a slow machine cannot fail the
        // test.
        RecordProperty(powerOfTwo ? "packMsPowerOfTwo" : "packMsFree", int(ms));
        // Must hold before the loops below index up to 999.
        ASSERT_EQ(rects->GetLength(), 1000);
        ASSERT_GT(w, 0);
        ASSERT_LE(w, 4096);
        ASSERT_LE(h, 4096);
        for (int32_t i = 0; i < 1000; ++i)
        {
            const ME::Rect a = (*rects)[i];
            ASSERT_GE(a.m_XMin, 0);
            ASSERT_GE(a.m_YMin, 0);
            ASSERT_LE(a.m_XMin + a.m_Width, 1.0f + 1e-6f);
            ASSERT_LE(a.m_YMin + a.m_Height, 1.0f + 1e-6f);
            // Each rectangle keeps its source's pixel size.
            ASSERT_NEAR(a.m_Width * float(w), sizes[size_t(i)].x, 1e-2f) << i;
            ASSERT_NEAR(a.m_Height * float(h), sizes[size_t(i)].y, 1e-2f) << i;
            // Compares each pair once, 499,500 pairs per mode. ASSERT stops at the first overlap
            // instead of printing thousands.
            for (int32_t j = i + 1; j < 1000; ++j)
                ASSERT_FALSE(Overlap(a, (*rects)[j])) << i << " and " << j;
        }
    }
}

TEST_F(AtlasRectPacking, NoSizesGiveAnEmptyAtlasWithAnError)
{
    Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
    // Starting from 7 shows that the zeros below are written by PackRects, even though there is
    // nothing to pack.
    int32_t w = 7, h = 7;
    TakeLog();
    Ref<AtlasRectPacker::RectArray> rects = packer->PackRects(Sizes({}), 4096, 1, w, h);
    EXPECT_EQ(rects->GetLength(), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(Contains(TakeLog(), "no atlas is made"));
}

using AtlasTextureProperties = MergeTest;

TEST_F(AtlasTextureProperties, NamesFollowListOrderAndPropertiesCompareByIdentity)
{
    Ref<AtlasTextureProperty::PropertyList> list(AtlasTextureProperty::PropertyList::New());
    list->Add(AtlasTextureProperty::Make("_NormalTex", true));
    list->Add(AtlasTextureProperty::Make("_MainTex", false));
    list->Add(AtlasTextureProperty::Make("_MainTex", false));
    // One name per entry, in list order: the repeated _MainTex is kept, so three properties give
    // three names.
    Ref<AtlasTextureProperty::NameArray> names = AtlasTextureProperty::NamesOf(list);
    ASSERT_EQ(names->GetLength(), 3);
    EXPECT_EQ((*names)[0]->ToUTF8(), "_NormalTex");
    EXPECT_EQ((*names)[2]->ToUTF8(), "_MainTex");
    // Make returns a new object for each call, so two properties with equal name and flag are
    // still different entries by pointer.
    EXPECT_NE((*list)[1].Get(), (*list)[2].Get());
}

} // namespace
} // namespace merge_test
