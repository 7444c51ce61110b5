/*
 * Draws a sprite as a plain, sliced, tiled or partly filled mesh, and supplies its preferred size
 * and an alpha-based hit test. The setters store a value and mark the graphic dirty; the later
 * rebuild calls OnPopulateMesh, which picks one build method by type. Those methods start from the
 * pixel-adjusted rectangle, turn sprite pixels into canvas units through get_pixelsPerUnit and
 * append quads to the vertex helper. The radial fills cut scratch corner arrays before adding
 * them. The hit test goes the other way, from a point in the rectangle back to a texel of the
 * sprite.
 */
#include "ScriptAPI/UI/Image.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/GraphicTextures.h"

#include <cmath>

namespace MirelEngine::UI
{
namespace
{
namespace SR = Mirel::ScriptRuntime;

// What the image reads of a sprite, in one place.
Rect SpriteRect(const Ref<Sprite>& sprite)
{
    return sprite->get_rect();
}
// As used throughout, x, y, z and w are the left, bottom, right and top widths, in sprite pixels.
// They have to be divided by get_pixelsPerUnit before they are compared with the rectangle.
Vector4 SpriteBorder(const Ref<Sprite>& sprite)
{
    return sprite->get_border();
}
Vector4 OuterUV(const Ref<Sprite>& sprite)
{
    return Sprites::DataUtility::GetOuterUV(sprite);
}
Vector4 InnerUV(const Ref<Sprite>& sprite)
{
    return Sprites::DataUtility::GetInnerUV(sprite);
}
Vector4 Padding(const Ref<Sprite>& sprite)
{
    return Sprites::DataUtility::GetPadding(sprite);
}
Vector2 MinSize(const Ref<Sprite>& sprite)
{
    return Sprites::DataUtility::GetMinSize(sprite);
}

Vector4 Scaled(Vector4 v, float factor)
{
    return Vector4{v.x * factor, v.y * factor, v.z * factor, v.w * factor};
}

float AxisOf(const Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// lerp with its factor clamped to 0..1.
float Lerp(float a, float b, float t)
{
    return MathfLerp(a, b, t);
}
} // namespace

// The base class starts with the legacy mesh path switched on. The image builds its mesh into a
// VertexHelper, so it switches that path off.
Image::Image()
{
    set_useLegacyMeshGeneration(false);
}

void Image::MakeScratchArrays()
{
    // The four arrays are made together, so the first one stands for all. The build methods that
    // use them write all four corners before reading any, so nothing carries over from one build
    // to the next.
    if (!s_SliceVerts.IsNull())
        return;
    s_SliceVerts = Vector2Array::New(4);
    s_SliceUVs = Vector2Array::New(4);
    s_FillVerts = Vector3Array::New(4);
    s_FillUVs = Vector3Array::New(4);
}

// --- Properties ---

void Image::set_sprite(Ref<Sprite> value)
{
    if (m_Sprite == value)
        return;
    m_Sprite = value;
    // A new sprite can change the texture, the preferred size and the mesh, so everything is
    // marked. The setters below that only reshape the mesh mark the vertices alone.
    SetAllDirty();
}

Ref<Sprite> Image::get_overrideSprite()
{
    // The override wins while it is set; setting it to null brings the stored sprite back.
    // Drawing, layout and the main texture all ask here, so they agree on which sprite is shown.
    return m_OverrideSprite != nullptr ? m_OverrideSprite : m_Sprite;
}

void Image::set_overrideSprite(Ref<Sprite> value)
{
    if (m_OverrideSprite == value)
        return;
    m_OverrideSprite = value;
    SetAllDirty();
}

void Image::set_type(ImageType value)
{
    if (m_Type == value)
        return;
    m_Type = value;
    SetVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (m_PreserveAspect == value)
        return;
    m_PreserveAspect = value;
    SetVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (m_FillCenter == value)
        return;
    m_FillCenter = value;
    SetVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    if (m_FillMethod == value)
        return;
    m_FillMethod = value;
    SetVerticesDirty();
    // The new method may not have the old origin: 3 is valid for a radial fill, but a horizontal
    // one knows only 0 and 1. Marking the vertices only queues a rebuild, so that rebuild already
    // sees the 0.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamping comes before the comparison, so setting 1.5 on an image that is already at 1 marks
    // nothing.
    value = MathfClamp01(value);
    if (m_FillAmount == value)
        return;
    m_FillAmount = value;
    SetVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (m_FillClockwise == value)
        return;
    m_FillClockwise = value;
    SetVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    if (m_FillOrigin == value)
        return;
    m_FillOrigin = value;
    SetVerticesDirty();
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return false;
    const Vector4 b = SpriteBorder(sprite);
    // The sum of squares is above zero as soon as one side has a width, whatever its sign.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// Gives the sprite pixels that make one canvas unit; both sides default to 100 when their object
// is missing. A sprite of 200 on a canvas of 100 gives 2, so 64 sprite pixels cover 32 units.
float Image::get_pixelsPerUnit()
{
    float spritePixelsPerUnit = 100.0f;
    if (m_Sprite != nullptr)
        spritePixelsPerUnit = m_Sprite->get_pixelsPerUnit();
    float referencePixelsPerUnit = 100.0f;
    Ref<Canvas> canvas = get_canvas();
    if (canvas != nullptr)
        referencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

Ref<Texture> Image::get_mainTexture()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite != nullptr)
        return sprite->get_texture();
    return MaterialOrWhiteTexture(*this);
}

Ref<Sprite> Image::DrawableSprite()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return nullptr;
    const Rect size = SpriteRect(sprite);
    // Its rounded size divides the padding: a sprite less than half a pixel either way (or of no
    // finite size) has nothing to draw.
    const float width = MathfRound(size.RectGetWidth());
    const float height = MathfRound(size.RectGetHeight());
    if (!(width != 0.0f && height != 0.0f && std::isfinite(width) && std::isfinite(height)))
        return nullptr;
    return sprite;
}

// --- Serialization ---

void Image::ApplyAfterLoad()
{
    // Loaded values have not been through the setters, so their ranges are restored here. Linear
    // fills accept origins 0 and 1, radial fills 0 to 3; anything else becomes 0. An origin of 2
    // is reset for Horizontal but kept for Radial360.
    if (m_FillOrigin < 0)
        m_FillOrigin = 0;
    else if ((m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = MathfClamp01(m_FillAmount);
}

// --- Drawing ---

void Image::SetNativeSize()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return;
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect size = SpriteRect(sprite);
    Ref<RectTransform> rect = get_rectTransform();
    // With both anchors on one point the size delta is the size itself. With the anchors apart it
    // would be added to the distance between them, and the result would not be the sprite's size.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{size.RectGetWidth() / pixelsPerUnit, size.RectGetHeight() / pixelsPerUnit});
    SetAllDirty();
}

void Image::OnPopulateMesh(Ref<VertexHelper> vh)
{
    // Without a drawable sprite the base class draws its plain quad. The build methods below
    // therefore start with a sprite whose rounded size is finite and not zero, which
    // ComputeDrawingRect needs for its divisions.
    if (DrawableSprite() == nullptr)
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type)
    {
    case ImageType::Simple:
        BuildSimpleMesh(vh, m_PreserveAspect);
        break;
    case ImageType::Sliced:
        BuildSlicedMesh(vh);
        break;
    case ImageType::Tiled:
        BuildTiledMesh(vh);
        break;
    case ImageType::Filled:
        BuildFilledMesh(vh, m_PreserveAspect);
        break;
    }
}

// Returns left, bottom, right and top of the area the sprite's visible part covers, with the
// transparent padding left out. The padding is first turned into fractions of the sprite, so it
// stretches with the rectangle. A sprite 100 wide with padding 10 left and 20 right gives 0.1 and
// 0.8; in a rectangle from 0 to 200 the quad runs from 20 to 160.
Vector4 Image::ComputeDrawingRect(bool preserveAspect)
{
    Ref<Sprite> sprite = get_overrideSprite();
    Vector4 padding{};
    Vector2 size{};
    if (sprite != nullptr)
    {
        padding = Padding(sprite);
        const Rect spriteRect = SpriteRect(sprite);
        size = Vector2{spriteRect.RectGetWidth(), spriteRect.RectGetHeight()};
    }
    Rect r = GetPixelAdjustedRect();
    const float w = MathfRound(size.x);
    const float h = MathfRound(size.y);
    const Vector4 f{padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h};

    if (preserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.RectGetWidth() / r.RectGetHeight();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The side that is too long is shortened, and the freed space is shared out by the pivot
        // so that the pivot point stays put. A 200 by 100 sprite in a 100 by 100 rectangle has
        // ratio 2 against 1: the height becomes 50, and with a pivot of 0.5 the bottom moves up by
        // 25.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.RectGetHeight();
            r.RectSetHeight(r.RectGetWidth() * (1.0f / spriteRatio));
            r.RectSetY(r.RectGetY() + (oldHeight - r.RectGetHeight()) * pivot.y);
        }
        else
        {
            const float oldWidth = r.RectGetWidth();
            r.RectSetWidth(r.RectGetHeight() * spriteRatio);
            r.RectSetX(r.RectGetX() + (oldWidth - r.RectGetWidth()) * pivot.x);
        }
    }
    return Vector4{r.RectGetX() + r.RectGetWidth() * f.x, r.RectGetY() + r.RectGetHeight() * f.y,
                   r.RectGetX() + r.RectGetWidth() * f.z, r.RectGetY() + r.RectGetHeight() * f.w};
}

void Image::BuildSimpleMesh(Ref<VertexHelper> vh, bool preserveAspect)
{
    const Vector4 v = ComputeDrawingRect(preserveAspect);
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = sprite != nullptr ? OuterUV(sprite) : Vector4{};
    const Color32 colour = ColorToColor32(m_Color);
    vh->Clear();
    // The corners run lower left, upper left, upper right, lower right, the same order as in the
    // quad helpers and the fill arrays. The two triangles share the diagonal from 0 to 2.
    vh->AddVert(Vector3{v.x, v.y, 0.0f}, colour, Vector2{outer.x, outer.y});
    vh->AddVert(Vector3{v.x, v.w, 0.0f}, colour, Vector2{outer.x, outer.w});
    vh->AddVert(Vector3{v.z, v.w, 0.0f}, colour, Vector2{outer.z, outer.w});
    vh->AddVert(Vector3{v.z, v.y, 0.0f}, colour, Vector2{outer.z, outer.y});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Image::BuildSlicedMesh(Ref<VertexHelper> vh)
{
    // Without borders there is nothing to keep unstretched, and one quad gives the picture. The
    // aspect setting is not applied to sliced images, hence the false.
    if (!get_hasBorder())
    {
        BuildSimpleMesh(vh, false);
        return;
    }
    MakeScratchArrays();
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = OuterUV(sprite);
    const Vector4 inner = InnerUV(sprite);
    const float pixelsPerUnit = get_pixelsPerUnit();
    Rect r = GetPixelAdjustedRect();
    const Vector4 border = FitBordersToRect(Scaled(SpriteBorder(sprite), 1.0f / pixelsPerUnit), r);
    const Vector4 padding = Scaled(Padding(sprite), 1.0f / pixelsPerUnit);

    Vector2Array& verts = *s_SliceVerts;
    Vector2Array& uvs = *s_SliceUVs;
    verts[0] = Vector2{padding.x, padding.y};
    verts[3] = Vector2{r.RectGetWidth() - padding.z, r.RectGetHeight() - padding.w};
    verts[1] = Vector2{border.x, border.y};
    verts[2] = Vector2{r.RectGetWidth() - border.z, r.RectGetHeight() - border.w};
    for (int32_t i = 0; i < 4; ++i)
        verts[i] = Vector2{verts[i].x + r.RectGetX(), verts[i].y + r.RectGetY()};
    uvs[0] = Vector2{outer.x, outer.y};
    uvs[1] = Vector2{inner.x, inner.y};
    uvs[2] = Vector2{inner.z, inner.w};
    uvs[3] = Vector2{outer.z, outer.w};

    const Color32 colour = ColorToColor32(m_Color);
    vh->Clear();
    // Each pass takes the cell between neighbouring lines, with the texture lines of the same
    // indices. Corner cells keep their size, edge cells stretch along one axis and the middle cell
    // along both.
    for (int32_t x = 0; x < 3; ++x)
    {
        const int32_t x2 = x + 1;
        for (int32_t y = 0; y < 3; ++y)
        {
            // Cell 1, 1 is the middle one; leaving it out draws only the frame.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            const int32_t y2 = y + 1;
            AddQuadFromCorners(vh, Vector2{verts[x].x, verts[y].y}, Vector2{verts[x2].x, verts[y2].y}, colour,
                               Vector2{uvs[x].x, uvs[y].y}, Vector2{uvs[x2].x, uvs[y2].y});
        }
    }
}

void Image::BuildTiledMesh(Ref<VertexHelper> vh)
{
    Ref<Sprite> sprite = get_overrideSprite();
    Vector4 outer{};
    Vector4 inner{};
    Vector4 border{};
    Vector2 size{100.0f, 100.0f};
    if (sprite != nullptr)
    {
        outer = OuterUV(sprite);
        inner = InnerUV(sprite);
        border = SpriteBorder(sprite);
        const Rect spriteRect = SpriteRect(sprite);
        size = Vector2{spriteRect.RectGetWidth(), spriteRect.RectGetHeight()};
    }
    const Rect r = GetPixelAdjustedRect();
    const float pixelsPerUnit = get_pixelsPerUnit();
    // The tile is the sprite without its borders, so this has to be worked out from the sprite's
    // own borders, before the next statement replaces them with the fitted ones. A sprite 64 wide
    // with borders of 8 gives tiles of 48 at one pixel per unit.
    float tileWidth = (size.x - border.x - border.z) / pixelsPerUnit;
    float tileHeight = (size.y - border.y - border.w) / pixelsPerUnit;
    border = FitBordersToRect(Scaled(border, 1.0f / pixelsPerUnit), r);

    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    const float xMin = border.x;
    const float xMax = r.RectGetWidth() - border.z;
    const float yMin = border.y;
    const float yMax = r.RectGetHeight() - border.w;
    vh->Clear();

    // A tile of no width (or, from borders wider than the sprite, a negative one) spans the whole
    // inner area: stepping by it would never reach the far side.
    if (!(tileWidth > 0.0f))
        tileWidth = xMax - xMin;
    // If the inner area has no extent either, the tile size stays at or below zero, but then the
    // loops end before their first step.
    if (!(tileHeight > 0.0f))
        tileHeight = yMax - yMin;

    const Color32 colour = ColorToColor32(m_Color);
    const Vector2 origin = r.RectGetPosition();
    bool full = false;
    // Every tile goes through here: past the vertex limit nothing more is added, and the first
    // time for this image that is logged.
    auto addTile = [&](Vector2 posMin, Vector2 posMax, Vector2 tileUVMin, Vector2 tileUVMax) {
        // The flag outlives the call: it stops the loops below, and the edges and corners that
        // come after a centre that used up the room return here at once.
        if (full)
            return false;
        if (vh->get_currentVertCount() + 4 >= kVertexLimit)
        {
            full = true;
            if (!m_TileLimitLogged)
            {
                m_TileLimitLogged = true;
                Debug::DebugLogWarningWithContext(
                    System::String::New("The tiled image needs more tiles than a UI mesh can hold; the tiles past "
                                        "the limit are left out."),
                    this);
            }
            return false;
        }
        AddQuadFromCorners(vh, Vector2{posMin.x + origin.x, posMin.y + origin.y},
                           Vector2{posMax.x + origin.x, posMax.y + origin.y}, colour, tileUVMin, tileUVMax);
        return true;
    };
    // The far texture coordinate of a tile cut at the edge.
    auto clipped = [](float low, float high, float start, float limit, float& tileEnd) {
        // The tile's end is changed through the reference, so the caller gets a cut position and
        // the matching texture coordinate together. A tile from 90 to 140 with a limit of 100
        // keeps a fifth: its end becomes 100 and, for coordinates 0 to 1, the result is 0.2. The
        // last tile is thus cut off, not squeezed.
        if (tileEnd > limit)
        {
            const float clippedUV = low + (high - low) * (limit - start) / (tileEnd - start);
            tileEnd = limit;
            return clippedUV;
        }
        return high;
    };

    if (m_FillCenter)
    {
        // The start moves on by the full tile size, not by the cut end, so only the last row and
        // column are shortened. The coordinate v holds for a whole row and is worked out once.
        for (float y1 = yMin; y1 < yMax && !full; y1 += tileHeight)
        {
            float y2 = y1 + tileHeight;
            const float v = clipped(uvMin.y, uvMax.y, y1, yMax, y2);
            for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
            {
                float x2 = x1 + tileWidth;
                const float u = clipped(uvMin.x, uvMax.x, x1, xMax, x2);
                if (!addTile(Vector2{x1, y1}, Vector2{x2, y2}, uvMin, Vector2{u, v}))
                    break;
            }
        }
    }

    // Without borders the edges and corners would be quads of no size.
    if (!get_hasBorder())
        return;

    // The left and right edges repeat upwards in step with the centre's rows, each as wide as its
    // border. The next loop does the same for the bottom and top along the columns.
    for (float y1 = yMin; y1 < yMax && !full; y1 += tileHeight)
    {
        float y2 = y1 + tileHeight;
        const float v = clipped(uvMin.y, uvMax.y, y1, yMax, y2);
        addTile(Vector2{0.0f, y1}, Vector2{xMin, y2}, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, v});
        addTile(Vector2{xMax, y1}, Vector2{r.RectGetWidth(), y2}, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, v});
    }
    for (float x1 = xMin; x1 < xMax && !full; x1 += tileWidth)
    {
        float x2 = x1 + tileWidth;
        const float u = clipped(uvMin.x, uvMax.x, x1, xMax, x2);
        addTile(Vector2{x1, 0.0f}, Vector2{x2, yMin}, Vector2{uvMin.x, outer.y}, Vector2{u, uvMin.y});
        addTile(Vector2{x1, yMax}, Vector2{x2, r.RectGetHeight()}, Vector2{uvMin.x, uvMax.y}, Vector2{u, outer.w});
    }
    // The four corners are drawn once each and not repeated; their texture areas lie between the
    // outer and the inner coordinates.
    addTile(Vector2{0.0f, 0.0f}, Vector2{xMin, yMin}, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
    addTile(Vector2{xMax, 0.0f}, Vector2{r.RectGetWidth(), yMin}, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
    addTile(Vector2{0.0f, yMax}, Vector2{xMin, r.RectGetHeight()}, Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
    addTile(Vector2{xMax, yMax}, Vector2{r.RectGetWidth(), r.RectGetHeight()}, Vector2{uvMax.x, uvMax.y},
            Vector2{outer.z, outer.w});
}

void Image::BuildFilledMesh(Ref<VertexHelper> vh, bool preserveAspect)
{
    // Clearing comes before the test, so a fill under 0.001 leaves an empty mesh and not what the
    // builder held before.
    vh->Clear();
    if (m_FillAmount < 0.001f)
        return;
    MakeScratchArrays();
    Vector4 v = ComputeDrawingRect(preserveAspect);
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = sprite != nullptr ? OuterUV(sprite) : Vector4{};
    float tx0 = outer.x;
    float ty0 = outer.y;
    float tx1 = outer.z;
    float ty1 = outer.w;

    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        if (m_FillMethod == FillMethod::Horizontal)
        {
            const float fill = (tx1 - tx0) * m_FillAmount;
            // Origin 1 keeps the right end, otherwise the left end stays. Position and texture are
            // cut by the same share, so the picture is uncovered, not squeezed. For an area from 0
            // to 200 with a fill of 0.25 and texture 0 to 1, origin 1 gives 150 to 200 with
            // texture 0.75 to 1; origin 0 gives 0 to 50 with 0 to 0.25.
            if (m_FillOrigin == 1)
            {
                v.x = v.z - (v.z - v.x) * m_FillAmount;
                tx0 = tx1 - fill;
            }
            else
            {
                v.z = v.x + (v.z - v.x) * m_FillAmount;
                tx1 = tx0 + fill;
            }
        }
        else
        {
            const float fill = (ty1 - ty0) * m_FillAmount;
            // The same cut along the height: origin 1 keeps the top end, otherwise the bottom
            // stays.
            if (m_FillOrigin == 1)
            {
                v.y = v.w - (v.w - v.y) * m_FillAmount;
                ty0 = ty1 - fill;
            }
            else
            {
                v.w = v.y + (v.w - v.y) * m_FillAmount;
                ty1 = ty0 + fill;
            }
        }
    }

    // These references name the scratch arrays themselves, so what setPart writes through them is
    // what CutRadial cuts and AddQuadFromArrays reads.
    Vector3Array& verts = *s_FillVerts;
    Vector3Array& uvs = *s_FillUVs;
    verts[0] = Vector3{v.x, v.y, 0.0f};
    verts[1] = Vector3{v.x, v.w, 0.0f};
    verts[2] = Vector3{v.z, v.w, 0.0f};
    verts[3] = Vector3{v.z, v.y, 0.0f};
    uvs[0] = Vector3{tx0, ty0, 0.0f};
    uvs[1] = Vector3{tx0, ty1, 0.0f};
    uvs[2] = Vector3{tx1, ty1, 0.0f};
    uvs[3] = Vector3{tx1, ty0, 0.0f};

    const Color32 colour = ColorToColor32(m_Color);
    // A complete fill needs no cutting, and the linear methods have already moved their edge, so
    // one quad is enough.
    if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        AddQuadFromArrays(vh, s_FillVerts, colour, s_FillUVs);
        return;
    }

    // One part of the drawing rectangle, as fractions of it, into the scratch corners.
    auto setPart = [&](float fx0, float fx1, float fy0, float fy1) {
        // All x and y values are written again on each call. That is needed because CutRadial
        // moves corners in place, and the next part must start from a whole rectangle.
        verts[0].x = verts[1].x = Lerp(v.x, v.z, fx0);
        verts[2].x = verts[3].x = Lerp(v.x, v.z, fx1);
        verts[0].y = verts[3].y = Lerp(v.y, v.w, fy0);
        verts[1].y = verts[2].y = Lerp(v.y, v.w, fy1);
        uvs[0].x = uvs[1].x = Lerp(tx0, tx1, fx0);
        uvs[2].x = uvs[3].x = Lerp(tx0, tx1, fx1);
        uvs[0].y = uvs[3].y = Lerp(ty0, ty1, fy0);
        uvs[1].y = uvs[2].y = Lerp(ty0, ty1, fy1);
    };

    switch (m_FillMethod)
    {
    case FillMethod::Radial90:
        // The whole area turns about one of its own corners: 0 is lower left, 1 upper left, 2
        // upper right and 3 lower right.
        if (CutRadial(s_FillVerts, s_FillUVs, m_FillAmount, m_FillClockwise, m_FillOrigin))
            AddQuadFromArrays(vh, s_FillVerts, colour, s_FillUVs);
        break;
    case FillMethod::Radial180:
        for (int32_t side = 0; side < 2; ++side)
        {
            // The area is halved across the edge the fill turns about. Origins 0 and 2, the bottom
            // and top, give a left and a right half; origins 1 and 3, the left and right, give an
            // upper and a lower one. For origins 2 and 3 the halves swap, so that side 0 still
            // comes first when filling clockwise.
            const int32_t even = m_FillOrigin > 1 ? 1 : 0;
            if (m_FillOrigin == 0 || m_FillOrigin == 2)
            {
                if (side == even)
                    setPart(0.0f, 0.5f, 0.0f, 1.0f);
                else
                    setPart(0.5f, 1.0f, 0.0f, 1.0f);
            }
            else
            {
                if (side == even)
                    setPart(0.0f, 1.0f, 0.5f, 1.0f);
                else
                    setPart(0.0f, 1.0f, 0.0f, 0.5f);
            }
            // Each half covers 0.5 of the amount. At 0.75 clockwise, side 0 gets 1.5, clamped to
            // 1, and side 1 gets 0.5; counterclockwise the two change places.
            const float value = m_FillClockwise ? m_FillAmount * 2.0f - float(side)
                                                : m_FillAmount * 2.0f - float(1 - side);
            // The corner works out as the one both halves share at the middle of the origin's
            // edge. For origin 0, side 0 is the left half with corner 3, its lower right, and side
            // 1 is the right half with corner 0, its lower left.
            if (CutRadial(s_FillVerts, s_FillUVs, MathfClamp01(value), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                AddQuadFromArrays(vh, s_FillVerts, colour, s_FillUVs);
        }
        break;
    case FillMethod::Radial360:
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            // The quarters follow the corner numbers: lower left, upper left, upper right, lower
            // right.
            const float fx0 = corner < 2 ? 0.0f : 0.5f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
            setPart(fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
            // The origin shifts which quarter fills first. At 0.6 clockwise from origin 0 the
            // amount is 2.4: quarters 0 and 1 are full, quarter 2 gets 0.4, and quarter 3 falls
            // below zero and is dropped.
            const int32_t k = (corner + m_FillOrigin) % 4;
            const float value = m_FillClockwise ? m_FillAmount * 4.0f - float(k) : m_FillAmount * 4.0f - float(3 - k);
            // The opposite corner of each quarter is the one at the centre of the whole area,
            // about which the fill turns.
            if (CutRadial(s_FillVerts, s_FillUVs, MathfClamp01(value), m_FillClockwise, (corner + 2) % 4))
                AddQuadFromArrays(vh, s_FillVerts, colour, s_FillUVs);
        }
        break;
    default:
        break;
    }
}

void Image::AddQuadFromCorners(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                               Vector2 uvMax)
{
    // Triangle indices count from the start of the whole mesh, so each quad adds the number of
    // vertices already there.
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert(Vector3{posMin.x, posMin.y, 0.0f}, color, Vector2{uvMin.x, uvMin.y});
    vh->AddVert(Vector3{posMin.x, posMax.y, 0.0f}, color, Vector2{uvMin.x, uvMax.y});
    vh->AddVert(Vector3{posMax.x, posMax.y, 0.0f}, color, Vector2{uvMax.x, uvMax.y});
    vh->AddVert(Vector3{posMax.x, posMin.y, 0.0f}, color, Vector2{uvMax.x, uvMin.y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

void Image::AddQuadFromArrays(Ref<VertexHelper> vh, Ref<Vector3Array> positions, Color32 color, Ref<Vector3Array> uvs)
{
    const int32_t start = vh->get_currentVertCount();
    // After a radial cut two of the corners can coincide; one of the triangles then has no area
    // and only the other shows.
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVert((*positions)[i], color, Vector2{(*uvs)[i].x, (*uvs)[i].y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Shrinks two opposite borders by one factor when they do not fit together, so they meet without
// overlapping and keep their proportion. Borders of 30 and 10 in a width of 20 become 15 and 5.
// The test for zero keeps a negative width without borders from dividing by zero.
Vector4 Image::FitBordersToRect(Vector4 border, Rect rect)
{
    const float horizontal = border.x + border.z;
    if (horizontal != 0.0f && rect.RectGetWidth() < horizontal)
    {
        const float factor = rect.RectGetWidth() / horizontal;
        border.x *= factor;
        border.z *= factor;
    }
    const float vertical = border.y + border.w;
    if (vertical != 0.0f && rect.RectGetHeight() < vertical)
    {
        const float factor = rect.RectGetHeight() / vertical;
        border.y *= factor;
        border.w *= factor;
    }
    return border;
}

// Cuts one rectangle to the part a quarter-turn sweep about the given corner has covered. Returns
// false when nothing is left to draw, and the caller then adds no quad. The corner must be 0 to 3,
// as CutCorner uses it as an index.
bool Image::CutRadial(Ref<Vector3Array> positions, Ref<Vector3Array> uvs, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Going round the rectangle, the edge on which a sweep in a given direction begins is in turn
    // vertical and horizontal. Flipping the flag at odd corners keeps the direction the same for
    // all four.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = MathfClamp01(fill);
    // The angle is measured from the horizontal edge. An inverted sweep starts at the vertical
    // edge, so a fill of 0.25 has its ray at 0.75 of the quarter turn.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    // Positions and texture coordinates get the same cut in fractions of their own rectangles, so
    // the picture stays in place while it is uncovered.
    CutCorner(positions, cos, sin, invert, corner);
    CutCorner(uvs, cos, sin, invert, corner);
    return true;
}

// Moves the corners so that the quad ends at the ray from corner i0. Dividing the larger of cos
// and sin into the smaller gives the point where the ray leaves the rectangle, as fractions of its
// sides. From corner 0, not inverted, at 0.25 the values are about 0.92 and 0.38: the ray leaves
// the right side at 0.41 of the height, and corners i1 and i2 both end up there.
void Image::CutCorner(Ref<Vector3Array> corners, float cos, float sin, bool invert, int32_t corner)
{
    Vector3Array& c = *corners;
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // At an odd corner the next corner, i1, lies along the horizontal edge; at an even one it lies
    // along the vertical edge. The two branches are the same cut with i1 and i3 exchanged.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                c[i1].x = Lerp(c[i0].x, c[i2].x, cos);
                c[i2].x = c[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                c[i2].y = Lerp(c[i0].y, c[i2].y, sin);
                c[i3].y = c[i2].y;
            }
        }
        else
        {
            // At equal values the ray runs through the opposite corner, so that corner stays where
            // it is.
            cos = 1.0f;
            sin = 1.0f;
        }
        if (!invert)
            c[i3].x = Lerp(c[i0].x, c[i2].x, cos);
        else
            c[i1].y = Lerp(c[i0].y, c[i2].y, sin);
    }
    else
    {
        if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                c[i1].y = Lerp(c[i0].y, c[i2].y, sin);
                c[i2].y = c[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                c[i2].x = Lerp(c[i0].x, c[i2].x, cos);
                c[i3].x = c[i2].x;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        // This last move works on the other axis than the one the branches above may have changed,
        // so the coordinates it reads are still the uncut ones.
        if (invert)
            c[i3].y = Lerp(c[i0].y, c[i2].y, sin);
        else
            c[i1].x = Lerp(c[i0].x, c[i2].x, cos);
    }
}

// --- Layout input ---

float Image::PreferredSize(int32_t axis)
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return 0.0f;
    // Sliced and tiled images can stretch or repeat their middle, so they ask only for the
    // sprite's minimum size; the other types ask for its full size.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return AxisOf(MinSize(sprite), axis) / get_pixelsPerUnit();
    return AxisOf(SpriteRect(sprite).RectGetSize(), axis) / get_pixelsPerUnit();
}

float Image::get_preferredWidth()
{
    return PreferredSize(0);
}

float Image::get_preferredHeight()
{
    return PreferredSize(1);
}

// --- Alpha hit test ---

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    // A threshold of 1 or more turns the alpha test off: the whole rectangle counts as hit and no
    // texel is read.
    if (m_AlphaHitThreshold >= 1.0f)
        return true;
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return true;

    Vector2 local{};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local);
    const Rect r = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is relative to the pivot; this makes it relative to the lower left corner.
    // With a width of 100 and a pivot of 0.5, -50 to 50 becomes 0 to 100.
    local.x += pivot.x * r.RectGetWidth();
    local.y += pivot.y * r.RectGetHeight();
    local = MapToSpriteSpace(local, r);

    const Rect t = sprite->get_textureRect();
    Ref<Texture2D> texture = sprite->get_texture();
    // The sprite may be only a part of its texture, so the point is placed inside that part first
    // and then divided by the texture's size. A part starting at 64 and 32 wide, with the point at
    // 16, gives 80, which is 0.3125 of a 256 wide texture. Lerp keeps points outside within the
    // part.
    const float u = Lerp(t.RectGetX(), t.RectGetXMax(), local.x / t.RectGetWidth()) / float(texture->get_width());
    const float v = Lerp(t.RectGetY(), t.RectGetYMax(), local.y / t.RectGetHeight()) / float(texture->get_height());
    // Only the read of the texel is forgiven: a texture whose pixels cannot be read counts as a hit.
    try
    {
        return texture->GetPixelBilinear(u, v).a >= m_AlphaHitThreshold;
    }
    catch (const SR::ManagedException& raised)
    {
        MirelException* engineException = raised.As<MirelException>();
        // Exceptions that are not the engine's own go on to the caller.
        if (engineException == nullptr)
            throw;
        Debug::DebugLogErrorWithContext(
            System::String::Concat(System::String::New("The image's alpha hit test cannot read its texture ("),
                                   engineException->get_Message(),
                                   System::String::New("); the point counts as a hit.")),
            this);
        return true;
    }
}

// Undoes what the mesh did to the sprite. Simple and filled images scale evenly; for the others
// each axis is handled by the zone the point falls in.
Vector2 Image::MapToSpriteSpace(Vector2 local, Rect rect)
{
    const Rect spriteRect = SpriteRect(m_Sprite);
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
        return Vector2{local.x * spriteRect.RectGetWidth() / rect.RectGetWidth(),
                       local.y * spriteRect.RectGetHeight() / rect.RectGetHeight()};

    const Vector4 border = SpriteBorder(m_Sprite);
    // The borders are fitted as in the build methods, so the zones tested here match the ones
    // drawn.
    const Vector4 adjusted = FitBordersToRect(Scaled(border, 1.0f / get_pixelsPerUnit()), rect);
    const Vector2 rectSize = rect.RectGetSize();
    const Vector2 spriteSize = spriteRect.RectGetSize();
    float result[2] = {local.x, local.y};
    for (int32_t i = 0; i < 2; ++i)
    {
        const float low = i == 0 ? border.x : border.y;
        const float high = i == 0 ? border.z : border.w;
        const float adjustedLow = i == 0 ? adjusted.x : adjusted.y;
        const float adjustedHigh = i == 0 ? adjusted.z : adjusted.w;
        const float size = AxisOf(rectSize, i);
        const float spriteAxis = AxisOf(spriteSize, i);
        float& value = result[i];
        // With a sprite 30 wide, borders of 10, a rectangle of 100 and one pixel per unit, a point
        // at 5 lies in the near border and stays 5. One at 95 lies in the far border and is moved
        // by 70 to 25, keeping its distance from the far end.
        if (value <= adjustedLow)
            continue;
        if (size - value <= adjustedHigh)
        {
            value -= size - spriteAxis;
            continue;
        }
        if (m_Type == ImageType::Sliced)
        {
            // The middle was stretched, so its share is carried over: with those numbers, 50 is
            // halfway between 10 and 90 and becomes 15.
            const float t = MathfInverseLerp(adjustedLow, size - adjustedHigh, value);
            value = Lerp(low, spriteAxis - high, t);
        }
        else
        {
            // The middle was repeated, so the point is brought back into the first tile: 37 is 27
            // past the border, 7 into a tile of 10, and becomes 17.
            value = MathfRepeat(value - adjustedLow, spriteAxis - low - high) + low;
        }
    }
    return Vector2{result[0], result[1]};
}

} // namespace MirelEngine::UI
