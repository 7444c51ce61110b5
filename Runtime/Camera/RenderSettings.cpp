/*
 * Turns one scene's stored fog, ambient, halo and reflection values into global rendering state,
 * and reads, upgrades and clamps those values. Loading the active instance and switching scenes
 * both end in Apply, which resolves textures, rebuilds the ambient probe and fog, refreshes the
 * lights and then hands over the default reflection. Fog and ambient vectors go to the graphics
 * device, while textures and fog keywords go to the global shader pass context. The probe in use
 * is derived data, rebuilt from the stored fields and not serialized. SetFog, SetAmbientLight and
 * SetAmbientIntensity push just their own part again, without a full Apply.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by the id lookup behind ResetToDefaults and the fallback load in Apply, so both name the
// same resource.
constexpr const char kSpotCookieName[] = "Soft.psd";
// Stored fog and reference fields that tools keep apart from the others.
constexpr uint32_t kFogAndReferenceMetaFlag = 0x800;

float LinearToGammaSpace(float c)
{
    if (c <= 0.0f)
        return 0.0f;
    if (c <= 0.0031308f)
        return c * 12.92f;
    if (c < 1.0f)
        return 1.055f * std::pow(c, 0.4166667f) - 0.055f;
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 0.4545455f);
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// r, g, b times the scale, converted when the project is linear; alpha times the scale.
ColorRGBAf ScaledConverted(const ColorRGBAf& c, float scale, bool linear)
{
    ColorRGBAf result{c.r * scale, c.g * scale, c.b * scale, c.a * scale};
    // Scaling comes before conversion because the curve is not linear: converting first and
    // multiplying afterwards would give another colour. Alpha stays out of the conversion.
    if (linear)
    {
        result.r = GammaToLinear(result.r);
        result.g = GammaToLinear(result.g);
        result.b = GammaToLinear(result.b);
    }
    return result;
}

// Without a device the value is dropped, not queued, so a device created later needs the settings
// applied again.
void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetBuiltinParamValues().SetVector(name, x, y, z, w);
}

void SetBuiltinVector(const char* name, const ColorRGBAf& c)
{
    SetBuiltinVector(name, c.r, c.g, c.b, c.a);
}

void SetBuiltinVector(const char* name, float all)
{
    SetBuiltinVector(name, all, all, all, all);
}

// Finds the id by walking the built-in resource table, without creating the texture. Class and
// name must both match, and 0 means no such entry.
InstanceID SpotCookieInstanceID()
{
    for (const BuiltinResourceEntry& entry : GetResourceManagerBuiltins().GetEntries())
    {
        if (entry.classID == Texture2D::kClassID && std::strcmp(entry.name, kSpotCookieName) == 0)
            return entry.instanceID;
    }
    return 0;
}
} // namespace

void RenderSettings::ResetToDefaults()
{
    m_AmbientSkyColor = ColorRGBAf{0.212f, 0.227f, 0.259f, 1.0f};
    m_AmbientEquatorColor = ColorRGBAf{0.114f, 0.125f, 0.133f, 1.0f};
    m_AmbientGroundColor = ColorRGBAf{0.047f, 0.043f, 0.035f, 1.0f};
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie.SetInstanceID(SpotCookieInstanceID());
    // Id 0 resolves to no texture, which makes Apply fall back to the built-in halo texture.
    m_HaloTexture.SetInstanceID(0);
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection.SetInstanceID(0);
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    // Only a lower bound is enforced here; large resolutions pass through unchanged.
    if (m_DefaultReflectionResolution < 2)
        m_DefaultReflectionResolution = 2;
    // The end follows the start, never the reverse: start 50 with end 20 becomes 50 to 50.01. The
    // gap keeps the divisor in ApplyFog away from zero.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::InitializeAfterLoad(int mode)
{
    Super::InitializeAfterLoad(mode);
    // An instance belonging to a scene that is not active stays passive here; OnActiveSceneChanged
    // applies it once its scene becomes the active one.
    if (mode == 0 && GetRenderSettings() == this)
        Apply();
}

void RenderSettings::Apply()
{
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    static const int32_t s_LightTextureB0 = GetPropertyID("_LightTextureB0");
    static const int32_t s_HaloFalloff = GetPropertyID("_HaloFalloff");
    globals.SetTexture(s_LightTextureB0, GetAttenuationTexture());

    // A cookie that no longer resolves is replaced by the built-in one, and the new id is written
    // back into the field, so a later save stores the replacement. If the built-in is missing too,
    // the id becomes 0.
    if (DereferenceInstanceID(m_SpotCookie.GetInstanceID()) == nullptr)
    {
        Texture2D* cookie = GetResourceManagerBuiltins().GetBuiltinResource<Texture2D>(kSpotCookieName);
        m_SpotCookie.SetInstanceID(cookie != nullptr ? cookie->GetInstanceID() : 0);
    }

    UpdateAmbientProbe();
    ApplyFog();

    // A missing halo or an object of another class selects the built-in texture. Unlike the spot
    // cookie, the stored id is left as it was.
    Object* halo = DereferenceInstanceID(m_HaloTexture.GetInstanceID());
    Texture2D* haloTexture =
        halo != nullptr && IsDerivedFrom(*halo, Texture2D::kClassID) ? static_cast<Texture2D*>(halo) : GetHaloTexture();
    globals.SetTexture(s_HaloFalloff, haloTexture);

    RefreshLights();

    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
    {
        // Mode 0 picks the generated skybox reflection, and every other value picks the custom
        // one. The id is passed on without being resolved here.
        const InstanceID reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                                   : m_CustomReflection.GetInstanceID();
        probes->SetDefaultReflection(reflection, m_ReflectionIntensity);
    }
}

// Rebuilds the probe that GetAmbientProbe returns. Mode 4, or mode 0 with a skybox material,
// copies the stored probe, so the ambient colours and intensity have no effect there. Otherwise
// the probe is computed from the colours.
void RenderSettings::UpdateAmbientProbe()
{
    if ((m_AmbientMode == 0 && GetSkyboxMaterial() != nullptr) || m_AmbientMode == 4)
    {
        m_AmbientProbeInUse = m_AmbientProbe;
        return;
    }
    const float intensity = m_AmbientIntensity;
    auto toLinear = [intensity](const ColorRGBAf& c) {
        return ColorRGBAf{GammaToLinear(intensity * c.r), GammaToLinear(intensity * c.g),
                          GammaToLinear(intensity * c.b), intensity * c.a};
    };
    const ColorRGBAf sky = toLinear(m_AmbientSkyColor);
    ColorRGBAf equator = toLinear(m_AmbientEquatorColor);
    ColorRGBAf ground = toLinear(m_AmbientGroundColor);
    // Flat ambient: with all three colours equal, both directional differences below are zero and
    // just the constant term remains. Mode 0 gets here only when no skybox material resolves.
    if (m_AmbientMode == 3 || m_AmbientMode == 0)
    {
        equator = sky;
        ground = sky;
    }
    // Clear must come first because the Add calls accumulate. The equator colour is the constant
    // base, and the lights from above and below add only the difference to sky and ground. That
    // difference may be negative: sky 0.2 over equator 0.5 adds -0.3.
    m_AmbientProbeInUse.Clear();
    m_AmbientProbeInUse.AddAmbientLight(equator);
    m_AmbientProbeInUse.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                            ColorRGBAf{sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f});
    m_AmbientProbeInUse.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f),
                                            ColorRGBAf{ground.r - equator.r, ground.g - equator.g, ground.b - equator.b,
                                                       0.0f});
}

void RenderSettings::ApplyFog()
{
    // Disabled fog is treated as mode 0, so the stored mode survives and returns when fog is
    // switched on again.
    const int32_t mode = m_Fog ? m_FogMode : 0;
    const float d = m_FogDensity;
    const float s = m_LinearFogStart;
    const float e = m_LinearFogEnd;
    if (mode == 0)
    {
        // With fog off, neutral values replace whatever the previous settings left in the device.
        SetBuiltinVector("mirel_FogStart", 10000.0f);
        SetBuiltinVector("mirel_FogEnd", 20000.0f);
        SetBuiltinVector("mirel_FogDensity", 0.0f);
        SetBuiltinVector("mirel_FogParams", 0.0f);
    }
    else
    {
        SetBuiltinVector("mirel_FogStart", s);
        SetBuiltinVector("mirel_FogEnd", e);
        SetBuiltinVector("mirel_FogDensity", d);
        float z = 0.0f;
        float w = 0.0f;
        // z and w form a line that gives 1 at the start distance and 0 at the end. Start 100 and
        // end 300 give z = -0.005 and w = 1.5, so distance 100 yields 1 and 300 yields 0. The
        // threshold prevents division by a near-zero range, which SetFogSettings can produce since
        // it does not clamp; z and w then stay 0.
        if (mode == 1 && std::fabs(e - s) > 0.0001f)
        {
            z = -1.0f / (e - s);
            w = e / (e - s);
        }
        SetBuiltinVector("mirel_FogParams", d * 1.2011224f, d * 1.442695f, z, w);
    }
    SetBuiltinVector("mirel_FogColor", ScaledConverted(m_FogColor, 1.0f, IsLinear()));

    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
    // All three are cleared first so that at most one fog keyword is on after a mode change. A
    // mode outside 1 to 3 leaves them all off.
    keywords.Disable(kShaderKeywordFogLinear);
    keywords.Disable(kShaderKeywordFogExp);
    keywords.Disable(kShaderKeywordFogExp2);
    if (mode == 1)
        keywords.Enable(kShaderKeywordFogLinear);
    else if (mode == 2)
        keywords.Enable(kShaderKeywordFogExp);
    else if (mode == 3)
        keywords.Enable(kShaderKeywordFogExp2);
}

// Apply does not call this, so the ambient vectors change only when a caller runs it after the
// colours, intensity or colour space have changed.
void RenderSettings::SetupAmbientShaderGlobals() const
{
    const bool linear = IsLinear();
    SetBuiltinVector("glstate_lightmodel_ambient", GetLightModelAmbient());
    SetBuiltinVector("mirel_AmbientSky", ScaledConverted(m_AmbientSkyColor, m_AmbientIntensity, linear));
    SetBuiltinVector("mirel_AmbientEquator", ScaledConverted(m_AmbientEquatorColor, m_AmbientIntensity, linear));
    SetBuiltinVector("mirel_AmbientGround", ScaledConverted(m_AmbientGroundColor, m_AmbientIntensity, linear));
}

void RenderSettings::SetFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

// Equator and ground keep their values, so in gradient mode only the upper part changes. While the
// stored probe is in use, the probe does not change at all.
void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    m_AmbientIntensity = intensity;
    UpdateAmbientProbe();
}

ColorRGBAf RenderSettings::GetScaledAmbientSkyColor() const
{
    const ColorRGBAf& c = m_AmbientSkyColor;
    return ColorRGBAf{c.r * m_AmbientIntensity, c.g * m_AmbientIntensity, c.b * m_AmbientIntensity,
                      c.a * m_AmbientIntensity};
}

// Halving happens after the conversion, and alpha is halved as well.
ColorRGBAf RenderSettings::GetLightModelAmbient() const
{
    const ColorRGBAf c = ScaledConverted(m_AmbientSkyColor, m_AmbientIntensity, IsLinear());
    return ColorRGBAf{c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f};
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // The default density 0.01 at distance 100 gives x = 1 and a factor of about 0.632.
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    Object* object = DereferenceInstanceID(m_SpotCookie.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Texture2D::kClassID) ? static_cast<Texture2D*>(object) : nullptr;
}

Mirel::Material* RenderSettings::GetSkyboxMaterial() const
{
    Object* object = DereferenceInstanceID(m_SkyboxMaterial.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Mirel::Material::kClassID)
               ? static_cast<Mirel::Material*>(object)
               : nullptr;
}

// Both scene arguments are ignored and the manager table is asked instead, so it must already hold
// the new scene's settings when the callback runs. If it holds none, the previously applied state
// stays in place.
void RenderSettings::OnActiveSceneChanged(SceneRecord*, SceneRecord*)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->Apply();
}

// The type check comes before the cast, since the stored id may resolve to an object that is not a
// light.
Light* RenderSettings::GetSun() const
{
    Object* sun = DereferenceInstanceID(m_Sun.GetInstanceID());
    if (sun != nullptr && IsDerivedFrom(*sun, Light::kClassID))
        return static_cast<Light*>(sun);
    const LightManager* lights = GetLightManager();
    return lights != nullptr ? lights->FindMainDirectionalLight(false) : nullptr;
}

void RenderSettings::RefreshLights()
{
    if (const LightManager* lights = GetLightManager())
    {
        lights->ForEachLight([](Light& light) {
            light.UpdateHalo();
            light.UpdateFlare();
        });
    }
}

void RenderSettings::InitializeClass()
{
    // Both managers exist before the callback is registered, because Apply reaches for them.
    CreateLightManager();
    CreateReflectionProbeManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&RenderSettings::OnActiveSceneChanged);
}

void RenderSettings::CleanupClass()
{
    // Unregistered here, so that a scene change during shut-down finds no stale callback.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&RenderSettings::OnActiveSceneChanged);
    DestroyReflectionProbeManager();
    DestroyLightManager();
}

// Reads and writes the fields in one fixed sequence, so reordering calls changes the stored
// layout. The colour wrappers point at the members, so a read lands directly in them. New fields
// or changed meanings need a higher version and an upgrade step below.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Fog, "m_Fog", kFogAndReferenceMetaFlag);
    transfer.Align();
    StoredColorRGBAf fogColor{&m_FogColor};
    transfer.Transfer(fogColor, "m_FogColor", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kFogAndReferenceMetaFlag);
    StoredColorRGBAf sky{&m_AmbientSkyColor};
    transfer.Transfer(sky, "m_AmbientSkyColor");
    StoredColorRGBAf equator{&m_AmbientEquatorColor};
    transfer.Transfer(equator, "m_AmbientEquatorColor");
    StoredColorRGBAf ground{&m_AmbientGroundColor};
    transfer.Transfer(ground, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kFogAndReferenceMetaFlag);
    transfer.Transfer(m_Sun, "m_Sun");

    if constexpr (TransferFunction::IsConvertingRead())
    {
        // The oldest data has a single ambient colour. It is copied to all three and the mode is
        // set to flat, which also makes the next upgrade step harmless, as equator and sky are
        // then equal.
        if (transfer.IsVersionAtMost(1))
        {
            StoredColorRGBAf old{&m_AmbientSkyColor};
            transfer.Transfer(old, "m_AmbientLight");
            m_AmbientEquatorColor = m_AmbientSkyColor;
            m_AmbientGroundColor = m_AmbientSkyColor;
            m_AmbientMode = 3;
        }
        // Flat mode in this older data took its colour from the equator field, while
        // UpdateAmbientProbe now reads the sky field.
        if (transfer.IsVersionAtMost(4) && m_AmbientMode == 3)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionAtMost(5))
        {
            // Gradient mode keeps its intensity. This test sees the mode as already upgraded
            // above, so data of version 1 counts as flat.
            if (m_AmbientMode != 1 && IsLinear())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RenderSettings)

RenderSettings* GetRenderSettings()
{
    // The class id must match exactly, which is what makes the cast below valid; an empty slot
    // gives null.
    Object* manager = GetGlobalManager(kManagerRenderSettings);
    return manager != nullptr && manager->GetClassID() == RenderSettings::kClassID
               ? static_cast<RenderSettings*>(manager)
               : nullptr;
}
