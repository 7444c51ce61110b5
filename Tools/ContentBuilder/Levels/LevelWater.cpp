#include "Tools/ContentBuilder/Levels/LevelWater.h"

#include "Tools/ContentBuilder/Levels/LevelEffects.h"

#include <cstdint>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
// The water's layer, which its reflection leaves out, and the zones' layer, whose triggers meet
// the vehicles.
constexpr int kWaterLayer = 4;
constexpr int kZoneLayer = 19;
// What the water mirrors: the sky, the vehicles, the bridge and the level's objects, but not the
// screens (UI, 5) nor the banks (9): seen from the side their mirror image lies behind the banks
// themselves, and drawing them again would cost most of the reflection's time.
constexpr uint32_t kReflectedLayers = ~((1u << 5) | (1u << 9));
// World units the surface reaches beyond the zone on each side, under the banks, and from in front
// of the level's plane back towards the horizon.
constexpr double kSideMargin = 0.0;
constexpr double kFront = -5.0;
constexpr double kBack = 40.0;
// The water's shader, kept once beside the water's own scene.
constexpr const char* kShaderAssets = "sharedassets21.assets";
// The level camera's sky, which the reflection clears to.
const json kSky = {{"r", 0.5}, {"g", 0.7}, {"b", 0.9}, {"a", 1}};

// A unit surface whose origin is its middle: the top from x, z -0.5 to 0.5 at y 0, and the front
// face at z -0.5 down to y -1 (the water's side the camera looks at).
json WaterVolumeMesh()
{
    return {{"name", "WaterVolume"},
            {"class", "Mesh"},
            {"fields", {{"m_Name", "WaterVolume"}}},
            {"geometry",
             {{"vertices",
               {{-0.5, 0, -0.5}, {-0.5, 0, 0.5}, {0.5, 0, 0.5}, {0.5, 0, -0.5},
                {-0.5, -1, -0.5}, {-0.5, 0, -0.5}, {0.5, 0, -0.5}, {0.5, -1, -0.5}}},
              {"normals", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
              {"uv", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}},
              {"subMeshes", {{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}}}}}};
}

json Script(const std::string& object, const char* script, json fields)
{
    fields["m_GameObject"] = object;
    fields["m_Script"] = std::string(script) + "Script";
    return {{"name", object + "/" + script}, {"class", "MonoBehaviour"}, {"fields", fields}};
}

// The water's mesh and material.
void AddWaterAssets(json& assetObjects)
{
    assetObjects.push_back(WaterVolumeMesh());
    assetObjects.push_back(
        {{"name", "WaterMaterial"},
         {"class", "Material"},
         {"fields",
          {{"m_Name", "WaterMaterial"},
           {"m_Shader", AssetRef(kShaderAssets, "WaterShader")},
           {"m_SavedProperties",
            {{"m_Colors",
              {{"_BaseColor", {{"r", 0.08}, {"g", 0.3}, {"b", 0.55}, {"a", 0.92}}},
               {"_WorldLightDir", {{"r", 0.3}, {"g", -0.6}, {"b", 0.75}, {"a", 0}}},
               {"_WaveParams", {{"r", 0.05}, {"g", 1.5}, {"b", 1}, {"a", 0}}}}},
             {"m_Floats", {{"_Reflectivity", 0.55}, {"_Specular", 0.5}, {"_EdgeFade", 2}}}}}}}});
}

void AddExternal(json& file)
{
    json& externals = file["externals"];
    for (const json& name : externals)
        if (name == kShaderAssets)
            return;
    externals.push_back(kShaderAssets);
}
} // namespace

void AddWater(json& scene, json& shared, json& levelChildren, const GridPoint& min, const GridPoint& max,
              const std::string& assets)
{
    AddExternal(scene);
    AddExternal(shared);
    AddWaterAssets(shared["objects"]);
    json& objects = scene["objects"];
    for (const char* script : {"WaterBase", "WaterMirrorCamera", "WaterTile", "WaterSpecularLight"})
        objects.push_back({{"name", std::string(script) + "Script"},
                           {"class", "MonoScript"},
                           {"fields", {{"m_ClassName", script}, {"m_Namespace", "Game"}, {"m_AssemblyName", "MirelGame.dll"}}}});

    const json surface = World({(min.x + max.x) / 2, max.y}, (kFront + kBack) / 2);
    const double width = 2 * (max.x - min.x) + 2 * kSideMargin;
    const double depth = 2 * (max.y - min.y);
    objects.push_back({{"name", "Water"},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", "Water"},
                         {"m_Component",
                          {Component(4, "Water/Transform"), Component(33, "Water/MeshFilter"),
                           Component(23, "Water/MeshRenderer"), Component(114, "Water/WaterBase"),
                           Component(114, "Water/WaterMirrorCamera"), Component(114, "Water/WaterTile"),
                           Component(114, "Water/WaterSpecularLight")}},
                         {"m_IsActive", true},
                         {"m_Layer", kWaterLayer}}}});
    objects.push_back({{"name", "Water/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", "Water"},
                         {"m_LocalPosition", surface},
                         {"m_LocalScale", {{"x", width}, {"y", depth}, {"z", kBack - kFront}}}}}});
    objects.push_back({{"name", "Water/MeshFilter"},
                       {"class", "MeshFilter"},
                       {"fields", {{"m_GameObject", "Water"}, {"m_Mesh", AssetRef(assets, "WaterVolume")}}}});
    objects.push_back({{"name", "Water/MeshRenderer"},
                       {"class", "MeshRenderer"},
                       {"fields",
                        {{"m_GameObject", "Water"},
                         {"m_CastShadows", 0},
                         {"m_ReceiveShadows", false},
                         {"m_Materials", {AssetRef(assets, "WaterMaterial")}}}}});
    // No edge blending: the level's camera draws no depth texture for anything else, and the
    // water meets the banks behind the level's plane where nobody sees the seam.
    objects.push_back(Script("Water", "WaterBase",
                             {{"sharedMaterial", AssetRef(assets, "WaterMaterial")},
                              {"waterQuality", 2},
                              {"edgeBlend", false}}));
    objects.push_back(Script("Water", "WaterMirrorCamera",
                             {{"reflectionMask", {{"m_Bits", kReflectedLayers}}},
                              {"reflectSkybox", false},
                              {"clearColor", kSky},
                              {"reflectionSampler", "_ReflectionTex"},
                              {"clipPlaneOffset", 0.07}}));
    objects.push_back(Script("Water", "WaterTile", json::object()));
    objects.push_back(Script("Water", "WaterSpecularLight", {{"specularLight", "Directional Light/Transform"}}));

    // The splash: a trigger over the fail zone, its top at the surface, under the level's root,
    // whose sound trigger it plays through.
    const std::string splash = "Level/WaterSplashZone";
    objects.push_back({{"name", splash},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", "WaterSplashZone"},
                         {"m_Component",
                          {Component(4, splash + "/Transform"), Component(65, splash + "/BoxCollider"),
                           Component(114, splash + "/WaterSplash")}},
                         {"m_IsActive", true},
                         {"m_Layer", kZoneLayer}}}});
    objects.push_back({{"name", splash + "/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", splash},
                         {"m_LocalPosition", World({(min.x + max.x) / 2, (min.y + max.y) / 2})},
                         {"m_Father", "Level/Transform"}}}});
    levelChildren.push_back(splash + "/Transform");
    objects.push_back({{"name", splash + "/BoxCollider"},
                       {"class", "BoxCollider"},
                       {"fields",
                        {{"m_GameObject", splash},
                         {"m_Size", {{"x", 2 * (max.x - min.x)}, {"y", depth}, {"z", 10}}},
                         {"m_IsTrigger", true}}}});
    objects.push_back(Script(splash, "WaterSplash",
                             {{"m_SplashPrefab", kSplashPrefab}, {"m_SurfaceHeight", 2 * max.y}}));
}

} // namespace Mirel::ContentBuilder::Levels
