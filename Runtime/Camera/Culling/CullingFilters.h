#pragma once

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The small filters that culling jobs chain to reduce scene nodes: by planes, by layer and level of
// detail, by per-layer distance and, for shadow casters, by the light's range. A range filter scans
// [first, end) and writes the passing indices to the list from its start; a list filter compacts an
// index list in place. Both keep the survivors' order and never allocate: the caller sizes the
// list's storage to the items it may hold. Pure functions on caller-owned data; any thread.

// What the shadow-caster filters read of one shadowed light (filled by the shadow code).
struct ShadowCullRange
{
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool excludeLightmapped = false;
    // Per-layer shadow distances, 0 = no limit; measured from cameraPosition (spherical) or along
    // planeNormal plus planeOffset (planar).
    float layerShadowCullDistances[32] = {};
    bool layerShadowCullSpherical = false;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    Vector3f planeNormal{0.0f, 0.0f, 1.0f};
    float planeOffset = 0.0f;

    // The shadow-distance test of IsBoxWithinShadowDistance.
    Vector3f shadowSphereCenter{0.0f, 0.0f, 0.0f};
    float shadowSphereRadius = 0.0f;
    float shadowSphereRadiusSquared = 0.0f;
    bool shadowDistanceSpherical = true;
    Plane shadowDistancePlane;
};

bool IsNodeVisibleByLayerAndLOD(const SceneNode& node, const CullingParameters& parameters);
bool IsNodeWithinLayerDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters);
bool IsShadowCasterInRange(const ShadowCullRange& range, const SceneNode& node, const AABB& box);
bool IsBoxWithinShadowDistance(const ShadowCullRange& range, const AABB& box);

// Boxes not outside any culling plane (the packed test).
void CullBoxRange(const CullingParameters& parameters, const AABB* boxes, int32_t first, int32_t end,
                  VisibleIndexList& out);
void CullBoxList(const CullingParameters& parameters, const AABB* boxes, VisibleIndexList& list);
// Bit `bit` of flags[i] is set for a sphere inside the planes; for one outside it is cleared when
// clearWhenOutside, else the byte is left as it is.
void CullSpheresIntoFlags(const CullingParameters& parameters, const Sphere* spheres, int32_t first, int32_t end,
                          uint8_t* flags, uint8_t bit, bool clearWhenOutside);
void CullNodeRangeByLayerAndLOD(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end,
                                VisibleIndexList& out);
void CullNodeListByDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                            VisibleIndexList& list);
void CullNodeListByLayerLODAndDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                                       VisibleIndexList& list);

void CullShadowCasterList(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                          VisibleIndexList& list);
// Also the box must reach the sphere.
void CullShadowCasterListBySphere(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                                  const Sphere& sphere, VisibleIndexList& list);
// Also the world box must not be outside the six planes, nor the renderer's local box outside the
// frustum of lightMatrix x the renderer's world matrix.
void CullShadowCasterListBySpotFrustum(const ShadowCullRange& range, const SceneNode* nodes, const AABB* boxes,
                                       const Plane planes[6], const Matrix4x4f& lightMatrix, VisibleIndexList& list);
