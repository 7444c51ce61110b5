#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cstdint>

// The particle system renderer: its render modes and settings and the geometry jobs that build the draws.

class Camera;
class VertexDeclaration;
struct BatchList;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
};

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestLast = 2,
    kParticleSortYoungestLast = 3,
};

// A billboard vertex: position, normal, colour, the corner's UV in this sheet frame and
// (next frame's UV, blend, 0) as the tangent.
constexpr uint32_t kBillboardChannelMask = 143;
constexpr uint32_t kBillboardVertexStride = 52;
// Billboard draws keep to 16-bit indices: 16384 quads of four vertices.
constexpr uint32_t kMaxBillboardsPerDraw = 16384;
// Mesh particle draws stay under this many vertices; a job draws at most this many cuts.
constexpr uint32_t kMeshParticleDrawVertexLimit = 32768;
constexpr uint32_t kMaxMeshParticleDraws = 8;

// The renderer's settings as a job copies them.
struct ParticleRenderSettings
{
    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = kParticleSortNone;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0;
    Vector3f pivot = Vector3f(0, 0, 0);
    float maxMeshExtent = 0.0f;
    Mesh* meshes[4] = {};
};

// The camera and system values a geometry job draws with.
struct ParticleGeometryConstants
{
    Matrix4x4f worldToCamera = Matrix4x4f::Identity();
    Matrix4x4f cameraToWorld = Matrix4x4f::Identity();
    Matrix4x4f particleToWorld = Matrix4x4f::Identity();
    Matrix4x4f particleToCamera = Matrix4x4f::Identity();
    Matrix4x4f systemRotation = Matrix4x4f::Identity();
    Vector3f cameraVelocity = Vector3f(0, 0, 0);
    uint16_t sheetTilesX = 1;
    // Rows in the low 15 bits, the top bit set when the job has sheet frames.
    uint16_t sheetTilesY = 1;
    float minSizeSlope = 0.0f;
    float maxSizeSlope = 0.0f;
    float minSizeConstant = 0.0f;
    float maxSizeConstant = 0.0f;
    float sheetFrameCount = 1.0f;
    float sheetInvTilesX = 1.0f;
    float sheetInvTilesY = 1.0f;
    Vector3f sideAxis = Vector3f(0, 0, 0);
    Vector3f secondAxis = Vector3f(0, 0, 0);
    float normalBend = 0.0f;
    Vector3f flatNormal = Vector3f(0, 0, 0);
    Vector3f particleScale = Vector3f(1, 1, 1);
    bool uniformRotation = false;
    bool localSpace = false;

    static constexpr uint16_t kHasSheetFrames = 0x8000;
    int32_t TilesY() const { return sheetTilesY & 0x7FFF; }
    bool HasSheetFrames() const { return (sheetTilesY & kHasSheetFrames) != 0; }
};

// One usable mesh of a mesh-mode job.
struct MeshParticleSource
{
    uint8_t uvDimensions[4] = {};
    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    // A counted reference: the job releases it.
    SharedMeshData* data = nullptr;
};

// How a mesh-mode job lays out its vertices and where its draws are cut.
struct MeshParticleDrawInfo
{
    uint16_t meshCount = 0;
    uint16_t stride = 0;
    uint16_t uvChannelCount = 0;
    uint16_t drawCount = 0;
    uint32_t largestVertexCount = 0;
    uint32_t normalTangentMask = 0;
    uint32_t channelMask = 0;
    VertexDeclaration* declaration = nullptr;
    // Per draw: the particle, vertex and index totals at its end, from the job's start.
    uint32_t cutParticle[kMaxMeshParticleDraws] = {};
    uint32_t cutVertex[kMaxMeshParticleDraws] = {};
    uint32_t cutIndex[kMaxMeshParticleDraws] = {};
    // The output dimension of texture coordinates 0-3.
    uint8_t uvOutputDimensions[4] = {2, 2, 2, 2};
    MeshParticleSource meshes[4];
};

// Per-particle draw values, in sorted order; frames only with the sheet animation.
struct ParticleRenderArrays
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr;
    size_t count = 0;
    void* block = nullptr;

    bool Allocate(size_t particles, bool withFrames);
    void Free();
};

// One geometry job's data: made on the main thread, freed by the job.
struct ParticleGeometryJobData
{
    // Written by the device before the job runs.
    GeometryJobOutput output;
    ParticleGeometryConstants constants;
    MeshParticleDrawInfo meshInfo;
    ParticleRenderArrays arrays;
    ParticleRenderSettings settings;
    // No store for the shared quad index job.
    ParticleRenderReference reference;

    static ParticleGeometryJobData* Create();
    static void Destroy(ParticleGeometryJobData* data);
};

// Reorders the store by the sort mode (0 keeps the order).
void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, ParticleStore& store,
                   int32_t sortMode);
// Writes the shared quad list: quad q as (4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3).
void WriteQuadIndices(uint16_t* out, uint32_t indexCount);

// The renderer (class 199, renderer type 8) of the particle system on its game object: render and
// sort modes, screen-size limits, stretching, normals, alignment, pivot and up to four meshes.
// Main thread; its geometry is written by jobs that read only copies and the shared store.
class ParticleSystemRenderer : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)

public:
    explicit ParticleSystemRenderer(MemoryLabel label);
    ~ParticleSystemRenderer() override;

    // Registers the mesh-deletion handler and the preparation for renderer type 8.
    static void InitializeClass();
    static void CleanupClass();
    // The renderer type's prepare callback: waits for the particle jobs, then builds geometry.
    static void PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera);

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void UpdateLocalBounds() override;
    void UpdateSceneMembership() override;
    float GetSortingFudge() const override { return m_Settings.sortingFudge; }

    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    bool CanBatch() const override { return true; }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;

    // Builds the geometry of every listed renderer for the camera, reusing what this frame built for
    // the same culling mask and world-to-clip matrix.
    static void PrepareGeometryJobs(BaseRenderer* const* renderers, uint32_t count, Camera& camera);
    // The job function the device runs once per record.
    static void GeometryJob(GeometryJobData* job);
    static void SetupGeometryConstants(const ParticleSystemRenderer& renderer, ParticleSystem& system,
                                       const Camera& camera, ParticleGeometryConstants& constants,
                                       float viewportWorldWidth);
    static void PrepareGeometry(const RenderModules& modules, ParticleRenderArrays& arrays, ParticleStore& store,
                                ParticleGeometryConstants& constants, const ParticleRenderSettings& settings);
    static void FillBillboardVertices(const ParticleStore& store, const ParticleRenderArrays& arrays,
                                      const ParticleGeometryConstants& constants,
                                      const ParticleRenderSettings& settings, void* vertices);
    // Mesh mode: the layout, the mesh references and the cuts of the store's order; false when
    // there is no usable mesh.
    static bool SetupMeshParticles(const ParticleSystemRenderer& renderer, const ParticleStore& store,
                                   MeshParticleDrawInfo& info);
    // The cuts of the store's present order: sorting comes first.
    static void ComputeMeshParticleCuts(const ParticleStore& store, MeshParticleDrawInfo& info, bool warn);
    static void FillMeshParticles(ParticleGeometryJobData& job);

    // The bounds the particle system computed; puts the renderer into the scene.
    void SetWorldBounds(const AABB& bounds);
    AABB GetLocalAABB() const;
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    void ResolveMeshes();
    void OnMeshDeleted(Mesh& mesh);

    ParticleRenderSettings& GetSettings() { return m_Settings; }
    const ParticleRenderSettings& GetSettings() const { return m_Settings; }
    PPtr<Mesh> GetMeshReference(int slot) const { return m_MeshReferences[slot]; }
    void SetMeshReference(int slot, PPtr<Mesh> mesh) { m_MeshReferences[slot] = mesh; }
    Mesh* GetResolvedMesh(int slot) const { return m_Settings.meshes[slot]; }
    const dynamic_array<uint16_t>& GetMeshIndices(int slot) const { return m_MeshIndices[slot]; }
    bool IsLinkedToMesh(int slot) const { return m_MeshUsers[slot].IsInList(); }

    // The geometry of the last build.
    struct GeometryCache
    {
        DynamicVBOChunkHandle chunk;
        uint32_t vertexByteOffset = 0;
        uint32_t indexByteOffset = 0;
        uint32_t particleCount = 0;
        Matrix4x4f particleToWorld = Matrix4x4f::Identity();
        MeshParticleDrawInfo meshInfo;
        float worldToClip[16] = {};
        uint32_t cullingMask = 0;
    };
    const GeometryCache& GetGeometryCache() const { return m_Cache; }

private:
    ParticleRenderSettings m_Settings;
    PPtr<Mesh> m_MeshReferences[4];
    dynamic_array<uint16_t> m_MeshIndices[4];
    MeshUserListNode m_MeshUsers[4]{MeshUserListNode(this), MeshUserListNode(this), MeshUserListNode(this),
                                    MeshUserListNode(this)};
    AABB m_WorldBounds;
    GeometryCache m_Cache;
};

// A mesh's sub-mesh 0 as a triangle list: a list copied, a strip's non-degenerate triangles with
// the odd ones' first two indices swapped, any other topology nothing. False (and nothing) for
// a list whose count is not a multiple of three or indices that name no vertex.
bool BuildParticleMeshIndices(int32_t topology, const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount,
                              dynamic_array<uint16_t>& out);
