#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/UI/Input/DragInertia.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

// The camera modes: each places the one scene camera its own way (free panning while building,
// following the vehicle while driving, framing a target while paused), and the build camera
// controller makes one of them current. Grid units throughout (Game/Bridge/GridMath): pan deltas,
// regions, and zoom values, a zoom being half the world distance from the camera to its focus.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// What the controller calls on the current mode.
class ICameraMode
{
    MIREL_INTERFACE(ICameraMode, "Game", "ICameraMode")
    virtual bool get_IsActive() = 0;
    virtual void set_IsActive(bool value) = 0;
    virtual void Move(MirelEngine::Vector2 gridDelta) = 0;
    virtual MirelEngine::Vector2 RestrictDelta(MirelEngine::Vector2 gridDelta) = 0;
    virtual void Zoom(float delta) = 0;
    virtual void StopMomentum() = 0;
    // Always (0, 0).
    virtual MirelEngine::Vector2 BeginDrag() = 0;
    virtual void EndDrag() = 0;
    MIREL_METHOD(get_IsActive)
    MIREL_METHOD(set_IsActive)
    MIREL_METHOD(Move)
    MIREL_METHOD(RestrictDelta)
    MIREL_METHOD(Zoom)
    MIREL_METHOD(StopMomentum)
    MIREL_METHOD(BeginDrag)
    MIREL_METHOD(EndDrag)

protected:
    ~ICameraMode() = default;
};

// The modes' common part: the camera rig, the zoom, the region the controller assigns and the one
// the focus may move in at the current zoom, and the drag inertia that carries the mode's pan.
// Only the active mode updates; its update ticks the inertia, places the camera, recomputes the
// effective region and, while limited to the region, keeps the camera inside it.
class CameraMode : public Tarnwell::InjectableBehaviour, public ICameraMode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CameraMode, Tarnwell::InjectableBehaviour, "Game", "CameraMode")
    MIREL_IMPLEMENTS(ICameraMode)
    CameraMode();

    // The half focus distance at which the effective region is the region itself.
    static constexpr float kRegionZoom = 25.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    MIREL_FIELD(bool, isActive) = false;
    MIREL_FIELD(Ref<CameraView>, viewHelper);
    MIREL_FIELD(float, zoom) = 0.0f;
    MIREL_FIELD(MirelEngine::Rect, region) = MirelEngine::RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(MirelEngine::Rect, effectiveRegion) = MirelEngine::RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    // The controller overwrites the limits and the boundary additions with its own.
    MIREL_FIELD(float, zoomMin) = 0.0f;
    MIREL_FIELD(float, zoomMax) = 60.0f;
    MIREL_FIELD(float, leftBoundaryAddition) = 10.0f;
    MIREL_FIELD(float, rightBoundaryAddition) = 5.0f;
    MIREL_FIELD(bool, limitToRegion) = true;
    MIREL_FIELD(Ref<DragInertia>, momentum);
    // While set (and limited to the region), the focus is held inside focusBounds as well (grid
    // units): the build mode's view never leaves the area the level opened on, and the drive
    // mode's never drops below it.
    MIREL_FIELD(bool, holdsFocus) = false;
    MIREL_FIELD(MirelEngine::Rect, focusBounds) = MirelEngine::RectCtor(0.0f, 0.0f, 0.0f, 0.0f);

    // --- What each mode supplies ---
    // Added to the momentum position when testing the region's borders.
    virtual MirelEngine::Vector2 FocusOffset() = 0;
    virtual float InitialZoom() = 0;
    // Places and orients the camera from the mode's state.
    virtual void ApplyCamera() = 0;
    // Applies a pan already restricted to the region.
    virtual void MoveBy(MirelEngine::Vector2 gridDelta) = 0;
    MIREL_METHOD(FocusOffset)
    MIREL_METHOD(InitialZoom)
    MIREL_METHOD(ApplyCamera)
    MIREL_METHOD(MoveBy)

    // --- ICameraMode ---
    bool get_IsActive() override { return isActive; }
    void set_IsActive(bool value) override { isActive = value; }
    // MoveBy(RestrictDelta(gridDelta)).
    void Move(MirelEngine::Vector2 gridDelta) override;
    // While limited to the region: the part of the delta that keeps the focus inside the effective
    // region; otherwise the delta.
    MirelEngine::Vector2 RestrictDelta(MirelEngine::Vector2 gridDelta) override;
    // zoom += delta, clamped to the limits only while limited to the region; then the camera is
    // placed and the effective region recomputed.
    void Zoom(float delta) override;
    // The glide stops.
    void StopMomentum() override;
    MirelEngine::Vector2 BeginDrag() override;
    void EndDrag() override;
    MIREL_METHOD(get_IsActive)
    MIREL_METHOD(set_IsActive)
    MIREL_METHOD(Move)
    MIREL_METHOD(RestrictDelta)
    MIREL_METHOD(Zoom)
    MIREL_METHOD(StopMomentum)
    MIREL_METHOD(BeginDrag)
    MIREL_METHOD(EndDrag)

    // --- The region ---
    void SetDeceleration(float deceleration) { momentum->damping = deceleration; }
    MirelEngine::Vector2 ClampToEffectiveRegion(MirelEngine::Vector2 gridPoint);
    float ClampZoom(float value);
    // The region shrunk on each side by the half extent the camera shows beyond a half focus
    // distance of 25 (grown when closer), never past the region's centre. A camera without pixel
    // height has no aspect, so the region then stays unshrunk on x.
    void RecomputeEffectiveRegion();
    // Stops the glide on an axis whose focus lies outside the effective region, moves the focus
    // into it, and keeps the camera's distance within the zoom limits (the zoom field unchanged).
    void ConstrainToRegion();
    MIREL_METHOD(SetDeceleration)
    MIREL_METHOD(ClampToEffectiveRegion)
    MIREL_METHOD(ClampZoom)
    MIREL_METHOD(RecomputeEffectiveRegion)
    MIREL_METHOD(ConstrainToRegion)

    // Only while active and enabled: the inertia's tick, ApplyCamera, RecomputeEffectiveRegion,
    // then ConstrainToRegion while limited to the region.
    void Update();
    MIREL_METHOD(Update)

    // Injects the camera rig; once injected, zoom := InitialZoom and OnModeInjected runs.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    virtual void OnModeInjected();
    MIREL_METHOD(OnModeInjected)
};

} // namespace Game
