/*
 * Loads sprites, checks their meshes, computes their texture coordinates and answers questions
 * about their bounds, padding and borders. Vertices and indices sit in a reference-counted block
 * that others may hold, so writers go through GetWritableSharedData, which copies the block when
 * it is shared. After a read the indices are checked, and InitializeAfterLoad then asks UpdateUVs
 * for the coordinates, which the current stored form leaves out. The uvDirty flag stays set until
 * a texture with a size is there, and a texture reload sets it again on all sprites.
 * InitializeClass and CleanupClass connect and disconnect the hooks for this.
 */
#include "Runtime/Sprites/Sprite.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/SpriteRendererQuery.h"

#include <cmath>
#include <cstdio>

namespace
{
// Gives null for a null reference, an id with no object and an object that is not a Texture2D, so
// callers need only one test. The exact class is compared first, and the walk up the base classes
// is needed only when that fails.
Texture2D* ResolveTexture(PPtr<Texture2D> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    if (object == nullptr ||
        (object->GetClassID() != Texture2D::kClassID && !IsDerivedFrom(*object, Texture2D::kClassID)))
        return nullptr;
    return static_cast<Texture2D*>(object);
}

// Guards the divisions below against zero, infinity and NaN. Negative sizes pass, so callers must
// cope with a reversed range.
bool IsUsableSize(float size)
{
    return std::isfinite(size) && size != 0.0f;
}

// Null until SetSpriteOfRendererFunction is called; until then each query answers that there is no
// sprite.
SpriteOfRendererFunction s_SpriteOfRenderer = nullptr;

// The rect transform's question about a sprite renderer, answered from its sprite.
class SpriteRendererQuery final : public ISpriteRendererQuery
{
public:
    bool GetSprite(const Component& spriteRenderer, SpriteRendererSprite& out) override
    {
        // On false the result is left untouched, so the caller must not read it.
        const Sprite* sprite = s_SpriteOfRenderer != nullptr ? s_SpriteOfRenderer(spriteRenderer) : nullptr;
        if (sprite == nullptr)
            return false;
        out.rectWidth = sprite->GetRect().width;
        out.rectHeight = sprite->GetRect().height;
        out.pixelsPerUnit = sprite->GetPixelsToUnits();
        const AABB bounds = sprite->GetBounds();
        out.boundsCenter = bounds.m_Center;
        out.boundsExtent = bounds.m_Extent;
        return true;
    }
};

SpriteRendererQuery s_Query;
} // namespace

template <class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    // Version 2 stores the position only; UpdateUVs works the texture coordinate out from it after
    // loading.
    transfer.SetVersion(2);
    StoredVector3f<kStoredFloatRunMetaFlag> storedPos{&pos};
    transfer.Transfer(storedPos, "pos");
    // The first form also stored the texture coordinate.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (transfer.IsVersionAtMost(1))
        {
            StoredVector2f<kStoredFloatRunMetaFlag> storedUV{&uv};
            transfer.Transfer(storedUV, "uv");
        }
    }
}

SharedSpriteRenderData::SharedSpriteRenderData(MemoryLabel label)
    : ThreadSharedObject(label), vertices(label), indices(label)
{
}

// The copy is a separate object with its own reference count, and the caller owns the reference it
// starts with.
SharedSpriteRenderData* SharedSpriteRenderData::Clone() const
{
    const MemoryLabel label = GetMemoryLabel();
    SharedSpriteRenderData* copy = MIREL_NEW(SharedSpriteRenderData, label, label);
    copy->vertices = vertices;
    copy->indices = indices;
    return copy;
}

SpriteRenderData::SpriteRenderData(MemoryLabel label) : shared(MIREL_NEW(SharedSpriteRenderData, label, label))
{
}

SpriteRenderData::~SpriteRenderData()
{
    if (shared != nullptr)
        shared->Release();
}

void SpriteRenderData::UnshareData()
{
    // A count of 1 means that this sprite is the only holder and may write in place. Otherwise the
    // copy is made first, and only then is the reference to the old block given up.
    if (shared->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = shared->Clone();
    shared->Release();
    shared = copy;
}

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // Reading fills the vectors in place, which would change the mesh under anyone who got the
        // block from AcquireSharedData.
        if constexpr (TransferFunction::IsReading())
            UnshareData();
        transfer.Transfer(shared->vertices, "vertices");
        transfer.Transfer(shared->indices, "indices");
        // An odd number of 16-bit indices leaves the stream off a four-byte boundary: three take 6
        // bytes. The order and alignment here are the stored layout, so changing them makes
        // existing data unreadable.
        transfer.Align();
        StoredRectf storedTextureRect{&textureRect};
        transfer.Transfer(storedTextureRect, "textureRect");
        StoredVector2f<kStoredFloatRunMetaFlag> storedOffset{&textureRectOffset};
        transfer.Transfer(storedOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        StoredVector4f<kStoredFloatRunMetaFlag> storedUVTransform{&uvTransform};
        transfer.Transfer(storedUVTransform, "uvTransform");
    }
}

Sprite::Sprite(MemoryLabel label) : NamedObject(label), m_RD(kMemSprites)
{
}

Sprite::~Sprite() = default;

void Sprite::InitializeClass()
{
    SetSpriteRendererQuery(&s_Query);
    // Coordinates are divided by the texture's size, so reloaded textures can make them stale.
    Texture::SetTexturesReloadedFunction(&Sprite::MarkAllSpritesDirty);
}

void Sprite::CleanupClass()
{
    Texture::SetTexturesReloadedFunction(nullptr);
    // Another query may have been installed since, and that one is left in place.
    if (GetSpriteRendererQuery() == &s_Query)
        SetSpriteRendererQuery(nullptr);
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the two texture references.
        transfer.Transfer(m_RD, "m_RD");
        return;
    }
    else
    {
        StoredRectf storedRect{&m_Rect};
        transfer.Transfer(storedRect, "m_Rect");
        StoredVector2f<kStoredFloatRunMetaFlag> storedOffset{&m_Offset};
        transfer.Transfer(storedOffset, "m_Offset");
        StoredVector4f<kStoredFloatRunMetaFlag> storedBorder{&m_Border};
        transfer.Transfer(storedBorder, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        transfer.Align();
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();
        // Runs once m_RD is complete, because the check compares the indices with the vertex
        // count.
        if constexpr (TransferFunction::IsReading())
            ValidateAfterRead();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Sprite)

void Sprite::ValidateAfterRead()
{
    const SharedSpriteRenderData& data = *m_RD.shared;
    const size_t vertexCount = data.vertices.size();
    bool broken = false;
    for (uint16_t index : data.indices)
    {
        // With 4 vertices the indices 0 to 3 are good and 4 is broken. One bad index is enough to
        // give up the whole mesh.
        if (index >= vertexCount)
        {
            broken = true;
            break;
        }
    }
    if (!broken)
        return;
    char message[256];
    std::snprintf(message, sizeof(message),
                  "The sprite '%s' has indices past its %zu vertices: it is drawn without a mesh.", GetName(),
                  vertexCount);
    LogMessage(message, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
    // This may replace the shared block, so from here on only the new reference is used. Both
    // vectors are cleared together, which keeps the rule that no index points past the vertices.
    SharedSpriteRenderData& writable = GetWritableSharedData();
    writable.vertices.clear();
    writable.indices.clear();
}

// Turns the offset from the centre of the texture rect into a fraction of its size. A width of 64
// with an offset of 16 gives (32 + 16) / 64 = 0.75. An axis whose size cannot be divided by keeps
// 0.5.
Vector2f Sprite::GetPivot() const
{
    const Rectf& tr = m_RD.textureRect;
    Vector2f pivot(0.5f, 0.5f);
    if (IsUsableSize(tr.width))
        pivot.x = (tr.width * 0.5f + m_Offset.x) / tr.width;
    if (IsUsableSize(tr.height))
        pivot.y = (tr.height * 0.5f + m_Offset.y) / tr.height;
    return pivot;
}

void Sprite::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Not forced, so clean coordinates are kept. If the texture does not resolve yet, the flag
    // stays set and a later call can do the work.
    UpdateUVs(GetPivot(), false);
}

// Writes each vertex's coordinate from its position: uvTransform holds scale and offset for x,
// then for y, and leads to texture pixels, which are divided by the data size. With scale 100,
// offset 32 and a texture 64 wide, x = 0.16 gives pixel 48 and u = 0.75. The pivot matters only
// for the mirrored rotations.
void Sprite::UpdateUVs(const Vector2f& pivot, bool force)
{
    if (!m_RD.uvDirty && !force)
        return;
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int32_t dataWidth = texture->GetDataWidth();
    const int32_t dataHeight = texture->GetDataHeight();
    // A texture without data would divide by zero: the UVs stay as they are, still dirty.
    if (dataWidth <= 0 || dataHeight <= 0)
        return;
    const uint32_t rotation = m_RD.GetPackingRotation();
    // Taken only after the early returns, so a call that changes nothing does not copy a shared
    // mesh.
    SharedSpriteRenderData& data = GetWritableSharedData();
    const float w = float(dataWidth);
    const float h = float(dataHeight);
    const float sx = m_RD.uvTransform.x;
    const float ox = m_RD.uvTransform.y;
    const float sy = m_RD.uvTransform.z;
    const float oy = m_RD.uvTransform.w;
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& tro = m_RD.textureRectOffset;
    // The right edge of the sprite's area in texture pixels; mirrorY is the top edge. With no rect
    // offset, both widths 32, ox 16 and pivot 0.5 it is 32 + 16 - 16 = 32.
    const float mirrorX = tro.x + tr.width + ox - m_Rect.width * pivot.x;
    const float mirrorY = tro.y + tr.height + oy - m_Rect.height * pivot.y;
    // The sum of the left and right edges in u, so that subtracting a coordinate from it mirrors
    // it inside the area. For edges 0 and 32 in a texture 64 wide it is 0.5: u = 0 becomes 0.5 and
    // 0.5 becomes 0.
    const float mirroredU = (mirrorX - tr.width) / w + mirrorX / w;
    const float mirroredV = (mirrorY - tr.height) / h + mirrorY / h;
    // A rotation value above this one leaves the coordinates alone, yet the flag below is still
    // cleared.
    if (rotation <= SpriteRenderData::kRotationSwapAxes)
    {
        for (SpriteVertex& vertex : data.vertices)
        {
            const float x = vertex.pos.x;
            const float y = vertex.pos.y;
            const float px = x * sx + ox;
            const float py = y * sy + oy;
            switch (rotation)
            {
            case SpriteRenderData::kRotationNone:
                vertex.uv = Vector2f(px / w, py / h);
                break;
            case SpriteRenderData::kRotationFlipHorizontal:
                vertex.uv = Vector2f(mirroredU - px / w, py / h);
                break;
            case SpriteRenderData::kRotationFlipVertical:
                vertex.uv = Vector2f(px / w, mirroredV - py / h);
                break;
            case SpriteRenderData::kRotationFlipBoth:
                vertex.uv = Vector2f(mirroredU - px / w, mirroredV - py / h);
                break;
            default:
                // The axes trade places before scaling: y leads to u and x to v. With scales of
                // 100 and no offsets, (0.1, 0.2) reads pixel (20, 10).
                vertex.uv = Vector2f((y * sx + ox) / w, (x * sy + oy) / h);
                break;
            }
        }
    }
    m_RD.uvDirty = false;
}

// The rect in world units, placed around the pivot. A 100 by 50 rect at 100 pixels per unit with
// m_Offset (50, 0) runs from -1 to 0 in x and from -0.25 to 0.25 in y. The offset parameter is
// added before the flips, so it is mirrored with the rest.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float ppu = m_PixelsToUnits;
    if (!IsUsableSize(ppu))
        return AABB::Zero;
    const float w = m_Rect.width / ppu;
    const float h = m_Rect.height / ppu;
    const float dx = m_Offset.x / ppu;
    const float dy = m_Offset.y / ppu;
    float left = -w * 0.5f - dx + offset.x;
    float right = w * 0.5f - dx + offset.x;
    float bottom = -h * 0.5f - dy + offset.y;
    float top = h * 0.5f - dy + offset.y;
    if (flipX)
    {
        // Mirroring about zero negates and swaps the edges: -1 to 0 becomes 0 to 1. The old left
        // is kept because the next line overwrites it.
        const float oldLeft = left;
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldBottom = bottom;
        bottom = -top;
        top = -oldBottom;
    }
    // A negative size or pixels-per-unit value puts the edges in reverse order; sorting them keeps
    // the extents from going negative.
    const float minX = std::fmin(left, right);
    const float maxX = std::fmax(left, right);
    const float minY = std::fmin(bottom, top);
    const float maxY = std::fmax(bottom, top);
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.1f));
}

void Sprite::MarkAllSpritesDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    // Only sets flags; the coordinates are computed when UpdateUVs next runs for each sprite.
    Object::FindObjectsOfType(kClassID, sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.uvDirty = true;
}

Texture2D* Sprite::GetTexture() const
{
    return ResolveTexture(m_RD.texture);
}

Texture2D* Sprite::GetAlphaTexture() const
{
    return ResolveTexture(m_RD.alphaTexture);
}

SharedSpriteRenderData& Sprite::GetWritableSharedData()
{
    // Do not keep the returned reference: once someone else acquires the block, the next call here
    // moves the sprite to a copy and the old reference no longer reaches its mesh.
    m_RD.UnshareData();
    return *m_RD.shared;
}

SharedSpriteRenderData* Sprite::AcquireSharedData() const
{
    // The caller owns this reference and must release it. While it is held, the sprite's writes go
    // to a copy, so the caller's mesh does not change.
    m_RD.shared->AddRef();
    return m_RD.shared;
}

void SetSpriteOfRendererFunction(SpriteOfRendererFunction function)
{
    s_SpriteOfRenderer = function;
}

namespace SpriteDataUtility
{
// The empty margins in pixels, in the order left, bottom, right, top. A rect 64 wide holding a
// texture rect 50 wide at offset 4 has 4 on the left and 64 - 54 = 10 on the right.
Vector4f GetPadding(const Sprite& sprite)
{
    const Rectf& rect = sprite.GetRect();
    const Rectf& tr = sprite.GetTextureRect();
    const Vector2f& tro = sprite.GetTextureRectOffset();
    return Vector4f(tro.x, tro.y, rect.width - (tro.x + tr.width), rect.height - (tro.y + tr.height));
}

Vector4f GetOuterUV(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float invW = 1.0f / float(texture->GetDataWidth());
    const float invH = 1.0f / float(texture->GetDataHeight());
    const Rectf& tr = sprite.GetTextureRect();
    // Left, bottom, right, top. A texture rect at 32 and 64 wide in a texture 128 wide gives u
    // from 0.25 to 0.75.
    return Vector4f(tr.x * invW, tr.y * invH, (tr.x + tr.width) * invW, (tr.y + tr.height) * invH);
}

Vector4f GetInnerUV(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float w = float(texture->GetDataWidth());
    const float h = float(texture->GetDataHeight());
    const Rectf& tr = sprite.GetTextureRect();
    const Vector2f& tro = sprite.GetTextureRectOffset();
    const Vector4f& b = sprite.GetBorder();
    const Vector4f padding = GetPadding(sprite);
    // Borders are measured from the full rect, so the margin already trimmed off is subtracted
    // from each. With the texture rect at 32 and 50 wide, a left border of 10 over a margin of 4
    // starts at pixel 38, and a right border of 12 over a margin of 10 ends at 80.
    return Vector4f((tr.x + b.x - tro.x) / w, (tr.y + b.y - tro.y) / h, (tr.x + tr.width - (b.z - padding.z)) / w,
                    (tr.y + tr.height - (b.w - padding.w)) / h);
}

Vector2f GetMinSize(const Sprite& sprite)
{
    const Vector4f& b = sprite.GetBorder();
    // The opposite borders added together, in pixels and not in world units: left plus right, then
    // bottom plus top.
    return Vector2f(b.x + b.z, b.y + b.w);
}
} // namespace SpriteDataUtility
