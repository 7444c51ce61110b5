#pragma once

// What a described level shows around its bridge: the sky's gradient behind everything, far hills
// and clouds, the rock wall at the back of each gap between the grounds, the land past the level's
// two outer ends, the grass along the grounds' edges and the textures these and the grounds draw
// with; the sun's shadow distance; and the mesh maker the vehicles' bodies are built with. Main
// thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Mirel::ContentBuilder::Levels
{
struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// A vertex colour: red, green, blue and alpha from 0 to 1.
using Colour = std::array<double, 4>;

// A mesh put together face by face, each face flat-shaded into one of its sub-meshes.
class MeshMaker
{
public:
    explicit MeshMaker(int subMeshes) : m_SubMeshes(size_t(subMeshes)) {}

    // A convex planar polygon facing `normal` (wound to face it whichever way it is given); its
    // texture coordinates are its points' x and y unless given, one per point.
    void Polygon(int subMesh, const std::vector<Vec3>& points, const Vec3& normal,
                 const std::vector<std::pair<double, double>>& uv = {});
    // The same with a colour for each point. A mesh with any coloured face has colours on every
    // vertex: white where a face gave none.
    void ColouredPolygon(int subMesh, const std::vector<Vec3>& points, const Vec3& normal,
                         const std::vector<Colour>& colours);
    // A convex outline in x and y (any winding) extruded from z0 to z1: both ends and the sides.
    void Prism(int subMesh, const std::vector<std::pair<double, double>>& outline, double z0, double z1);
    // A box between two corners.
    void Box(int subMesh, const Vec3& min, const Vec3& max);

    json Build(const std::string& name) const;

private:
    json m_Vertices = json::array(), m_Normals = json::array(), m_Uv = json::array();
    // One per vertex once any face is coloured, else empty.
    json m_Colours = json::array();
    std::vector<json> m_SubMeshes;
};

// The grounds' path lies this far behind the level's plane; their bodies reach this deep towards
// the camera from it.
constexpr double kGroundPathZ = 5.0;
constexpr double kGroundDepth = 10.0;
// A ground's height below its path unless the description gives one. Below it the grounds' rock
// goes on, drawn only (GroundPaths' skirts), down past the bottom of the screen at every level's
// camera distance: the ground's collider stays as the levels' runs know it.
constexpr double kGroundHeight = 20.0;

// Texture materials of the level's look, by name, for the grounds and the vehicles.
constexpr const char* kGroundSideMaterial = "GroundSideMaterial";
constexpr const char* kGroundTopMaterial = "GroundTopMaterial";
constexpr const char* kGrassMaterial = "GrassMaterial";

// A ground's path of the description in world positions, as AddGrounds lays it (rising grid x),
// and its height.
struct GroundPath
{
    std::vector<Vec3> points;
    double height = kGroundHeight;
};
std::vector<GroundPath> GroundPaths(const json& d);

// The sky, the hills, the clouds, the gaps' back walls, the land past the outer ends and the
// grounds' grass edges as scene objects, and their meshes, textures and materials (the grounds'
// too) as shared assets. After the grounds and the camera were read.
void AddScenery(const json& d, const std::string& assets, json& objects, json& assetObjects);
} // namespace Mirel::ContentBuilder::Levels
