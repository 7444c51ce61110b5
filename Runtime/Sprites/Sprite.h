#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstddef>
#include <cstdint>

// The sprite asset, a 2D picture cut out of a texture, and its mesh shared with the draws in flight.

class Component;
class Texture2D;

// One vertex of a sprite's mesh: the stored position (sprite pixels scaled into the asset's units)
// and the texture coordinate computed after loading. 20 bytes, as the vertex writers read them.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr size_t kMinimumStoredSize = 12;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SpriteVertex) == 20);

// A sprite's mesh: vertices and a triangle list of 16-bit indices. Reference counted across
// threads: the sprite holds one reference and every draw in flight another (fill jobs on job
// threads read it), so the sprite never changes a block another holder references: it copies it
// first (Sprite::GetWritableSharedData). Readers never lock.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    explicit SharedSpriteRenderData(MemoryLabel label);

    // A copy of both arrays with one reference, under this block's label.
    SharedSpriteRenderData* Clone() const;

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
};

// The render data of a sprite, stored as "m_RD" ("SpriteRenderData"): the texture, where the
// picture lies in it, how it was packed, and the mesh (held in the shared block, which this record
// owns one reference of). Not copyable.
struct SpriteRenderData
{
    // Bits of settingsRaw.
    static constexpr uint32_t kPackedBit = 1u << 0;
    // Set: rectangle packing; clear: tight packing (the texture rectangle means nothing then).
    static constexpr uint32_t kPackingModeRectangleBit = 1u << 1;
    static constexpr uint32_t kPackingRotationShift = 2;
    static constexpr uint32_t kPackingRotationMask = 0xF;

    // Packing rotations (bits 2-5 of settingsRaw); above kRotationSwapAxes the UVs are left alone.
    enum PackingRotation : uint32_t
    {
        kRotationNone = 0,
        kRotationFlipHorizontal = 1,
        kRotationFlipVertical = 2,
        kRotationFlipBoth = 3,
        kRotationSwapAxes = 4,
    };

    explicit SpriteRenderData(MemoryLabel label);
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    // Vertex position to texel: x' = pos.x * x + y, y' = pos.y * z + w.
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    // The UVs must be computed again (set after construction and by MarkAllSpritesDirty).
    bool uvDirty = true;
    // Never null; owned (one reference).
    SharedSpriteRenderData* shared = nullptr;

    bool IsPacked() const { return (settingsRaw & kPackedBit) != 0; }
    bool IsRectanglePacked() const { return (settingsRaw & kPackingModeRectangleBit) != 0; }
    uint32_t GetPackingRotation() const { return (settingsRaw >> kPackingRotationShift) & kPackingRotationMask; }
    // The texture rectangle means nothing: packed, not as a rectangle (settingsRaw AND 3 = 1).
    bool IsTightlyPacked() const { return (settingsRaw & 3u) == kPackedBit; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr size_t kMinimumStoredSize = 76;

    // The stored fields; a read first makes the shared block private and fills it.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Makes the shared block private (copy on write): kept when this record holds the only
    // reference, else replaced by a copy and the old reference released.
    void UnshareData();
};

// An asset that cuts a 2D picture out of a texture (class 213): the picture's rectangle in the
// source image, its pivot offset and 9-slice borders, its pixels per unit and its render data. The
// mesh positions come from the asset; texture coordinates are computed after loading from the
// positions, the texture's data size and the packing. Main thread; the shared mesh block may be
// held by draw jobs on other threads.
class Sprite : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213)

public:
    explicit Sprite(MemoryLabel label);
    ~Sprite() override;

    // Installs the rect transform's sprite-renderer query and the marking of every sprite dirty
    // after texture reloads; the clean-up takes both out again.
    static void InitializeClass();
    static void CleanupClass();

    // The pivot from the offset and the texture rectangle, then UpdateUVs (pivot, false).
    void InitializeAfterLoad(int awakeMode) override;

    // The pivot InitializeAfterLoad computes, as a fraction of the texture rectangle: its centre
    // moved by m_Offset. A texture rectangle of zero (or non-finite) width or height gives 0.5 on
    // that axis.
    Vector2f GetPivot() const;

    // Computes the texture coordinates when the UVs are dirty or force is set, and the texture
    // resolves to a live texture of non-zero data size; otherwise leaves them (and the flag) as
    // they are. See the packing rotations of SpriteRenderData.
    void UpdateUVs(const Vector2f& pivot, bool force);

    // The local box of the sprite in world units, moved by offset and mirrored as asked; z extent
    // 0.1. A pixels per unit of 0 (or not finite) gives the zero box.
    AABB GetBounds(const Vector2f& offset = Vector2f(), bool flipX = false, bool flipY = false) const;

    // Sets the UV-dirty flag of every live sprite; the next InitializeAfterLoad computes them again.
    static void MarkAllSpritesDirty();

    // --- Stored values ---
    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    // Left, bottom, right, top, in pixels.
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsPerUnit) { m_PixelsToUnits = pixelsPerUnit; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool GetIsPolygon() const { return m_IsPolygon; }

    // --- Render data ---
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    // For builders and tests: the stored values of the render data. The mesh goes through
    // GetWritableSharedData.
    SpriteRenderData& GetRenderDataForEditing() { return m_RD; }
    PPtr<Texture2D> GetTexturePPtr() const { return m_RD.texture; }
    PPtr<Texture2D> GetAlphaTexturePPtr() const { return m_RD.alphaTexture; }
    // The textures when they resolve to live 2D textures, else null.
    Texture2D* GetTexture() const;
    Texture2D* GetAlphaTexture() const;
    const Rectf& GetTextureRect() const { return m_RD.textureRect; }
    const Vector2f& GetTextureRectOffset() const { return m_RD.textureRectOffset; }
    bool IsPacked() const { return m_RD.IsPacked(); }
    bool IsRectanglePacked() const { return m_RD.IsRectanglePacked(); }
    uint32_t GetPackingRotation() const { return m_RD.GetPackingRotation(); }
    bool IsUVDirty() const { return m_RD.uvDirty; }

    // The mesh as it is now; the block may be shared with draws in flight.
    const SharedSpriteRenderData& GetSharedData() const { return *m_RD.shared; }
    const dynamic_array<SpriteVertex>& GetVertices() const { return m_RD.shared->vertices; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_RD.shared->indices; }
    // The mesh made private first (copy on write), for changes.
    SharedSpriteRenderData& GetWritableSharedData();
    // One more counted reference of the mesh block for a draw; the caller releases it.
    SharedSpriteRenderData* AcquireSharedData() const;

    // An empty mesh, with one error naming the sprite, when an index reaches past the vertices.
    // Run by every read.
    void ValidateAfterRead();

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderData m_RD;
};

// The texture coordinates, padding and minimum size of a sprite that canvas images need.
namespace SpriteDataUtility
{
// Left, bottom, right and top transparent margins, in pixels, cut away at packing.
Vector4f GetPadding(const Sprite& sprite);
// (uMin, vMin, uMax, vMax) of the texture rectangle; (0, 0, 1, 1) without a live texture.
Vector4f GetOuterUV(const Sprite& sprite);
// The same inside the 9-slice borders; (0, 0, 1, 1) without a live texture.
Vector4f GetInnerUV(const Sprite& sprite);
// (left + right, bottom + top) of the borders.
Vector2f GetMinSize(const Sprite& sprite);
} // namespace SpriteDataUtility

// How the sprite classes find the sprite a sprite renderer shows, for the rect transform's
// query: the sprite renderer's class installs it at start-up (null takes it out). Without one, no
// renderer shows a sprite.
using SpriteOfRendererFunction = Sprite* (*)(const Component& spriteRenderer);
void SetSpriteOfRendererFunction(SpriteOfRendererFunction function);
