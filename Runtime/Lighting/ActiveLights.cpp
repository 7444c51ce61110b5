/*
 * Turns the lights a camera can use into a grouped list of ActiveLight records. CollectLights
 * splits them into directional lights and local lights with bounding spheres, and
 * ScheduleLocalLightCulling has jobs fill one visibility byte per local light. Once those jobs are
 * done, the setup functions append records in order: directional, visible spots, visible points.
 * The group counts describe that layout, so the order of the calls matters. Every record holds a
 * reference on its light's shared data until Clear.
 */
#include "Runtime/Lighting/ActiveLights.h"

#include "Runtime/Camera/CullingFilters.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

#include <cmath>
#include <limits>

void ActiveLights::Clear()
{
    // Pairs with the AcquireLightData in CommonRecord: one release per record, made before the
    // records that hold the pointers go away.
    for (ActiveLight& light : lights)
        light.sharedData->Release();
    lights.clear();
    hasMainLight = false;
    directionalShadows = false;
    for (int32_t& count : groupCounts)
        count = 0;
}

// Sums the counts of the groups before this one, so it holds only while records are stored in
// group order. With counts 3, 2 and 4, group 2 starts at 5.
int32_t ActiveLights::GroupStart(int32_t group) const
{
    int32_t start = 0;
    for (int32_t g = 0; g < group; ++g)
        start += groupCounts[g];
    return start;
}

// Weighs intensity by colour luminance, and shadows multiply the result by 16. A white light of
// intensity 1 scores 1, or 16 with shadows, and so beats an unshadowed white light of intensity
// 15.
float MainLightScore(const SharedLightData& data)
{
    // This equals the starting best score in SetupDirectionalLights, whose strict comparison
    // therefore never picks such a light as main.
    if (data.m_RenderMode == kLightRenderModeNotImportant)
        return -1.0f;
    float score = data.m_Intensity * (0.3f * data.m_Color.r + 0.59f * data.m_Color.g + 0.11f * data.m_Color.b);
    if (data.m_Shadows.m_Type != 0)
        score *= 16.0f;
    return score;
}

namespace
{
float Luminance(const SharedLightData& data)
{
    return data.m_Intensity * (0.3f * data.m_Color.r + 0.59f * data.m_Color.g + 0.11f * data.m_Color.b);
}

// State 1 needs both the baked flag and m_Lightmapping equal to 1; SetupLocalLights takes such
// lights off screen.
int32_t LightmapState(const SharedLightData& data)
{
    if (data.m_Type == kLightArea)
        return 2;
    if (data.m_ActuallyLightmapped)
        return data.m_Lightmapping == 1 ? 1 : 2;
    return 0;
}

// The fields every record takes from its light, with one reference on the shared record.
ActiveLight CommonRecord(const Light& light)
{
    SharedLightData* data = light.AcquireLightData();
    ActiveLight record {};
    record.sharedData = data;
    record.lightmapState = LightmapState(*data);
    record.cullingMask = data->m_CullingMask;
    record.hasCookie = data->hasCookie ? 1 : 0;
    record.renderMode = data->m_RenderMode;
    record.type = data->m_Type;
    record.luminance = Luminance(*data);
    record.fade = 1.0f;
    record.onScreen = true;
    return record;
}

// A directional light has no place or reach, so its bounds are infinite, its screen rectangle is
// full, and its index of -1 names no entry of the local light arrays.
ActiveLight DirectionalRecord(const Light& light)
{
    ActiveLight record = CommonRecord(light);
    record.castsShadows = true;
    record.lightIndex = -1;
    const float inf = std::numeric_limits<float>::infinity();
    record.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    record.screenRect[2] = 1.0f;
    record.screenRect[3] = 1.0f;
    return record;
}

Sphere LocalLightSphere(const SharedLightData& data)
{
    // A cone's rim lies farther from its tip than its range does. A spot with range 10 and
    // spotInverseCosine 1.25 gets a radius of 12.5.
    const float radius = data.m_Type == kLightSpot ? data.m_Range * data.spotInverseCosine : data.m_Range;
    return Sphere {data.GetPosition(), radius};
}

// Shared by all jobs of one culling pass; each job reads its own entry of ranges. The pointers are
// borrowed, so what they name must outlive the jobs.
struct LocalLightCullingJob
{
    const CullingParameters* parameters;
    const Sphere* spheres;
    uint8_t* visible;
    BlockRange ranges[16];
};

void CullLocalLightsJob(void* userData, uint32_t index)
{
    const LocalLightCullingJob& job = *static_cast<const LocalLightCullingJob*>(userData);
    const BlockRange& range = job.ranges[index];
    const int32_t first = int32_t(range.startIndex);
    CullSpheresIntoFlags(*job.parameters, job.spheres, first, first + int32_t(range.itemCount), job.visible, 1, true);
}

void FreeLocalLightCullingJob(void* userData)
{
    MIREL_FREE(kMemTempJobAlloc, userData);
}
} // namespace

// Appends without clearing, so local and spheres must start at equal length for sphere i to belong
// to local light i. Without a light manager the arrays stay as they were.
void CollectLights(uint32_t cameraCullingMask, dynamic_array<Light*>& directional, dynamic_array<Light*>& local,
                   dynamic_array<Sphere>& spheres)
{
    const LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    manager->ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        if (data.m_Type < kLightSpot || data.m_Type > kLightArea)
        {
            LogMessage("Unsupported light type", 0, __FILE__, __LINE__, kLogError, light.GetInstanceID(), 0, 0);
            return;
        }
        if (!LightManager::IsLightRelevant(light, cameraCullingMask))
            return;
        if (data.m_Type == kLightDirectional)
            directional.push_back(&light);
        else
        {
            local.push_back(&light);
            spheres.push_back(LocalLightSphere(data));
        }
    });
}

// Puts the main light first and the others after it in input order. On equal scores the earlier
// light wins, and a light that scores 0 can still be main.
void SetupDirectionalLights(Light* const* lights, int32_t count, ActiveLights& out)
{
    out.directionalShadows = false;
    int32_t main = -1;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float score = MainLightScore(lights[i]->GetLightData());
        if (score > bestScore)
        {
            bestScore = score;
            main = i;
        }
    }
    out.hasMainLight = main >= 0;
    if (main >= 0)
        out.lights.push_back(DirectionalRecord(*lights[main]));
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != main)
            out.lights.push_back(DirectionalRecord(*lights[i]));
        out.directionalShadows |= lights[i]->GetLightData().m_Shadows.m_Type != 0;
    }
    // Assigned, not added, and the records are appended, so this expects a list just emptied by
    // Clear.
    out.groupCounts[kActiveLightsDirectional] = count;
}

void SetupLocalLights(Light* const* lights, const Sphere* spheres, const uint8_t* visible, int32_t count,
                      ActiveLights& out)
{
    const int32_t types[2] = {kLightSpot, kLightPoint};
    const int32_t groups[2] = {kActiveLightsVisibleSpot, kActiveLightsVisiblePoint};
    // One pass per type keeps each group contiguous. Visible lights point A, spot B, spot C become
    // B, C, A with light indices 1, 2, 0. Area lights match neither pass and get no record.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const SharedLightData& data = lights[i]->GetLightData();
            if (visible[i] == 0 || data.m_Type != types[pass])
                continue;
            ActiveLight record = CommonRecord(*lights[i]);
            // Indexes the collected local lights, culled ones included, not the position in
            // out.lights.
            record.lightIndex = i;
            const Vector3f position = data.GetPosition();
            record.positionRange[0] = position.x;
            record.positionRange[1] = position.y;
            record.positionRange[2] = position.z;
            record.positionRange[3] = data.m_Range;
            record.boundingSphere = spheres[i];
            const float radius = spheres[i].radius;
            record.bounds = AABB(spheres[i].center, Vector3f(radius, radius, radius));
            record.screenRect[2] = 1.0f;
            record.screenRect[3] = 1.0f;
            // Shadows of local lights come with the shadow code; until then none casts here.
            record.castsShadows = false;
            // The record is still appended and counted in its group; only its screen presence is
            // emptied.
            if (record.lightmapState == 1)
            {
                record.onScreen = false;
                for (float& value : record.screenRect)
                    value = 0.0f;
            }
            out.lights.push_back(record);
            ++out.groupCounts[groups[pass]];
        }
    }
}

// Parameters, spheres and visible are passed on by pointer and must stay alive and unmoved until
// the fence completes; visible may be read only after that. With no lights nothing is scheduled
// and the fence is left as it is.
void ScheduleLocalLightCulling(JobGroupHandle& fence, const CullingParameters& parameters, const Sphere* spheres,
                               int32_t count, uint8_t* visible)
{
    if (count <= 0)
        return;
    // Cleared before any job can run, since clearing later could wipe out a job's results.
    for (int32_t i = 0; i < count; ++i)
        visible[i] = 0;
    LocalLightCullingJob* job =
        static_cast<LocalLightCullingJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(LocalLightCullingJob)));
    job->parameters = &parameters;
    job->spheres = spheres;
    job->visible = visible;
    const uint64_t jobs = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, uint64_t(count), 16);
    // The job data is on the heap because it outlives this call; the last argument is the callback
    // that frees it under the same memory label.
    ScheduleJobForEach(fence, &CullLocalLightsJob, job, uint32_t(jobs), &FreeLocalLightCullingJob);
}
