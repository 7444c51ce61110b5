#include "ScriptAPI/UI/RawImage.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include <gtest/gtest.h>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::RawImage;
using ME::UI::VertexHelper;

using RawImageTest = UIGraphicTest;

// The shown part of the texture in whole texels, halves to even; the upper anchor moves onto the
// lower one.
TEST_F(RawImageTest, SetNativeSizeSizesTheRectToTheShownTexels)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    struct Case
    {
        int32_t width, height;
        ME::Rect uv;
        float x, y;
    };
    const Case cases[] = {
        {256, 128, ME::RectCtor(0, 0, 0.5f, 1), 128, 128},
        {5, 3, ME::RectCtor(0.25f, 0, 0.5f, 0.5f), 2, 2},
        {256, 128, ME::RectCtor(0, 0, 0.3f, 2), 77, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        Ref<RawImage> image = MakeGraphic<RawImage>("Raw", canvas, 10, 10);
        Ref<ME::RectTransform> rect = image->get_rectTransform();
        rect->set_anchorMin(ME::Vector2{0.2f, 0.3f});
        rect->set_anchorMax(ME::Vector2{0.8f, 0.9f});
        image->set_texture(MakeTexture(c.width, c.height));
        image->set_uvRect(c.uv);
        Pass();
        image->SetNativeSize();
        EXPECT_EQ(rect->get_sizeDelta().x, c.x);
        EXPECT_EQ(rect->get_sizeDelta().y, c.y);
        EXPECT_EQ(rect->get_anchorMax().x, 0.2f);
        EXPECT_EQ(rect->get_anchorMax().y, 0.3f);
    }
}

// One quad over the rect whose texture coordinates run from (x, y) to (x + width, y + height), so
// a negative width mirrors; the colour is the graphic's.
TEST_F(RawImageTest, TheQuadShowsTheUVRectangle)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RawImage> image = MakeGraphic<RawImage>("Raw", canvas, 100, 50);
    image->set_texture(MakeTexture(4, 4));
    image->set_uvRect(ME::RectCtor(1, 0, -1, 2));
    image->set_color(ME::Color{1, 0.5f, 0, 1});
    Ref<VertexHelper> vh = SR::New<VertexHelper>();
    image->OnPopulateMesh(vh);
    ASSERT_EQ(vh->get_currentVertCount(), 4);
    ASSERT_EQ(vh->get_currentIndexCount(), 6);
    const float expected[4][4] = {{-50, -25, 1, 0}, {-50, 25, 1, 2}, {50, 25, 0, 2}, {50, -25, 0, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        ME::UIVertex v{};
        vh->PopulateUIVertex(v, i);
        EXPECT_EQ(v.position.x, expected[i][0]) << i;
        EXPECT_EQ(v.position.y, expected[i][1]) << i;
        EXPECT_EQ(v.uv0.x, expected[i][2]) << i;
        EXPECT_EQ(v.uv0.y, expected[i][3]) << i;
        EXPECT_EQ(v.color.g, 127) << "truncated, not rounded";
    }
    vh->Dispose();
}

// An equal texture or rectangle marks nothing; a different texture marks mesh and material, a
// different rectangle the mesh alone.
TEST_F(RawImageTest, OnlyChangedValuesMarkTheGraphic)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RawImage> image = MakeGraphic<RawImage>("Raw", canvas, 100, 50);
    Ref<ME::Texture2D> texture = MakeTexture(2, 2);
    image->set_texture(texture);
    Pass();
    image->set_texture(texture);
    image->set_uvRect(ME::RectCtor(0, 0, 1, 1));
    EXPECT_FALSE(image->m_VertsDirty);
    EXPECT_FALSE(image->m_MaterialDirty);
    image->set_uvRect(ME::RectCtor(0, 0, 1, 0.5f));
    EXPECT_TRUE(image->m_VertsDirty);
    EXPECT_FALSE(image->m_MaterialDirty);
    Pass();
    image->set_texture(MakeTexture(2, 2));
    EXPECT_TRUE(image->m_VertsDirty);
    EXPECT_TRUE(image->m_MaterialDirty);
    EXPECT_EQ(image->get_mainTexture(), image->get_texture());
}

} // namespace
} // namespace ui_graphic_test
