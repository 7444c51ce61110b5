// The maximal-rectangles packer: where each rule places a rectangle, turned sizes, the best-first
// placement of a list, and the atlas of textures with its sizes, padding and pixels.

#include "Game/Utilities/Atlas/TexturePacker.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::FreeRectChoice;
using Game::TexturePacker;
using SR::Ref;

std::string Show(const ME::Rect& r)
{
    auto n = [](float v) {
        std::string t = std::to_string(v);
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.')
            t.pop_back();
        return t;
    };
    return "(" + n(r.m_XMin) + "," + n(r.m_YMin) + "," + n(r.m_Width) + "," + n(r.m_Height) + ")";
}

std::string Show(const Ref<TexturePacker::RectList>& list)
{
    std::string out;
    for (const ME::Rect& r : *list)
        out += Show(r);
    return out;
}

class TexturePackerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // A w x h texture of one colour.
    static Ref<ME::Texture2D> Filled(int32_t w, int32_t h, ME::Color colour)
    {
        Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(w, h, ME::TextureFormat::ARGB32, false));
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                texture->SetPixel(x, y, colour);
        texture->Apply();
        return texture;
    }

    static Ref<TexturePacker::TextureArray> Textures(std::initializer_list<Ref<ME::Texture2D>> textures)
    {
        Ref<TexturePacker::TextureArray> array = TexturePacker::TextureArray::New(int32_t(textures.size()));
        int32_t i = 0;
        for (const Ref<ME::Texture2D>& texture : textures)
            (*array)[i++] = texture;
        return array;
    }
};

TEST_F(TexturePackerTest, EachRulePicksItsFreeRectangle)
{
    // After a 4 x 4 in the corner of a 10 x 10 bin, a 6 x 4 may go right of it or above it.
    struct Case
    {
        FreeRectChoice method;
        const char* placed;
    };
    const Case cases[] = {
        {FreeRectChoice::BestShortSideFit, "(4,0,6,4)"}, {FreeRectChoice::BestLongSideFit, "(0,4,6,4)"},
        {FreeRectChoice::BestAreaFit, "(4,0,6,4)"},      {FreeRectChoice::BottomLeftRule, "(4,0,6,4)"},
        {FreeRectChoice::ContactPointRule, "(4,0,6,4)"},
    };
    for (const Case& c : cases)
    {
        Ref<TexturePacker> packer = SR::New<TexturePacker>(10, 10, false);
        EXPECT_EQ(Show(packer->Insert(4, 4, c.method)), "(0,0,4,4)");
        EXPECT_EQ(Show(packer->Insert(6, 4, c.method)), c.placed) << int(c.method);
        EXPECT_EQ(packer->usedRectangles->Count(), 2);
    }

    // Bottom-left: as low as possible, then as far left.
    Ref<TexturePacker> packer = SR::New<TexturePacker>(10, 10, false);
    std::string placed;
    for (int i = 0; i < 3; ++i)
        placed += Show(packer->Insert(4, 4, FreeRectChoice::BottomLeftRule));
    EXPECT_EQ(placed, "(0,0,4,4)(4,0,4,4)(0,4,4,4)");
    EXPECT_EQ(Show(packer->freeRectangles), "(8,0,2,10)(0,8,10,2)(4,4,6,6)");

    // What fits nowhere leaves the bin as it was.
    const std::string freeBefore = Show(packer->freeRectangles);
    EXPECT_EQ(packer->Insert(11, 1, FreeRectChoice::BestAreaFit).m_Height, 0.0f);
    EXPECT_EQ(packer->Insert(7, 7, FreeRectChoice::ContactPointRule).m_Height, 0.0f);
    EXPECT_EQ(Show(packer->freeRectangles), freeBefore);
    EXPECT_EQ(packer->usedRectangles->Count(), 3);
}

TEST_F(TexturePackerTest, RotationsTryEverySizeTurnedToo)
{
    Ref<TexturePacker> upright = SR::New<TexturePacker>(4, 2, false);
    EXPECT_EQ(upright->Insert(2, 4, FreeRectChoice::BestShortSideFit).m_Height, 0.0f);
    Ref<TexturePacker> turning = SR::New<TexturePacker>(4, 2, true);
    EXPECT_EQ(Show(turning->Insert(2, 4, FreeRectChoice::BestShortSideFit)), "(0,0,4,2)");
    EXPECT_EQ(turning->Occupancy(), 1.0f);
    EXPECT_EQ(turning->freeRectangles->Count(), 0);
}

TEST_F(TexturePackerTest, InsertAllPlacesTheBestFirstAndStopsWhenNothingFits)
{
    Ref<TexturePacker> packer = SR::New<TexturePacker>(8, 8, false);
    Ref<TexturePacker::RectList> sizes = TexturePacker::RectList::New();
    sizes->Add(ME::RectCtor(0, 0, 2, 2));
    sizes->Add(ME::RectCtor(0, 0, 8, 4));
    sizes->Add(ME::RectCtor(0, 0, 9, 1));
    Ref<TexturePacker::RectList> placed = TexturePacker::RectList::New();
    placed->Add(ME::RectCtor(1, 1, 1, 1));
    packer->InsertAll(sizes, placed, FreeRectChoice::BestAreaFit);
    EXPECT_EQ(Show(placed), "(0,0,8,4)(0,4,2,2)");
    EXPECT_EQ(Show(sizes), "(0,0,9,1)");
    EXPECT_FLOAT_EQ(packer->Occupancy(), 36.0f / 64.0f);

    // The contact rule's larger contact wins there too.
    Ref<TexturePacker> contact = SR::New<TexturePacker>(10, 10, false);
    contact->Insert(4, 4, FreeRectChoice::ContactPointRule);
    Ref<TexturePacker::RectList> more = TexturePacker::RectList::New();
    more->Add(ME::RectCtor(0, 0, 6, 4));
    more->Add(ME::RectCtor(0, 0, 4, 6));
    contact->InsertAll(more, placed, FreeRectChoice::ContactPointRule);
    EXPECT_EQ(Show(placed), "(4,0,6,4)(0,4,4,6)");
}

TEST_F(TexturePackerTest, TexturesPackIntoTheSmallestAtlasThatHoldsThem)
{
    const ME::Color red{1, 0, 0, 1};
    const ME::Color blue{0, 0, 1, 1};
    const ME::Color clear{0, 0, 0, 0};
    struct Case
    {
        std::vector<std::pair<int32_t, int32_t>> sizes; // 0 x 0 for a null entry
        int32_t padding;
        int32_t maxSize;
        const char* atlasSize;
        const char* rects;
    };
    const Case cases[] = {
        {{{4, 4}}, 0, 64, "4x4", "(0,0,1,1)"},
        // 17 pixels start at 8 x 4.
        {{{4, 4}, {1, 1}}, 0, 64, "8x4", "(0,0,0.5,1)(0.5,0,0.125,0.25)"},
        // The padded sizes do not fit a 4 x 4 atlas: the texture goes in unpadded.
        {{{4, 4}}, 2, 64, "4x4", "(0,0,1,1)"},
        {{{2, 2}}, 1, 64, "4x4", "(0,0,0.5,0.5)"},
        {{{2, 2}, {0, 0}, {2, 2}}, 0, 64, "4x4", "(0,0,0.5,0.5)(0,0,0,0)(0,0.5,0.5,0.5)"},
        {{{5, 5}, {5, 5}}, 0, 16, "16x8", "(0,0,0.3125,0.625)(0.3125,0,0.3125,0.625)"},
    };
    for (const Case& c : cases)
    {
        Ref<TexturePacker::TextureArray> textures = TexturePacker::TextureArray::New(int32_t(c.sizes.size()));
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            if (c.sizes[i].first > 0)
                (*textures)[int32_t(i)] = Filled(c.sizes[i].first, c.sizes[i].second, i % 2 ? blue : red);
        }
        Ref<ME::Texture2D> atlas(SR::New<ME::Texture2D>(2, 2, ME::TextureFormat::ARGB32, false));
        Ref<TexturePacker::RectArray> rects = TexturePacker::PackTextures(atlas, textures, c.padding, c.maxSize);
        ASSERT_FALSE(rects.IsNull()) << c.rects;
        std::string shown;
        for (const ME::Rect& r : *rects)
            shown += Show(r);
        EXPECT_EQ(shown, c.rects);
        EXPECT_EQ(std::to_string(atlas->get_width()) + "x" + std::to_string(atlas->get_height()), c.atlasSize);
    }

    // The pixels: each texture at its place, the rest and the padding transparent black. The red
    // 2 x 2 takes 3 x 3 with its padding; the blue 1 x 1 fits only padded on the right, above it.
    Ref<ME::Texture2D> atlas(SR::New<ME::Texture2D>(2, 2, ME::TextureFormat::ARGB32, false));
    TexturePacker::PackTextures(atlas, Textures({Filled(2, 2, red), Filled(1, 1, blue)}), 1, 64);
    struct Pixel
    {
        int32_t x, y;
        ME::Color expected;
    };
    const Pixel pixels[] = {{0, 0, red},  {1, 1, red},   {2, 0, clear}, {0, 2, clear},
                            {0, 3, blue}, {1, 3, clear}, {3, 0, clear}};
    ASSERT_EQ(atlas->get_width(), 4);
    for (const Pixel& p : pixels)
    {
        const ME::Color got = atlas->GetPixel(p.x, p.y);
        EXPECT_EQ(got.r, p.expected.r) << p.x << "," << p.y;
        EXPECT_EQ(got.b, p.expected.b) << p.x << "," << p.y;
        EXPECT_EQ(got.a, p.expected.a) << p.x << "," << p.y;
    }
}

TEST_F(TexturePackerTest, TexturesNeedingAnAtlasOverTheLimitLeaveItUntouched)
{
    Ref<ME::Texture2D> atlas(SR::New<ME::Texture2D>(2, 2, ME::TextureFormat::ARGB32, false));
    // 9 x 9 needs 16 x 8 at least; 5 x 5 twice restarts until both sides pass 4.
    EXPECT_TRUE(TexturePacker::PackTextures(atlas, Textures({Filled(9, 9, ME::Color{1, 1, 1, 1})}), 0, 8).IsNull());
    EXPECT_TRUE(TexturePacker::PackTextures(
                    atlas, Textures({Filled(3, 3, ME::Color{1, 1, 1, 1}), Filled(3, 3, ME::Color{1, 1, 1, 1})}), 0, 4)
                    .IsNull());
    // The second 5 x 5 fits nowhere at 8 x 8, and any larger atlas has a side over the limit of 8.
    EXPECT_TRUE(TexturePacker::PackTextures(
                    atlas, Textures({Filled(5, 5, ME::Color{1, 1, 1, 1}), Filled(5, 5, ME::Color{1, 1, 1, 1})}), 0, 8)
                    .IsNull());
    EXPECT_EQ(atlas->get_width(), 2);
    EXPECT_EQ(atlas->get_height(), 2);
}
} // namespace
