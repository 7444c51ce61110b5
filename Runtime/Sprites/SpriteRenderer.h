#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The sprite renderer (class 212): draws one Sprite with a colour tint and optional mirroring in x
// and y, alone (the render loop has set the world matrix, vertices are written in local space) or
// in batches (renderers sharing a material pass are pre-transformed into world space by fill jobs
// on the job threads and drawn with one call). The sprite's textures live in the renderer's own
// property sheet, so one shared material serves every sprite.
//
//   renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
//   renderer.SetColor(ColorRGBAf(1, 0.5f, 0.5f, 1));
//   // The draw batcher hands consecutive sprite renderers of one pass to RenderMultiple.
//
// The component is main-thread only; a fill job reads only its chunk and the counted mesh blocks.

class Sprite;
class SharedSpriteRenderData;
struct BatchList;
struct ShaderChannelBindings;

// --- Vertices ---

// The channels a sprite draw writes for a pass: position, colour and the first texture
// coordinate always; the normal when the pass reads it; the tangent only with the normal (a
// tangent without a normal would be declared and never written, so it is left out).
uint32_t GetSpriteChannelMask(uint32_t passChannels);
// 24, 36 with the normal, 52 with normal and tangent.
uint32_t GetSpriteVertexStride(uint32_t channelMask);

// The tint as written into the vertices: in linear colour space r, g and b go from gamma to
// linear (alpha never); then each channel is clamped to [0, 1] (NaN to 0) and made a byte.
ColorRGBA32 ConvertSpriteTint(const ColorRGBAf& tint, bool linearColorSpace);

// Writes vertexCount sprite vertices (20 bytes each: position, texture coordinate) transformed
// by matrix, with the normal -(third axis) and the tangent (first axis, -1) when the mask asks,
// then the indices plus indexBase; advances both destinations past what was written.
void WriteSpriteVertices(uint8_t*& vertexDestination, uint16_t*& indexDestination, uint32_t channelMask,
                         const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color, uint32_t indexBase);

// --- Batches ---

constexpr uint32_t kSpriteBatchChunkEntries = 64;
constexpr uint32_t kSpriteBatchMaxJobs = 128;
// A draw call stays below this many vertices, so that 16-bit indices reach them all.
constexpr uint32_t kSpriteBatchMaxVertices = 32768;

// One sprite of a fill job: a counted reference of its mesh, its tint, the channels and its world
// matrix (mirroring already applied).
struct SpriteBatchEntry
{
    SharedSpriteRenderData* data;
    ColorRGBAf tint;
    uint32_t channelMask;
    // False when an earlier entry of the chunk holds a reference of the same mesh, which keeps it
    // alive for this one too: no count is touched for it, so that neither the main thread nor the
    // job threads pay (and contend) for the count of a mesh many renderers share.
    bool releases;
    Matrix4x4f matrix;
};

// What one fill job writes: up to 64 sprites, whose vertices start at baseVertex of the draw call.
// Made by the main thread, freed by its job.
struct SpriteBatchChunk
{
    // The entries are made one by one as sprites are appended, never all up front.
    SpriteBatchChunk() {}
    union
    {
        SpriteBatchEntry entries[kSpriteBatchChunkEntries];
    };
    uint32_t baseVertex;
    uint32_t count;
    // The first meshes the chunk holds a reference of (their entries release them).
    static constexpr uint32_t kHeldMeshes = 4;
    SharedSpriteRenderData* held[kHeldMeshes];
    uint32_t heldCount;
    // Read by the jobs; the draw call's colour space is fixed before they run.
    bool linearColorSpace;
};

// The fill function of a batch's geometry jobs: writes each entry of the record's chunk (when
// the device gave the record both destinations), releases the entries' meshes and frees the
// chunk. Any thread.
void FillSpriteVerticesJob(GeometryJobData* job);

// --- The component ---

class SpriteRenderer : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, 212)

public:
    explicit SpriteRenderer(MemoryLabel label);
    ~SpriteRenderer() override;

    // The shader property ids, the default-material hook after scene loads, the animation
    // binding (with an animation module) and the sprite lookup of the rect transform's query.
    static void InitializeClass();
    static void CleanupClass();
    // The built-in "Sprites-Default.mat", or null while it is not loaded.
    static Mirel::Material* GetDefaultSpriteMaterial();
    // Loads the built-in default material when the built-in resources are registered.
    static void LoadDefaultSpriteMaterial();

    void InitializeAfterLoad(int awakeMode) override;
    void Reset() override;
    void UpdateLocalBounds() override;
    void UpdateTransformInfo() override;

    bool CanBatch() const override { return true; }
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    // Entries of a batch list name sprite renderers (BatchInstance::otherRenderer); at most 8129 a
    // draw call, each below 32768 vertices. A sprite that alone reaches that many is drawn
    // through Render.
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;

    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    // A different sprite is stored, the bounds marked dirty and the property sheet refreshed.
    void SetSprite(PPtr<Sprite> sprite);
    // The sprite when it resolves to a live one.
    Sprite* GetResolvedSprite() const;
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipY(bool flip) { m_FlipY = flip; }

    // One counted reference of the sprite's mesh for a draw, or null when there is no sprite or
    // its mesh has no vertices or no indices. The caller releases it.
    SharedSpriteRenderData* AcquireRenderData() const;
    // The sprite's textures into the property sheet ("_MainTex", "_MainTex_TexelSize",
    // "_AlphaTex") and "ETC1_EXTERNAL_ALPHA" on every material, on with an alpha texture and off
    // without one. Nothing without a sprite.
    void UpdateSpriteProperties();

private:
    // Identity with -1 on the mirrored axes.
    Matrix4x4f GetMirrorMatrix() const;

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
};

// Swaps the sprite of a sprite renderer (binding type 23, class 212): object-reference curves on
// "m_Sprite".
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;
};

constexpr int32_t kSpriteRendererBindingIndex = 23;
// Made while an animation module is installed; null otherwise.
const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
