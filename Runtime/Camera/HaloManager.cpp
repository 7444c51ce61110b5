/*
 * Draws light halos for the current camera as small triangle fans in one strip. RenderRenderable
 * has PrepareJobs cull the halos and copy the visible ones into batches, lets the device run
 * WriteHaloVertices on them, waits on the fence and then issues a single draw. A batch belongs to
 * its job through userData: the writer frees it and clears the pointer, and FreeHaloJobs releases
 * those still set. The vertex count promised by PrepareJobs must equal what the writer puts out.
 * CreateHaloManager registers with the camera manager only if that already exists.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <cstring>
#include <new>

using Mirel::Material;

namespace
{
HaloManager* s_HaloManager = nullptr;

// Must describe the members of HaloVertex, for the same reason as its size must equal the stride.
constexpr uint32_t kHaloChannels =
    kShaderChannelVertexMask | kShaderChannelColorMask | kShaderChannelTexCoord0Mask;

VertexFormatHolder& HaloFormatHolder()
{
    static VertexFormatHolder holder {kHaloChannels, nullptr, 0};
    return holder;
}

// By instance id, so a material the object system destroyed is made again instead of reused.
Material* LoadHaloMaterial(InstanceID& id)
{
    if (Material* kept = Material::FindKept(id))
        return kept;
    return Material::CreateKept(id, ScriptMapper::FindShaderInGlobalMap("Hidden/Internal-Halo"));
}

uint8_t ToLinearByte(uint8_t value)
{
    // The standard sRGB to linear curve, on one byte. 10 lies on the straight part and gives 1;
    // 128 lies on the power part, where about 0.216 gives 55. The added 0.5 rounds to nearest.
    float c = float(value) / 255.0f;
    if (c <= 0.04045f)
        c = c / 12.92f;
    else if (c < 1.0f)
        c = std::pow((c + 0.055f) / 1.055f, 2.4f);
    else
        c = 1.0f;
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return uint8_t(c * 255.0f + 0.5f);
}

struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// The writer steps through the buffer by the size of this struct, while the jobs reserve it by
// kVertexStride.
static_assert(sizeof(HaloVertex) == HaloManager::kVertexStride);
// The sub-shader the material's shader draws with.
int32_t ActiveSubShader(const Mirel::Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr
               ? shader->GetRuntimeShader()->GetActiveSubShaderIndex()
               : 0;
}
} // namespace

HaloManager::~HaloManager()
{
    // Zero means no material was made. Otherwise the object may already be gone, so it is looked
    // up by id first.
    if (m_Material != 0)
        if (Object* material = FindObjectInInstanceIDMap(m_Material))
            DestroySingleObject(material);
}

int32_t HaloManager::AddHalo()
{
    Halo halo;
    // Halos are only appended, so the last one has the highest handle and one more is unique among
    // the live ones. Handles start at 1. A deleted last handle is given out again: with 1, 2, 3
    // and 3 deleted, the next halo is 3, so callers must forget a handle once they delete it.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layerMask,
                             float size)
{
    for (Halo& halo : m_Halos)
    {
        // A handle that matches no halo ends the loop without a change.
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.layerMask = layerMask;
        halo.size = size;
        return;
    }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
    {
        if (it->handle == handle)
        {
            // Erasing keeps the others in ascending handle order, which AddHalo depends on.
            m_Halos.erase(it);
            return;
        }
    }
}

const HaloManager::Halo* HaloManager::FindHalo(int32_t handle) const
{
    for (const Halo& halo : m_Halos)
    {
        if (halo.handle == handle)
            return &halo;
    }
    return nullptr;
}

uint32_t HaloManager::PrepareJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear,
                                  GeometryJobFence fence, std::vector<GeometryJobData>& jobs)
{
    uint32_t total = 0;
    HaloBatch* batch = nullptr;
    // Hands the open batch to a new job, which owns it from then on, and adds its vertices to the
    // total. Resetting batch makes the next visible halo start another.
    auto close = [&] {
        GeometryJobData job;
        job.fence = fence;
        job.userData = batch;
        job.vertexStride = kVertexStride;
        job.vertexCount = batch->count * kVerticesPerHalo;
        total += job.vertexCount;
        jobs.push_back(job);
        batch = nullptr;
    };
    for (Halo& halo : m_Halos)
    {
        // Stored before the halo is copied, because the writer takes the camera-space position
        // from the copy. At size 2 a centre at z -1.5 is skipped and one at -2 is kept; a NaN
        // depth is skipped too, as the comparison is negated.
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.position);
        // The camera looks along -z: a centre closer than the halo's size, or behind, is skipped.
        if (!(halo.viewPosition.z <= -halo.size) || (halo.layerMask & cullingMask) == 0)
            continue;
        if (batch == nullptr)
        {
            // Allocated only once a halo is visible, so no job is empty. The placement new is why
            // both places that free a batch call its destructor and then FreeWithLabel with this
            // same label.
            void* memory = MallocWithLabel(sizeof(HaloBatch), kMemTempJobAlloc, 16, __FILE__, __LINE__);
            batch = new (memory) HaloBatch;
            batch->linear = linear;
        }
        // A copy, so the writer does not touch the manager's own list.
        batch->halos[batch->count++] = halo;
        if (batch->count == kHalosPerJob)
            close();
    }
    // The last batch is usually not full and still needs its job.
    if (batch != nullptr)
        close();
    return total;
}

void WriteHaloVertices(GeometryJobData* data)
{
    auto* batch = static_cast<HaloManager::HaloBatch*>(data->userData);
    if (batch == nullptr)
        return;
    // Without output memory the loop is skipped, but the batch is still freed below.
    auto* out = data->output != nullptr ? static_cast<HaloVertex*>(data->output->vertices) : nullptr;
    for (uint32_t i = 0; out != nullptr && i < batch->count; ++i)
    {
        const HaloManager::Halo& halo = batch->halos[i];
        const float x = halo.viewPosition.x, y = halo.viewPosition.y, z = halo.viewPosition.z;
        const float s = halo.size;
        ColorRGBA32 c = halo.color;
        // Fades the halo out as the camera gets near. At size 2 and z -3, k is 129 and a byte of
        // 200 becomes 200 * 129 >> 8 = 100; k = 256 would leave it unchanged. PrepareJobs
        // guarantees z <= -s, which keeps k at 1 or more and, for size 0, keeps the division from
        // being reached.
        if (z > -2.0f * s)
        {
            // k runs from 1 at z = -s up to 256 just in front of z = -2s.
            const int32_t k = int32_t(std::floor(255.0f * (-z / s) - 255.0f + 0.5f)) + 1;
            auto fade = [k](uint8_t byte) { return uint8_t((uint32_t(byte) * uint32_t(k)) >> 8); };
            c = ColorRGBA32(fade(c.r), fade(c.g), fade(c.b), fade(c.a));
        }
        // Converted after the fade, which therefore works on the bytes as stored. Alpha is faded
        // but not converted.
        if (batch->linear)
            c = ColorRGBA32(ToLinearByte(c.r), ToLinearByte(c.g), ToLinearByte(c.b), c.a);
        // The larger z brings the centre a third of the size closer to the camera than the rim, so
        // the fan is a shallow cone.
        const HaloVertex centre {x, y, z + 0.333f * s, c, 0.5f, 0.5f};
        const HaloVertex rim[8] = {
            {x - s, y, z, c, 0.0f, 0.5f},     {x - s, y - s, z, c, 0.0f, 0.0f}, {x, y - s, z, c, 0.5f, 0.0f},
            {x + s, y - s, z, c, 1.0f, 0.0f}, {x + s, y, z, c, 1.0f, 0.5f},     {x + s, y + s, z, c, 1.0f, 1.0f},
            {x, y + s, z, c, 0.5f, 1.0f},     {x - s, y + s, z, c, 0.0f, 1.0f},
        };
        // C, C, then the rim around C back to L, then C, C: eight triangles fanned around the
        // centre, the doubled centres making the joins between halos degenerate.
        *out++ = centre;
        // Nine steps for eight rim points: r % 8 returns to the first and closes the fan. With the
        // centre before the loop and the two after it, a halo takes 1 + 18 + 2 = 21 vertices, and
        // kVerticesPerHalo has to match.
        for (int32_t r = 0; r < 9; ++r)
        {
            *out++ = centre;
            *out++ = rim[r % 8];
        }
        *out++ = centre;
        *out++ = centre;
    }
    batch->~HaloBatch();
    FreeWithLabel(batch, kMemTempJobAlloc);
    // Tells FreeHaloJobs that this batch is already released.
    data->userData = nullptr;
}

void FreeHaloJobs(std::vector<GeometryJobData>& jobs)
{
    for (GeometryJobData& job : jobs)
    {
        if (auto* batch = static_cast<HaloManager::HaloBatch*>(job.userData))
        {
            batch->~HaloBatch();
            FreeWithLabel(batch, kMemTempJobAlloc);
            job.userData = nullptr;
        }
    }
    jobs.clear();
}

void HaloManager::RenderRenderable(const CullResults& cullResults, ShaderPassContext& context)
{
    // Halos are left out when the camera renders with a replacement shader.
    if (m_Halos.empty() || cullResults.replacement.shader != nullptr)
        return;
    // Material and camera are checked before the fence and batches exist, so these returns leave
    // nothing to release.
    Material* material = LoadHaloMaterial(m_Material);
    if (material == nullptr)
        return;
    CameraManager* cameras = GetCameraManagerPtr();
    Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const GeometryJobFence fence = device.AllocateGeometryJobFence();
    std::vector<GeometryJobData> jobs;
    std::vector<GeometryJobOutput> outputs;
    const uint32_t total = PrepareJobs(camera->GetWorldToCameraMatrix(), camera->GetCullingMask(),
                                       GetActiveColorSpace() == 1, fence, jobs);
    if (jobs.empty())
    {
        // The fence is already allocated, so it is synchronised even with no job to wait for.
        device.SyncGeometryJob(fence);
        return;
    }
    // Sized in full before addresses are taken; growing the vector later would leave the jobs with
    // dangling output pointers.
    outputs.resize(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].output = &outputs[i];
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&WriteHaloVertices, jobs.data(), int32_t(jobs.size()),
                                          kPrimitiveTriangleStrip, &chunk);
    // Must come before the batches are freed and before jobs and outputs go out of scope, since
    // the writer uses all of them.
    device.SyncGeometryJob(fence);
    // Jobs the device did not run (no chunk) still own their batches.
    FreeHaloJobs(jobs);
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (chunk.vertices == nullptr || vbo == nullptr)
        return;

    // Both matrices are put back after the draw, so whatever renders next finds the ones set
    // before.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in camera space.
    device.SetViewMatrix(Matrix4x4f::Identity());
    if (const ShaderChannelBindings* bindings = material->SetPass(0, context, ActiveSubShader(*material)))
    {
        VertexFormat* format = GetCachedVertexFormat(HaloFormatHolder());
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(bindings->channelMask, nullptr) : nullptr;
        // One range covers the vertices of all jobs, so they have to lie one after another in the
        // chunk.
        DynamicVBOChunkRange range;
        range.stride = kVertexStride;
        range.vertexCount = total;
        vbo->DrawChunk(chunk, *bindings, kHaloChannels, declaration, &range, 1);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

void CreateHaloManager()
{
    // A second call neither replaces the manager nor registers it twice.
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = MIREL_NEW(HaloManager, kMemRenderer);
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->AddRenderable(*s_HaloManager, HaloManager::kRenderQueue);
}

void DestroyHaloManager()
{
    if (s_HaloManager == nullptr)
        return;
    // Unregistered before it is deleted, so the camera manager is not left with a reference to
    // freed memory.
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RemoveRenderable(*s_HaloManager);
    MIREL_DELETE(s_HaloManager, kMemRenderer);
    s_HaloManager = nullptr;
}
