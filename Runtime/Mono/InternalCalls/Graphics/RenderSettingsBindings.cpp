#include "Runtime/Mono/InternalCalls/Graphics/RenderSettingsBindings.h"

#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>

namespace
{
// Without scene settings the getters answer the defaults and the setters change nothing.
int32_t RenderSettings_get_fog()
{
    const RenderSettings* settings = GetRenderSettings();
    return BoolToScriptingBool(settings != nullptr && settings->GetFog());
}

void RenderSettings_set_fog(int32_t fog)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFog(ScriptingBoolToBool(fog));
}

void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* colour)
{
    const RenderSettings* settings = GetRenderSettings();
    *colour = settings != nullptr ? settings->GetAmbientSkyColor() : ColorRGBAf(0, 0, 0, 0);
}

void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* colour)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientLight(*colour);
}

void RenderSettings_set_ambientIntensity(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientIntensity(value);
}

// The native group in the script object's pointer field, taken out before it is freed, so that a
// second call finds nothing.
void CullingGroup_Dispose(ManagedObject* self)
{
    auto* group = static_cast<CullingGroup*>(GetPointerHolderField(RaiseIfNullArgument(self)));
    if (group == nullptr)
        return;
    SetPointerHolderField(self, nullptr);
    CullingGroup::Dispose(group);
}

// The script object's finaliser, for a group never disposed: logged, then freed like a disposed
// one on the main thread, at once or (when a finaliser ran on another thread) at its next frame.
void CullingGroup_FinalizerFailure(ManagedObject* self)
{
    auto* group = static_cast<CullingGroup*>(GetPointerHolderField(RaiseIfNullArgument(self)));
    if (group == nullptr)
        return;
    SetPointerHolderField(self, nullptr);
    CullingGroup::DestroyFromFinalizer(group);
}
} // namespace

void RegisterRenderSettingsBindings()
{
    RegisterInternalCall("MirelEngine.RenderSettings::get_fog", &RenderSettings_get_fog);
    RegisterInternalCall("MirelEngine.RenderSettings::set_fog", &RenderSettings_set_fog);
    RegisterInternalCall("MirelEngine.RenderSettings::INTERNAL_get_ambientLight",
                         ScriptingNative<&RenderSettings_INTERNAL_get_ambientLight>);
    RegisterInternalCall("MirelEngine.RenderSettings::INTERNAL_set_ambientLight",
                         ScriptingNative<&RenderSettings_INTERNAL_set_ambientLight>);
    RegisterInternalCall("MirelEngine.RenderSettings::set_ambientIntensity", &RenderSettings_set_ambientIntensity);
    RegisterInternalCall("MirelEngine.CullingGroup::Dispose", &CullingGroup_Dispose);
    RegisterInternalCall("MirelEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
}
