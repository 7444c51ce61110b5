#pragma once

#include <cstdint>

// The game's physics layers and tags, as the project's tag manager lists them. Layer numbers are
// those of the content; the collision matrix keeps wheels off decks (decks carry wheels by script),
// vehicles and joints off decks and supports, the second debris kind on level geometry only and
// zones on vehicles and wheels only, and the pick layer off every layer (its shapes serve the
// building input's picking alone); every other pair collides.
namespace Game::GameLayers
{
// Ground and level geometry; their objects also carry the tag of the same name.
inline constexpr const char* kLevel = "Level";
inline constexpr const char* kJoint = "Joint";
inline constexpr const char* kDeck = "Deck";
inline constexpr const char* kSupport = "Support";
inline constexpr const char* kDebris = "Debris";
inline constexpr const char* kDebris2 = "Debris2";
inline constexpr const char* kVehicle = "Vehicle";
inline constexpr const char* kWheel = "Wheel";
inline constexpr const char* kVehicleParts = "VehicleParts";
inline constexpr const char* kImpact = "Impact";
inline constexpr const char* kZone = "Zone";
inline constexpr const char* kPick = "Pick";

inline constexpr int32_t kLevelLayer = 9;
inline constexpr int32_t kJointLayer = 10;
inline constexpr int32_t kDeckLayer = 11;
inline constexpr int32_t kSupportLayer = 12;
inline constexpr int32_t kDebrisLayer = 13;
inline constexpr int32_t kDebris2Layer = 14;
inline constexpr int32_t kVehicleLayer = 15;
inline constexpr int32_t kWheelLayer = 16;
inline constexpr int32_t kVehiclePartsLayer = 17;
inline constexpr int32_t kImpactLayer = 18;
inline constexpr int32_t kZoneLayer = 19;
inline constexpr int32_t kPickLayer = 20;

// Tags.
inline constexpr const char* kLevelTag = "Level";
inline constexpr const char* kWheelTag = "Wheel";
inline constexpr const char* kVehicleTag = "Vehicle";
inline constexpr const char* kDeckTag = "Deck";
inline constexpr const char* kGoalTag = "Goal";
} // namespace Game::GameLayers
