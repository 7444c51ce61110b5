// A material's property writes and reads. Every write goes to the saved properties when they
// hold the id (so it is stored and survives rebuilding) and to the working sheet after copy on
// write; reads come from the working sheet, except the texture itself, read from the saved
// properties.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace Mirel
{
ShaderPropertySheet& Material::BeginPropertyWrite()
{
    // Building comes first, so that the copy made next already holds a complete sheet. The shared
    // data is fetched only after unsharing, because that step can put a different object behind
    // m_SharedData and an earlier reference would still point at the one renderers hold.
    EnsureBuilt();
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.SetFlag(SharedMaterialData::kPropertiesChanged);
    return shared.properties;
}

void Material::SetFloat(int32_t id, float value)
{
    // The saved value changes before the sheet is touched: if the write below has to build first,
    // the build overlays the new value, not the old one. An id without a saved entry gets none
    // here, so its value lives in the working sheet alone.
    const auto saved = m_SavedProperties.m_Floats.find(id);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    BeginPropertyWrite().SetFloat(id, false, value);
    NotifyPropertyChanged(id);
}

void Material::SetVector(int32_t id, const float value[4])
{
    const auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = ColorRGBAf(value[0], value[1], value[2], value[3]);
    BeginPropertyWrite().SetVector(id, value, false);
    NotifyPropertyChanged(id);
}

void Material::SetVectorComponent(int32_t id, int32_t component, float value)
{
    // A component outside 0 to 3 is dropped before either store changes, so the saved color and
    // the sheet stay in step.
    if (component < 0 || component > 3)
        return;
    const auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second[component] = value;
    const float initial[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    BeginPropertyWrite().SetVectorComponent(id, component, initial, false, value);
    NotifyPropertyChanged(id);
}

void Material::SetMatrix(int32_t id, const float value[16])
{
    // Matrices are never saved.
    BeginPropertyWrite().SetMatrix(id, value);
    NotifyPropertyChanged(id);
}

void Material::SetTexture(int32_t id, Texture* texture)
{
    // The saved reference is updated even when the method returns early below, so a texture set
    // while the shader does not resolve is there for a later build. A null texture is stored as
    // instance id 0.
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    // Without a shader of its own the material has no layout to put a texture in.
    Shader* shader = ResolveShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    BeginPropertyWrite().SetTexture(id, texture);
    NotifyPropertyChanged(id);
}

void Material::SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2])
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = Vector2f(scale[0], scale[1]);
        saved->second.m_Offset = Vector2f(offset[0], offset[1]);
    }
    BeginPropertyWrite().SetTextureScaleOffset(id, scale, offset);
    NotifyPropertyChanged(id);
}

void Material::SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value)
{
    // Components 0 and 1 are scale x and y, 2 and 3 are offset x and y. Component 3, for example,
    // fails the "< 2" test and picks the offset, and 3 % 2 is 1, so its y is written.
    if (component < 0 || component > 3)
        return;
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        Vector2f& pair = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    BeginPropertyWrite().SetTextureScaleOffsetComponent(id, component, value);
    NotifyPropertyChanged(id);
}

float Material::GetFloat(int32_t id)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = GetSharedMaterialData().properties;
    // The lookup is by kind as well as id: an id the sheet holds only as a vector or texture is
    // not found here and reads as 0.
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, id);
    return index >= 0 ? sheet.GetFloat(index) : 0.0f;
}

ColorRGBAf Material::GetColor(int32_t id)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = GetSharedMaterialData().properties;
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, id);
    if (index < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const ShaderVector4 v = sheet.GetVector(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Needs no built sheet, which lets it be const. An id without a saved entry gives null, as does a
// reference that does not resolve to a texture.
Texture* Material::GetTexture(int32_t id) const
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? ResolveSavedTexture(saved->second.m_Texture) : nullptr;
}

ShaderVector4 Material::GetTextureScaleAndOffset(int32_t id)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = GetSharedMaterialData().properties;
    // The sheet wins when it has the texture property; the saved entry answers for an id the
    // shader's layout lacks. With neither, the result is the identity, scale 1 and offset 0.
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyTexture, id);
    if (index >= 0)
        return sheet.GetScaleOffset(sheet.GetTexture(index).scaleOffsetOffset);
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return {saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y};
    return {1.0f, 1.0f, 0.0f, 0.0f};
}

bool Material::HasProperty(int32_t id)
{
    EnsureBuilt();
    return GetSharedMaterialData().properties.HasProperty(id);
}

// Decides whether a changed property also outdates the derived keys. The setters call it after the
// sheet write; it marks the state dirty only for ids that the shadow caster pass or the shader's
// state reads, so other changes do not set that flag.
void Material::NotifyPropertyChanged(int32_t id)
{
    Shader* shader = ResolveShader();
    // An unbuilt material has no keys to outdate, and without a run-time shader there are no id
    // lists to search.
    if (shader == nullptr || !IsBuilt() || shader->GetRuntimeShader() == nullptr)
        return;
    // After a setter the data is already private, but this method is public and may run alone, so
    // it makes sure itself before writing the shader and flags.
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.shader = shader;
    if (const Corvan::Pass* caster = shader->GetShadowCasterPass())
    {
        // The binary search relies on programPropertyIds being in ascending order; an unsorted
        // list would miss ids and leave the keys stale. The state ids further down are searched
        // linearly and need no order.
        const std::vector<int32_t>& read = caster->programPropertyIds;
        if (std::binary_search(read.begin(), read.end(), id))
        {
            shared.SetFlag(SharedMaterialData::kStateDirty);
            return;
        }
    }
    const std::vector<int32_t>& stateIds = shader->GetRuntimeShader()->GetStatePropertyIds();
    if (std::find(stateIds.begin(), stateIds.end(), id) != stateIds.end())
        shared.SetFlag(SharedMaterialData::kStateDirty);
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    // Copying from itself skips both the saved properties and the sheet, but still runs the flag,
    // settings and dirty steps below.
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    // Renderers may still hold the current data, so this material takes its own copy before the
    // source's sheet overwrites it. The source is built first because its sheet is what gets
    // copied, which is why it cannot be const.
    UnshareMaterialData();
    source.EnsureBuilt();
    SharedMaterialData& shared = GetSharedMaterialData();
    if (&source != this)
        shared.properties.CopyFrom(source.GetSharedMaterialData().properties);
    shared.SetFlag(SharedMaterialData::kBuilt | SharedMaterialData::kPropertiesChanged);
    // The copied layout stands for this material's own shader, so the next set-up does not
    // rebuild it away.
    if (shared.shader == nullptr)
        shared.shader = GetShader();
    CopySettingsFrom(source);
    if (ResolveShader() == nullptr)
        Shader::GetErrorShader();
    // The whole sheet may have changed without a NotifyPropertyChanged call for each id, so the
    // state is marked dirty outright.
    MarkStateDirty();
}
} // namespace Mirel
