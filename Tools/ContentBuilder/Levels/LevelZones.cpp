/*
 * Turns a level description's optional braking zones and crates into scene objects, JSON records
 * that refer to one another by path-like names. For each feature AddLevelZones adds the script
 * records first, then has AddBrakingZones or AddCrates append a group of records per entry, and
 * last adds the material those groups are drawn with. Both helpers also list their new transforms
 * in levelChildren. A malformed entry throws a DescriptionError that names its place in the
 * description.
 */
#include "Tools/ContentBuilder/Levels/LevelZones.h"

#include <utility>
#include <vector>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
// Zones meet the vehicles and wheels alone: no crate turns a braking zone solid.
constexpr int kZoneLayer = 19;
// Rigidbody constraint bits that freeze movement along z and rotation about x and y, leaving a
// crate free to slide, fall and tip within the level's plane.
constexpr int kInPlane = 8 | 16 | 32;
// A crate's edge and mass, in grid units and as the car's 3 compares: taller than a wheel's hub, so
// that a wheel pushes it along rather than climbing it, and light enough to be pushed aside.
constexpr double kCrateSize = 0.5;
constexpr double kCrateMass = 0.4;
// The mud's layer on the road, in world units, and its depth across the road.
constexpr double kMudThickness = 0.12;
constexpr double kMudDepth = 4.0;
constexpr const char* kRespawner = "Level/LevelObjects";

// The record that script components point at. They refer to it by the class name followed by
// "Script", so "BrakingZone" here has to match the "BrakingZoneScript" written in AddBrakingZones;
// one record serves every zone.
json Script(const char* name)
{
    return {{"name", std::string(name) + "Script"},
            {"class", "MonoScript"},
            {"fields", {{"m_ClassName", name}, {"m_Namespace", "Game"}, {"m_AssemblyName", "MirelGame.dll"}}}};
}

const json kNoTurn = {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}};

// Keys [[mass, braking], ...] by rising mass, joined by straight lines (each key's slopes those of
// its neighbouring segments) and held flat beyond the first and last.
json BrakingCurve(const json& keys, const std::string& field)
{
    if (!keys.is_array() || keys.empty())
        throw DescriptionError(field, "a list of [mass, braking] keys is expected");
    std::vector<GridPoint> points;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // The index goes into the field name, so a bad third key is reported as, for instance,
        // brakingZones[0].curve[2].
        points.push_back(Point(keys[i], field + "[" + std::to_string(i) + "]"));
        // Equal masses are refused along with falling ones, because the slopes below divide by the
        // difference of neighbouring masses.
        if (i > 0 && !(points[i].x > points[i - 1].x))
            throw DescriptionError(field, "the keys' masses must rise");
    }
    json curve = json::array();
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Both ends of a segment get that segment's slope, which makes the curve between them
        // straight. Keys [1, 2], [3, 6], [5, 6] give in and out slopes of 0 and 2, then 2 and 0,
        // then 0 and 0. The outermost sides have no segment and take 0, as does a lone key on both
        // sides.
        const double in = i > 0 ? (points[i].y - points[i - 1].y) / (points[i].x - points[i - 1].x) : 0.0;
        const double out =
            i + 1 < points.size() ? (points[i + 1].y - points[i].y) / (points[i + 1].x - points[i].x) : 0.0;
        curve.push_back({{"time", points[i].x}, {"value", points[i].y}, {"inSlope", in}, {"outSlope", out}});
    }
    return {{"m_Curve", curve}, {"m_PreInfinity", 2}, {"m_PostInfinity", 2}};
}

void AddBrakingZones(const json& zones, const std::string& assets, json& objects, json& levelChildren)
{
    if (!zones.is_array())
        throw DescriptionError("brakingZones", "a list of zones is expected");
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const std::string at = "brakingZones[" + std::to_string(i) + "]";
        const GridPoint min = Point(Required(zones[i], "min", at), at + ".min");
        const GridPoint max = Point(Required(zones[i], "max", at), at + ".max");
        // A zone needs both width and height, so equal coordinates are refused as well as swapped
        // ones.
        if (!(max.x > min.x && max.y > min.y))
            throw DescriptionError(at, "\"max\" must lie above and beyond \"min\"");
        const json curve = BrakingCurve(Required(zones[i], "curve", at), at + ".curve");
        const double factor = NumberOr(zones[i], "factor", 1.0, at);
        const std::string name = "BrakingZone" + std::to_string(i);
        const std::string path = "Level/" + name;
        objects.push_back({{"name", path},
                           {"class", "GameObject"},
                           {"fields",
                            {{"m_Component",
                              {Component(4, path + "/Transform"), Component(65, path + "/BoxCollider"),
                               Component(114, path + "/BrakingZone")}},
                             {"m_IsActive", true},
                             {"m_Layer", kZoneLayer},
                             {"m_Name", name}}}});
        // A grid unit is two world units. A zone from y 0 to 3 has its centre at 1.5 and is 6
        // world units high, so its floor lies 3 world units, max.y - min.y, below the centre; the
        // mud's offset starts there and adds 0.03.
        const GridPoint centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
        objects.push_back({{"name", path + "/Transform"},
                           {"class", "Transform"},
                           {"fields",
                            {{"m_GameObject", path},
                             {"m_LocalPosition", World(centre)},
                             {"m_Father", "Level/Transform"},
                             {"m_Children", {path + "/Mud/Transform"}}}}});
        objects.push_back(ZoneTrigger(path, min, max));
        objects.push_back({{"name", path + "/BrakingZone"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", path}, {"m_Script", "BrakingZoneScript"}, {"curve", curve},
                             {"factor", factor}}}});
        // The mud on the road along the zone's floor, just proud of the grass.
        AddVisual(objects, path + "/Mud", path + "/Transform",
                  {{"x", 0}, {"y", -(max.y - min.y) + kMudThickness / 4}, {"z", 0}},
                  {{"x", 2 * (max.x - min.x)}, {"y", kMudThickness}, {"z", kMudDepth}}, kNoTurn, assets, "UnitBox",
                  "MudMaterial");
        // The parent link is written on both sides: the zone names the level's root, and the root
        // has to list the zone. The mud is listed by its zone instead.
        levelChildren.push_back(path + "/Transform");
    }
}

// Writes one respawner for the whole list, then each crate as a drawn box that is afterwards given
// a collider, a body and its respawning script. The respawner is written even for an empty list,
// so the caller leaves the call out when there are no crates.
void AddCrates(const json& crates, const std::string& assets, json& objects, json& levelChildren)
{
    if (!crates.is_array())
        throw DescriptionError("crates", "a list of crates is expected");
    // The level's respawner, beside the crates under the level's root, where it finds the level's
    // flow.
    objects.push_back({{"name", kRespawner},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Component",
                          {Component(4, std::string(kRespawner) + "/Transform"),
                           Component(114, std::string(kRespawner) + "/LevelObjectRespawner"),
                           Component(114, std::string(kRespawner) + "/RespawnRoot")}},
                         {"m_IsActive", true},
                         {"m_Name", "LevelObjects"}}}});
    objects.push_back({{"name", std::string(kRespawner) + "/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", kRespawner},
                         {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"m_Father", "Level/Transform"}}}});
    for (const char* script : {"LevelObjectRespawner", "RespawnRoot"})
        objects.push_back({{"name", std::string(kRespawner) + "/" + script},
                           {"class", "MonoBehaviour"},
                           {"fields", {{"m_GameObject", kRespawner}, {"m_Script", std::string(script) + "Script"}}}});
    levelChildren.push_back(std::string(kRespawner) + "/Transform");

    for (size_t i = 0; i < crates.size(); ++i)
    {
        const std::string at = "crates[" + std::to_string(i) + "]";
        const GridPoint p = Point(Required(crates[i], "at", at), at + ".at");
        const double size = NumberOr(crates[i], "size", kCrateSize, at);
        const double mass = NumberOr(crates[i], "mass", kCrateMass, at);
        if (!(size > 0))
            throw DescriptionError(at + ".size", "a size above 0 is expected");
        if (!(mass > 0))
            throw DescriptionError(at + ".mass", "a mass above 0 is expected");
        const std::string path = "Level/Crate" + std::to_string(i);
        // From grid to world units: the default size of 0.5 gives an edge of 1.
        const double edge = 2 * size;
        AddVisual(objects, path, "Level/Transform", World(p), {{"x", edge}, {"y", edge}, {"z", edge}}, kNoTurn,
                  assets, "UnitBox", "CrateMaterial");
        // AddVisual has already pushed the crate's own record, so its name and further components
        // are patched in here. The reference points into the objects array and may dangle once
        // another record is pushed, so its last use has to come before the push_back calls below.
        json& crate = FindObject(objects, path)->at("fields");
        crate["m_Name"] = "Crate" + std::to_string(i);
        for (const auto& [classId, part] : {std::pair<int, const char*>{65, "BoxCollider"}, {54, "Rigidbody"},
                                            {114, "RespawnableObject"}})
            crate["m_Component"].push_back(Component(classId, path + "/" + part));
        (*FindObject(objects, path + "/MeshRenderer"))["fields"]["m_CastShadows"] = 1;
        // Size 1 because the transform's scale applies to the collider too: a crate with an edge
        // of 1.5 is scaled by 1.5, and its collider grows with it.
        objects.push_back({{"name", path + "/BoxCollider"},
                           {"class", "BoxCollider"},
                           {"fields", {{"m_GameObject", path}, {"m_Size", {{"x", 1}, {"y", 1}, {"z", 1}}}}}});
        // Mass does not follow size: a larger crate without a mass of its own still gets 0.4.
        objects.push_back({{"name", path + "/Rigidbody"},
                           {"class", "Rigidbody"},
                           {"fields", {{"m_GameObject", path}, {"m_Mass", mass}, {"m_Constraints", kInPlane}}}});
        objects.push_back(
            {{"name", path + "/RespawnableObject"},
             {"class", "MonoBehaviour"},
             {"fields", {{"m_GameObject", path}, {"m_Script", "RespawnableObjectScript"}}}});
        levelChildren.push_back(path + "/Transform");
    }
}
} // namespace

void AddLevelZones(const json& d, const std::string& assets, json& objects, json& levelChildren, json& assetObjects)
{
    // An absent key, a null and an empty list all mean that the level has no zones, and then
    // neither script nor material is added. A non-empty value of the wrong kind, such as a number,
    // gets past this test and is refused by the helper's own check. Crates are handled the same
    // way.
    if (d.contains("brakingZones") && !d.at("brakingZones").empty())
    {
        objects.push_back(Script("BrakingZone"));
        AddBrakingZones(d.at("brakingZones"), assets, objects, levelChildren);
        assetObjects.push_back(ColourMaterial("MudMaterial", 0.36, 0.24, 0.14));
    }
    if (d.contains("crates") && !d.at("crates").empty())
    {
        for (const char* script : {"LevelObjectRespawner", "RespawnRoot", "RespawnableObject"})
            objects.push_back(Script(script));
        AddCrates(d.at("crates"), assets, objects, levelChildren);
        assetObjects.push_back(ColourMaterial("CrateMaterial", 0.62, 0.43, 0.22));
    }
}
} // namespace Mirel::ContentBuilder::Levels
