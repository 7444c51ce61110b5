#pragma once

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstddef>
#include <cstdint>

// The internal calls of the managed Graphics ("MirelEngine.Graphics::..."): immediate mesh drawing
// ("...INTERNAL_CALL_Internal_DrawMeshNow1" and "...DrawMeshNow2"), GUI texture drawing and blits.
// The draws refuse with "DrawMesh requires material.SetPass before!" while no material pass is set
// for immediate drawing; a missing mesh raises the null-reference exception.
// Main thread.

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ManagedObject* mesh, const ScriptingVector3* position,
                                                  const ScriptingQuaternion* rotation, int32_t subMeshIndex);
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ManagedObject* mesh, const ScriptingMatrix4x4* matrix,
                                                  int32_t subMeshIndex);

// The argument record of Graphics.DrawTexture, passed by reference in the managed layout; the
// texture and material are the managed references.
using ScriptingDrawTextureArguments = Mirel::ScriptRuntime::BindingDrawTextureArguments;

void RegisterGraphicsBindings();
