/*
 * Drives the level's camera by keeping one of three modes active: building, driving or target.
 * Level state transitions and replay events choose the mode, and gestures reach it as pans and
 * zooms. Pinches zoom at once, while drags add up in pixels until LateUpdate turns them into one
 * pan in grid units. Once the dependencies are injected, SetUpAfterInjection registers the
 * listeners and gives the modes their limits; the first switch to building then frames the fixed
 * joints, and a change of screen size frames them again.
 */
#include "Game/Presentation/Camera/BuildCameraController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/GameNames.h"
#include "Game/Presentation/Camera/CameraRegionMarker.h"
#include "Game/Utilities/GameUtility.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{

namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;
using ME::Vector3;

namespace
{
// Where the camera's ray through the screen point (pixels) meets the plane z = 0; false for a ray
// along the plane.
bool PointOnPlaneUnder(const Ref<ME::Camera>& camera, Vector2 screenPoint, Vector3& point)
{
    const ME::Ray ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    const Vector3 direction = ray.RayGetDirection();
    // The division below needs a direction that leaves the plane. From a height z of -20 with a
    // direction z of 0.5, the distance along the ray is 20 / 0.5 = 40.
    if (std::fabs(direction.z) < 1e-6f)
        return false;
    point = ray.RayGetPoint(-ray.RayGetOrigin().z / direction.z);
    return true;
}

Ref<System::Collections::IEnumerator> ControllerStart(Ref<BuildCameraController> controller,
                                                      Ref<System::Object> dependencies)
{
    // The set-up uses the injected fields, so it has to wait until this step has been completed.
    co_yield dependencies;
    controller->SetUpAfterInjection();
}

// The transitions the controller listens to, in registration order.
struct ModeTransition
{
    // A pair with the same state on both sides, such as Driving to Driving, stands for that state
    // being entered again.
    LevelState from;
    LevelState to;
    int mode; // 0 build, 1 drive, 2 target, 3 target only while a replay goes
};
// The mode number is an index into the callbacks array in SetUpAfterInjection, so the two must
// keep the same order. Pausing from Building has its own number, as there may be no run to show.
constexpr ModeTransition kModeTransitions[] = {
    {LevelState::StartBuilding, LevelState::Building, 0}, {LevelState::Driving, LevelState::Building, 0},
    {LevelState::Result, LevelState::Building, 0},        {LevelState::Paused, LevelState::Building, 0},
    {LevelState::Driving, LevelState::Driving, 1},        {LevelState::StartDriving, LevelState::Driving, 1},
    {LevelState::Building, LevelState::Driving, 1},       {LevelState::Result, LevelState::Driving, 1},
    {LevelState::Paused, LevelState::Driving, 1},         {LevelState::StartReplay, LevelState::Paused, 2},
    {LevelState::Building, LevelState::Paused, 3},        {LevelState::Driving, LevelState::Paused, 2},
    {LevelState::Result, LevelState::ResultPaused, 2},
};
} // namespace

// --- Modes ---

void BuildCameraController::set_CurrentMode(Ref<ICameraMode> mode)
{
    // The old mode is switched off before the new one goes on, so two are not active together.
    // Setting the mode that is already current switches it off and on again; null leaves no mode
    // active.
    if (!currentMode.IsNull())
        currentMode->set_IsActive(false);
    currentMode = mode;
    if (!currentMode.IsNull())
        currentMode->set_IsActive(true);
}

void BuildCameraController::SwitchToBuildMode()
{
    // Must come before the switch, since it acts on whichever mode is current. The drive mode also
    // serves replays, so its following is ended here as well.
    StopMomentum();
    driveMode->StopFollowingReplay();
    set_CurrentMode(Ref<ICameraMode>(buildMode.Get()));
    // Once, when the level opens: coming back from a run keeps the view the player left.
    if (!buildAreaFramed)
    {
        // Stays set even when no fixed joint is found; from then on a change of screen size is
        // what frames the area.
        buildAreaFramed = true;
        FrameBuildArea();
    }
}

void BuildCameraController::SwitchToDriveMode()
{
    StopMomentum();
    driveMode->StopFollowingReplay();
    set_CurrentMode(Ref<ICameraMode>(driveMode.Get()));
}

void BuildCameraController::SwitchToTargetMode()
{
    StopMomentum();
    // A replay that is loaded and not stopped is watched through the drive mode, which follows it.
    // Otherwise the target mode takes over, with the following cleared so that the drive mode's
    // next use is for a real run.
    if (IsAlive(replayPlayer.Get()) && replayPlayer->get_HasClip() && !replayPlayer->get_IsStopped())
    {
        driveMode->FollowReplay();
        set_CurrentMode(Ref<ICameraMode>(driveMode.Get()));
        return;
    }
    driveMode->StopFollowingReplay();
    set_CurrentMode(Ref<ICameraMode>(targetMode.Get()));
}

void BuildCameraController::SwitchToTargetModeWhileAReplayGoes()
{
    // Paused while building, with no replay going (none yet, or the last run's only loaded), there
    // is no run to frame: the building view the player left stays under the pause screen.
    if (!IsAlive(replayPlayer.Get()) || !replayPlayer->get_HasClip() || replayPlayer->get_IsStopped())
    {
        StopMomentum();
        return;
    }
    SwitchToTargetMode();
}

void BuildCameraController::OnReplayStarted()
{
    // The choice between the modes is made again only if the target view is showing; a building or
    // driving view is left as it is.
    if (currentMode.Get() == static_cast<ICameraMode*>(targetMode.Get()))
        SwitchToTargetMode();
}

void BuildCameraController::OnReplayStopped()
{
    // The test for following keeps a real run's view in place, since that uses the same drive
    // mode. The switch reaches the target mode if the player reports itself stopped by now.
    if (driveMode->get_FollowsReplay() && currentMode.Get() == static_cast<ICameraMode*>(driveMode.Get()))
        SwitchToTargetMode();
}

// --- Pan and zoom ---

void BuildCameraController::Pan(Vector2 gridDelta)
{
    if (currentMode.IsNull())
        return;
    currentMode->Move(gridDelta);
    dynamicFrameRate->Activate();
}

void BuildCameraController::Zoom(float input)
{
    // A screen without height has no scale to zoom by.
    if (input == 0.0f || currentMode.IsNull() || ME::Screen::get_height() <= 0)
        return;
    // The step grows with the camera's distance. With a base factor of 1, a distance factor of 20
    // and 0.05 grid units per pixel, an input of 0.5 gives (1 + 0.05 * 20) * 0.5 = 1.
    const float scaled = (zoomBaseFactor + GridUnitsPerPixel(viewHelper->Zoom()) * zoomDistanceFactor) * input;
    currentMode->Zoom(scaled);
}

void BuildCameraController::ZoomAbout(float input, Vector2 screenPoint)
{
    if (input == 0.0f || currentMode.IsNull() || ME::Screen::get_height() <= 0)
        return;
    Ref<ME::Camera> camera = viewHelper->camera;
    Vector3 before;
    // Taken before the zoom, as the old view is gone afterwards. The second lookup relies on the
    // mode having moved the camera by the time Zoom returns. If either lookup misses the plane,
    // the zoom stands without a correcting pan.
    const bool found = IsAlive(camera.Get()) && PointOnPlaneUnder(camera, screenPoint, before);
    Zoom(input);
    Vector3 after;
    if (!found || !PointOnPlaneUnder(camera, screenPoint, after))
        return;
    // The focus moves by what the zoom moved from under the point, so that it comes back there.
    const Vector2 shift = GridMath::WorldToGrid(before - after);
    if (shift.Vector2Magnitude() > 0.0f)
        Pan(shift);
}

void BuildCameraController::AddDragDelta(Vector2 screenDelta)
{
    // Deltas are summed with their sign turned: drags of (3, 0) and (2, 0) within one frame leave
    // (-5, 0) for LateUpdate.
    if (dragPanEnabled)
        dragAccumulator = dragAccumulator - screenDelta;
}

void BuildCameraController::StopMomentum()
{
    if (!currentMode.IsNull())
        currentMode->StopMomentum();
}

Vector2 BuildCameraController::BeginDrag()
{
    if (currentMode.IsNull())
        return Vector2{0.0f, 0.0f};
    return currentMode->BeginDrag();
}

void BuildCameraController::EndDrag()
{
    if (!currentMode.IsNull())
        currentMode->EndDrag();
}

Vector2 BuildCameraController::RestrictDelta(Vector2 gridDelta)
{
    // Without a mode there are no limits to apply, so the delta comes back unchanged.
    if (currentMode.IsNull())
        return gridDelta;
    return currentMode->RestrictDelta(gridDelta);
}

float BuildCameraController::GridUnitsPerPixel(float d)
{
    const int32_t height = ME::Screen::get_height();
    if (height <= 0)
        return 0.0f;
    // Half the view's height in grid units at distance d, divided by half the screen's height in
    // pixels. With a field of view of 90 degrees, d = 20 and 800 pixels, that is 1 * 20 / 400 =
    // 0.05.
    return std::tan(viewHelper->FieldOfView() * kDegreesToRadians * 0.5f) * d / (static_cast<float>(height) * 0.5f);
}

// --- Gestures ---

void BuildCameraController::OnPinchMove(Vector2 finger1, Vector2 finger2, float delta)
{
    // One finger over the interface is enough to drop the pinch. On mobile this handler does
    // nothing, whereas OnPinch and OnPinchAt make no such test and use the touch factor.
    if (uiBlocker->IsPointerOverUi(finger1) || uiBlocker->IsPointerOverUi(finger2) || GameUtility::IsMobile() ||
        buildingService->IsBuilding())
        return;
    // The zoom is held at the midpoint: fingers at (100, 200) and (300, 200) give (200, 200). With
    // a positive factor, a positive delta becomes a negative zoom input.
    ZoomAbout(-mousePinchZoomFactor * delta, (finger1 + finger2) * 0.5f);
}

void BuildCameraController::OnPinch(float delta)
{
    if (buildingService->IsBuilding())
        return;
    Zoom(-touchPinchZoomFactor * delta);
}

void BuildCameraController::OnPinchAt(float delta, Vector2 centre)
{
    if (buildingService->IsBuilding())
        return;
    ZoomAbout(-touchPinchZoomFactor * delta, centre);
}

void BuildCameraController::OnDragMove(Vector2 position, Vector2 delta)
{
    // With a joint selected, a drag does not move the view.
    if (uiBlocker->IsPointerOverUi(position) || jointEditing->HasSelection())
        return;
    AddDragDelta(delta);
}

void BuildCameraController::LateUpdate()
{
    // Framing may change the zoom, so it comes before the zoom is read for the pixel scale.
    FrameAgainOnResize();
    const Vector2 move = dragAccumulator * GridUnitsPerPixel(viewHelper->Zoom());
    // Cleared whether or not the pan happens, so movement below the threshold is dropped and not
    // saved up for later frames. At 0.05 grid units per pixel, 5 pixels make a move of 0.25.
    dragAccumulator = Vector2{0.0f, 0.0f};
    if (move.Vector2Magnitude() > kMinPan)
        Pan(move);
}

// --- The region ---

ME::Rect BuildCameraController::ComputeCameraRegion()
{
    // Starting from the spawn point gives a valid range even in a level without objects or
    // markers.
    float minX = vehicleRegistry->GetSpawnPoint().x;
    float maxX = minX;
    auto sample = [&minX, &maxX](const Ref<ME::Component>& component) {
        if (!IsAlive(component.Get()))
            return;
        const float x = component->get_transform()->get_position().x;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    };
    Ref<LevelObjectRegistry::ComponentArray> objects = levelObjects->get_Objects();
    for (int32_t i = 0; !objects.IsNull() && i < objects->GetLength(); ++i)
        sample((*objects)[i]);
    Ref<System::TypeArrayOf<CameraRegionMarker>> markers = ME::Object::FindObjectsOfType<CameraRegionMarker>();
    for (int32_t i = 0; !markers.IsNull() && i < markers->GetLength(); ++i)
    {
        Ref<CameraRegionMarker> marker = (*markers)[i];
        // Markers count only when their own flag asks for it, unlike the registered objects above,
        // which count whenever they are alive.
        if (IsAlive(marker.Get()) && marker->includeInRegion)
            sample(Ref<ME::Component>(marker.Get()));
    }

    // Both heights start at the focus, so a missing boundary object costs a warning and falls back
    // to that height. With both missing, the region has no height.
    const float focusY = viewHelper->FocusPoint().y;
    float heights[2] = {focusY, focusY};
    const char* names[2] = {GameNames::kCameraRegionTopName, GameNames::kCameraRegionBottomName};
    for (int i = 0; i < 2; ++i)
    {
        Ref<ME::GameObject> boundary = ME::GameObject::Find(Ref<System::String>(System::String::New(names[i])));
        if (IsAlive(boundary.Get()))
            heights[i] = boundary->get_transform()->get_position().y;
        else
            ME::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(System::String::New((std::string(kMissingBoundary) + names[i]).c_str())),
                Ref<ME::Object>(this));
    }
    // Sorted here, so it does not matter which of the two named objects stands higher.
    const float minY = std::min(heights[0], heights[1]);
    const float maxY = std::max(heights[0], heights[1]);

    // The largest world x goes into the rectangle's low corner because grid x is taken to grow as
    // world x falls. Swapping the corners would turn the rectangle inside out.
    const Vector2 a = GridMath::WorldToGrid(Vector3{maxX, minY, 0.0f});
    const Vector2 b = GridMath::WorldToGrid(Vector3{minX, maxY, 0.0f});
    return ME::RectMinMaxRect(a.x, a.y, b.x, b.y);
}

void BuildCameraController::ApplySettingsTo(Ref<CameraMode> mode, ME::Rect region)
{
    mode->zoomMin = zoomMin;
    mode->zoomMax = zoomMax;
    mode->leftBoundaryAddition = leftBoundaryAddition;
    mode->rightBoundaryAddition = rightBoundaryAddition;
    mode->limitToRegion = limitToRegion;
    mode->SetDeceleration(deceleration);
    // The rectangle is this call's own copy, so the additions do not pile up over the three modes.
    // A left addition of -3 moves an edge at 10 to 7.
    region.RectSetXMin(region.RectGetXMin() + leftBoundaryAddition);
    region.RectSetXMax(region.RectGetXMax() + rightBoundaryAddition);
    mode->region = region;
    mode->RecomputeEffectiveRegion();
}

// --- The level's opening view ---

bool BuildCameraController::ComputeBuildArea(ME::Rect& area)
{
    Ref<BuildingController> bridge = IsAlive(buildingService.Get()) ? buildingService->controller : nullptr;
    if (!IsAlive(bridge.Get()))
        return false;
    Ref<BuildingController::JointList> joints = bridge->GetJoints(false);
    bool any = false;
    Vector2 min{0.0f, 0.0f}, max{0.0f, 0.0f};
    for (int32_t i = 0; !joints.IsNull() && i < joints->get_Count(); ++i)
    {
        Ref<BridgeJoint> joint = joints->get_Item(i);
        // Only fixed joints count, so what the player has built does not change the framing.
        if (!IsAlive(joint.Get()) || !joint->isFixed)
            continue;
        const Vector2 p = joint->GetGridPosition();
        // The first joint sets both corners. Starting from (0, 0) would pull the origin into the
        // area even when the joints lie far from it.
        min = any ? Vector2{std::min(min.x, p.x), std::min(min.y, p.y)} : p;
        max = any ? Vector2{std::max(max.x, p.x), std::max(max.y, p.y)} : p;
        any = true;
    }
    if (!any)
        return false;
    // Joints at (10, 4) and (30, 6) with a margin of 5 give an area from (5, -1) to (35, 11). The
    // margin also gives a single joint an area with some size.
    area = ME::RectMinMaxRect(min.x - kFrameMargin, min.y - kFrameMargin, max.x + kFrameMargin, max.y + kFrameMargin);
    return true;
}

float BuildCameraController::ZoomToShow(ME::Rect area)
{
    const ME::Rect pixels = viewHelper->PixelRect();
    const float t = std::tan(viewHelper->FieldOfView() * kDegreesToRadians * 0.5f);
    // Without a usable view the current zoom is kept. The negated comparison also turns away a
    // tangent that is not a number.
    if (pixels.RectGetWidth() <= 0.0f || pixels.RectGetHeight() <= 0.0f || !(t > 0.0f))
        return viewHelper->Zoom();
    // The tighter direction decides. An area 40 wide and 10 high at aspect 2 needs a half height
    // of max(5, 20 / 2) = 10; with a fill of 0.8 that becomes 12.5, and t = 0.5 gives a zoom of 25
    // before clamping.
    const float aspect = pixels.RectGetWidth() / pixels.RectGetHeight();
    // At zoom z the view shows t * z grid units above and below its focus, aspect times that
    // beside it.
    const float half = std::max(area.RectGetHeight() * 0.5f, area.RectGetWidth() * 0.5f / aspect) / kFrameFill;
    return std::clamp(half / t, zoomMin, zoomMax);
}

void BuildCameraController::FrameAgainOnResize()
{
    // Does nothing until the building view has first been opened. A resize replaces the zoom and
    // focus the player had chosen.
    if (buildAreaFramed && (ME::Screen::get_width() != framedWidth || ME::Screen::get_height() != framedHeight))
        FrameBuildArea();
}

void BuildCameraController::FrameBuildArea()
{
    // Recorded before the early return, so a size for which no area is found is not tried again
    // every frame.
    framedWidth = ME::Screen::get_width();
    framedHeight = ME::Screen::get_height();
    ME::Rect area;
    if (!IsAlive(buildMode.Get()) || !ComputeBuildArea(area))
        return;
    buildMode->zoom = ZoomToShow(area);
    buildMode->momentum->SetPosition(area.RectGetCenter());
    // Panned off the level, a player would have no way back but Restart.
    buildMode->focusBounds = area;
    buildMode->holdsFocus = true;
    // A run is watched as near as its gap was built. Its focus goes no lower than the building
    // view's may, so that a car falling into the water is not followed down into the ground.
    if (IsAlive(driveMode.Get()))
    {
        driveMode->zoom = buildMode->zoom;
        driveMode->focusBounds = ME::RectMinMaxRect(-kOpenBound, area.RectGetYMin(), kOpenBound, kOpenBound);
        driveMode->holdsFocus = true;
    }
    // The camera is moved only while the building view is showing; during a run or a replay the
    // new values are just stored in the modes.
    if (currentMode.Get() == static_cast<ICameraMode*>(buildMode.Get()))
        buildMode->ApplyCamera();
    buildMode->RecomputeEffectiveRegion();
}

// --- Lifecycle ---

Ref<Tarnwell::DependencySet> BuildCameraController::DeclareDependencies()
{
    Ref<BuildCameraController> self(this);
    // One after the other: the lookups run in declaration order.
    Set building = Inject<BuildingInput>(self, buildingService);
    Set joints = Inject<JointEditing>(self, jointEditing);
    Set ui = Inject<PointerOverUiCheck>(self, uiBlocker);
    Set hub = Inject<LevelStateMachine>(self, levelEventHub);
    Set build = Inject<BuildCameraMode>(self, buildMode);
    Set drive = Inject<DriveCameraMode>(self, driveMode);
    Set target = Inject<TargetCameraMode>(self, targetMode);
    Set view = Inject<CameraView>(self, viewHelper);
    Set frameRate = Inject<DynamicFrameRate>(self, dynamicFrameRate);
    Set vehicles = Inject<VehicleRegistry>(self, vehicleRegistry);
    Set objects = Inject<LevelObjectRegistry>(self, levelObjects);
    // The replay player is optional and may stay null, which is why its uses here test IsAlive
    // first.
    Set replay = InjectWithFallback<ReplayPlayer>(self, replayPlayer, nullptr, false);
    Set all = Combine2(Combine7(building, joints, ui, hub, build, drive, target),
                       Combine5(view, frameRate, vehicles, objects, replay));
    // The combined set is handed to ControllerStart, which yields it and then calls
    // SetUpAfterInjection.
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ControllerStart>(self, Ref<System::Object>(all)).GetObject());
}

void BuildCameraController::SetUpAfterInjection()
{
    Ref<BuildCameraController> self(this);
    // The callbacks are kept in fields because OnDestroyEx needs the same objects to take the
    // listeners off again.
    onBuild = StateTransitionCallback::Bind<&BuildCameraController::SwitchToBuildMode>(self);
    onDrive = StateTransitionCallback::Bind<&BuildCameraController::SwitchToDriveMode>(self);
    onTarget = StateTransitionCallback::Bind<&BuildCameraController::SwitchToTargetMode>(self);
    onTargetWhileAReplayGoes =
        StateTransitionCallback::Bind<&BuildCameraController::SwitchToTargetModeWhileAReplayGoes>(self);
    // Indexed by the mode number in kModeTransitions: 0 is onBuild and 3 is
    // onTargetWhileAReplayGoes.
    const Ref<StateTransitionCallback> callbacks[] = {onBuild, onDrive, onTarget, onTargetWhileAReplayGoes};
    for (const ModeTransition& t : kModeTransitions)
        levelEventHub->AddTransitionListener(SR::New<StateTransitionListener>(t.from, t.to, callbacks[t.mode], 0));

    if (IsAlive(replayPlayer.Get()))
    {
        onReplayStarted = ReplayPlayer::PlaybackHandler::Bind<&BuildCameraController::OnReplayStarted>(self);
        onReplayStopped = ReplayPlayer::PlaybackHandler::Bind<&BuildCameraController::OnReplayStopped>(self);
        replayPlayer->add_PlaybackStarted(onReplayStarted);
        replayPlayer->add_PlaybackStopped(onReplayStopped);
    }

    // The only time the region is computed.
    const ME::Rect region = ComputeCameraRegion();
    ApplySettingsTo(Ref<CameraMode>(buildMode.Get()), region);
    ApplySettingsTo(Ref<CameraMode>(driveMode.Get()), region);
    ApplySettingsTo(Ref<CameraMode>(targetMode.Get()), region);
}

void BuildCameraController::OnEnableEx()
{
    Ref<BuildCameraController> self(this);
    // Made once and reused each time the object is enabled, so that OnDisableEx removes the very
    // handlers that were added. The events are static and do not end with this object.
    if (onDragMove.IsNull())
        onDragMove = ClassicGestures::DragMoveEventHandler::Bind<&BuildCameraController::OnDragMove>(self);
    if (onPinchMove.IsNull())
        onPinchMove = ClassicGestures::PinchMoveEventHandler::Bind<&BuildCameraController::OnPinchMove>(self);
    ClassicGestures::ZavodeRereriva::add_OnDragMove(onDragMove);
    ClassicGestures::ZavodeRereriva::add_OnPinchMove(onPinchMove);
}

void BuildCameraController::OnDisableEx()
{
    ClassicGestures::ZavodeRereriva::remove_OnDragMove(onDragMove);
    ClassicGestures::ZavodeRereriva::remove_OnPinchMove(onPinchMove);
}

void BuildCameraController::OnDestroyEx()
{
    // The handler is null if the object is destroyed before its set-up ran; both handlers are made
    // together, so one test covers the two.
    if (IsAlive(replayPlayer.Get()) && !onReplayStarted.IsNull())
    {
        replayPlayer->remove_PlaybackStarted(onReplayStarted);
        replayPlayer->remove_PlaybackStopped(onReplayStopped);
    }
    // The state machine may be destroyed before this object, and then there is nothing to
    // unregister from.
    if (!IsAlive(levelEventHub.Get()))
        return;
    for (const Ref<StateTransitionCallback>& callback : {onBuild, onDrive, onTarget, onTargetWhileAReplayGoes})
        if (!callback.IsNull())
            levelEventHub->RemoveTransitionListener(callback);
}

} // namespace Game
