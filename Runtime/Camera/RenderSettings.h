#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The per-scene render settings: fog, ambient light, skybox, halos, flares, default reflection and sun.

namespace Mirel
{
class Material;
}
class Texture2D;
class Cubemap;
class Light;
struct SceneRecord;

// The per-scene render settings (class id 104, slot 24 of the manager table): fog, ambient
// lighting and its probe, skybox material, halo and flare strength, default reflection and sun.
// Apply turns them into global rendering state: the device's built-in fog and ambient vectors,
// the global fog keyword and textures, the probe the render loops read and the default
// reflection. Only the active scene's instance is applied. Main thread.
class RenderSettings : public LevelGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)

public:
    explicit RenderSettings(MemoryLabel label) : LevelGameManager(label) {}

    // Every default but the stored probe, the skybox material, the generated reflection and the
    // sun; the spot cookie names the built-in "Soft.psd" without loading it.
    void ResetToDefaults() override;
    // Clamps fog density, halo strength and bounces, raises the resolution to 2 and keeps the
    // linear fog end at least 0.01 past its start.
    void CheckConsistency() override;
    // Applies the settings when this is the active scene's instance (mode 0).
    void InitializeAfterLoad(int mode) override;

    // Pushes everything: the attenuation texture, the spot cookie, the probe, fog, the halo
    // texture, the lights' halos and flares and the default reflection.
    void Apply();
    void ApplyFog();
    void UpdateAmbientProbe();
    // Writes the four ambient built-in vectors.
    void SetupAmbientShaderGlobals() const;

    void SetFog(bool fog);
    // Stores the sky colour (the single ambient colour in flat mode) and updates the probe.
    void SetAmbientLight(const ColorRGBAf& color);
    // Stores the multiplier of the three ambient colours and updates the probe.
    void SetAmbientIntensity(float intensity);
    // The sky colour times the intensity on all four channels.
    ColorRGBAf GetScaledAmbientSkyColor() const;
    // What glstate_lightmodel_ambient receives: half the scaled sky colour, converted if linear.
    ColorRGBAf GetLightModelAmbient() const;
    // 0 without fog, else 1 - exp(-(density x distance)^2) whatever the fog mode.
    float CalcFogFactor(float distance) const;
    Texture2D* GetSpotCookie() const;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbeInUse; }
    const SphericalHarmonicsL2& GetStoredAmbientProbe() const { return m_AmbientProbe; }
    bool GetFog() const { return m_Fog; }
    int32_t GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    InstanceID GetSpotCookieID() const { return m_SpotCookie.GetInstanceID(); }
    InstanceID GetHaloTextureID() const { return m_HaloTexture.GetInstanceID(); }
    InstanceID GetSkyboxMaterialID() const { return m_SkyboxMaterial.GetInstanceID(); }
    Mirel::Material* GetSkyboxMaterial() const;
    InstanceID GetSunID() const { return m_Sun.GetInstanceID(); }
    // The stored sun when it resolves to a light, else the main directional light of the light
    // list (any listed one may be chosen), which may be null.
    Light* GetSun() const;
    void SetSunID(InstanceID id) { m_Sun.SetInstanceID(id); }
    // Every listed light refreshes its halo, then its flare, in list order.
    static void RefreshLights();

    // Direct setters of the plain fields, for tools and tests; none applies anything.
    void SetFogSettings(int32_t mode, float density, float start, float end)
    {
        m_FogMode = mode;
        m_FogDensity = density;
        m_LinearFogStart = start;
        m_LinearFogEnd = end;
    }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    void SetAmbientColors(const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
    {
        m_AmbientSkyColor = sky;
        m_AmbientEquatorColor = equator;
        m_AmbientGroundColor = ground;
    }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    void SetStoredAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    void SetSkyboxMaterialID(InstanceID id) { m_SkyboxMaterial.SetInstanceID(id); }
    void SetSpotCookieID(InstanceID id) { m_SpotCookie.SetInstanceID(id); }
    void SetHaloTextureID(InstanceID id) { m_HaloTexture.SetInstanceID(id); }
    void SetReflectionSettings(int32_t mode, int32_t resolution, int32_t bounces, float intensity)
    {
        m_DefaultReflectionMode = mode;
        m_DefaultReflectionResolution = resolution;
        m_ReflectionBounces = bounces;
        m_ReflectionIntensity = intensity;
    }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }

    // The active-scene callback: applies the new active scene's settings when it has them.
    static void OnActiveSceneChanged(SceneRecord* previous, SceneRecord* current);
    static void InitializeClass();
    static void CleanupClass();

private:
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    SphericalHarmonicsL2 m_AmbientProbeInUse;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Mirel::Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
};

// The render settings of the active scene, or null.
RenderSettings* GetRenderSettings();
