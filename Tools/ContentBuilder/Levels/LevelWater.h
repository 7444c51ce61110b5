#pragma once

// The water of a level whose fail zone is water, as scene objects and shared assets: a surface
// with its planar reflection and its glint from the sun, and a trigger over the fail zone that
// splashes where a body falls in. Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
// The water over the fail zone from min to max (grid units), its surface at the zone's top: its
// objects in the scene (its splash zone listed in levelChildren, the level root's children), its
// mesh and material in the level's shared assets.
void AddWater(json& scene, json& shared, json& levelChildren, const GridPoint& min, const GridPoint& max,
              const std::string& assets);
} // namespace Mirel::ContentBuilder::Levels
