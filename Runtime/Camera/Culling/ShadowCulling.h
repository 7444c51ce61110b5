#pragma once

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// A camera's shadow culling: its parameters and the culling of shadow casters for its lights.

class Camera;
class CullResults;
class Shader;
struct CullingParameters;
struct ShadowCullRange;
struct VisibleIndexList;

// A camera's shadow culling parameters: where it is and looks, the frustum its shadows are culled
// with (the camera's own, or a plain one rebuilt for a skewed projection), the planes of that
// frustum out to the far plane and out to the shadow distance, and the sphere that bounds the
// shadowed region. Rebuilt on the main thread by every cull with lights, before any culling job is
// scheduled; lives in the camera's cull results, and the light and shadow jobs only read it.
struct ShadowCullParams
{
    const Camera* camera = nullptr;
    Matrix4x4f shadowClipToWorld = Matrix4x4f::Identity();
    Matrix4x4f shadowWorldToClip = Matrix4x4f::Identity();
    Matrix4x4f cameraWorldToClip = Matrix4x4f::Identity();
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // The normalised forward axis; all zero when the camera's axis is shorter than 1e-5.
    Vector3f viewDirection{0.0f, 0.0f, 0.0f};
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    // 0 = no per-layer limit.
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // The far plane's distance term with nothing added: dot(forward, position).
    float farPlaneBase = 0.0f;
    // Left, right, bottom, top, near, far; the far plane at the camera's far distance, or at the
    // shadow distance.
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f fitSphereCentre{0.0f, 0.0f, 0.0f};
    float fitSphereRadius = 1e15f;
    float fitSphereRadiusSquared = 1e30f;
    int32_t fitSphereUsed = 0;
    float shadowDistance = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float shadowDistanceRatio = 0.0f;
    const CullResults* sceneCullData = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    // False when the camera's world-to-clip matrix has no usable inverse (a degenerate projection,
    // such as near equal to far): the camera casts no shadows (shadowDistance 0, no caster
    // culling), both plane sets are the camera's own culling planes and the shadow matrices stay
    // identity.
    bool shadowFrustumValid = true;
};

// Shadows are possible at all: the device has what shadow maps need, the quality level has
// shadows, and for a directional light its shadow distance is above 0.
bool ShadowsWantedForLightType(int32_t lightType);
// Fills out for the camera: shadow distance, camera values, shadow frustum and planes, the
// stable-fit sphere, the layer distances and the replacement shader of the results. Main thread.
void ComputeShadowCullParams(const Camera& camera, const CullingParameters& cullParameters,
                             const CullResults& sceneCullData, ShadowCullParams& out);
// With the quality level's stable fit (shadowProjection not 0), moves centre forward by b x radius
// and shrinks radius to (1 - b) x radius, b the shift factor, and returns 1; else changes nothing
// and returns 0. Called with the camera position and the shadow distance.
int32_t ComputeShadowFitSphere(const Camera& camera, Vector3f& centre, float& radius);
// 0.4 for an orthographic camera; else 0.4 x (1 - fieldOfView / 180), kept to [0, 0.4].
float GetShadowSphereShiftFactor(const Camera& camera, float fieldOfView);

// The record every block-culling job set over one index list starts with: each block culls its
// items into the list from its first index on and counts its survivors there.
struct IndexListBlock
{
    int32_t first;
    int32_t count;
    int32_t survivors;
};
struct IndexListCombineJob
{
    static constexpr int32_t kMaxBlocks = 16;
    VisibleIndexList* out;
    int32_t blockCount;
    IndexListBlock blocks[kMaxBlocks];
};
// The combine step of such a job set (userData: the job record, which begins with an
// IndexListCombineJob and was allocated under the temporary-job label): each block's survivors move
// directly behind those of the blocks before it, the list's count becomes the total, and the record
// is freed.
void CombineIndexLists(void* userData);

// The shadow service's share of a camera's cull: the block a camera allocates for light culling
// learns the camera position. Shadows (and with them screen-space shadows) are available when the
// device and the quality level allow shadows at all.
void PrepareShadowCulling(const Vector3f& cameraPosition, ShadowCullRange& block);
bool CanUseScreenSpaceShadowsService();
