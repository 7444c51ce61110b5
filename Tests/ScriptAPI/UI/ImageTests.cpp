#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::FillMethod;
using ME::UI::Graphic;
using ME::UI::Image;
using ME::UI::ImageType;
using ME::UI::VertexHelper;

struct Bounds
{
    float xMin, yMin, xMax, yMax;
};

// The builder an image fills, as a rebuild hands it over; kept on the stack, where the collector
// sees it.
struct Mesh
{
    Mesh() : vh(SR::New<VertexHelper>()) {}
    ~Mesh() { vh->Dispose(); }
    int32_t Build(const Ref<Image>& image)
    {
        image->OnPopulateMesh(vh);
        return vh->get_currentVertCount();
    }
    ME::UIVertex Vertex(int32_t i)
    {
        ME::UIVertex v{};
        vh->PopulateUIVertex(v, i);
        return v;
    }
    Bounds VertexBounds()
    {
        Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            const ME::Vector3 p = Vertex(i).position;
            b = Bounds{std::min(b.xMin, p.x), std::min(b.yMin, p.y), std::max(b.xMax, p.x), std::max(b.yMax, p.y)};
        }
        return b;
    }

    Ref<VertexHelper> vh;
};

class ImageTest : public UIGraphicTest
{
protected:
    // A sprite over the whole texture rectangle of its texture, in texels.
    Ref<ME::Sprite> MakeSprite(const Ref<ME::Texture2D>& texture, Rectf rect, Vector4f border = Vector4f(0, 0, 0, 0),
                               float pixelsPerUnit = 100.0f)
    {
        auto* sprite = static_cast<::Sprite*>(ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(sprite->GetInstanceID());
        sprite->SetRect(rect);
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(pixelsPerUnit);
        SpriteRenderData& data = sprite->GetRenderDataForEditing();
        if (!texture.IsNull())
            data.texture = PPtr<::Texture2D>(ScriptingObjectGetInstanceId(texture.GetObject()));
        data.textureRect = rect;
        return Ref<ME::Sprite>::FromObject(ObjectToScriptingObject(sprite));
    }
    Ref<ME::Sprite> MakeSprite(float width, float height, Vector4f border = Vector4f(0, 0, 0, 0))
    {
        return MakeSprite(MakeTexture(int32_t(std::max(width, 1.0f)), int32_t(std::max(height, 1.0f))),
                          Rectf(0, 0, width, height), border);
    }
    Ref<Image> MakeImage(const Ref<ME::Canvas>& canvas, float width, float height, const Ref<ME::Sprite>& sprite,
                         ImageType type)
    {
        Ref<Image> image = MakeGraphic<Image>("Image", canvas, width, height);
        image->set_sprite(sprite);
        image->set_type(type);
        return image;
    }
};

void ExpectBounds(const Bounds& actual, const Bounds& expected)
{
    EXPECT_NEAR(actual.xMin, expected.xMin, 1e-3f);
    EXPECT_NEAR(actual.yMin, expected.yMin, 1e-3f);
    EXPECT_NEAR(actual.xMax, expected.xMax, 1e-3f);
    EXPECT_NEAR(actual.yMax, expected.yMax, 1e-3f);
}

// A 100 x 100 image centred on the canvas (-50 ... 50 both ways). A quarter turn of Radial360 is
// one quad over the quarter the sweep starts in; a fill below 0.001 draws nothing; half of
// Radial180 from the bottom is the left half; a full Radial90 is the whole quad uncut.
TEST_F(ImageTest, FilledMeshesCutTheQuadByMethodOriginAndAmount)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    struct Case
    {
        FillMethod method;
        float amount;
        int32_t origin;
        bool clockwise;
        int32_t vertices;
        Bounds bounds;
    };
    const Case cases[] = {
        {FillMethod::Radial360, 0.25f, 0, true, 4, {-50, -50, 0, 0}},
        {FillMethod::Radial360, 0.25f, 1, true, 4, {0, -50, 50, 0}},
        {FillMethod::Radial360, 0.25f, 2, true, 4, {0, 0, 50, 50}},
        {FillMethod::Radial360, 0.25f, 3, true, 4, {-50, 0, 0, 50}},
        {FillMethod::Radial360, 0.0005f, 0, true, 0, {}},
        {FillMethod::Radial360, 0.75f, 0, true, 12, {-50, -50, 50, 50}},
        {FillMethod::Radial180, 0.5f, 0, true, 4, {-50, -50, 0, 50}},
        {FillMethod::Radial90, 1.0f, 0, true, 4, {-50, -50, 50, 50}},
        {FillMethod::Horizontal, 0.25f, 1, true, 4, {25, -50, 50, 50}},
        {FillMethod::Vertical, 0.5f, 0, true, 4, {-50, -50, 50, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int32_t(c.method)) + " " + std::to_string(c.amount) + " " +
                     std::to_string(c.origin));
        Ref<Image> image = MakeImage(canvas, 100, 100, MakeSprite(4, 4), ImageType::Filled);
        image->set_fillMethod(c.method);
        image->set_fillAmount(c.amount);
        image->set_fillOrigin(c.origin);
        image->set_fillClockwise(c.clockwise);
        ASSERT_EQ(mesh.Build(image), c.vertices);
        if (c.vertices > 0)
            ExpectBounds(mesh.VertexBounds(), c.bounds);
    }
}

// The cut moves texture coordinates with the positions: half of a quarter turn about the
// bottom-left corner folds the top-left corner onto the diagonal, leaving the lower triangle.
TEST_F(ImageTest, CutRadialCutsPositionsAndTextureCoordinatesAlike)
{
    using Array = Image::Vector3Array;
    Ref<Array> positions = Array::New(4);
    Ref<Array> uvs = Array::New(4);
    const ME::Vector3 quad[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        (*positions)[i] = ME::Vector3{quad[i].x * 10, quad[i].y * 10, 0};
        (*uvs)[i] = quad[i];
    }
    ASSERT_TRUE(Image::CutRadial(positions, uvs, 0.5f, false, 0));
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR((*positions)[i].x, (*uvs)[i].x * 10, 1e-4f) << i;
        EXPECT_NEAR((*positions)[i].y, (*uvs)[i].y * 10, 1e-4f) << i;
    }
    EXPECT_NEAR((*uvs)[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR((*uvs)[1].x, 1.0f, 1e-5f) << "the top-left corner moves onto the diagonal";
    EXPECT_FALSE(Image::CutRadial(positions, uvs, 0.0009f, false, 0));
}

// Nine slices from the border, column by column; without the centre eight quads; a rect smaller
// than its borders scales them down; no border at all is one plain quad.
TEST_F(ImageTest, SlicedMeshesFollowTheBorder)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    struct Case
    {
        float width;
        bool fillCenter;
        Vector4f border;
        int32_t vertices;
        float firstColumnRight;
    };
    const Case cases[] = {
        {100, true, Vector4f(10, 10, 10, 10), 36, -40},
        {100, false, Vector4f(10, 10, 10, 10), 32, -40},
        // Width 10 against borders 10 + 30: both shrink by 10 / 40.
        {10, true, Vector4f(10, 10, 30, 10), 36, -2.5f},
        {100, true, Vector4f(0, 0, 0, 0), 4, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        Ref<Image> image = MakeImage(canvas, c.width, 100, MakeSprite(64, 64, c.border), ImageType::Sliced);
        image->set_fillCenter(c.fillCenter);
        ASSERT_EQ(mesh.Build(image), c.vertices);
        EXPECT_EQ(mesh.vh->get_currentIndexCount(), c.vertices / 4 * 6);
        EXPECT_NEAR(mesh.Vertex(2).position.x, c.firstColumnRight, 1e-4f);
    }
}

// Tiles step across the inner area and the last one is cut at the edge, with its texture
// coordinate cut in proportion; without centre and border nothing is drawn.
TEST_F(ImageTest, TiledMeshesCutTheLastTileAtTheEdge)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<Image> image = MakeImage(canvas, 25, 10, MakeSprite(10, 10), ImageType::Tiled);
    ASSERT_EQ(mesh.Build(image), 12);
    EXPECT_NEAR(mesh.VertexBounds().xMax, 12.5f, 1e-4f);
    EXPECT_NEAR(mesh.Vertex(10).uv0.x, 0.5f, 1e-5f) << "half of the last tile shows";
    EXPECT_NEAR(mesh.Vertex(6).uv0.x, 1.0f, 1e-5f);

    image->set_fillCenter(false);
    EXPECT_EQ(mesh.Build(image), 0);
}

// With a border the edges are tiled along the sides and the corners follow, last the top-right
// one. A border wider than the sprite leaves a tile of negative size, which spans the inner area
// once instead of stepping away from it for ever; in a rect narrower than the borders the inner
// area has no width at all.
TEST_F(ImageTest, TiledBordersRunAlongTheEdgesAndEndInTheCorners)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    struct Case
    {
        float width;
        Vector4f border;
        int32_t quads;
    };
    const Case cases[] = {
        // 30 x 30 with a 6 x 6 tile: 5 x 5 centre tiles, 5 on each side, 4 corners.
        {30, Vector4f(2, 2, 2, 2), 25 + 20 + 4},
        {30, Vector4f(6, 6, 6, 6), 1 + 4 + 4},
        {10, Vector4f(6, 6, 6, 6), 0 + 2 + 0 + 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quads);
        Ref<Image> image = MakeImage(canvas, c.width, 30, MakeSprite(10, 10, c.border), ImageType::Tiled);
        ASSERT_EQ(mesh.Build(image), c.quads * 4);
        const int32_t last = c.quads * 4 - 4;
        EXPECT_NEAR(mesh.Vertex(last + 2).position.x, c.width / 2, 1e-4f);
        EXPECT_NEAR(mesh.Vertex(last + 2).position.y, 15.0f, 1e-4f);
        EXPECT_NEAR(mesh.Vertex(last + 2).uv0.x, 1.0f, 1e-5f);
        EXPECT_NEAR(mesh.Vertex(last).uv0.y, 1.0f - c.border.w / 10, 1e-5f);
    }
}

// A one-pixel tile over 4,000 x 4,000 stops below the vertex count a UI mesh may have and says so
// once for the image, however often it is rebuilt.
TEST_F(ImageTest, TiledStopsAtTheVertexLimitAndLogsOncePerImage)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<Image> image = MakeImage(canvas, 4000, 4000, MakeSprite(1, 1), ImageType::Tiled);
    const int32_t vertices = mesh.Build(image);
    EXPECT_LT(vertices, Image::kVertexLimit);
    EXPECT_GT(vertices, Image::kVertexLimit - 8);
    mesh.Build(image);
    EXPECT_EQ(LogCount("more tiles than a UI mesh can hold"), 1);
    Pass();
    EXPECT_EQ(Graphic::get_workerMesh()->get_vertexCount(), vertices) << "the mesh is accepted";
    EXPECT_EQ(LogCount("fewer than 65000"), 0);

    Ref<Image> other = MakeImage(canvas, 4000, 4000, MakeSprite(1, 1), ImageType::Tiled);
    mesh.Build(other);
    EXPECT_EQ(LogCount("more tiles than a UI mesh can hold"), 2);
}

// A sprite of no size draws the graphic's default quad, not one of non-finite corners; so does no
// sprite at all.
TEST_F(ImageTest, ASpriteOfNoSizeDrawsTheDefaultQuad)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    for (const ImageType type : {ImageType::Simple, ImageType::Sliced, ImageType::Tiled, ImageType::Filled})
    {
        for (const float height : {0.0f, 0.4f})
        {
            SCOPED_TRACE(int32_t(type));
            Ref<Image> image = MakeImage(canvas, 100, 50, MakeSprite(8, height, Vector4f(2, 0, 2, 0)), type);
            image->set_preserveAspect(true);
            ASSERT_EQ(mesh.Build(image), 4);
            ExpectBounds(mesh.VertexBounds(), {-50, -25, 50, 25});
            EXPECT_EQ(mesh.Vertex(2).uv0.x, 1.0f);
        }
    }
    Ref<Image> none = MakeImage(canvas, 100, 50, nullptr, ImageType::Tiled);
    ASSERT_EQ(mesh.Build(none), 4);
    ExpectBounds(mesh.VertexBounds(), {-50, -25, 50, 25});
}

// Keeping the sprite's proportions narrows the drawing rectangle about the pivot; the sprite's transparent
// padding is left out.
TEST_F(ImageTest, SimpleMeshesKeepTheProportionsAndLeaveThePaddingOut)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<Image> image = MakeImage(canvas, 100, 50, MakeSprite(10, 10), ImageType::Simple);
    image->set_preserveAspect(true);
    ASSERT_EQ(mesh.Build(image), 4);
    ExpectBounds(mesh.VertexBounds(), {-25, -25, 25, 25});

    image->get_rectTransform()->set_pivot(ME::Vector2{0, 0.5f});
    mesh.Build(image);
    ExpectBounds(mesh.VertexBounds(), {0, -25, 50, 25});
}

// Sizes in canvas units: the assigned sprite's pixels per unit over the canvas's reference.
TEST_F(ImageTest, NativeAndPreferredSizesUseTheSpritesPixelsPerUnit)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<ME::Texture2D> texture = MakeTexture(64, 32);
    Ref<Image> image = MakeImage(canvas, 10, 10, MakeSprite(texture, Rectf(0, 0, 64, 32), Vector4f(4, 2, 6, 8), 200),
                                 ImageType::Simple);
    EXPECT_EQ(image->get_pixelsPerUnit(), 2.0f);
    EXPECT_EQ(image->get_preferredWidth(), 32.0f);
    EXPECT_EQ(image->get_preferredHeight(), 16.0f);
    image->set_type(ImageType::Sliced);
    EXPECT_EQ(image->get_preferredWidth(), 5.0f) << "the borders' sum";
    EXPECT_EQ(image->get_preferredHeight(), 5.0f);
    canvas->set_referencePixelsPerUnit(50);
    EXPECT_EQ(image->get_pixelsPerUnit(), 4.0f);

    image->SetNativeSize();
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().x, 16.0f);
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().y, 8.0f);

    Ref<Image> bare = MakeImage(canvas, 10, 10, nullptr, ImageType::Simple);
    EXPECT_EQ(bare->get_preferredWidth(), 0.0f);
    bare->SetNativeSize();
    EXPECT_EQ(bare->get_rectTransform()->get_sizeDelta().x, 10.0f) << "no sprite, no change";
}

// A new method puts the origin back to 0, the same method keeps it; loading brings the origin into
// the method's range and the amount into 0..1.
TEST_F(ImageTest, FillSettingsStayInRange)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<Image> image = MakeImage(canvas, 10, 10, nullptr, ImageType::Filled);
    image->set_fillOrigin(3);
    image->set_fillMethod(FillMethod::Radial360);
    EXPECT_EQ(image->get_fillOrigin(), 3);
    image->set_fillMethod(FillMethod::Radial90);
    EXPECT_EQ(image->get_fillOrigin(), 0);
    image->set_fillAmount(1.5f);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);

    struct Case
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t origin2;
        float amount2;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 2, 1.5f, 0, 1.0f},
        {FillMethod::Radial180, 3, -0.5f, 3, 0.0f},
        {FillMethod::Radial360, 4, 0.5f, 0, 0.5f},
        {FillMethod::Vertical, -1, 0.5f, 0, 0.5f},
    };
    for (const Case& c : cases)
    {
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, c.origin2) << int32_t(c.method);
        EXPECT_EQ(image->m_FillAmount, c.amount2) << int32_t(c.method);
    }
}

// A 2 x 2 clamped texture whose left column is transparent: below the threshold a point over it misses,
// over the right column it hits; the default threshold accepts every point unread; a texture
// without pixels is logged and counts as a hit.
TEST_F(ImageTest, TheAlphaHitTestReadsTheSpritesTexel)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Mesh mesh;
    Ref<ME::Texture2D> texture = MakeTexture(2, 2, {0xffffff00, 0xffffffff, 0xffffff00, 0xffffffff});
    texture->set_wrapMode(ME::TextureWrapMode::Clamp);
    Ref<Image> image = MakeImage(canvas, 100, 100, MakeSprite(texture, Rectf(0, 0, 2, 2)), ImageType::Simple);
    const ME::Vector3 centre = image->get_transform()->get_position();
    const ME::Vector2 left{centre.x - 40, centre.y};
    const ME::Vector2 right{centre.x + 40, centre.y};
    EXPECT_TRUE(image->IsRaycastLocationValid(left, nullptr)) << "threshold 1 turns the test off";
    image->set_alphaHitThreshold(0.5f);
    EXPECT_FALSE(image->IsRaycastLocationValid(left, nullptr));
    EXPECT_TRUE(image->IsRaycastLocationValid(right, nullptr));
    EXPECT_FALSE(image->Raycast(left, nullptr)) << "the graphic's raycast asks the image as a filter";
    EXPECT_TRUE(image->Raycast(right, nullptr));

    auto* bare = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(bare->GetInstanceID());
    image->set_overrideSprite(MakeSprite(Ref<ME::Texture2D>::FromObject(ObjectToScriptingObject(bare)), Rectf(0, 0, 2, 2)));
    EXPECT_TRUE(image->IsRaycastLocationValid(left, nullptr));
    EXPECT_EQ(LogCount("alpha hit test cannot read its texture"), 1);
}

} // namespace
} // namespace ui_graphic_test
