#include "Tools/ContentBuilder/Levels/LevelScenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The distances behind the level's plane of what stands far off, in world units: beyond the
// grounds (which reach z = 5) and inside the camera's far plane from its farthest distance.
constexpr double kSkyZ = 420.0;
// The sky band's bottom (the far hills' lowest line) and top above the camera, and the sky's colour
// at the horizon and overhead: the camera's clear colour (LevelSceneTemplate), which the band's top
// row has. The band reaches far above the top of the frame at every camera distance, so that the
// whole sky a frame shows shades from the horizon up; its colour comes within a shade of the clear
// colour only where no level's frame reaches.
constexpr double kSkyBottom = 0.0;
constexpr double kSkyTop = 1400.0;
// The height over which the sky's colour goes most of its way (all but 1/e) from the horizon's to
// the colour overhead: quickly above the horizon, ever more slowly up to the frame's top.
constexpr double kSkyFalloff = 180.0;
// The sky band's lowest strip: straight blends of its colour over a strip this high, widening with
// the height as its colour turns more slowly, stay within half a shade of it.
constexpr double kSkyStrip = 30.0;
constexpr double kHorizon[3] = {0.80, 0.89, 0.98};
constexpr double kZenith[3] = {0.28, 0.52, 0.88};
constexpr double kCloudZ = 380.0;
constexpr double kFarHillZ = 340.0;
constexpr double kMiddleHillZ = 300.0;
constexpr double kNearHillZ = 260.0;
// How far below the camera the near hills reach: past the lowest line a camera zoomed in close
// sees over a gap's back wall.
constexpr double kNearHillDepth = 320.0;
// Half the width the far things span about the camera: the drive camera follows the vehicles some
// hundred units along the level.
constexpr double kFarHalfWidth = 1600.0;
// How far the shadow distance reaches beyond the camera's distance to the level's plane: past the
// gaps' back walls and the grounds' far ends.
constexpr double kShadowReach = 30.0;
// The grass band down the grounds' camera-side face, and how far in front of it it is drawn.
constexpr double kGrassDepth = 1.1;
constexpr double kGrassLift = 0.04;
// How far below the lower bank the gap's back wall starts, and how deep it reaches.
constexpr double kWallDrop = 1.0;
constexpr double kWallDepth = 90.0;
// Past the level's two outer ends the land goes on to beyond the frame's edges at every camera
// distance, drawn only: a bank behind the level's plane (as the gaps' back walls stand) and this
// much lower than the ground's end, so that the road's end stays an edge a vehicle can be seen to
// fall from.
constexpr double kOuterBankReach = 800.0;
constexpr double kOuterBankDrop = 2.0;
// How far the grounds' rock is drawn on below their bodies.
constexpr double kSkirtDepth = 70.0;
// The far things (the sky, hills, clouds) are drawn unlit in their vertices' colours, the hills'
// and clouds' with the sun's warm cast, the sky's as they are.
constexpr double kSunCast[3] = {1.0, 1.0 / 1.031, 1.0 / 1.023};

// The render queue of the far things: after the level's opaque geometry (2000), before the
// transparent queues (above 2500).
constexpr int kFarQueue = 2450;

using Texel = std::array<double, 4>;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A noise value in [-1, 1] for a texel.
double Noise(int x, int y, uint32_t seed)
{
    return double(Hash(uint32_t(x), uint32_t(y), seed) & 0xffff) / 32767.5 - 1.0;
}

// A 2D texture whose texels the function gives (x, y from the bottom left, channels 0 to 1).
json GeneratedTexture(const char* name, int width, int height, bool clamp, bool mipmaps,
                      const std::function<Texel(int, int)>& texel)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (double channel : texel(x, y))
                bytes.push_back(uint8_t(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0)));
    const std::string rgba = HexBytes(bytes);
    return {{"name", name},
            {"class", "Texture2D"},
            {"fields", {{"m_Name", name}, {"m_TextureSettings", {{"m_FilterMode", 1}, {"m_WrapMode", clamp ? 1 : 0}}}}},
            {"image", {{"pixels", {{"width", width}, {"height", height}, {"rgba", rgba}}}, {"mipmaps", mipmaps}}}};
}

// A Standard material drawing the texture of this file, repeated every `repeat` world units.
json TextureMaterial(const char* name, const char* texture, double r, double g, double b, double repeat)
{
    json material = ColourMaterial(name, r, g, b);
    material["fields"]["m_SavedProperties"]["m_TexEnvs"] = {
        {"_MainTex",
         {{"m_Texture", texture},
          {"m_Scale", {{"x", 1.0 / repeat}, {"y", 1.0 / repeat}}},
          {"m_Offset", {{"x", 0}, {"y", 0}}}}}};
    return material;
}

// A material of a built-in shader.
json WithShader(json material, const char* shader)
{
    material["fields"]["m_Shader"] = {{"file", "mirel default resources"}, {"name", shader}};
    return material;
}

// The Standard shader's light on a mesh of flat faces that takes no shadow, worked out at its
// vertices: the same light, for less of the frame.
json FlatLit(json material)
{
    return WithShader(std::move(material), "Standard-Flat");
}

// The earth and rock of the grounds' sides: brown layers, darker and lighter, with grit and stones.
Texel EarthTexel(int x, int y)
{
    const double layer = 0.06 * std::sin(2 * kPi * (2.0 * y / 32.0 + 0.12 * std::sin(2 * kPi * x / 32.0))) +
                         0.03 * std::sin(2 * kPi * (5.0 * y / 32.0 + 0.2 * std::sin(2 * kPi * 2.0 * x / 32.0)));
    double shade = 1.0 + layer + 0.05 * Noise(x, y, 1) + 0.03 * Noise(x / 2, y / 2, 6);
    if ((Hash(uint32_t(x / 3), uint32_t(y / 2), 2) & 63) == 0)
        shade += 0.16;
    return {0.52 * shade, 0.39 * shade, 0.27 * shade, 1.0};
}

// Grass: greens with blades of lighter and darker stripes.
Texel GrassTexel(int x, int y)
{
    const double blade = 0.10 * Noise(x, 0, 3) + 0.06 * Noise(x, y / 4, 4);
    const double shade = 1.0 + blade + 0.04 * Noise(x, y, 5);
    return {0.32 * shade, 0.60 * shade, 0.20 * shade, 1.0};
}

// The sky's colour at a height above the horizon: the hazy horizon's, turning towards the deep blue
// overhead, most quickly just above the horizon; the band's top row is the colour overhead itself.
Colour SkyColour(double height)
{
    const double haze = height >= kSkyTop - kSkyBottom ? 0.0 : std::exp(-std::max(0.0, height) / kSkyFalloff);
    Colour colour{0, 0, 0, 1};
    for (size_t c = 0; c < 3; ++c)
        colour[c] = kZenith[c] + (kHorizon[c] - kZenith[c]) * haze;
    return colour;
}

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

const Vec3 kToCamera{0, 0, -1};

json Position(double x, double y, double z)
{
    return {{"x", x}, {"y", y}, {"z", z}};
}

const json kNoRotation = {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}};

// A shown object at the origin of the world whose mesh is laid out in world positions.
void AddWorldVisual(json& objects, const std::string& name, const std::string& assets, const char* mesh,
                    const json& materials, bool receivesShadows)
{
    AddVisual(objects, name, "", Position(0, 0, 0), Position(1, 1, 1), kNoRotation, assets, mesh, "");
    json& renderer = (*FindObject(objects, name + "/MeshRenderer"))["fields"];
    json refs = json::array();
    for (const json& material : materials)
        refs.push_back(AssetRef(assets, material.get<std::string>().c_str()));
    renderer["m_Materials"] = refs;
    renderer["m_ReceiveShadows"] = receivesShadows;
}

// An outline of an ellipse, in the plane facing the camera.
std::vector<Vec3> Ellipse(double cx, double cy, double rx, double ry, double z)
{
    std::vector<Vec3> ring;
    for (int i = 0; i < 14; ++i)
    {
        const double a = 2 * kPi * i / 14;
        ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), z});
    }
    return ring;
}

// A range of hills over the span about the camera's x, in columns from `bottom` up to its line.
// Each column shades from its crest down to the range's foot: the crest in the colour lit by the
// slope it stands on (the sun comes from low world x), the foot hazier; below the foot the range
// keeps the foot's colour.
struct HillRange
{
    Colour colour;
    // The share of the horizon's haze in the foot's colour, and how much the slope lights the crest.
    double footHaze = 0.0;
    double slopeLight = 0.0;
    double z = 0.0, base = 0.0, foot = 0.0, bottom = 0.0;
    std::function<double(double)> height;
};

void AddHillRange(MeshMaker& mesh, const HillRange& range, double cameraX)
{
    constexpr double kStep = 16.0;
    Colour foot = range.colour;
    for (size_t c = 0; c < 3; ++c)
        foot[c] += (kHorizon[c] - range.colour[c]) * range.footHaze;
    const auto crest = [&](double x) {
        const double slope = (range.height(x + 1.0) - range.height(x - 1.0)) / 2.0;
        const double light = 1.0 + range.slopeLight * std::clamp(slope, -1.0, 1.0);
        return Colour{range.colour[0] * light, range.colour[1] * light, range.colour[2] * light, 1.0};
    };
    for (double x = cameraX - kFarHalfWidth; x < cameraX + kFarHalfWidth; x += kStep)
    {
        const double x1 = x + kStep;
        const double top0 = range.base + range.height(x), top1 = range.base + range.height(x1);
        mesh.ColouredPolygon(
            0, {{x, range.foot, range.z}, {x, top0, range.z}, {x1, top1, range.z}, {x1, range.foot, range.z}},
            kToCamera, {foot, crest(x), crest(x1), foot});
        if (range.bottom < range.foot)
            mesh.ColouredPolygon(0, {{x, range.bottom, range.z}, {x, range.foot, range.z}, {x1, range.foot, range.z},
                                     {x1, range.bottom, range.z}},
                                 kToCamera, {foot, foot, foot, foot});
    }
}

// A colour lit as the far hills and clouds were.
Colour SunCast(double r, double g, double b)
{
    return {r * kSunCast[0], g * kSunCast[1], b * kSunCast[2], 1.0};
}
} // namespace

void MeshMaker::Polygon(int subMesh, const std::vector<Vec3>& points, const Vec3& normal,
                        const std::vector<std::pair<double, double>>& uv)
{
    // A face is front-facing where its first edges turn as the given normal says.
    Vec3 turn{0, 0, 0};
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const Vec3 c = Cross(Sub(points[i], points[0]), Sub(points[i + 1], points[0]));
        turn = {turn.x + c.x, turn.y + c.y, turn.z + c.z};
    }
    const bool reversed = Dot(turn, normal) < 0;
    const size_t first = m_Vertices.size();
    for (size_t i = 0; i < points.size(); ++i)
    {
        m_Vertices.push_back({points[i].x, points[i].y, points[i].z});
        m_Normals.push_back({normal.x, normal.y, normal.z});
        if (uv.size() == points.size())
            m_Uv.push_back({uv[i].first, uv[i].second});
        else
            m_Uv.push_back({points[i].x, points[i].y});
        if (!m_Colours.empty())
            m_Colours.push_back({1.0, 1.0, 1.0, 1.0});
    }
    json& triangles = m_SubMeshes.at(size_t(subMesh));
    if (triangles.is_null())
        triangles = json::array();
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        triangles.push_back(first);
        triangles.push_back(first + (reversed ? i + 1 : i));
        triangles.push_back(first + (reversed ? i : i + 1));
    }
}

void MeshMaker::ColouredPolygon(int subMesh, const std::vector<Vec3>& points, const Vec3& normal,
                                const std::vector<Colour>& colours)
{
    // The faces before the first coloured one turn white.
    while (m_Colours.size() < m_Vertices.size())
        m_Colours.push_back({1.0, 1.0, 1.0, 1.0});
    const size_t first = m_Vertices.size();
    Polygon(subMesh, points, normal);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Colour& c = i < colours.size() ? colours[i] : Colour{1.0, 1.0, 1.0, 1.0};
        json channels = json::array();
        for (double channel : c)
            channels.push_back(std::clamp(channel, 0.0, 1.0));
        if (m_Colours.size() <= first + i)
            m_Colours.push_back(channels);
        else
            m_Colours[first + i] = channels;
    }
}

void MeshMaker::Prism(int subMesh, const std::vector<std::pair<double, double>>& outline, double z0, double z1)
{
    std::vector<Vec3> front, back;
    double cx = 0, cy = 0;
    for (const auto& [x, y] : outline)
    {
        front.push_back({x, y, std::min(z0, z1)});
        back.push_back({x, y, std::max(z0, z1)});
        cx += x / double(outline.size());
        cy += y / double(outline.size());
    }
    Polygon(subMesh, front, {0, 0, -1});
    Polygon(subMesh, back, {0, 0, 1});
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vec3& a = front[i];
        const Vec3& b = front[(i + 1) % outline.size()];
        // The side's normal points away from the outline's middle.
        Vec3 n{b.y - a.y, a.x - b.x, 0};
        if (n.x * ((a.x + b.x) / 2 - cx) + n.y * ((a.y + b.y) / 2 - cy) < 0)
            n = {-n.x, -n.y, 0};
        const double length = std::sqrt(n.x * n.x + n.y * n.y);
        if (length == 0)
            continue;
        n = {n.x / length, n.y / length, 0};
        Polygon(subMesh, {a, b, back[(i + 1) % outline.size()], back[i]}, n);
    }
}

void MeshMaker::Box(int subMesh, const Vec3& min, const Vec3& max)
{
    Prism(subMesh, {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}}, min.z, max.z);
}

json MeshMaker::Build(const std::string& name) const
{
    json subMeshes = json::array();
    for (const json& triangles : m_SubMeshes)
        subMeshes.push_back(triangles.is_null() ? json::array() : triangles);
    json geometry = {{"vertices", m_Vertices}, {"normals", m_Normals}, {"uv", m_Uv}, {"subMeshes", subMeshes}};
    if (!m_Colours.empty())
        geometry["colors"] = m_Colours;
    return {{"name", name}, {"class", "Mesh"}, {"fields", {{"m_Name", name}}}, {"geometry", geometry}};
}

std::vector<GroundPath> GroundPaths(const json& d)
{
    std::vector<GroundPath> paths;
    const json& grounds = Required(d, "grounds", "");
    for (size_t g = 0; g < grounds.size(); ++g)
    {
        const std::string at = "grounds[" + std::to_string(g) + "]";
        const json& points = Required(grounds[g], "points", at);
        GroundPath path;
        path.height = NumberOr(grounds[g], "height", kGroundHeight, at);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const GridPoint p = Point(points[i], at + ".points[" + std::to_string(i) + "]");
            path.points.push_back({-2.0 * p.x, 2.0 * p.y, kGroundPathZ});
        }
        paths.push_back(path);
    }
    return paths;
}

void AddScenery(const json& d, const std::string& assets, json& objects, json& assetObjects)
{
    const json& camera = Required(d, "camera", "");
    const GridPoint cameraAt = Point(Required(camera, "at", "camera"), "camera.at");
    const double distance = Number(Required(camera, "distance", "camera"), "camera.distance");
    const double cameraX = -2.0 * cameraAt.x;
    const double cameraY = 2.0 * cameraAt.y;

    // The textures and their materials: the grounds' and the grass edges'. The grounds' are seen
    // magnified at the levels' camera distances and go without mipmaps, which cost the frame's
    // every ground pixel a level choice.
    assetObjects.push_back(GeneratedTexture("EarthTexture", 32, 32, false, false, EarthTexel));
    assetObjects.push_back(GeneratedTexture("GrassTexture", 16, 16, false, false, GrassTexel));
    // The grounds' bodies and rock and the grass edges, of flat faces and in no shadow, take their
    // light at the vertices; the gaps' back walls, which take the bridge's shadow, at each pixel.
    // The sun shines away from the camera, so what stands on the level's plane casts its shadow
    // behind it, never on the grass edges before it.
    assetObjects.push_back(FlatLit(TextureMaterial(kGroundSideMaterial, "EarthTexture", 1, 1, 1, 7.0)));
    // The gaps' back walls are the grounds' rock a little in the shade of the banks.
    assetObjects.push_back(TextureMaterial("GapWallMaterial", "EarthTexture", 0.8, 0.8, 0.8, 7.0));
    assetObjects.push_back(FlatLit(TextureMaterial(kGroundTopMaterial, "GrassTexture", 1, 1, 1, 3.0)));
    // The land past the level's ends stands back, a little in the shade of the grounds before it.
    assetObjects.push_back(FlatLit(TextureMaterial("OuterBankMaterial", "EarthTexture", 0.85, 0.85, 0.85, 7.0)));
    assetObjects.push_back(FlatLit(TextureMaterial(kGrassMaterial, "GrassTexture", 1, 1, 1, 3.0)));

    // The far things cover most of the screen behind the level: one mesh in one unlit draw, after
    // everything else, and in it the nearest first (the clouds, the near hills, the far range, the
    // sky), so that each pixel of them the level or a nearer one hides is left unshaded.
    json farMaterial = WithShader(ColourMaterial("FarSceneryMaterial", 1, 1, 1), "Unlit-VertexColor");
    farMaterial["fields"]["m_CustomRenderQueue"] = kFarQueue;
    assetObjects.push_back(farMaterial);
    MeshMaker far(1);

    // The clouds: puffed shapes placed and sized a few ways across the upper sky, white on top and
    // greyer underneath.
    {
        const double puffs[][4] = {
            {-1.3, 0.0, 1.0, 0.55}, {-0.2, 0.3, 1.3, 0.85}, {1.1, 0.1, 1.0, 0.65}, {0.2, -0.15, 1.7, 0.5}};
        const double placed[][3] = {{-330, 185, 20}, {-130, 235, 15}, {70, 170, 23}, {290, 215, 17},
                                    {500, 180, 21},  {-560, 225, 16}, {760, 240, 19}, {-800, 175, 22}};
        for (const auto& [x, y, size] : placed)
            for (size_t i = 0; i < std::size(puffs); ++i)
            {
                const double cy = cameraY + y + size * puffs[i][1], ry = size * puffs[i][3];
                const std::vector<Vec3> ring = Ellipse(cameraX + x + size * puffs[i][0], cy, size * puffs[i][2], ry,
                                                       kCloudZ - 0.2 * double(i));
                std::vector<Colour> colours;
                for (const Vec3& point : ring)
                {
                    const double shade = 0.84 + 0.16 * (point.y - (cy - ry)) / (2 * ry);
                    colours.push_back(SunCast(shade, shade, shade));
                }
                far.ColouredPolygon(0, ring, kToCamera, colours);
            }
    }

    // The hills: greener hills before two hazier ranges, each lighter on the slopes the sun faces and
    // hazier towards its foot. The ranges behind end where the nearer ones always hide them; the
    // near hills reach down past what the frame shows of them over the gaps' back walls.
    AddHillRange(far,
                 {SunCast(0.42, 0.62, 0.40), -0.15, 0.15, kNearHillZ, cameraY - 12.0, cameraY - 12.0,
                  cameraY - kNearHillDepth,
                  [](double x) { return 22.0 + 12.0 * std::sin(x / 70.0 + 2.0) + 7.0 * std::sin(x / 29.0 + 0.4); }},
                 cameraX);
    AddHillRange(far,
                 {SunCast(0.50, 0.67, 0.64), 0.30, 0.12, kMiddleHillZ, cameraY - 8.0, cameraY - 10.0, cameraY - 10.0,
                  [](double x) { return 32.0 + 14.0 * std::sin(x / 53.0 + 0.7) + 8.0 * std::sin(x / 23.0 + 2.1); }},
                 cameraX);
    AddHillRange(far,
                 {SunCast(0.60, 0.72, 0.84), 0.45, 0.12, kFarHillZ, cameraY + 5.0, cameraY - 10.0, cameraY - 10.0,
                  [](double x) {
                      return 45.0 + 28.0 * std::sin(x / 95.0) + 16.0 * std::sin(x / 37.0 + 1.3) +
                             6.0 * std::sin(x / 13.0);
                  }},
                 cameraX);

    // The sky: a band far behind from the far hills' lowest line up past the top of the frame (the
    // clear colour, its top row's, stands for the sky above it). Each strip's colours are blended
    // between its edges, within half a shade of the sky's own: the strips are narrow near the
    // horizon, where its colour turns fastest, and ever wider higher up, some fourteen in all, since
    // every strip across the whole sky costs the frame its setting up.
    {
        const double x0 = cameraX - 2 * kFarHalfWidth, x1 = cameraX + 2 * kFarHalfWidth;
        for (double h0 = 0.0; h0 < kSkyTop - kSkyBottom;)
        {
            const double h1 = std::min(kSkyTop - kSkyBottom, h0 + kSkyStrip * std::exp(h0 / (2 * kSkyFalloff)));
            const Colour c0 = SkyColour(h0), c1 = SkyColour(h1);
            const double y0 = cameraY + kSkyBottom + h0, y1 = cameraY + kSkyBottom + h1;
            far.ColouredPolygon(0, {{x0, y0, kSkyZ}, {x0, y1, kSkyZ}, {x1, y1, kSkyZ}, {x1, y0, kSkyZ}}, kToCamera,
                                {c0, c1, c1, c0});
            h0 = h1;
        }
    }
    assetObjects.push_back(far.Build("FarScenery"));
    AddWorldVisual(objects, "Scenery/Far", assets, "FarScenery", {"FarSceneryMaterial"}, false);

    // The grounds' grass edge down their camera-side face, its lower edge ragged; and the rock
    // wall at the back of each gap between two grounds, which takes the bridge's shadow.
    std::vector<GroundPath> paths = GroundPaths(d);
    {
        MeshMaker edges(1);
        const double front = kGroundPathZ - kGroundDepth - kGrassLift;
        for (const GroundPath& ground : paths)
            for (size_t i = 0; i + 1 < ground.points.size(); ++i)
            {
                const Vec3& a = ground.points[i];
                const Vec3& b = ground.points[i + 1];
                const int pieces = std::max(1, int(std::ceil(std::abs(b.x - a.x) / 1.5)));
                for (int k = 0; k < pieces; ++k)
                {
                    const double s = double(k) / pieces, t = double(k + 1) / pieces;
                    const double xs = a.x + (b.x - a.x) * s, xt = a.x + (b.x - a.x) * t;
                    const double ys = a.y + (b.y - a.y) * s, yt = a.y + (b.y - a.y) * t;
                    auto ragged = [](double x) { return kGrassDepth * (0.8 + 0.2 * std::sin(x * 2.3)); };
                    edges.Polygon(0, {{xs, ys + kGrassLift, front}, {xt, yt + kGrassLift, front},
                                      {xt, yt - ragged(xt), front}, {xs, ys - ragged(xs), front}},
                                  kToCamera);
                }
            }
        assetObjects.push_back(edges.Build("GroundEdges"));
        AddWorldVisual(objects, "Scenery/GroundEdges", assets, "GroundEdges", {kGrassMaterial}, false);
    }
    {
        std::sort(paths.begin(), paths.end(), [](const GroundPath& a, const GroundPath& b) {
            return a.points.front().x > b.points.front().x;
        });
        MeshMaker walls(1);
        for (size_t g = 0; g + 1 < paths.size(); ++g)
        {
            const Vec3& near = paths[g].points.back();
            const Vec3& far = paths[g + 1].points.front();
            if (!(far.x < near.x))
                continue;
            const double top = std::min(near.y, far.y) - kWallDrop;
            walls.Polygon(0, {{far.x, top - kWallDepth, kGroundPathZ}, {far.x, top, kGroundPathZ},
                              {near.x, top, kGroundPathZ}, {near.x, top - kWallDepth, kGroundPathZ}},
                          kToCamera);
        }
        assetObjects.push_back(walls.Build("GapWalls"));
        AddWorldVisual(objects, "Scenery/GapWalls", assets, "GapWalls", {"GapWallMaterial"}, true);
    }

    // Each ground's rock below its body, down past the screen's bottom: a body of the ground's depth
    // under each piece of its path, its faces mapped as the ground's own so that the two meet
    // without a seam.
    {
        MeshMaker skirts(1);
        for (const GroundPath& ground : paths)
            for (size_t i = 0; i + 1 < ground.points.size(); ++i)
            {
                const Vec3& a = ground.points[i];
                const Vec3& b = ground.points[i + 1];
                const double ya = a.y - ground.height, yb = b.y - ground.height;
                skirts.Prism(0, {{a.x, ya}, {b.x, yb}, {b.x, yb - kSkirtDepth}, {a.x, ya - kSkirtDepth}},
                             kGroundPathZ - kGroundDepth, kGroundPathZ);
            }
        assetObjects.push_back(skirts.Build("GroundSkirts"));
        AddWorldVisual(objects, "Scenery/GroundSkirts", assets, "GroundSkirts", {kGroundSideMaterial}, false);
    }

    // The land past the level's two outer ends, out beyond the frame's edges: a bank behind the
    // level's plane, a little lower than the ground's end, its earth face down as deep as the
    // grounds' rock goes, its grass top and a grass edge down its face as the grounds have. Drawn
    // only: what lies past a road's end falls from it.
    {
        const Vec3* first = nullptr;
        const Vec3* last = nullptr;
        for (const GroundPath& ground : paths)
            for (const Vec3& point : ground.points)
            {
                if (first == nullptr || point.x > first->x)
                    first = &point;
                if (last == nullptr || point.x < last->x)
                    last = &point;
            }
        MeshMaker banks(2);
        const double front = kGroundPathZ, back = kGroundPathZ + kGroundDepth;
        for (const auto& [end, outwards] : {std::pair<const Vec3*, double>{first, 1.0}, {last, -1.0}})
        {
            if (end == nullptr)
                continue;
            const double top = end->y - kOuterBankDrop;
            const double bottom = top - kGroundHeight - kSkirtDepth;
            const double near = end->x, far = end->x + outwards * kOuterBankReach;
            banks.Polygon(0, {{near, bottom, front}, {near, top, front}, {far, top, front}, {far, bottom, front}},
                          kToCamera);
            banks.Polygon(1, {{near, top, front}, {far, top, front}, {far, top, back}, {near, top, back}}, {0, 1, 0},
                          {{near, front}, {far, front}, {far, back}, {near, back}});
            const double edge = front - kGrassLift;
            banks.Polygon(1, {{near, top + kGrassLift, edge}, {far, top + kGrassLift, edge},
                              {far, top - kGrassDepth, edge}, {near, top - kGrassDepth, edge}},
                          kToCamera);
        }
        assetObjects.push_back(banks.Build("OuterBanks"));
        AddWorldVisual(objects, "Scenery/OuterBanks", assets, "OuterBanks", {"OuterBankMaterial", kGrassMaterial},
                       false);
    }

    // The sun's shadows reach from the camera past the back walls.
    json* light = FindObject(objects, "Directional Light");
    if (light != nullptr)
    {
        (*light)["fields"]["m_Component"].push_back(Component(114, "Directional Light/SunShadowDistance"));
        objects.push_back({{"name", "Directional Light/SunShadowDistance"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", "Directional Light"},
                             {"m_Script", "SunShadowDistanceScript"},
                             {"distance", distance + kShadowReach}}}});
    }
}
} // namespace Mirel::ContentBuilder::Levels
