/*
 * Moves values between a material's saved maps, keyed by property id, and the indexed working
 * sheet. One direction fills gaps in the saved maps from a sheet, the other writes saved values
 * over a sheet's entries. Neither overrides the receiving side's shape: existing saved entries are
 * kept, and a sheet gains no properties.
 */
#include "Runtime/Materials/MirelPropertySheet.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

// An unresolved reference and an object of another class both give null, so the cast is reached
// only for a texture.
Texture* ResolveSavedTexture(const PPtr<Texture>& texture)
{
    Object* object = DereferenceInstanceID(texture.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

bool MirelPropertySheet::AddMissingFrom(const ShaderPropertySheet& sheet)
{
    // The flag is combined with |=, which does not short-circuit, so try_emplace runs for each
    // property even after one was added.
    bool added = false;
    for (int32_t i = sheet.GetKindBegin(kShaderPropertyFloat); i < sheet.GetKindEnd(kShaderPropertyFloat); ++i)
        added |= m_Floats.try_emplace(sheet.GetPropertyName(i), sheet.GetFloat(i)).second;
    for (int32_t i = sheet.GetKindBegin(kShaderPropertyVector); i < sheet.GetKindEnd(kShaderPropertyVector); ++i)
    {
        // The "_ST", "_TexelSize" and "_HDR" companions belong to their textures.
        if ((sheet.GetPropertyFlags(i) & ShaderPropertySheet::kCompanionFlag) != 0)
            continue;
        const ShaderVector4 v = sheet.GetVector(i);
        added |= m_Colors.try_emplace(sheet.GetPropertyName(i), ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (int32_t i = sheet.GetKindBegin(kShaderPropertyTexture); i < sheet.GetKindEnd(kShaderPropertyTexture); ++i)
    {
        const int32_t id = sheet.GetPropertyName(i);
        if (m_TexEnvs.count(id) != 0)
            continue;
        // Scale is in x and y, offset in z and w: (2, 2, 0.5, 0) is saved as scale (2, 2) and
        // offset (0.5, 0). The sheet's texture itself is not copied into the entry.
        const ShaderVector4 st = sheet.GetScaleOffset(sheet.GetTexture(i).scaleOffsetOffset);
        MirelTexEnv env;
        env.m_Scale = Vector2f(st.x, st.y);
        env.m_Offset = Vector2f(st.z, st.w);
        m_TexEnvs.emplace(id, env);
        added = true;
    }
    return added;
}

// Saved ids the sheet does not have under the same kind are skipped but stay saved, so values kept
// from another shader do no harm to this layout.
void MirelPropertySheet::ApplyTo(ShaderPropertySheet& sheet) const
{
    for (const auto& [id, value] : m_Floats)
        if (sheet.FindProperty(kShaderPropertyFloat, id) >= 0)
            sheet.SetFloat(id, false, value);
    for (const auto& [id, value] : m_Colors)
        if (sheet.FindProperty(kShaderPropertyVector, id) >= 0)
            sheet.SetVector(id, &value.r, false);
    for (const auto& [id, env] : m_TexEnvs)
    {
        if (sheet.FindProperty(kShaderPropertyTexture, id) < 0)
            continue;
        sheet.SetTextureAndScaleOffset(id, ResolveSavedTexture(env.m_Texture), &env.m_Scale.x, &env.m_Offset.x);
    }
}

// insert leaves an existing key alone, so this sheet's values win: a float saved here as 0.5 stays
// 0.5 when the other holds 0.8.
void MirelPropertySheet::MergeFrom(const MirelPropertySheet& other)
{
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
}

void MirelPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
