#pragma once

// What a described level shows only while the player builds: the grid textures and materials of
// the building plane, the joint and anchor markers and the grid hint over the bridge's way. The
// template's BuildModeRenderers shows them while building and hides them while driving. Main
// thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Mirel::ContentBuilder::Levels
{
// The scene tag of the objects shown only while building, as the tag manager numbers it.
inline constexpr int kBuildOnlyTag = 20005;

// One tile of the building plane's grid, one grid unit square, `size` texels a side, RGBA bottom
// row first: a point at every multiple of `step` grid units and a faint line at every whole unit.
std::vector<uint8_t> GridTilePixels(int size, double step);

// The plane's grid textures and materials, its quad over where the level's bridge is built, and
// the markers' meshes and materials.
void AddBuildPlaneAssets(const json& d, json& assetObjects);
// A marker child of `father` (a transform) tagged BuildOnly: one of the marker meshes, its rim
// and centre materials, drawn in front of the links that meet at it.
void AddMarker(json& objects, const std::string& name, const std::string& father, const std::string& assets,
               const char* mesh, const char* rim, const char* centre);
// The template's build-only switch put under the level's root, and the grid hint there: two points
// moving one grid cell, from the start anchor and on to the end anchor. A level without a "start"
// or an "end" anchor gets no hint.
void AddBuildAids(const json& d, const std::string& assets, json& objects, json& levelChildren);
} // namespace Mirel::ContentBuilder::Levels
