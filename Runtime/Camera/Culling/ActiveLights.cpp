/*
 * Turns the lights a camera could use into one flat array of records, ordered by group, for
 * rendering and shadows. Directional lights go straight to records, while local lights pass
 * through jobs that test their bounding spheres against the culling planes and compute screen
 * rectangles. A combine step packs the per-slice results into two index lists, visible and fading,
 * and the setup step then builds records from them. Parallel arrays tie the steps together: one
 * local index selects the light, its sphere and its screen record. Records must be appended group
 * by group, because a group is found only by adding up the counts before it.
 */
#include "Runtime/Camera/Culling/ActiveLights.h"

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/FrustumGeometry.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void ActiveLights::Clear()
{
    // Each record owns one reference, so the releases must come before the array is emptied and
    // the pointers are lost.
    for (ActiveLight& light : lights)
        light.sharedData->Release();
    lights.clear();
    hasMainLight = false;
    directionalShadows = false;
    for (int32_t& count : groupCounts)
        count = 0;
}

// Adds the sizes of the groups in front, which works only while records are appended in enum
// order. With counts {2, 3, 1, 0, 4}, group 2 starts at 5, and passing kActiveLightGroupCount
// gives the total, 10.
int32_t ActiveLights::GroupStart(int32_t group) const
{
    int32_t start = 0;
    for (int32_t g = 0; g < group; ++g)
        start += groupCounts[g];
    return start;
}

namespace
{
// The weights add up to 1, so a white light scores its plain intensity. Nothing is clamped:
// intensity 2 gives 2.
float Luminance(const SharedLightData& data)
{
    return data.m_Intensity * (0.3f * data.m_Color.r + 0.59f * data.m_Color.g + 0.11f * data.m_Color.b);
}

// An area light counts as baked whatever its other settings say. For the rest, the lightmapping
// mode matters only once the light has actually been lightmapped; until then it is realtime.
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
    // The reference taken here is given back by ActiveLights::Clear, so a record that is built
    // must also be pushed to the lights array.
    SharedLightData* data = light.AcquireLightData();
    // Zero initialisation matters: fields not set below, such as casterCulling and offScreen,
    // start as null or 0.
    ActiveLight record{};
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

ActiveLight DirectionalRecord(const Light& light)
{
    ActiveLight record = CommonRecord(light);
    record.castsShadows = true;
    record.lightIndex = -1;
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite extents keep the light from being rejected by its bounds, since it has no place in
    // the world.
    record.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    // Position stays at 0, 0 from the zeroed record, so the rectangle covers the whole viewport.
    record.screenRect[2] = 1.0f;
    record.screenRect[3] = 1.0f;
    return record;
}

// A spot light reaches further than its range along the slanted side. With range 10 and a full
// angle of 60 degrees, the radius is 10 / cos(30), about 11.55.
Sphere LocalLightSphere(const SharedLightData& data)
{
    const float radius = data.m_Type == kLightSpot ? data.m_Range * data.spotInverseCosine : data.m_Range;
    return Sphere{data.GetPosition(), radius};
}

constexpr uint64_t kMinLightsPerSlice = 16;
// Sizes both the ranges array in ScheduleLightCulling and the slices in the job record, so the two
// stay in step.
constexpr int32_t kMaxLightSlices = 16;

// One slice of the local lights: its visible and fading lights go to the lists from its first
// index on, and the combine step packs them.
struct LightCullingSlice
{
    int32_t first;
    int32_t count;
    int32_t visibleCount;
    int32_t fadingCount;
};

// Shared by all slices of one culling run. The arrays and lists are borrowed from the caller; the
// record itself is freed by CombineLightSlices.
struct LightCullingJob
{
    const CullingParameters* parameters;
    const ShadowCullParams* camera;
    const Sphere* spheres;
    Light* const* local;
    LightScreenRecord* screenRecords;
    VisibleIndexList* visible;
    VisibleIndexList* fading;
    float* fadeValues;
    int32_t sliceCount;
    LightCullingSlice slices[kMaxLightSlices];
};

// Tests the lights of one slice. Output starts at the slice's own first index and a light enters
// at most one list, so a slice cannot write past its range and slices need no locking between
// them.
void CullLightSliceJob(void* userData, uint32_t index)
{
    LightCullingJob& job = *static_cast<LightCullingJob*>(userData);
    LightCullingSlice& slice = job.slices[index];
    const CullingParameters& parameters = *job.parameters;
    int32_t* visible = job.visible->indices + slice.first;
    int32_t* fading = job.fading->indices + slice.first;
    float* fades = job.fadeValues + slice.first;
    int32_t visibleCount = 0;
    int32_t fadingCount = 0;
    for (int32_t i = slice.first; i < slice.first + slice.count; ++i)
    {
        LightScreenRecord& record = job.screenRecords[i];
        // Reset for every light, so fading and dropped lights also leave a defined record with
        // valid 0.
        record = LightScreenRecord{{0.0f, 0.0f, 0.0f, 0.0f}, 0};
        const Sphere& sphere = job.spheres[i];
        const float d =
            PointOutsidePlanesDistance(sphere.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
        const float r = sphere.radius;
        if (r > d)
        {
            visible[visibleCount++] = i;
            const SharedLightData& data = job.local[i]->GetLightData();
            record.valid = ComputeLightScreenRect(*job.camera, data, data.localToWorld, record.rect) ? 1 : 0;
        }
        else if (d < 2.0f * r)
        {
            // Here r <= d < 2r, which implies r > 0, so the division below never meets a zero
            // radius. With r = 10 and d = 14 the fade is 1 - 4 / 10 = 0.6.
            fading[fadingCount] = i;
            // 1 at the planes down to 0 one radius further out.
            fades[fadingCount] = 1.0f - (d - r) / r;
            ++fadingCount;
        }
    }
    slice.visibleCount = visibleCount;
    slice.fadingCount = fadingCount;
}

// Closes the gaps between the slices' results. If slices start at 0 and 16 and the first found 5
// visible lights, the second's indices move from 16 down to 5. The write position never passes a
// slice's start, so results not yet moved are not overwritten, and memmove handles overlap within
// a slice.
void CombineLightSlices(void* userData)
{
    LightCullingJob* job = static_cast<LightCullingJob*>(userData);
    int32_t visibleTotal = 0;
    int32_t fadingTotal = 0;
    for (int32_t s = 0; s < job->sliceCount; ++s)
    {
        const LightCullingSlice& slice = job->slices[s];
        if (slice.first != visibleTotal && slice.visibleCount > 0)
            std::memmove(job->visible->indices + visibleTotal, job->visible->indices + slice.first,
                         sizeof(int32_t) * size_t(slice.visibleCount));
        if (slice.first != fadingTotal && slice.fadingCount > 0)
        {
            std::memmove(job->fading->indices + fadingTotal, job->fading->indices + slice.first,
                         sizeof(int32_t) * size_t(slice.fadingCount));
            // Fade values move exactly as their indices do, because both are read with the same
            // position later.
            std::memmove(job->fadeValues + fadingTotal, job->fadeValues + slice.first,
                         sizeof(float) * size_t(slice.fadingCount));
        }
        visibleTotal += slice.visibleCount;
        fadingTotal += slice.fadingCount;
    }
    // The counts stay 0 from scheduling until this point, so the lists are meaningful only after
    // the job has been waited on.
    job->visible->count = visibleTotal;
    job->fading->count = fadingTotal;
    MIREL_FREE(kMemTempJobAlloc, job);
}

// The light's pyramid: the apex at the light, the base corners at range along its forward axis.
void SpotPyramid(const SharedLightData& data, Vector3f points[5])
{
    GetSpotPyramid(data.localToWorld, data.m_Range, data.spotCotangent, points);
}

// Only x, y and w: a degenerate depth row cannot spoil the rectangle.
void ProjectToViewport(const Matrix4x4f& m, const Vector3f& p, float& x, float& y)
{
    const float cx = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float cy = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // A point almost in the camera's plane would divide by nearly zero, so it is put at the centre
    // of the view instead.
    if (std::fabs(w) <= 1e-7f)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    x = cx / w;
    y = cy / w;
}

// What differs between a visible light and another one. The rectangle is read only when visible is
// true and may be null otherwise.
struct LocalRecordInput
{
    bool visible;
    const float* rect;
    float fade;
};

// Steps shared by visible and other lights: the record's fields, its depth flags and bounds, and
// whether it casts shadows here.
ActiveLight LocalRecord(const ShadowCullParams& camera, const Light& light, int32_t index, const Sphere& sphere,
                        const LocalRecordInput& input)
{
    const SharedLightData& data = light.GetLightData();
    ActiveLight record = CommonRecord(light);
    record.shadowSlot = 0;
    record.onScreen = input.visible;
    record.offScreen = input.visible ? 0 : 1;
    record.fade = input.fade;
    for (int k = 0; k < 4; ++k)
        record.screenRect[k] = input.visible ? input.rect[k] : 0.0f;
    record.lightIndex = index;
    const Vector3f position = data.GetPosition();
    record.positionRange[0] = position.x;
    record.positionRange[1] = position.y;
    record.positionRange[2] = position.z;
    record.positionRange[3] = data.m_Range;
    record.boundingSphere = sphere;

    const Vector3f& direction = camera.viewDirection;
    const float cameraDepth = Dot(direction, camera.cameraPosition);
    // Distance along the view direction measured from the camera, so points behind it are negative
    // and the values compare directly with the near and far distances.
    const auto depth = [&](const Vector3f& p) { return Dot(direction, p) - cameraDepth; };
    const float nearPlane = camera.cameraNear;
    const float farPlane = camera.cameraFar;
    const Vector3f& c = sphere.center;
    const float e = sphere.radius;
    const float u = depth(c);
    float nearest = u - e;
    if (data.m_Type == kLightPoint)
    {
        record.bounds = AABB(c, Vector3f(e, e, e));
        // Both tests lean towards true by widening the sphere and nudging the planes. At depth 10
        // with radius 8, a near plane at 0.3 counts as crossed, as 10 - 10.16 lies below 0.3003,
        // although the sphere itself starts at depth 2.
        record.crossesNearPlane = nearPlane * 1.001f >= u - 1.27f * e;
        record.crossesFarPlane = farPlane * 0.999f <= u + 1.27f * e;
    }
    else
    {
        // One pass over the apex and the four base corners gives both the depth range and the
        // world box, which is tighter than a box around the sphere.
        Vector3f points[5];
        SpotPyramid(data, points);
        float least = depth(points[0]);
        float greatest = least;
        Vector3f low = points[0];
        Vector3f high = points[0];
        for (int k = 1; k < 5; ++k)
        {
            const float z = depth(points[k]);
            least = std::min(least, z);
            greatest = std::max(greatest, z);
            low = Vector3f(std::min(low.x, points[k].x), std::min(low.y, points[k].y), std::min(low.z, points[k].z));
            high =
                Vector3f(std::max(high.x, points[k].x), std::max(high.y, points[k].y), std::max(high.z, points[k].z));
        }
        record.crossesNearPlane = nearPlane * 1.001f >= least;
        record.crossesFarPlane = farPlane * 0.999f <= greatest;
        // Sphere and pyramid each give a nearest depth; the greater one is the tighter estimate
        // for the far plane and shadow tests.
        nearest = std::max(u - e, least);
        // A spot light wholly beyond the far plane is not drawn on screen, but its record is still
        // returned and counted in the group the caller chose.
        if (farPlane < nearest)
        {
            record.onScreen = false;
            for (float& value : record.screenRect)
                value = 0.0f;
        }
        record.bounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }

    // Shadow casting is decided here by distance and the fit sphere alone; the light's own shadow
    // type is not read.
    if (nearest >= camera.shadowDistance)
        record.castsShadows = false;
    else
    {
        record.castsShadows = camera.shadowDistance > nearPlane;
        if (record.castsShadows && camera.fitSphereUsed != 0)
        {
            const Vector3f& fitCentre = camera.fitSphereCentre;
            // Squared distances avoid a square root. With light radius 5 and fit radius 20 the
            // reach is 25, so centres 30 apart (900 > 625) mean no shadows.
            const float reach = e + camera.fitSphereRadius;
            const Sphere fit{fitCentre, camera.fitSphereRadius};
            // The box has to meet the fit sphere too, which rules out spot lights whose large
            // sphere reaches it while their pyramid's box does not. A box centre inside the fit
            // sphere settles it without the full intersection test.
            const bool boundsMeetFit =
                SqrMagnitude(record.bounds.m_Center - fitCentre) <= camera.fitSphereRadiusSquared ||
                IntersectAABBSphere(record.bounds, fit);
            if (SqrMagnitude(c - fitCentre) > reach * reach || !boundsMeetFit)
                record.castsShadows = false;
        }
    }
    // Lit from the lightmaps, and no realtime shadow to add: nothing to draw on screen.
    if (record.lightmapState == 1 && !record.castsShadows)
    {
        record.onScreen = false;
        for (float& value : record.screenRect)
            value = 0.0f;
    }
    return record;
}
} // namespace

void CollectLights(const LightManager& manager, const CullingParameters& cullData, dynamic_array<Light*>& directional,
                   dynamic_array<Light*>& local, dynamic_array<Sphere>& spheres, dynamic_array<int32_t>& shadowFlags)
{
    manager.ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        // The range test relies on kLightSpot being the lowest and kLightArea the highest
        // supported type value.
        if (data.m_Type < kLightSpot || data.m_Type > kLightArea)
        {
            LogMessage("Unsupported light type", 0, __FILE__, __LINE__, kLogError, light.GetInstanceID(), 0, 0);
            // Leaves only this light's callback; the walk goes on with the next light.
            return;
        }
        if (!LightManager::IsLightRelevant(light, cullData.cullingMask))
            return;
        if (data.m_Type == kLightDirectional)
            directional.push_back(&light);
        else
        {
            // The three arrays grow together, so one index serves the light, its sphere and its
            // shadow flag. Area lights are listed here too, but SetupLocalLights makes no record
            // for them.
            local.push_back(&light);
            spheres.push_back(LocalLightSphere(data));
            shadowFlags.push_back(data.m_Shadows.m_Type != 0 ? 1 : 0);
        }
    });
}

// Finds the highest score first, then appends the main light followed by the rest. It must run
// before SetupLocalLights, since this group comes first in the array.
void SetupDirectionalLights(Light* const* lights, int32_t count, ActiveLights& out)
{
    out.directionalShadows = false;
    int32_t main = -1;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float score = MainLightScore(lights[i]->GetLightData());
        // The strict comparison keeps the earlier light on equal scores, and a score of -1 or less
        // can never make a main light.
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
        // With no main light, main is -1 and every light is appended here, so the count set below
        // matches the records either way.
        if (i != main)
            out.lights.push_back(DirectionalRecord(*lights[i]));
        out.directionalShadows |= lights[i]->GetLightData().m_Shadows.m_Type != 0;
    }
    out.groupCounts[kActiveLightsDirectional] = count;
}

void ScheduleLightCulling(JobGroupHandle& job, const CullingParameters& cullParameters, const Sphere* spheres,
                          Light* const* local, int32_t count, LightScreenRecord* screenRecords,
                          VisibleIndexList& visible, VisibleIndexList& fading, float* fadeValues,
                          const ShadowCullParams& camera)
{
    // Cleared before the early return, so a camera without local lights gets two empty lists and
    // no job is scheduled.
    visible.count = 0;
    fading.count = 0;
    if (count <= 0)
        return;
    MIREL_ASSERT(visible.capacity >= count && fading.capacity >= count);
    // Raw memory with no constructor run: every field a slice or the combine step reads must be
    // set before the job is scheduled, as slices may start at once.
    LightCullingJob* record = static_cast<LightCullingJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(LightCullingJob)));
    record->parameters = &cullParameters;
    record->camera = &camera;
    record->spheres = spheres;
    record->local = local;
    record->screenRecords = screenRecords;
    record->visible = &visible;
    record->fading = &fading;
    record->fadeValues = fadeValues;
    BlockRange ranges[kMaxLightSlices];
    const uint64_t slices = ConfigureBlockRangesWithMinIndicesPerJob(ranges, uint64_t(count), kMinLightsPerSlice);
    record->sliceCount = int32_t(slices);
    for (uint64_t s = 0; s < slices; ++s)
        record->slices[s] = LightCullingSlice{int32_t(ranges[s].startIndex), int32_t(ranges[s].itemCount), 0, 0};
    ScheduleJobForEach(job, &CullLightSliceJob, record, uint32_t(slices), &CombineLightSlices);
}

// Goes through each list once per type, so that records come out in group order. The visible
// passes must finish first, because they can still append to the fading list that the second half
// reads.
void SetupLocalLights(const ShadowCullParams& camera, Light* const* local, const Sphere* spheres,
                      const VisibleIndexList& visible, float* fadeValues, VisibleIndexList& fading, ActiveLights& out,
                      const LightScreenRecord* screenRecords)
{
    const int32_t types[2] = {kLightSpot, kLightPoint};
    const int32_t visibleGroups[2] = {kActiveLightsVisibleSpot, kActiveLightsVisiblePoint};
    const int32_t otherGroups[2] = {kActiveLightsOtherSpot, kActiveLightsOtherPoint};
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (int32_t k = 0; k < visible.count; ++k)
        {
            const int32_t i = visible.indices[k];
            // Area lights match neither type and so drop out in both halves.
            if (local[i]->GetLightData().m_Type != types[pass])
                continue;
            const LightScreenRecord& screen = screenRecords[i];
            if (screen.valid == 0)
            {
                // Seen by its sphere, yet nothing of it in front of the camera: lit as another light.
                MIREL_ASSERT(fading.count < fading.capacity);
                // A light is in at most one of the two lists after culling, so moving it from
                // visible to fading cannot exceed a capacity of one entry per local light.
                fading.indices[fading.count] = i;
                fadeValues[fading.count] = 1.0f;
                ++fading.count;
                continue;
            }
            // Lights this thin on screen get no record at all, not even as another light. Writing
            // the test as a negated greater-than also rejects rectangles that are not numbers.
            if (!(screen.rect[2] > 1e-5f && screen.rect[3] > 1e-5f))
                continue;
            out.lights.push_back(
                LocalRecord(camera, *local[i], i, spheres[i], LocalRecordInput{true, screen.rect, 1.0f}));
            ++out.groupCounts[visibleGroups[pass]];
        }
    }
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (int32_t k = 0; k < fading.count; ++k)
        {
            // Lights moved over from the visible list sit behind the ones the jobs found, so this
            // order is not strictly the list order.
            const int32_t i = fading.indices[k];
            if (local[i]->GetLightData().m_Type != types[pass])
                continue;
            out.lights.push_back(
                LocalRecord(camera, *local[i], i, spheres[i], LocalRecordInput{false, nullptr, fadeValues[k]}));
            ++out.groupCounts[otherGroups[pass]];
        }
    }
}

// Clips the light's volume face by face and takes the extremes of the projected points. Faces are
// used instead of bare corners because a plane cutting the volume creates new points along its
// edges, and those can set the extremes.
bool ComputeLightScreenRect(const ShadowCullParams& camera, const SharedLightData& light, const Matrix4x4f& lightMatrix,
                            float rect[4])
{
    for (int k = 0; k < 4; ++k)
        rect[k] = 0.0f;
    if (light.m_Type != kLightSpot && light.m_Type != kLightPoint)
        return false;

    // The volume as convex faces: a pyramid's base and four sides, or a cube's six sides.
    Vector3f points[8];
    int faceCount = 0;
    int faces[6][4];
    int faceSizes[6];
    if (light.m_Type == kLightSpot)
    {
        GetSpotPyramid(lightMatrix, light.m_Range, light.spotCotangent, points);
        // The fourth index of each triangle is only filler; a face size of 3 keeps it from being
        // read.
        const int pyramid[5][4] = {{1, 2, 3, 4}, {0, 1, 2, 0}, {0, 2, 3, 0}, {0, 3, 4, 0}, {0, 4, 1, 0}};
        for (int f = 0; f < 5; ++f)
        {
            std::copy(pyramid[f], pyramid[f] + 4, faces[f]);
            faceSizes[f] = f == 0 ? 4 : 3;
        }
        faceCount = 5;
    }
    else
    {
        const Vector3f centre = lightMatrix.GetPosition();
        const Vector3f reach(light.m_Range, light.m_Range, light.m_Range);
        BoundsMinMax(centre - reach, centre + reach).Corners(points);
        // Relies on the corner order: 0 to 3 go round one side, and 4 to 7 go round the opposite
        // side with corner k + 4 facing corner k.
        const int cube[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (int f = 0; f < 6; ++f)
        {
            std::copy(cube[f], cube[f] + 4, faces[f]);
            faceSizes[f] = 4;
        }
        faceCount = 6;
    }

    // Just in front of the near plane, the margin growing with the light's size and distance.
    const Vector3f& n = camera.viewDirection;
    // The near plane's offset along the view direction. With t = 90 and range 10 the margin is
    // 0.0001 x 100 = 0.01, which puts the clip plane at 90.01.
    const float t = Dot(n, camera.cameraPosition + n * camera.cameraNear);
    const Plane clip{n, -(t + 0.0001f * (light.m_Range + std::fabs(t)))};

    const float inf = std::numeric_limits<float>::infinity();
    float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    bool any = false;
    for (int f = 0; f < faceCount; ++f)
    {
        Vector3f face[4];
        for (int k = 0; k < faceSizes[f]; ++k)
            face[k] = points[faces[f][k]];
        // Cutting a convex quad with one plane leaves at most five corners.
        Vector3f clipped[5];
        int clippedCount = 0;
        int cutCount = 0;
        if (!ClipPolygonByPlane(faceSizes[f], face, clip, clipped, clippedCount, nullptr, cutCount))
            continue;
        for (int k = 0; k < clippedCount; ++k)
        {
            float x, y;
            ProjectToViewport(camera.cameraWorldToClip, clipped[k], x, y);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            any = true;
        }
    }
    // No face left any point in front of the plane; the rectangle is still all zeros.
    if (!any)
        return false;
    // Maps -1..1 to 0..1, so sizes are only halved. Nothing is clamped to the viewport: x from -3
    // to 1 gives a start of -1 and a width of 2.
    rect[0] = (minX + 1.0f) * 0.5f;
    rect[1] = (minY + 1.0f) * 0.5f;
    rect[2] = (maxX - minX) * 0.5f;
    rect[3] = (maxY - minY) * 0.5f;
    // A rectangle flat in one direction still counts as valid here; the minimum size test in
    // SetupLocalLights drops it. A single point gives false, though its position remains in rect.
    return maxX > minX || maxY > minY;
}
