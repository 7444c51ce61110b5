/*
 * Passes the ambient intensity set by scripts to the render settings, which are looked up anew on
 * each call and not kept between calls.
 */
#include "Runtime/Mono/InternalCalls/RenderSettingsBindings.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Mono/InternalCallRegistry.h"

namespace
{
void RenderSettings_set_ambientIntensity(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientIntensity(value);
}
} // namespace

void RegisterRenderSettingsBindings()
{
    RegisterInternalCall("MirelEngine.RenderSettings::set_ambientIntensity", &RenderSettings_set_ambientIntensity);
}
