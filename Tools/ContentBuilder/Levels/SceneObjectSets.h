#pragma once

#include "Tools/ContentBuilder/ContentBuilder.h"

#include <string>
#include <vector>

// Scene objects defined once and inserted into every scene that asks for them, such as the game's
// sound table: an object set is a content file "<name>.objects.json",
//
//   { "externals": ["sharedassets0.assets"],     data files its references name (optional)
//     "objects": [ ... ] }                       objects as a serialized file lists them
//
// and a serialized file takes sets by name with "insertObjects": ["<name>", ...]: their objects
// are appended to its own, in the order named, and their externals added to its own where missing.
// A set describes no data file of its own. Main thread.

// Whether a content path names an object set.
bool IsSceneObjectSetPath(const std::string& path);

// Takes the object sets out of the sources and inserts them where they are named. False with a
// message naming the file and what is wrong (an unknown set, a set named twice, an object name the
// file already has, a malformed set); the sources are then left as they were.
bool InsertSceneObjectSets(std::vector<ContentSource>& sources, std::string& error);
