/*
 * Turns one level description in JSON into two content sources: a scene and the shared assets file
 * it refers to. ExpandLevelDescription parses and checks the text, starts both outputs from
 * templates, has Expand fill them, and appends them as text once everything has succeeded. Expand
 * passes the description to helpers that append to the scene's object list, to the list of the
 * level root's children, or to the shared assets. That child list is copied into the root's
 * transform partway through, so whatever adds to it must run before that point. Bad input surfaces
 * as an exception, which the entry point turns into an error text and a false return.
 */
#include "Tools/ContentBuilder/Levels/LevelDescription.h"

#include "Tools/ContentBuilder/Levels/LevelBuildPlane.h"
#include "Tools/ContentBuilder/Levels/LevelEffects.h"
#include "Tools/ContentBuilder/Levels/LevelGrounds.h"
#include "Tools/ContentBuilder/Levels/LevelObjects.h"
#include "Tools/ContentBuilder/Levels/LevelReplayParts.h"
#include "Tools/ContentBuilder/Levels/LevelScenery.h"
#include "Tools/ContentBuilder/Levels/LevelSceneTemplate.h"
#include "Tools/ContentBuilder/Levels/LevelTutorial.h"
#include "Tools/ContentBuilder/Levels/LevelVehicles.h"
#include "Tools/ContentBuilder/Levels/LevelWater.h"
#include "Tools/ContentBuilder/Levels/LevelZones.h"

#include <string>
#include <vector>

using namespace Mirel::ContentBuilder::Levels;

namespace
{
constexpr const char* kSuffix = ".level.json";
// The object set of the game's sound table (Content/SoundTable.objects.json).
constexpr const char* kSoundTableObjectSet = "SoundTable";
// The object set of the building, pause and result screens (Content/LevelScreens.objects.json).
constexpr const char* kLevelScreensObjectSet = "LevelScreens";
// The log of the sounds played (Content/AudioPlayLog.objects.json), so that a run's log says which
// sounds the level played and when.
constexpr const char* kAudioPlayLogObjectSet = "AudioPlayLog";

// Every "@assets" in the template's texts becomes the level's shared assets file.
void ReplaceAssetsName(json& value, const std::string& assets)
{
    // The whole string must equal "@assets"; a longer text that merely contains it stays as it is.
    // Iterating a JSON object visits its values, so keys are not renamed.
    if (value.is_string() && value.get<std::string>() == "@assets")
        value = assets;
    else if (value.is_structured())
        for (json& item : value)
            ReplaceAssetsName(item, assets);
}

// Fills scene and shared in place and throws on a bad description, possibly halfway through, so
// the caller must discard both after an exception.
void Expand(const json& d, const std::string& assets, json& scene, json& shared)
{
    // A reference into scene, so helpers given the whole scene and helpers given objects work on
    // the same list.
    json& objects = scene["objects"];
    json levelChildren = json::array();

    AddGrounds(d, assets, objects);
    AddAnchors(d, assets, objects, levelChildren);
    AddBuildAids(d, assets, objects, levelChildren);

    // The zones: the goal, the fail zone (over water, or at the bottom of a pit) and the stars.
    const json& goal = Required(d, "goalZone", "");
    // The number after the two corners differs by zone: 2 for the goal, 1 for the fail zone and 3
    // for a star. The last argument is the description's own name for the zone.
    AddZone(objects, levelChildren, "GoalZone", Point(Required(goal, "min", "goalZone"), "goalZone.min"),
            Point(Required(goal, "max", "goalZone"), "goalZone.max"), 2, false, "goalZone");
    const json& fail = Required(d, "failZone", "");
    // Kept in variables because the water, when there is any, is given the same two corners as the
    // fail zone.
    const GridPoint failMin = Point(Required(fail, "min", "failZone"), "failZone.min");
    const GridPoint failMax = Point(Required(fail, "max", "failZone"), "failZone.max");
    AddZone(objects, levelChildren, "FailZone", failMin, failMax, 1, true, "failZone");
    if (fail.contains("water"))
    {
        // Checked before get<bool>, whose own type error would not name the field. A missing
        // "water" and false both mean that no water is added.
        if (!fail.at("water").is_boolean())
            throw DescriptionError("failZone.water", "true or false is expected");
        if (fail.at("water").get<bool>())
            AddWater(scene, shared, levelChildren, failMin, failMax, assets);
    }
    if (d.contains("stars"))
    {
        const json& stars = d.at("stars");
        // A missing or empty list gives a level without stars. The array test comes first because
        // size() also counts the members of an object.
        if (!stars.is_array() || stars.size() > 3)
            throw DescriptionError("stars", "a list of at most three points is expected");
        for (size_t i = 0; i < stars.size(); ++i)
        {
            // Used as the place named in errors, such as "stars[1]", while the objects are called
            // Star0 to Star2.
            const std::string at = "stars[" + std::to_string(i) + "]";
            const GridPoint p = Point(stars[i], at);
            const std::string name = "Star" + std::to_string(i);
            // The zone is one grid unit square around the point: a star at (4, 3) spans (3.5, 2.5)
            // to (4.5, 3.5). The shape's z and w below are the sine and cosine of 22.5 degrees,
            // half the turn, so it stands at 45 degrees. The zone has to be added first, since the
            // lookup of its transform at the end is dereferenced without a check.
            AddZone(objects, levelChildren, name, {p.x - 0.5, p.y - 0.5}, {p.x + 0.5, p.y + 0.5}, 3, false, at);
            // Turned a quarter of a right angle about z, so that it shows as a diamond.
            AddVisual(objects, "Level/" + name + "/Shape", "Level/" + name + "/Transform",
                      {{"x", 0}, {"y", 0}, {"z", 0}}, {{"x", 1}, {"y", 1}, {"z", 1}},
                      {{"x", 0}, {"y", 0}, {"z", 0.3826834}, {"w", 0.9238795}}, assets, "StarBox", "StarMaterial");
            (*FindObject(objects, "Level/" + name + "/Transform"))["fields"]["m_Children"] = {"Level/" + name +
                                                                                              "/Shape/Transform"};
        }
    }

    // The spawn point, the camera and the camera region.
    const GridPoint spawn = Point(Required(d, "spawn", ""), "spawn");
    objects.push_back(
        {{"name", "VehicleSpawnPoint"},
         {"class", "GameObject"},
         {"fields", {{"m_Component", {Component(4, "VehicleSpawnPoint/Transform")}}, {"m_IsActive", true}}}});
    // No father is set, so the spawn point is a root of the scene and is not entered in
    // levelChildren.
    objects.push_back({{"name", "VehicleSpawnPoint/Transform"},
                       {"class", "Transform"},
                       {"fields", {{"m_GameObject", "VehicleSpawnPoint"}, {"m_LocalPosition", World(spawn)}}}});
    const json& camera = Required(d, "camera", "");
    const GridPoint cameraAt = Point(Required(camera, "at", "camera"), "camera.at");
    const double distance = Number(Required(camera, "distance", "camera"), "camera.distance");
    const double top = Number(Required(camera, "top", "camera"), "camera.top");
    const double bottom = Number(Required(camera, "bottom", "camera"), "camera.bottom");
    // The distance is negated below to put the camera on the negative z side, the side the markers
    // and the grid face; zero or less would put it in the plane or behind it.
    if (!(distance > 0))
        throw DescriptionError("camera.distance", "a distance above 0 is expected");
    // Equal values are refused too. AddBuildPlaneAssets later takes the same two numbers as the
    // vertical extent of the grid quad, which would otherwise be flat or upside down.
    if (!(top > bottom))
        throw DescriptionError("camera.top", "the region's top must lie above its bottom");
    objects.push_back({{"name", "Main Camera/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", "Main Camera"},
                         {"m_LocalPosition", World(cameraAt, -distance)},
                         {"m_Father", "Level/Transform"}}}});
    // Placed ahead of the children gathered so far, while the other children in this function are
    // appended.
    levelChildren.insert(levelChildren.begin(), "Main Camera/Transform");
    for (const auto& [name, y] :
         {std::pair<const char*, double>{"CameraRegionTop", top}, {"CameraRegionBottom", bottom}})
    {
        objects.push_back(
            {{"name", name},
             {"class", "GameObject"},
             {"fields", {{"m_Component", {Component(4, std::string(name) + "/Transform")}}, {"m_IsActive", true}}}});
        // A grid unit is two world units, hence the doubling: a top of 6 gives a transform at y =
        // 12.
        objects.push_back(
            {{"name", std::string(name) + "/Transform"},
             {"class", "Transform"},
             {"fields", {{"m_GameObject", name}, {"m_LocalPosition", {{"x", 0}, {"y", 2 * y}, {"z", 0}}}}}});
    }

    // These three calls are the last to receive levelChildren. The root's transform below takes a
    // copy of the list, so a child added after that would be missing from the root.
    AddLevelZones(d, assets, objects, levelChildren, shared["objects"]);
    AddTutorialTargets(d, objects, levelChildren);
    AddTutorialBridgeEvents(d, assets, objects, levelChildren, shared);

    // The level root's children, the vehicle sets and the default bridge.
    objects.push_back({{"name", "Level/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", "Level"},
                         {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"m_Children", levelChildren}}}});
    // The names Car and Truck recur in the children of Prefabs and in the registry's entries
    // below, so a renamed vehicle has to be changed in all of them.
    AddVehicle(objects, kCar, assets);
    AddVehicle(objects, kTruck, assets);
    objects.push_back(
        {{"name", "Prefabs/Transform"},
         {"class", "Transform"},
         {"fields",
          {{"m_GameObject", "Prefabs"},
           {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
           {"m_Children",
            {"Prefabs/Joint/Transform", "Prefabs/BasicLink/Transform", "Prefabs/BasicDeck/Transform",
             "Prefabs/ReinforcedLink/Transform", "Prefabs/ReinforcedDeck/Transform", "Prefabs/CableLink/Transform",
             "Car/Transform", "Truck/Transform", "Prefabs/ConnectMarker/Transform"}}}}});
    AddLevelEffects(objects, assets);
    AddReplayParts(scene);
    objects.push_back({{"name", "Level/VehicleRegistry"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", "Level"},
                         {"m_Script", "VehicleRegistryScript"},
                         {"entries",
                          {{{"name", "car"}, {"prefab", "Car"}, {"spacing", 3}, {"count", 2}},
                           {{"name", "truck"}, {"prefab", "Truck"}, {"spacing", 4}, {"count", 1}}}},
                         {"isSingleton", true}}}});
    // Stays an empty array without a "presetBridge"; the component is written either way.
    json entries = json::array();
    if (d.contains("presetBridge"))
        entries.push_back(
            {{"name", "DefaultBridge"}, {"bytes", PresetBridgeBytes(d.at("presetBridge"), "presetBridge")}});
    objects.push_back(
        {{"name", "Level/BuiltInBridges"},
         {"class", "MonoBehaviour"},
         {"fields", {{"m_GameObject", "Level"}, {"m_Script", "BuiltInBridgesScript"}, {"entries", entries}}}});

    // The shared assets the template does not hold: the vehicles' bodies, the stars, the wheels'
    // spoke material and animation, the building aids, the effects and the scenery.
    json& assetObjects = shared["objects"];
    // Objects refer to these assets by name, as the star shapes above do with StarBox and
    // StarMaterial, so a name has to change on both sides together.
    assetObjects.push_back(BoxMesh("StarBox", 0.5, 0.5, 0.5));
    assetObjects.push_back(BoxMesh("UnitBox", 0.5, 0.5, 0.5));
    assetObjects.push_back(ColourMaterial("StarMaterial", 1.0, 0.85, 0.1));
    assetObjects.push_back(ColourMaterial("CableMaterial", 0.2, 0.2, 0.25));
    // Light on the dark tyre, so that the spoke and its blur show.
    assetObjects.push_back(ColourMaterial("WheelSpinMaterial", 0.62, 0.62, 0.6));
    AddWheelSpinAnimation(assetObjects);
    // Reads the camera and the anchors again, so it stays after the steps above that have already
    // checked them.
    AddBuildPlaneAssets(d, assetObjects);
    AddLevelEffectAssets(assetObjects);
    AddVehicleAssets(assetObjects);
    AddScenery(d, assets, objects, assetObjects);
}
} // namespace

// The path must be longer than the suffix, so a bare ".level.json" is refused. The same test keeps
// the subtraction from wrapping below zero for short paths. The comparison is case-sensitive.
bool IsLevelDescriptionPath(const std::string& path)
{
    return path.size() > std::char_traits<char>::length(kSuffix) &&
           path.compare(path.size() - std::char_traits<char>::length(kSuffix), std::string::npos, kSuffix) == 0;
}

// On success appends the scene and then its shared assets to expanded, leaving earlier entries
// alone. On failure returns false with error set to the description's path and the reason, and
// expanded is unchanged.
bool ExpandLevelDescription(const ContentSource& description, std::vector<ContentSource>& expanded, std::string& error)
{
    json d;
    try
    {
        d = json::parse(description.text);
    }
    catch (const json::exception& failure)
    {
        error = description.path + ": " + failure.what();
        return false;
    }
    try
    {
        if (!d.is_object())
            throw DescriptionError("", "a JSON object is expected");
        const json& id = Required(d, "id", "");
        if (!id.is_string() || id.get<std::string>().empty())
            throw DescriptionError("id", "a level id is expected");
        const json& index = Required(d, "dataIndex", "");
        // A number written as 3.0 is refused as well, since it parses as a floating-point value.
        if (!index.is_number_integer() || index.get<int64_t>() < 1 || index.get<int64_t>() > 9999)
            throw DescriptionError("dataIndex", "a scene index from 1 to 9999 is expected");
        // The index names both outputs: 7 gives "level7" and "sharedassets7.assets". The scene
        // lists the latter in its externals, so it must match the second source's dataName
        // exactly.
        const std::string number = std::to_string(index.get<int64_t>());
        const std::string assets = "sharedassets" + number + ".assets";

        // Every level plays the game's one sound table and shows the one set of level screens, each
        // defined once beside the other content.
        json scene = {{"typeTrees", false},
                      {"externals", {assets}},
                      {"objects", json::parse(LevelSceneTemplateObjects())},
                      {"insertObjects", {kSoundTableObjectSet, kLevelScreensObjectSet, kAudioPlayLogObjectSet}}};
        json shared = {{"typeTrees", false},
                       {"externals", {"mirel default resources"}},
                       {"objects", json::parse(LevelSharedAssetsTemplateObjects())}};
        // Runs before Expand, so that just the template's texts are replaced and nothing taken
        // from the description is.
        ReplaceAssetsName(scene, assets);
        Expand(d, assets, scene, shared);

        ContentSource sceneSource;
        sceneSource.path = description.path;
        sceneSource.dataName = "level" + number;
        sceneSource.text = scene.dump();
        ContentSource sharedSource;
        sharedSource.path = description.path;
        sharedSource.dataName = assets;
        sharedSource.text = shared.dump();
        // Appended after all the expanding and dumping, so that a failure there cannot leave a
        // scene without its assets.
        expanded.push_back(std::move(sceneSource));
        expanded.push_back(std::move(sharedSource));
        return true;
    }
    catch (const DescriptionError& failure)
    {
        error = description.path + ": " + failure.what();
        return false;
    }
    catch (const json::exception& failure)
    {
        // Reached by JSON errors past the first parse, such as a value of the wrong type or a
        // template that does not parse.
        error = description.path + ": " + failure.what();
        return false;
    }
}
