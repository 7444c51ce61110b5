/*
 * Applies the configured shadow distance to the quality settings on waking, if positive.
 */
#include "Game/Levels/Scene/SunShadowDistance.h"

#include "ScriptAPI/Core/QualitySettings.h"

namespace Game
{
void SunShadowDistance::Awake()
{
    if (distance > 0.0f)
        MirelEngine::QualitySettings::set_shadowDistance(distance);
}
} // namespace Game
