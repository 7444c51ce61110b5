/*
 * Lets scripts draw meshes at once, draw GUI textures and blit between textures by turning managed
 * arguments into native ones and calling the engine's drawing functions. The mesh draws depend on
 * state shared with the material code: they read the pass result in the immediate-mode state, so a
 * material pass has to be set first. The texture calls do not look at that state and accept
 * missing textures. RegisterGraphicsBindings ties these functions to their managed names and has
 * to run before scripts call them.
 */
#include "Runtime/Mono/InternalCalls/Graphics/GraphicsBindings.h"

#include "Runtime/Camera/GUITexture.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

#include <cstddef>
#include <cstring>

namespace
{
// The channels of the pass the script's SetPass left, or null (with the error) when there is none.
const ShaderChannelBindings* ActivePassChannels()
{
    // The pointer is borrowed from the immediate-mode state, so it is fetched again for each draw
    // and not kept.
    const ShaderChannelBindings* channels = GetImmediateModeState().passResult;
    if (channels == nullptr)
        LogMessage("DrawMesh requires material.SetPass before!", 0, "", 0, kLogError, 0, 0, 0);
    return channels;
}
} // namespace

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ManagedObject* mesh, const ScriptingVector3* position,
                                                  const ScriptingQuaternion* rotation, int32_t subMeshIndex)
{
    // The pass is checked before the mesh is resolved: with no pass set, even a null mesh gives
    // just the logged error and no exception.
    const ShaderChannelBindings* channels = ActivePassChannels();
    if (channels == nullptr)
        return;
    Mesh* native = ScriptingObjectToNative<Mesh>(&mesh);
    // Position and rotation go on separately, and DrawMeshNowWithMatrix takes them in place of a
    // ready matrix. The quaternion order is x, y, z, w.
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
    // Left unset here because the copy below overwrites it whole; the assertion stops the build if
    // the two matrix sizes ever differ.
    Matrix4x4f transform;
    static_assert(sizeof(transform) == sizeof(matrix->m));
    std::memcpy(&transform, matrix->m, sizeof(matrix->m));
    Graphics::DrawMeshNow(*channels, *native, transform, subMeshIndex);
}

namespace
{
using Mirel::Material;

// A null or destroyed texture or material is drawn as none.
void Graphics_DrawTexture(const ScriptingDrawTextureArguments* arguments)
{
    DrawGUITexture(ScriptingValue(&arguments->screenRect),
                   ScriptingObjectToNativeOrNull<Texture>(static_cast<ManagedObject*>(arguments->texture)),
                   ScriptingValue(&arguments->sourceRect), arguments->leftBorder, arguments->rightBorder,
                   arguments->topBorder, arguments->bottomBorder, ScriptingValue(&arguments->color),
                   ScriptingObjectToNativeOrNull<Material>(static_cast<ManagedObject*>(arguments->material)));
}

void Graphics_Blit(ManagedObject* source, ManagedObject* destination)
{
    Graphics::Blit(ScriptingObjectToNativeOrNull<Texture>(source),
                   ScriptingObjectToNativeOrNull<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(ManagedObject* source, ManagedObject* destination, ManagedObject* material,
                                    int32_t pass, int32_t setTarget)
{
    // A destroyed material resolves to null just as a null reference does, so both raise the same
    // argument exception. Source and destination may be null.
    Material* native = ScriptingObjectToNativeOrNull<Material>(material);
    if (native == nullptr)
        RaiseArgumentException("material is null");
    // Scale 1 and offset 0 leave a texture coordinate as it is: 0.25 * 1 + 0 = 0.25.
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    Graphics::BlitMaterial(ScriptingObjectToNativeOrNull<Texture>(source),
                           ScriptingObjectToNativeOrNull<RenderTexture>(destination), native, pass,
                           ScriptingBoolToBool(setTarget), -1, scale, offset);
}

} // namespace

void RegisterGraphicsBindings()
{
    // These keys carry no parameter list, so two overloads of one managed name could not be told
    // apart here.
    RegisterInternalCall("MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
                         &Graphics_INTERNAL_CALL_Internal_DrawMeshNow1);
    RegisterInternalCall("MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
                         &Graphics_INTERNAL_CALL_Internal_DrawMeshNow2);
    RegisterInternalCall("MirelEngine.Graphics::DrawTexture", &Graphics_DrawTexture);
    RegisterInternalCall("MirelEngine.Graphics::Blit", &Graphics_Blit);
    RegisterInternalCall("MirelEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
}
