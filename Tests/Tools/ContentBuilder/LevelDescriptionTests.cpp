// Level descriptions expanded by the content builder: the scene and shared assets written from the
// one template build through the class registry with the game's scripts, the description's grid
// positions land where the grid maps them, the preset bridge reads back through the game's own
// bridge reader, and bad descriptions are refused naming the file and field.
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Persistence/SaveModel.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Levels/LevelBuildPlane.h"
#include "Tools/ContentBuilder/Levels/LevelDescription.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using nlohmann::json;

// Two grounds a step apart, four anchors, a pit, one star and a preset deck.
const char* const kDescription = R"({
    "id": "Sample", "dataIndex": 42,
    "grounds": [{"points": [[-10, 0], [0, 0]]}, {"points": [[6, 1], [12, 1], [20, 2]], "height": 30}],
    "anchors": [{"at": [0, 0], "kind": "start"}, {"at": [6, 1], "kind": "end"},
                {"at": [0, -2], "kind": "support"}, {"at": [3, -3], "kind": "deck"}],
    "failZone": {"min": [0, -9], "max": [6, -6], "water": true},
    "goalZone": {"min": [14, 1], "max": [18, 5]},
    "spawn": [-8, 1], "stars": [[3, 1]],
    "camera": {"at": [3, 1], "distance": 50, "top": 10, "bottom": -7},
    "presetBridge": [{"from": [0, 0], "to": [3, 0.5], "role": "deck", "material": "basic"},
                     {"from": [0, -2], "to": [3, 0.5], "role": "support", "material": "cable"}]
})";

const json* Find(const json& objects, const std::string& name)
{
    for (const json& object : objects)
        if (object.at("name") == name)
            return &object;
    return nullptr;
}

json Position(const json& objects, const std::string& transform)
{
    const json* object = Find(objects, transform);
    return object == nullptr ? json() : object->at("fields").at("m_LocalPosition");
}
} // namespace

TEST(LevelDescription, ExpandsIntoItsSceneAndSharedAssetsWhichBuild)
{
    std::vector<ContentSource> expanded;
    std::string error;
    ASSERT_TRUE(ExpandLevelDescription({"Levels/Sample.level.json", "Sample.level", kDescription}, expanded, error))
        << error;
    ASSERT_EQ(expanded.size(), 2u);
    EXPECT_EQ(expanded[0].dataName, "level42");
    EXPECT_EQ(expanded[1].dataName, "sharedassets42.assets");

    const json scene = json::parse(expanded[0].text);
    // The water's shader comes from the water's own shared assets, the replay's engine clip from the
    // sound assets.
    EXPECT_EQ(scene.at("externals"), json({"sharedassets42.assets", "sharedassets21.assets", "sharedassets5.assets"}));
    const json& objects = scene.at("objects");
    EXPECT_EQ(expanded[0].text.find("@assets"), std::string::npos) << "a template name left";
    // Grid (x, y) is world (-2x, 2y).
    EXPECT_EQ(Position(objects, "Level/Anchor1/Transform"), json({{"x", -12.0}, {"y", 2.0}, {"z", 0.0}}));
    const json kinds = {2, 1, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Find(objects, "Level/Anchor" + std::to_string(i) + "/BridgeJoint")->at("fields").at("anchorKind"),
                  kinds[i])
            << i;
    // The ground's points by rising world x, hung 30 below.
    const json& builder = Find(objects, "Ground1/LevelGroundBuilder")->at("fields");
    EXPECT_EQ(builder.at("height"), 30.0);
    ASSERT_EQ(builder.at("collapsedPoints").size(), 3u);
    EXPECT_EQ(builder.at("collapsedPoints")[0].at("localPosition"), json({{"x", -40.0}, {"y", 4.0}, {"z", 5.0}}));
    EXPECT_EQ(builder.at("collapsedPoints")[2].at("localPosition"), json({{"x", -12.0}, {"y", 2.0}, {"z", 5.0}}));
    // The goal: centred, grid extents doubled, kind 2; the fail zone with its FailZone; the star.
    EXPECT_EQ(Position(objects, "Level/GoalZone/Transform"), json({{"x", -32.0}, {"y", 6.0}, {"z", 0.0}}));
    EXPECT_EQ(Find(objects, "Level/GoalZone/BoxCollider")->at("fields").at("m_Size"),
              json({{"x", 8.0}, {"y", 8.0}, {"z", 10}}));
    EXPECT_EQ(Find(objects, "Level/GoalZone/VehicleTriggerZone")->at("fields").at("kind"), 2);
    EXPECT_NE(Find(objects, "Level/FailZone/FailZone"), nullptr);
    EXPECT_NE(Find(objects, "Water"), nullptr);
    EXPECT_EQ(Find(objects, "Level/Star0/VehicleTriggerZone")->at("fields").at("kind"), 3);
    EXPECT_EQ(Position(objects, "VehicleSpawnPoint/Transform"), json({{"x", 16.0}, {"y", 2.0}, {"z", 0.0}}));
    EXPECT_EQ(Position(objects, "Main Camera/Transform"), json({{"x", -6.0}, {"y", 2.0}, {"z", -50.0}}));
    EXPECT_EQ(Position(objects, "CameraRegionBottom/Transform").at("y"), -14.0);
    // Both vehicle sets, by theme name.
    const json& entries = Find(objects, "Level/VehicleRegistry")->at("fields").at("entries");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].at("name"), "car");
    EXPECT_EQ(entries[1].at("name"), "truck");

    // The preset bridge, read back by the game.
    const json& bridges = Find(objects, "Level/BuiltInBridges")->at("fields").at("entries");
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].at("name"), "DefaultBridge");
    const std::vector<uint8_t> bytes = bridges[0].at("bytes").get<std::vector<uint8_t>>();
    SR::Ref<Game::ModelBytesHelper::ByteArray> array = Game::ModelBytesHelper::ByteArray::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    SR::Ref<Game::Persistence::BridgeRecord> bridge;
    ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(array, bridge));
    ASSERT_EQ(bridge->parts->Count(), 2);
    SR::Ref<Game::Persistence::BridgePartRecord> support = (*bridge->parts)[1];
    EXPECT_EQ(support->kind, Game::Persistence::BridgePartKind::Kind3);
    EXPECT_EQ(support->flag, Game::Persistence::BridgePartFlag::Cleared);
    EXPECT_EQ(support->start->y, -2.0f);
    EXPECT_EQ(support->end->x, 3.0f);
    EXPECT_EQ((*bridge->parts)[0]->flag, Game::Persistence::BridgePartFlag::Set);

    // Built with the built-in resources its materials' shader comes from.
    const std::string resources = std::string(MIREL_CONTENT_DIR) + "/mirel default resources.json";
    std::ifstream in(resources, std::ios::binary);
    expanded.push_back({resources, "mirel default resources", std::string(std::istreambuf_iterator<char>(in), {})});
    // The sound table, the screens and the sound log every level takes; empty here, the game's own
    // are checked with the game's data.
    EXPECT_EQ(scene.at("insertObjects"), json({"SoundTable", "LevelScreens", "AudioPlayLog"}));
    expanded.push_back({"SoundTable.objects.json", "SoundTable.objects", R"({"objects": []})"});
    expanded.push_back({"LevelScreens.objects.json", "LevelScreens.objects", R"({"objects": []})"});
    expanded.push_back({"AudioPlayLog.objects.json", "AudioPlayLog.objects", R"({"objects": []})"});
    const std::string water = std::string(MIREL_CONTENT_DIR) + "/sharedassets21.assets.json";
    std::ifstream waterIn(water, std::ios::binary);
    expanded.push_back({water, "sharedassets21.assets", std::string(std::istreambuf_iterator<char>(waterIn), {})});
    // The sound assets the replay's audio library takes its engine clip from.
    const std::string sounds = std::string(MIREL_CONTENT_DIR) + "/sharedassets5.assets.json";
    std::ifstream soundsIn(sounds, std::ios::binary);
    expanded.push_back({sounds, "sharedassets5.assets", std::string(std::istreambuf_iterator<char>(soundsIn), {})});
    BuiltContent built;
    LogCapture quiet;
    EXPECT_TRUE(BuildContent(expanded, built, error)) << error;
}

// What is shown only while building: every anchor marked, the joint prefab marked, the plane
// drawn with the half-step grid (its mode 0) and told both materials, the grid hint from the start
// anchor and one cell before the end anchor, and the switch under the level's root; each tagged
// object has a renderer, off until building begins.
TEST(LevelDescription, TheBuildOnlyAidsAreTaggedAndDrawnWhereTheyBelong)
{
    using Mirel::ContentBuilder::Levels::kBuildOnlyTag;
    std::vector<ContentSource> expanded;
    std::string error;
    ASSERT_TRUE(ExpandLevelDescription({"Levels/Sample.level.json", "Sample.level", kDescription}, expanded, error))
        << error;
    const json scene = json::parse(expanded[0].text);
    const json& objects = scene.at("objects");
    std::vector<std::string> tagged;
    for (const json& object : objects)
    {
        const json& fields = object.value("fields", json::object());
        if (object.at("class") != "GameObject" || fields.value("m_Tag", 0) != kBuildOnlyTag)
            continue;
        const std::string name = object.at("name");
        tagged.push_back(name);
        // Hidden until the level first enters building, so that a replay started as its own
        // scene never shows them.
        const json* renderer = Find(objects, name + "/MeshRenderer");
        ASSERT_NE(renderer, nullptr) << name;
        EXPECT_EQ(renderer->at("fields").value("m_Enabled", true), false) << name;
    }
    std::vector<std::string> expected = {"Prefabs/Joint/Marker", "BuildPlane", "Level/GridHint/From",
                                         "Level/GridHint/To"};
    for (int i = 0; i < 4; ++i)
        expected.push_back("Level/Anchor" + std::to_string(i) + "/Marker");
    std::sort(tagged.begin(), tagged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tagged, expected);

    const json& plane = Find(objects, "Level/GridPlane")->at("fields");
    EXPECT_EQ(plane.at("planeRenderer"), "BuildPlane/MeshRenderer");
    EXPECT_EQ(plane.at("halfStepMaterial").at("name"), "GridHalfStepMaterial");
    EXPECT_EQ(plane.at("fullStepMaterial").at("name"), "GridFullStepMaterial");
    EXPECT_EQ(Find(objects, "BuildPlane/MeshRenderer")->at("fields").at("m_Materials")[0].at("name"),
              "GridHalfStepMaterial");
    // The hint's two points, in front of the plane: from the start anchor (0, 0), and from (5, 0)
    // on to the end anchor (6, 1).
    EXPECT_EQ(Position(objects, "Level/GridHint/From/Transform"), json({{"x", 0.0}, {"y", 0.0}, {"z", -0.6}}));
    EXPECT_EQ(Position(objects, "Level/GridHint/To/Transform"), json({{"x", -10.0}, {"y", 0.0}, {"z", -0.6}}));
    const json& hint = Find(objects, "Level/GridHint/GridHintMarker")->at("fields");
    EXPECT_EQ(hint.at("target"), "Level/GridHint/From/Transform");
    EXPECT_EQ(hint.at("secondTarget"), "Level/GridHint/To/Transform");
    const json& levelChildren = Find(objects, "Level/Transform")->at("fields").at("m_Children");
    for (const char* child : {"BuildAids/Transform", "Level/GridHint/Transform"})
        EXPECT_NE(std::find(levelChildren.begin(), levelChildren.end(), child), levelChildren.end()) << child;
    EXPECT_EQ(Find(objects, "BuildAids/BuildModeRenderers")->at("fields").at("m_Script"), "BuildModeRenderersScript");

    // The grid is drawn over the anchors' span (grid x 0 to 6) and three units beyond, from the
    // camera region's bottom (-7) to its top (10); its texture coordinates are the grid's.
    const json shared = json::parse(expanded[1].text);
    const json* quad = Find(shared.at("objects"), "GridQuad");
    ASSERT_NE(quad, nullptr);
    const json& geometry = quad->at("geometry");
    EXPECT_EQ(geometry.at("vertices"), json({{6.0, -14.0, 0.0}, {6.0, 20.0, 0.0}, {-18.0, 20.0, 0.0}, {-18.0, -14.0, 0.0}}));
    EXPECT_EQ(geometry.at("uv"), json({{-3.0, -7.0}, {-3.0, 10.0}, {9.0, 10.0}, {9.0, -7.0}}));
}

// A grid tile is one grid unit: opaque points where the step's multiples meet, faint lines at the
// whole units, clear elsewhere; a half step has four points a tile, a whole step one.
TEST(LevelDescription, GridTilesHaveAPointAtEveryMultipleOfTheirStep)
{
    constexpr int kSize = 64;
    struct Case
    {
        double step;
        int x, y;
        bool point;
    };
    const Case cases[] = {
        {0.5, 0, 0, true},    {0.5, 63, 63, true}, {0.5, 32, 32, true}, {0.5, 32, 0, true},
        {0.5, 16, 16, false}, {0.5, 48, 40, false}, {1.0, 0, 0, true},  {1.0, 63, 0, true},
        {1.0, 32, 32, false}, {1.0, 32, 0, false}, {1.0, 16, 48, false},
    };
    std::vector<uint8_t> tiles[2] = {Mirel::ContentBuilder::Levels::GridTilePixels(kSize, 0.5),
                                     Mirel::ContentBuilder::Levels::GridTilePixels(kSize, 1.0)};
    for (const std::vector<uint8_t>& tile : tiles)
        ASSERT_EQ(tile.size(), size_t(kSize * kSize * 4));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.step) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        const std::vector<uint8_t>& tile = tiles[c.step == 1.0 ? 1 : 0];
        const uint8_t alpha = tile[(size_t(c.y) * kSize + size_t(c.x)) * 4 + 3];
        if (c.point)
            EXPECT_GE(alpha, 200);
        else
            EXPECT_LE(alpha, 64);
    }
    // Between the lines nothing covers the scene; on a whole unit's line, a trace of white.
    EXPECT_EQ(tiles[1][(size_t(20) * kSize + 20) * 4 + 3], 0);
    const uint8_t line = tiles[1][(size_t(20) * kSize + 0) * 4 + 3];
    EXPECT_GT(line, 0);
    EXPECT_LT(line, 100);
}

// The scene and shared assets of the sample, or of the sample with its "grounds" replaced.
struct Expanded
{
    json scene, shared;
};

Expanded ExpandSample(const char* grounds = nullptr)
{
    json d = json::parse(kDescription);
    if (grounds != nullptr)
        d["grounds"] = json::parse(grounds);
    std::vector<ContentSource> expanded;
    std::string error;
    EXPECT_TRUE(ExpandLevelDescription({"Levels/Sample.level.json", "Sample.level", d.dump()}, expanded, error))
        << error;
    if (expanded.size() != 2)
        return {};
    return {json::parse(expanded[0].text), json::parse(expanded[1].text)};
}

// The look: the grounds' top is grass and the rest earth, the gaps' back walls take the sun's
// shadows; the bridge parts and the vehicles cast them, the sun reaches past the level's plane from the camera;
// the vehicles draw a body of paint, windows and a second colour over their unchanged colliders.
TEST(LevelDescription, TheSunsShadowsFallFromTheBridgeAndVehiclesOnTheGapsBackWalls)
{
    const Expanded e = ExpandSample();
    const json& objects = e.scene.at("objects");
    // The grounds' faces the camera sees stand before the bridge: the gaps' back walls behind it take
    // its shadow; the grounds cast none that would darken the walls beside it.
    const json& renderer = Find(objects, "Ground0/MeshRenderer")->at("fields");
    EXPECT_EQ(renderer.at("m_CastShadows"), 0);
    const json& walls = Find(objects, "Scenery/GapWalls/MeshRenderer")->at("fields");
    EXPECT_EQ(walls.at("m_ReceiveShadows"), true);
    EXPECT_EQ(walls.at("m_CastShadows"), 0);
    std::vector<std::string> materials;
    for (const json& material : renderer.at("m_Materials"))
        materials.push_back(material.at("name"));
    EXPECT_EQ(materials, (std::vector<std::string>{"GroundSideMaterial", "GroundTopMaterial", "GroundSideMaterial",
                                                   "GroundSideMaterial", "GroundSideMaterial", "GroundSideMaterial"}));
    // The grounds' bodies keep their heights (20 unless given); below them their rock is drawn on,
    // without a collider, from each body's bottom down.
    EXPECT_EQ(Find(objects, "Ground0/LevelGroundBuilder")->at("fields").at("height"), 20.0);
    EXPECT_EQ(Find(objects, "Ground1/LevelGroundBuilder")->at("fields").at("height"), 30.0);
    const json& skirtParts = Find(objects, "Scenery/GroundSkirts")->at("fields").at("m_Component");
    EXPECT_EQ(skirtParts.size(), 3u) << skirtParts;
    double skirtTop = -1e9;
    for (const json& vertex : Find(e.shared.at("objects"), "GroundSkirts")->at("geometry").at("vertices"))
        if (vertex[0].get<double>() >= 0)
            skirtTop = std::max(skirtTop, vertex[1].get<double>());
    EXPECT_EQ(skirtTop, -20.0);

    EXPECT_NE(Find(objects, "Directional Light/Light")->at("fields").at("m_Shadows").at("m_Type"), 0);
    const json* reach = Find(objects, "Directional Light/SunShadowDistance");
    ASSERT_NE(reach, nullptr);
    // The camera stands 50 before the level's plane.
    EXPECT_EQ(reach->at("fields").at("distance"), 80.0);
    EXPECT_NE(Find(objects, "Directional Light")->at("fields").at("m_Component").dump().find(
                  "Directional Light/SunShadowDistance"),
              std::string::npos);
    for (const char* caster : {"Prefabs/BasicLink/MeshRenderer", "Prefabs/BasicDeck/MeshRenderer",
                               "Prefabs/ReinforcedLink/MeshRenderer", "Prefabs/ReinforcedDeck/MeshRenderer",
                               "Prefabs/CableLink/MeshRenderer", "Car/Body/MeshRenderer", "Car/FrontWheel/MeshRenderer",
                               "Truck/Body/MeshRenderer", "Truck/RearWheel/MeshRenderer"})
        EXPECT_EQ(Find(objects, caster)->at("fields").at("m_CastShadows"), 1) << caster;

    // Each body: three materials over three sub-meshes with triangles; the collider is the box.
    const json& assets = e.shared.at("objects");
    for (const auto& [vehicle, size] : {std::pair<const char*, json>{"Car", {{"x", 2.4}, {"y", 0.6}, {"z", 1}}},
                                        {"Truck", {{"x", 3.4}, {"y", 0.9}, {"z", 1}}}})
    {
        SCOPED_TRACE(vehicle);
        const std::string body = std::string(vehicle) + "/Body";
        const json& drawn = Find(objects, body + "/MeshRenderer")->at("fields").at("m_Materials");
        ASSERT_EQ(drawn.size(), 3u);
        const json& mesh = Find(objects, body + "/MeshFilter")->at("fields").at("m_Mesh");
        const json* geometry = Find(assets, mesh.at("name"));
        ASSERT_NE(geometry, nullptr);
        const json& subMeshes = geometry->at("geometry").at("subMeshes");
        ASSERT_EQ(subMeshes.size(), 3u);
        for (const json& triangles : subMeshes)
            EXPECT_FALSE(triangles.empty());
        for (const json& material : drawn)
            EXPECT_NE(Find(assets, material.at("name")), nullptr) << material;
        const json& collider = Find(objects, body + "/BoxCollider")->at("fields").at("m_Size");
        for (const char* axis : {"x", "y", "z"})
            EXPECT_NEAR(collider.at(axis).get<double>(), size.at(axis).get<double>(), 1e-9) << axis;
    }
}

// What covers most of the frame costs it little: the sky, hills and clouds are one mesh drawn once,
// unlit in its vertices' colours, after the level's opaque objects; the sky's gradient runs from
// the hazy horizon at its bottom to the camera's clear colour at its top, past the top of the
// frame, which the clear colour continues above it, and the hills shade. The grounds' bodies and
// grass edges, in no shadow, take their light at the vertices; the back walls, which take the
// bridge's shadow, keep the shader that receives it.
TEST(LevelDescription, TheFarSceneryIsOneUnlitDrawAndTheGroundsAreLitAtTheirVertices)
{
    const Expanded e = ExpandSample();
    const json& objects = e.scene.at("objects");
    const json& assets = e.shared.at("objects");
    const auto shaderOf = [&](const std::string& material) {
        const json* found = Find(assets, material);
        return found == nullptr ? json() : found->at("fields").at("m_Shader").at("name");
    };

    std::vector<std::string> farDrawn;
    for (const json& object : objects)
    {
        const std::string name = object.at("name");
        if (object.at("class") != "MeshRenderer" || name.rfind("Scenery/", 0) != 0)
            continue;
        for (const json& material : object.at("fields").at("m_Materials"))
            if (shaderOf(material.at("name")) == "Unlit-VertexColor")
                farDrawn.push_back(name);
    }
    ASSERT_EQ(farDrawn, std::vector<std::string>{"Scenery/Far/MeshRenderer"});
    const json& material = Find(assets, "FarSceneryMaterial")->at("fields");
    EXPECT_GT(material.at("m_CustomRenderQueue"), 2000);
    EXPECT_LT(material.at("m_CustomRenderQueue"), 2500);
    EXPECT_EQ(Find(objects, "Scenery/Far/MeshRenderer")->at("fields").at("m_ReceiveShadows"), false);

    const json& geometry = Find(assets, "FarScenery")->at("geometry");
    const json& vertices = geometry.at("vertices");
    const json& colours = geometry.at("colors");
    ASSERT_EQ(colours.size(), vertices.size());
    ASSERT_EQ(geometry.at("subMeshes").size(), 1u);
    // The sky stands farthest; its lowest and highest rows.
    double skyZ = -1e9;
    for (const json& v : vertices)
        skyZ = std::max(skyZ, v[2].get<double>());
    double bottom = 1e9, top = -1e9;
    json bottomColour, topColour;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        if (vertices[i][2].get<double>() != skyZ)
            continue;
        const double y = vertices[i][1].get<double>();
        if (y < bottom)
            bottom = y, bottomColour = colours[i];
        if (y > top)
            top = y, topColour = colours[i];
    }
    // The band reaches past the top of every frame: one from 100 before the level's plane shows
    // some 300 above the camera (at 2) at the sky's distance.
    EXPECT_GT(top - 2.0, 1000.0);
    const json clear = Find(objects, "Main Camera/Camera")->at("fields").at("m_BackGroundColor");
    const double horizon[3] = {0.80, 0.89, 0.98};
    const char* channels[3] = {"r", "g", "b"};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(topColour[c].get<double>(), clear.at(channels[c]).get<double>(), 1e-9) << c;
        EXPECT_NEAR(bottomColour[c].get<double>(), horizon[c], 1e-9) << c;
    }

    // Each of the three ranges of hills shades: many colours, none the range's alone.
    std::map<double, std::set<std::string>> rangeColours;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const double z = vertices[i][2].get<double>();
        if (z >= 250.0 && z <= 350.0)
            rangeColours[z].insert(colours[i].dump());
    }
    ASSERT_EQ(rangeColours.size(), 3u);
    for (const auto& [z, distinct] : rangeColours)
        EXPECT_GT(distinct.size(), 50u) << "the range at " << z;

    for (const auto& [name, shader] : {std::pair<const char*, const char*>{"GroundSideMaterial", "Standard-Flat"},
                                       {"GroundTopMaterial", "Standard-Flat"},
                                       {"GapWallMaterial", "Standard"},
                                       {"GrassMaterial", "Standard-Flat"}})
        EXPECT_EQ(shaderOf(name), shader) << name;
    // Only the back walls behind the level's plane can be in the shade of what stands on it.
    EXPECT_EQ(Find(objects, "Scenery/GroundEdges/MeshRenderer")->at("fields").at("m_ReceiveShadows"), false);
}

// The back wall of each gap between two grounds, by the grounds' order along the level whatever
// their order in the description: from the nearer ground's end to the farther one's start, its top
// below the lower of the two, in the grounds' far plane; grounds that meet leave no gap.
TEST(LevelDescription, EachGapBetweenTheGroundsHasABackWall)
{
    struct Case
    {
        const char* what;
        const char* grounds;
        // World x from, x to, top, of each wall.
        std::vector<std::array<double, 3>> walls;
    };
    const Case cases[] = {
        {"one gap, the far bank higher", R"([{"points": [[-10, 0], [0, 0]]}, {"points": [[6, 1], [12, 1]]}])",
         {{0, -12, -1}}},
        {"a pillar listed last", R"([{"points": [[-10, 0], [0, 0]]}, {"points": [[8, 0], [12, 0]]},
                                      {"points": [[3, -3], [4, -3]], "height": 30}])",
         {{0, -6, -7}, {-8, -16, -7}}},
        {"grounds that meet", R"([{"points": [[-10, 0], [0, 0]]}, {"points": [[0, 0], [12, 1]]}])", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Expanded e = ExpandSample(c.grounds);
        const json* walls = Find(e.shared.at("objects"), "GapWalls");
        ASSERT_NE(walls, nullptr);
        const json& vertices = walls->at("geometry").at("vertices");
        ASSERT_EQ(vertices.size(), 4 * c.walls.size());
        for (size_t w = 0; w < c.walls.size(); ++w)
        {
            double minX = 1e9, maxX = -1e9, top = -1e9;
            for (size_t v = 4 * w; v < 4 * w + 4; ++v)
            {
                minX = std::min(minX, vertices[v][0].get<double>());
                maxX = std::max(maxX, vertices[v][0].get<double>());
                top = std::max(top, vertices[v][1].get<double>());
                EXPECT_EQ(vertices[v][2], 5.0);
            }
            EXPECT_EQ(maxX, c.walls[w][0]) << w;
            EXPECT_EQ(minX, c.walls[w][1]) << w;
            EXPECT_EQ(top, c.walls[w][2]) << w;
        }
    }
}

// The land past the level's two outer ends, whatever the grounds' order in the description and
// wherever a pillar stands: from the highest world x outwards and from the lowest, each a bank 2
// below the end's height whose face stands in the grounds' far plane and reaches 800 out, drawn
// without a collider so that a road's end stays an edge; its top and face edge are grass.
TEST(LevelDescription, TheLandGoesOnPastTheLevelsOuterEndsDrawnOnly)
{
    struct Case
    {
        const char* what;
        const char* grounds;
        // World x and height of the end at high world x (grid start) and at low world x (road's end).
        std::array<double, 2> start, roadEnd;
    };
    const Case cases[] = {
        {"the sample", nullptr, {20, 0}, {-40, 4}},
        {"listed road's end first, a pillar last", R"([{"points": [[8, -1], [14, -1]]},
                                                      {"points": [[-10, 1], [0, 1]]},
                                                      {"points": [[3, -3], [4, -3]], "height": 30}])",
         {20, 2}, {-28, -2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Expanded e = ExpandSample(c.grounds);
        const json& objects = e.scene.at("objects");
        const json* banks = Find(e.shared.at("objects"), "OuterBanks");
        ASSERT_NE(banks, nullptr);
        const json& geometry = banks->at("geometry");
        const json& vertices = geometry.at("vertices");
        ASSERT_EQ(geometry.at("subMeshes").size(), 2u);
        // The earth faces: sub-mesh 0, facing the camera from the grounds' far plane.
        std::vector<std::array<double, 3>> faces; // near x, far x, top of each face's quad
        for (size_t v = 0; v + 3 < vertices.size() && faces.size() < 2; v += 4)
        {
            if (vertices[v][2].get<double>() != 5.0 || vertices[v + 2][2].get<double>() != 5.0)
                continue;
            double minX = 1e9, maxX = -1e9, top = -1e9, bottom = 1e9;
            for (size_t k = v; k < v + 4; ++k)
            {
                minX = std::min(minX, vertices[k][0].get<double>());
                maxX = std::max(maxX, vertices[k][0].get<double>());
                top = std::max(top, vertices[k][1].get<double>());
                bottom = std::min(bottom, vertices[k][1].get<double>());
            }
            EXPECT_LE(bottom, top - 90.0) << "down as deep as the grounds' rock";
            faces.push_back({minX, maxX, top});
        }
        ASSERT_EQ(faces.size(), 2u);
        // Outwards from the start's end, inwards to the road's end from 800 beyond it.
        const std::array<double, 3> expected[] = {{c.start[0], c.start[0] + 800.0, c.start[1] - 2.0},
                                                  {c.roadEnd[0] - 800.0, c.roadEnd[0], c.roadEnd[1] - 2.0}};
        for (const auto& face : expected)
            EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end())
                << face[0] << " to " << face[1] << ", top " << face[2];

        const json* object = Find(objects, "Scenery/OuterBanks");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->at("fields").at("m_Component").size(), 3u) << "a transform, a filter and a renderer";
        std::vector<std::string> materials;
        for (const json& material : Find(objects, "Scenery/OuterBanks/MeshRenderer")->at("fields").at("m_Materials"))
            materials.push_back(material.at("name"));
        EXPECT_EQ(materials, (std::vector<std::string>{"OuterBankMaterial", "GrassMaterial"}));
    }
}

// Each bad description is refused with the file, the field and what is wrong; nothing is expanded.
TEST(LevelDescription, BadDescriptionsAreRefusedNamingTheField)
{
    struct Case
    {
        const char* what;
        const char* replace;
        const char* with;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "{", "[", "Bad.level.json: "},
        {"no grounds", "\"grounds\"", "\"ground\"", "Bad.level.json: \"grounds\" is missing"},
        {"a point of one number", "[-10, 0]", "[-10]", "grounds[0].points[0]: a point [x, y] is expected"},
        {"points running back", "[12, 1], [20, 2]", "[20, 1], [12, 2]",
         "grounds[1].points: the points must run towards high grid x"},
        {"an unknown anchor kind", "\"kind\": \"deck\"", "\"kind\": \"tower\"",
         "anchors[3].kind: unknown anchor kind \"tower\""},
        {"a zone upside down", "\"max\": [18, 5]", "\"max\": [18, 0]",
         "goalZone: \"max\" must lie above and beyond \"min\""},
        {"no data index", "\"dataIndex\": 42", "\"dataIndex\": 0",
         "dataIndex: a scene index from 1 to 9999 is expected"},
        {"four stars", "[[3, 1]]", "[[3, 1], [4, 1], [5, 1], [6, 1]]",
         "stars: a list of at most three points is expected"},
        {"an unknown material", "\"cable\"", "\"steel\"",
         "presetBridge[1].material: \"basic\", \"reinforced\" or \"cable\" is expected"},
        {"a camera region upside down", "\"top\": 10", "\"top\": -8",
         "camera.top: the region's top must lie above its bottom"},
        {"water not a flag", "\"water\": true", "\"water\": 1", "failZone.water: true or false is expected"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string text = kDescription;
        const size_t at = text.find(c.replace);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.replace).size(), c.with);
        std::vector<ContentSource> expanded;
        std::string error;
        EXPECT_FALSE(ExpandLevelDescription({"Bad.level.json", "Bad.level", text}, expanded, error));
        EXPECT_TRUE(Contains(error, c.message)) << error;
        EXPECT_TRUE(expanded.empty());
    }
}

// The tutorial's bridge events: one row a event on an object below the level root, each with its
// bridge as a text asset of the shared assets that the game's bridge reader reads back; the whole
// builds with the game's scripts. Bad rows are refused naming the field.
TEST(LevelDescription, TutorialBridgeEventsBecomeRowsWithTheirBridgesAsTextAssets)
{
    const std::string events = R"(,
    "tutorialBridgeEvents": [
        {"event": "DeckBuilt", "bridge": [{"from": [0, 0], "to": [3, 0.5], "role": "deck", "material": "basic"}]},
        {"event": "BothBuilt", "bridge": [{"from": [0, 0], "to": [3, 0.5], "role": "deck", "material": "basic"},
                                          {"from": [0, -2], "to": [3, 0.5], "role": "support", "material": "basic"}]}]
})";
    std::string text = kDescription;
    text.replace(text.rfind('}'), 1, events);
    std::vector<ContentSource> expanded;
    std::string error;
    ASSERT_TRUE(ExpandLevelDescription({"Levels/Sample.level.json", "Sample.level", text}, expanded, error)) << error;
    const json scene = json::parse(expanded[0].text);
    const json shared = json::parse(expanded[1].text);
    const json* component = Find(scene.at("objects"), "TutorialBridgeEvents/Events");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(Find(scene.at("objects"), "TutorialBridgeEvents/Transform")->at("fields").at("m_Father"), "Level/Transform");
    const json& rows = component->at("fields").at("bridgeEvents");
    ASSERT_EQ(rows.size(), 2u);
    const int parts[] = {1, 2};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("levelId"), "Sample");
        EXPECT_EQ(rows[i].at("eventName"), i == 0 ? "DeckBuilt" : "BothBuilt");
        const json& asset = rows[i].at("bridgeAsset");
        EXPECT_EQ(asset.at("file"), "sharedassets42.assets");
        const json* textAsset = Find(shared.at("objects"), asset.at("name").get<std::string>());
        ASSERT_NE(textAsset, nullptr);
        EXPECT_EQ(textAsset->at("class"), "TextAsset");
        const std::vector<uint8_t> bytes = textAsset->at("bytes").get<std::vector<uint8_t>>();
        SR::Ref<Game::ModelBytesHelper::ByteArray> array = Game::ModelBytesHelper::ByteArray::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), array->Data());
        SR::Ref<Game::Persistence::BridgeRecord> bridge;
        ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(array, bridge));
        EXPECT_EQ(bridge->parts->Count(), parts[i]);
    }

    const std::string resources = std::string(MIREL_CONTENT_DIR) + "/mirel default resources.json";
    std::ifstream in(resources, std::ios::binary);
    expanded.push_back({resources, "mirel default resources", std::string(std::istreambuf_iterator<char>(in), {})});
    expanded.push_back({"SoundTable.objects.json", "SoundTable.objects", R"({"objects": []})"});
    expanded.push_back({"LevelScreens.objects.json", "LevelScreens.objects", R"({"objects": []})"});
    expanded.push_back({"AudioPlayLog.objects.json", "AudioPlayLog.objects", R"({"objects": []})"});
    const std::string water = std::string(MIREL_CONTENT_DIR) + "/sharedassets21.assets.json";
    std::ifstream waterIn(water, std::ios::binary);
    expanded.push_back({water, "sharedassets21.assets", std::string(std::istreambuf_iterator<char>(waterIn), {})});
    // The sound assets the replay's audio library takes its engine clip from.
    const std::string sounds = std::string(MIREL_CONTENT_DIR) + "/sharedassets5.assets.json";
    std::ifstream soundsIn(sounds, std::ios::binary);
    expanded.push_back({sounds, "sharedassets5.assets", std::string(std::istreambuf_iterator<char>(soundsIn), {})});
    BuiltContent built;
    LogCapture quiet;
    EXPECT_TRUE(BuildContent(expanded, built, error)) << error;

    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "tutorialBridgeEvents: a list of events is expected"},
        {R"([{"bridge": []}])", "tutorialBridgeEvents[0]: \"event\" is missing"},
        {R"([{"event": "", "bridge": []}])", "tutorialBridgeEvents[0].event: an event name is expected"},
        {R"([{"event": "E", "bridge": []}])", "tutorialBridgeEvents[0].bridge: a list of parts is expected"},
    };
    for (const auto& [list, message] : bad)
    {
        SCOPED_TRACE(list);
        std::string badText = kDescription;
        badText.replace(badText.rfind('}'), 1, std::string(",\n\"tutorialBridgeEvents\": ") + list + "}");
        std::vector<ContentSource> none;
        EXPECT_FALSE(ExpandLevelDescription({"Bad.level.json", "Bad.level", badText}, none, error));
        EXPECT_TRUE(Contains(error, message)) << error;
        EXPECT_TRUE(none.empty());
    }
}

// The surroundings: a braking zone on the zone layer (which meets vehicles alone) with its curve of
// straight segments and its mud, and crates that are templates of the level's one respawner, all
// under the level's root; a level without them holds none of their objects. Bad ones are refused
// naming the field.
TEST(LevelDescription, BrakingZonesAndCratesStandUnderTheLevelRoot)
{
    const auto expand = [](const json& extra, std::string& error) {
        json d = json::parse(kDescription);
        d.update(extra);
        std::vector<ContentSource> expanded;
        const bool ok = ExpandLevelDescription({"Levels/Sample.level.json", "Sample.level", d.dump()}, expanded, error);
        return ok ? json::parse(expanded[0].text) : json();
    };
    std::string error;
    const json scene = expand(json::parse(R"({
        "brakingZones": [{"min": [14, 1], "max": [17, 3], "curve": [[1, 1], [8, 5], [10, 5]], "factor": 2}],
        "crates": [{"at": [15, 1.26]}, {"at": [16, 1.5], "size": 1, "mass": 3}]})"),
                              error);
    ASSERT_TRUE(scene.is_object()) << error;
    const json& objects = scene.at("objects");
    const json* zone = Find(objects, "Level/BrakingZone0");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->at("fields").at("m_Layer"), 19);
    EXPECT_EQ(Position(objects, "Level/BrakingZone0/Transform"), json({{"x", -31.0}, {"y", 4.0}, {"z", 0.0}}));
    const json& box = Find(objects, "Level/BrakingZone0/BoxCollider")->at("fields");
    EXPECT_EQ(box.at("m_IsTrigger"), true);
    EXPECT_EQ(box.at("m_Size"), json({{"x", 6.0}, {"y", 4.0}, {"z", 10}}));
    const json& braking = Find(objects, "Level/BrakingZone0/BrakingZone")->at("fields");
    EXPECT_EQ(braking.at("factor"), 2.0);
    // Each key's slopes those of the segments beside it, flat beyond the ends.
    const json& keys = braking.at("curve").at("m_Curve");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], json({{"time", 1.0}, {"value", 1.0}, {"inSlope", 0.0}, {"outSlope", 4.0 / 7.0}}));
    EXPECT_EQ(keys[1].at("inSlope"), 4.0 / 7.0);
    EXPECT_EQ(keys[1].at("outSlope"), 0.0);
    EXPECT_EQ(keys[2].at("outSlope"), 0.0);
    // The mud lies along the zone's floor, the road at grid y 1.
    const json mud = Position(objects, "Level/BrakingZone0/Mud/Transform");
    EXPECT_NEAR(mud.at("y").get<double>() + 4.0, 2.0, 0.05);
    EXPECT_NE(Find(objects, "BrakingZoneScript"), nullptr);

    // The crates: a rigid body in the level's plane, a collider, the respawned marker; defaults and
    // given sizes and masses.
    const json& crate = Find(objects, "Level/Crate0")->at("fields");
    EXPECT_EQ(crate.value("m_Layer", 0), 0);
    EXPECT_EQ(Position(objects, "Level/Crate0/Transform"), json({{"x", -30.0}, {"y", 2.52}, {"z", 0.0}}));
    EXPECT_EQ(Find(objects, "Level/Crate0/Transform")->at("fields").at("m_LocalScale").at("y"), 1.0);
    EXPECT_EQ(Find(objects, "Level/Crate0/Rigidbody")->at("fields").at("m_Mass"), 0.4);
    EXPECT_EQ(Find(objects, "Level/Crate1/Rigidbody")->at("fields").at("m_Mass"), 3.0);
    EXPECT_EQ(Find(objects, "Level/Crate1/Transform")->at("fields").at("m_LocalScale").at("x"), 2.0);
    EXPECT_EQ(Find(objects, "Level/Crate1/RespawnableObject")->at("fields").at("m_Script"), "RespawnableObjectScript");
    EXPECT_NE(Find(objects, "Level/LevelObjects/LevelObjectRespawner"), nullptr);
    EXPECT_NE(Find(objects, "Level/LevelObjects/RespawnRoot"), nullptr);
    const json& children = Find(objects, "Level/Transform")->at("fields").at("m_Children");
    for (const char* child : {"Level/BrakingZone0/Transform", "Level/LevelObjects/Transform", "Level/Crate0/Transform",
                              "Level/Crate1/Transform"})
        EXPECT_NE(std::find(children.begin(), children.end(), child), children.end()) << child;
    for (const json& component : crate.at("m_Component"))
        EXPECT_NE(Find(objects, component.at("second").get<std::string>()), nullptr) << component;

    const json plain = expand(json::object(), error);
    ASSERT_TRUE(plain.is_object()) << error;
    EXPECT_EQ(Find(plain.at("objects"), "Level/LevelObjects"), nullptr);
    EXPECT_EQ(Find(plain.at("objects"), "BrakingZoneScript"), nullptr);

    struct Case
    {
        const char* extra;
        const char* message;
    };
    const Case cases[] = {
        {R"({"brakingZones": [{"min": [1, 1], "max": [2, 2], "curve": []}]})",
         "brakingZones[0].curve: a list of [mass, braking] keys is expected"},
        {R"({"brakingZones": [{"min": [1, 1], "max": [2, 2], "curve": [[3, 1], [3, 2]]}]})",
         "brakingZones[0].curve: the keys' masses must rise"},
        {R"({"brakingZones": [{"min": [1, 1], "max": [2, 2]}]})", "brakingZones[0]: \"curve\" is missing"},
        {R"({"brakingZones": [{"min": [2, 1], "max": [1, 2], "curve": [[1, 1]]}]})",
         "brakingZones[0]: \"max\" must lie above and beyond \"min\""},
        {R"({"brakingZones": {"min": [1, 1]}})", "brakingZones: a list of zones is expected"},
        {R"({"crates": [{"at": [1, 1], "size": 0}]})", "crates[0].size: a size above 0 is expected"},
        {R"({"crates": [{"at": [1, 1], "mass": -1}]})", "crates[0].mass: a mass above 0 is expected"},
        {R"({"crates": [{"size": 1}]})", "crates[0]: \"at\" is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extra);
        error.clear();
        EXPECT_TRUE(expand(json::parse(c.extra), error).is_null());
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}

TEST(LevelDescription, IsRecognisedByItsSuffix)
{
    EXPECT_TRUE(IsLevelDescriptionPath("Content/Levels/W1L1.level.json"));
    EXPECT_FALSE(IsLevelDescriptionPath("Content/level1.json"));
    EXPECT_FALSE(IsLevelDescriptionPath(".level.json"));
}
