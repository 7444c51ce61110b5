#pragma once

// The scene-object helpers the level description's expansion builds with: field checks that name
// the description's field, grid-to-world positions, and the JSON of components, meshes, materials,
// shown objects and trigger zones as a serialized file lists them. Main thread.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

namespace Mirel::ContentBuilder::Levels
{
using nlohmann::json;

// A description error: the field path and what is wrong with it.
struct DescriptionError : std::runtime_error
{
    DescriptionError(const std::string& field, const std::string& what)
        : std::runtime_error(field.empty() ? what : field + ": " + what)
    {
    }
};

struct GridPoint
{
    double x = 0.0;
    double y = 0.0;
};

// A finite number, or a DescriptionError naming the field.
double Number(const json& value, const std::string& field);
// A point [x, y].
GridPoint Point(const json& value, const std::string& field);
const json& Required(const json& object, const char* key, const std::string& field);
double NumberOr(const json& object, const char* key, double fallback, const std::string& field);

// Grid to world, as the building grid maps them.
json World(const GridPoint& p, double z = 0.0);
json AssetRef(const std::string& assets, const char* name);
json Component(int classId, const std::string& name);
// A box mesh of the given half extents, its faces as the template's boxes lay them out.
json BoxMesh(const char* name, double hx, double hy, double hz);
json ColourMaterial(const char* name, double r, double g, double b);
// Bytes as a texture's given texels take them: two lower-case hex digits a byte.
std::string HexBytes(const std::vector<uint8_t>& bytes);

// A shown object without a collider: a mesh at a place, scaled; no father when father is empty.
void AddVisual(json& objects, const std::string& name, const std::string& father, const json& position,
               const json& scale, const json& rotation, const std::string& assets, const char* mesh,
               const char* material);
// A zone: a trigger box on the level-object layer under the level's root, listed in levelChildren.
void AddZone(json& objects, json& levelChildren, const std::string& name, const GridPoint& min, const GridPoint& max,
             int kind, bool failZone, const std::string& field);
// The object of that name, or null.
// A zone's trigger box over the grid rectangle from min to max, deep enough for every lane.
json ZoneTrigger(const std::string& path, const GridPoint& min, const GridPoint& max);
json* FindObject(json& objects, const std::string& name);
} // namespace Mirel::ContentBuilder::Levels
