/*
 * Builds the two vehicles of a level as JSON: their meshes and materials, the wheels' spin
 * animation, and the object tree of each vehicle. AddVehicleAssets and AddWheelSpinAnimation write
 * shared assets, and AddVehicle writes scene objects that refer to them by name, so all three must
 * agree on names and on the order of the sub-meshes. A vehicle is a root holding three sibling
 * rigid bodies, the body and two wheels, with each wheel hinged to the body. The baked wheel
 * animation supplies the clips, the controller's name and the spoke's resting scale, which keeps
 * scene and assets in step.
 */
#include "Tools/ContentBuilder/Levels/LevelVehicles.h"

#include "Runtime/Animation/ClipSetBindings.h"
#include "Tools/ContentBuilder/Levels/LevelScenery.h"
#include "Tools/AnimationBaker/GenericAnimation.h"

namespace Mirel::ContentBuilder::Levels
{
namespace
{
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

// The wheels' spoke sits this far in front of the wheel's face (its cylinder ends at z = -0.2), on
// the camera's side.
constexpr double kSpinOffset = -0.22;
// The speed parameter at the top drive speed: the spoke shows its blur there, its plain spin at a
// third of it (GetWheelSpinAnimation).
constexpr double kSpinParameterScale = 3.0;

// The spoke's scale before its animator first writes it: the resting clip's.
json WheelSpinRestScale()
{
    // The clip's first curve is taken as the scale without a look at its attribute, so WheelRest
    // has to list its scale curve first.
    for (const animationbaker::GenericClipSource& clip : animationbaker::GetWheelSpinAnimation().clips)
        if (clip.name == "WheelRest")
            return {{"x", clip.curves[0].value[0]}, {"y", clip.curves[0].value[1]}, {"z", clip.curves[0].value[2]}};
    // Without a clip of that name the spoke starts at its mesh's full size.
    return {{"x", 1}, {"y", 1}, {"z", 1}};
}
} // namespace

// The values are positional, and most are plain numbers of one type: a member added or moved in
// VehicleSpec shifts them and may still compile. Check both vehicles after any change there.
const VehicleSpec kCar = {"Car", "CarBodyBox", "CarMaterial", 1.2, 0.3, 2.0, 0.5, 0.9, -0.4, 4.0, 0.2, 50.0, 800.0,
                          180.0, "VehicleTrimMaterial"};
// The body mesh, paint and trim names differ from the car's because both vehicles' assets go into
// one list and are looked up by name.
const VehicleSpec kTruck = {"Truck", "TruckBodyBox", "TruckMaterial", 1.7, 0.45, 5.0, 0.8, 1.2, -0.55, 7.0, 0.3, 200.0,
                            900.0, 90.0, "TruckCargoMaterial"};

// The coordinates are relative to the body's own transform, which AddVehicle leaves at the
// vehicle's origin. Each mesh is given all three sub-meshes, since the renderer lists three
// materials in this order.
void AddVehicleAssets(json& assetObjects)
{
    // Sub-meshes: paint, windows, second colour. The vehicles drive towards -x, so the front is there;
    // the windows are on the face the camera sees (-z), just in front of it.
    constexpr int kPaint = 0, kGlass = 1, kTrim = 2;
    // MeshMaker winds a face to suit its normal, so the window points below may run either way
    // round.
    const Vec3 toCamera{0, 0, -1};
    {
        MeshMaker car(3);
        // The outline must be convex, which is why the car is two prisms: the step from bonnet to
        // cabin could not be part of one.
        car.Prism(kPaint, {{-1.32, -0.32}, {1.30, -0.32}, {1.34, 0.05}, {1.22, 0.30}, {-1.16, 0.28}, {-1.34, 0.05}},
                  -0.5, 0.5);
        // The cabin starts at y 0.27, a little under the lower body's top edge (0.28 at the front,
        // 0.30 at the back), so the two overlap and no slit shows. It is also narrower, 0.42 to
        // each side against 0.5.
        car.Prism(kPaint, {{-0.55, 0.27}, {0.95, 0.27}, {0.80, 0.84}, {-0.18, 0.84}}, -0.42, 0.42);
        // The glass lies at z -0.43, 0.01 in front of the cabin's face at -0.42; in the same plane
        // the two would flicker. Its slanted front edge stays inside the cabin's: at y 0.36 the
        // glass begins at x -0.44 and the cabin at about -0.49.
        car.Polygon(kGlass, {{-0.44, 0.36, -0.43}, {0.10, 0.36, -0.43}, {0.10, 0.75, -0.43}, {-0.16, 0.75, -0.43}},
                    toCamera);
        // It starts 0.1 behind the first window's end, which leaves a strip of paint between them.
        car.Polygon(kGlass, {{0.20, 0.36, -0.43}, {0.84, 0.36, -0.43}, {0.74, 0.75, -0.43}, {0.20, 0.75, -0.43}},
                    toCamera);
        // The trim reaches past the paint on every exposed side, to x -1.40 against -1.34 and z
        // 0.52 against 0.5, so it is not buried in the body.
        car.Box(kTrim, {-1.40, -0.30, -0.52}, {-1.18, -0.10, 0.52});
        car.Box(kTrim, {1.16, -0.30, -0.52}, {1.38, -0.10, 0.52});
        assetObjects.push_back(car.Build(kCar.bodyMesh));
    }
    {
        MeshMaker truck(3);
        // The low bed runs the full length, and its top at y -0.15 is the floor on which both the
        // cab and the cargo box stand.
        truck.Box(kPaint, {-1.76, -0.45, -0.5}, {1.76, -0.15, 0.5});
        // The cab ends at x -0.74 and the cargo box starts at -0.64, so a gap of 0.1 keeps them
        // apart. Moving either edge has to keep that in mind.
        truck.Prism(kPaint, {{-1.76, -0.15}, {-0.74, -0.15}, {-0.74, 1.05}, {-1.45, 1.05}, {-1.76, 0.55}}, -0.48, 0.48);
        // Again 0.01 in front of the face behind it, here the cab's at z -0.48.
        truck.Polygon(kGlass, {{-1.62, 0.50, -0.49}, {-0.90, 0.50, -0.49}, {-0.90, 0.93, -0.49}, {-1.40, 0.93, -0.49}},
                      toCamera);
        // At 0.52 to each side the cargo box is the widest piece, standing out over the bed's 0.5.
        truck.Box(kTrim, {-0.64, -0.15, -0.52}, {1.76, 1.22, 0.52});
        assetObjects.push_back(truck.Build(kTruck.bodyMesh));
    }
    // The paint and trim names come from the specs, as AddVehicle's references do. The glass is
    // one material for both vehicles, and its name is spelled out again in AddVehicle.
    assetObjects.push_back(ColourMaterial(kCar.material, 0.75, 0.1, 0.07));
    assetObjects.push_back(ColourMaterial(kTruck.material, 0.95, 0.6, 0.1));
    assetObjects.push_back(ColourMaterial("VehicleGlassMaterial", 0.20, 0.28, 0.38));
    assetObjects.push_back(ColourMaterial(kCar.trimMaterial, 0.18, 0.18, 0.20));
    assetObjects.push_back(ColourMaterial(kTruck.trimMaterial, 0.86, 0.86, 0.82));
}

// Translates the baker's description of the animation into asset JSON, clips first and then the
// controller that blends them. Nothing is computed here: lengths, values and thresholds are the
// baker's.
void AddWheelSpinAnimation(json& assetObjects)
{
    const animationbaker::WheelSpinAnimation& animation = animationbaker::GetWheelSpinAnimation();
    for (const animationbaker::GenericClipSource& clip : animation.clips)
    {
        json curves = json::array();
        // Only position is recognised; every other attribute is written as a scale, so a clip with
        // another kind of curve needs a new case here. A curve carries a single x, y, z value
        // rather than keys over time.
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
    // A motion names its clip, so the name must be that of one of the clips written above. The
    // thresholds are in units of the controller's parameter, which the wheels'
    // SpeedAnimatorParameter scales.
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

// Each object is pushed under a path name such as "Car/Body/Rigidbody", and the others refer to it
// by that path. Every entry in an m_Component list needs an object of the same name further down,
// and its number goes with that object's class. A component added in one place must be added in
// the other.
void AddVehicle(json& objects, const VehicleSpec& v, const std::string& assets)
{
    // The path names carry the vehicle's name, so the car's and the truck's parts stay distinct in
    // one list, while m_Name keeps the short form.
    const std::string root = v.name;
    const std::string body = root + "/Body";
    objects.push_back({{"name", root},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", root},
                         {"m_Component",
                          {Component(4, root + "/Transform"), Component(114, root + "/VehicleBridgeMass"),
                           Component(114, root + "/RecordedObject")}},
                         {"m_IsActive", true},
                         {"m_Layer", 15}}}});
    // The children are named before they are pushed, which works because the links are plain
    // strings. The body and the wheels are siblings here: a wheel under the body would inherit its
    // motion on top of its own simulation.
    objects.push_back(
        {{"name", root + "/Transform"},
         {"class", "Transform"},
         {"fields",
          {{"m_GameObject", root},
           {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
           {"m_Children", {body + "/Transform", root + "/FrontWheel/Transform", root + "/RearWheel/Transform"}},
           {"m_Father", "Prefabs/Transform"}}}});
    // This mass is separate from the rigid bodies' own: bridgeMass goes to the script, while
    // bodyMass and wheelMass go to the physics.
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
    // One material per sub-mesh, in the mesh's order of paint, glass and trim. Swapping two
    // entries would recolour the vehicle without any error.
    objects.push_back({{"name", body + "/MeshRenderer"},
                       {"class", "MeshRenderer"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_CastShadows", 1},
                         {"m_ReceiveShadows", false},
                         {"m_Materials",
                          {AssetRef(assets, v.material), AssetRef(assets, "VehicleGlassMaterial"),
                           AssetRef(assets, v.trimMaterial)}}}}});
    objects.push_back({{"name", body + "/Transform"},
                       {"class", "Transform"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_LocalPosition", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"m_Father", root + "/Transform"}}}});
    // The constraints leave three motions free: along x, along y and turning about z. The drag is
    // set on the body alone; the wheels get none here, as it would brake their rolling.
    objects.push_back({{"name", body + "/Rigidbody"},
                       {"class", "Rigidbody"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_Mass", v.bodyMass},
                         {"m_AngularDrag", kBodyAngularDrag},
                         {"m_Constraints", kInPlane}}}});
    // The spec holds half extents and the collider takes full sizes, so a half length of 1.2 gives
    // a box 2.4 long. The depth of 1 spans z -0.5 to 0.5, the car's painted sides.
    objects.push_back(
        {{"name", body + "/BoxCollider"},
         {"class", "BoxCollider"},
         {"fields",
          {{"m_GameObject", body}, {"m_Size", {{"x", 2 * v.halfLength}, {"y", 2 * v.halfHeight}, {"z", 1}}}}}});
    // The top speed is the same for both vehicles; how they gather and lose speed comes from the
    // spec.
    objects.push_back({{"name", body + "/VehicleBody"},
                       {"class", "MonoBehaviour"},
                       {"fields",
                        {{"m_GameObject", body},
                         {"m_Script", "VehicleBodyScript"},
                         {"maxDriveSpeed", kMaxDriveSpeed},
                         {"airAngularVelocity", v.airAngularVelocity},
                         {"acceleration", v.acceleration},
                         {"rollingResistance", v.rollingResistance}}}});
    // These scripts need no fields of their own. The script's object name is the component's with
    // "Script" added, as in "CameraAnchorScript", and the four must match the body's component
    // list.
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
    // Both wheels are built alike; only the names, the side they sit on and the isFront flag
    // differ.
    for (const bool front : {true, false})
    {
        const std::string wheel = root + (front ? "/FrontWheel" : "/RearWheel");
        // Wheels have a layer and a tag of their own, where the root and the body share layer 15
        // and set no tag.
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
        // The same cylinder mesh serves the wheels of both vehicles and the spokes, which differ
        // from it by scale and material.
        objects.push_back({{"name", wheel + "/MeshFilter"},
                           {"class", "MeshFilter"},
                           {"fields", {{"m_GameObject", wheel}, {"m_Mesh", AssetRef(assets, "WheelCylinder")}}}});
        objects.push_back({{"name", wheel + "/MeshRenderer"},
                           {"class", "MeshRenderer"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_CastShadows", 1},
                             {"m_ReceiveShadows", false},
                             {"m_Materials", {AssetRef(assets, "WheelMaterial")}}}}});
        // The position is relative to the root, but as the body rests at the root's origin it is
        // also the wheel's offset from the body's centre, where the hinge has to hold it.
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
        // The wheel is held in the plane by the same constraints as the body. If only one of them
        // were, the hinge would have to fight the other's sideways drift.
        objects.push_back(
            {{"name", wheel + "/Rigidbody"},
             {"class", "Rigidbody"},
             {"fields", {{"m_GameObject", wheel}, {"m_Mass", v.wheelMass}, {"m_Constraints", kInPlane}}}});
        // The height includes the round ends, so a height of 1 with a radius of 0.5 leaves no
        // straight part: the collider is a ball, and in the level's plane it rolls as a circle of
        // radius 0.5.
        objects.push_back(
            {{"name", wheel + "/CapsuleCollider"},
             {"class", "CapsuleCollider"},
             {"fields", {{"m_GameObject", wheel}, {"m_Radius", 0.5}, {"m_Height", 1}, {"m_Direction", 2}}}});
        // The hinge turns about z, the one rotation the constraints leave free. It connects to the
        // body's Rigidbody component, not to its game object. One spec value limits both force and
        // torque, and exceeding either breaks the wheel off.
        objects.push_back({{"name", wheel + "/HingeJoint"},
                           {"class", "HingeJoint"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_ConnectedBody", body + "/Rigidbody"},
                             {"m_Axis", {{"x", 0}, {"y", 0}, {"z", 1}}},
                             {"m_BreakForce", v.breakForce},
                             {"m_BreakTorque", v.breakForce}}}});
        // The wheel points at the VehicleBody component, so it reaches the drive settings given
        // there without searching the tree.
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
        // The controller's name is read from the source AddWheelSpinAnimation writes it from, so a
        // renamed controller stays linked. That asset has to be among the shared assets this scene
        // refers to.
        objects.push_back(
            {{"name", wheel + "/Animator"},
             {"class", "Animator"},
             {"fields",
              {{"m_GameObject", wheel},
               {"m_Controller", AssetRef(assets, animationbaker::GetWheelSpinAnimation().controller.name.c_str())}}}});
        // The scale brings the wheel's speed into the range of the blend tree's thresholds, so it
        // and the baker's thresholds have to change together.
        objects.push_back({{"name", wheel + "/SpeedAnimatorParameter"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", wheel},
                             {"m_Script", "SpeedAnimatorParameterScript"},
                             {"scale", kSpinParameterScale}}}});
    }
}
} // namespace Mirel::ContentBuilder::Levels
