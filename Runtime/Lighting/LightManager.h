#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// The light manager: the list of registered lights and their culling for a camera.

class Light;
class SharedLightData;
struct ActiveLights;
struct CullingParameters;
struct ShadowCullParams;
struct VisibleIndexList;

// Where one local light lands on a camera's screen: x, y, width and height in viewport units, and
// whether the rectangle was computed and is not empty.
struct LightScreenRecord
{
    float rect[4];
    uint8_t valid;
};

// A point light reaches something from a range of 1e-8, a spot light from 0.001 in range and in
// angle; every other light has extent.
bool LightHasExtent(const Light& light);

// The list of registered lights: every light that is enabled on an active game object, in the order
// in which they last registered (registering again moves a light to the end). The manager is the
// list's sentinel; lights link themselves in and out (Light::RegisterWithManager and
// Light::UnregisterFromManager). One exists from the render settings' class initialisation to
// their clean-up. Main thread.
class LightManager
{
public:
    LightManager() = default;
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;
    // Unlinks whatever lights are still listed.
    ~LightManager();

    void AddLight(Light& light);
    void RemoveLight(Light& light);

    // Calls f(Light&) for each listed light in list order; f must not add or remove lights.
    template <class Function>
    void ForEachLight(Function&& f) const;
    size_t GetLightCount() const;
    // The first listed light, or null.
    Light* GetFirstLight() const;

    // The light filter for a camera's culling mask: not an area light, not baked away (lightmapped
    // while its lightmapping is not 1), a layer in common, intensity at least 0.001 and an extent.
    static bool IsLightRelevant(const Light& light, uint32_t cameraCullingMask);
    // Of the listed directional lights (with onlyRelevant, only those passing the light filter for
    // all layers), the brightest by intensity x luminance, sixteen-fold with shadows, never one of
    // render mode 2; the first of equal lights wins. Null when there is none.
    Light* FindMainDirectionalLight(bool onlyRelevant) const;
    // The listed lights of the type whose culling mask holds bit (layer & 31), in list order.
    dynamic_array<Light*> GetLights(int32_t type, int32_t layer) const;

    // One camera's light culling, in the caller's order: CollectLights, SetupDirectionalLights,
    // ScheduleLightCulling, (shadow-caster culling), wait on the job, SetupLocalLights. The work
    // arrays belong to the caller, sized once per step for every listed light.

    // The lights that pass the filter for the camera's culling mask, in list order: directional
    // lights to directional; spot and point lights to local with their bounding sphere (range, or
    // range / cos(half the spot angle)) and shadow flag (1 when the light has a shadow type).
    // A light of a type outside 0-3 is skipped with "Unsupported light type".
    void CollectLights(const CullingParameters& cullData, dynamic_array<Light*>& directional,
                       dynamic_array<Light*>& local, dynamic_array<Sphere>& spheres,
                       dynamic_array<int32_t>& shadowFlags) const;
    // The main light (see FindMainDirectionalLight) first with the has-main-light flag, then the
    // others in list order; the directional-shadows flag and the directional count.
    static void SetupDirectionalLights(Light* const* lights, int32_t count, ActiveLights& out);
    // Jobs of at least 16 lights (at most 16 jobs, one without workers) test each sphere against
    // the culling planes: d, the distance of its centre outside them, below the radius r makes the
    // light visible with its screen record computed; below 2 r makes it fading with
    // 1 - (d - r) / r; the others are dropped. A combine step leaves visible and fading (capacity
    // count each) in list order. Nothing the call is given may change before job is waited on;
    // camera is the cull's shadow culling parameters.
    static void ScheduleLightCulling(JobGroupHandle& job, const CullingParameters& cullParameters,
                                     const Sphere* spheres, Light* const* local, int32_t count,
                                     LightScreenRecord* screenRecords, VisibleIndexList& visible,
                                     VisibleIndexList& fading, float* fadeValues, const ShadowCullParams& camera);
    // After the job: a visible light with a valid rectangle wider and higher than 1e-5 gets a
    // visible record; one without a valid rectangle joins the fading lights with fade 1; then every
    // fading light gets a record as another light. Spot lights before point lights in each pass.
    static void SetupLocalLights(const ShadowCullParams& camera, Light* const* local, const Sphere* spheres,
                                 const VisibleIndexList& visible, float* fadeValues, VisibleIndexList& fading,
                                 ActiveLights& out, const LightScreenRecord* screenRecords);
    // The viewport rectangle of a spot light's pyramid or a point light's cube, clipped just in
    // front of the camera's near plane and projected through its world-to-clip matrix; true when it
    // is not empty. A directional light gives false. Any thread.
    static bool ComputeLightScreenRect(const ShadowCullParams& camera, const SharedLightData& light,
                                       const Matrix4x4f& lightMatrix, float rect[4]);

private:
    static Light& ToLight(ListElement& element);

    mutable ListElement m_Lights;
};

// The manager, or null outside the render settings' class lifetime.
LightManager* GetLightManager();
void CreateLightManager();
void DestroyLightManager();

template <class Function>
void LightManager::ForEachLight(Function&& f) const
{
    for (ListElement* e = m_Lights.Next(); e != nullptr && e != &m_Lights; e = e->Next())
        f(ToLight(*e));
}
