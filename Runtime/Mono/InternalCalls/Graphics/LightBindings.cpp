/*
 * Gives scripts access to a native light's properties, one small function per property access.
 * Each call resolves the managed receiver to its light again and then forwards to that light's
 * getter or setter, so no native pointer outlives a call. Values are passed on unchanged, which
 * leaves any clamping to the light itself.
 */
#include "Runtime/Mono/InternalCalls/Graphics/LightBindings.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

// Defines the ScriptingObjectToLight accessor that the functions below use, so it has to stand
// before them.
MIREL_DEFINE_SCRIPTING_ACCESSOR(Light)

namespace
{
void Light_INTERNAL_get_color(ManagedObject* self, ColorRGBAf* color)
{
    *color = ScriptingObjectToLight(&self)->GetColor();
}

void Light_INTERNAL_set_color(ManagedObject* self, const ColorRGBAf* color)
{
    ScriptingObjectToLight(&self)->SetColor(*color);
}

float Light_get_intensity(ManagedObject* self)
{
    return ScriptingObjectToLight(&self)->GetIntensity();
}

void Light_set_intensity(ManagedObject* self, float intensity)
{
    ScriptingObjectToLight(&self)->SetIntensity(intensity);
}

float Light_get_shadowStrength(ManagedObject* self)
{
    return ScriptingObjectToLight(&self)->GetShadowStrength();
}

void Light_set_shadowStrength(ManagedObject* self, float strength)
{
    ScriptingObjectToLight(&self)->SetShadowStrength(strength);
}

void Light_set_range(ManagedObject* self, float range)
{
    ScriptingObjectToLight(&self)->SetRange(range);
}
} // namespace

void RegisterLightBindings()
{
    // The two colour calls take the engine's ColorRGBAf by pointer and are registered through
    // ScriptingNative; calls with plain floats are registered directly.
    RegisterInternalCall("MirelEngine.Light::INTERNAL_get_color(MirelEngine.Color&)",
                         ScriptingNative<&Light_INTERNAL_get_color>);
    RegisterInternalCall("MirelEngine.Light::INTERNAL_set_color(MirelEngine.Color&)",
                         ScriptingNative<&Light_INTERNAL_set_color>);
    RegisterInternalCall("MirelEngine.Light::get_intensity()", &Light_get_intensity);
    RegisterInternalCall("MirelEngine.Light::set_intensity(System.Single)", &Light_set_intensity);
    RegisterInternalCall("MirelEngine.Light::get_shadowStrength()", &Light_get_shadowStrength);
    RegisterInternalCall("MirelEngine.Light::set_shadowStrength(System.Single)", &Light_set_shadowStrength);
    RegisterInternalCall("MirelEngine.Light::set_range(System.Single)", &Light_set_range);
}
