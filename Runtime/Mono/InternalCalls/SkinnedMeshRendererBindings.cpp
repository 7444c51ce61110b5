/*
 * Gives scripts access to a skinned mesh renderer's shared mesh and blend shape weights. Each call
 * resolves the managed receiver through Self and passes straight on to the native renderer, so no
 * state is kept here.
 */
#include "Runtime/Mono/InternalCalls/SkinnedMeshRendererBindings.h"

#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
SkinnedMeshRenderer* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<SkinnedMeshRenderer>(&self);
}

ManagedObject* SkinnedMeshRenderer_get_sharedMesh(ManagedObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetMesh());
}

// A null or destroyed mesh clears the reference.
void SkinnedMeshRenderer_set_sharedMesh(ManagedObject* self, ManagedObject* mesh)
{
    // The receiver has to resolve to a renderer, while the mesh goes through the OrNull conversion
    // because having no mesh is a legal value.
    SkinnedMeshRenderer* renderer = Self(self);
    renderer->SetSharedMesh(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

// A negative index is a very large one: past the channels.
float SkinnedMeshRenderer_GetBlendShapeWeight(ManagedObject* self, int32_t index)
{
    return Self(self)->GetBlendShapeWeight(uint32_t(index));
}

// The index is cast as in the getter, so -1 reaches the renderer as 4294967295. The weight is
// passed on without clamping.
void SkinnedMeshRenderer_SetBlendShapeWeight(ManagedObject* self, int32_t index, float weight)
{
    Self(self)->SetBlendShapeWeight(uint32_t(index), weight);
}
} // namespace

void RegisterSkinnedMeshRendererBindings()
{
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::get_sharedMesh()", &SkinnedMeshRenderer_get_sharedMesh);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::set_sharedMesh(MirelEngine.Mesh)",
                         &SkinnedMeshRenderer_set_sharedMesh);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::GetBlendShapeWeight(System.Int32)",
                         &SkinnedMeshRenderer_GetBlendShapeWeight);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)",
                         &SkinnedMeshRenderer_SetBlendShapeWeight);
}
