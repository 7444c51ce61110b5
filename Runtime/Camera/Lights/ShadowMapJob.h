#pragma once

// One shadowed light's shadow map job: its casters and draw items, the map's size and format under
// the video-memory budget, the cascade splits, and the fitting job that computes its projections.

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

class CullResults;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct ActiveLight;
class RenderingEventLists;
struct ShaderPassContext;

constexpr int32_t kMaxShadowCascades = 4;

// One renderer the map draws: its bounds (the world bounds of its render node), its level-of-detail
// fade, its render node, the cascades it is drawn into (bit k for cascade k) and its draw items
// [firstItem, endItem).
struct ShadowCasterData
{
    const AABB* bounds;
    float lodFade;
    int32_t nodeIndex;
    int32_t cascadeMask;
    int64_t firstItem;
    int64_t endItem;
};

// One sub-set of a caster drawn with a shader's shadow-caster pass.
struct ShadowCasterDrawItem
{
    int32_t subsetIndex;
    int32_t passIndex;
    Shader* shader;
    const SharedMaterialData* material;
};

// One cascade's light camera and matrices (a directional light's map holds up to four).
struct ShadowCascadeInfo
{
    bool valid;
    // Columns: the light's X axis, Y axis, forward axis and the eye position.
    Matrix4x4f lightToWorld;
    // The inverse of lightToWorld with its Z column negated.
    Matrix4x4f worldToView;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    // Texture scale-bias x viewProjection, before the atlas.
    Matrix4x4f shadowMatrix;
    // Stable fit only; else centre 0 and radius -1e9.
    Vector3f sphereCentre;
    float sphereRadius;
    float texelSizeX;
    float texelSizeY;
    float sliceNear;
    float sliceFar;
    float projectionNear;
    float projectionFar;
};

// One light's shadow map job. Made on the main thread by PrepareShadowMapJob; the fitting job
// (ComputeShadowProjectionsJob, on a worker) fills the casters, items and projections behind
// fence; the render side waits on the fence before it reads anything and releases the job after
// the light's shadow pass. Shared by reference count (ThreadSharedObject); the values the worker
// needs of the camera, the quality level and the light are copied in on the main thread.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader(const CullResults& sceneCullData, const ActiveLight& activeLight,
                       const BoundsMinMax& receiverBounds);

    const CullResults* sceneCullData;
    const ActiveLight* activeLight;
    ShadowCullParams cullParams;
    BoundsMinMax receiverBounds;
    int32_t width = 0;
    int32_t height = 0;
    bool isCube = false;
    int32_t resolutionShift = 0;
    int32_t format = 3;
    // Empty: minimum +inf, maximum -inf.
    BoundsMinMax visibleCasterBounds;
    dynamic_array<ShadowCasterData> casters;
    dynamic_array<ShadowCasterDrawItem> items;

    int32_t lightType = 0;
    float lightRange = 0.0f;
    int32_t shadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    Vector3f lightPosition{0.0f, 0.0f, 0.0f};
    Vector3f lightForward{0.0f, 0.0f, 1.0f};
    Vector3f lightRight{1.0f, 0.0f, 0.0f};
    Vector3f lightUp{0.0f, 1.0f, 0.0f};
    float shadowNearPlane = 0.0f;
    float spotCotangent = 1.0f;
    Matrix4x4f lightWorldToLocal;

    // The casters' render nodes; their materials' tag values are those of the camera's
    // replacement tag.
    RenderNodeQueue nodeQueue;
    Matrix4x4f cascadeShadowMatrices[kMaxShadowCascades];
    // Filled when the map is drawn: the texture, the pass context whose keywords and properties
    // the caster passes use, and the keywords it had then.
    RenderTexture* shadowTexture = nullptr;
    ShaderPassContext* passContext = nullptr;
    ShaderKeywordSet keywords;
    // The light's command buffers, run before and after the map is drawn; null without a light.
    const RenderingEventLists* lightCommandBuffers = nullptr;
    JobGroupHandle fence;
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    // Near, the inner splits and shadowDistance, as camera-space distances and as fractions.
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    // Centre and squared radius of each cascade's sphere.
    float cascadeSpheres[kMaxShadowCascades][4] = {};
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t cascadeIndex = 0;
    int32_t cascadeCount = 1;
    Matrix4x4f cubeFaceViews[6];
    Matrix4x4f cubeFaceProjections[6];
    Vector3f cubeFaceDirections[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    float cameraFieldOfView = 0.0f;
    float cameraAspect = 0.0f;

    // The camera and quality values the fitting reads.
    bool cameraOrthographic = false;
    Matrix4x4f cameraProjection;
    Matrix4x4f cameraToWorld;
    float sphereShiftFactor = 0.0f;
    int32_t shadowProjection = 0;
    float shadowNearPlaneOffset = 0.0f;

protected:
    // Frees the node queue and both arrays.
    ~ShadowMapJobHeader() override;
};

// The quality level's cascade count as the job holds it: splits exist for 1, 2 and 4 cascades, so
// 0 (or less) counts as 1, 3 as 2 and anything above 4 as 4.
int32_t ClampShadowCascadeCount(int32_t count);
// The map's width and height before the format and the budget: from the camera's target size, the
// light's screen rectangle and type, the resolution shift and the device's limits.
int32_t CalculateShadowMapSize(int32_t lightType, float targetWidth, float targetHeight, const float screenRect[4],
                               int32_t resolutionShift);

// The shadow map job of one shadowed light, or null when it can have none (no receivers, no
// casters, no texture format, too little video memory); the light then renders unshadowed and
// nothing is printed. Waits for the light's caster culling, runs the culling-finished and
// per-renderer-type hooks with its casters, adds the casters' render nodes and schedules the
// fitting job. The caller releases the job. Main thread; the results must outlive the job's fence.
ShadowMapJobHeader* PrepareShadowMapJob(const CullResults& sceneCullData, const ActiveLight& activeLight,
                                        const BoundsMinMax& receiverBounds);

// The fitting job (userData: the job): the light values, the casters' draw items and caster
// records, the visible-caster bounds, then the projections (ComputeShadowProjections). Any thread.
void ComputeShadowProjectionsJob(void* userData);
