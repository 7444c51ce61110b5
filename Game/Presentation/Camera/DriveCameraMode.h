#pragma once

#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Camera/CameraMode.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

// The camera while driving: it follows the first vehicle of the last spawn, aims at a point ahead
// of it in its direction of travel, pulls back further when the vehicle is fast and yaws with the
// vehicle's sideways speed. Its smoothing runs at the fixed time step's rate whatever the frame.
// Returning to building forgets the vehicle, so the next drive needs a new spawn. While a replay of
// the run plays behind a pause or the result, it follows the replay's copy of a vehicle the same
// way, the copy's speed measured from its anchor's movement (a copy has no vehicle body). Panning
// does nothing. Main thread only.
namespace Game
{

class DriveCameraMode : public CameraMode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DriveCameraMode, CameraMode, "Game", "DriveCameraMode")
    DriveCameraMode() {}

    // Squared speeds up to this keep the camera looking along +x on the grid.
    static constexpr float kMinAimSpeedSqr = 10.0f;
    // The speed at which the extra pull-back is full.
    static constexpr float kFullPullBackSpeed = 30.0f;
    // Two points this close (squared) are one.
    static constexpr float kSamePointSqr = 1e-10f;

    // --- Settings, in this order ---
    // Length of the look-ahead offset on the grid.
    MIREL_FIELD(float, lookAhead) = 3.0f;
    // Largest yaw in degrees.
    MIREL_FIELD(float, maxYaw) = 0.0f;
    // The sideways speed that gives the full yaw; 0 means always maxYaw.
    MIREL_FIELD(float, yawSpeed) = 30.0f;
    // Extra pull-back at full speed for a base distance of 0.
    MIREL_FIELD(float, maxExtraDistance) = 30.0f;
    // Not read here.
    MIREL_FIELD(float, spareDistance) = 30.0f;
    // The base distance at which the extra pull-back has shrunk to 0.
    MIREL_FIELD(float, extraDistanceRange) = 30.0f;
    // The initial zoom.
    MIREL_FIELD(float, exposedValue) = 25.0f;

    // --- State ---
    MIREL_FIELD(float, smoothedSideSpeed) = 0.0f;
    MIREL_FIELD(float, smoothedSpeed) = 0.0f;
    MIREL_FIELD(float, extraFactor) = 0.0f;
    MIREL_FIELD(float, speedFactor) = 0.0f;
    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    MIREL_FIELD(Ref<VehicleRegistry>, vehicles);
    MIREL_FIELD(Ref<MirelEngine::Transform>, anchor);
    MIREL_FIELD(MirelEngine::Vector2, gridOffset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, direction) = MirelEngine::Vector3{1.0f, 0.0f, 0.0f};
    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    // The vehicle's drive, which VehicleBody carries (Game/Vehicles/VehicleDrive.cpp); without it
    // the camera neither yaws nor pulls back.
    MIREL_FIELD(Ref<VehicleBody>, vehicleDrive);
    // The replay's copy followed instead of the vehicle, and its anchor's last position.
    MIREL_FIELD(bool, followsReplay) = false;
    MIREL_FIELD(Ref<MirelEngine::Transform>, replayAnchor);
    MIREL_FIELD(bool, hasReplaySample) = false;
    MIREL_FIELD(MirelEngine::Vector3, lastReplayPosition) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    // The live run's smoothing while the replay's copy is followed, given back after it.
    MIREL_FIELD(MirelEngine::Vector3, liveDirection) = MirelEngine::Vector3{1.0f, 0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, liveGridOffset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(float, liveSideSpeed) = 0.0f;
    MIREL_FIELD(float, liveSpeed) = 0.0f;
    MIREL_FIELD_F(Ref<StateTransitionCallback>, forgetVehicle, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VehiclesSpawnedHandler>, onVehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);

    float get_exposedValue() const { return exposedValue; }
    MIREL_METHOD(get_exposedValue)

    float InitialZoom() override { return exposedValue; }
    void MoveBy(MirelEngine::Vector2) override {}
    // The tracking, then the placement.
    void ApplyCamera() override;
    // The anchor's grid point plus the look-ahead; (0, 0) without an anchor.
    MirelEngine::Vector2 FocusOffset() override;
    MIREL_METHOD(InitialZoom)
    MIREL_METHOD(MoveBy)
    MIREL_METHOD(ApplyCamera)
    MIREL_METHOD(FocusOffset)

    // Only while driving and with a vehicle: the smoothed speeds and direction follow the
    // vehicle's velocity at the fixed step's rate. A velocity that is not finite is not blended in,
    // where it would stay for good.
    void Track();
    // Only with an anchor: the camera behind the look-ahead point, pulled back by speed and yawed.
    void Place();
    void PlaceAt(Ref<MirelEngine::Transform> at, bool hasDrive);
    // The smoothed speeds and direction take in one velocity (world units per second).
    void Follow(MirelEngine::Vector3 velocity);
    // The smoothing as a new vehicle or copy starts it: straight ahead, at rest.
    void ResetSmoothing();
    // The point equals its clamp into the effective region.
    bool IsInsideRegion(float x, float y);
    // A debug line between two grid points, drawn in the world.
    static void DrawGridLine(MirelEngine::Vector2 from, MirelEngine::Vector2 to);
    MIREL_METHOD(Track)
    MIREL_METHOD(Place)
    MIREL_METHOD(PlaceAt)
    MIREL_METHOD(Follow)
    MIREL_METHOD(ResetSmoothing)
    MIREL_METHOD(IsInsideRegion)
    MIREL_METHOD(DrawGridLine)

    // Follows the first vehicle of the spawn: the direction back to +x, the speeds to 0, and the
    // anchor under the vehicle's root.
    void OnVehiclesSpawned(Ref<VehicleList> spawned);
    void ForgetVehicle() { vehicle = nullptr; }
    MIREL_METHOD(OnVehiclesSpawned)
    MIREL_METHOD(ForgetVehicle)

    // Follows the replay's copies from now on; the live vehicle and its smoothing are kept for the
    // run's return. The copy followed is the first active anchor among them, looked up again while
    // there is none (a copy appears when the playback reaches its track, and a new clip makes new
    // ones); each copy found starts the direction and speeds afresh, as a spawn does.
    void FollowReplay();
    // Back to the live vehicle and its smoothing as it was.
    void StopFollowingReplay();
    bool get_FollowsReplay() const { return followsReplay; }
    // The first active camera anchor under the replay's root, or none.
    static Ref<MirelEngine::Transform> FindReplayAnchor();
    MIREL_METHOD(FollowReplay)
    MIREL_METHOD(StopFollowingReplay)
    MIREL_METHOD(get_FollowsReplay)
    MIREL_METHOD(FindReplayAnchor)

    // The camera rig first, then the state machine and the vehicle registry; once injected, the
    // listener that forgets the vehicle on 4 -> 2 and 6 -> 2.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void RegisterListeners();
    MIREL_METHOD(RegisterListeners)
    // The spawn handler while enabled.
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
};

} // namespace Game
