/*
 * Connects script materials to native ones: property access, pass selection, keywords, property
 * copying and construction. Property calls resolve the receiver, turn a name into a property id
 * where the script passed a string, and work on the native material. The constructors run the
 * other way, making the native material first and then binding the waiting managed object to it,
 * after which the other calls can resolve that object. Textures and shaders may be null, while a
 * missing receiver raises an exception.
 */
#include "Runtime/Mono/InternalCalls/Graphics/MaterialBindings.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingShaderProperties.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <string>

namespace
{
using Mirel::Material;
using ScriptingVector4 = Mirel::ScriptRuntime::BindingVector4;

// Resolves the receiver for the calls below and raises the null-reference exception for a null or
// destroyed material, so callers use the result without a check.
Material* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Material>(&self);
}

ManagedObject* Material_get_shader(ManagedObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetShader());
}

void Material_set_shader(ManagedObject* self, ManagedObject* shader)
{
    // A destroyed shader counts as null here, and null is a permitted value.
    Self(self)->SetShader(ScriptingObjectToNativeOrNull<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(ManagedObject* self, int32_t id, const ColorRGBAf* color)
{
    // Colours are written through the general vector setter, so the components must be laid out in
    // the order r, g, b, a.
    const float value[4] = {color->r, color->g, color->b, color->a};
    Self(self)->SetVector(id, value);
}

void Material_INTERNAL_CALL_GetColor(ManagedObject* self, int32_t id, ColorRGBAf* color)
{
    *color = Self(self)->GetColor(id);
}

void Material_SetTexture(ManagedObject* self, int32_t id, ManagedObject* texture)
{
    // Null or a destroyed texture is passed on as no texture instead of raising.
    Self(self)->SetTexture(id, ScriptingObjectToNativeOrNull<Texture>(texture));
}

ManagedObject* Material_GetTexture(ManagedObject* self, int32_t id)
{
    return ObjectToScriptingObject(Self(self)->GetTexture(id));
}

void Material_Internal_GetTextureScaleAndOffset(ManagedObject* self, ManagedString* name, ScriptingVector4* result)
{
    // The receiver is resolved before the name is converted, so a missing material raises before
    // the name is looked at.
    Material* material = Self(self);
    // The result packs the scale in x and y and the offset in z and w; the two setters below rely
    // on the same order.
    const ShaderVector4 st = material->GetTextureScaleAndOffset(ScriptingStringToPropertyID(name));
    *result = ScriptingVector4{st.x, st.y, st.z, st.w};
}

// A texture property's scale and offset are written together: the half not given keeps its
// current value.
void Material_INTERNAL_CALL_SetTextureOffset(ManagedObject* self, ManagedString* name, const Vector2f* offset)
{
    Material* material = Self(self);
    const int32_t id = ScriptingStringToPropertyID(name);
    const ShaderVector4 st = material->GetTextureScaleAndOffset(id);
    // With a stored (2, 2, 0.5, 0) and a new offset of (0.1, 0.2), the scale (2, 2) is written
    // back beside the new offset. Leaving out the read would lose the scale.
    const float scale[2] = {st.x, st.y};
    const float newOffset[2] = {offset->x, offset->y};
    material->SetTextureScaleOffset(id, scale, newOffset);
}

void Material_INTERNAL_CALL_SetTextureScale(ManagedObject* self, ManagedString* name, const Vector2f* scale)
{
    Material* material = Self(self);
    const int32_t id = ScriptingStringToPropertyID(name);
    const ShaderVector4 st = material->GetTextureScaleAndOffset(id);
    const float newScale[2] = {scale->x, scale->y};
    // The mirror case: z and w carry the current offset. From (2, 2, 0.5, 0), a new scale of (3,
    // 1) is written together with offset (0.5, 0).
    const float offset[2] = {st.z, st.w};
    material->SetTextureScaleOffset(id, newScale, offset);
}

void Material_SetFloat(ManagedObject* self, int32_t id, float value)
{
    Self(self)->SetFloat(id, value);
}

float Material_GetFloat(ManagedObject* self, int32_t id)
{
    return Self(self)->GetFloat(id);
}

int32_t Material_HasProperty(ManagedObject* self, int32_t id)
{
    // Booleans cross to scripts as 32-bit integers, so the native bool is converted and not
    // returned as it is.
    return BoolToScriptingBool(Self(self)->HasProperty(id));
}

int32_t Material_get_passCount(ManagedObject* self)
{
    return Self(self)->GetPassCount();
}

int32_t Material_SetPass(ManagedObject* self, int32_t pass)
{
    // Immediate mesh drawing through Graphics needs a pass to be set first; the result tells the
    // script whether this call succeeded.
    return BoolToScriptingBool(Self(self)->SetPassFromScript(pass));
}

void Material_set_renderQueue(ManagedObject* self, int32_t queue)
{
    Self(self)->SetRenderQueue(queue);
}

// The constructors: the managed object the script is constructing is bound to the new material.
// A null shader makes a material without one, which draws with the error shader, as a material
// whose shader was set to null does.
void Material_Internal_CreateWithShader(ManagedObject* mono, ManagedObject* shader)
{
    Shader* source = ScriptingObjectToNativeOrNull<Shader>(shader);
    // CreateMaterial takes its shader by reference, so the null case needs the separate Create
    // path.
    Material* material = source != nullptr ? Material::CreateMaterial(*source, 0) : Material::Create();
    BindManagedTwin(mono, material);
}

void Material_Internal_CreateWithMaterial(ManagedObject* mono, ManagedObject* source)
{
    // Unlike a null shader above, a null or destroyed source raises here, before a material is
    // made, and the managed object stays unbound.
    const Material& original = *ScriptingObjectToNative<Material>(&source);
    BindManagedTwin(mono, Material::CreateCopy(original, 0));
}

void Material_CopyPropertiesFromMaterial(ManagedObject* self, ManagedObject* source)
{
    // Resolved first, so a missing receiver raises even when the source is null too, and the error
    // below can name the receiver by its instance id.
    Material* material = Self(self);
    Material* original = ScriptingObjectToNativeOrNull<Material>(source);
    if (original == nullptr)
    {
        LogMessage("Trying to copy properties from null material.", 0, __FILE__, __LINE__, kLogError,
                   material->GetInstanceID(), 0, 0);
        return;
    }
    material->CopyPropertiesFromMaterial(*original);
}

void Material_EnableKeyword(ManagedObject* self, ManagedString* keyword)
{
    Material* material = Self(self);
    // The UTF-8 string is a temporary that lives until the end of this statement, so its pointer
    // is valid only during the call.
    material->EnableKeyword(ScriptingStringToUTF8(&keyword).c_str());
}

void Material_DisableKeyword(ManagedObject* self, ManagedString* keyword)
{
    Material* material = Self(self);
    material->DisableKeyword(ScriptingStringToUTF8(&keyword).c_str());
}
} // namespace

void RegisterMaterialBindings()
{
    // The keys contain the parameter types, so a changed managed signature needs the same change
    // here. Functions that take engine types such as ColorRGBAf or Vector2f by pointer go through
    // ScriptingNative; the others are registered directly.
    RegisterInternalCall("MirelEngine.Material::get_shader()", &Material_get_shader);
    RegisterInternalCall("MirelEngine.Material::set_shader(MirelEngine.Shader)", &Material_set_shader);
    RegisterInternalCall(
        "MirelEngine.Material::INTERNAL_CALL_SetColor(MirelEngine.Material,System.Int32,MirelEngine.Color&)",
        ScriptingNative<&Material_INTERNAL_CALL_SetColor>);
    RegisterInternalCall(
        "MirelEngine.Material::INTERNAL_CALL_GetColor(MirelEngine.Material,System.Int32,MirelEngine.Color&)",
        ScriptingNative<&Material_INTERNAL_CALL_GetColor>);
    RegisterInternalCall("MirelEngine.Material::SetTexture(System.Int32,MirelEngine.Texture)", &Material_SetTexture);
    RegisterInternalCall("MirelEngine.Material::GetTexture(System.Int32)", &Material_GetTexture);
    RegisterInternalCall(
        "MirelEngine.Material::Internal_GetTextureScaleAndOffset(MirelEngine.Material,System.String,MirelEngine.Vector4&)",
        &Material_Internal_GetTextureScaleAndOffset);
    RegisterInternalCall(
        "MirelEngine.Material::INTERNAL_CALL_SetTextureOffset(MirelEngine.Material,System.String,MirelEngine.Vector2&)",
        ScriptingNative<&Material_INTERNAL_CALL_SetTextureOffset>);
    RegisterInternalCall(
        "MirelEngine.Material::INTERNAL_CALL_SetTextureScale(MirelEngine.Material,System.String,MirelEngine.Vector2&)",
        ScriptingNative<&Material_INTERNAL_CALL_SetTextureScale>);
    RegisterInternalCall("MirelEngine.Material::SetFloat(System.Int32,System.Single)", &Material_SetFloat);
    RegisterInternalCall("MirelEngine.Material::GetFloat(System.Int32)", &Material_GetFloat);
    RegisterInternalCall("MirelEngine.Material::HasProperty(System.Int32)", &Material_HasProperty);
    RegisterInternalCall("MirelEngine.Material::get_passCount()", &Material_get_passCount);
    RegisterInternalCall("MirelEngine.Material::SetPass(System.Int32)", &Material_SetPass);
    RegisterInternalCall("MirelEngine.Material::set_renderQueue(System.Int32)", &Material_set_renderQueue);
    RegisterInternalCall("MirelEngine.Material::Internal_CreateWithShader(MirelEngine.Material,MirelEngine.Shader)",
                         &Material_Internal_CreateWithShader);
    RegisterInternalCall("MirelEngine.Material::Internal_CreateWithMaterial(MirelEngine.Material,MirelEngine.Material)",
                         &Material_Internal_CreateWithMaterial);
    RegisterInternalCall("MirelEngine.Material::CopyPropertiesFromMaterial(MirelEngine.Material)",
                         &Material_CopyPropertiesFromMaterial);
    RegisterInternalCall("MirelEngine.Material::EnableKeyword(System.String)", &Material_EnableKeyword);
    RegisterInternalCall("MirelEngine.Material::DisableKeyword(System.String)", &Material_DisableKeyword);
}
