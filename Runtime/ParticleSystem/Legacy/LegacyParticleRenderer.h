#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleEmitter.h"

#include <cstdint>

// The legacy renderer's geometry modes ("m_StretchParticles").
enum LegacyParticleRenderMode : int32_t
{
    kLegacyBillboard = 0,
    kLegacyStretchedAhead = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretchedBehind = 3,
    kLegacyHorizontal = 4,
    kLegacyVertical = 5,
};

// One vertex of the draw, in camera space.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36);
constexpr uint32_t kLegacyParticleChannelMask = 0x0F;

// What a frame's quads are built with.
struct LegacyQuadSetup
{
    Matrix4x4f particleToCamera = Matrix4x4f::Identity();
    Vector3f cameraVelocity = Vector3f(0, 0, 0); // in particle space
    // The largest size on screen: sizeLimit at any depth for an orthographic camera, else
    // -z × sizeLimit / farClip.
    float sizeLimit = 0.0f;
    float farClip = 1.0f;
    bool orthographic = false;
    // The flat and upright modes' axes in particle space.
    Vector3f right = Vector3f(1, 0, 0);
    Vector3f up = Vector3f(0, 0, 1);
};

// The older emitter's renderer (class 26, renderer type 5): camera-facing, stretched, flat or
// upright quads with a texture-sheet animation over each particle's life and a cap on the size a
// particle may take on screen, built on the main thread and drawn with one dynamic-buffer draw.
class ParticleRenderer : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)

public:
    explicit ParticleRenderer(MemoryLabel label);
    ~ParticleRenderer() override;

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void UpdateTransformInfo() override;
    void UpdateSceneMembership() override;
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;

    // Rebuilds the sheet's tile rectangles from "x Tile" and "y Tile"; a 1 × 1 sheet has none.
    void BuildTileTable();
    const dynamic_array<Rectf>& GetTiles() const { return m_Tiles; }
    // The sheet frame a particle shows now.
    uint32_t FrameOf(const LegacyParticle& particle) const;
    // Writes four vertices per drawable particle (modes outside 0-5 draw nothing); returns the
    // number of quads written. Mode 2 first sorts the particles back to front in place.
    uint32_t WriteQuads(LegacyParticleArray& particles, const LegacyQuadSetup& setup,
                        LegacyParticleVertex* out) const;

    float cameraVelocityScale = 0.0f;
    int32_t stretchParticles = kLegacyBillboard;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float maxParticleSize = 0.25f;
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;

private:
    dynamic_array<Rectf> m_Tiles;
};

// The sheet size a renderer draws with: each count at 0 or below is 1, and a sheet of more than
// 64 × 64 tiles reads as 1 × 1.
void SanitizeLegacyTileCounts(int32_t& x, int32_t& y);
