/*
 * Reads numbers and points out of a level description and builds the JSON entries that make up its
 * scene and shared assets. The readers throw a DescriptionError carrying the field's path, so what
 * they return is finite and still in grid units until World converts it. The builders return one
 * entry or append a group to the caller's list, and keep nothing between calls. Entries are tied
 * together by name: a game object lists its components by path and each component names that
 * object back, so both ends must spell the path alike.
 */
#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <cmath>

namespace Mirel::ContentBuilder::Levels
{
double Number(const json& value, const std::string& field)
{
    if (!value.is_number())
        throw DescriptionError(field, "a number is expected");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        throw DescriptionError(field, "a finite number is expected");
    return number;
}

// The index is added to the field's path, so a bad y in "goalZone.min" is reported as
// "goalZone.min[1]".
GridPoint Point(const json& value, const std::string& field)
{
    if (!value.is_array() || value.size() != 2)
        throw DescriptionError(field, "a point [x, y] is expected");
    return {Number(value[0], field + "[0]"), Number(value[1], field + "[1]")};
}

// The result refers into the caller's object and lives only as long as it does. The field names
// the enclosing object, the message the absent key.
const json& Required(const json& object, const char* key, const std::string& field)
{
    if (!object.is_object() || !object.contains(key))
        throw DescriptionError(field, std::string("\"") + key + "\" is missing");
    return object.at(key);
}

// Only an absent key gives the fallback; one that is present with a wrong type, null included,
// throws.
double NumberOr(const json& object, const char* key, double fallback, const std::string& field)
{
    return object.contains(key) ? Number(object.at(key), field + "." + key) : fallback;
}

// Grid to world, as the building grid maps them.
json World(const GridPoint& p, double z)
{
    // Grid (3, 1) becomes x -6, y 2. The x axis is mirrored, so a path that rises in grid x falls
    // in world x. z is passed through unscaled.
    return {{"x", -2.0 * p.x}, {"y", 2.0 * p.y}, {"z", z}};
}

json AssetRef(const std::string& assets, const char* name)
{
    return {{"file", assets}, {"name", name}};
}

// The class id must match the class of the entry named: 4 for a Transform, 65 for a BoxCollider,
// 114 for a script.
json Component(int classId, const std::string& name)
{
    return {{"first", classId}, {"second", name}};
}

// A box mesh of the given half extents, its faces as the template's boxes lay them out.
json BoxMesh(const char* name, double hx, double hy, double hz)
{
    // Signs to be scaled by the half extents. In each face the first three corners turn so that
    // the cross product of their edges points outwards; reordering them would turn the face inside
    // out.
    static const int corners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    // Row for row the outward direction of the faces above, so both tables must keep the same
    // order.
    static const int normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    json vertices = json::array(), normalList = json::array(), uv = json::array(), triangles = json::array();
    for (int face = 0; face < 6; ++face)
    {
        // Corners are repeated for each face, 24 vertices instead of 8, so that each face has its
        // own flat normal and full texture square.
        for (int corner = 0; corner < 4; ++corner)
        {
            const int* c = corners[face][corner];
            vertices.push_back({hx * c[0], hy * c[1], hz * c[2]});
            normalList.push_back({normals[face][0], normals[face][1], normals[face][2]});
            uv.push_back({corner >= 2 ? 1 : 0, corner == 1 || corner == 2 ? 1 : 0});
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2; face 2 gives 8, 9, 10 and
        // 8, 10, 11.
        for (int index : {0, 1, 2, 0, 2, 3})
            triangles.push_back(face * 4 + index);
    }
    return {{"name", name},
            {"class", "Mesh"},
            {"fields", {{"m_Name", name}}},
            {"geometry", {{"vertices", vertices}, {"normals", normalList}, {"uv", uv}, {"subMeshes", {triangles}}}}};
}

json ColourMaterial(const char* name, double r, double g, double b)
{
    json colour = {{"r", r}, {"g", g}, {"b", b}, {"a", 1}};
    json properties = {{"m_Colors", {{"_Color", colour}}}};
    json fields = {{"m_Name", name},
                   {"m_Shader", {{"file", "mirel default resources"}, {"name", "Standard"}}},
                   {"m_SavedProperties", properties}};
    return {{"name", name}, {"class", "Material"}, {"fields", fields}};
}

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t value : bytes)
    {
        // High half first: 47 becomes "2f".
        hex += kDigits[value >> 4];
        hex += kDigits[value & 15];
    }
    return hex;
}

// Appends the object with its transform, mesh filter and renderer. The father's own child list is
// not touched, so the caller must list name + "/Transform" there.
void AddVisual(json& objects, const std::string& name, const std::string& father, const json& position,
               const json& scale, const json& rotation, const std::string& assets, const char* mesh,
               const char* material)
{
    objects.push_back({{"name", name},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Component",
                          {Component(4, name + "/Transform"), Component(33, name + "/MeshFilter"),
                           Component(23, name + "/MeshRenderer")}},
                         {"m_IsActive", true}}}});
    json transform = {{"m_GameObject", name},
                      {"m_LocalPosition", position},
                      {"m_LocalScale", scale},
                      {"m_LocalRotation", rotation}};
    if (!father.empty())
        transform["m_Father"] = father;
    objects.push_back({{"name", name + "/Transform"}, {"class", "Transform"}, {"fields", transform}});
    objects.push_back({{"name", name + "/MeshFilter"},
                       {"class", "MeshFilter"},
                       {"fields", {{"m_GameObject", name}, {"m_Mesh", AssetRef(assets, mesh)}}}});
    objects.push_back({{"name", name + "/MeshRenderer"},
                       {"class", "MeshRenderer"},
                       {"fields",
                        {{"m_GameObject", name},
                         {"m_CastShadows", 0},
                         {"m_ReceiveShadows", false},
                         {"m_Materials", {AssetRef(assets, material)}}}}});
}

void AddZone(json& objects, json& levelChildren, const std::string& name, const GridPoint& min, const GridPoint& max,
             int kind, bool failZone, const std::string& field)
{
    // Checked before anything is appended, so a rejected zone leaves both lists as they were.
    // Equal edges are refused too, as they would give a box without area.
    if (!(max.x > min.x && max.y > min.y))
        throw DescriptionError(field, "\"max\" must lie above and beyond \"min\"");
    const std::string path = "Level/" + name;
    json components = {Component(4, path + "/Transform"), Component(65, path + "/BoxCollider"),
                       Component(114, path + "/VehicleTriggerZone")};
    // The same flag decides here whether the component is listed and below whether its entry is
    // written; the two must agree.
    if (failZone)
        components.push_back(Component(114, path + "/FailZone"));
    json fields = {{"m_Component", components}, {"m_IsActive", true}, {"m_Layer", 19}, {"m_Name", name}};
    if (kind == 2)
        fields["m_Tag"] = 20001;
    objects.push_back({{"name", path}, {"class", "GameObject"}, {"fields", fields}});
    // The transform stands at the middle because the trigger box is sized around it: (14, 0) to
    // (18, 4) gives centre (16, 2), world x -32, y 4, and a box 8 by 8.
    const GridPoint centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
    objects.push_back(
        {{"name", path + "/Transform"},
         {"class", "Transform"},
         {"fields", {{"m_GameObject", path}, {"m_LocalPosition", World(centre)}, {"m_Father", "Level/Transform"}}}});
    objects.push_back(ZoneTrigger(path, min, max));
    objects.push_back({{"name", path + "/VehicleTriggerZone"},
                       {"class", "MonoBehaviour"},
                       {"fields", {{"m_GameObject", path}, {"m_Script", "VehicleTriggerZoneScript"}, {"kind", kind}}}});
    if (failZone)
        objects.push_back({{"name", path + "/FailZone"},
                           {"class", "MonoBehaviour"},
                           {"fields", {{"m_GameObject", path}, {"m_Script", "FailZoneScript"}}}});
    levelChildren.push_back(path + "/Transform");
}

// Sizes take the grid's factor of 2 without World's mirroring, so they stay positive as long as
// max exceeds min, which the caller must ensure. No centre is written: the object's transform has
// to stand at the zone's middle.
json ZoneTrigger(const std::string& path, const GridPoint& min, const GridPoint& max)
{
    return {{"name", path + "/BoxCollider"},
            {"class", "BoxCollider"},
            {"fields",
             {{"m_GameObject", path},
              {"m_Size", {{"x", 2 * (max.x - min.x)}, {"y", 2 * (max.y - min.y)}, {"z", 10}}},
              {"m_IsTrigger", true}}}};
}

// A linear search that returns the first match, or null if there is none. The pointer holds only
// until objects grows, since an append may move its elements.
json* FindObject(json& objects, const std::string& name)
{
    for (json& object : objects)
        if (object.at("name") == name)
            return &object;
    return nullptr;
}
} // namespace Mirel::ContentBuilder::Levels
