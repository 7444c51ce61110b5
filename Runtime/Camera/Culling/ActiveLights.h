#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The lights a camera's frame uses, grouped and counted for the render loops and the shadows.

class Light;
class LightManager;
class SharedLightData;
struct CullingParameters;
struct ShadowCullParams;
struct VisibleIndexList;
struct ShadowCasterCullRecord;

// One light a camera's frame uses. Holds one reference on the light's shared record, given back by
// ActiveLights::Clear. A plain record, copied bytewise.
struct ActiveLight
{
    SharedLightData* sharedData;
    int32_t shadowSlot;
    bool castsShadows;
    bool onScreen;
    // 0 realtime; 1 lightmapped with realtime shadows (its lighting is in the lightmaps); 2 baked.
    int32_t lightmapState;
    uint32_t cullingMask;
    bool crossesNearPlane;
    bool crossesFarPlane;
    AABB bounds;
    // x, y, width, height in viewport units.
    float screenRect[4];
    uint8_t hasCookie;
    int32_t renderMode;
    int32_t type;
    // Index in the camera's local light list; -1 for a directional light.
    int32_t lightIndex;
    // Position and range.
    float positionRange[4];
    // intensity x (0.3 r + 0.59 g + 0.11 b): the light's base importance.
    float luminance;
    int32_t offScreen;
    float fade;
    // Centre and radius (range, or range / cos(half the spot angle)); radius 0 for a directional light.
    Sphere boundingSphere;
    // The light's caster culling (owned by the cull results); null while its casters are not culled.
    ShadowCasterCullRecord* casterCulling;
};

// Light groups of ActiveLights, in the order of the array.
enum ActiveLightGroup : int32_t
{
    kActiveLightsDirectional = 0,
    kActiveLightsVisibleSpot = 1,
    kActiveLightsVisiblePoint = 2,
    kActiveLightsOtherSpot = 3,
    kActiveLightsOtherPoint = 4,
    kActiveLightGroupCount = 5,
};

// The lights of one camera's frame: [main directional light] [other directional lights in list
// order] [visible spot lights] [visible point lights] [other spot lights] [other point lights], with
// the count of each group. Owned by the camera's cull results; main thread, read by jobs after it
// is filled.
struct ActiveLights
{
    ActiveLights() : lights(kMemTempAlloc) {}
    ~ActiveLights() { Clear(); }
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Gives back every record's reference and zeroes the counts and flags.
    void Clear();
    // The index of group g's first record.
    int32_t GroupStart(int32_t group) const;

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    // Some directional light casts shadows.
    bool directionalShadows = false;
    int32_t groupCounts[kActiveLightGroupCount] = {};
};

// Where one local light lands on a camera's screen: x, y, width and height in viewport units, and
// whether the rectangle was computed and is not empty.
struct LightScreenRecord
{
    float rect[4];
    uint8_t valid;
};

// One camera's light culling over the light manager's list, in the caller's order: CollectLights,
// SetupDirectionalLights, ScheduleLightCulling, (shadow-caster culling), wait on the job,
// SetupLocalLights. The work arrays belong to the caller, sized once per step for every listed light.

// The lights that pass the filter for the camera's culling mask, in list order: directional
// lights to directional; spot and point lights to local with their bounding sphere (range, or
// range / cos(half the spot angle)) and shadow flag (1 when the light has a shadow type).
// A light of a type outside 0-3 is skipped with "Unsupported light type".
void CollectLights(const LightManager& manager, const CullingParameters& cullData, dynamic_array<Light*>& directional,
                   dynamic_array<Light*>& local, dynamic_array<Sphere>& spheres, dynamic_array<int32_t>& shadowFlags);
// The main light (see FindMainDirectionalLight) first with the has-main-light flag, then the
// others in list order; the directional-shadows flag and the directional count.
void SetupDirectionalLights(Light* const* lights, int32_t count, ActiveLights& out);
// Jobs of at least 16 lights (at most 16 jobs, one without workers) test each sphere against
// the culling planes: d, the distance of its centre outside them, below the radius r makes the
// light visible with its screen record computed; below 2 r makes it fading with
// 1 - (d - r) / r; the others are dropped. A combine step leaves visible and fading (capacity
// count each) in list order. Nothing the call is given may change before job is waited on;
// camera is the cull's shadow culling parameters.
void ScheduleLightCulling(JobGroupHandle& job, const CullingParameters& cullParameters, const Sphere* spheres,
                          Light* const* local, int32_t count, LightScreenRecord* screenRecords,
                          VisibleIndexList& visible, VisibleIndexList& fading, float* fadeValues,
                          const ShadowCullParams& camera);
// After the job: a visible light with a valid rectangle wider and higher than 1e-5 gets a
// visible record; one without a valid rectangle joins the fading lights with fade 1; then every
// fading light gets a record as another light. Spot lights before point lights in each pass.
void SetupLocalLights(const ShadowCullParams& camera, Light* const* local, const Sphere* spheres,
                      const VisibleIndexList& visible, float* fadeValues, VisibleIndexList& fading, ActiveLights& out,
                      const LightScreenRecord* screenRecords);
// The viewport rectangle of a spot light's pyramid or a point light's cube, clipped just in
// front of the camera's near plane and projected through its world-to-clip matrix; true when it
// is not empty. A directional light gives false. Any thread.
bool ComputeLightScreenRect(const ShadowCullParams& camera, const SharedLightData& light, const Matrix4x4f& lightMatrix,
                            float rect[4]);
