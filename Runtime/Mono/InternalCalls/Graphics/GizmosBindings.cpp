/*
 * Provides the managed Gizmos calls as stubs, so that scripts which draw gizmos still find every
 * registered call and run on without visible effect.
 */
#include "Runtime/Mono/InternalCalls/Graphics/GizmosBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>

namespace
{
// The player draws no gizmos: these calls do nothing and the colour reads as white.
void Gizmos_INTERNAL_CALL_DrawLine(const ScriptingVector3*, const ScriptingVector3*) {}
void Gizmos_INTERNAL_CALL_DrawSphere(const ScriptingVector3*, float) {}
void Gizmos_INTERNAL_CALL_DrawCube(const ScriptingVector3*, const ScriptingVector3*) {}
void Gizmos_INTERNAL_CALL_DrawIcon(const ScriptingVector3*, ManagedString*, int32_t) {}
// The result must be written although nothing is drawn, because the caller reads its colour from
// this storage after the call.
void Gizmos_INTERNAL_get_color(ScriptingColor* color)
{
    *color = ScriptingColor {1.0f, 1.0f, 1.0f, 1.0f};
}
// The value is dropped, not stored: after a script sets red, the getter still answers white.
void Gizmos_INTERNAL_set_color(const ScriptingColor*) {}
void Gizmos_INTERNAL_set_matrix(const ScriptingMatrix4x4*) {}
} // namespace

void RegisterGizmosBindings()
{
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_INTERNAL_CALL_DrawLine);
    // The wire and the solid sphere take the same arguments, so one empty function serves both
    // names; the cubes below share theirs in the same way.
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", &Gizmos_INTERNAL_CALL_DrawSphere);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_INTERNAL_CALL_DrawSphere);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawWireCube", &Gizmos_INTERNAL_CALL_DrawCube);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawCube", &Gizmos_INTERNAL_CALL_DrawCube);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_CALL_DrawIcon", &Gizmos_INTERNAL_CALL_DrawIcon);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_get_color", &Gizmos_INTERNAL_get_color);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_set_color", &Gizmos_INTERNAL_set_color);
    RegisterInternalCall("MirelEngine.Gizmos::INTERNAL_set_matrix", &Gizmos_INTERNAL_set_matrix);
}
