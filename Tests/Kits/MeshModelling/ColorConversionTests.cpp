/*
 * Checks the colour conversions, the colour distance and the nearest-name search against fixed
 * numbers. White goes from RGB through XYZ to Lab, HSV is tried in both directions, and the name
 * lookup is compared with rows of the static table. The tests share no state, so their order does
 * not matter.
 */
#include "Kits/MeshModelling/ColorConversion.h"
#include "Kits/MeshModelling/ColorNameTable.h"
#include "ScriptAPI/Math/Color.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

namespace mesh_test::color_conversion
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Kits::MeshModelling::ColorConversion;
using Kits::MeshModelling::ColorHsv;
using Kits::MeshModelling::kNamedColorRows;
using MirelEngine::Color;

class ColorConversionTest : public MeshKitTest
{
};

// Channels may differ by 1e-4 because they come out of float arithmetic; alpha has to match
// exactly.
void ExpectColor(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
    EXPECT_EQ(actual.a, expected.a);
}

TEST_F(ColorConversionTest, WhiteConvertsToTheReferenceWhiteAndTheThresholdTakesTheLinearBranch)
{
    auto white = ColorConversion::RgbToXyz(1, 1, 1);
    EXPECT_NEAR(white->x, 95.05f, 0.01f);
    EXPECT_NEAR(white->y, 100.0f, 0.01f);
    EXPECT_NEAR(white->z, 108.9f, 0.01f);
    auto lab = ColorConversion::XyzToLab(white);
    EXPECT_NEAR(lab->lStar, 100.0f, 0.01f);
    EXPECT_NEAR(lab->aStar, 0.0f, 0.05f);
    EXPECT_NEAR(lab->bStar, 0.0f, 0.05f);
    // An input exactly on the threshold is still divided by 12.92: 0.04045 / 12.92 * 100 is about
    // 0.3131, and times 0.4124 gives about 0.1291.
    EXPECT_FLOAT_EQ(ColorConversion::RgbToXyz(0.04045f, 0, 0)->x, 0.4124f * (0.04045f / 12.92f * 100.0f));
    EXPECT_GT(ColorConversion::RgbToXyz(0.0405f, 0, 0)->x, ColorConversion::RgbToXyz(0.04045f, 0, 0)->x);
    EXPECT_FLOAT_EQ(ColorConversion::ColorDistance(lab, lab), 0.0f);
}

TEST_F(ColorConversionTest, HsvAndRgbConvertBothWaysWithoutWrappingTheHue)
{
    // Hue 359 leaves 1/60 of blue, as it lies one degree before the end of its 60-degree sector.
    // Hue 360 gives magenta, not the red of hue 0, because it is not wrapped. With saturation 0
    // the hue has no effect.
    const std::tuple<float, float, float, Color> toRgb[] = {
        {123, 0, 0.5f, {0.5f, 0.5f, 0.5f, 1}},  {359, 1, 1, {1, 0, 1.0f / 60.0f, 1}},
        {360, 1, 1, {1, 0, 1, 1}},              {-30, 1, 1, {1, 0, 0.5f, 1}},
        {120, 1, 1, {0, 1, 0, 1}},
    };
    for (const auto& [h, s, v, rgb] : toRgb)
    {
        SCOPED_TRACE(h);
        ExpectColor(ColorConversion::HsvToRgb(h, s, v), rgb);
    }
    // Black and grey have no hue and report 0. For (1, 0, 0.5) the raw hue is 60 * (0 - 0.5) =
    // -30, which is returned as 330.
    const std::tuple<Color, float, float, float> toHsv[] = {
        {{0, 0, 0, 1}, 0, 0, 0},     {{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f},
        {{0, 0, 1, 1}, 240, 1, 1},   {{1, 0, 0.5f, 1}, 330, 1, 1},
    };
    for (const auto& [rgb, h, s, v] : toHsv)
    {
        auto hsv = ColorConversion::RgbToHsv(rgb);
        SCOPED_TRACE(h);
        EXPECT_NEAR(hsv->h, h, 1e-3f);
        EXPECT_NEAR(hsv->s, s, 1e-6f);
        EXPECT_NEAR(hsv->v, v, 1e-6f);
    }
    // The fourth argument scales saturation and value, 0.5 * 2 = 1, and leaves the hue at 10.
    Ref<ColorHsv> scaled(SR::New<ColorHsv>(10.0f, 0.5f, 0.5f, 2.0f));
    EXPECT_FLOAT_EQ(scaled->h, 10.0f);
    EXPECT_FLOAT_EQ(scaled->s, 1.0f);
    EXPECT_FLOAT_EQ(scaled->v, 1.0f);
}

TEST_F(ColorConversionTest, TheNameTableHasItsCountsAndTheNearestNameIsTheEarliestRow)
{
    std::set<std::string> names;
    std::set<std::tuple<int, int, int>> triples;
    for (const auto& row : kNamedColorRows)
    {
        names.insert(row.name);
        triples.insert({row.r, row.g, row.b});
        EXPECT_LE(row.r, 100);
    }
    EXPECT_EQ(names.size(), 1166u);
    // There are 1166 names but only 1026 distinct triples, so at least 140 rows repeat the values
    // of another. Such ties are why the search needs a fixed winner, the earliest row.
    EXPECT_EQ(triples.size(), 1026u);
    EXPECT_EQ(ColorConversion::NamedColors()->Count(), 1166);
    EXPECT_EQ(ColorConversion::NearestColorName(Color{0, 0, 0, 1})->ToUTF8(), kNamedColorRows[74].name);
    EXPECT_EQ(ColorConversion::NearestColorName(Color{1, 0, 0, 1})->ToUTF8(), kNamedColorRows[866].name);
    EXPECT_EQ(ColorConversion::NearestColorName(Color{0.69f, 0.75f, 0.10f, 1})->ToUTF8(), kNamedColorRows[0].name);
    // A distance computed from NaN compares false with any number, so no row is ever nearer and
    // the fallback text comes back.
    EXPECT_EQ(ColorConversion::NearestColorName(Color{std::nanf(""), 0, 0, 1})->ToUTF8(), ColorConversion::kNoNameText);
}
} // namespace
} // namespace mesh_test::color_conversion
