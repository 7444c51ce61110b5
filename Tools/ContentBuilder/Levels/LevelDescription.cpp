#include "Tools/ContentBuilder/Levels/LevelDescription.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Tools/AnimationBaker/GenericAnimation.h"
#include "Tools/ContentBuilder/Levels/LevelSceneTemplate.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using nlohmann::json;
namespace SR = Mirel::ScriptRuntime;

constexpr const char* kSuffix = ".level.json";
// The object set of the game's sound table (Content/SoundTable.objects.json).
constexpr const char* kSoundTableObjectSet = "SoundTable";
// The object set of the building, pause and result screens (Content/LevelScreens.objects.json).
constexpr const char* kLevelScreensObjectSet = "LevelScreens";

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

double Number(const json& value, const std::string& field)
{
    if (!value.is_number())
        throw DescriptionError(field, "a number is expected");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        throw DescriptionError(field, "a finite number is expected");
    return number;
}

GridPoint Point(const json& value, const std::string& field)
{
    if (!value.is_array() || value.size() != 2)
        throw DescriptionError(field, "a point [x, y] is expected");
    return {Number(value[0], field + "[0]"), Number(value[1], field + "[1]")};
}

const json& Required(const json& object, const char* key, const std::string& field)
{
    if (!object.is_object() || !object.contains(key))
        throw DescriptionError(field, std::string("\"") + key + "\" is missing");
    return object.at(key);
}

double NumberOr(const json& object, const char* key, double fallback, const std::string& field)
{
    return object.contains(key) ? Number(object.at(key), field + "." + key) : fallback;
}

// Grid to world, as the building grid maps them.
json World(const GridPoint& p, double z = 0.0)
{
    return {{"x", -2.0 * p.x}, {"y", 2.0 * p.y}, {"z", z}};
}

json AssetRef(const std::string& assets, const char* name)
{
    return {{"file", assets}, {"name", name}};
}

json Component(int classId, const std::string& name)
{
    return {{"first", classId}, {"second", name}};
}

// A box mesh of the given half extents, its faces as the template's boxes lay them out.
json BoxMesh(const char* name, double hx, double hy, double hz)
{
    static const int corners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    static const int normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    json vertices = json::array(), normalList = json::array(), uv = json::array(), triangles = json::array();
    for (int face = 0; face < 6; ++face)
    {
        for (int corner = 0; corner < 4; ++corner)
        {
            const int* c = corners[face][corner];
            vertices.push_back({hx * c[0], hy * c[1], hz * c[2]});
            normalList.push_back({normals[face][0], normals[face][1], normals[face][2]});
            uv.push_back({corner >= 2 ? 1 : 0, corner == 1 || corner == 2 ? 1 : 0});
        }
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

// One vehicle set's prefab: a body and two wheels on hinges, as the test car is made.
struct VehicleSpec
{
    const char* name;
    const char* bodyMesh;
    const char* material;
    double halfLength, halfHeight;
    double bodyMass, wheelMass;
    double wheelX, wheelY;
    double acceleration, rollingResistance;
    double bridgeMass;
    double breakForce;
    // Degrees per second the player's air control turns the vehicle by.
    double airAngularVelocity;
};

// In grid units per second. Drive stops a little below the building controller's speed clamp (its
// maxSpeed of 5): a wheel that pushed on against the clamped body would lift the nose until the
// vehicle went over backwards.
constexpr double kMaxDriveSpeed = 4.5;
// A vehicle's bodies stay in the level's plane: no motion along z, no turning about x or y.
constexpr int kInPlane = 8 | 16 | 32;
// Per second, the body's turning drag. The level's gravity is weak, so a vehicle that leaves a
// crest (a deck rising into its far bank under the vehicle's load) flies for seconds; the kick of a
// wheel against a joint or the bank's edge would keep it turning over in that time and land it on
// its roof. The air rotation turns the body by moves of its pose, which the drag leaves alone.
constexpr double kBodyAngularDrag = 4.0;

void AddVisual(json& objects, const std::string& name, const std::string& father, const json& position,
               const json& scale, const json& rotation, const std::string& assets, const char* mesh,
               const char* material);
json* FindObject(json& objects, const std::string& name);

// The wheels' spoke sits this far in front of the wheel's face (its cylinder ends at z = -0.2), on
// the camera's side.
constexpr double kSpinOffset = -0.22;
// The speed parameter at the top drive speed: the spoke shows its blur there, its plain spin at a
// third of it (GetWheelSpinAnimation).
constexpr double kSpinParameterScale = 3.0;

// The spoke's scale before its animator first writes it: the resting clip's.
json WheelSpinRestScale()
{
    for (const animationbaker::GenericClipSource& clip : animationbaker::GetWheelSpinAnimation().clips)
        if (clip.name == "WheelRest")
            return {{"x", clip.curves[0].value[0]}, {"y", clip.curves[0].value[1]}, {"z", clip.curves[0].value[2]}};
    return {{"x", 1}, {"y", 1}, {"z", 1}};
}

// The wheels' animation as content objects: its clips, then its controller over them.
void AddWheelSpinAnimation(json& assetObjects)
{
    const animationbaker::WheelSpinAnimation& animation = animationbaker::GetWheelSpinAnimation();
    for (const animationbaker::GenericClipSource& clip : animation.clips)
    {
        json curves = json::array();
        for (const animationbaker::TransformCurveSource& curve : clip.curves)
            curves.push_back({{"path", curve.path},
                              {"property", curve.attribute == kClipSetPosition ? "localPosition" : "localScale"},
                              {"value", {curve.value[0], curve.value[1], curve.value[2]}}});
        assetObjects.push_back({{"name", clip.name},
                                {"class", "AnimationClip"},
                                {"fields", {{"m_Name", clip.name}}},
                                {"animation", {{"length", clip.length}, {"curves", curves}}}});
    }
    const animationbaker::BlendTreeControllerSource& controller = animation.controller;
    json children = json::array();
    for (const animationbaker::BlendMotionSource& motion : controller.motions)
        children.push_back({{"clip", motion.clip}, {"threshold", motion.threshold}});
    assetObjects.push_back({{"name", controller.name},
                            {"class", "AnimatorController"},
                            {"fields", {{"m_Name", controller.name}}},
                            {"animation",
                             {{"parameter", controller.parameter},
                              {"layer", controller.layer},
                              {"state", controller.state},
                              {"blendTree", children}}}});
}

void AddVehicle(json& objects, const VehicleSpec& v, const std::string& assets)
{
    const std::string root = v.name;
    const std::string body = root + "/Body";
    objects.push_back(
        {{"name", root},
         {"class", "GameObject"},
         {"fields",
          {{"m_Name", root},
           {"m_Component",
            {Component(4, root + "/Transform"), Component(114, root + "/VehicleBridgeMass"),
             Component(114, root + "/RecordedObject")}},
           {"m_IsActive", true},
           {"m_Layer", 15}}}});
    objects.push_back(
        {{"name", root + "/Transform"},
         {"class", "Transform"},
         {"fields",
          {{"m_GameObject", root},
           {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
           {"m_Children", {body + "/Transform", root + "/FrontWheel/Transform", root + "/RearWheel/Transform"}},
           {"m_Father", "Prefabs/Transform"}}}});
    objects.push_back(
        {{"name", root + "/VehicleBridgeMass"},
         {"class", "MonoBehaviour"},
         {"fields", {{"m_GameObject", root}, {"m_Script", "VehicleBridgeMassScript"}, {"mass", v.bridgeMass}}}});
    // The vehicle joins the run's recording; its replay copy is made from this prefab (the template's replay prefab
    // library names both vehicle sets).
    objects.push_back({{"name", root + "/RecordedObject"},
                       {"class", "MonoBehaviour"},
                       {"fields", {{"m_GameObject", root}, {"m_Script", "RecordedObjectScript"}}}});
    objects.push_back({{"name", body},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", "Body"},
                         {"m_Component",
                          {Component(4, body + "/Transform"), Component(33, body + "/MeshFilter"),
                           Component(23, body + "/MeshRenderer"), Component(54, body + "/Rigidbody"),
                           Component(65, body + "/BoxCollider"), Component(114, body + "/VehicleBody"),
                           Component(114, body + "/VehicleInputRelay"), Component(114, body + "/CameraAnchor"),
                           Component(114, body + "/VehicleCollectTracker"), Component(114, body + "/AirTimeTracker"),
                           Component(114, body + "/VehicleSound")}},
                         {"m_IsActive", true},
                         {"m_Layer", 15}}}});
    objects.push_back({{"name", body + "/MeshFilter"},
                       {"class", "MeshFilter"},
                       {"fields", {{"m_GameObject", body}, {"m_Mesh", AssetRef(assets, v.bodyMesh)}}}});
    objects.push_back({{"name", body + "/MeshRenderer"},
                       {"class", "MeshRenderer"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_CastShadows", 0},
                         {"m_ReceiveShadows", false},
                         {"m_Materials", {AssetRef(assets, v.material)}}}}});
    objects.push_back({{"name", body + "/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"m_Father", root + "/Transform"}}}});
    objects.push_back({{"name", body + "/Rigidbody"},
                       {"class", "Rigidbody"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_Mass", v.bodyMass},
                         {"m_AngularDrag", kBodyAngularDrag},
                         {"m_Constraints", kInPlane}}}});
    objects.push_back(
        {{"name", body + "/BoxCollider"},
         {"class", "BoxCollider"},
         {"fields",
          {{"m_GameObject", body}, {"m_Size", {{"x", 2 * v.halfLength}, {"y", 2 * v.halfHeight}, {"z", 1}}}}}});
    objects.push_back({{"name", body + "/VehicleBody"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_Script", "VehicleBodyScript"},
                         {"maxDriveSpeed", kMaxDriveSpeed},
                         {"airAngularVelocity", v.airAngularVelocity},
                         {"acceleration", v.acceleration},
                         {"rollingResistance", v.rollingResistance}}}});
    for (const char* script : {"VehicleInputRelay", "CameraAnchor", "VehicleCollectTracker", "AirTimeTracker"})
        objects.push_back({{"name", body + "/" + script},
                           {"class", "MonoBehaviour"},
                           {"fields", {{"m_GameObject", body}, {"m_Script", std::string(script) + "Script"}}}});
    // The sound table's vehicle sounds (Content/SoundTable.objects.json).
    objects.push_back({{"name", body + "/VehicleSound"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_Script", "VehicleSoundScript"},
                         {"engineStartSound", "VehicleEngineStart"},
                         {"engineLoopSound", "VehicleEngineLoop"},
                         {"explosionSound", "VehicleExplosion"}}}});
    for (const bool front : {true, false})
    {
        const std::string wheel = root + (front ? "/FrontWheel" : "/RearWheel");
        objects.push_back({{"name", wheel},
                           {"class", "GameObject"},
                           {"fields",
                            {{"m_Name", front ? "FrontWheel" : "RearWheel"},
                             {"m_Component",
                              {Component(4, wheel + "/Transform"), Component(33, wheel + "/MeshFilter"),
                               Component(23, wheel + "/MeshRenderer"), Component(54, wheel + "/Rigidbody"),
                               Component(136, wheel + "/CapsuleCollider"), Component(59, wheel + "/HingeJoint"),
                               Component(114, wheel + "/VehicleWheel"), Component(114, wheel + "/VehicleAxle"),
                               Component(95, wheel + "/Animator"), Component(114, wheel + "/SpeedAnimatorParameter")}},
                             {"m_IsActive", true},
                             {"m_Layer", 16},
                             {"m_Tag", 20004}}}});
        objects.push_back({{"name", wheel + "/MeshFilter"},
                           {"class", "MeshFilter"},
                           {"fields", {{"m_GameObject", wheel}, {"m_Mesh", AssetRef(assets, "WheelCylinder")}}}});
        objects.push_back({{"name", wheel + "/MeshRenderer"},
                           {"class", "MeshRenderer"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_CastShadows", 0},
                             {"m_ReceiveShadows", false},
                             {"m_Materials", {AssetRef(assets, "WheelMaterial")}}}}});
        objects.push_back({{"name", wheel + "/Transform"},
                           {"class", "Transform"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_LocalPosition", {{"x", front ? v.wheelX : -v.wheelX}, {"y", v.wheelY}, {"z", 0}}},
                             {"m_Children", {wheel + "/Spin/Transform"}},
                             {"m_Father", root + "/Transform"}}}});
        // The wheel's own transform is its rigid body's, so its animator animates this child: the
        // spoke whose turning shows the wheel's, just in front of the face the camera sees.
        AddVisual(objects, wheel + "/Spin", wheel + "/Transform", {{"x", 0}, {"y", 0}, {"z", kSpinOffset}},
                  WheelSpinRestScale(), {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}}, assets, "WheelCylinder",
                  "WheelSpinMaterial");
        (*FindObject(objects, wheel + "/Spin"))["fields"]["m_Name"] = "Spin";
        objects.push_back({{"name", wheel + "/Rigidbody"},
                           {"class", "Rigidbody"},
                           {"fields", {{"m_GameObject", wheel}, {"m_Mass", v.wheelMass}, {"m_Constraints", kInPlane}}}});
        objects.push_back(
            {{"name", wheel + "/CapsuleCollider"},
             {"class", "CapsuleCollider"},
             {"fields", {{"m_GameObject", wheel}, {"m_Radius", 0.5}, {"m_Height", 1}, {"m_Direction", 2}}}});
        objects.push_back({{"name", wheel + "/HingeJoint"},
                           {"class", "HingeJoint"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_ConnectedBody", body + "/Rigidbody"},
                             {"m_Axis", {{"x", 0}, {"y", 0}, {"z", 1}}},
                             {"m_BreakForce", v.breakForce},
                             {"m_BreakTorque", v.breakForce}}}});
        objects.push_back({{"name", wheel + "/VehicleWheel"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_Script", "VehicleWheelScript"},
                             {"isFront", front},
                             {"vehicle", body + "/VehicleBody"}}}});
        objects.push_back({{"name", wheel + "/VehicleAxle"},
                           {"class", "MonoBehaviour"},
                           {"fields", {{"m_GameObject", wheel}, {"m_Script", "VehicleAxleScript"}}}});
        objects.push_back({{"name", wheel + "/Animator"},
                           {"class", "Animator"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_Controller", AssetRef(assets, animationbaker::GetWheelSpinAnimation().controller.name.c_str())}}}});
        objects.push_back({{"name", wheel + "/SpeedAnimatorParameter"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_Script", "SpeedAnimatorParameterScript"},
                             {"scale", kSpinParameterScale}}}});
    }
}

// The two vehicle sets every described level holds; the level's theme picks one by name. The
// truck weighs more on the bridge and pulls harder; the car turns quickly enough in the air for
// the ramp levels' flips. Both axles hold the strike of a wheel against a joint on a sound deck
// (the deck carries its wheels a little below the joints' tops): a car that lost a wheel there
// would rear up on the one left and go over.
const VehicleSpec kCar = {"Car", "CarBodyBox", "CarMaterial", 1.2, 0.3, 2.0, 0.5, 0.9, -0.4, 4.0, 0.2, 50.0, 800.0,
                          180.0};
const VehicleSpec kTruck = {"Truck", "TruckBodyBox", "TruckMaterial", 1.7, 0.45, 5.0, 0.8, 1.2, -0.55, 7.0, 0.3,
                            200.0,   900.0,           90.0};

// A zone: a trigger box on the level-object layer under the level's root.
void AddZone(json& objects, json& levelChildren, const std::string& name, const GridPoint& min, const GridPoint& max,
             int kind, bool failZone, const std::string& field)
{
    if (!(max.x > min.x && max.y > min.y))
        throw DescriptionError(field, "\"max\" must lie above and beyond \"min\"");
    const std::string path = "Level/" + name;
    json components = {Component(4, path + "/Transform"), Component(65, path + "/BoxCollider"),
                       Component(114, path + "/VehicleTriggerZone")};
    if (failZone)
        components.push_back(Component(114, path + "/FailZone"));
    json fields = {{"m_Component", components}, {"m_IsActive", true}, {"m_Layer", 19}, {"m_Name", name}};
    if (kind == 2)
        fields["m_Tag"] = 20001;
    objects.push_back({{"name", path}, {"class", "GameObject"}, {"fields", fields}});
    const GridPoint centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
    objects.push_back(
        {{"name", path + "/Transform"},
         {"class", "Transform"},
         {"fields", {{"m_GameObject", path}, {"m_LocalPosition", World(centre)}, {"m_Father", "Level/Transform"}}}});
    objects.push_back({{"name", path + "/BoxCollider"},
                       {"class", "BoxCollider"},
                       {"fields",
                        {{"m_GameObject", path},
                         {"m_Size", {{"x", 2 * (max.x - min.x)}, {"y", 2 * (max.y - min.y)}, {"z", 10}}},
                         {"m_IsTrigger", true}}}});
    objects.push_back({{"name", path + "/VehicleTriggerZone"},
                       {"class", "MonoBehaviour"},
                       {"fields", {{"m_GameObject", path}, {"m_Script", "VehicleTriggerZoneScript"}, {"kind", kind}}}});
    if (failZone)
        objects.push_back({{"name", path + "/FailZone"},
                           {"class", "MonoBehaviour"},
                           {"fields", {{"m_GameObject", path}, {"m_Script", "FailZoneScript"}}}});
    levelChildren.push_back(path + "/Transform");
}

// A shown object without a collider: a mesh at a place, scaled.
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

// The preset bridge as the bytes of a bridge file, written by the game's own bridge writer.
json PresetBridgeBytes(const json& parts, const std::string& field)
{
    if (!parts.is_array() || parts.empty())
        throw DescriptionError(field, "a list of parts is expected");
    SR::Ref<Game::Persistence::BridgeRecord> model = SR::New<Game::Persistence::BridgeRecord>();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string at = field + "[" + std::to_string(i) + "]";
        const GridPoint from = Point(Required(parts[i], "from", at), at + ".from");
        const GridPoint to = Point(Required(parts[i], "to", at), at + ".to");
        const json& role = Required(parts[i], "role", at);
        const json& material = Required(parts[i], "material", at);
        if (!role.is_string() || (role != "deck" && role != "support"))
            throw DescriptionError(at + ".role", "\"deck\" or \"support\" is expected");
        int kind = 0;
        if (material == "basic")
            kind = 1;
        else if (material == "reinforced")
            kind = 2;
        else if (material == "cable")
            kind = 3;
        else
            throw DescriptionError(at + ".material", "\"basic\", \"reinforced\" or \"cable\" is expected");
        model->parts->Add(
            SR::New<Game::Persistence::BridgePartRecord>(static_cast<Game::Persistence::BridgePartKind>(kind),
                                                         role == "deck" ? Game::Persistence::BridgePartFlag::Set
                                                                        : Game::Persistence::BridgePartFlag::Cleared,
                                                         float(from.x), float(from.y), float(to.x), float(to.y)));
    }
    SR::Ref<Game::ModelBytesHelper::ByteArray> bytes;
    if (!Game::ModelBytesHelper::ToBytes(model, bytes))
        throw DescriptionError(field, "the bridge cannot be written");
    json list = json::array();
    for (int32_t i = 0; i < bytes->GetLength(); ++i)
        list.push_back(int(bytes->Data()[i]));
    return list;
}

json* FindObject(json& objects, const std::string& name)
{
    for (json& object : objects)
        if (object.at("name") == name)
            return &object;
    return nullptr;
}

// Every "@assets" in the template's texts becomes the level's shared assets file.
void ReplaceAssetsName(json& value, const std::string& assets)
{
    if (value.is_string() && value.get<std::string>() == "@assets")
        value = assets;
    else if (value.is_structured())
        for (json& item : value)
            ReplaceAssetsName(item, assets);
}

void Expand(const json& d, const std::string& assets, json& scene, json& shared)
{
    json& objects = scene["objects"];
    json levelChildren = json::array();

    // The grounds: each a path the ground builder hangs its body below, listed by rising world x.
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
                                 {"localPosition", World(p, 5.0)},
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
        // One material for each of the builder's parts.
        objects.push_back(
            {{"name", name + "/MeshRenderer"},
             {"class", "MeshRenderer"},
             {"fields",
              {{"m_GameObject", name},
               {"m_CastShadows", 0},
               {"m_ReceiveShadows", false},
               {"m_Materials",
                json::array({AssetRef(assets, "GroundMaterial"), AssetRef(assets, "GroundMaterial"),
                             AssetRef(assets, "GroundMaterial"), AssetRef(assets, "GroundMaterial"),
                             AssetRef(assets, "GroundMaterial"), AssetRef(assets, "GroundMaterial")})}}}});
        objects.push_back(
            {{"name", name + "/MeshCollider"}, {"class", "MeshCollider"}, {"fields", {{"m_GameObject", name}}}});
        objects.push_back({{"name", name + "/LevelGroundBuilder"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", name},
                             {"m_Script", "LevelGroundBuilderScript"},
                             {"height", NumberOr(grounds[g], "height", 20.0, at)},
                             {"depth", 10.0},
                             {"collapsed", true},
                             {"collapsedPoints", collapsed}}}});
    }

    // The anchors: fixed joints without a collider.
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
        objects.push_back(
            {{"name", path + "/Transform"},
             {"class", "Transform"},
             {"fields", {{"m_GameObject", path}, {"m_LocalPosition", World(p)}, {"m_Father", "Level/Transform"}}}});
        objects.push_back(
            {{"name", path + "/BridgeJoint"},
             {"class", "MonoBehaviour"},
             {"fields",
              {{"m_GameObject", path}, {"m_Script", "BridgeJointScript"}, {"isFixed", true}, {"anchorKind", kind}}}});
        levelChildren.push_back(path + "/Transform");
    }

    // The zones: the goal, the fail zone (over water, or at the bottom of a pit) and the stars.
    const json& goal = Required(d, "goalZone", "");
    AddZone(objects, levelChildren, "GoalZone", Point(Required(goal, "min", "goalZone"), "goalZone.min"),
            Point(Required(goal, "max", "goalZone"), "goalZone.max"), 2, false, "goalZone");
    const json& fail = Required(d, "failZone", "");
    const GridPoint failMin = Point(Required(fail, "min", "failZone"), "failZone.min");
    const GridPoint failMax = Point(Required(fail, "max", "failZone"), "failZone.max");
    AddZone(objects, levelChildren, "FailZone", failMin, failMax, 1, true, "failZone");
    if (fail.contains("water"))
    {
        if (!fail.at("water").is_boolean())
            throw DescriptionError("failZone.water", "true or false is expected");
        if (fail.at("water").get<bool>())
            AddVisual(objects, "Water", "", World({(failMin.x + failMax.x) / 2, (failMin.y + failMax.y) / 2}),
                      {{"x", 2 * (failMax.x - failMin.x)}, {"y", 2 * (failMax.y - failMin.y)}, {"z", 10}},
                      {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}}, assets, "UnitBox", "WaterMaterial");
    }
    if (d.contains("stars"))
    {
        const json& stars = d.at("stars");
        if (!stars.is_array() || stars.size() > 3)
            throw DescriptionError("stars", "a list of at most three points is expected");
        for (size_t i = 0; i < stars.size(); ++i)
        {
            const std::string at = "stars[" + std::to_string(i) + "]";
            const GridPoint p = Point(stars[i], at);
            const std::string name = "Star" + std::to_string(i);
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
    objects.push_back({{"name", "VehicleSpawnPoint/Transform"},
                       {"class", "Transform"},
                       {"fields", {{"m_GameObject", "VehicleSpawnPoint"}, {"m_LocalPosition", World(spawn)}}}});
    const json& camera = Required(d, "camera", "");
    const GridPoint cameraAt = Point(Required(camera, "at", "camera"), "camera.at");
    const double distance = Number(Required(camera, "distance", "camera"), "camera.distance");
    const double top = Number(Required(camera, "top", "camera"), "camera.top");
    const double bottom = Number(Required(camera, "bottom", "camera"), "camera.bottom");
    if (!(distance > 0))
        throw DescriptionError("camera.distance", "a distance above 0 is expected");
    if (!(top > bottom))
        throw DescriptionError("camera.top", "the region's top must lie above its bottom");
    objects.push_back({{"name", "Main Camera/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", "Main Camera"},
                         {"m_LocalPosition", World(cameraAt, -distance)},
                         {"m_Father", "Level/Transform"}}}});
    levelChildren.insert(levelChildren.begin(), "Main Camera/Transform");
    for (const auto& [name, y] :
         {std::pair<const char*, double>{"CameraRegionTop", top}, {"CameraRegionBottom", bottom}})
    {
        objects.push_back(
            {{"name", name},
             {"class", "GameObject"},
             {"fields", {{"m_Component", {Component(4, std::string(name) + "/Transform")}}, {"m_IsActive", true}}}});
        objects.push_back(
            {{"name", std::string(name) + "/Transform"},
             {"class", "Transform"},
             {"fields", {{"m_GameObject", name}, {"m_LocalPosition", {{"x", 0}, {"y", 2 * y}, {"z", 0}}}}}});
    }

    // The tutorial's targets in the scene: grid points its hint points at, each registered under
    // its name, the arrow's side given as the hint's arrow kind (0: on the side of the screen's
    // middle, 1 left, 2 right, 3 above, 4 below) and its frame's size in pixels.
    if (d.contains("tutorialTargets"))
    {
        const json& targets = d.at("tutorialTargets");
        if (!targets.is_array())
            throw DescriptionError("tutorialTargets", "a list of targets is expected");
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const std::string at = "tutorialTargets[" + std::to_string(i) + "]";
            const json& name = Required(targets[i], "name", at);
            if (!name.is_string() || name.get<std::string>().empty())
                throw DescriptionError(at + ".name", "a target name is expected");
            const GridPoint p = Point(Required(targets[i], "at", at), at + ".at");
            const double arrow = NumberOr(targets[i], "arrow", 0, at);
            const double size = NumberOr(targets[i], "size", 56, at);
            if (arrow < 0 || arrow > 4 || arrow != static_cast<int>(arrow))
                throw DescriptionError(at + ".arrow", "an arrow kind from 0 to 4 is expected");
            if (!(size > 0))
                throw DescriptionError(at + ".size", "a size above 0 is expected");
            const std::string object = "TutorialTarget" + name.get<std::string>();
            objects.push_back({{"name", object},
                               {"class", "GameObject"},
                               {"fields",
                                {{"m_Component",
                                  {Component(4, object + "/Transform"), Component(114, object + "/Target")}},
                                 {"m_IsActive", true}}}});
            // Below the level root, whose services (the tutorial's registry among them) its
            // look-ups reach as a child's do.
            objects.push_back(
                {{"name", object + "/Transform"},
                 {"class", "Transform"},
                 {"fields", {{"m_GameObject", object}, {"m_LocalPosition", World(p)}, {"m_Father", "Level/Transform"}}}});
            levelChildren.push_back(object + "/Transform");
            objects.push_back({{"name", object + "/Target"},
                               {"class", "MonoBehaviour"},
                               {"fields",
                                {{"m_GameObject", object},
                                 {"m_Script", "WorldHighlightTargetScript"},
                                 {"targetName", name},
                                 {"size", {{"x", size}, {"y", size}}},
                                 {"shape", static_cast<int>(arrow)},
                                 {"sizeInPixels", true}}}});
        }
    }

    // The tutorial's bridge events: each names a tutorial event that fires while the player's
    // bridge holds every part of its bridge, whose saved-bridge bytes a text asset of the level's
    // shared assets carries.
    if (d.contains("tutorialBridgeEvents"))
    {
        const json& events = d.at("tutorialBridgeEvents");
        if (!events.is_array() || events.empty())
            throw DescriptionError("tutorialBridgeEvents", "a list of events is expected");
        json rows = json::array();
        for (size_t i = 0; i < events.size(); ++i)
        {
            const std::string at = "tutorialBridgeEvents[" + std::to_string(i) + "]";
            const json& name = Required(events[i], "event", at);
            if (!name.is_string() || name.get<std::string>().empty())
                throw DescriptionError(at + ".event", "an event name is expected");
            const std::string asset = "TutorialBridge" + std::to_string(i);
            shared["objects"].push_back({{"name", asset},
                                         {"class", "TextAsset"},
                                         {"bytes", PresetBridgeBytes(Required(events[i], "bridge", at), at + ".bridge")},
                                         {"fields", {{"m_Name", asset}}}});
            rows.push_back({{"levelId", d.at("id")}, {"eventName", name}, {"bridgeAsset", AssetRef(assets, asset.c_str())}});
        }
        objects.push_back({{"name", "TutorialBridgeEventsScript"},
                           {"class", "MonoScript"},
                           {"fields",
                            {{"m_ClassName", "TutorialBridgeEvents"},
                             {"m_Namespace", "Game"},
                             {"m_AssemblyName", "MirelGame.dll"}}}});
        objects.push_back({{"name", "TutorialBridgeEvents"},
                           {"class", "GameObject"},
                           {"fields",
                            {{"m_Component",
                              {Component(4, "TutorialBridgeEvents/Transform"), Component(114, "TutorialBridgeEvents/Events")}},
                             {"m_IsActive", true}}}});
        // Below the level root, whose services (the building controller, the tutorial, the level
        // registry) its look-ups reach as a child's do.
        objects.push_back({{"name", "TutorialBridgeEvents/Transform"},
                           {"class", "Transform"},
                           {"fields", {{"m_GameObject", "TutorialBridgeEvents"}, {"m_Father", "Level/Transform"}}}});
        levelChildren.push_back("TutorialBridgeEvents/Transform");
        objects.push_back({{"name", "TutorialBridgeEvents/Events"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", "TutorialBridgeEvents"},
                             {"m_Script", "TutorialBridgeEventsScript"},
                             {"bridgeEvents", rows}}}});
    }

    // The level root's children, the vehicle sets and the default bridge.
    objects.push_back({{"name", "Level/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", "Level"},
                         {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"m_Children", levelChildren}}}});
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
    objects.push_back({{"name", "Level/VehicleRegistry"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", "Level"},
                         {"m_Script", "VehicleRegistryScript"},
                         {"entries",
                          {{{"name", "car"}, {"prefab", "Car"}, {"spacing", 3}, {"count", 2}},
                           {{"name", "truck"}, {"prefab", "Truck"}, {"spacing", 4}, {"count", 1}}}},
                         {"isSingleton", true}}}});
    json entries = json::array();
    if (d.contains("presetBridge"))
        entries.push_back(
            {{"name", "DefaultBridge"}, {"bytes", PresetBridgeBytes(d.at("presetBridge"), "presetBridge")}});
    objects.push_back(
        {{"name", "Level/BuiltInBridges"},
         {"class", "MonoBehaviour"},
         {"fields", {{"m_GameObject", "Level"}, {"m_Script", "BuiltInBridgesScript"}, {"entries", entries}}}});

    // The shared assets the template does not hold: the truck's body, the stars, the water, the
    // wheels' spoke material and animation.
    json& assetObjects = shared["objects"];
    assetObjects.push_back(BoxMesh("TruckBodyBox", kTruck.halfLength, kTruck.halfHeight, 0.5));
    assetObjects.push_back(BoxMesh("StarBox", 0.5, 0.5, 0.5));
    assetObjects.push_back(BoxMesh("UnitBox", 0.5, 0.5, 0.5));
    assetObjects.push_back(ColourMaterial("TruckMaterial", 0.95, 0.6, 0.1));
    assetObjects.push_back(ColourMaterial("StarMaterial", 1.0, 0.85, 0.1));
    assetObjects.push_back(ColourMaterial("WaterMaterial", 0.15, 0.35, 0.8));
    assetObjects.push_back(ColourMaterial("CableMaterial", 0.2, 0.2, 0.25));
    // Light on the dark tyre, so that the spoke and its blur show.
    assetObjects.push_back(ColourMaterial("WheelSpinMaterial", 0.8, 0.8, 0.75));
    AddWheelSpinAnimation(assetObjects);
}
} // namespace

bool IsLevelDescriptionPath(const std::string& path)
{
    return path.size() > std::char_traits<char>::length(kSuffix) &&
           path.compare(path.size() - std::char_traits<char>::length(kSuffix), std::string::npos, kSuffix) == 0;
}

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
        if (!index.is_number_integer() || index.get<int64_t>() < 1 || index.get<int64_t>() > 9999)
            throw DescriptionError("dataIndex", "a scene index from 1 to 9999 is expected");
        const std::string number = std::to_string(index.get<int64_t>());
        const std::string assets = "sharedassets" + number + ".assets";

        // Every level plays the game's one sound table and shows the one set of level screens, each
        // defined once beside the other content.
        json scene = {{"typeTrees", false},
                      {"externals", {assets}},
                      {"objects", json::parse(LevelSceneTemplateObjects())},
                      {"insertObjects", {kSoundTableObjectSet, kLevelScreensObjectSet}}};
        json shared = {{"typeTrees", false},
                       {"externals", {"mirel default resources"}},
                       {"objects", json::parse(LevelSharedAssetsTemplateObjects())}};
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
        error = description.path + ": " + failure.what();
        return false;
    }
}
