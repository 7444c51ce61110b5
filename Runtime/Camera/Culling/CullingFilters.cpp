/*
 * Decides which scene nodes, boxes and spheres survive a cull. Small yes/no tests judge one node
 * or box, and the loops around them either start an index list from a range or shrink an existing
 * list in place, so filters can be chained with the list's count as the only state handed on.
 * SetCullingPlanes has to run before the box and sphere filters, which read the packed form of the
 * planes. The shadow-caster filters all begin with IsShadowCasterInRange and then add the shape of
 * the light.
 */
#include "Runtime/Camera/Culling/CullingFilters.h"

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Graphics/Intersection.h"

#include <cstring>

void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int32_t count)
{
    // The plane array in the parameters has a fixed size, so count must not exceed
    // kMaxCullingPlanes. With count 0 nothing is copied and planes may be null.
    MIREL_ASSERT(count >= 0 && count <= kMaxCullingPlanes);
    parameters.cullingPlaneCount = count;
    if (count > 0)
        std::memcpy(parameters.cullingPlanes, planes, sizeof(Plane) * size_t(count));
    // The packed planes are derived from the plain ones and must be rebuilt whenever those change,
    // or the filters would go on culling with the old set.
    parameters.packedPlaneCount = PackPlanesForSimd(parameters.cullingPlanes, count, parameters.packedPlanes);
}

namespace
{
float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return Dot(d, d);
}

// Keeps the order: each survivor moves to the next free slot, which never lies after it.
template <class Keep>
void CompactList(VisibleIndexList& list, Keep&& keep)
{
    // Every index is written first and kept only if the slot then advances; a rejected one is
    // overwritten by the next. From {3, 5, 8} with 5 rejected, 5 lands in slot 1, 8 replaces it,
    // and the count becomes 2.
    int32_t* indices = list.indices;
    const int32_t count = list.count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        indices[kept] = index;
        kept += keep(index) ? 1 : 0;
    }
    list.count = kept;
}
} // namespace

bool IsNodeVisibleByLayerAndLOD(const SceneNode& node, const CullingParameters& parameters)
{
    // Masking the layer with 31 keeps the shift within the 32 bits of the culling mask.
    if ((parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    if (node.renderer == nullptr || node.disabled != 0)
        return false;
    // A node without level bits takes no part in level of detail, so its data source and group
    // indices are not looked at.
    if (node.lodMask == 0)
        return true;
    // A node naming a data source or group the camera has no state for shows no level.
    if (node.lodIndexB >= parameters.lodDataCount)
        return false;
    const LODDataView& view = parameters.lodData[node.lodIndexB];
    if (node.lodIndexA >= view.groupCount)
        return false;
    // One shared bit is enough: a node mask of 6 passes against a group mask of 2, but not against
    // 1.
    return (view.masks[node.lodIndexA] & node.lodMask) != 0;
}

bool IsNodeWithinLayerDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[uint32_t(node.layer) & 31u];
    // Only the box's centre counts here. With a limit of 50, a box centred 60 away is dropped even
    // if its near side is 40 away.
    if (parameters.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SquaredDistance(box.m_Center, parameters.position) <= distance * distance;
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        // Distance 0 would make the plane pass through the origin; it means no limit.
        if (distance == 0.0f)
            return true;
        Plane plane;
        plane.normal = parameters.layerCullPlaneNormal;
        plane.distance = distance;
        return IntersectAABBPlanes(box, &plane, 1);
    }
    // In the other modes layers have no distance limit, which is why CullNodeListByDistance can
    // return early for them.
    return true;
}

bool IsShadowCasterInRange(const ShadowCullRange& range, const SceneNode& node, const AABB& box)
{
    const BaseRenderer* renderer = node.renderer;
    // The null test has to come first, since the later tests, and the spot filter after this
    // function, read through the renderer.
    if (renderer == nullptr || renderer->GetCastShadows() == kShadowCastingOff)
        return false;
    if (range.excludeLightmapped && renderer->GetLightmapIndex(0) != -1)
        return false;
    const uint32_t layer = uint32_t(node.layer) & 31u;
    if ((range.cullingMask & (1u << layer)) == 0)
        return false;
    const float distance = range.layerShadowCullDistances[layer];
    if (distance == 0.0f)
        return true;
    if (range.layerShadowCullSpherical)
        return SquaredDistance(box.m_Center, range.cameraPosition) <= distance * distance;
    Plane plane;
    plane.normal = range.planeNormal;
    // The offset shifts the layer's limit along the normal: a distance of 40 with an offset of -5
    // gives a plane distance of 35.
    plane.distance = distance + range.planeOffset;
    return IntersectAABBPlanes(box, &plane, 1);
}

bool IsBoxWithinShadowDistance(const ShadowCullRange& range, const AABB& box)
{
    if (range.shadowDistanceSpherical)
    {
        // A centre inside the sphere settles the question cheaply. Otherwise the box may still
        // reach in: with radius 10, a centre 12 away fails here, but a box extending to 9 passes
        // the test below. The radius and its stored square must therefore agree.
        if (SquaredDistance(box.m_Center, range.shadowSphereCenter) < range.shadowSphereRadiusSquared)
            return true;
        return IntersectAABBSphere(box, Sphere{range.shadowSphereCenter, range.shadowSphereRadius});
    }
    return IntersectAABBPlanes(box, &range.shadowDistancePlane, 1);
}

void CullBoxRange(const CullingParameters& parameters, const AABB* boxes, int32_t first, int32_t end,
                  VisibleIndexList& out)
{
    const PackedPlanes* packed = parameters.packedPlanes;
    const int count = parameters.packedPlaneCount;
    int32_t* indices = out.indices;
    int32_t kept = 0;
    for (int32_t i = first; i < end; ++i)
    {
        // Indices count from the start of boxes, not from first: for the range 100 to 104 with 101
        // and 103 passing, the list is {101, 103}. The slot is written before the test, so the
        // list needs room for end - first entries even if few pass.
        indices[kept] = i;
        kept += IntersectAABBPackedPlanes(boxes[i], packed, count) ? 1 : 0;
    }
    out.count = kept;
}

void CullBoxList(const CullingParameters& parameters, const AABB* boxes, VisibleIndexList& list)
{
    list.count = CompactAABBListPackedPlanes(boxes, list.indices, list.count, parameters.packedPlanes,
                                             parameters.packedPlaneCount);
}

void CullSpheresIntoFlags(const CullingParameters& parameters, const Sphere* spheres, int32_t first, int32_t end,
                          uint8_t* flags, uint8_t bit, bool clearWhenOutside)
{
    for (int32_t i = first; i < end; ++i)
    {
        // Only the given bit changes, so a caller can keep other data in the same byte, as the
        // culling groups do with their distance band. Jobs may share the array as long as their
        // ranges do not overlap.
        if (IntersectSpherePackedPlanes(spheres[i], parameters.packedPlanes, parameters.packedPlaneCount))
            flags[i] = uint8_t(flags[i] | bit);
        else if (clearWhenOutside)
            flags[i] = uint8_t(flags[i] & ~bit);
    }
}

void CullNodeRangeByLayerAndLOD(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end,
                                VisibleIndexList& out)
{
    int32_t* indices = out.indices;
    int32_t kept = 0;
    for (int32_t i = first; i < end; ++i)
    {
        indices[kept] = i;
        kept += IsNodeVisibleByLayerAndLOD(nodes[i], parameters) ? 1 : 0;
    }
    out.count = kept;
}

void CullNodeListByDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                            VisibleIndexList& list)
{
    // Without a distance mode every node would pass, so the walk over the list is skipped.
    if (parameters.layerCullMode != kLayerCullPlanar && parameters.layerCullMode != kLayerCullSpherical)
        return;
    CompactList(list, [&](int32_t i) { return IsNodeWithinLayerDistance(nodes[i], boxes[i], parameters); });
}

void CullNodeListByLayerLODAndDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                                       VisibleIndexList& list)
{
    CompactList(list, [&](int32_t i) {
        // One walk does the work of two filters, and the box is read only for nodes that pass the
        // layer and level test.
        return IsNodeVisibleByLayerAndLOD(nodes[i], parameters) &&
               IsNodeWithinLayerDistance(nodes[i], boxes[i], parameters);
    });
}

void CullShadowCasterList(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                          VisibleIndexList& list)
{
    CompactList(list, [&](int32_t i) { return IsShadowCasterInRange(range, nodes[i], boxes[i]); });
}

void CullShadowCasterListBySphere(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                                  const Sphere& sphere, VisibleIndexList& list)
{
    const float radiusSquared = sphere.radius * sphere.radius;
    CompactList(list, [&](int32_t i) {
        // The comparison is strict: a box that just touches the sphere is dropped, and a radius of
        // 0 keeps nothing.
        return IsShadowCasterInRange(range, nodes[i], boxes[i]) &&
               boxes[i].SquaredDistanceTo(sphere.center) < radiusSquared;
    });
}

void CullShadowCasterListBySpotFrustum(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                                       const Plane planes[6], const Matrix4x4f& lightMatrix, VisibleIndexList& list)
{
    CompactList(list, [&](int32_t i) {
        // The cheaper world-space test runs first, so the matrix product and plane extraction
        // below are paid only for nodes that might be lit.
        if (!IsShadowCasterInRange(range, nodes[i], boxes[i]) || !IntersectAABBPlanes(boxes[i], planes, 6))
            return false;
        // The world box of a rotated renderer is loose; its own box in the light's frustum is tight.
        const TransformInfo& info = nodes[i].renderer->GetTransformInfo();
        Plane local[6];
        // Planes taken from light matrix x world matrix lie in the renderer's own space, so the
        // local box can be tested without transforming it.
        ExtractFrustumPlanes(lightMatrix * info.worldMatrix, local);
        return IntersectAABBPlanes(info.localAABB, local, 6);
    });
}
