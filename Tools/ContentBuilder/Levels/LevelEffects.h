#pragma once

// The level's effects as scene objects and shared assets: the particle bursts (a splash, link
// debris, sparks, an explosion and the wreck's smoke) as prefabs, the debris thrown where a link
// breaks, and on each vehicle its exhaust switch, its crash sensor, its damage and its explosion.
// Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"
#include "Tools/ContentBuilder/Levels/LevelVehicles.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
// The splash prefab the water places where a body falls in.
constexpr const char* kSplashPrefab = "Prefabs/SplashBurst";

// The burst prefabs under "Prefabs/Transform" (which must be in objects already), the link debris
// on the level's root and the effect components on the vehicle sets, which AddVehicle made.
void AddLevelEffects(json& objects, const std::string& assets);
// The particle materials.
void AddLevelEffectAssets(json& assetObjects);
} // namespace Mirel::ContentBuilder::Levels
