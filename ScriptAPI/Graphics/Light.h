#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.Light: the script side of a light source, with the few settings scripts change. No
// managed field: the settings are the native light's, each member one internal call, and the
// native side raises NullReferenceException for a null or destroyed light. Each setter refreshes
// what the light derives from it (its linear colour, halo and flare) at once. Main thread, like
// every script.
namespace MirelEngine
{

class Light : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Light, Behaviour, "MirelEngine", "Light")
    Light() {}

    Color get_color()
    {
        Color out{};
        s_GetColor(this, BindingOf<Mirel::ScriptRuntime::BindingColor>(out));
        return out;
    }
    void set_color(Color value)
    {
        const Color in = value;
        s_SetColor(this, BindingOf<Mirel::ScriptRuntime::BindingColor>(in));
    }
    // Kept within 0..8 (NaN is 0).
    float get_intensity() { return s_GetIntensity(this); }
    void set_intensity(float value) { s_SetIntensity(this, value); }
    float get_shadowStrength() { return s_GetShadowStrength(this); }
    void set_shadowStrength(float value) { s_SetShadowStrength(this, value); }
    // Kept when above 0, else 0 (NaN is 0).
    void set_range(float value) { s_SetRange(this, value); }
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)
    MIREL_METHOD(get_intensity)
    MIREL_METHOD(set_intensity)
    MIREL_METHOD(get_shadowStrength)
    MIREL_METHOD(set_shadowStrength)
    MIREL_METHOD(set_range)

private:
    using O = System::Object;
    using C = Mirel::ScriptRuntime::BindingColor;

public:
    MIREL_BOUND_MEMBER(s_GetColor, void(O*, C*), "MirelEngine.Light::INTERNAL_get_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetColor, void(O*, const C*), "MirelEngine.Light::INTERNAL_set_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_GetIntensity, float(O*), "MirelEngine.Light::get_intensity()");
    MIREL_BOUND_MEMBER(s_SetIntensity, void(O*, float), "MirelEngine.Light::set_intensity(System.Single)");
    MIREL_BOUND_MEMBER(s_GetShadowStrength, float(O*), "MirelEngine.Light::get_shadowStrength()");
    MIREL_BOUND_MEMBER(s_SetShadowStrength, void(O*, float), "MirelEngine.Light::set_shadowStrength(System.Single)");
    MIREL_BOUND_MEMBER(s_SetRange, void(O*, float), "MirelEngine.Light::set_range(System.Single)");
};

} // namespace MirelEngine
