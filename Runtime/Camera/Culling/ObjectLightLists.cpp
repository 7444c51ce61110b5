/*
 * Builds, for one camera, the ranked list of lights that each visible node is drawn with.
 * ScheduleObjectLightLists first works on the calling thread: it decides which nodes need lists,
 * cuts the nodes into ranges and hands both to the jobs in one allocated block. Each job tests its
 * nodes against the active lights and fills an entry array of its own, so the jobs need no locks.
 * CombineObjectLightLists then joins those arrays into the caller's outputs and frees the block.
 * The caller's arrays are held by pointer throughout, so they must outlive the job.
 */
#include "Runtime/Camera/Culling/ObjectLightLists.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cmath>
#include <new>

using Mirel::Material;

namespace
{
// Gives null for id 0, for an id that resolves to nothing and for an object of another class, so
// only a material reaches the cast.
Material* ResolveMaterial(InstanceID id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    if (object == nullptr ||
        (object->GetClassID() != Material::kClassID && !IsDerivedFrom(*object, Material::kClassID)))
        return nullptr;
    return static_cast<Material*>(object);
}

constexpr uint64_t kMaxJobs = 16;
constexpr uint64_t kLightNodePairsPerJob = 500;
// A starting capacity, not a limit: a node reached by more lights makes its job's array grow.
constexpr size_t kReservedEntriesPerNode = 5;
constexpr uint32_t kQueueOpaqueLast = 2500;
// Lightmap indices from this value on mean "none".
constexpr int32_t kFirstUnusedLightmapIndex = 0xFFFE;

struct LightListRange
{
    int32_t first;
    int32_t count;
};

// State shared by the jobs of one scheduling. A job writes only to its own nodes, to their slots
// in offsets and to the jobEntries element of its own index; it only reads the rest.
struct ObjectLightListJobData
{
    ObjectLightListJobData() : needsLights(kMemTempJobAlloc), offsets(kMemTempJobAlloc)
    {
        // Array elements cannot be given the allocator label in the initializer list, so each is
        // assigned an array made with it.
        for (dynamic_array<ObjectLightEntry>& entries : jobEntries)
            entries = dynamic_array<ObjectLightEntry>(kMemTempJobAlloc);
    }

    int32_t renderPath;
    VisibleNode* visibleNodes;
    int32_t visibleCount;
    const ActiveLights* activeLights;
    dynamic_array<int32_t>* lightOffsets;
    dynamic_array<ObjectLightEntry>* lightEntries;
    // Baked light probes of either kind in the scene's lighting data; none without such data.
    bool bakedProbesFirstKind = false;
    bool bakedProbesSecondKind = false;
    // One byte per visible node: it needs lights.
    dynamic_array<uint8_t> needsLights;
    // Where each node's entries start, counted within the array of the job that handled the node.
    dynamic_array<int32_t> offsets;
    int32_t rangeCount;
    LightListRange ranges[kMaxJobs];
    dynamic_array<ObjectLightEntry> jobEntries[kMaxJobs];
};

// A node on the deferred paths is drawn by the path unless some material is transparent or has no
// pass for it.
bool NeedsForwardLights(BaseRenderer& renderer, int32_t renderPath)
{
    if (renderPath == 0 || renderPath == 1)
        return true;
    const int32_t shaderPath = renderPath == 2 ? kShaderRenderPathPrepass : kShaderRenderPathDeferred;
    // One material that fails a test is enough for true. A renderer without materials skips the
    // loop and gets no light list on these paths.
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        Material* material = ResolveMaterial(renderer.GetMaterial(i).GetInstanceID());
        if (material == nullptr)
            material = Material::GetInternalDefaultMaterial();
        if (material == nullptr)
            return true;
        // Queue 2500 still counts as opaque, 2501 does not. The unsigned cast turns a negative
        // queue into a huge number, so that asks for lights too.
        if (uint32_t(material->GetActualRenderQueue()) > kQueueOpaqueLast)
            return true;
        const Shader* shader = material->GetShader();
        const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (tree == nullptr || tree->GetRenderPathSubShader(shaderPath) == -1)
            return true;
    }
    return false;
}

// The answer matters only for lights whose lightmapState is 1: ObjectLightListJob leaves those out
// for a baked-lit node.
bool IsBakedLit(const BaseRenderer& renderer, const ObjectLightListJobData& data)
{
    // The stored indices: 0xFFFF (none) reads as -1.
    const int32_t baked = renderer.GetLightmapIndex(0) & 0xFFFF;
    const int32_t realtime = renderer.GetLightmapIndex(1) & 0xFFFF;
    if (baked < kFirstUnusedLightmapIndex)
        return true;
    if (data.renderPath == 0)
        return false;
    const int32_t usage = renderer.GetLightProbeUsage();
    const bool probeLit = (usage == 1 && data.bakedProbesFirstKind) || (usage == 2 && data.bakedProbesSecondKind);
    return probeLit && baked >= kFirstUnusedLightmapIndex && realtime >= kFirstUnusedLightmapIndex;
}

// Only spot and point lights lose score with distance. With luminance 1 and no bias, a shadowed
// directional light scores 16, and a point light whose range is twice its distance to the object's
// centre scores 1 / 7.25, about 0.14. The bias is added after the product, so distance cannot
// shrink it.
float LightImportance(const ActiveLight& light, const Vector3f& center)
{
    float score = light.luminance;
    if (light.type == kLightDirectional)
    {
        if (light.sharedData->m_Shadows.m_Type != 0)
            score *= 16.0f;
    }
    else
    {
        const Vector3f position(light.positionRange[0], light.positionRange[1], light.positionRange[2]);
        const Vector3f offset = center - position;
        score *= LightImportanceAttenuation(Dot(offset, offset), light.positionRange[3]);
    }
    return score + LightRenderModeBias(light.renderMode);
}

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Boxes that merely touch do not overlap: centres 0 and 3 with extents 1 and 2 give 3 < 3,
        // which fails. The negated comparison also makes a NaN count as no overlap.
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

// The cheap world box test comes first, so the matrix products and plane extraction run only for
// objects near the light's bounds.
bool SpotLightReaches(const ActiveLight& light, const TransformInfo& info)
{
    if (!BoxesOverlap(info.worldAABB, light.bounds))
        return false;
    const SharedLightData& data = *light.sharedData;
    const float range = data.m_Range;
    Matrix4x4f projection;
    // The near plane scales with the range but stays at least 0.0001: range 100 gives 0.001, and
    // ranges up to 10 give the minimum.
    projection.SetPerspectiveCotan(data.spotCotangent, std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Plane planes[6];
    // The product takes points from the renderer's local space to the light's clip space, so the
    // planes come out in the renderer's local space. The local box can then be tested directly,
    // without growing it into a world-aligned one.
    ExtractFrustumPlanes(projection * flip * data.worldToLocal * info.worldMatrix, planes);
    return IntersectAABBPlanes(info.localAABB, planes, 6);
}

bool PointLightReaches(const ActiveLight& light, const TransformInfo& info)
{
    const Sphere& sphere = light.boundingSphere;
    // The squared distance avoids a root. A box exactly at the radius is not reached.
    if (!(info.worldAABB.SquaredDistanceTo(sphere.center) < sphere.radius * sphere.radius))
        return false;
    // The world box can be larger than the object it encloses, so the local box under its matrix
    // has the last word.
    return IntersectSphereTransformedBox(info.localAABB, info.worldMatrix, uint32_t(info.transformType) & 3u, sphere);
}

void ObjectLightListJob(void* userData, uint32_t index)
{
    ObjectLightListJobData& data = *static_cast<ObjectLightListJobData*>(userData);
    const LightListRange range = data.ranges[index];
    dynamic_array<ObjectLightEntry>& entries = data.jobEntries[index];
    const ActiveLights& active = *data.activeLights;
    const ActiveLight* lights = active.lights.data();
    int32_t groupStart[kActiveLightGroupCount + 1];
    groupStart[0] = 0;
    // The lights lie group after group in one array, so running sums give the group bounds: counts
    // 2, 3, 1 give starts 0, 2, 5 and end 6.
    for (int32_t g = 0; g < kActiveLightGroupCount; ++g)
        groupStart[g + 1] = groupStart[g] + active.groupCounts[g];

    for (int32_t i = range.first; i < range.first + range.count; ++i)
    {
        VisibleNode& node = data.visibleNodes[i];
        const size_t start = entries.size();
        // Stored before the test below, so a node without lights still has a valid start and its
        // list is simply empty.
        data.offsets[size_t(i)] = int32_t(start);
        if (data.needsLights[size_t(i)] == 0)
        {
            node.hasAdditionalLights = false;
            continue;
        }
        const BaseRenderer& renderer = *node.renderer;
        const uint32_t layerBit = 1u << (uint32_t(renderer.GetLayer()) & 31u);
        const bool bakedLit = IsBakedLit(renderer, data);
        const TransformInfo& info = node.transformInfo;
        const Vector3f& center = info.worldAABB.m_Center;
        bool additional = false;
        for (int32_t g = 0; g < kActiveLightGroupCount; ++g)
        {
            for (int32_t l = groupStart[g]; l < groupStart[g + 1]; ++l)
            {
                const ActiveLight& light = lights[l];
                if ((light.cullingMask & layerBit) == 0 || (bakedLit && light.lightmapState == 1))
                    continue;
                // Groups that are neither spot nor point have no reach test; the mask and the
                // baked check alone decide for them.
                bool reaches = true;
                if (g == kActiveLightsVisibleSpot || g == kActiveLightsOtherSpot)
                    reaches = SpotLightReaches(light, info);
                else if (g == kActiveLightsVisiblePoint || g == kActiveLightsOtherPoint)
                    reaches = PointLightReaches(light, info);
                if (!reaches)
                    continue;
                // The entry keeps the light's index into activeLights.lights, so that array's
                // order must not change while the lists are in use.
                entries.push_back(ObjectLightEntry{l, LightImportance(light, center)});
                additional |= g == kActiveLightsOtherSpot || g == kActiveLightsOtherPoint;
            }
        }
        // Sorts from this node's start only; the entries before it belong to earlier nodes of the
        // range. Lights with equal scores may come out in either order.
        std::sort(entries.begin() + start, entries.end(),
                  [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.score > b.score; });
        node.hasAdditionalLights = additional;
    }
}

void CombineObjectLightLists(void* userData)
{
    ObjectLightListJobData* data = static_cast<ObjectLightListJobData*>(userData);
    size_t total = 0;
    for (int32_t j = 0; j < data->rangeCount; ++j)
        total += data->jobEntries[j].size();
    dynamic_array<ObjectLightEntry>& entries = *data->lightEntries;
    dynamic_array<int32_t>& offsets = *data->lightOffsets;
    entries.clear();
    entries.reserve(total);
    // One slot more than there are nodes, so the list of node i runs from offsets[i] to offsets[i
    // + 1], for the last node too.
    offsets.resize_uninitialized(size_t(data->visibleCount) + 1);
    for (int32_t j = 0; j < data->rangeCount; ++j)
    {
        const LightListRange& range = data->ranges[j];
        const int32_t gathered = int32_t(entries.size());
        // Shifts job-local starts by what earlier jobs gathered. If job 0 has 3 entries with
        // starts 0 and 2, and job 1 has 4 with starts 0 and 1, the joined starts are 0, 2, 3, 4
        // and the closing offset is 7.
        for (int32_t i = range.first; i < range.first + range.count; ++i)
            offsets[size_t(i)] = data->offsets[size_t(i)] + gathered;
        entries.append(data->jobEntries[j].data(), data->jobEntries[j].size());
    }
    offsets[size_t(data->visibleCount)] = int32_t(total);
    // The block came from placement new, so the destructor must be run by hand to release the
    // arrays before the memory is freed.
    data->~ObjectLightListJobData();
    MIREL_FREE(kMemTempJobAlloc, data);
}
} // namespace

float LightRenderModeBias(int32_t renderMode)
{
    if (renderMode == 1)
        return 1000.0f;
    if (renderMode == kLightRenderModeNotImportant)
        return -1000.0f;
    return 0.0f;
}

float LightImportanceAttenuation(float squaredDistance, float range)
{
    return 1.0f / (1.0f + 25.0f * squaredDistance / (range * range));
}

void ScheduleObjectLightLists(JobGroupHandle& job, int32_t renderPath, dynamic_array<VisibleNode>& visibleNodes,
                              const ActiveLights& activeLights, dynamic_array<int32_t>& lightOffsets,
                              dynamic_array<ObjectLightEntry>& lightEntries)
{
    const uint64_t visibleCount = visibleNodes.size();
    const uint64_t lightCount = activeLights.lights.size();
    // The output arrays are left as they were in this case, and job is not touched.
    if (visibleCount == 0 || lightCount == 0)
        return;
    void* memory = MIREL_MALLOC(kMemTempJobAlloc, sizeof(ObjectLightListJobData));
    ObjectLightListJobData* data = new (memory) ObjectLightListJobData();
    data->renderPath = renderPath;
    data->visibleNodes = visibleNodes.data();
    data->visibleCount = int32_t(visibleCount);
    data->activeLights = &activeLights;
    data->lightOffsets = &lightOffsets;
    data->lightEntries = &lightEntries;
    data->needsLights.resize_uninitialized(visibleCount);
    // Done here and not in the jobs, because it resolves instance ids and reads materials and
    // shaders.
    for (uint64_t i = 0; i < visibleCount; ++i)
        data->needsLights[i] = NeedsForwardLights(*visibleNodes[i].renderer, renderPath) ? 1 : 0;
    data->offsets.resize_uninitialized(visibleCount);

    const uint64_t pieces = (lightCount * visibleCount + kLightNodePairsPerJob - 1) / kLightNodePairsPerJob;
    // With 4 lights and 300 nodes, 1200 pairs round up to 3 pieces, so a job gets at least 100
    // nodes. With 600 lights and 1 node, 1 / 2 truncates to 0, and the maximum restores 1.
    const uint64_t nodesPerJob = std::max<uint64_t>(1, visibleCount / pieces);
    BlockRange ranges[kMaxJobs];
    const uint64_t jobs = ConfigureBlockRangesWithMinIndicesPerJob(ranges, visibleCount, nodesPerJob);
    data->rangeCount = int32_t(jobs);
    for (uint64_t j = 0; j < jobs; ++j)
    {
        data->ranges[j] = LightListRange{int32_t(ranges[j].startIndex), int32_t(ranges[j].itemCount)};
        data->jobEntries[j].reserve(size_t(ranges[j].itemCount) * kReservedEntriesPerNode);
    }
    ScheduleJobForEach(job, &ObjectLightListJob, data, uint32_t(jobs), &CombineObjectLightLists);
}
