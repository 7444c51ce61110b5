#include "Tools/ContentBuilder/Levels/LevelGrounds.h"

#include "Tools/ContentBuilder/Levels/LevelBuildPlane.h"
#include "Tools/ContentBuilder/Levels/LevelScenery.h"

namespace Mirel::ContentBuilder::Levels
{
namespace
{
int AnchorKind(const json& value, const std::string& field)
{
    if (!value.is_string())
        throw DescriptionError(field, "one of \"start\", \"end\", \"deck\", \"support\" is expected");
    const std::string kind = value.get<std::string>();
    // The deck side a fixed joint offers: 2 towards low grid x, 1 towards high grid x, 0 both.
    if (kind == "start")
        return 2;
    if (kind == "end")
        return 1;
    if (kind == "deck")
        return 0;
    if (kind == "support")
        return 3;
    throw DescriptionError(field, "unknown anchor kind \"" + kind + "\"");
}
} // namespace

// The grounds: each a path the ground builder hangs its body below, listed by rising world x.
void AddGrounds(const json& d, const std::string& assets, json& objects)
{
    const json& grounds = Required(d, "grounds", "");
    if (!grounds.is_array() || grounds.empty())
        throw DescriptionError("grounds", "a list of grounds is expected");
    for (size_t g = 0; g < grounds.size(); ++g)
    {
        const std::string at = "grounds[" + std::to_string(g) + "]";
        const json& points = Required(grounds[g], "points", at);
        if (!points.is_array() || points.size() < 2)
            throw DescriptionError(at + ".points", "at least two points are expected");
        json collapsed = json::array();
        for (size_t i = 0; i < points.size(); ++i)
        {
            const size_t source = points.size() - 1 - i;
            const GridPoint p = Point(points[source], at + ".points[" + std::to_string(source) + "]");
            if (i > 0 && -2.0 * p.x <= collapsed.back()["localPosition"]["x"].get<double>())
                throw DescriptionError(at + ".points", "the points must run towards high grid x");
            collapsed.push_back({{"index", i},
                                 {"name", "Point" + std::to_string(i)},
                                 {"localPosition", World(p, kGroundPathZ)},
                                 {"isCurve", false},
                                 {"handles", {{"index", i}, {"segments", 20}}}});
        }
        const std::string name = "Ground" + std::to_string(g);
        objects.push_back({{"name", name},
                           {"class", "GameObject"},
                           {"fields",
                            {{"m_Component",
                              {Component(4, name + "/Transform"), Component(33, name + "/MeshFilter"),
                               Component(23, name + "/MeshRenderer"), Component(64, name + "/MeshCollider"),
                               Component(114, name + "/LevelGroundBuilder")}},
                             {"m_IsActive", true},
                             {"m_Layer", 9},
                             {"m_Tag", 20003}}}});
        objects.push_back({{"name", name + "/Transform"},
                           {"class", "Transform"},
                           {"fields", {{"m_GameObject", name}, {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}}}}});
        objects.push_back(
            {{"name", name + "/MeshFilter"}, {"class", "MeshFilter"}, {"fields", {{"m_GameObject", name}}}});
        // One material for each of the builder's parts: its first end, top, camera-side face, far
        // face, bottom and last end. The top is grass, the rest earth and rock. The sun falls away
        // from the camera and the ground's faces the camera sees stand before the bridge, so no
        // shadow reaches them: the gaps' back walls take the bridge's (LevelScenery), and the ground
        // neither takes shadows (whose sampling would cost every bank pixel) nor casts them (its
        // own would darken the back walls beside the bridge's).
        const json side = AssetRef(assets, kGroundSideMaterial);
        objects.push_back(
            {{"name", name + "/MeshRenderer"},
             {"class", "MeshRenderer"},
             {"fields",
              {{"m_GameObject", name},
               {"m_CastShadows", 0},
               {"m_ReceiveShadows", false},
               {"m_Materials", json::array({side, AssetRef(assets, kGroundTopMaterial), side, side, side, side})}}}});
        objects.push_back(
            {{"name", name + "/MeshCollider"}, {"class", "MeshCollider"}, {"fields", {{"m_GameObject", name}}}});
        objects.push_back({{"name", name + "/LevelGroundBuilder"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", name},
                             {"m_Script", "LevelGroundBuilderScript"},
                             {"height", NumberOr(grounds[g], "height", kGroundHeight, at)},
                             {"depth", kGroundDepth},
                             {"collapsed", true},
                             {"collapsedPoints", collapsed}}}});
    }
}

// The anchors: fixed joints without a collider, each with its build-only marker.
void AddAnchors(const json& d, const std::string& assets, json& objects, json& levelChildren)
{
    const json& anchors = Required(d, "anchors", "");
    if (!anchors.is_array() || anchors.size() < 2)
        throw DescriptionError("anchors", "at least two anchors are expected");
    for (size_t i = 0; i < anchors.size(); ++i)
    {
        const std::string at = "anchors[" + std::to_string(i) + "]";
        const GridPoint p = Point(Required(anchors[i], "at", at), at + ".at");
        const int kind = AnchorKind(Required(anchors[i], "kind", at), at + ".kind");
        const std::string path = "Level/Anchor" + std::to_string(i);
        objects.push_back(
            {{"name", path},
             {"class", "GameObject"},
             {"fields",
              {{"m_Component", {Component(4, path + "/Transform"), Component(114, path + "/BridgeJoint")}},
               {"m_IsActive", true},
               {"m_Layer", 10},
               {"m_Name", "Anchor" + std::to_string(i)}}}});
        objects.push_back({{"name", path + "/Transform"},
                           {"class", "Transform"},
                           {"fields",
                            {{"m_GameObject", path},
                             {"m_LocalPosition", World(p)},
                             {"m_Father", "Level/Transform"},
                             {"m_Children", {path + "/Marker/Transform"}}}}});
        // The joint takes the marker's renderer for its own.
        AddMarker(objects, path + "/Marker", path + "/Transform", assets, "AnchorMarker", "MarkerRimMaterial",
                  "AnchorMarkerMaterial");
        objects.push_back(
            {{"name", path + "/BridgeJoint"},
             {"class", "MonoBehaviour"},
             {"fields",
              {{"m_GameObject", path}, {"m_Script", "BridgeJointScript"}, {"isFixed", true}, {"anchorKind", kind}}}});
        levelChildren.push_back(path + "/Transform");
    }
}
} // namespace Mirel::ContentBuilder::Levels
