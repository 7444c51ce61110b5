#pragma once

#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// One level-of-detail data source as a camera sees it: per group the mask byte of its visible
// levels and its fade value (LODCameraData).
struct LODDataView
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t groupCount = 0;
};

// Layer cull modes: per-layer distances are off, measured along the view direction, or measured
// from the camera position.
enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// Culling planes a camera (or a shadow light) may use: a frustum's six plus a few user planes.
constexpr int32_t kMaxCullingPlanes = 10;
constexpr int32_t kMaxPackedCullingPlaneGroups = (kMaxCullingPlanes + 3) / 4;

// A culling pass's own last test, called at the end of each block with the block's survivors
// (indices into nodes and bounds); it may drop indices by compacting the list. Runs on worker
// threads, one block at a time per call.
using CustomCullingFunction = void (*)(const SceneNode* nodes, const AABB* bounds, VisibleIndexList& list,
                                       void* userData);

// What one cull reads of the camera: its planes (inside where n·p + d >= 0) with their packed form,
// the layer mask and per-layer distances, the level-of-detail state and the scene node lists. Built
// on the main thread before the culling jobs start; the jobs only read it.
struct CullingParameters
{
    int32_t cullingPlaneCount = 0;
    Plane cullingPlanes[kMaxCullingPlanes];
    // cullingPlaneCount rounded up to whole groups of four.
    int32_t packedPlaneCount = 0;
    PackedPlanes packedPlanes[kMaxPackedCullingPlaneGroups];

    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t layerCullMode = kLayerCullNone;
    // 0 = no limit.
    float layerCullDistances[32] = {};
    // The camera's forward axis, used by planar mode.
    Vector3f layerCullPlaneNormal{0.0f, 0.0f, 1.0f};
    Vector3f position{0.0f, 0.0f, 0.0f};

    // Indexed by a node's LOD data source (SceneNode::lodIndexB) and group (SceneNode::lodIndexA).
    const LODDataView* lodData = nullptr;
    uint32_t lodDataCount = 0;

    // 0 vertex-lit, 1 forward, 2 light pre-pass, 3 deferred shading.
    int32_t renderPath = 1;
    SceneNodeList sceneNodes[kSceneNodeListCount];

    bool cullLights = false;

    // Null when the pass has no test of its own.
    CustomCullingFunction customCull = nullptr;
    void* customCullUserData = nullptr;
};

// Stores the planes (at most kMaxCullingPlanes; more are a programmer error) and builds their packed
// form for the box and sphere filters.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int32_t count);
