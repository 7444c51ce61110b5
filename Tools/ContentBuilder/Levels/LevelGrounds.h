#pragma once

// The ground and the anchors of a described level: each ground a path the ground builder hangs its
// body below, each anchor a fixed joint without a collider, marked while building. Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
// The description's "grounds".
void AddGrounds(const json& d, const std::string& assets, json& objects);
// The description's "anchors", listed in levelChildren, each marked where a drag may start.
void AddAnchors(const json& d, const std::string& assets, json& objects, json& levelChildren);
} // namespace Mirel::ContentBuilder::Levels
