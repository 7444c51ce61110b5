/*
 * Connects the managed SkinnedMeshRenderer to the native one for its mesh, blend shape weights,
 * bones, off-screen flag and local bounds. Each call first turns the receiver into a native
 * pointer through Self and then converts its arguments or result. Bones are the involved case: the
 * renderer stores them as instance ids, so reading resolves each id to a Transform and writing
 * takes only the ids. Both directions keep one entry per slot, so a bone's index stays the same on
 * either side.
 */
#include "Runtime/Mono/InternalCalls/Graphics/SkinnedMeshRendererBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

namespace
{
// The strict conversion: a bad receiver raises here, which is why the callers use the pointer
// without a null test.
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
    SkinnedMeshRenderer* renderer = Self(self);
    renderer->SetSharedMesh(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

// A negative index is a very large one: past the channels.
float SkinnedMeshRenderer_GetBlendShapeWeight(ManagedObject* self, int32_t index)
{
    return Self(self)->GetBlendShapeWeight(uint32_t(index));
}

void SkinnedMeshRenderer_SetBlendShapeWeight(ManagedObject* self, int32_t index, float weight)
{
    // The cast turns index -1 into 4294967295, so one upper-bound comparison is enough to reject a
    // negative index.
    Self(self)->SetBlendShapeWeight(uint32_t(index), weight);
}

// One element per stored bone; a bone whose transform is gone reads as null.
ScriptingArray* SkinnedMeshRenderer_get_bones(ManagedObject* self)
{
    // A reference to the renderer's own list, not a copy; it is only read while the pointers are
    // gathered.
    const dynamic_array<PPtr<Transform>>& bones = Self(self)->GetBones();
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    transforms.reserve(bones.size());
    for (const PPtr<Transform>& bone : bones)
    {
        // A null reference skips the lookup altogether; any other id is looked up now, so the
        // answer reflects which objects exist at the time of the call.
        Object* object = bone.IsNull() ? nullptr : DereferenceInstanceID(bone.GetInstanceID());
        // The class has to be checked before the static_cast, since an id alone does not prove
        // that its object is a Transform. Something is pushed in every case, so element 3 of the
        // result is still bone 3 when bone 2 is gone.
        transforms.push_back(object != nullptr && IsDerivedFrom(*object, Transform::kClassID)
                                 ? static_cast<Transform*>(object)
                                 : nullptr);
    }
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(Transform::kClassID), transforms.data(),
                                         int32_t(transforms.size()));
}

// A null element keeps its slot with no transform in it; a null array changes nothing.
void SkinnedMeshRenderer_set_bones(ManagedObject* self, ScriptingArray* bones)
{
    // Resolved before the array is tested, so a bad receiver raises even when the array is null.
    SkinnedMeshRenderer* renderer = Self(self);
    if (bones == nullptr)
        return;
    const int32_t count = GetScriptingArrayLength(bones);
    dynamic_array<PPtr<Transform>> ids(kMemTempAlloc);
    ids.reserve(size_t(count));
    // Only the ids are taken and no Transform is looked up here; the class check happens when
    // get_bones reads them back.
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(PPtr<Transform>(ScriptingObjectGetInstanceId(ScriptingArrayGetObject(bones, i))));
    // The new list is complete before the renderer sees it. An empty array gets this far and hands
    // over an empty list, unlike a null one.
    renderer->SetBones(ids);
}

int32_t SkinnedMeshRenderer_get_updateWhenOffscreen(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetUpdateWhenOffscreen());
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(ManagedObject* self, int32_t value)
{
    Self(self)->SetUpdateWhenOffscreen(ScriptingBoolToBool(value));
}

// The bounds arrive by reference, matching the Bounds& in the registered signature, and are
// converted to the engine's own type before they are stored.
void SkinnedMeshRenderer_INTERNAL_set_localBounds(ManagedObject* self, const ScriptingBounds* bounds)
{
    SkinnedMeshRenderer* renderer = Self(self);
    renderer->SetLocalBounds(ScriptingValue(bounds));
}
} // namespace

// Each signature has to agree with the C++ parameters behind it: System.Int32 with int32_t,
// System.Single with float, System.Boolean with an int32_t that is then converted. The receiver is
// the extra first parameter and does not appear in the text.
void RegisterSkinnedMeshRendererBindings()
{
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::get_sharedMesh()", &SkinnedMeshRenderer_get_sharedMesh);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::set_sharedMesh(MirelEngine.Mesh)",
                         &SkinnedMeshRenderer_set_sharedMesh);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::GetBlendShapeWeight(System.Int32)",
                         &SkinnedMeshRenderer_GetBlendShapeWeight);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)",
                         &SkinnedMeshRenderer_SetBlendShapeWeight);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::get_bones()", &SkinnedMeshRenderer_get_bones);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::set_bones(MirelEngine.Transform[])",
                         &SkinnedMeshRenderer_set_bones);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::get_updateWhenOffscreen()",
                         &SkinnedMeshRenderer_get_updateWhenOffscreen);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::set_updateWhenOffscreen(System.Boolean)",
                         &SkinnedMeshRenderer_set_updateWhenOffscreen);
    RegisterInternalCall("MirelEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds(MirelEngine.Bounds&)",
                         &SkinnedMeshRenderer_INTERNAL_set_localBounds);
}
