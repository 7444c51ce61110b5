// The particle renderer: its settings and meshes, sorting and the quad list, the billboard writers,
// per-camera geometry in dynamic-buffer chunks on the job system, chunk draws and mesh particles.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// What one geometry job was asked to write. The defaulted comparison lets a test compare a whole
// batch with a literal list.
struct JobRecord
{
    uint32_t stride, vertices, indices;
    bool operator==(const JobRecord&) const = default;
};

// Offsets are in bytes and counts in elements: a draw that starts at vertex 400 of stride 52 has
// vertexOffset 20800.
struct Range
{
    uint32_t stride, vertexOffset, vertices, indexOffset, indices;
    bool operator==(const Range&) const = default;
};

// A dynamic buffer that also notes every chunk draw with its ranges.
class DrawRecordingVBO : public GenericDynamicVBO
{
public:
    using GenericDynamicVBO::GenericDynamicVBO;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels, uint32_t available,
                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int32_t count) override
    {
        // The ranges are copied, so the note stays valid after the caller's array is gone. The
        // call then goes on to the real buffer unchanged.
        std::vector<Range> draw;
        for (int32_t i = 0; i < count; ++i)
            draw.push_back({ranges[i].stride, ranges[i].firstVertex, ranges[i].vertexCount, ranges[i].firstIndex,
                            ranges[i].indexCount});
        // One entry is added per call, so the length of the list is the number of chunk draws.
        drawn.push_back({handle.id, draw});
        GenericDynamicVBO::DrawChunk(handle, channels, available, declaration, ranges, count);
    }
    struct Draw
    {
        uint32_t chunk;
        std::vector<Range> ranges;
    };
    std::vector<Draw> drawn;
};

// The recording device with the drawing buffer above, noting each batch's records and the fences.
class ParticleDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // The pointer is kept beside the returned one so that tests can read the notes and chunk
        // records. It stays null until a buffer is asked for.
        vbo = MIREL_NEW(DrawRecordingVBO, kMemGfxDevice, *this, 1, 0, 0);
        return vbo;
    }
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                        int32_t topology, DynamicVBOChunkHandle* outChunk) override
    {
        std::vector<JobRecord> batch;
        // The sizes are noted before the jobs are handed on. One call gives one batch, so the
        // number of batches tells how often geometry was built.
        for (int32_t i = 0; i < count; ++i)
            batch.push_back({data[i].vertexStride, data[i].vertexCount, data[i].indexCount});
        batches.push_back(batch);
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, data, count, topology, outChunk);
    }
    int32_t InsertCPUFence() override
    {
        // The count doubles as the fence's value: the first fence is 1, which a test can look for
        // in the particle system.
        ++fences;
        return fences;
    }
    // A chunk's bytes as the jobs wrote them.
    const uint8_t* VertexBytes(const DynamicVBOChunkHandle& chunk)
    {
        // Null when the chunk has no record or no vertex buffer. The result points at the start of
        // the chunk; a renderer's own vertexByteOffset still has to be added by the caller.
        const DynamicVBOChunkRecord* record = vbo->GetChunkRecord(chunk, false);
        if (record == nullptr || record->vertexBuffer == nullptr)
            return nullptr;
        return BufferBytes(record->vertexBuffer)->data() + record->vertexByteOffset;
    }
    const uint16_t* IndexData(const DynamicVBOChunkHandle& chunk)
    {
        const DynamicVBOChunkRecord* record = vbo->GetChunkRecord(chunk, false);
        if (record == nullptr || record->indexBuffer == nullptr)
            return nullptr;
        // The offset is in bytes, so it is added before the cast to 16-bit indices.
        return reinterpret_cast<const uint16_t*>(BufferBytes(record->indexBuffer)->data() + record->indexByteOffset);
    }

    DrawRecordingVBO* vbo = nullptr;
    std::vector<std::vector<JobRecord>> batches;
    int32_t fences = 0;
};

struct Vertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
// 12 + 12 + 4 + 8 + 16 = 52 bytes. Written buffers are read through this struct, so a change to
// the renderer's vertex layout must be followed here, and a changed size stops the build.
static_assert(sizeof(Vertex) == kBillboardVertexStride);

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Particles at the positions, size 1, white, age 50 %, rotation 0, unmoving.
void FillStore(ParticleStore& store, const std::vector<Vector3f>& positions)
{
    // The arrays get their length here, before they are indexed. A fatal assertion needs a
    // function returning void, which is why the store is passed in and filled.
    ASSERT_TRUE(store.Resize(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        store.position[i] = positions[i];
        store.velocity[i] = store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.rotation[2][i] = 0.0f;
        store.size[i] = 1.0f;
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
        // The seeds differ between particles and are not 0: particle 0 gets 1, particle 1 gets
        // 7920.
        store.randomSeed[i] = uint32_t(i * 7919u + 1u);
        store.agePercent[i] = 50.0f;
        store.invStartLifetime[i] = 1.0f;
    }
}

// Billboards written straight from constants: identity camera, unit scale, no size limits.
struct BillboardCase
{
    // The modules stay as constructed; Write passes their addresses on, so they have to live as
    // long as the case.
    ColorModule color;
    ColorBySpeedModule colorBySpeed;
    InitialModule initial;
    RotationModule rotation;
    RotationBySpeedModule rotationBySpeed;
    SizeModule size;
    SizeBySpeedModule sizeBySpeed;
    UVModule uv;
    ParticleStore store;
    ParticleRenderArrays arrays;
    ParticleGeometryConstants constants;
    ParticleRenderSettings settings;
    std::vector<Vertex> out;

    explicit BillboardCase(uint16_t mode, float angle = 0.0f)
    {
        // The identity camera looks down -z, so this particle is 5 units in front of it.
        FillStore(store, {{1, 2, -5}});
        store.rotation[2][0] = angle;
        // A limit this large never touches a particle of size 1. A case that tests the limits has
        // to replace the constant as well as the setting.
        constants.maxSizeConstant = 1000.0f;
        settings.renderMode = mode;
        settings.normalDirection = 1.0f;
        settings.maxParticleSize = 1000.0f;
        // The false leaves out the array for sheet frames; Write allocates again with it when a
        // frame is given.
        EXPECT_TRUE(arrays.Allocate(1, false));
    }
    ~BillboardCase() { arrays.Free(); }
    void Write(float frame = -1.0f)
    {
        // A negative frame stands for no sheet animation. Otherwise the arrays are freed and made
        // anew with room for frames, so they are not allocated twice.
        if (frame >= 0.0f)
        {
            arrays.Free();
            EXPECT_TRUE(arrays.Allocate(1, true));
        }
        const RenderModules modules{&color,           &colorBySpeed, &initial,     &rotation,
                                    &rotationBySpeed, &size,         &sizeBySpeed, &uv};
        // This step fills the arrays and derives the axes and normal terms in the constants, which
        // the vertex writer then reads. Changes to settings or constants must therefore be made
        // before Write.
        ParticleSystemRenderer::PrepareGeometry(modules, arrays, store, constants, settings);
        // Set after PrepareGeometry and before the vertices are written, so the test's own frame
        // is the one in use.
        if (frame >= 0.0f)
            arrays.frames[0] = frame;
        // One particle makes four vertices; the buffer must have that size before the writer gets
        // its bare pointer.
        out.assign(4, Vertex{});
        ParticleSystemRenderer::FillBillboardVertices(store, arrays, constants, settings, out.data());
    }
};

class ParticleRendererTest : public MeshTest
{
protected:
    ParticleRendererTest()
    {
        // The job system and the device come first, because the class set-up and the objects made
        // later may rely on them. The destructor takes things down the other way round.
        CreateJobSystemWithWorkerCount(2, "Mirel Job System", "Worker Thread");
        SetGfxDevice(&device);
        ParticleSystemRenderer::InitializeClass();
        GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&cameraObject);
        camera = cameraObject.QueryComponent<Camera>();
        // With the identity matrix the camera sits at the origin and looks down -z, so the default
        // particles at z = -5 lie in front of it and camera space equals world space.
        camera->SetWorldToCameraMatrix(Matrix4x4f::Identity());
        // Render is given no camera and takes the current one, so it has to be named here.
        GetCameraManager().SetCurrentCameraID(camera->GetInstanceID());
        pass.channelMask = kBillboardChannelMask;
        DynamicVBO::AdvanceFrame();
    }
    ~ParticleRendererTest() override
    {
        // The id is cleared before the camera's object is destroyed below, so the manager is not
        // left naming a dead object.
        GetCameraManager().SetCurrentCameraID(0);
        // Reverse order of making: the camera was made first and goes last.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectHighLevel(*it);
        ParticleSystemRenderer::CleanupClass();
        // Jobs still running may write into the device's buffers, so they are waited for before
        // the device is unset and the workers end.
        device.SyncAllGeometryJobs();
        SetGfxDevice(nullptr);
        DestroyJobSystem();
    }

    // Makes a particle system whose store is filled by hand and returns its renderer. The object
    // stays on the fixture's list and is destroyed with it. No geometry is built until Prepare or
    // Render.
    ParticleSystemRenderer& MakeSystem(const std::vector<Vector3f>& positions, uint16_t mode = 0)
    {
        GameObject& gameObject = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
        m_GameObjects.push_back(&gameObject);
        ParticleSystem& system = *gameObject.QueryComponent<ParticleSystem>();
        system.GetMainParameters().moveWithTransform = false;
        FillStore(system.GetStore(), positions);
        auto& renderer = *gameObject.QueryComponent<ParticleSystemRenderer>();
        renderer.GetSettings().renderMode = mode;
        return renderer;
    }
    ParticleSystemRenderer& MakeSystem(size_t count, uint16_t mode = 0)
    {
        return MakeSystem(std::vector<Vector3f>(count, Vector3f(0, 0, -5)), mode);
    }
    void Prepare(std::vector<BaseRenderer*> renderers)
    {
        // Invokes the callback for visible particle renderers directly, without culling. The test
        // thus decides which renderers are built together in one batch.
        GetGlobalCallbacks().visibleRenderers[kRendererParticleSystem].Invoke(static_cast<BaseRenderer* const*>(
                                                                                  renderers.data()),
                                                                              uint32_t(renderers.size()), *camera);
    }
    void Draw(std::vector<BaseRenderer*> renderers)
    {
        // Wraps the renderers as batch entries and lets the first draw them all, so the list must
        // not be empty. Nothing is built here: what is drawn is the geometry of an earlier
        // Prepare.
        std::vector<BatchInstance> items(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
            items[i].otherRenderer = renderers[i];
        const BatchList list = {items.data(), uint32_t(items.size()), true};
        renderers[0]->RenderMultiple(list, pass);
    }
    Mesh& MakeMeshOf(uint32_t vertices, uint32_t triangles)
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions(vertices);
        for (uint32_t v = 0; v < vertices; ++v)
            positions[v] = Vector3f(float(v % 3), float(v % 5), 0.0f);
        mesh.SetVertices(positions.data(), vertices);
        std::vector<int32_t> indices(size_t(triangles) * 3);
        // The indices run through the vertices and start over: 24 vertices and 12 triangles give
        // 36 indices, 0 to 23 and then 0 to 11. A later check relies on the last one being 11.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = int32_t(i % vertices);
        EXPECT_TRUE(mesh.SetTrianglesFromScript(indices.data(), uint32_t(indices.size()), 0));
        return mesh;
    }
    ParticleSystemRenderer& MakeMeshSystem(std::vector<Mesh*> meshes, size_t count)
    {
        ParticleSystemRenderer& renderer = MakeSystem(count, kParticleRenderMesh);
        for (size_t m = 0; m < meshes.size(); ++m)
            renderer.SetMeshReference(int(m), PPtr<Mesh>(meshes[m]->GetInstanceID()));
        // The references are resolved after all are set, since it is the resolved meshes and their
        // index lists that drawing uses.
        renderer.ResolveMeshes();
        return renderer;
    }
    ParticleSystem& SystemOf(ParticleSystemRenderer& renderer)
    {
        return *renderer.GetGameObject().QueryComponent<ParticleSystem>();
    }

    // As a member it is built before the constructor's body and outlives the destructor's, so the
    // registered pointer is valid throughout.
    ParticleDevice device;
    Camera* camera = nullptr;
    ShaderChannelBindings pass;

private:
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

// --- Settings and meshes ---

TEST(ParticleRendererSettings, CheckConsistencyRepairsSizesAndNormalDirection)
{
    struct Case
    {
        float minimum, maximum, normal;
        float wantMinimum, wantMaximum, wantNormal;
    };
    // Row one: a negative minimum rises to 0 and the normal 1.7 drops to 1. Row two: a maximum of
    // 0.1 below the minimum 0.3 is raised to it, not the minimum lowered. Row three is in range
    // and must stay untouched.
    const Case cases[] = {
        {-0.2f, 0.1f, 1.7f, 0.0f, 0.1f, 1.0f},
        {0.3f, 0.1f, -0.4f, 0.3f, 0.3f, 0.0f},
        {0.1f, 0.5f, 0.25f, 0.1f, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer renderer(kMemBaseObject);
        renderer.GetSettings().minParticleSize = c.minimum;
        renderer.GetSettings().maxParticleSize = c.maximum;
        renderer.GetSettings().normalDirection = c.normal;
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.GetSettings().minParticleSize, c.wantMinimum);
        EXPECT_EQ(renderer.GetSettings().maxParticleSize, c.wantMaximum);
        EXPECT_EQ(renderer.GetSettings().normalDirection, c.wantNormal);
    }
}

TEST(ParticleRendererSettings, MeshIndicesBecomeTriangleListsOrAreRefused)
{
    struct Case
    {
        const char* name;
        int32_t topology;
        std::vector<uint16_t> indices;
        uint32_t vertices;
        bool accepted;
        std::vector<uint16_t> want;
    };
    // In the strip, windows (1, 2, 2) and (2, 2, 3) repeat a vertex and are dropped. Window 3, (2,
    // 3, 4), is odd and becomes (3, 2, 4), which keeps its winding. Lines are accepted but yield
    // no triangles, while a refused list returns false and leaves the output empty.
    const Case cases[] = {
        {"strip drops degenerate triangles, odd ones swapped",
         kPrimitiveTriangleStrip,
         {0, 1, 2, 2, 3, 4},
         5,
         true,
         {0, 1, 2, 3, 2, 4}},
        {"list copied", kPrimitiveTriangles, {0, 1, 2, 2, 1, 3}, 4, true, {0, 1, 2, 2, 1, 3}},
        {"lines give nothing", kPrimitiveLines, {0, 1}, 2, true, {}},
        {"list not in threes", kPrimitiveTriangles, {0, 1, 2, 3}, 4, false, {}},
        {"index past the vertices", kPrimitiveTriangles, {0, 1, 4}, 4, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint16_t> out(kMemTempAlloc);
        EXPECT_EQ(BuildParticleMeshIndices(c.topology, c.indices.data(), uint32_t(c.indices.size()), c.vertices, out),
                  c.accepted);
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.end()), c.want);
    }
}

TEST_F(ParticleRendererTest, MeshesResolveToTheFrontAndDeletionClearsTheirSlot)
{
    Mesh& twoSubMeshes = MakeQuad();
    twoSubMeshes.SetSubMeshCount(2);
    Mesh& quad = MakeQuad();
    // A triangle list of four indices, as loaded data may carry.
    Mesh& broken = MakeQuad();
    // Four is no multiple of three, so the index list is refused and the mesh is left out with a
    // message.
    broken.GetWritableSharedData().subMeshes[0].indexCount = 4;
    ParticleSystemRenderer& renderer = MakeSystem(1, kParticleRenderMesh);
    renderer.SetMeshReference(0, PPtr<Mesh>(twoSubMeshes.GetInstanceID()));
    renderer.SetMeshReference(1, PPtr<Mesh>(broken.GetInstanceID()));
    // Slot 2 stays empty. Of the four slots this one alone resolves, and it must move to the front
    // as mesh 0.
    renderer.SetMeshReference(3, PPtr<Mesh>(quad.GetInstanceID()));
    // The capture has to exist before ResolveMeshes, which logs the refused mesh.
    LogCapture log;
    renderer.ResolveMeshes();
    EXPECT_NE(log.Text().find("invalid indices"), std::string::npos);
    EXPECT_EQ(renderer.GetResolvedMesh(0), &quad);
    EXPECT_EQ(renderer.GetResolvedMesh(1), nullptr);
    EXPECT_EQ(std::vector<uint16_t>(renderer.GetMeshIndices(0).begin(), renderer.GetMeshIndices(0).end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(renderer.IsLinkedToMesh(0));
    // Half the diagonal of a quad with side 1: the root of 0.5² + 0.5², about 0.7071.
    EXPECT_NEAR(renderer.GetSettings().maxMeshExtent, std::sqrt(0.5f), 1e-5f);

    Destroy(quad);
    EXPECT_EQ(renderer.GetResolvedMesh(0), nullptr);
    EXPECT_FALSE(renderer.IsLinkedToMesh(0));
    // With its last mesh gone the renderer must schedule no job at all, rather than one for zero
    // vertices.
    Prepare({&renderer});
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(renderer.GetGeometryCache().meshInfo.meshCount, 0);
}

TEST_F(ParticleRendererTest, OnlyARendererBesideAParticleSystemJoinsTheScene)
{
    // This object is not on the fixture's list, so the test destroys it itself at the end.
    GameObject& alone = CreateGameObject("Alone", "Transform", "ParticleSystemRenderer", nullptr);
    auto& lonely = *alone.QueryComponent<ParticleSystemRenderer>();
    ParticleSystemRenderer& paired = MakeSystem(1);
    const AABB bounds(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
    // Both get the same bounds, which leaves the missing particle system as the difference that
    // keeps one out of the scene.
    lonely.SetWorldBounds(bounds);
    paired.SetWorldBounds(bounds);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_FALSE(lonely.IsInScene());
    EXPECT_TRUE(paired.IsInScene());
    AABB world;
    paired.GetWorldAABB(world);
    ExpectNear(world.m_Center, bounds.m_Center);
    DestroyObjectHighLevel(&alone);
}

TEST_F(ParticleRendererTest, StoredFormReadsBackEveryField)
{
    ParticleSystemRenderer& renderer = MakeSystem(1);
    Mesh& quad = MakeQuad();
    ParticleRenderSettings& s = renderer.GetSettings();
    s.renderMode = 3;
    s.sortMode = 2;
    s.minParticleSize = 0.05f;
    s.maxParticleSize = 0.25f;
    s.cameraVelocityScale = 0.5f;
    s.velocityScale = 1.5f;
    s.lengthScale = 3.0f;
    s.sortingFudge = -2.0f;
    s.normalDirection = 0.75f;
    s.renderAlignment = 2;
    s.pivot = Vector3f(1, 2, 3);
    renderer.SetMeshReference(2, PPtr<Mesh>(quad.GetInstanceID()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer and its sink before the bytes are read back.
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        renderer.TransferWrite(write);
        ASSERT_TRUE(write.Finish());
    }
    // The copy has no game object; reading the stored form must work without one.
    ParticleSystemRenderer copy(kMemBaseObject);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, bytes.size());
    copy.TransferRead(read);
    ASSERT_FALSE(read.IsCorrupted());
    const ParticleRenderSettings& c = copy.GetSettings();
    EXPECT_EQ(c.renderMode, 3);
    EXPECT_EQ(c.sortMode, 2);
    EXPECT_EQ(c.minParticleSize, 0.05f);
    EXPECT_EQ(c.maxParticleSize, 0.25f);
    EXPECT_EQ(c.cameraVelocityScale, 0.5f);
    EXPECT_EQ(c.velocityScale, 1.5f);
    EXPECT_EQ(c.lengthScale, 3.0f);
    EXPECT_EQ(c.sortingFudge, -2.0f);
    EXPECT_EQ(c.normalDirection, 0.75f);
    EXPECT_EQ(c.renderAlignment, 2);
    EXPECT_EQ(c.pivot, Vector3f(1, 2, 3));
    EXPECT_EQ(copy.GetMeshReference(2).GetInstanceID(), quad.GetInstanceID());
    EXPECT_EQ(copy.GetSortingFudge(), -2.0f);

    // Cut short: refused.
    MemoryCacheReader cut(bytes);
    BinaryReadTransfer shortRead(kNoTransferOptions, kMemDefault);
    // The source ends six bytes early, so reading runs out before the last field is complete and
    // must mark the transfer as corrupted.
    shortRead.Init(cut, 0, bytes.size() - 6);
    ParticleSystemRenderer partial(kMemBaseObject);
    LogCapture log;
    partial.TransferRead(shortRead);
    EXPECT_TRUE(shortRead.IsCorrupted());
}

// --- Sorting and the quad list ---

TEST(ParticleSorting, ModesOrderTheStoreByAgeOrDistance)
{
    struct Case
    {
        int32_t mode;
        // The ages also serve as names: they are unique within a case, so the last loop can find a
        // particle's original slot by its age and check that its position moved along.
        std::vector<float> ages;
        std::vector<float> depths; // z of each particle; the camera looks down -z from the origin
        std::vector<float> wantAges;
    };
    const Case cases[] = {
        {kParticleSortOldestLast, {10, 90, 50}, {-1, -1, -1}, {10, 50, 90}},
        {kParticleSortYoungestLast, {10, 90, 50}, {-1, -1, -1}, {90, 50, 10}},
        {kParticleSortNone, {10, 90, 50}, {-1, -1, -1}, {10, 90, 50}},
        // Farthest first; the one behind the camera last.
        {kParticleSortByDistance, {1, 2, 3, 4}, {-2, 3, -9, -5}, {3, 4, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ParticleStore store;
        std::vector<Vector3f> positions;
        for (float z : c.depths)
            positions.push_back(Vector3f(0, 0, z));
        FillStore(store, positions);
        for (size_t i = 0; i < c.ages.size(); ++i)
            store.agePercent[i] = c.ages[i];
        // Both matrices are identity, so a stored z is directly the camera depth: -9 is the
        // farthest, then -5 and -2, with 3 behind the camera.
        SortParticles(Matrix4x4f::Identity(), Matrix4x4f::Identity(), store, c.mode);
        EXPECT_EQ(std::vector<float>(store.agePercent.begin(), store.agePercent.end()), c.wantAges);
        // The other arrays moved with them.
        for (size_t i = 0; i < c.ages.size(); ++i)
            EXPECT_EQ(store.position[i].z,
                      c.depths[size_t(std::find(c.ages.begin(), c.ages.end(), c.wantAges[i]) - c.ages.begin())]);
    }
}

TEST(ParticleSorting, QuadIndicesCoverFourVerticesPerSixIndices)
{
    // Prefilled with a value the two quads never use, so an entry left unwritten would show.
    std::vector<uint16_t> out(12, 0xFFFF);
    WriteQuadIndices(out.data(), 12);
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// --- Billboards ---

TEST(ParticleBillboards, CornersOfEachModeInCameraAndWorldAxes)
{
    const Vector3f P(1, 2, -5);
    struct Case
    {
        const char* name;
        uint16_t mode;
        float rotation;
        Vector3f corners[4];
    };
    // Half a side of 1 times the root of a half: horizontal billboards are drawn with sides of
    // about 0.707 for size 1.
    const float a = 0.35355339f;
    // Corners run top left, top right, bottom right, bottom left. A quarter turn moves corner 0
    // from (-0.5, 0.5) to (0.5, 0.5), so positive angles turn clockwise as the camera sees them.
    const Case cases[] = {
        {"view aligned",
         kParticleRenderBillboard,
         0.0f,
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        {"turned clockwise",
         kParticleRenderBillboard,
         1.5707964f,
         {{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}}},
        {"horizontal", kParticleRenderHorizontal, 0.0f, {{-a, 0, a}, {a, 0, a}, {a, 0, -a}, {-a, 0, -a}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BillboardCase b(c.mode, c.rotation);
        b.Write();
        // The particle's position is taken off, so the table holds pure corner offsets.
        for (int k = 0; k < 4; ++k)
            ExpectNear(b.out[size_t(k)].position - P, c.corners[k]);
        EXPECT_EQ(b.out[0].color, ColorRGBA32(255, 255, 255, 255));
    }
    BillboardCase b(kParticleRenderBillboard);
    b.Write();
    // V is 1 at the top corners and 0 at the bottom ones. Without a sheet frame the blend factor
    // in tangent[2] stays 0.
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(b.out[size_t(k)].uv[0], uvs[k][0]);
        EXPECT_EQ(b.out[size_t(k)].uv[1], uvs[k][1]);
        EXPECT_EQ(b.out[size_t(k)].tangent[2], 0.0f);
    }
    // Flat normals face the camera: the bend is the cosine of 90 degrees.
    EXPECT_NEAR(b.constants.normalBend, 0.0f, 1e-7f);
    // The camera looks down -z, so a normal facing it points to +z.
    ExpectNear(b.out[0].normal, Vector3f(0, 0, 1));
}

TEST(ParticleBillboards, SheetFramesScaleSizeLimitsAndStretching)
{
    {
        SCOPED_TRACE("4 x 4 sheet at 0.99");
        BillboardCase b(kParticleRenderBillboard);
        b.constants.sheetTilesX = 4;
        b.constants.sheetTilesY = 4;
        // 0.99 × 16 tiles = 15.84: tile 15, the last column and row, with U 0.75 to 1 and V 0 to
        // 0.25. The fraction 0.84 is the blend towards the next tile, whose UV sits in tangent[0]
        // and tangent[1]. Tile 16 is column 0 of a fifth row, so its V runs down to -0.25 without
        // being wrapped.
        b.Write(0.99f);
        EXPECT_NEAR(b.out[1].uv[0], 1.0f, 1e-5f);
        EXPECT_NEAR(b.out[0].uv[0], 0.75f, 1e-5f);
        EXPECT_NEAR(b.out[0].uv[1], 0.25f, 1e-5f);
        EXPECT_NEAR(b.out[3].uv[1], 0.0f, 1e-5f);
        EXPECT_NEAR(b.out[0].tangent[0], 0.0f, 1e-5f);
        EXPECT_NEAR(b.out[3].tangent[1], -0.25f, 1e-5f);
        EXPECT_NEAR(b.out[0].tangent[2], 0.84f, 1e-3f);
    }
    {
        SCOPED_TRACE("particle scale (1, 2, 3)");
        BillboardCase b(kParticleRenderBillboard);
        b.constants.particleScale = Vector3f(1, 2, 3);
        b.store.position[0] = Vector3f(0, 0, -5);
        b.Write();
        // Half the width is 0.5 × 1 and half the height 0.5 × 3, so the height takes the third
        // factor and not the second. The particle's own position is not scaled here.
        ExpectNear(b.out[0].position, Vector3f(-0.5f, 1.5f, -5));
    }
    {
        SCOPED_TRACE("maximum size at a tenth of the viewport");
        BillboardCase b(kParticleRenderBillboard);
        b.settings.maxParticleSize = 0.1f;
        b.store.size[0] = 100.0f;
        // Viewport 10 wide at the far plane 100: 0.5 at depth 5, capped to 0.05 of it.
        b.constants.maxSizeSlope = 0.1f * -10.0f / 100.0f;
        // The limit is slope × z + constant: -0.01 × -5 + 0 = 0.05. Left at the constructor's
        // 1000, the constant would keep the cap from ever taking hold.
        b.constants.maxSizeConstant = 0.0f;
        b.Write();
        EXPECT_NEAR(b.out[1].position.x - b.out[0].position.x, 0.05f, 1e-5f);
    }
    {
        SCOPED_TRACE("behind a camera with a minimum size");
        BillboardCase b(kParticleRenderBillboard);
        b.store.position[0] = Vector3f(0, 0, 5);
        // At z = 5 this slope gives -0.01 × 5, a negative minimum. Corners 0 and 2 are opposite,
        // so their falling together means a quad without area.
        b.constants.minSizeSlope = 0.1f * -10.0f / 100.0f;
        b.Write();
        ExpectNear(b.out[0].position, b.out[2].position);
    }
    {
        SCOPED_TRACE("stretched without speed");
        BillboardCase b(kParticleRenderStretched);
        b.Write();
        // With no velocity there is no direction to stretch along; the quad must shrink to the
        // particle's point and not yield invalid numbers.
        for (int k = 0; k < 4; ++k)
            ExpectNear(b.out[size_t(k)].position, Vector3f(1, 2, -5));
    }
    {
        SCOPED_TRACE("stretched along its velocity");
        BillboardCase b(kParticleRenderStretched);
        b.store.velocity[0] = Vector3f(2, 0, 0);
        b.settings.lengthScale = 2.0f;
        b.Write();
        // Head at the particle, tail two sizes back along the velocity, half a size wide.
        EXPECT_NEAR(b.out[0].position.x, 1.0f, 1e-5f);
        EXPECT_NEAR(b.out[1].position.x, -1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(b.out[0].position.y - b.out[3].position.y), 1.0f, 1e-5f);
    }
}

// --- Scheduling and drawing ---

TEST_F(ParticleRendererTest, TwoBillboardRenderersShareOneChunkAndDrawInQuadBlocks)
{
    ParticleSystemRenderer& small = MakeSystem(100);
    ParticleSystemRenderer& large = MakeSystem(20000);
    Prepare({&small, &large});
    ASSERT_EQ(device.batches.size(), 1u);
    // 100 and 20000 particles need 400 and 80000 vertices of 52 bytes. Their own index counts are
    // 0, because a third job writes one quad list for both. It stops at 16384 quads, 98304
    // indices, as many as 16-bit indices can reach.
    EXPECT_EQ(device.batches[0], (std::vector<JobRecord>{{52, 400, 0}, {52, 80000, 0}, {1, 0, 98304}}));
    // The second renderer follows the first in the same chunk: 400 × 52 = 20800.
    EXPECT_EQ(large.GetGeometryCache().vertexByteOffset, 20800u);
    EXPECT_EQ(device.fences, 1);
    EXPECT_EQ(ParticleSystem::GetRenderFence(), 1);

    Draw({&small, &large});
    ASSERT_EQ(device.vbo->drawn.size(), 1u);
    // The 80000 vertices are split at 65536. The second block starts 16384 quads of 208 bytes
    // further on and uses the quad list again from index 0: 14464 / 4 × 6 = 21696 indices.
    EXPECT_EQ(device.vbo->drawn[0].ranges, (std::vector<Range>{{52, 0, 400, 0, 600},
                                                               {52, 20800, 65536, 0, 98304},
                                                               {52, 20800 + 208 * 16384, 14464, 0, 21696}}));
    // The vertices of the second renderer's first particle and the shared quad list.
    const DynamicVBOChunkHandle chunk = large.GetGeometryCache().chunk;
    const auto* vertices = reinterpret_cast<const Vertex*>(device.VertexBytes(chunk) + 20800);
    ExpectNear(vertices[0].position, Vector3f(-0.5f, 0.5f, -5));
    const uint16_t* indices = device.IndexData(chunk);
    ASSERT_NE(indices, nullptr);
    // The last quad starts at vertex 4 × 16383 and its last corner is 65535, the highest value an
    // index can hold.
    EXPECT_EQ(indices[98303], 65535);

    // The same camera again: nothing to schedule, no fence.
    Prepare({&small, &large});
    EXPECT_EQ(device.batches.size(), 1u);
    EXPECT_EQ(device.fences, 1);
    // A changed projection rebuilds.
    Matrix4x4f projection = camera->GetProjectionMatrix();
    // The camera has not moved, so this shows that the projection belongs to what decides whether
    // cached geometry can be reused.
    projection.Get(0, 0) *= 2.0f;
    camera->SetProjectionMatrix(projection);
    // Only one of the two is rebuilt, which leaves them with geometry in different chunks for the
    // draw below.
    Prepare({&small});
    EXPECT_EQ(device.batches.size(), 2u);
    EXPECT_EQ(device.fences, 2);

    // Renderers of two builds are drawn each from its own chunk.
    device.vbo->drawn.clear();
    Draw({&small, &large});
    ASSERT_EQ(device.vbo->drawn.size(), 2u);
    EXPECT_EQ(device.vbo->drawn[0].chunk, small.GetGeometryCache().chunk.id);
    EXPECT_EQ(device.vbo->drawn[0].ranges, (std::vector<Range>{{52, 0, 400, 0, 600}}));
    EXPECT_EQ(device.vbo->drawn[1].chunk, large.GetGeometryCache().chunk.id);
    // The larger renderer was not prepared again, so it still draws its two blocks from the first
    // chunk.
    EXPECT_EQ(device.vbo->drawn[1].ranges.size(), 2u);
}

TEST_F(ParticleRendererTest, RendererOutsideTheModesAndEmptySystemsDrawNothing)
{
    // Mode 7 has particles but no geometry of its own; the other system has a valid mode but no
    // particles. Neither may cause a job or a fence.
    ParticleSystemRenderer& unknown = MakeSystem(10, 7);
    ParticleSystemRenderer& empty = MakeSystem(0);
    Prepare({&unknown, &empty});
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(device.fences, 0);
    Draw({&unknown, &empty});
    // The buffer may never have been asked for, so the pointer is tested before it is followed.
    EXPECT_TRUE(device.vbo == nullptr || device.vbo->drawn.empty());
}

TEST_F(ParticleRendererTest, RenderPreparesThatRendererAloneForTheCurrentCamera)
{
    ParticleSystemRenderer& renderer = MakeSystem(3);
    // A second system that is not handed to Render: its 20 vertices must not turn up in the batch.
    MakeSystem(5);
    renderer.Render(0, pass);
    ASSERT_EQ(device.batches.size(), 1u);
    // Three particles make 12 vertices, and the shared quad list is just as long as needed, 18
    // indices.
    EXPECT_EQ(device.batches[0], (std::vector<JobRecord>{{52, 12, 0}, {1, 0, 18}}));
    ASSERT_EQ(device.vbo->drawn.size(), 1u);
    EXPECT_EQ(device.vbo->drawn[0].ranges, (std::vector<Range>{{52, 0, 12, 0, 18}}));
}

// --- Mesh particles ---

TEST_F(ParticleRendererTest, MeshParticlesAreCutUnderTheVertexLimit)
{
    {
        SCOPED_TRACE("24 vertices, 2000 particles");
        Mesh& mesh = MakeMeshOf(24, 12);
        ParticleSystemRenderer& renderer = MakeMeshSystem({&mesh}, 2000);
        Prepare({&renderer});
        const MeshParticleDrawInfo& info = renderer.GetGeometryCache().meshInfo;
        ASSERT_EQ(info.drawCount, 2);
        // 1365 × 24 = 32760 vertices fit in a draw; one more particle would make 32784, which is
        // over the limit. Cuts fall between particles and do not split one.
        EXPECT_EQ(info.cutParticle[0], 1365u);
        EXPECT_EQ(info.cutVertex[0], 32760u);
        // The cuts are running totals, not sizes: the second draw covers particles 1365 to 1999
        // and ends at 2000 × 24 vertices and 2000 × 36 indices.
        EXPECT_EQ(info.cutParticle[1], 2000u);
        EXPECT_EQ(info.cutVertex[1], 48000u);
        EXPECT_EQ(info.cutIndex[1], 72000u);
        // Position, colour: stride 16; the second draw's indices count from its own first vertex.
        EXPECT_EQ(info.stride, 16);
        // Mesh particles write their own indices, so there is one job and no quad list.
        ASSERT_EQ(device.batches.back(), (std::vector<JobRecord>{{16, 48000, 72000}}));
        const uint16_t* indices = device.IndexData(renderer.GetGeometryCache().chunk);
        ASSERT_NE(indices, nullptr);
        EXPECT_EQ(indices[36 * 1365], 0);
        // The last index before the cut belongs to particle 1364, whose vertices start at 32760 -
        // 24; the mesh's own last index is 11.
        EXPECT_EQ(indices[36 * 1365 - 1], 32760 - 24 + 11);
        device.vbo->drawn.clear();
        Draw({&renderer});
        ASSERT_EQ(device.vbo->drawn.size(), 2u);
        // The remaining 635 particles have 15240 vertices. Both offsets are in bytes: 16 per
        // vertex and 2 per index.
        EXPECT_EQ(device.vbo->drawn[1].ranges, (std::vector<Range>{{16, 16 * 32760, 15240, 2 * 36 * 1365, 36 * 635}}));
    }
    {
        SCOPED_TRACE("40000 vertices");
        Mesh& mesh = MakeMeshOf(40000, 1);
        ParticleSystemRenderer& renderer = MakeMeshSystem({&mesh}, 20);
        LogCapture log;
        Prepare({&renderer});
        const MeshParticleDrawInfo& info = renderer.GetGeometryCache().meshInfo;
        // One mesh copy is already over the limit, so a cut falls before each particle, starting
        // with an empty range at particle 0. The eight cuts then end at particle 7, and the other
        // 13 are left out with a message.
        ASSERT_EQ(info.drawCount, 8);
        EXPECT_EQ(info.cutParticle[0], 0u);
        EXPECT_EQ(info.cutParticle[7], 7u);
        EXPECT_EQ(info.cutVertex[7], 7u * 40000u);
        EXPECT_NE(log.Text().find("Mesh particle system has too many vertices - some particles will be ignored"),
                  std::string::npos);
    }
}

TEST_F(ParticleRendererTest, SortedMeshParticlesAreCutInTheirDrawnOrder)
{
    // With 20000 and 10 vertices the place of a cut depends strongly on which particles come
    // first, so cuts made in the wrong order show up.
    Mesh& large = MakeMeshOf(20000, 1);
    Mesh& small = MakeMeshOf(10, 1);
    ParticleSystemRenderer& renderer = MakeMeshSystem({&large, &small}, 12);
    renderer.GetSettings().sortMode = kParticleSortOldestLast;
    ParticleStore& store = SystemOf(renderer).GetStore();
    // Ages run 0, 37, 74, 11, 48 and so on: all different and not in order, so sorting really
    // moves particles.
    for (size_t i = 0; i < store.GetParticleCount(); ++i)
        store.agePercent[i] = float((i * 37) % 100);
    MeshParticleDrawInfo unsorted;
    // Called directly on the store before Prepare has sorted it, to get the cuts of the unsorted
    // order for comparison.
    ASSERT_TRUE(ParticleSystemRenderer::SetupMeshParticles(renderer, store, unsorted));
    // The info holds a reference to each mesh's data. Nothing else lets go of this local one, so
    // the test releases them.
    for (uint32_t m = 0; m < unsorted.meshCount; ++m)
        unsorted.meshes[m].data->Release();

    Prepare({&renderer});
    const MeshParticleDrawInfo& info = renderer.GetGeometryCache().meshInfo;
    // Prepare sorts the store in place, so its arrays can be read here in drawn order.
    for (size_t i = 1; i < store.GetParticleCount(); ++i)
        EXPECT_LE(store.agePercent[i - 1], store.agePercent[i]);
    // Cutting a copy again from the sorted store must give the renderer's own cuts; cuts taken
    // before the sort would not fit the vertices written.
    MeshParticleDrawInfo sorted = info;
    ParticleSystemRenderer::ComputeMeshParticleCuts(store, sorted, false);
    ASSERT_EQ(sorted.drawCount, info.drawCount);
    bool differs = unsorted.drawCount != info.drawCount;
    for (uint16_t d = 0; d < info.drawCount; ++d)
    {
        EXPECT_EQ(info.cutParticle[d], sorted.cutParticle[d]);
        EXPECT_EQ(info.cutVertex[d], sorted.cutVertex[d]);
        differs = differs || unsorted.cutVertex[d] != info.cutVertex[d];
    }
    // The case matters: the store's order before sorting cuts elsewhere.
    EXPECT_TRUE(differs);
}

TEST_F(ParticleRendererTest, MeshVerticesArePlacedTurnedScaledAndTinted)
{
    Mesh& quad = MakeQuad();
    const ColorRGBA32 colors[4] = {{255, 255, 255, 255}, {127, 127, 127, 127}, {0, 0, 0, 0}, {255, 0, 0, 255}};
    quad.SetColors32(colors, 4);
    ParticleSystemRenderer& renderer = MakeMeshSystem({&quad}, 1);
    renderer.GetSettings().pivot = Vector3f(1, 0, 0);
    ParticleStore& store = SystemOf(renderer).GetStore();
    store.position[0] = Vector3f(10, 0, 0);
    store.size[0] = 2.0f;
    store.color[0] = ColorRGBA32(255, 128, 64, 255);
    Prepare({&renderer});
    const ParticleSystemRenderer::GeometryCache& cache = renderer.GetGeometryCache();
    ASSERT_EQ(cache.meshInfo.stride, 16);
    // The chunk may be shared, so the renderer's own offset is added to the chunk's start.
    const uint8_t* bytes = device.VertexBytes(cache.chunk) + cache.vertexByteOffset;
    struct MeshVertex
    {
        Vector3f position;
        uint8_t color[4];
    };
    MeshVertex v[4];
    // Copied rather than cast, so neither alignment nor aliasing matters. The struct is 16 bytes,
    // the stride asserted above.
    std::memcpy(v, bytes, sizeof(v));
    // Vertex 1 at mesh x 1: (1 + 2) × 2 = 6 from the particle; vertex 0 at 4.
    ExpectNear(v[0].position, Vector3f(14, 0, 0));
    ExpectNear(v[1].position, Vector3f(16, 0, 0));
    EXPECT_EQ(v[0].color[0], 255);
    EXPECT_EQ(v[0].color[1], 128);
    // Vertex colour times particle colour: 127 × 128 / 255 is about 63.7 and is written as 64.
    EXPECT_EQ(v[1].color[1], 64);
    EXPECT_EQ(v[2].color[3], 0);
}

TEST_F(ParticleRendererTest, MeshRenderersStartOnAMultipleOfTheirStride)
{
    // Position, normal and colour make 12 + 12 + 4 = 28 bytes a vertex. The other mesh adds a UV
    // pair for 36, so the two strides differ inside one chunk.
    Mesh& withNormals = MakeMeshOf(10, 1);
    std::vector<Vector3f> normals(10, Vector3f(0, 0, 1));
    withNormals.SetNormals(normals.data(), 10);
    Mesh& withUVs = MakeMeshOf(4, 1);
    std::vector<Vector3f> fourNormals(4, Vector3f(0, 0, 1));
    withUVs.SetNormals(fourNormals.data(), 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    withUVs.SetUV(0, uv, 4);
    ParticleSystemRenderer& first = MakeMeshSystem({&withNormals}, 1);
    ParticleSystemRenderer& second = MakeMeshSystem({&withUVs}, 1);
    Prepare({&first, &second});
    EXPECT_EQ(first.GetGeometryCache().meshInfo.stride, 28);
    EXPECT_EQ(second.GetGeometryCache().meshInfo.stride, 36);
    // The first renderer ends at 10 × 28 = 280, and the next multiple of 36 is 288. There the
    // start is a whole number of vertices, 8, which 280 would not be.
    EXPECT_EQ(second.GetGeometryCache().vertexByteOffset, 288u);
    // Three 16-bit indices lie before it; index offsets need no such rounding.
    EXPECT_EQ(second.GetGeometryCache().indexByteOffset, 6u);
    ASSERT_EQ(device.batches.size(), 1u);
    EXPECT_EQ(device.batches[0], (std::vector<JobRecord>{{28, 10, 3}, {36, 4, 3}}));
    // The second mesh's vertex 2 at its own place: UV (1, 1) after position, normal and colour.
    float written[2];
    // 288 is the renderer's start, 2 × 36 skips two vertices and 28 skips position, normal and
    // colour.
    std::memcpy(written, device.VertexBytes(second.GetGeometryCache().chunk) + 288 + 2 * 36 + 28, sizeof(written));
    EXPECT_EQ(written[0], 1.0f);
    EXPECT_EQ(written[1], 1.0f);
}

TEST(ParticleBillboards, AxesAndNormalsOfTheGeometryConstants)
{
    {
        SCOPED_TRACE("vertical billboards under a camera looking straight down");
        BillboardCase b(kParticleRenderVertical);
        // Camera space looks down -z: a camera turned to look down world -y.
        Matrix4x4f down = Matrix4x4f::Identity();
        // This makes camera z equal to world y, so points below the camera get a negative z and
        // lie in front of it.
        down.Get(1, 1) = 0.0f;
        down.Get(1, 2) = -1.0f;
        down.Get(2, 1) = 1.0f;
        down.Get(2, 2) = 0.0f;
        b.constants.worldToCamera = down;
        b.Write();
        // The view direction and the world's up axis are parallel here and leave no side
        // direction. The axis must come out as zero and not as the invalid result of normalising a
        // zero vector.
        ExpectNear(b.constants.sideAxis, Vector3f(0, 0, 0));
    }
    {
        SCOPED_TRACE("bent normals");
        BillboardCase b(kParticleRenderBillboard);
        b.settings.normalDirection = 0.0f;
        b.Write();
        // A normal direction of 0 gives the cosine of 45 degrees, where 1 gives that of 90. Vertex
        // 0's unit direction to its corner, (-0.7071, 0.7071), times 0.7071 is the (-0.5, 0.5)
        // expected below, with no flat part added.
        EXPECT_NEAR(b.constants.normalBend, 0.70710677f, 1e-7f);
        ExpectNear(b.constants.flatNormal, Vector3f(0, 0, 0));
        // Vertex 0 leans out towards its corner.
        ExpectNear(b.out[0].normal, Vector3f(-0.5f, 0.5f, 0));
    }
}
