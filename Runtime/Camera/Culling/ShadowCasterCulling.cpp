/*
 * Finds, for each shadowed light, the nodes that can throw a shadow into the camera's view.
 * Records are made first and linked to their lights; each is then given a copy of the cull
 * parameters, planes built from the view volume and the light, and empty caster lists, and its
 * block jobs are scheduled behind its own fence. The planes are the volume's own faces that still
 * bound the casters, plus planes through its silhouette edges as seen from the light. The jobs
 * read the record and write into its lists, so it must stay in place and unchanged until the fence
 * has been waited on.
 */
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kMinCastersPerBlock = 4096;
constexpr uint64_t kMaxBlocks = 16;

// These values index the culling planes, kClipDirections and the facing, eligible and skip arrays
// alike, so the order must be the same in all of them.
enum FrustumPlaneIndex : int32_t
{
    kPlaneLeft = 0,
    kPlaneRight = 1,
    kPlaneBottom = 2,
    kPlaneTop = 3,
    kPlaneNear = 4,
    kPlaneFar = 5,
};

// The side planes in the order that walks around the frustum, each next to the one after it.
constexpr int32_t kSideCycle[4] = {kPlaneLeft, kPlaneBottom, kPlaneRight, kPlaneTop};

// Each plane's outward direction in clip space.
constexpr float kClipDirections[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// The clip point through the matrix with the w division; the origin for a point at infinity.
Vector3f ClipToWorld(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const Matrix4x4f& m = clipToWorld;
    const float x = m.Get(0, 0) * clip.x + m.Get(0, 1) * clip.y + m.Get(0, 2) * clip.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * clip.x + m.Get(1, 1) * clip.y + m.Get(1, 2) * clip.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * clip.x + m.Get(2, 1) * clip.y + m.Get(2, 2) * clip.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * clip.x + m.Get(3, 1) * clip.y + m.Get(3, 2) * clip.z + m.Get(3, 3);
    // Dividing by a w this close to zero would give huge or infinite coordinates.
    if (std::fabs(w) <= 1e-7f)
        return {0.0f, 0.0f, 0.0f};
    return {x / w, y / w, z / w};
}

// The job record of one node list of one light: the index-list record first, for the shared
// combine step.
struct CasterCullingJob
{
    IndexListCombineJob lists;
    const ShadowCasterCullRecord* record;
    int32_t list;
};
// ScheduleCasterJobs fills up to kMaxBlocks entries of the record's block array.
static_assert(IndexListCombineJob::kMaxBlocks >= kMaxBlocks);

// What both block jobs start with: the light's planes, then the node and layer-distance tests.
VisibleIndexList BeginCasterBlock(const CasterCullingJob& job, const IndexListBlock& block)
{
    const ShadowCasterCullRecord& record = *job.record;
    const SceneNodeList& nodes = record.parameters.sceneNodes[job.list];
    VisibleIndexList part{job.lists.out->indices + block.first, 0, block.count};
    // The plane test fills the part with node indices of the whole list, not of the block, so the
    // later filters can index nodes and bounds directly.
    CullBoxRange(record.parameters, nodes.bounds, block.first, block.first + block.count, part);
    CullNodeListByLayerLODAndDistance(record.parameters, nodes.nodes, nodes.bounds, part);
    return part;
}

// Narrows the block in steps, each on the survivors of the one before: the shared tests, the
// shadow-caster test, then the caller's custom test if there is one.
void DirectionalCasterBlockJob(void* userData, uint32_t index)
{
    CasterCullingJob& job = *static_cast<CasterCullingJob*>(userData);
    IndexListBlock& block = job.lists.blocks[index];
    const ShadowCasterCullRecord& record = *job.record;
    const SceneNodeList& nodes = record.parameters.sceneNodes[job.list];
    VisibleIndexList part = BeginCasterBlock(job, block);
    CullShadowCasterList(record.casterRange, nodes.nodes, nodes.bounds, part);
    if (record.parameters.customCull != nullptr)
        record.parameters.customCull(nodes.nodes, nodes.bounds, part, record.parameters.customCullUserData);
    block.survivors = part.count;
}

// After the shared tests, keeps what reaches the light's own volume: a frustum for a spot light, a
// sphere for a point light. For another light type the list stays as the shared tests left it. The
// spot matrices are rebuilt on the stack by each block, so the blocks share nothing they write.
void LocalCasterBlockJob(void* userData, uint32_t index)
{
    CasterCullingJob& job = *static_cast<CasterCullingJob*>(userData);
    IndexListBlock& block = job.lists.blocks[index];
    const ShadowCasterCullRecord& record = *job.record;
    const SceneNodeList& nodes = record.parameters.sceneNodes[job.list];
    VisibleIndexList part = BeginCasterBlock(job, block);
    if (record.lightType == kLightSpot)
    {
        // The cone's frustum: its near plane at 0.0001 lets nothing touching the light escape.
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(record.spotCotangent, 0.0001f, record.lightRange);
        Matrix4x4f flip;
        // Negates z between the light's local space and the projection, as the two look along
        // opposite z directions.
        flip.SetScale({1.0f, 1.0f, -1.0f});
        const Matrix4x4f lightMatrix = projection * (flip * record.lightWorldToLocal);
        Plane planes[6];
        ExtractFrustumPlanes(lightMatrix, planes);
        CullShadowCasterListBySpotFrustum(record.casterRange, nodes.nodes, nodes.bounds, planes, lightMatrix, part);
    }
    else if (record.lightType == kLightPoint)
    {
        CullShadowCasterListBySphere(record.casterRange, nodes.nodes, nodes.bounds,
                                     Sphere{record.lightPosition, record.lightRange}, part);
    }
    block.survivors = part.count;
}

// Schedules one job group per non-empty node list, all gathered in the record's fence. The caster
// lists must have been allocated for the current parameters, because the blocks write straight
// into them.
void ScheduleCasterJobs(ShadowCasterCullRecord& record, JobForEachFunction blockJob)
{
    int32_t nonEmpty = 0;
    for (const SceneNodeList& list : record.parameters.sceneNodes)
        nonEmpty += (list.nodes != nullptr && list.count > 0) ? 1 : 0;
    // The fence keeps no group in this case, which SyncJobs accepts.
    if (nonEmpty == 0)
        return;
    AllocateJobFenceList(record.fence, nonEmpty);
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        const SceneNodeList& list = record.parameters.sceneNodes[k];
        if (list.nodes == nullptr || list.count <= 0)
            continue;
        MIREL_ASSERT(record.casters[k].capacity >= list.count);
        CasterCullingJob* job =
            static_cast<CasterCullingJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(CasterCullingJob)));
        // The jobs keep this address, so the record must not move or be destroyed before its fence
        // is done.
        job->record = &record;
        job->list = k;
        job->lists.out = &record.casters[k];
        BlockRange ranges[kMaxBlocks];
        const uint64_t blocks =
            ConfigureBlockRangesWithMinIndicesPerJob(ranges, uint64_t(list.count), kMinCastersPerBlock);
        job->lists.blockCount = int32_t(blocks);
        for (uint64_t b = 0; b < blocks; ++b)
            job->lists.blocks[b] = IndexListBlock{int32_t(ranges[b].startIndex), int32_t(ranges[b].itemCount), 0};
        // The empty dependency lets the caster jobs start at once; they read the full node lists
        // and do not need the camera's visible nodes.
        ScheduleJobForEachIntoFenceList(record.fence, blockJob, job, uint32_t(blocks), JobGroupHandle(),
                                        &CombineIndexLists);
    }
    ScheduleSyncJobFenceList(record.fence);
}

// The order matters: the planes replace those in the copied parameters, the list sizes are read
// from that copy, and the jobs read all of it as soon as they are scheduled.
void PrepareAndSchedule(ShadowCasterCullRecord& record, const CullingParameters& cullParameters,
                        const CullResults& sceneCullData, JobForEachFunction blockJob)
{
    record.parameters = cullParameters;
    const ActiveLight& light = sceneCullData.activeLights.lights[size_t(record.activeLightIndex)];
    PrepareLightCasterCulling(light, sceneCullData.shadowCullParams, record);
    record.AllocateCasterLists();
    ScheduleCasterJobs(record, blockJob);
}
} // namespace

ShadowCasterCullRecord::ShadowCasterCullRecord() = default;

ShadowCasterCullRecord::~ShadowCasterCullRecord()
{
    // Running jobs still write into the lists, so the wait has to come before the frees.
    SyncJobs();
    for (VisibleIndexList& list : casters)
    {
        if (list.indices != nullptr)
            MIREL_FREE(kMemTempAlloc, list.indices);
        list = VisibleIndexList();
    }
}

void ShadowCasterCullRecord::AllocateCasterLists()
{
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        VisibleIndexList& list = casters[k];
        // A second call replaces the old storage, so no caster job of this record may be running
        // then.
        if (list.indices != nullptr)
            MIREL_FREE(kMemTempAlloc, list.indices);
        const int32_t count = parameters.sceneNodes[k].count > 0 ? parameters.sceneNodes[k].count : 0;
        list.count = 0;
        list.capacity = count;
        list.indices =
            count > 0 ? static_cast<int32_t*>(MIREL_MALLOC(kMemTempAlloc, sizeof(int32_t) * size_t(count))) : nullptr;
    }
}

void ShadowCasterCullRecord::SyncJobs()
{
    if (fence.group != nullptr)
        SyncJobGroup(fence);
}

bool AddSilhouetteEdgePlane(bool orthographic, const Plane cullPlanes[6], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int32_t planeA, int32_t planeB, int32_t boundingPlane,
                            int32_t lightType, float nearFraction, float farFraction, const Vector3f& lightVector,
                            Plane& out)
{
    const float* a = kClipDirections[planeA];
    const float* b = kClipDirections[planeB];
    const float* k = kClipDirections[boundingPlane];
    // Adding two face directions gives the middle of their shared edge, and the bounding direction
    // moves to either end. Left, bottom and far give (-1, -1, -1) and (-1, -1, 1), the near and
    // far ends of the lower left edge. The three planes must therefore lie on three different
    // axes.
    const Vector3f clip1{a[0] + b[0] - k[0], a[1] + b[1] - k[1], a[2] + b[2] - k[2]};
    const Vector3f clip2{a[0] + b[0] + k[0], a[1] + b[1] + k[1], a[2] + b[2] + k[2]};
    Vector3f p1 = ClipToWorld(clipToWorld, clip1);
    Vector3f p2 = ClipToWorld(clipToWorld, clip2);
    // Scaling toward the camera keeps a point on its view ray, which holds only for perspective.
    // With a farFraction of 0.5, a far corner 100 units from the camera moves to 50. Orthographic
    // edges do not meet at the camera, so their points stay as they are.
    if (!orthographic)
    {
        // The clip volume reaches the camera's far plane; what casts shadows ends at the shadow
        // distance.
        p1 = cameraPosition + (p1 - cameraPosition) * (clip1.z < 0.0f ? nearFraction : farFraction);
        p2 = cameraPosition + (p2 - cameraPosition) * (clip2.z < 0.0f ? nearFraction : farFraction);
    }
    Vector3f edge = p2 - p1;
    Vector3f normal;
    if (lightType == kLightDirectional)
    {
        const float length = Magnitude(edge);
        // An edge too short to have a direction becomes zero; its cross product is then zero too,
        // and the length test below rejects it.
        edge = length > 1e-5f ? edge / length : Vector3f{0.0f, 0.0f, 0.0f};
        normal = Cross(edge, lightVector);
        // With a unit edge and a unit light axis this length is the sine of the angle between
        // them, so the limit of 0.001 rejects angles below about 0.06 degrees.
        const float normalLength = Magnitude(normal);
        if (normalLength < 0.001f)
            return false;
        normal = normal / normalLength;
    }
    else
    {
        // The light's position, the edge and p1 span the plane, so unlike the directional case the
        // result depends on where the light stands.
        normal = Cross(edge, lightVector - p1);
        const float normalLength = Magnitude(normal);
        // A light on the edge's line gives no plane; one would hold NaN.
        if (!(normalLength > 0.0f))
            return false;
        normal = normal / normalLength;
    }
    // The cross product's sign depends on the order of the edge points. The culling planes'
    // normals point inward, so a normal against their sum is turned: for inward normals (1, 0, 0)
    // and (0, 1, 0), a result of (-0.7, -0.7, 0) gives -1.4 and is flipped.
    if (Dot(normal, cullPlanes[planeA].normal + cullPlanes[planeB].normal) < 0.0f)
        normal = -normal;
    out.normal = normal;
    // Makes Dot(normal, p) + distance zero at p1, and so along the whole edge.
    out.distance = -Dot(normal, p1);
    return true;
}

// Classifies the six faces against the light and emits those that bound the casters, then adds a
// plane for each edge between a facing and a non-facing face. Leaving a plane out only lets more
// casters through, so stopping at the limit or rejecting an edge loses no shadow.
void CalculateShadowCasterCullPlanes(bool orthographic, const Plane cullPlanes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                     Plane outPlanes[kMaxShadowCasterCullPlanes], int32_t& outCount,
                                     const bool skipPlane[6], float nearFraction, float farFraction)
{
    outCount = 0;
    bool facing[6];
    bool eligible[6];
    // Worked on as a copy, since a face the light lies just behind is moved below.
    Plane planes[6];
    const bool directional = lightType == kLightDirectional;
    for (int32_t i = 0; i < 6; ++i)
    {
        planes[i] = cullPlanes[i];
        if (directional)
        {
            // For a light shining down (0, -1, 0), the bottom face with inward normal (0, 1, 0)
            // gives -1 and is kept, as casters under it shadow nothing inside. The top face gives
            // 1 and is dropped, because casters above it still do.
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            eligible[i] = true;
            if (facing[i] && !skipPlane[i])
                outPlanes[outCount++] = planes[i];
            continue;
        }
        // The light's signed distance to the plane, positive on the inner side.
        const float offset = planes[i].distance + Dot(planes[i].normal, lightVector);
        if (offset <= -0.01f)
        {
            // The light lies outside this plane: casters beyond it may still throw shadows in.
            facing[i] = false;
            eligible[i] = true;
            continue;
        }
        facing[i] = true;
        // A plane the light almost lies on has no well-defined silhouette.
        eligible[i] = offset >= 0.01f;
        // Shifts the plane outward until the light lies on it: an offset of -0.005 adds 0.005 to
        // the distance.
        if (offset < 0.0f)
            planes[i].distance -= offset;
        if (!skipPlane[i])
            outPlanes[outCount++] = planes[i];
    }

    // Appends without checking for room, so each loop that calls it tests outCount first.
    const auto add = [&](int32_t a, int32_t b, int32_t bounding) {
        Plane plane;
        if (AddSilhouetteEdgePlane(orthographic, planes, clipToWorld, cameraPosition, a, b, bounding, lightType,
                                   nearFraction, farFraction, lightVector, plane))
            outPlanes[outCount++] = plane;
    };
    // Handles the four edges between neighbouring sides. kSideCycle alternates horizontal and
    // vertical sides, so each pair really shares an edge, and that edge runs from near to far.
    for (int32_t s = 0; s < 4 && outCount < kMaxShadowCasterCullPlanes; ++s)
    {
        const int32_t a = kSideCycle[s];
        const int32_t b = kSideCycle[(s + 1) % 4];
        if (!skipPlane[a] && facing[a] != facing[b] && eligible[a] && eligible[b])
            add(a, b, kPlaneFar);
    }
    // The near and far faces each meet all four sides, which gives the other eight edges. The next
    // side in the cycle serves only to bound the edge, being on a different axis from both the cap
    // and the side.
    for (const int32_t cap : {kPlaneNear, kPlaneFar})
    {
        if (skipPlane[cap])
            continue;
        for (int32_t s = 0; s < 4 && outCount < kMaxShadowCasterCullPlanes; ++s)
        {
            const int32_t a = kSideCycle[s];
            const int32_t b = kSideCycle[(s + 1) % 4];
            if (facing[cap] != facing[a] && eligible[cap] && eligible[a])
                add(cap, a, b);
        }
    }
}

// Expects record.parameters to hold the cull's values already: the planes in it are replaced,
// while its culling mask and render path are read further down. Nothing may be scheduled for the
// record before this returns.
void PrepareLightCasterCulling(const ActiveLight& light, const ShadowCullParams& camera, ShadowCasterCullRecord& record)
{
    const SharedLightData& data = *light.sharedData;
    const bool directional = data.m_Type == kLightDirectional;
    const Vector3f forward = data.GetForward();
    const bool orthographic = camera.camera != nullptr && camera.camera->GetOrthographic();
    Plane planes[kMaxShadowCasterCullPlanes];
    int32_t count = 0;
    const bool noSkip[6] = {};
    // A near fraction of 1 leaves the near points in place, while the shadow distance ratio draws
    // the far ones in. Directional lights pass their axis and other lights their position.
    CalculateShadowCasterCullPlanes(orthographic, camera.shadowCullPlanes, camera.shadowClipToWorld,
                                    camera.cameraPosition, data.m_Type, directional ? forward : data.GetPosition(),
                                    planes, count, noSkip, 1.0f, camera.shadowDistanceRatio);
    SetCullingPlanes(record.parameters, planes, count);

    record.worldToClip = camera.cameraWorldToClip;
    record.position = camera.cameraPosition;
    record.orthographic = orthographic;
    // Without a camera the record keeps its default field of view and orthographic size.
    if (camera.camera != nullptr)
    {
        record.fieldOfView = camera.camera->GetFieldOfView();
        record.orthographicSize = camera.camera->GetOrthographicSize();
    }
    record.pixelHeight = camera.targetHeight;
    record.cullingMask = record.parameters.cullingMask;
    record.reversedLightDirection = directional ? -forward : Vector3f{0.0f, 0.0f, 0.0f};
    record.lightType = data.m_Type;
    record.lightWorldToLocal = data.worldToLocal;
    record.lightPosition = data.GetPosition();
    record.lightRange = data.m_Range;
    record.spotCotangent = data.spotCotangent;

    ShadowCullRange& range = record.casterRange;
    range = ShadowCullRange();
    // A caster must be on a layer that both the light and the camera accept: masks 0110 and 0011
    // leave 0010.
    range.cullingMask = data.m_CullingMask & record.cullingMask;
    // A baked-only light's shadows are in the lightmaps of forward-rendered receivers.
    range.excludeLightmapped = data.m_Type != kLightArea && data.m_ActuallyLightmapped && data.m_Lightmapping == 1 &&
                               record.parameters.renderPath == 1;
    std::memcpy(range.layerShadowCullDistances, camera.layerCullDistances, sizeof(range.layerShadowCullDistances));
    range.layerShadowCullSpherical = camera.layerCullSpherical;
    range.cameraPosition = camera.cameraPosition;
    range.planeNormal = -camera.viewDirection;
    range.planeOffset = camera.farPlaneBase;
}

// Appends records in active light order, so directional lights have to be added before local ones
// for the record ranges used by the two culling calls to hold. Nothing is scheduled here, and the
// records' parameters are still unset.
int32_t AddShadowCasterCullRecords(CullResults& sceneCullData, int32_t first, int32_t end)
{
    int32_t added = 0;
    for (int32_t i = first; i < end; ++i)
    {
        ActiveLight& light = sceneCullData.activeLights.lights[size_t(i)];
        if (!light.onScreen || !light.castsShadows || light.sharedData->m_Shadows.m_Type == 0)
            continue;
        // Allocated on its own because the light and the jobs keep its address, while the results'
        // list holds only pointers and may grow.
        ShadowCasterCullRecord* record = MIREL_NEW(ShadowCasterCullRecord, kMemTempAlloc);
        record->activeLightIndex = i;
        sceneCullData.shadowCasterRecords.push_back(record);
        light.casterCulling = record;
        ++added;
    }
    return added;
}

// Takes the records from index 0, so the first recordCount of them must belong to directional
// lights. Each record copies cullParameters before its planes are set, so one light's planes never
// reach another.
void CullDirectionalShadowCasters(int32_t recordCount, const CullingParameters& cullParameters,
                                  CullResults& sceneCullData)
{
    // Occlusion culling of directional casters would query the occlusion service here; no module
    // of this player installs one.
    for (int32_t i = 0; i < recordCount; ++i)
        PrepareAndSchedule(*sceneCullData.shadowCasterRecords[size_t(i)], cullParameters, sceneCullData,
                           &DirectionalCasterBlockJob);
}

// Starts from the results' own parameters, which must be filled in before this call. The range is
// half open, so equal bounds schedule nothing.
void CullLocalShadowCasters(int32_t firstRecord, int32_t endRecord, CullResults& sceneCullData)
{
    for (int32_t i = firstRecord; i < endRecord; ++i)
        PrepareAndSchedule(*sceneCullData.shadowCasterRecords[size_t(i)], sceneCullData.parameters, sceneCullData,
                           &LocalCasterBlockJob);
}
