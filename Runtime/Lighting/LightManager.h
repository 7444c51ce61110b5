#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// The light manager: the list of registered lights and their culling for a camera.

class Light;
class SharedLightData;

// A point light reaches something from a range of 1e-8, a spot light from 0.001 in range and in
// angle; every other light has extent.
bool LightHasExtent(const Light& light);

// The main-light rule's score of a directional light: intensity x luminance, times 16 with shadows;
// -1 for a light of render mode 2, which is never the main light.
float MainLightScore(const SharedLightData& data);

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
