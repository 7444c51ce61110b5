/*
 * Places the camera behind a moving anchor, looking ahead along its smoothed motion and pulling
 * back with speed. ApplyCamera picks the source: the spawned vehicle's velocity through Track, or
 * the replay copy's change of position between frames. Both feed Follow, which updates the
 * direction, grid offset and smoothed speeds that PlaceAt then reads. As the two sources share
 * that state, FollowReplay sets the live values aside and StopFollowingReplay puts them back.
 */
#include "Game/Presentation/Camera/DriveCameraMode.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Presentation/Camera/CameraAnchor.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;
using ME::Vector3;

namespace
{
bool IsFinite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Ref<System::Collections::IEnumerator> DriveCameraModeStart(Ref<DriveCameraMode> mode, Ref<System::Object> base)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(mode.Get());
    // The base class's own set-up steps come first, then the two injections; RegisterListeners
    // needs levelFlow and so runs last.
    co_yield base;
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(Behaviour::Inject<LevelStateMachine>(self, mode->levelFlow),
                                                          Behaviour::Inject<VehicleRegistry>(self, mode->vehicles)));
    mode->RegisterListeners();
}

// The transitions back to building, after which the vehicle is gone.
constexpr LevelState kForgetFrom[] = {LevelState::Driving, LevelState::Result};
} // namespace

Ref<Tarnwell::DependencySet> DriveCameraMode::DeclareDependencies()
{
    Ref<DriveCameraMode> self(this);
    Ref<System::Object> base(CameraMode::DeclareDependencies().GetObject());
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DriveCameraModeStart>(self, base).GetObject());
}

void DriveCameraMode::RegisterListeners()
{
    Ref<DriveCameraMode> self(this);
    // Kept in a field because OnDestroyEx needs the same callback to take the listeners off again.
    forgetVehicle = StateTransitionCallback::Bind<&DriveCameraMode::ForgetVehicle>(self);
    for (LevelState from : kForgetFrom)
        levelFlow->AddTransitionListener(SR::New<StateTransitionListener>(from, LevelState::Building, forgetVehicle, 0));
}

void DriveCameraMode::OnEnableEx()
{
    // Made once and reused, so that disabling removes the very handler that enabling added.
    if (onVehiclesSpawned.IsNull())
        onVehiclesSpawned = VehiclesSpawnedHandler::Bind<&DriveCameraMode::OnVehiclesSpawned>(Ref<DriveCameraMode>(this));
    if (IsAlive(vehicles.Get()))
        vehicles->add_VehiclesSpawned(onVehiclesSpawned);
}

void DriveCameraMode::OnDisableEx()
{
    if (IsAlive(vehicles.Get()) && !onVehiclesSpawned.IsNull())
        vehicles->remove_VehiclesSpawned(onVehiclesSpawned);
}

void DriveCameraMode::OnDestroyEx()
{
    if (IsAlive(levelFlow.Get()) && !forgetVehicle.IsNull())
        levelFlow->RemoveTransitionListener(forgetVehicle);
}

void DriveCameraMode::OnVehiclesSpawned(Ref<VehicleList> spawned)
{
    // Cleared before the early returns below, so a spawn without a usable marker leaves no anchor
    // and Place does not move the camera.
    anchor = nullptr;
    ResetSmoothing();
    // Only the first vehicle of the list is followed; a null or empty list forgets the previous
    // one.
    vehicle = spawned.IsNull() || spawned->Count() == 0 ? nullptr : (*spawned)[0];
    vehicleDrive = IsAlive(vehicle.Get()) ? vehicle->GetComponent<VehicleBody>() : nullptr;
    if (!IsAlive(vehicle.Get()))
        return;
    Ref<ME::Transform> root = vehicle->get_transform()->get_parent();
    if (!IsAlive(root.Get()))
        return;
    // The search starts at the vehicle's parent, so the marker may sit beside the vehicle as well
    // as under it.
    Ref<CameraAnchor> marker = root->GetComponentInChildren<CameraAnchor>();
    if (IsAlive(marker.Get()))
        anchor = marker->get_transform();
}

void DriveCameraMode::Track()
{
    // Outside the driving state the smoothed values stand still, while ApplyCamera goes on calling
    // Place with them.
    if (!IsAlive(levelFlow.Get()) || levelFlow->GetState() != static_cast<int32_t>(LevelState::Driving) ||
        !IsAlive(vehicle.Get()))
        return;
    Follow(vehicle->get_centerOfMassVelocity());
    const Vector3 at = vehicle->get_transform()->get_position();
    ME::Debug::DebugDrawLine(at, at + Vector3{-direction.x, direction.y, 0.0f} * 10.0f);
}

void DriveCameraMode::Follow(Vector3 v)
{
    // The smoothed values feed back into themselves, so a single NaN blended in would stay in them
    // until the next reset.
    if (!IsFinite(v))
        return;
    const float dt = ME::Time::get_fixedDeltaTime();
    // Each call closes a share of the gap: with a step of 0.02 and a side speed of 10, the value
    // goes from 0 to 0.2. The overall speed follows at three quarters of that rate.
    smoothedSideSpeed = ME::MathfLerp(smoothedSideSpeed, v.x, dt);
    smoothedSpeed = ME::MathfLerp(smoothedSpeed, v.Vector3Magnitude(), dt * 0.75f);
    Vector3 aim{1.0f, 0.0f, 0.0f};
    // Slow motion has no dependable direction, so the aim falls back to (1, 0, 0). A velocity of
    // (3, 4, 0) gives (-3, 3, 0), normalised to about (-0.71, 0.71, 0).
    if (v.Vector3SqrMagnitude() > kMinAimSpeedSqr)
        aim = ME::Vector3NormalizeStatic(Vector3{-v.x, 0.75f * v.y, v.z});
    // The blend is not normalised again, so its length drops below 1 during a turn and the
    // look-ahead shortens with it.
    direction = ME::Vector3Lerp(direction, aim, dt);
    gridOffset = Vector2{direction.x, direction.y} * lookAhead;
}

void DriveCameraMode::ResetSmoothing()
{
    direction = Vector3{1.0f, 0.0f, 0.0f};
    // PlaceAt reads the offset, not the direction, so the offset has to be reset along with it.
    gridOffset = Vector2{direction.x, direction.y} * lookAhead;
    smoothedSideSpeed = 0.0f;
    smoothedSpeed = 0.0f;
}

void DriveCameraMode::Place()
{
    PlaceAt(anchor, IsAlive(vehicleDrive.Get()));
}

void DriveCameraMode::PlaceAt(Ref<ME::Transform> at, bool hasDrive)
{
    if (!IsAlive(at.Get()))
        return;
    // The look-ahead is in grid units, so it is added in grid coordinates and the sum converted
    // back to world.
    const Vector3 focus = GridMath::GridToWorld(GridMath::WorldToGrid(at->get_position()) + gridOffset);
    const float d = zoom;
    speedFactor = ME::MathfInverseLerp(0.0f, kFullPullBackSpeed, std::fabs(smoothedSpeed));
    extraFactor = ME::MathfInverseLerp(0.0f, extraDistanceRange, d);
    // The extra distance grows with speed and shrinks with zoom. At full pull-back speed, a zoom
    // of half extraDistanceRange adds half of maxExtraDistance; a zoom of 0 adds all of it.
    float extra = ME::MathfLerp(0.0f, ME::MathfLerp(maxExtraDistance, 0.0f, extraFactor), speedFactor);
    if (!hasDrive)
        extra = 0.0f;
    Ref<ME::Transform> camera = viewHelper->cameraTransform;
    // The zoom value is half the distance to the focus, hence the doubling: zoom 10 with 2 extra
    // puts the camera 24 units back.
    const Vector3 position = focus - viewHelper->viewDirection * ((d + extra) * 2.0f);
    if (!std::isnan(position.x))
        camera->set_position(position);
    float yaw = 0.0f;
    // The side speed maps onto the yaw with its sign turned: with yawSpeed 10 and maxYaw 5, a
    // speed of 10 gives -5, 0 gives 0 and -10 gives 5. A yawSpeed of 0 would leave no range to
    // interpolate over, so it has its own case.
    if (hasDrive)
        yaw = yawSpeed == 0.0f ? maxYaw
                               : ME::MathfLerp(-maxYaw, maxYaw, ME::MathfInverseLerp(yawSpeed, -yawSpeed, smoothedSideSpeed));
    // Starts from the rotation captured at set-up, so the yaw does not add up from frame to frame.
    camera->set_rotation(viewHelper->viewRotation * ME::Quaternion::AngleAxis(yaw, Vector3{0.0f, 1.0f, 0.0f}));
}

void DriveCameraMode::ApplyCamera()
{
    if (!followsReplay)
    {
        Track();
        Place();
        return;
    }
    if (!IsAlive(replayAnchor.Get()) || !replayAnchor->get_gameObject()->get_activeInHierarchy())
    {
        // A copy found afresh (the first, or one of a new clip) starts the smoothing as a spawn
        // does, so that a replay frames the same whatever the camera showed before it.
        replayAnchor = FindReplayAnchor();
        // The last position belongs to another copy; comparing with it would read the jump between
        // the two as speed.
        hasReplaySample = false;
        if (!IsAlive(replayAnchor.Get()))
            return;
        ResetSmoothing();
    }
    // The copy's speed over the last frame; a frame in which it did not move (the replay paused or
    // no time passed) leaves the smoothing as it was.
    const Vector3 at = replayAnchor->get_position();
    const float dt = ME::Time::get_deltaTime();
    // The first sample only records a position. After that, a move of 0.1 in 0.02 seconds counts
    // as a velocity of 5.
    if (hasReplaySample && dt > 0.0f && (at - lastReplayPosition).Vector3SqrMagnitude() > 0.0f)
        Follow((at - lastReplayPosition) / dt);
    lastReplayPosition = at;
    hasReplaySample = true;
    // Passing true gives the replay the same speed-dependent distance and yaw as a vehicle with a
    // body.
    PlaceAt(replayAnchor, true);
}

void DriveCameraMode::FollowReplay()
{
    // A second call would overwrite the saved live values with those of the replay.
    if (followsReplay)
        return;
    liveDirection = direction;
    liveGridOffset = gridOffset;
    liveSideSpeed = smoothedSideSpeed;
    liveSpeed = smoothedSpeed;
    followsReplay = true;
    // Without an anchor the next ApplyCamera looks for the copy and, once it finds one, resets the
    // smoothing.
    replayAnchor = nullptr;
    hasReplaySample = false;
}

void DriveCameraMode::StopFollowingReplay()
{
    if (!followsReplay)
        return;
    followsReplay = false;
    replayAnchor = nullptr;
    direction = liveDirection;
    gridOffset = liveGridOffset;
    smoothedSideSpeed = liveSideSpeed;
    smoothedSpeed = liveSpeed;
}

// Searches all anchors and tells the replay's copy from the live vehicle by the name of its
// topmost object. While no active copy exists, ApplyCamera repeats this search on every call.
Ref<ME::Transform> DriveCameraMode::FindReplayAnchor()
{
    Ref<System::String> rootName = ReplayRoots::get_RootName();
    Ref<System::TypeArrayOf<CameraAnchor>> anchors = ME::Object::FindObjectsOfType<CameraAnchor>();
    for (int32_t i = 0; !anchors.IsNull() && i < anchors->GetLength(); ++i)
    {
        Ref<CameraAnchor> marker = (*anchors)[i];
        if (!IsAlive(marker.Get()) || !marker->get_gameObject()->get_activeInHierarchy())
            continue;
        Ref<ME::Transform> transform = marker->get_transform();
        if (System::String::Equals(transform->get_root()->get_gameObject()->get_name(), rootName))
            return transform;
    }
    return nullptr;
}

Vector2 DriveCameraMode::FocusOffset()
{
    Ref<ME::Transform> at = followsReplay ? replayAnchor : anchor;
    if (!IsAlive(at.Get()))
        return Vector2{0.0f, 0.0f};
    // The result is the grid point looked at, with the look-ahead included, not the offset alone.
    return GridMath::WorldToGrid(at->get_position()) + gridOffset;
}

void DriveCameraMode::DrawGridLine(Vector2 from, Vector2 to)
{
    ME::Debug::DebugDrawLine(GridMath::GridToWorld(from), GridMath::GridToWorld(to));
}

bool DriveCameraMode::IsInsideRegion(float x, float y)
{
    const Vector2 point{x, y};
    // A point is inside when clamping leaves it where it is, within a small tolerance for
    // rounding.
    return (ClampToEffectiveRegion(point) - point).Vector2SqrMagnitude() < kSamePointSqr;
}

} // namespace Game
