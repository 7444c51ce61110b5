/*
 * Fades and draws the lens flares of lights for cameras that have a flare layer. Lights hold index
 * handles to records, and each registered camera has a brightness array that runs parallel to
 * those records. RenderFlares drives the work: it steps the current camera's brightness through
 * the visibility jobs, turns the elements of flares above zero into geometry jobs, waits for them,
 * and draws the resulting chunk in runs of one texture. Elements keep the same order in the jobs,
 * the drawn list and the chunk, and the draw offsets depend on that.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <new>

using Mirel::Material;

namespace
{
FlareManager* s_FlareManager = nullptr;

// Must describe the same data as FlareVertex, since this mask goes to DrawChunk with the vertices
// the geometry jobs write.
constexpr uint32_t kFlareChannels = kShaderChannelVertexMask | kShaderChannelColorMask | kShaderChannelTexCoord0Mask;

VertexFormatHolder& FlareFormatHolder()
{
    static VertexFormatHolder holder{kFlareChannels, nullptr, 0};
    return holder;
}

int32_t FlareTextureID()
{
    static const int32_t id = GetPropertyID("_FlareTexture");
    return id;
}

// The layout written straight into the chunk: 12 bytes of position, 4 of colour and 8 of texture
// coordinates make the 24 of kVertexStride.
struct FlareVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == FlareManager::kVertexStride);

// One visibility job's flares: where each lies in the viewport, whether something hides it, and
// the brightness entry the job moves.
struct VisibilityEntry
{
    Vector3f viewport;
    float fadeSpeed;
    // Points into the camera's brightness array, which must not be resized until the jobs have
    // been waited for.
    float* brightness;
    bool directional;
    bool occluded;
};
struct VisibilityBatch
{
    uint32_t count = 0;
    float farClip = 0.0f;
    float dt = 1.0f;
    VisibilityEntry entries[FlareManager::kFlaresPerVisibilityJob];
};

void FlareVisibilityJob(void* userData, uint32_t index)
{
    // The index picks a whole batch, and a record appears in one batch only, so parallel jobs
    // never write the same brightness.
    VisibilityBatch& batch = static_cast<VisibilityBatch*>(userData)[index];
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        VisibilityEntry& e = batch.entries[i];
        const float target = GetFlareVisibilityTarget(e.viewport, e.directional, batch.farClip, e.occluded);
        *e.brightness = StepFlareBrightness(*e.brightness, target, e.fadeSpeed * batch.dt);
    }
}

// The sRGB encoding, continued above 1 by a plain 2.2 power because a flare's brightness may
// exceed 1. For example, 0.5 gives about 0.735 and 2 gives about 1.37.
float LinearToGammaChannel(float f)
{
    if (f <= 0.0f)
        return 0.0f;
    if (f <= 0.0031308f)
        return 12.92f * f;
    if (f < 1.0f)
        return 1.055f * std::pow(f, 1.0f / 2.4f) - 0.055f;
    if (f == 1.0f)
        return 1.0f;
    return std::pow(f, 1.0f / 2.2f);
}

// The sRGB decoding, the inverse of the function above within 0 to 1: 0.5 gives about 0.214.
float GammaToLinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Clamps before scaling, so an overbright channel saturates at 255 instead of wrapping around.
// Adding 0.5 rounds to nearest: 0.5 becomes 128.
uint8_t PackChannel(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return uint8_t(c * 255.0f + 0.5f);
}

Material* ResolveMaterial(InstanceID& id)
{
    // Looks for the kept material first, so the shader is searched for by name only when there is
    // none.
    if (Material* kept = Material::FindKept(id))
        return kept;
    return Material::CreateKept(id, ScriptMapper::FindShaderInGlobalMap("Hidden/Internal-Flare"));
}

// An id of 0, an object that is gone or one of another class all give null, and
// PrepareGeometryJobs then skips the flare.
const Flare* ResolveFlareObject(InstanceID id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Flare::kClassID) ? static_cast<const Flare*>(object) : nullptr;
}
// The sub-shader the material's shader draws with.
int32_t ActiveSubShader(const Mirel::Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr
               ? shader->GetRuntimeShader()->GetActiveSubShaderIndex()
               : 0;
}
} // namespace

// --- FlareLayer ---

void FlareLayer::RegisterWithManager()
{
    // The manager keys its brightness arrays by the camera on the same game object; without one,
    // the layer registers nothing.
    if (Camera* camera = GetGameObject().QueryComponent<Camera>())
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::UnregisterFromManager()
{
    if (Camera* camera = GetGameObject().QueryComponent<Camera>())
        GetFlareManager().RemoveCamera(*camera);
}

template <class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(FlareLayer)

// --- FlareManager ---

FlareManager::FlareManager() = default;
FlareManager::~FlareManager()
{
    if (m_Material != 0)
        if (Object* material = FindObjectInInstanceIDMap(m_Material))
            DestroySingleObject(material);
}

int32_t FlareManager::AddFlare()
{
    // Reuses the lowest free index before growing. With records 0 to 2 and record 1 deleted, the
    // next flare gets handle 1.
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // Without this reset the new flare would begin with the brightness that the deleted
            // one had left in each camera.
            for (auto& entry : m_Brightness)
                entry.second[i] = 0.0f;
            return int32_t(i);
        }
    }
    m_Flares.emplace_back();
    // Every camera's array grows together with the records, because UpdateVisibility indexes it by
    // record without a bounds check.
    for (auto& entry : m_Brightness)
        entry.second.push_back(0.0f);
    return int32_t(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, uint32_t, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    // The used flag is left as it is, so updating a deleted record does not bring it back.
    FlareRecord& record = m_Flares[size_t(handle)];
    record.flare = flare;
    record.position = position;
    record.directional = directional;
    record.color = color;
    record.ignoreLayers = ignoreLayers;
    record.brightness = brightness;
    record.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    // The record stays in place rather than being erased, because erasing it would shift the
    // handles that other lights hold.
    m_Flares[size_t(handle)].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Sizes the array to the present record count, and also restarts the fades of a camera that
    // was already registered.
    m_Brightness[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Brightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto it = m_Brightness.find(&camera);
    // The map does not move its values when other cameras come or go, so the pointer holds until
    // this camera is removed.
    return it != m_Brightness.end() ? &it->second : nullptr;
}

float GetFlareVisibilityTarget(const Vector3f& viewport, bool directional, float farClip, bool occluded)
{
    // A directional flare has no distance, so the far plane cannot cut it off.
    const bool inFront = directional || viewport.z < farClip;
    // Both bounds exclusive: a flare exactly on the viewport's edge counts as off screen.
    const bool onScreen = viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
    return inFront && onScreen && !occluded ? 1.0f : 0.0f;
}

// The clamps are to 0 and 1 rather than to the target, which works because the targets are 0 or 1.
// With a step of 0.3 a flare goes 0, 0.3, 0.6, 0.9, 1 when fading in, and loses 0.15 per call when
// fading out.
float StepFlareBrightness(float brightness, float target, float step)
{
    if (target > brightness)
        return std::min(brightness + step, 1.0f);
    if (target < brightness)
        return std::max(brightness - step * 0.5f, 0.0f);
    return brightness;
}

void FlareManager::UpdateVisibility(const Camera& camera)
{
    auto it = m_Brightness.find(&camera);
    if (it == m_Brightness.end())
        return;
    std::vector<float>& brightness = it->second;
    const TimeManager* time = GetTimeManager();
    // Outside play there is no running clock to fade by. With a step of 1 and the default fade
    // speed of 3, a flare reaches its target in a single update.
    const float dt = IsPlayModeActive() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const Vector3f eye = camera.GetPosition();
    // The physics answers raycasts on the main thread only: the occlusion is found here, the
    // jobs turn it and the viewport position into the fade.
    IRaycast* raycast = GetRaycastInterface();
    std::vector<VisibilityBatch> batches;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        if (!record.used)
            continue;
        // Opens a batch for the first used flare and again whenever the last one is full: 23 used
        // flares give batches of 10, 10 and 3.
        if (batches.empty() || batches.back().count == kFlaresPerVisibilityJob)
        {
            batches.emplace_back();
            batches.back().farClip = camera.GetFarClipPlane();
            batches.back().dt = dt;
        }
        // This reference is good only within the iteration, since the next emplace_back may move
        // the batches. The jobs get their pointer after the vector is complete.
        VisibilityEntry& entry = batches.back().entries[batches.back().count++];
        entry.directional = record.directional;
        entry.fadeSpeed = record.fadeSpeed;
        entry.brightness = &brightness[i];
        // A directional flare is placed relative to the eye, so moving the camera without turning
        // it leaves the flare where it is on screen.
        entry.viewport = camera.WorldToViewportPoint(record.directional ? eye + record.position : record.position);
        entry.occluded = false;
        if (raycast != nullptr)
        {
            Ray ray;
            ray.origin = eye;
            // A directional light has no end point for the ray, so a fixed length serves. For
            // other flares the ray stops at the source, and colliders behind it do not count.
            float length = 10000.0f;
            // The ray runs from the eye towards the light. A directional record stores the way the
            // light shines, hence the minus: light going (0, -1, 0) is tested along (0, 1, 0).
            Vector3f direction = record.directional ? -record.position : record.position - eye;
            const float magnitude = Magnitude(direction);
            if (!record.directional)
                length = magnitude;
            // With the eye exactly at the source there is no direction to divide out, and the
            // flare stays unoccluded.
            if (magnitude > 0.0f)
            {
                ray.direction = direction / magnitude;
                RaycastHit hit;
                entry.occluded =
                    raycast->Raycast(ray, int32_t(~record.ignoreLayers), kQueryTriggerUseGlobal, hit, length);
            }
        }
    }
    if (batches.empty())
        return;
    if (GetJobSystem() != nullptr)
    {
        JobGroupHandle handle;
        ScheduleJobForEach(handle, &FlareVisibilityJob, batches.data(), uint32_t(batches.size()), nullptr);
        // The wait is required before returning: the jobs read the local batches and write into
        // the camera's array.
        SyncJobGroup(handle);
    }
    else
    {
        // Without a job system the same function runs here, batch by batch, with the same result.
        for (uint32_t i = 0; i < batches.size(); ++i)
            FlareVisibilityJob(batches.data(), i);
    }
}

// The v values count from the opposite edge to the vertices' own, and FlareGeometryJob turns them
// over with 1 - v.
void GetFlareAtlasCell(int32_t layout, int32_t k, float hx, float hy, float out[4])
{
    float uMin, vMin, uMax, vMax;
    if (layout == 0 && k <= 0)
    {
        uMin = hx, vMin = hy, uMax = 1.0f - hx, vMax = 0.5f - hy;
    }
    else if (layout == 0)
    {
        // The images after the first fill two columns in the second half, each 0.5 wide and 0.25
        // high. Image 4 gives j = 3, so u runs from 0.5 to 1 and v from 0.75 to 1 before
        // shrinking.
        const int32_t j = k - 1;
        uMin = 0.5f * float(j & 1) + hx;
        vMin = 0.5f + 0.25f * float(j >> 1) + hy;
        uMax = 0.5f * float((j & 1) + 1) - hx;
        vMax = 0.5f + 0.25f * float((j >> 1) + 1) - hy;
    }
    else if (layout == 1 && k <= 0)
    {
        uMin = 0.0f, vMin = 0.0f, uMax = 1.0f - hx, vMax = 0.5f - hy;
    }
    else if (layout == 1 && k == 1)
    {
        uMin = 0.0f, vMin = 0.5f, uMax = 0.5f - hx, vMax = 0.75f - hy;
    }
    else if (layout == 1 && k == 2)
    {
        uMin = 0.0f, vMin = 0.75f, uMax = 0.5f - hx, vMax = 1.0f - hy;
    }
    else if (layout == 1)
    {
        // From image 3 on, cells are 0.25 wide and 0.125 high, right of the two middle images.
        // Image 6 gives j = 3: u from 0.75 to 1, v from 0.625 to 0.75.
        const int32_t j = k - 3;
        uMin = 0.5f + 0.25f * float(j & 1) + hx;
        vMin = 0.5f + 0.125f * float(j >> 1) + hy;
        uMax = 0.5f + 0.25f * float((j & 1) + 1) - hx;
        vMax = 0.5f + 0.125f * float((j >> 1) + 1) - hy;
    }
    else
    {
        // A grid of g x g (layout 1 never comes here, so g is never 0).
        const int32_t g = layout - 1;
        const float gf = float(g);
        // Images run along a row first. Layout 3 gives g = 2, so image 2 lies in column 0 of row
        // 1: u from 0 to 0.5, v from 0.5 to 1.
        uMin = float(k % g) / gf + hx;
        vMin = float(k / g) / gf + hy;
        uMax = float(k % g + 1) / gf - hx;
        vMax = float(k / g + 1) / gf - hy;
    }
    out[0] = uMin, out[1] = vMin, out[2] = uMax, out[3] = vMax;
}

void FlareGeometryJob(GeometryJobData* data)
{
    auto* batch = static_cast<FlareManager::GeometryBatch*>(data->userData);
    if (batch == nullptr)
        return;
    // With no output to write to, the loop is skipped but the batch is still freed below.
    auto* out = data->output != nullptr ? static_cast<FlareVertex*>(data->output->vertices) : nullptr;
    for (uint32_t i = 0; out != nullptr && i < batch->count; ++i)
    {
        const FlareManager::ElementJob& job = batch->elements[i];
        const FlareElement& element = *job.element;
        const Vector3f& p = job.viewPosition;
        // The distance from the view axis gives the unit direction that rotated elements face.
        // Close to the axis it would divide by almost zero, so (1, 0) is used instead.
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        const float dx = length > 1e-5f ? p.x / length : 1.0f;
        const float dy = length > 1e-5f ? p.y / length : 0.0f;
        float cell[4];
        GetFlareAtlasCell(job.textureLayout, element.imageIndex, job.halfTexelX, job.halfTexelY, cell);
        // Scaling by depth cancels the perspective, so an element keeps its size on screen at any
        // distance. Size 10 at p.z = -20 gives s = -2; the negative sign puts the first corner at
        // the upper right, which is why it takes uMax.
        const float s = element.size * p.z * (element.zoom ? 0.01f * job.brightness : 0.01f);
        // The corners below are one offset turned by quarter turns. Unrotated, they lie about
        // 1.414 s from the centre; rotated, 1.4 s, so the size hardly changes while the first
        // corner lines up with the direction from the axis.
        const float hx = element.rotate ? 1.4f * s * dx : s;
        const float hy = element.rotate ? 1.4f * s * dy : s;
        // Slides the element along the line from the source through the view axis: 0 is at the
        // source, 1 on the axis, 2 mirrored beyond it. With p.x = 4, a position of 0.5 gives 2 and
        // 2 gives -4.
        const float t = element.position;
        const float cx = (1.0f - t) * p.x, cy = (1.0f - t) * p.y;
        const float g = LinearToGammaChannel(job.brightness);
        ColorRGBAf c = element.color;
        // An element tinted by the light dims only if its fade flag is set; an untinted one always
        // dims with the brightness.
        if (element.useLightColor)
        {
            c = ColorRGBAf(c.r * job.recordColor.r, c.g * job.recordColor.g, c.b * job.recordColor.b,
                           c.a * job.recordColor.a);
            if (element.fade)
                c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        }
        else
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        ColorRGBA32 packed(PackChannel(c.r), PackChannel(c.g), PackChannel(c.b), PackChannel(c.a));
        // The conversion starts from the clamped bytes, so 128 becomes 55, and alpha is left as it
        // is.
        if (batch->linear)
            packed = ColorRGBA32(PackChannel(GammaToLinearChannel(packed.r / 255.0f)),
                                 PackChannel(GammaToLinearChannel(packed.g / 255.0f)),
                                 PackChannel(GammaToLinearChannel(packed.b / 255.0f)), packed.a);
        const float uMin = cell[0], vMin = cell[1], uMax = cell[2], vMax = cell[3];
        *out++ = {cx - hx, cy - hy, p.z, packed, uMax, 1.0f - vMin};
        *out++ = {cx + hy, cy - hx, p.z, packed, uMin, 1.0f - vMin};
        *out++ = {cx + hx, cy + hy, p.z, packed, uMin, 1.0f - vMax};
        *out++ = {cx - hy, cy + hx, p.z, packed, uMax, 1.0f - vMax};
    }
    batch->~GeometryBatch();
    FreeWithLabel(batch, kMemTempJobAlloc);
    // Tells FreeGeometryJobs that this batch is already gone, which prevents a second free.
    data->userData = nullptr;
}

void FlareManager::FreeGeometryJobs(std::vector<GeometryJobData>& jobs)
{
    for (GeometryJobData& job : jobs)
    {
        // A batch still attached here belongs to a job that did not run; the others cleared their
        // pointer.
        if (auto* batch = static_cast<GeometryBatch*>(job.userData))
        {
            batch->~GeometryBatch();
            FreeWithLabel(batch, kMemTempJobAlloc);
            job.userData = nullptr;
        }
    }
    jobs.clear();
}

uint32_t FlareManager::PrepareGeometryJobs(const Camera& camera, bool linear, GeometryJobFence fence,
                                           std::vector<GeometryJobData>& jobs, std::vector<DrawnFlare>& drawn) const
{
    const std::vector<float>* brightness = GetBrightness(camera);
    if (brightness == nullptr)
        return 0;
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const float nearClip = camera.GetNearClipPlane();
    const RenderSettings* settings = GetRenderSettings();
    uint32_t total = 0;
    GeometryBatch* batch = nullptr;
    // Hands the open batch over to a job, which then owns it, and leaves none open so that the
    // next element starts another. The output is set later by RenderFlares.
    auto close = [&] {
        GeometryJobData job;
        job.fence = fence;
        job.userData = batch;
        job.vertexStride = kVertexStride;
        job.vertexCount = 4 * batch->count;
        jobs.push_back(job);
        batch = nullptr;
    };
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        const float seen = i < brightness->size() ? (*brightness)[i] : 0.0f;
        // Written as a negated comparison, so a brightness that is not a number is skipped too.
        if (!record.used || !(seen > 0.0f))
            continue;
        const Flare* flare = ResolveFlareObject(record.flare);
        const Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        Vector3f p;
        // Only the rotation applies to a direction. It is reversed to point at the light and
        // scaled to twice the near distance: a view direction of (0, 0, 1) with a near plane of
        // 0.3 gives (0, 0, -0.6).
        if (record.directional)
            p = worldToCamera.MultiplyVector3(record.position) * (-2.0f * nearClip);
        else
            p = worldToCamera.MultiplyPoint3(record.position);
        // The camera's fade is multiplied by the light's own brightness, so the product may exceed
        // 1.
        float f = seen * record.brightness;
        if (flare->GetUseFog() && settings != nullptr)
            f *= 1.0f - settings->CalcFogFactor(p.z);
        const dynamic_array<FlareElement>& elements = flare->GetElements();
        // A flare that does not fit the open job starts a new one; one larger than a whole job
        // goes on over as many jobs as it takes.
        if (batch != nullptr && batch->count + elements.size() > kElementsPerGeometryJob)
            close();
        // With 60 elements in the open job, a flare of 10 has closed it above, since 70 exceeds
        // 64. A flare of 100 fills one job with 64 and puts 36 in the next.
        for (const FlareElement& element : elements)
        {
            if (batch == nullptr)
            {
                void* memory = MallocWithLabel(sizeof(GeometryBatch), kMemTempJobAlloc, 16, __FILE__, __LINE__);
                batch = new (memory) GeometryBatch;
                batch->linear = linear;
            }
            // Keeps a pointer into the flare's own element array, so the flare must stay unchanged
            // until the jobs have finished.
            batch->elements[batch->count++] = ElementJob{&element,
                                                         f,
                                                         record.color,
                                                         flare->GetTextureLayout(),
                                                         p,
                                                         0.5f * texture->GetTexelSizeX(),
                                                         0.5f * texture->GetTexelSizeY()};
            // Closing at exactly 64 keeps the count within the array when the next element comes.
            if (batch->count == kElementsPerGeometryJob)
                close();
        }
        total += uint32_t(elements.size());
        // Recorded even for a flare without elements, which is how MakeRuns comes to see it.
        drawn.push_back(DrawnFlare{texture->GetInstanceID(), uint32_t(elements.size())});
    }
    if (batch != nullptr && batch->count != 0)
        close();
    else if (batch != nullptr)
    {
        batch->~GeometryBatch();
        FreeWithLabel(batch, kMemTempJobAlloc);
    }
    return total;
}

std::vector<FlareManager::FlareRun> FlareManager::MakeRuns(const std::vector<DrawnFlare>& drawn)
{
    std::vector<FlareRun> runs;
    // Counts the elements before the current flare. Texture A with 2 and 3 elements, then B with
    // 1, gives A from 0 with 5 and B from 5 with 1.
    uint32_t first = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        // An empty flare between two of the same texture still splits their run.
        const bool continues = i > 0 && drawn[i].texture == drawn[i - 1].texture;
        if (continues)
            runs.back().elementCount += drawn[i].elementCount;
        else
            runs.push_back(FlareRun{drawn[i].texture, first, drawn[i].elementCount});
        first += drawn[i].elementCount;
    }
    return runs;
}

void FlareManager::RenderFlares()
{
    Material* material = ResolveMaterial(m_Material);
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    CameraManager* cameras = GetCameraManagerPtr();
    Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Must come before the geometry, which leaves out flares whose brightness is still 0.
    UpdateVisibility(*camera);

    GfxDevice& device = GetGfxDevice();
    const GeometryJobFence fence = device.AllocateGeometryJobFence();
    std::vector<GeometryJobData> jobs;
    std::vector<DrawnFlare> drawn;
    PrepareGeometryJobs(*camera, GetActiveColorSpace() == 1, fence, jobs, drawn);
    if (jobs.empty())
    {
        // The fence has been allocated by now, so it is synced on this path as well.
        device.SyncGeometryJob(fence);
        return;
    }
    // Sized in full before any address is taken, because growing it later would leave the jobs
    // with dangling outputs.
    std::vector<GeometryJobOutput> outputs(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].output = &outputs[i];
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&FlareGeometryJob, jobs.data(), int32_t(jobs.size()), kPrimitiveQuads,
                                          &chunk);
    // The jobs read the flares' elements and this function's local vectors, so nothing may be
    // freed or drawn before they finish.
    device.SyncGeometryJob(fence);
    FreeGeometryJobs(jobs);
    DynamicVBO* vbo = device.GetDynamicVBO();
    // Leaving here needs no clean-up: the batches are freed and the device's matrices are still
    // untouched.
    if (chunk.vertices == nullptr || vbo == nullptr)
        return;

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in view space; the camera's projection stays.
    device.SetViewMatrix(Matrix4x4f::Identity());
    ShaderPassContext& context = GetGlobalShaderPassContext();
    VertexFormat* format = GetCachedVertexFormat(FlareFormatHolder());
    const DynamicVBOChunkRecord* record = vbo->GetChunkRecord(chunk, false);
    const bool indexed = record != nullptr && record->hasIndices;
    for (const FlareRun& run : MakeRuns(drawn))
    {
        if (run.elementCount == 0)
            continue;
        Object* texture = DereferenceInstanceID(run.texture);
        // The texture must be in the context before SetPass, which is given that context for the
        // run.
        context.properties.SetTexture(FlareTextureID(), static_cast<const Texture*>(texture));
        const ShaderChannelBindings* bindings = material->SetPass(0, context, ActiveSubShader(*material));
        if (bindings == nullptr)
            continue;
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(bindings->channelMask, nullptr) : nullptr;
        DynamicVBOChunkRange range;
        range.stride = kVertexStride;
        range.vertexCount = 4 * run.elementCount;
        // Quads reach the device as triangles whose indices name the chunk's own vertices.
        range.firstVertex = indexed ? 0 : 4 * run.firstElement;
        // The first index is an offset in bytes while the count is in indices. A run of 3 elements
        // starting at element 5 begins at 6 * 5 * 2 = 60 and has 18 indices; without indices it
        // would start at vertex 20.
        range.firstIndex = 6 * run.firstElement * uint32_t(sizeof(uint16_t));
        range.indexCount = 6 * run.elementCount;
        vbo->DrawChunk(chunk, *bindings, kFlareChannels, declaration, &range, 1);
    }
    // Later drawing relies on the camera's matrices, so both are put back after the last run.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

FlareManager& GetFlareManager()
{
    // Creation takes no lock, which is why calls must stay on the main thread.
    if (s_FlareManager == nullptr)
        s_FlareManager = MIREL_NEW(FlareManager, kMemRenderer);
    return *s_FlareManager;
}

void DestroyFlareManager()
{
    if (s_FlareManager != nullptr)
        MIREL_DELETE(s_FlareManager, kMemRenderer);
    // Cleared so that a later GetFlareManager makes a new manager instead of returning the freed
    // one.
    s_FlareManager = nullptr;
}
