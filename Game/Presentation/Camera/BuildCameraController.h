#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Camera/BuildCameraMode.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/Presentation/Camera/CameraZoomRange.h"
#include "Game/Presentation/Camera/DriveCameraMode.h"
#include "Game/Presentation/Camera/TargetCameraMode.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Math/Rect.h"

// The scene camera's controller: it turns the gesture kit's drags and pinches and the building
// editor's drags into pans and zooms of the current camera mode, switches the mode as the level
// changes state (building, driving, paused) and gives every mode the region it may show, computed
// once at set-up from the vehicles' start, the level's objects, the region markers and the two
// boundary objects. Drags add up over a frame and are applied in LateUpdate, after the frame's
// gesture events; the modes place the camera in their own Update. Nothing is current until the
// first state transition it listens to. Main thread only.
namespace Game
{

class BuildCameraController : public Tarnwell::InjectableBehaviour, public ICameraZoomRange
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildCameraController, Tarnwell::InjectableBehaviour, "Game",
                                    "BuildCameraController")
    MIREL_IMPLEMENTS(ICameraZoomRange)
    BuildCameraController() {}

    static constexpr float kDegreesToRadians = 0.017453292f;
    // Accumulated pans up to this length (grid units) are dropped.
    static constexpr float kMinPan = 0.001f;
    // The build area a level opens on: its anchors' bounds grown by kFrameMargin grid units a side,
    // shown over kFrameFill of the view's height or width, whichever it reaches first.
    static constexpr float kFrameMargin = 2.5f;
    static constexpr float kFrameFill = 0.8f;
    // A bound of the drive mode's focus held nowhere but at its floor.
    static constexpr float kOpenBound = 1.0e6f;
    static constexpr const char* kMissingBoundary =
        "Camera region boundary object not found; that edge takes the camera focus's height: ";

    // --- Settings, in this order ---
    // Zoom input per unit of the gesture kit's pinch-move delta (the mouse's pinch).
    MIREL_FIELD(float, mousePinchZoomFactor) = 0.05f;
    // Zoom input per unit of a touch pinch's delta.
    MIREL_FIELD(float, touchPinchZoomFactor) = 1.5f;
    // Zoom input of one zoom button press.
    MIREL_FIELD(float, zoomButtonStep) = 6.0f;
    // Zoom scaling: zoomBaseFactor + GridUnitsPerPixel * zoomDistanceFactor per unit of input.
    MIREL_FIELD(float, zoomDistanceFactor) = 1.0f;
    MIREL_FIELD(float, zoomBaseFactor) = 1.0f;
    MIREL_FIELD(bool, dragPanEnabled) = true;
    MIREL_FIELD(float, zoomMin) = 7.0f;
    MIREL_FIELD(float, zoomMax) = 60.0f;
    MIREL_FIELD_F(float, leftBoundaryAddition, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Added to the derived left boundary of the camera region.">) = 10.0f;
    MIREL_FIELD_F(float, rightBoundaryAddition, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Added to the derived right boundary of the camera region.">) = 5.0f;
    MIREL_FIELD_F(bool, limitToRegion, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Limits camera movement to the region.">) = true;
    MIREL_FIELD_F(float, deceleration, Mirel::ScriptRuntime::kFieldPublic, MirelEngine::Range<0.0f, 1.0f>,
                  MirelEngine::Tooltip<"Higher means faster deceleration">) = 0.85f;

    // --- Dependencies, in lookup order ---
    MIREL_FIELD(Ref<BuildingInput>, buildingService);
    MIREL_FIELD(Ref<JointEditing>, jointEditing);
    MIREL_FIELD(Ref<PointerOverUiCheck>, uiBlocker);
    MIREL_FIELD(Ref<LevelStateMachine>, levelEventHub);
    MIREL_FIELD(Ref<BuildCameraMode>, buildMode);
    MIREL_FIELD(Ref<DriveCameraMode>, driveMode);
    MIREL_FIELD(Ref<TargetCameraMode>, targetMode);
    MIREL_FIELD(Ref<CameraView>, viewHelper);
    MIREL_FIELD(Ref<DynamicFrameRate>, dynamicFrameRate);
    MIREL_FIELD(Ref<VehicleRegistry>, vehicleRegistry);
    MIREL_FIELD(Ref<LevelObjectRegistry>, levelObjects);
    // Optional: the run's replay, which the drive mode frames while it plays behind a pause.
    MIREL_FIELD(Ref<ReplayPlayer>, replayPlayer);

    // --- State ---
    // Screen pixels, against the drags' direction.
    MIREL_FIELD(MirelEngine::Vector2, dragAccumulator) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(Ref<ICameraMode>, currentMode);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onBuild, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onDrive, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onTarget, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onTargetWhileAReplayGoes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer::PlaybackHandler>, onReplayStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer::PlaybackHandler>, onReplayStopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::DragMoveEventHandler>, onDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::PinchMoveEventHandler>, onPinchMove, Mirel::ScriptRuntime::kFieldPrivate);
    // The build mode has been framed on the build area, at the first entry into building.
    MIREL_FIELD(bool, buildAreaFramed) = false;
    // The screen size (pixels) the build area was last framed at.
    MIREL_FIELD(int32_t, framedWidth) = 0;
    MIREL_FIELD(int32_t, framedHeight) = 0;

    // --- Modes ---
    Ref<ICameraMode> get_CurrentMode() { return currentMode; }
    // The old mode stops being active, the new one (when any) becomes active.
    void set_CurrentMode(Ref<ICameraMode> mode);
    // The current mode's momentum stops, then the mode becomes current. The first switch to the
    // build mode frames the build area (FrameBuildArea). The target mode gives way to the drive
    // mode following the replay's copies while the run's replay plays or is paused.
    void SwitchToBuildMode();
    void SwitchToDriveMode();
    void SwitchToTargetMode();
    // The target mode while a replay goes (playing or paused); else (paused while building) the
    // current mode stays.
    void SwitchToTargetModeWhileAReplayGoes();
    // A replay started while the target mode is current is framed as the run was; a replay stopped
    // while it is framed leaves the target mode current.
    void OnReplayStarted();
    void OnReplayStopped();
    MIREL_METHOD(OnReplayStarted)
    MIREL_METHOD(OnReplayStopped)
    MIREL_METHOD(get_CurrentMode)
    MIREL_METHOD(set_CurrentMode)
    MIREL_METHOD(SwitchToBuildMode)
    MIREL_METHOD(SwitchToDriveMode)
    MIREL_METHOD(SwitchToTargetMode)
    MIREL_METHOD(SwitchToTargetModeWhileAReplayGoes)

    // --- Pan and zoom; all do nothing while no mode is current ---
    MirelEngine::Vector2 ZoomLimits() const { return MirelEngine::Vector2{zoomMin, zoomMax}; }
    MirelEngine::Vector2 get_ZoomRange() override { return ZoomLimits(); }
    MIREL_METHOD(get_ZoomRange)
    // Moves the current mode and wakes the frame rate. Virtual for the suites' doubles.
    virtual void Pan(MirelEngine::Vector2 gridDelta);
    // Positive input moves the camera away, negative closer; 0 does nothing. The input is scaled by
    // the grid units a pixel covers at the current distance.
    void Zoom(float input);
    // Zoom, then a pan that keeps the point of the view under the screen point (pixels) where it
    // was, as a desktop's wheel and a pinch about its fingers do.
    void ZoomAbout(float input, MirelEngine::Vector2 screenPoint);
    void ZoomIn() { Zoom(-zoomButtonStep); }
    void ZoomOut() { Zoom(zoomButtonStep); }
    // Only while drag panning is enabled: the drag is taken up in this frame's drag application.
    void AddDragDelta(MirelEngine::Vector2 screenDelta);
    void StopMomentum();
    MirelEngine::Vector2 BeginDrag();
    void EndDrag();
    MirelEngine::Vector2 RestrictDelta(MirelEngine::Vector2 gridDelta);
    MIREL_METHOD(ZoomLimits)
    MIREL_METHOD(Pan)
    MIREL_METHOD(Zoom)
    MIREL_METHOD(ZoomAbout)
    MIREL_METHOD(ZoomIn)
    MIREL_METHOD(ZoomOut)
    MIREL_METHOD(AddDragDelta)
    MIREL_METHOD(StopMomentum)
    MIREL_METHOD(BeginDrag)
    MIREL_METHOD(EndDrag)
    MIREL_METHOD(RestrictDelta)

    // --- Gestures ---
    // The mouse's pinch, about the fingers' midpoint: not over the interface (either finger), not
    // on a mobile platform, not while a part is dragged.
    void OnPinchMove(MirelEngine::Vector2 finger1, MirelEngine::Vector2 finger2, float delta);
    // Not over the interface, not while a joint is edited.
    void OnDragMove(MirelEngine::Vector2 position, MirelEngine::Vector2 delta);
    // A touch pinch's scalar delta; not while a part is dragged.
    void OnPinch(float delta);
    // The same about the pinch's centre (pixels), which stays where it is on the view.
    void OnPinchAt(float delta, MirelEngine::Vector2 centre);
    MIREL_METHOD(OnPinchAt)
    MIREL_METHOD(OnPinchMove)
    MIREL_METHOD(OnDragMove)
    MIREL_METHOD(OnPinch)

    // Grid units one screen pixel covers at the distance d from the focus (the camera's zoom); 0 on
    // a screen without height, so that nothing moves by an infinite amount.
    float GridUnitsPerPixel(float d);
    MIREL_METHOD(GridUnitsPerPixel)

    // --- The region ---
    // Grid units: x from the samples' largest world x to their smallest, y between the two
    // boundary objects. A missing boundary object gives its edge the focus's height and one
    // warning.
    MirelEngine::Rect ComputeCameraRegion();
    // The controller's limits, boundary additions, region switch and deceleration, and the region
    // widened by the boundary additions.
    void ApplySettingsTo(Ref<CameraMode> mode, MirelEngine::Rect region);
    MIREL_METHOD(ComputeCameraRegion)
    MIREL_METHOD(ApplySettingsTo)

    // --- The level's opening view ---
    // The anchors' bounds (grid units) grown by kFrameMargin; false without an anchor.
    bool ComputeBuildArea(MirelEngine::Rect& area);
    // The zoom at which the area fills kFrameFill of the view on its tighter axis, within the
    // zoom range; the current zoom on a view without size.
    float ZoomToShow(MirelEngine::Rect area);
    // The build mode looks at the build area's centre at ZoomToShow, its focus held inside the
    // area from then on; the drive mode takes the same zoom, its focus held no lower than the
    // area's bottom; nothing without an anchor. The camera is placed only while the build mode
    // is current: a run or a pause goes on with its own mode's view.
    void FrameBuildArea();
    // Once the level has opened, a screen of another size (a resized window, a turned device)
    // frames the build area again, as the level opens at that size.
    void FrameAgainOnResize();
    MIREL_METHOD(FrameAgainOnResize)
    MIREL_METHOD(ComputeBuildArea)
    MIREL_METHOD(ZoomToShow)
    MIREL_METHOD(FrameBuildArea)

    // --- Lifecycle ---
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The state listeners, then the settings and region for the three modes.
    void SetUpAfterInjection();
    MIREL_METHOD(SetUpAfterInjection)
    // The gesture kit's drag-move and pinch-move while enabled.
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
    // FrameAgainOnResize, then the frame's drag, in grid units, panned when longer than kMinPan.
    void LateUpdate();
    MIREL_METHOD(LateUpdate)
};

} // namespace Game
