/*
 * Forwards script changes of a line's colours, vertex count and positions to the native line
 * renderer functions, converting managed colours and vectors to engine values on the way. No state
 * is held here.
 */
#include "Runtime/Mono/InternalCalls/Graphics/LineRendererBindings.h"

#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>

namespace
{
// Takes the address of its own parameter because the resolver wants a pointer to the reference.
// The exception for a missing renderer leaves from here, so the returned reference is bound to an
// existing object.
LineRenderer& Self(ManagedObject* self)
{
    return *ScriptingObjectToNative<LineRenderer>(&self);
}

void LineRenderer_INTERNAL_CALL_SetColors(ManagedObject* self, const ScriptingColor* start, const ScriptingColor* end)
{
    LineRenderer_SetColors(Self(self), ScriptingValue(start), ScriptingValue(end));
}

// A negative count is refused with an error and taken as 0.
void LineRenderer_INTERNAL_CALL_SetVertexCount(ManagedObject* self, int32_t count)
{
    LineRenderer_SetVertexCount(Self(self), count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(ManagedObject* self, int32_t index, const ScriptingVector3* position)
{
    // The index is passed on unchecked; its range depends on the count given to SetVertexCount.
    LineRenderer_SetPosition(Self(self), index, ScriptingValue(position));
}
} // namespace

void RegisterLineRendererBindings()
{
    RegisterInternalCall("MirelEngine.LineRenderer::INTERNAL_CALL_SetColors", &LineRenderer_INTERNAL_CALL_SetColors);
    RegisterInternalCall("MirelEngine.LineRenderer::INTERNAL_CALL_SetVertexCount", &LineRenderer_INTERNAL_CALL_SetVertexCount);
    RegisterInternalCall("MirelEngine.LineRenderer::INTERNAL_CALL_SetPosition", &LineRenderer_INTERNAL_CALL_SetPosition);
}
