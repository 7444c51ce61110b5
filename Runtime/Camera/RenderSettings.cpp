#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/ManagerTable.h"

void RenderSettings::ResetToDefaults()
{
    m_AmbientSkyColor = ColorRGBAf{0.212f, 0.227f, 0.259f, 1.0f};
    m_AmbientEquatorColor = ColorRGBAf{0.114f, 0.125f, 0.133f, 1.0f};
    m_AmbientGroundColor = ColorRGBAf{0.047f, 0.043f, 0.035f, 1.0f};
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
}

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

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RenderSettings)

RenderSettings* GetRenderSettings()
{
    Object* manager = GetGlobalManager(kManagerRenderSettings);
    return manager != nullptr && manager->GetClassID() == RenderSettings::kClassID
               ? static_cast<RenderSettings*>(manager)
               : nullptr;
}
