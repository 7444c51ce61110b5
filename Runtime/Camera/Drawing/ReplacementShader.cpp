/*
 * Picks the sub-shader to draw with when a replacement shader may be set, and filters a material's
 * passes by the quality level's soft vegetation setting.
 */
#include "Runtime/Camera/Drawing/ReplacementShader.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

int32_t GetReplacementSubshaderIndex(const Shader& shader, const Shader* replacement, int32_t tagID, int32_t tagValue)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        const Corvan::RuntimeShader* tree = shader.GetRuntimeShader();
        tagValue = tree != nullptr ? tree->GetTag(tagID, true) : -1;
        // Ends here when the shader has no value for the tag, so a negative value never reaches
        // the search in the replacement.
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}

bool GetSoftVegetationQuality()
{
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    // The empty test comes before GetCurrent, so the current level is read only when there is one.
    return settings != nullptr && !settings->GetLevels().empty() && settings->GetCurrent().softVegetation;
}

bool IsShaderPassAllowedByQuality(int32_t passIndex, const Mirel::Material& material)
{
    const Shader* shader = material.GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The count is tested first because the active sub-shader is taken by reference below.
    if (tree == nullptr || tree->GetSubShaderCount() == 0)
        return false;
    const Corvan::SubShader& subShader = tree->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return false;
    return !subShader.GetPass(passIndex)->requiresSoftVegetation || GetSoftVegetationQuality();
}
