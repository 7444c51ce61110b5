#include "Tools/ContentBuilder/Levels/LevelBuildPlane.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
constexpr int kGridTileSize = 64;
// The grid is drawn over the anchors' span and this many grid units beyond it on either side, from
// the camera region's bottom to its top: where a bridge of the level is built. The plane's collider
// reaches further, so that a drag may still leave it.
constexpr double kGridMargin = 3.0;
// The markers lie in front of the links (which reach 0.5 towards the camera), so that a link's end
// never covers the point it is dragged from, and near enough to the plane that the perspective
// leaves them over their grid point.
constexpr double kMarkerZ = -0.6;
constexpr double kHintZ = -0.7;
constexpr int kDiscSegments = 16;
constexpr double kPi = 3.14159265358979323846;

// Distance in texels from texel centre `i` to the nearest multiple of `period` texels, the tile
// repeating.
double WrappedDistance(int i, double period)
{
    const double at = std::fmod(i + 0.5, period);
    return std::min(at, period - at);
}

// A rim disc and a centre disc just in front of it, both facing the camera, each its own sub-mesh.
json DiscMarkerMesh(const char* name, double rimRadius, double centreRadius, double z)
{
    json vertices = json::array(), normals = json::array(), uv = json::array(), subMeshes = json::array();
    const std::pair<double, double> discs[] = {{rimRadius, z}, {centreRadius, z - 0.02}};
    for (const auto& [radius, dz] : discs)
    {
        const int first = int(vertices.size());
        vertices.push_back({0.0, 0.0, dz});
        uv.push_back({0.5, 0.5});
        for (int k = 0; k < kDiscSegments; ++k)
        {
            const double a = 2.0 * kPi * k / kDiscSegments;
            vertices.push_back({radius * std::cos(a), radius * std::sin(a), dz});
            uv.push_back({0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)});
        }
        json triangles = json::array();
        for (int k = 0; k < kDiscSegments; ++k)
            for (int index : {first, first + 1 + (k + 1) % kDiscSegments, first + 1 + k})
                triangles.push_back(index);
        subMeshes.push_back(triangles);
    }
    json colours = json::array();
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        normals.push_back({0, 0, -1});
        colours.push_back({1, 1, 1, 1});
    }
    return {{"name", name},
            {"class", "Mesh"},
            {"fields", {{"m_Name", name}}},
            {"geometry",
             {{"vertices", vertices},
              {"normals", normals},
              {"uv", uv},
              {"colors", colours},
              {"subMeshes", subMeshes}}}};
}

// The plane's quad at z = 0 over the grid rectangle [min, max], its texture coordinates the grid
// point under each corner, white so that the texture shows as it is.
json GridQuadMesh(const GridPoint& min, const GridPoint& max)
{
    json vertices = json::array(), uv = json::array(), colours = json::array(), normals = json::array();
    for (const auto& [gx, gy] : {std::pair{min.x, min.y}, std::pair{min.x, max.y}, std::pair{max.x, max.y},
                                 std::pair{max.x, min.y}})
    {
        vertices.push_back({-2.0 * gx, 2.0 * gy, 0.0});
        uv.push_back({gx, gy});
        colours.push_back({1, 1, 1, 1});
        normals.push_back({0, 0, -1});
    }
    return {{"name", "GridQuad"},
            {"class", "Mesh"},
            {"fields", {{"m_Name", "GridQuad"}}},
            {"geometry",
             {{"vertices", vertices},
              {"normals", normals},
              {"uv", uv},
              {"colors", colours},
              {"subMeshes", {{0, 1, 2, 0, 2, 3}}}}}};
}

json GridTexture(const char* name, double step)
{
    const std::string pixels = HexBytes(GridTilePixels(kGridTileSize, step));
    return {{"name", name},
            {"class", "Texture2D"},
            {"fields", {{"m_Name", name}}},
            {"image", {{"pixels", {{"width", kGridTileSize}, {"height", kGridTileSize}, {"rgba", pixels}}}}}};
}

// Unlit and blended, without depth writes: the grid drawn over the scene behind the plane before
// the other blended surfaces (water, particles), the markers after all of them, so that the grid
// never covers a marker, and a marker's colour is its own under any light.
constexpr int kGridQueue = 2900;
constexpr int kMarkerQueue = 3100;

json UnlitMaterial(const char* name, json properties, int queue)
{
    json fields = {{"m_Name", name},
                   {"m_Shader", {{"file", "mirel default resources"}, {"name", "Sprites-Default.shader"}}},
                   {"m_CustomRenderQueue", queue},
                   {"m_SavedProperties", std::move(properties)}};
    return {{"name", name}, {"class", "Material"}, {"fields", fields}};
}

json MarkerMaterial(const char* name, double r, double g, double b)
{
    return UnlitMaterial(name, {{"m_Colors", {{"_Color", {{"r", r}, {"g", g}, {"b", b}, {"a", 1}}}}}}, kMarkerQueue);
}

json GridMaterial(const char* name, const char* texture)
{
    json properties = {{"m_TexEnvs",
                        {{"_MainTex",
                          {{"m_Texture", texture},
                           {"m_Scale", {{"x", 1}, {"y", 1}}},
                           {"m_Offset", {{"x", 0}, {"y", 0}}}}}}},
                       {"m_Colors", {{"_Color", {{"r", 1}, {"g", 1}, {"b", 1}, {"a", 1}}}}}};
    return UnlitMaterial(name, properties, kGridQueue);
}

// A build-only object that shows a mesh: a transform at `position` under `father`, a mesh filter
// and a renderer, off until the level first enters building (a replay started as its own scene
// never does), when the build-only switch turns it on.
void AddShown(json& objects, const std::string& name, const std::string& father, const json& position,
              const std::string& assets, const char* mesh, const json& materials)
{
    objects.push_back({{"name", name},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Component",
                          {Component(4, name + "/Transform"), Component(33, name + "/MeshFilter"),
                           Component(23, name + "/MeshRenderer")}},
                         {"m_IsActive", true},
                         {"m_Tag", kBuildOnlyTag},
                         {"m_Name", name.substr(name.rfind('/') + 1)}}}});
    objects.push_back({{"name", name + "/Transform"},
                       {"class", "Transform"},
                       {"fields", {{"m_GameObject", name}, {"m_LocalPosition", position}, {"m_Father", father}}}});
    objects.push_back({{"name", name + "/MeshFilter"},
                       {"class", "MeshFilter"},
                       {"fields", {{"m_GameObject", name}, {"m_Mesh", AssetRef(assets, mesh)}}}});
    objects.push_back({{"name", name + "/MeshRenderer"},
                       {"class", "MeshRenderer"},
                       {"fields",
                        {{"m_GameObject", name},
                         {"m_Enabled", false},
                         {"m_CastShadows", 0},
                         {"m_ReceiveShadows", false},
                         {"m_Materials", materials}}}});
}

const json* AnchorOfKind(const json& d, const char* kind)
{
    if (!d.contains("anchors") || !d.at("anchors").is_array())
        return nullptr;
    for (const json& anchor : d.at("anchors"))
        if (anchor.is_object() && anchor.contains("kind") && anchor.at("kind") == kind && anchor.contains("at"))
            return &anchor.at("at");
    return nullptr;
}
} // namespace

std::vector<uint8_t> GridTilePixels(int size, double step)
{
    const double pointPeriod = size * step;
    // A whole unit's point a little larger than a half unit's, so that the whole units read first.
    const double bigRadius = size * 0.09;
    const double smallRadius = size * 0.065;
    const double lineHalfWidth = 1.0;
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4, 255);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double ux = WrappedDistance(x, size), uy = WrappedDistance(y, size);
            const double px = WrappedDistance(x, pointPeriod), py = WrappedDistance(y, pointPeriod);
            const bool point = std::hypot(ux, uy) <= bigRadius || std::hypot(px, py) <= smallRadius;
            const bool line = ux <= lineHalfWidth || uy <= lineHalfWidth;
            pixels[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = point ? 230 : line ? 48 : 0;
        }
    }
    return pixels;
}

void AddBuildPlaneAssets(const json& d, json& assetObjects)
{
    // Read after the anchors and the camera were expanded, so their values are known to be good.
    GridPoint min{0.0, Number(Required(Required(d, "camera", ""), "bottom", "camera"), "camera.bottom")};
    GridPoint max{0.0, Number(Required(Required(d, "camera", ""), "top", "camera"), "camera.top")};
    const json& anchors = Required(d, "anchors", "");
    for (size_t i = 0; i < anchors.size(); ++i)
    {
        const double x = Point(Required(anchors[i], "at", ""), "anchors.at").x;
        min.x = i == 0 ? x : std::min(min.x, x);
        max.x = i == 0 ? x : std::max(max.x, x);
    }
    min.x -= kGridMargin;
    max.x += kGridMargin;
    assetObjects.push_back(GridTexture("GridHalfStep", 0.5));
    assetObjects.push_back(GridTexture("GridFullStep", 1.0));
    assetObjects.push_back(GridMaterial("GridHalfStepMaterial", "GridHalfStep"));
    assetObjects.push_back(GridMaterial("GridFullStepMaterial", "GridFullStep"));
    assetObjects.push_back(GridQuadMesh(min, max));
    assetObjects.push_back(DiscMarkerMesh("JointMarker", 0.6, 0.34, kMarkerZ));
    assetObjects.push_back(DiscMarkerMesh("AnchorMarker", 0.85, 0.45, kMarkerZ));
    assetObjects.push_back(DiscMarkerMesh("HintMarker", 0.5, 0.3, kHintZ - kMarkerZ));
    assetObjects.push_back(MarkerMaterial("MarkerRimMaterial", 0.1, 0.1, 0.12));
    assetObjects.push_back(MarkerMaterial("JointMarkerMaterial", 1.0, 1.0, 1.0));
    // A loose end in the red of a refused link's end ring.
    assetObjects.push_back(MarkerMaterial("LooseJointMarkerMaterial", 0.85, 0.15, 0.1));
    assetObjects.push_back(MarkerMaterial("AnchorMarkerMaterial", 1.0, 0.55, 0.1));
    assetObjects.push_back(MarkerMaterial("HintMarkerMaterial", 1.0, 0.85, 0.2));
}

void AddMarker(json& objects, const std::string& name, const std::string& father, const std::string& assets,
               const char* mesh, const char* rim, const char* centre)
{
    AddShown(objects, name, father, {{"x", 0}, {"y", 0}, {"z", 0}}, assets, mesh,
             {AssetRef(assets, rim), AssetRef(assets, centre)});
}

void AddBuildAids(const json& d, const std::string& assets, json& objects, json& levelChildren)
{
    // The template's switch finds the level's state machine from under the level's root.
    levelChildren.push_back("BuildAids/Transform");
    const json* start = AnchorOfKind(d, "start");
    const json* end = AnchorOfKind(d, "end");
    if (start == nullptr || end == nullptr)
        return;
    const GridPoint from = Point(*start, "anchors.at");
    const GridPoint endPoint = Point(*end, "anchors.at");
    // The second point arrives at the end anchor: it starts one cell before it.
    const GridPoint to{endPoint.x - 1.0, endPoint.y - 1.0};
    const std::string hint = "Level/GridHint";
    objects.push_back({{"name", hint},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Component", {Component(4, hint + "/Transform"), Component(114, hint + "/GridHintMarker")}},
                         {"m_IsActive", true},
                         {"m_Name", "GridHint"}}}});
    objects.push_back({{"name", hint + "/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", hint},
                         {"m_Father", "Level/Transform"},
                         {"m_Children", {hint + "/From/Transform", hint + "/To/Transform"}}}}});
    objects.push_back({{"name", hint + "/GridHintMarker"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", hint},
                         {"m_Script", "GridHintMarkerScript"},
                         {"target", hint + "/From/Transform"},
                         {"secondTarget", hint + "/To/Transform"}}}});
    const json materials = {AssetRef(assets, "MarkerRimMaterial"), AssetRef(assets, "HintMarkerMaterial")};
    AddShown(objects, hint + "/From", hint + "/Transform", World(from, kMarkerZ), assets, "HintMarker", materials);
    AddShown(objects, hint + "/To", hint + "/Transform", World(to, kMarkerZ), assets, "HintMarker", materials);
    levelChildren.push_back(hint + "/Transform");
}
} // namespace Mirel::ContentBuilder::Levels
