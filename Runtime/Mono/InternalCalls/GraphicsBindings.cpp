/*
 * Draws meshes at once for scripts and moves the device's matrices to and from stacks. Both draw
 * functions first fetch the channels that the material pass left in the immediate-mode state, then
 * resolve the mesh and hand both to Graphics. The push and pop functions work on three shared
 * stacks, for view, world and projection.
 */
#include "Runtime/Mono/InternalCalls/GraphicsBindings.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ImmediateMeshDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstring>

namespace
{
// The channels of the pass the script's SetPass left, or null (with the error) when there is none.
const ShaderChannelBindings* ActivePassChannels()
{
    const ShaderChannelBindings* channels = GetImmediateModeState().passResult;
    if (channels == nullptr)
        LogMessage("DrawMesh requires material.SetPass before!", 0, "", 0, kLogError, 0, 0, 0);
    return channels;
}
} // namespace

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ManagedObject* mesh, const ScriptingVector3* position,
                                                  const ScriptingQuaternion* rotation, int32_t subMeshIndex)
{
    const ShaderChannelBindings* channels = ActivePassChannels();
    if (channels == nullptr)
        return;
    // Resolved only after the pass test, so with neither a pass nor a mesh the script gets the
    // logged error and no exception.
    Mesh* native = ScriptingObjectToNative<Mesh>(&mesh);
    Graphics::DrawMeshNowWithMatrix(*channels, *native, Vector3f(position->x, position->y, position->z),
                                    Quaternionf(rotation->x, rotation->y, rotation->z, rotation->w), subMeshIndex);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ManagedObject* mesh, const ScriptingMatrix4x4* matrix,
                                                  int32_t subMeshIndex)
{
    const ShaderChannelBindings* channels = ActivePassChannels();
    if (channels == nullptr)
        return;
    Mesh* native = ScriptingObjectToNative<Mesh>(&mesh);
    Matrix4x4f transform;
    // The copy below is raw bytes: both matrices must have the same size, and the elements keep
    // their storage order with no transposing.
    static_assert(sizeof(transform) == sizeof(matrix->m));
    std::memcpy(&transform, matrix->m, sizeof(matrix->m));
    Graphics::DrawMeshNow(*channels, *native, transform, subMeshIndex);
}

void GL_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    GetViewMatrixStack().Push(device.GetViewMatrix());
    GetWorldMatrixStack().Push(device.GetWorldMatrix());
    GetProjectionMatrixStack().Push(device.GetProjectionMatrix());
}

// Pairs with GL_PushMatrix(): each call takes one entry off all three stacks, so their depths stay
// in step.
void GL_PopMatrix()
{
    GetWorldMatrixStack().Pop();
    GetViewMatrixStack().Pop();
    GetProjectionMatrixStack().Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(GetViewMatrixStack().GetTop());
    device.SetWorldMatrix(GetWorldMatrixStack().GetTop());
    device.SetProjectionMatrix(GetProjectionMatrixStack().GetTop());
}
