#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Sphere.h"

#include <cstdint>

class SharedLightData;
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

// The main-light rule's score of a directional light: intensity x luminance, times 16 with shadows;
// -1 for a light of render mode 2, which is never the main light.
float MainLightScore(const SharedLightData& data);
