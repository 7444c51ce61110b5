/*
 * Draws an emitter's particles as camera-space quads and keeps the renderer's bounds and scene
 * membership in step with them. UpdateSceneMembership makes the renderer renderable while the
 * sibling ParticleEmitter has particles, and UpdateTransformInfo derives the boxes from the
 * emitter's state. Render then builds a LegacyQuadSetup from the current camera, has WriteQuads
 * fill a dynamic vertex chunk and draws it under an identity view matrix. Particles are read
 * straight from the emitter's array, which the sorted mode also reorders in place. The texture
 * sheet table must be rebuilt with BuildTileTable after the tile counts change, because drawing
 * reads the table and not the counts.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kSheetFieldFlags = 0x800;
// Limits the product of the counts, not each side: 128 by 32 gives 4096 and passes, 4097 by 1 does
// not.
constexpr int32_t kMaxSheetTiles = 64 * 64;

// The stored sheet block.
struct StoredUVAnimation
{
    static const char* GetTypeString() { return "UVAnimation"; }
    int32_t* x;
    int32_t* y;
    float* cycles;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(*x, "x Tile", kSheetFieldFlags);
        transfer.Transfer(*y, "y Tile", kSheetFieldFlags);
        transfer.Transfer(*cycles, "cycles", kSheetFieldFlags);
    }
};

VertexFormatHolder& LegacyFormatHolder()
{
    static VertexFormatHolder holder {kLegacyParticleChannelMask, nullptr, 0};
    return holder;
}

Vector3f Corner(const Vector3f& c, float dx, float dy)
{
    return Vector3f(c.x + dx, c.y + dy, c.z);
}

// Drops the fraction, so 2.7 gives 2. The upper bound is the largest float below 2^32; converting
// a larger one to uint32_t would be undefined. NaN fails the comparisons and gives 0, as do
// negative values.
float TruncateToFloat(float value)
{
    return value > 0.0f && value < 4294967040.0f ? float(uint32_t(value)) : 0.0f;
}
} // namespace

// Makes both counts at least 1 and their product at most kMaxSheetTiles. An oversized sheet is not
// clamped but falls back to a single tile: 100 by 50 is 5000, so both become 1.
void SanitizeLegacyTileCounts(int32_t& x, int32_t& y)
{
    if (x <= 0)
        x = 1;
    if (y <= 0)
        y = 1;
    // The product is taken in 64 bits because 65536 * 65536 would overflow int32_t and could slip
    // past the limit.
    if (int64_t(x) * int64_t(y) > kMaxSheetTiles)
    {
        x = 1;
        y = 1;
    }
}

ParticleRenderer::ParticleRenderer(MemoryLabel label) : Renderer(label, kRendererParticle), m_Tiles(kMemParticles)
{
    // Starts out not renderable; UpdateSceneMembership turns this on once the emitter has
    // particles.
    SetRenderable(false);
}

ParticleRenderer::~ParticleRenderer() = default;

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(stretchParticles, "m_StretchParticles", kSheetFieldFlags);
    transfer.Transfer(lengthScale, "m_LengthScale", kSheetFieldFlags);
    transfer.Transfer(velocityScale, "m_VelocityScale");
    transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (!transfer.IsCurrentVersion())
        {
            // Older data knew only a column count.
            transfer.Transfer(xTile, "m_AnimatedTextureCount");
            // Returns before the sheet block, which this older layout lacks, so yTile and cycles
            // keep the values they had before the read.
            return;
        }
    }
    StoredUVAnimation sheet {&xTile, &yTile, &cycles};
    transfer.Transfer(sheet, "UV Animation");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleRenderer)

void ParticleRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Has to follow the load, since the table is computed from the loaded xTile and yTile.
    BuildTileTable();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a greater-than test so that NaN also becomes 0, which std::max would not ensure
    // for either argument order. The same holds for cycles below.
    maxParticleSize = maxParticleSize > 0.0f ? maxParticleSize : 0.0f;
    if (xTile < 2)
        xTile = 1;
    if (yTile < 2)
        yTile = 1;
    SanitizeLegacyTileCounts(xTile, yTile);
    cycles = cycles > 0.0f ? cycles : 0.0f;
}

void ParticleRenderer::ResetToDefaults()
{
    cameraVelocityScale = 0.0f;
    stretchParticles = kLegacyBillboard;
    lengthScale = 2.0f;
    velocityScale = 0.0f;
    maxParticleSize = 0.25f;
    xTile = 1;
    yTile = 1;
    cycles = 1.0f;
}

// Computes one texture rectangle per tile. The table stays empty for a single tile or when the
// allocation fails; FrameOf then returns 0 and WriteQuads uses the whole texture.
void ParticleRenderer::BuildTileTable()
{
    SanitizeLegacyTileCounts(xTile, yTile);
    const int32_t n = xTile * yTile;
    m_Tiles.clear();
    if (n <= 1 || !m_Tiles.resize(size_t(n)))
    {
        m_Tiles.clear();
        return;
    }
    const float width = 1.0f / float(xTile);
    const float height = 1.0f / float(yTile);
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t column = i % xTile;
        const int32_t row = i / xTile;
        // Tiles run left to right, with row 0 at the high end of v. On a 4 by 2 sheet tile 5 is
        // column 1, row 1, which gives x 0.25, y 0, width 0.25 and height 0.5.
        m_Tiles[size_t(i)] = Rectf(float(column) / float(xTile), 1.0f - height - float(row) / float(yTile), width,
                                   height);
    }
}

// Picks the tile from the particle's age, running through the sheet cycles times over its life.
// With 8 tiles, 1.5 cycles and 1 s left of 4 s, frames is 12, f is 12 * 0.75 = 9 and the result is
// 9 % 8 = 1.
uint32_t ParticleRenderer::FrameOf(const LegacyParticle& particle) const
{
    const uint32_t n = uint32_t(m_Tiles.size());
    if (n == 0)
        return 0;
    float t = particle.remainingLifetime / particle.startLifetime;
    // Clamps to 0..1; a NaN from 0 / 0, when both lifetimes are 0, becomes 0 as well.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float frames = TruncateToFloat(float(n) * cycles);
    const float f = frames * (1.0f - t);
    return (f > 0.0f && f < 4294967040.0f ? uint32_t(f) : 0u) % n;
}

// Writes four vertices per particle in camera space, so out must have room for 4 *
// particles.size() of them. Returns the number of quads, which is 0 for a mode outside the known
// range.
uint32_t ParticleRenderer::WriteQuads(LegacyParticleArray& particles, const LegacyQuadSetup& setup,
                                      LegacyParticleVertex* out) const
{
    const Matrix4x4f& m = setup.particleToCamera;
    const int32_t mode = stretchParticles;
    if (mode < kLegacyBillboard || mode > kLegacyVertical)
        return 0;
    if (mode == kLegacySortedBillboard && particles.size() > 1)
    {
        // Depth is the camera-space z without the translation, which is the same for each particle
        // and cannot change the order. The camera looks along negative z, so ascending order draws
        // the farthest particle first.
        std::vector<float> depth(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const Vector3f& p = particles[i].position;
            depth[i] = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
        }
        size_t i = 0;
        // Sorts by swapping neighbours and stepping back after each swap. Depths -2, -5, -3 become
        // -5, -2, -3 and then -5, -3, -2. The order persists in the emitter's array, so a nearly
        // sorted array costs little more than one pass, while a badly ordered one costs quadratic
        // time.
        while (i + 1 < particles.size())
        {
            // The comparison must stay strict: swapping equal depths would repeat forever at i =
            // 0.
            if (depth[i + 1] < depth[i])
            {
                std::swap(depth[i], depth[i + 1]);
                std::swap(particles[i], particles[i + 1]);
                if (i > 0)
                    --i;
            }
            else
                ++i;
        }
    }
    // Caps the size and returns half of it. In perspective the cap shrinks with nearness, so it
    // stays a fixed share of the view width: with sizeLimit 500 and farClip 1000, a particle at z
    // = -10 is capped at 5, and size 8 gives 2.5.
    auto halfSize = [&](float size, float z) {
        const float limit = setup.orthographic ? setup.sizeLimit : -z * setup.sizeLimit / setup.farClip;
        return std::min(size, limit) * 0.5f;
    };
    // Corner signs in the order top left, top right, bottom right, bottom left; the uv array below
    // relies on the same order.
    static const float kA[4] = {-1, 1, 1, -1};
    static const float kB[4] = {1, 1, -1, -1};
    bool rotated = false;
    uint32_t written = 0;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        const LegacyParticle& particle = particles[i];
        const Vector3f& p = particle.position;
        const float s = particle.size;
        Vector3f corners[4];
        switch (mode)
        {
            case kLegacyBillboard:
            case kLegacySortedBillboard:
            {
                const Vector3f c = m.MultiplyPoint3(p);
                const float h = halfSize(s, c.z);
                const float cs = std::cos(particle.rotation);
                const float sn = std::sin(particle.rotation);
                // The offsets are added after the transform, so the quad faces the camera.
                // Positive angles turn it clockwise on screen: at 90 degrees corner (-1, 1) moves
                // to (1, 1).
                for (int k = 0; k < 4; ++k)
                    corners[k] = Corner(c, h * (kA[k] * cs + kB[k] * sn), h * (kB[k] * cs - kA[k] * sn));
                break;
            }
            case kLegacyHorizontal:
            case kLegacyVertical:
            {
                const float cz = m.MultiplyPoint3(p).z;
                // The flag stays set for the rest of the loop, so particles after the first
                // rotated one take the second branch too. For a rotation of 0 that gives the same
                // corner directions and differs just in the depth used for the cap.
                if (particle.rotation != 0.0f)
                    rotated = true;
                if (!rotated)
                {
                    const float h = halfSize(s, cz - 0.70710677f * s);
                    for (int k = 0; k < 4; ++k)
                        corners[k] = m.MultiplyPoint3(p + (setup.right * kA[k] + setup.up * kB[k]) * h);
                }
                else
                {
                    const float h = halfSize(s, cz);
                    const float cs = std::cos(particle.rotation);
                    const float sn = std::sin(particle.rotation);
                    for (int k = 0; k < 4; ++k)
                        corners[k] = m.MultiplyPoint3(
                                p + (setup.right * (kA[k] * cs + kB[k] * sn) + setup.up * (kB[k] * cs - kA[k] * sn)) *
                                            h);
                }
                break;
            }
            default: // the two stretched modes
            {
                const Vector3f v = particle.velocity - setup.cameraVelocity * cameraVelocityScale;
                const float speedSquared = SqrMagnitude(v);
                // Makes the streak |v| * velocityScale + lengthScale * size long. Speed 4, size
                // 0.5, velocityScale 0.1 and lengthScale 2 give 0.4 + 1 = 1.4. Near-zero speeds
                // get no length, which avoids dividing by zero.
                const float f = speedSquared > 0.00001f ? velocityScale + lengthScale * s / std::sqrt(speedSquared) : 0.0f;
                const Vector3f d = v * f;
                const Vector3f head = m.MultiplyPoint3(p);
                if (mode == kLegacyStretchedAhead)
                {
                    const Vector3f tail = m.MultiplyPoint3(p + d);
                    float ex = tail.x - head.x;
                    float ey = tail.y - head.y;
                    // A streak with almost no extent on screen has no usable direction, so the x
                    // axis stands in and the division below stays finite.
                    if (ex * ex + ey * ey < 0.00001f)
                    {
                        ex = 1.0f;
                        ey = 0.0f;
                    }
                    const float h = halfSize(s, tail.z);
                    const float scale = h / std::sqrt(ex * ex + ey * ey);
                    // The streak's screen direction turned by 90 degrees and scaled to the half
                    // width: (3, 4) with h = 0.5 gives (-0.4, 0.3).
                    const float nx = -ey * scale;
                    const float ny = ex * scale;
                    corners[0] = Corner(head, nx, ny);
                    corners[1] = Corner(tail, nx, ny);
                    corners[2] = Corner(tail, -nx, -ny);
                    corners[3] = Corner(head, -nx, -ny);
                }
                else
                {
                    const Vector3f tail = m.MultiplyPoint3(p - d);
                    // The eye is the origin here, so this is the normal of the plane through the
                    // eye and the streak; widening along it turns the quad towards the viewer. It
                    // is zero if head and tail coincide or line up with the eye, and the width is
                    // then 0.
                    const Vector3f w3 = Cross(head, head - tail);
                    const float h = halfSize(s, tail.z);
                    const float length = std::sqrt(w3.x * w3.x + w3.y * w3.y);
                    const float wx = length > 0.0f ? w3.x * h / length : 0.0f;
                    const float wy = length > 0.0f ? w3.y * h / length : 0.0f;
                    corners[0] = Corner(head, wx, wy);
                    corners[1] = Corner(tail, wx, wy);
                    corners[2] = Corner(tail, -wx, -wy);
                    corners[3] = Corner(head, -wx, -wy);
                }
                break;
            }
        }
        if ((mode == kLegacyBillboard || mode == kLegacySortedBillboard) && particle.rotation != 0.0f)
            rotated = true;
        Vector2f uv[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
        if (!m_Tiles.empty())
        {
            const Rectf& r = m_Tiles[FrameOf(particle)];
            uv[0] = Vector2f(r.x, r.y + r.height);
            uv[1] = Vector2f(r.x + r.width, r.y + r.height);
            uv[2] = Vector2f(r.x + r.width, r.y);
            uv[3] = Vector2f(r.x, r.y);
        }
        for (int k = 0; k < 4; ++k)
        {
            LegacyParticleVertex& vertex = out[4 * written + uint32_t(k)];
            vertex.position = corners[k];
            // Positions are already in camera space, so +z points back at the viewer.
            vertex.normal = Vector3f(0, 0, 1);
            vertex.color = particle.color;
            vertex.uv = uv[k];
        }
        ++written;
    }
    return written;
}

void ParticleRenderer::Render(int32_t, const ShaderChannelBindings& bindings)
{
    GameObject* gameObject = GetGameObjectPtr();
    ParticleEmitter* emitter = gameObject != nullptr ? gameObject->QueryComponent<ParticleEmitter>() : nullptr;
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    CameraManager* cameras = GetCameraManagerPtr();
    Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // Takes the flag from the emitter's state, as UpdateTransformInfo does, so that drawing and
    // bounds assume the same space.
    const bool worldSpace = emitter->GetState().worldSpace;
    const Transform& transform = gameObject->GetTransform();
    const Quaternionf cameraRotation = camera->GetGameObject().GetTransform().GetRotation();

    LegacyQuadSetup setup;
    if (stretchParticles == kLegacyVertical)
    {
        const Vector3f forward = RotateVectorByQuat(cameraRotation, Vector3f(0, 0, 1));
        const Vector3f across = Cross(Vector3f(0, 1, 0), forward);
        const float length = Magnitude(across);
        setup.up = Vector3f(0, 1, 0);
        // Looking straight up or down leaves no horizontal direction across the view; the zero
        // vector then collapses the quads instead of dividing by zero.
        setup.right = length > 0.00001f ? across / length : Vector3f(0, 0, 0);
    }
    const Matrix4x4f view = device.GetViewMatrix();
    if (worldSpace)
    {
        setup.particleToCamera = view;
        setup.cameraVelocity = camera->GetVelocity();
    }
    else
    {
        // Leaves out the object's scale, so scaling the game object does not resize or spread its
        // particles.
        setup.particleToCamera = view * transform.GetLocalToWorldMatrixNoScale();
        // WriteQuads subtracts this from particle velocities, so it must be in the same local
        // space; the conjugate undoes the object's rotation.
        setup.cameraVelocity = RotateVectorByQuat(Conjugate(transform.GetRotation()), camera->GetVelocity());
    }
    setup.sizeLimit = camera->GetFarPlaneWorldWidth() * maxParticleSize;
    setup.farClip = camera->GetFarClipPlane();
    setup.orthographic = camera->GetOrthographic();

    LegacyParticleArray& particles = emitter->GetParticles();
    const uint32_t count = uint32_t(particles.size());
    DynamicVBOChunkHandle chunk;
    // Reserves room for each particle before the mode is checked; ReleaseChunk below passes the
    // count really written, which is 0 for an unknown mode.
    if (!vbo->GetChunk(uint32_t(sizeof(LegacyParticleVertex)), 4 * count, 0, kPrimitiveQuads, chunk))
        return;
    const uint32_t written = WriteQuads(particles, setup, static_cast<LegacyParticleVertex*>(chunk.vertices));
    vbo->ReleaseChunk(chunk, 4 * written, 0);
    if (written == 0)
        return;

    const Matrix4x4f kept = device.GetViewMatrix();
    // The vertices already include the view transform, and applying it again would misplace them.
    // The kept matrix must be put back after the draw for whatever renders next.
    device.SetViewMatrix(Matrix4x4f::Identity());
    if (ShaderPropertySheet* properties = GetCustomProperties())
        device.SetShaderProperties(*properties);
    VertexFormat* format = GetCachedVertexFormat(LegacyFormatHolder());
    VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(bindings.channelMask, nullptr) : nullptr;
    vbo->DrawChunk(chunk, bindings, kLegacyParticleChannelMask, declaration, nullptr, 0);
    device.SetViewMatrix(kept);
}

void ParticleRenderer::UpdateTransformInfo()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    if (m_TransformDirty && transform != nullptr)
        m_TransformInfo.transformType = int32_t(transform->GetCachedWorldMatrix(m_TransformInfo.worldMatrix));
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleEmitter>() : nullptr;
    if (emitter == nullptr || emitter->GetParticles().empty() || transform == nullptr)
    {
        // With nothing to enclose, both boxes become AABB::Zero rather than keeping the extent of
        // particles that are gone.
        m_TransformInfo.worldAABB = AABB::Zero;
        m_TransformInfo.localAABB = AABB::Zero;
        return;
    }
    const LegacyEmitterState& state = emitter->GetState();
    // A copy, so that adding the streak tails does not alter the bounds the emitter keeps.
    LegacyEmitterState box = state;
    if (stretchParticles == kLegacyStretchedBehind)
    {
        for (const LegacyParticle& particle : emitter->GetParticles())
        {
            const float speedSquared = SqrMagnitude(particle.velocity);
            if (!(speedSquared > 0.00001f))
                continue;
            const float speed = std::sqrt(speedSquared);
            // Adds the far end of the streak, which lies against the velocity from the particle's
            // position.
            ExtendLegacyBounds(box, particle.position -
                                            particle.velocity * (velocityScale + lengthScale * particle.size / speed));
        }
    }
    // Half the diagonal of the largest quad, so a quad turned to any angle about its centre stays
    // inside: size 2 needs 1.414 on each side, not 1.
    const float pad = state.grownMaxSize * 0.70710677f;
    const Vector3f padding(pad, pad, pad);
    const Vector3f lo = box.boundsMin - padding;
    const Vector3f hi = box.boundsMax + padding;
    const AABB particleBox((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    if (state.worldSpace)
    {
        m_TransformInfo.worldAABB = particleBox;
        const Quaternionf inverse = Conjugate(rotation);
        m_TransformInfo.localAABB =
                TransformAABBByPose(particleBox, RotateVectorByQuat(inverse, -position), inverse);
    }
    else
    {
        m_TransformInfo.localAABB = particleBox;
        m_TransformInfo.worldAABB = TransformAABBByPose(particleBox, position, rotation);
    }
}

void ParticleRenderer::UpdateSceneMembership()
{
    ParticleEmitter* emitter = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleEmitter>() : nullptr;
    if (emitter != nullptr)
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetRenderable(hasParticles);
        // Particles move even while the object stands still, so the change is reported on each
        // call that finds some.
        if (hasParticles)
            TransformChanged();
    }
    else
        SetInScene(false);
    // Runs last so that the base class works with the flags just set.
    Super::UpdateSceneMembership();
}
