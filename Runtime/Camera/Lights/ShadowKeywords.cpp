/*
 * Turns a light's type and shadow type, together with the device and quality settings, into the
 * shadow keywords of a pass. The keyword set may still carry the choice made for an earlier light,
 * so both setters disable keywords before they enable the new ones. Settings that are not loaded
 * count as the feature being off.
 */
#include "Runtime/Camera/Lights/ShadowKeywords.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
bool QualityFitsBySpheres()
{
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    // The levels are checked for emptiness before the current one is read.
    return settings != nullptr && !settings->GetLevels().empty() && settings->GetCurrent().shadowProjection == 1;
}

bool UsesScreenSpaceShadows()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfLoaded();
    return settings != nullptr && settings->GetShaderSettings().useScreenSpaceShadows;
}
} // namespace

void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, bool screen, bool softAllowed)
{
    keywords.Disable(kShaderKeywordShadowsOff);
    keywords.Disable(kShaderKeywordShadowsSoft);
    keywords.Disable(kShaderKeywordShadowsNative);
    if (shadowType == 2 && softAllowed)
        keywords.Enable(kShaderKeywordShadowsSoft);

    if (QualityFitsBySpheres() && shadowType != 0 && lightType == 1)
        keywords.Enable(kShaderKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kShaderKeywordShadowsSplitSpheres);

    keywords.Disable(kShaderKeywordShadowsOff);
    keywords.Disable(kShaderKeywordShadowsDepth);
    keywords.Disable(kShaderKeywordShadowsScreen);
    keywords.Disable(kShaderKeywordShadowsCube);
    keywords.Disable(kShaderKeywordShadowsNative);
    const bool native = GetGraphicsCaps().hasNativeShadowMaps;
    // Screen collection is tested first, so a point light with screen set gets no cube keyword.
    if (screen)
    {
        keywords.Enable(kShaderKeywordShadowsScreen);
        if (native && !UsesScreenSpaceShadows())
            keywords.Enable(kShaderKeywordShadowsNative);
    }
    else if (lightType == 2)
        keywords.Enable(kShaderKeywordShadowsCube);
    else
    {
        // A directional light with soft shadows allowed and screen false ends up with the soft and
        // depth keywords, plus the native one where the device has it.
        keywords.Enable(kShaderKeywordShadowsDepth);
        if (native)
            keywords.Enable(kShaderKeywordShadowsNative);
    }
}

void SetShadowsOffKeyword(ShaderKeywordSet& keywords)
{
    // Relies on the shadow keyword numbers being contiguous from ShadowsOff to
    // ShadowsSingleCascade.
    for (int32_t keyword = kShaderKeywordShadowsOff; keyword <= kShaderKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(kShaderKeywordShadowsOff);
}

bool SoftShadowsEnabled()
{
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    if (GetGraphicsCaps().noSoftShadows || settings == nullptr || settings->GetLevels().empty())
        return false;
    return settings->GetCurrent().shadows >= 2 && settings->GetShadowDistance() > 0.0f;
}
