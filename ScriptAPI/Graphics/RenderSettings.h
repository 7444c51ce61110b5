#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.RenderSettings: the active scene's render settings. Static; main thread.
namespace MirelEngine
{

class RenderSettings final : public Object
{
    MIREL_CLASS(RenderSettings, Object, "MirelEngine", "RenderSettings")

    // Without scene settings the getters answer false and clear black, the setters change nothing.
    static bool get_fog() { return s_GetFog() != 0; }
    // Switching fog updates the fog's shader values at once.
    static void set_fog(bool value) { s_SetFog(value ? 1 : 0); }
    // The ambient colour (the sky's in gradient mode); setting it updates the ambient probe.
    static Color get_ambientLight()
    {
        Color colour{};
        s_GetAmbientLight(BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    static void set_ambientLight(Color value)
    {
        s_SetAmbientLight(BindingOf<Mirel::ScriptRuntime::BindingColor>(value));
    }
    // The multiplier of the ambient colours; setting it updates the ambient probe.
    static void set_ambientIntensity(float value) { s_SetAmbientIntensity(value); }
    MIREL_METHOD(get_fog)
    MIREL_METHOD(set_fog)
    MIREL_METHOD(get_ambientLight)
    MIREL_METHOD(set_ambientLight)
    MIREL_METHOD(set_ambientIntensity)

    MIREL_BOUND_MEMBER(s_GetFog, int32_t(), "MirelEngine.RenderSettings::get_fog()");
    MIREL_BOUND_MEMBER(s_SetFog, void(int32_t), "MirelEngine.RenderSettings::set_fog(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetAmbientLight, void(Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.RenderSettings::INTERNAL_get_ambientLight(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetAmbientLight, void(const Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.RenderSettings::INTERNAL_set_ambientLight(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetAmbientIntensity, void(float),
                       "MirelEngine.RenderSettings::set_ambientIntensity(System.Single)");
};

} // namespace MirelEngine
