#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Vector2.h"

#include <limits>

// The building screen's fingers: a drag that starts on a joint draws a part from it to where the
// finger lifts (shifted up by the finger offset on a touch screen, so that the finger does not hide
// the end), a drag elsewhere pans the camera, a double tap removes the part under the first tap,
// and a short tap that began no drag is announced. It reads the building object's drag recognizer
// and the gesture kit's finger events, and leaves everything to the joint editor while a joint is
// selected. Screen positions are pixels. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using TapHandler = Mirel::ScriptRuntime::Delegate<void(MirelEngine::Vector2 position)>;
using TapEvent = Mirel::ScriptRuntime::Event<void(MirelEngine::Vector2 position)>;

class BuildingTouchInput : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingTouchInput, Tarnwell::InjectableBehaviour, "Game", "BuildingTouchInput")
    BuildingTouchInput() {}

    using DragHandler = ClassicGestures::DragGestureRecognizer::DragHandler;

    // A finger up within this time of its down is a tap; two taps within it a double tap.
    static constexpr float kTapTime = 0.3f;
    // The double tap's reach: centimetres on the screen, and without a dpi the screen's width in
    // centimetres it is measured against.
    static constexpr float kDoubleTapCm = 0.7f;
    static constexpr float kFallbackScreenWidthCm = 9.3f;
    // A drag from a joint builds once it has gone this far, or lasted kBuildHoldTime.
    static constexpr float kBuildThresholdCm = 0.25f;
    static constexpr float kBuildThresholdPixels = 8.75f;
    static constexpr float kBuildHoldTime = 0.35f;
    // The finger offset: kFingerOffsetPixels at kFingerOffsetDpi, scaled with the dpi.
    static constexpr float kFingerOffsetPixels = 35.0f;
    static constexpr float kFingerOffsetDpi = 132.0f;
    static constexpr float kCentimetresPerInch = 2.54f;
    static constexpr float kNoTapTime = -std::numeric_limits<float>::max();

    // ApplyFingerOffset's modes.
    static constexpr int32_t kOffsetForTouch = 0;
    static constexpr int32_t kOffsetAlways = 1;
    static constexpr int32_t kOffsetNever = 2;

    // --- Fields, in this order ---
    MIREL_FIELD(Ref<ClassicGestures::DragGestureRecognizer>, dragRecognizer);
    MIREL_FIELD(bool, startedAsBuild) = false;
    MIREL_FIELD(float, heldTime) = 0.0f;
    MIREL_FIELD(float, lastTapTime) = kNoTapTime;
    MIREL_FIELD(MirelEngine::Vector2, lastTapPosition);
    MIREL_FIELD(bool, hasPendingDoubleTap) = false;
    MIREL_FIELD(MirelEngine::Vector2, pendingDoubleTap);
    MIREL_FIELD(bool, useFingerOffset) = false;
    MIREL_FIELD(bool, pressedOverUi) = false;
    MIREL_FIELD(bool, panning) = false;
    MIREL_FIELD(Ref<BuildingInput>, buildingTool);
    MIREL_FIELD(Ref<BuildCameraController>, cameraControl);
    MIREL_FIELD(Ref<JointEditing>, jointEditor);
    MIREL_FIELD(Ref<PointerOverUiCheck>, uiHitTest);
    MIREL_FIELD(Ref<TutorialFlow>, permissions);
    MIREL_FIELD(bool, dragAccepted) = false;
    MIREL_FIELD(MirelEngine::Vector2, lastDownPosition);
    // A drag began since the finger last went down: that press is no tap.
    MIREL_FIELD(bool, dragBeganDuringPress) = false;
    MIREL_FIELD_F(TapEvent, Tapped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::FingerDownEventHandler>, onFingerDown, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::FingerUpEventHandler>, onFingerUp, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DragHandler>, onDragBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DragHandler>, onDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DragHandler>, onDragEnd, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Tapped(Ref<TapHandler> handler) { Tapped += handler.Get(); }
    void remove_Tapped(Ref<TapHandler> handler) { Tapped -= handler.Get(); }
    // Raises Tapped when it has listeners.
    void RaiseTapped(MirelEngine::Vector2 position);
    MIREL_METHOD(add_Tapped)
    MIREL_METHOD(remove_Tapped)
    MIREL_METHOD(RaiseTapped)

    // --- The finger offset ---
    // dpi / 132 * 35 pixels; 35 without a dpi.
    static float FingerOffset();
    // Mode 0: up by the offset for touch input only; 1: always; 2 (and any other): never.
    static MirelEngine::Vector2 ApplyFingerOffset(int32_t mode, MirelEngine::Vector2 position);
    // A touch platform without mouse input.
    static bool IsTouchInput();
    // The building threshold of a drag from a joint, in pixels.
    static float BuildThreshold();
    // The double tap's reach, in pixels.
    static float DoubleTapTolerance();
    MIREL_METHOD(FingerOffset)
    MIREL_METHOD(ApplyFingerOffset)
    MIREL_METHOD(IsTouchInput)
    MIREL_METHOD(BuildThreshold)
    MIREL_METHOD(DoubleTapTolerance)

    // --- Gestures ---
    void OnFingerDown(int32_t finger, MirelEngine::Vector2 position);
    void OnFingerUp(int32_t finger, MirelEngine::Vector2 position, float timeHeld);
    void OnDragBegin(Ref<ClassicGestures::DragGestureRecognizer> gesture);
    void OnDragMove(Ref<ClassicGestures::DragGestureRecognizer> gesture);
    void OnDragEnd(Ref<ClassicGestures::DragGestureRecognizer> gesture);
    // A second tap within the tap time and reach of the first marks a double tap; a third starts
    // afresh.
    void DetectDoubleTap(MirelEngine::Vector2 position);
    // Removes the part under the point when tap removal is allowed.
    void RemoveAt(MirelEngine::Vector2 position);
    MIREL_METHOD(OnFingerDown)
    MIREL_METHOD(OnFingerUp)
    MIREL_METHOD(OnDragBegin)
    MIREL_METHOD(OnDragMove)
    MIREL_METHOD(OnDragEnd)
    MIREL_METHOD(DetectDoubleTap)
    MIREL_METHOD(RemoveAt)

    // --- Lifecycle ---
    // Six dependencies; then the finger offset given to the joint editor.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetUpAfterInjection();
    MIREL_METHOD(SetUpAfterInjection)
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    void Update();
    MIREL_METHOD(Update)

private:
    bool IsOverUi(MirelEngine::Vector2 position);
    bool JointSelected();
    bool IsBuildingAllowed();
    int32_t DragOffsetMode() const { return useFingerOffset ? kOffsetAlways : kOffsetNever; }
};

} // namespace Game
