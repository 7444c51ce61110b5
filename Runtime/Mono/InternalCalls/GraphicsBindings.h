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
// script side's call site takes a pointer to this type.
struct ScriptingDrawTextureArguments
{
    ScriptingRect screenRect;
    ManagedObject* texture;
    ScriptingRect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ScriptingColor32 color;
    ManagedObject* material;
};
static_assert(offsetof(ScriptingDrawTextureArguments, texture) == 16);
static_assert(offsetof(ScriptingDrawTextureArguments, sourceRect) == 24);
static_assert(offsetof(ScriptingDrawTextureArguments, leftBorder) == 40);
static_assert(offsetof(ScriptingDrawTextureArguments, bottomBorder) == 52);
static_assert(offsetof(ScriptingDrawTextureArguments, color) == 56);
static_assert(offsetof(ScriptingDrawTextureArguments, material) == 64);

void RegisterGraphicsBindings();
