#pragma once

// The two vehicle sets every described level holds, as scene objects and shared assets: a body and
// two wheels on hinges each, the wheels' spoke animated by speed; the drawn bodies. Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

#include <string>

namespace Mirel::ContentBuilder::Levels
{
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
    // The body's second colour: the car's bumpers, the truck's cargo box.
    const char* trimMaterial;
};

// The two vehicle sets every described level holds; the level's theme picks one by name. The
// truck weighs more on the bridge and pulls harder; the car turns quickly enough in the air for
// the ramp levels' flips. Both axles hold the strike of a wheel against a joint on a sound deck
// (the deck carries its wheels a little below the joints' tops): a car that lost a wheel there
// would rear up on the one left and go over.
extern const VehicleSpec kCar;
extern const VehicleSpec kTruck;

// The vehicle's prefab under "Prefabs/Transform": its root, its body and its wheels.
void AddVehicle(json& objects, const VehicleSpec& v, const std::string& assets);
// The wheels' animation as content objects: its clips, then its controller over them.
void AddWheelSpinAnimation(json& assetObjects);
// The vehicles' drawn bodies and their materials: the car with its cabin and the truck with its cab
// and cargo box, each body's paint, windows and second colour one sub-mesh. What is drawn reaches a
// little beyond the body's collider (the bumpers, the cabin on top); the collider stays the box.
void AddVehicleAssets(json& assetObjects);
} // namespace Mirel::ContentBuilder::Levels
