/*
 * Serves the script properties of Renderer, plus one sorting layer lookup, by finding the native
 * object behind the managed one and forwarding to it. Renderer calls pass through Self, so their
 * bodies work on a live native renderer. Material slots hold references by instance ID while
 * scripts hold managed objects: setters convert with MaterialArgument, the shared getters convert
 * back with ResolveMaterial, and the plain getters ask the renderer for its own instances. The
 * functions are local to this unit, and scripts reach them only through the table in
 * RegisterRendererBindings.
 */
#include "Runtime/Mono/InternalCalls/Graphics/RendererBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

namespace
{
using Mirel::Material;
using Mirel::ScriptRuntime::BindingVector4;

// A null or destroyed script object raises NullReferenceException in the conversion, so callers
// use the result without testing it.
Renderer* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Renderer>(&self);
}

// A material argument: null for a null reference or a destroyed material.
PPtr<Material> MaterialArgument(ManagedObject* material)
{
    Material* native = ScriptingObjectToNativeOrNull<Material>(material);
    // Instance ID 0 makes the empty reference, which ResolveMaterial turns back into null without
    // a lookup.
    return PPtr<Material>(native != nullptr ? native->GetInstanceID() : 0);
}

// Null for an empty reference, for an ID that finds no object, and for an object that is not a
// material. The lookup yields a plain Object, so the class test has to come before the cast.
Material* ResolveMaterial(PPtr<Material> reference)
{
    Object* object = reference.IsNull() ? nullptr : DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

// Element i of the script array is entry i of the list, so script indices match slot indices.
// Lists built from shared materials can contain null entries.
ScriptingArray* MaterialArray(const dynamic_array<Material*>& materials)
{
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(Material::kClassID), materials.data(),
                                         int32_t(materials.size()));
}

// --- Switches and shadows ---

int32_t Renderer_get_enabled(ManagedObject* self)
{
    // Booleans cross the script boundary as int32_t and are converted explicitly in both
    // directions.
    return BoolToScriptingBool(Self(self)->GetEnabled());
}

void Renderer_set_enabled(ManagedObject* self, int32_t value)
{
    Self(self)->SetEnabled(ScriptingBoolToBool(value));
}

// Stored as given: the value is not checked against the modes.
void Renderer_set_shadowCastingMode(ManagedObject* self, int32_t mode)
{
    // The cast keeps the low 8 bits: 1 stays 1, and 256 arrives as 0.
    Self(self)->SetCastShadows(uint8_t(mode));
}

void Renderer_set_receiveShadows(ManagedObject* self, int32_t value)
{
    Self(self)->SetReceiveShadows(ScriptingBoolToBool(value));
}

// --- Material slots ---

ManagedObject* Renderer_get_material(ManagedObject* self)
{
    // Reading this property can change the renderer, because slot 0 receives its own instance if
    // it has none yet; get_sharedMaterial reads the slot without doing that.
    return ObjectToScriptingObject(Self(self)->GetMaterialInstance(0));
}

// One slot when there were none or one; more slots keep their count and only the first changes.
void Renderer_set_material(ManagedObject* self, ManagedObject* material)
{
    Renderer* renderer = Self(self);
    // Slot 0 has to exist before it is written: a count of 0 becomes 1, while a count of 3 stays
    // 3.
    if (renderer->GetMaterialCount() <= 1)
        renderer->SetMaterialCount(1);
    // A null or destroyed material empties slot 0 but does not remove it, so the slot count never
    // drops here.
    renderer->SetMaterialAt(MaterialArgument(material), 0);
}

ManagedObject* Renderer_get_sharedMaterial(ManagedObject* self)
{
    Renderer* renderer = Self(self);
    // The count is tested first because a renderer may have no slots, in which case the script
    // gets null.
    return renderer->GetMaterialCount() > 0 ? ObjectToScriptingObject(ResolveMaterial(renderer->GetMaterial(0))) : nullptr;
}

// Every slot as the renderer's own instance, made where the slot does not hold one yet.
ScriptingArray* Renderer_get_materials(ManagedObject* self)
{
    Renderer* renderer = Self(self);
    // Temporary storage, needed only until MaterialArray has built the managed array from it.
    dynamic_array<Material*> materials(kMemTempAlloc);
    for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
        materials.push_back(renderer->GetMaterialInstance(i));
    return MaterialArray(materials);
}

ScriptingArray* Renderer_get_sharedMaterials(ManagedObject* self)
{
    Renderer* renderer = Self(self);
    dynamic_array<Material*> materials(kMemTempAlloc);
    // A slot that resolves to nothing still adds a null entry; skipping it would shift the later
    // materials to wrong indices.
    for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
        materials.push_back(ResolveMaterial(renderer->GetMaterial(i)));
    return MaterialArray(materials);
}

// The slot count becomes the array's length; a null or destroyed element empties its slot.
void Renderer_set_materials(ManagedObject* self, ScriptingArray* materials)
{
    Renderer* renderer = Self(self);
    // Tested before the slot count is touched, so a null array leaves the renderer's materials as
    // they were.
    if (materials == nullptr)
        RaiseNullReferenceException("material array is null");
    const int32_t count = GetScriptingArrayLength(materials);
    // Resizing comes first so that each index written below exists. With 4 slots and an array of
    // 2, the count falls to 2; an empty array leaves no slots and the loop does not run.
    renderer->SetMaterialCount(count);
    for (int32_t i = 0; i < count; ++i)
        renderer->SetMaterialAt(MaterialArgument(ScriptingArrayGetObject(materials, i)), i);
}

// --- Bounds, lightmaps, sorting, matrices ---

// The world box of the first renderer on the game object, refreshed first; a box without extent
// is the zero box.
void Renderer_INTERNAL_get_bounds(ManagedObject* self, AABB* bounds)
{
    Renderer* renderer = Self(self);
    GameObject* owner = renderer->GetGameObjectPtr();
    // A renderer without a game object, or whose object yields no renderer, answers with its own
    // box.
    Renderer* first = owner != nullptr ? owner->QueryComponent<Renderer>() : nullptr;
    AABB box;
    (first != nullptr ? first : renderer)->GetWorldAABB(box);
    // All three extents must be exactly zero. A flat box with extent (1, 0, 1) is kept, while a
    // point box is replaced whole, losing its centre too.
    if (box.m_Extent.x == 0.0f && box.m_Extent.y == 0.0f && box.m_Extent.z == 0.0f)
        box = AABB::Zero;
    *bounds = box;
}

int32_t Renderer_get_lightmapIndex(ManagedObject* self)
{
    // Index 0 is the lightmap set shared with the lightmapScaleOffset calls; the realtime getter
    // reads set 1.
    return Self(self)->GetLightmapIndex(0);
}

void Renderer_set_lightmapIndex(ManagedObject* self, int32_t value)
{
    Self(self)->SetLightmapIndexChecked(value, 0);
}

// The pointer must lead to four consecutive floats in x, y, z, w order. They are copied, so the
// script's value does not follow later changes in the renderer.
BindingVector4 ScaleOffsetOf(const float* stored)
{
    return BindingVector4{stored[0], stored[1], stored[2], stored[3]};
}

void Renderer_INTERNAL_get_lightmapScaleOffset(ManagedObject* self, BindingVector4* result)
{
    *result = ScaleOffsetOf(Self(self)->GetLightmapScaleOffset(0));
}

void Renderer_INTERNAL_set_lightmapScaleOffset(ManagedObject* self, const BindingVector4* value)
{
    // Packed in the same order that ScaleOffsetOf unpacks, so a value set by a script reads back
    // with its components in place.
    const float scaleOffset[4] = {value->x, value->y, value->z, value->w};
    Self(self)->SetLightmapScaleOffset(scaleOffset, 0);
}

void Renderer_INTERNAL_get_realtimeLightmapScaleOffset(ManagedObject* self, BindingVector4* result)
{
    *result = ScaleOffsetOf(Self(self)->GetLightmapScaleOffset(1));
}

int32_t Renderer_get_sortingLayerID(ManagedObject* self)
{
    return Self(self)->GetSortingLayerID();
}

int32_t Renderer_get_sortingOrder(ManagedObject* self)
{
    return Self(self)->GetSortingOrder();
}

// The layer's order value; 0 without a tag manager or for an unknown id.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    // Script IDs are signed and the tag manager's are unsigned; the cast keeps all 32 bits, so -1
    // is looked up as 4294967295.
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->SortingValueOfLayerId(uint32_t(id)) : 0;
}

void Renderer_INTERNAL_get_worldToLocalMatrix(ManagedObject* self, Matrix4x4f* result)
{
    *result = Self(self)->GetWorldToLocalMatrix();
}

// --- Static batches ---

int32_t Renderer_get_isPartOfStaticBatch(ManagedObject* self)
{
    // A key of 0 marks a renderer outside any static batch.
    return BoolToScriptingBool(Self(self)->GetStaticBatchKey() != 0);
}

int32_t Renderer_get_staticBatchIndex(ManagedObject* self)
{
    // The raw key, so 0 here means the renderer is in no batch, in step with
    // get_isPartOfStaticBatch.
    return Self(self)->GetStaticBatchKey();
}

// The slots grow to hold the index first.
void Renderer_SetSubsetIndex(ManagedObject* self, int32_t index, int32_t subset)
{
    Renderer* renderer = Self(self);
    if (index < 0)
        RaiseIndexOutOfRangeException("Index %d is out of range", index);
    // Index 3 on a renderer with 2 slots grows it to 4; a renderer that already has enough slots
    // keeps its count. A negative index has raised by now, before any change.
    if (renderer->GetMaterialCount() < index + 1)
        renderer->SetMaterialCount(index + 1);
    renderer->SetSubsetIndex(index, subset);
}

void Renderer_set_staticBatchRootTransform(ManagedObject* self, ManagedObject* root)
{
    // Unlike the renderer itself, the root may be null or destroyed: the ID is then 0 and the
    // batch root becomes an empty reference.
    Transform* transform = ScriptingObjectToNativeOrNull<Transform>(root);
    Self(self)->SetStaticBatchRoot(PPtr<Transform>(transform != nullptr ? transform->GetInstanceID() : 0));
}
} // namespace

void RegisterRendererBindings()
{
    // Each name carries the parameter types of the managed declaration, with & for by-reference
    // arguments, so changing a managed signature means changing its string here.
    RegisterInternalCall("MirelEngine.Renderer::get_enabled()", &Renderer_get_enabled);
    RegisterInternalCall("MirelEngine.Renderer::set_enabled(System.Boolean)", &Renderer_set_enabled);
    RegisterInternalCall("MirelEngine.Renderer::set_shadowCastingMode(MirelEngine.Rendering.ShadowCastingMode)",
                         &Renderer_set_shadowCastingMode);
    RegisterInternalCall("MirelEngine.Renderer::set_receiveShadows(System.Boolean)", &Renderer_set_receiveShadows);
    RegisterInternalCall("MirelEngine.Renderer::get_material()", &Renderer_get_material);
    RegisterInternalCall("MirelEngine.Renderer::set_material(MirelEngine.Material)", &Renderer_set_material);
    RegisterInternalCall("MirelEngine.Renderer::get_sharedMaterial()", &Renderer_get_sharedMaterial);
    // Shares the setter of material, since both store the given reference in slot 0; only the
    // getters differ, by instance or by shared reference.
    RegisterInternalCall("MirelEngine.Renderer::set_sharedMaterial(MirelEngine.Material)", &Renderer_set_material);
    RegisterInternalCall("MirelEngine.Renderer::get_materials()", &Renderer_get_materials);
    RegisterInternalCall("MirelEngine.Renderer::set_materials(MirelEngine.Material[])", &Renderer_set_materials);
    RegisterInternalCall("MirelEngine.Renderer::get_sharedMaterials()", &Renderer_get_sharedMaterials);
    // Likewise the same function as set_materials.
    RegisterInternalCall("MirelEngine.Renderer::set_sharedMaterials(MirelEngine.Material[])", &Renderer_set_materials);
    // Handlers that take native math types such as AABB or Matrix4x4f are registered through
    // ScriptingNative; those written with BindingVector4 are registered directly.
    RegisterInternalCall("MirelEngine.Renderer::INTERNAL_get_bounds(MirelEngine.Bounds&)",
                         ScriptingNative<&Renderer_INTERNAL_get_bounds>);
    RegisterInternalCall("MirelEngine.Renderer::get_lightmapIndex()", &Renderer_get_lightmapIndex);
    RegisterInternalCall("MirelEngine.Renderer::set_lightmapIndex(System.Int32)", &Renderer_set_lightmapIndex);
    RegisterInternalCall("MirelEngine.Renderer::INTERNAL_get_lightmapScaleOffset(MirelEngine.Vector4&)",
                         &Renderer_INTERNAL_get_lightmapScaleOffset);
    RegisterInternalCall("MirelEngine.Renderer::INTERNAL_set_lightmapScaleOffset(MirelEngine.Vector4&)",
                         &Renderer_INTERNAL_set_lightmapScaleOffset);
    RegisterInternalCall("MirelEngine.Renderer::INTERNAL_get_realtimeLightmapScaleOffset(MirelEngine.Vector4&)",
                         &Renderer_INTERNAL_get_realtimeLightmapScaleOffset);
    RegisterInternalCall("MirelEngine.Renderer::get_sortingLayerID()", &Renderer_get_sortingLayerID);
    RegisterInternalCall("MirelEngine.Renderer::get_sortingOrder()", &Renderer_get_sortingOrder);
    RegisterInternalCall("MirelEngine.SortingLayer::GetLayerValueFromID(System.Int32)", &SortingLayer_GetLayerValueFromID);
    RegisterInternalCall("MirelEngine.Renderer::INTERNAL_get_worldToLocalMatrix(MirelEngine.Matrix4x4&)",
                         ScriptingNative<&Renderer_INTERNAL_get_worldToLocalMatrix>);
    RegisterInternalCall("MirelEngine.Renderer::get_isPartOfStaticBatch()", &Renderer_get_isPartOfStaticBatch);
    RegisterInternalCall("MirelEngine.Renderer::get_staticBatchIndex()", &Renderer_get_staticBatchIndex);
    RegisterInternalCall("MirelEngine.Renderer::SetSubsetIndex(System.Int32,System.Int32)", &Renderer_SetSubsetIndex);
    RegisterInternalCall("MirelEngine.Renderer::set_staticBatchRootTransform(MirelEngine.Transform)",
                         &Renderer_set_staticBatchRootTransform);
}
