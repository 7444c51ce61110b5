/*
 * Bridges the managed trail renderer's property accessors to the native ones.
 * RegisterTrailRendererBindings() enters each wrapper's address under its managed signature; when
 * a script uses a property, the wrapper turns the receiver into a native reference through Self()
 * and forwards to the native accessor of the same property.
 */
#include "Runtime/Mono/InternalCalls/Graphics/TrailRendererBindings.h"

#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
TrailRenderer& Self(ManagedObject* self)
{
    // There is no null test here because the conversion itself raises for a bad receiver. The
    // reference names the native renderer, not the local parameter whose address is passed.
    return *ScriptingObjectToNative<TrailRenderer>(&self);
}

float TrailRenderer_get_time_Binding(ManagedObject* self)
{
    return TrailRenderer_get_time(Self(self));
}
void TrailRenderer_set_time_Binding(ManagedObject* self, float value)
{
    TrailRenderer_set_time(Self(self), value);
}
float TrailRenderer_get_startWidth_Binding(ManagedObject* self)
{
    return TrailRenderer_get_startWidth(Self(self));
}
void TrailRenderer_set_startWidth_Binding(ManagedObject* self, float value)
{
    TrailRenderer_set_startWidth(Self(self), value);
}
float TrailRenderer_get_endWidth_Binding(ManagedObject* self)
{
    return TrailRenderer_get_endWidth(Self(self));
}
void TrailRenderer_set_endWidth_Binding(ManagedObject* self, float value)
{
    TrailRenderer_set_endWidth(Self(self), value);
}
} // namespace

void RegisterTrailRendererBindings()
{
    RegisterInternalCall("MirelEngine.TrailRenderer::get_time()", &TrailRenderer_get_time_Binding);
    // The key spells out System.Single, the managed name of the wrapper's float parameter, so the
    // two must change together.
    RegisterInternalCall("MirelEngine.TrailRenderer::set_time(System.Single)", &TrailRenderer_set_time_Binding);
    RegisterInternalCall("MirelEngine.TrailRenderer::get_startWidth()", &TrailRenderer_get_startWidth_Binding);
    RegisterInternalCall("MirelEngine.TrailRenderer::set_startWidth(System.Single)",
                         &TrailRenderer_set_startWidth_Binding);
    RegisterInternalCall("MirelEngine.TrailRenderer::get_endWidth()", &TrailRenderer_get_endWidth_Binding);
    RegisterInternalCall("MirelEngine.TrailRenderer::set_endWidth(System.Single)",
                         &TrailRenderer_set_endWidth_Binding);
}
