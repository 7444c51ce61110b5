#pragma once

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>

// The native sides of the scripts' immediate mesh drawing ("MirelEngine.Graphics::
// INTERNAL_CALL_Internal_DrawMeshNow1" and "...DrawMeshNow2") and matrix push and pop
// ("MirelEngine.GL::PushMatrix()", "MirelEngine.GL::PopMatrix()"), for the registry of the
// rendering calls. The draws refuse with "DrawMesh requires material.SetPass before!" while no
// material pass is set for immediate drawing; a missing mesh raises the null-reference exception.
// Main thread.

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ManagedObject* mesh, const ScriptingVector3* position,
                                                  const ScriptingQuaternion* rotation, int32_t subMeshIndex);
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ManagedObject* mesh, const ScriptingMatrix4x4* matrix,
                                                  int32_t subMeshIndex);
// The device's view, world and projection matrices onto the view, world and projection stacks.
void GL_PushMatrix();
// The world, view and projection stacks popped, the device's view, world and projection set from
// their tops.
void GL_PopMatrix();
