#pragma once

// The level's reacting surroundings, as scene objects and shared assets: braking zones (mud that
// slows the vehicles driving through it, drawn on the road) and loose crates that every drive finds
// where the level placed them (the level's respawner puts fresh copies down at each drive's start
// and end). Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
// The description's "brakingZones" and "crates", both optional: their objects under the level's
// root (listed in levelChildren), the scripts they name, and their materials in the shared assets.
void AddLevelZones(const json& d, const std::string& assets, json& objects, json& levelChildren, json& assetObjects);
} // namespace Mirel::ContentBuilder::Levels
