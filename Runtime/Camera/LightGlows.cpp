// A light's halo and lens flare, kept in the halo and flare managers that draw them. These members
// of Light are defined here, beside the sprites they feed, so that the lights include nothing of
// the cameras.
#include "Runtime/Lighting/Light.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Misc/ColorSpace.h"

#include <cstring>

namespace
{
// Layers 1 and 2 never hide a flare.
constexpr uint32_t kFlareIgnoreLayers = 6;

// Each channel clamped to [0, 1], x 255 + 0.5; NaN gives 0.
uint8_t ToByte(float value)
{
    // Negated so that NaN, which fails the comparison, takes this branch and does not reach the
    // cast below.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 128.0 and so 128.
    return uint8_t(value * 255.0f + 0.5f);
}

// Compares the exact class name, so an object of a class derived from Flare counts as no flare. A
// null reference, an unresolved ID and another class all give null, which UpdateFlare treats as
// nothing to draw.
Object* ResolveFlare(PPtr<Flare> flare)
{
    if (flare.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(flare.GetInstanceID());
    if (object == nullptr)
        return nullptr;
    const char* name = GetClassNameOfObject(*object);
    return name != nullptr && std::strcmp(name, Flare::GetClassStringStatic()) == 0 ? object : nullptr;
}
} // namespace

// Brings the halo in line with the light's current state: created on first need, refreshed while
// the light shows one, deleted otherwise. Handle 0 means no halo is held.
void Light::UpdateHalo()
{
    const SharedLightData& d = *m_Data;
    HaloManager* halos = GetHaloManager();
    if (d.m_DrawHalo && IsGameObjectActive() && GetEnabled())
    {
        if (halos == nullptr)
            return;
        // A scene without render settings draws halos at the settings' default strength.
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = halos->AddHalo();
            // The handle still reads as none here, so the next call tries again.
            if (m_HaloHandle == 0)
                return;
        }
        // Only the colour uses the gamma-converted strength. The size passed below uses the raw
        // one, so strength 0.5 and range 10 give 5.
        const float scale = d.m_Intensity * LightLinearToGamma(strength);
        const ColorRGBA32 color(ToByte(d.m_Color.r * scale), ToByte(d.m_Color.g * scale), ToByte(d.m_Color.b * scale),
                                ToByte(d.m_Color.a * scale));
        const uint32_t layerMask = 1u << (GetGameObject().GetLayer() & 31u);
        halos->UpdateHalo(m_HaloHandle, d.GetPosition(), color, layerMask, strength * d.m_Range);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Same life cycle as the halo, but here -1 marks no flare.
void Light::UpdateFlare()
{
    const SharedLightData& d = *m_Data;
    Object* flare = ResolveFlare(d.m_Flare);
    if (flare != nullptr && IsGameObjectActive() && GetEnabled())
    {
        const bool directional = d.m_Type == kLightDirectional;
        // For a directional light the forward vector travels in the position argument, and the
        // directional flag tells the manager which of the two it got.
        const Vector3f position = directional ? d.GetForward() : d.GetPosition();
        FlareManager& flares = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const ColorRGBAf color(d.m_Color.r * d.m_Intensity, d.m_Color.g * d.m_Intensity, d.m_Color.b * d.m_Intensity,
                               d.m_Color.a * d.m_Intensity);
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
        const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
        flares.UpdateFlare(m_FlareHandle, flare->GetInstanceID(), position, directional, color,
                           1u << (GetGameObject().GetLayer() & 31u), kFlareIgnoreLayers, strength, fadeSpeed);
        return;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Drops both glows whatever the light's state. The handles are reset, so a second call does
// nothing and a later update creates new ones.
void Light::ReleaseGlows()
{
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}
