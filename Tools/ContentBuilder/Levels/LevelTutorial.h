#pragma once

// The tutorial's parts of a described level: the targets its hints point at, the events that fire
// while the player's bridge holds a given bridge, and the preset bridges' bytes. Main thread, with
// the script runtime started (the bridges are written by the game's own bridge writer).

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
// The bridge parts [{"from", "to", "role", "material"}, ...] as the bytes of a bridge file.
json PresetBridgeBytes(const json& parts, const std::string& field);
// The description's "tutorialTargets", when it has them.
void AddTutorialTargets(const json& d, json& objects, json& levelChildren);
// The description's "tutorialBridgeEvents", when it has them: scene objects, and a text asset of
// the shared assets for each event's bridge.
void AddTutorialBridgeEvents(const json& d, const std::string& assets, json& objects, json& levelChildren,
                             json& shared);
} // namespace Mirel::ContentBuilder::Levels
