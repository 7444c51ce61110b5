/*
 * Turns finger and drag events into calls on the building tool and the camera controller. A finger
 * down may complete a double tap and remove a part, and a finger up may announce a tap.
 * OnDragBegin decides whether a drag belongs to the building tool or pans the camera, and the
 * later drag handlers follow that choice through the flags it leaves. Apart from the drag
 * recognizer and the UI hit test, the injected references are used without a check, so they must
 * be set before a gesture arrives.
 */
#include "Game/Bridge/Input/BuildingTouchInput.h"

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;

namespace
{
Ref<System::Collections::IEnumerator> TouchInputStart(Ref<BuildingTouchInput> input)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(input.Get());
    // The routine goes on to the set-up only when it is resumed after this step, as the set-up
    // calls into jointEditor, which is injected here.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine6(
        Behaviour::Inject<ClassicGestures::DragGestureRecognizer>(self, input->dragRecognizer),
        Behaviour::Inject<BuildingInput>(self, input->buildingTool),
        Behaviour::Inject<BuildCameraController>(self, input->cameraControl),
        Behaviour::Inject<JointEditing>(self, input->jointEditor),
        Behaviour::Inject<PointerOverUiCheck>(self, input->uiHitTest, nullptr, false, false),
        Behaviour::Inject<TutorialFlow>(self, input->permissions)));
    input->SetUpAfterInjection();
}
} // namespace

void BuildingTouchInput::RaiseTapped(Vector2 position)
{
    if (Tapped.HasSubscribers())
        Tapped.Raise(position);
}

// --- The finger offset ---

float BuildingTouchInput::FingerOffset()
{
    const float dpi = ME::Screen::get_dpi();
    // At 264 dpi the offset is 264 / 132 * 35 = 70 pixels.
    return dpi > 0.0f ? dpi / kFingerOffsetDpi * kFingerOffsetPixels : kFingerOffsetPixels;
}

Vector2 BuildingTouchInput::ApplyFingerOffset(int32_t mode, Vector2 position)
{
    if (mode == kOffsetAlways || (mode == kOffsetForTouch && IsTouchInput()))
        position.y += FingerOffset();
    return position;
}

bool BuildingTouchInput::IsTouchInput()
{
    return InputHelpers::IsTouchInput() && !InputHelpers::IsMouseInput();
}

float BuildingTouchInput::BuildThreshold()
{
    const float dpi = ME::Screen::get_dpi();
    // At 254 dpi a centimetre is 100 pixels, so the threshold is 25 pixels.
    return dpi > 0.0f ? dpi / kCentimetresPerInch * kBuildThresholdCm : kBuildThresholdPixels;
}

float BuildingTouchInput::DoubleTapTolerance()
{
    const float dpi = ME::Screen::get_dpi();
    // Without a dpi the whole width counts as 9.3 cm: 930 pixels give 100 per centimetre and a
    // reach of 70.
    const float perCentimetre =
        dpi > 0.0f ? dpi / kCentimetresPerInch : static_cast<float>(ME::Screen::get_width()) / kFallbackScreenWidthCm;
    return perCentimetre * kDoubleTapCm;
}

// --- Gestures ---

void BuildingTouchInput::OnFingerDown(int32_t, Vector2 position)
{
    // Set before the early return, because OnFingerUp reads both for a press that stops there too.
    lastDownPosition = position;
    dragBeganDuringPress = false;
    if (IsOverUi(position) || JointSelected())
        return;
    cameraControl->StopMomentum();
    hasPendingDoubleTap = false;
    DetectDoubleTap(position);
    // lastTapPosition still holds the first tap here, since DetectDoubleTap does not overwrite it
    // when it finds a pair.
    if (hasPendingDoubleTap)
        RemoveAt(lastTapPosition);
}

void BuildingTouchInput::DetectDoubleTap(Vector2 position)
{
    const float now = ME::Time::get_time();
    // After a reset lastTapTime is hugely negative, so the next press counts as a first tap.
    // Presses at 10.0 and 10.2 s are a pair; one at 10.4 then starts afresh.
    if (now - lastTapTime <= kTapTime)
    {
        // Cleared before the distance test, so a quick second press that lands too far away does
        // not become a new first tap either.
        lastTapTime = kNoTapTime;
        if (ME::Vector2Distance(position, lastTapPosition) <= DoubleTapTolerance())
        {
            hasPendingDoubleTap = true;
            pendingDoubleTap = position;
        }
        return;
    }
    lastTapTime = now;
    lastTapPosition = position;
}

void BuildingTouchInput::RemoveAt(Vector2 position)
{
    if (permissions->get_TapRemovalAllowed())
        buildingTool->RemovePartAt(position.x, position.y, true);
}

void BuildingTouchInput::OnFingerUp(int32_t, Vector2 position, float timeHeld)
{
    // The press that completed a double tap has been dealt with on its way down and is not
    // announced as well.
    if (IsOverUi(position) || hasPendingDoubleTap)
        return;
    // A press that began a drag (a quick stroke from a joint, say) is no tap, however short.
    if (timeHeld <= kTapTime && !dragBeganDuringPress)
        RaiseTapped(lastDownPosition);
}

void BuildingTouchInput::OnDragBegin(Ref<ClassicGestures::DragGestureRecognizer> gesture)
{
    dragBeganDuringPress = true;
    // The press that became this drag is no tap: a stroke begun soon after it, near where it went
    // down, is not a double tap that removes the part there.
    lastTapTime = kNoTapTime;
    if (IsOverUi(gesture->get_Position()))
    {
        // Stays set until OnDragEnd, so a drag begun on the UI neither builds nor pans, even after
        // the finger leaves the UI.
        pressedOverUi = true;
        return;
    }
    if (JointSelected())
        return;
    cameraControl->BeginDrag();
    panning = false;
    // Update adds to this every frame, so from here it measures the drag's duration, not the time
    // since the finger went down.
    heldTime = 0.0f;
    // Chosen once per drag, so the link's end does not jump if the kind of input changes midway.
    useFingerOffset = IsTouchInput();
    dragAccepted = false;
    if (!IsBuildingAllowed())
        return;
    const Vector2 start = gesture->get_StartPosition();
    dragAccepted = buildingTool->BeginBuildDrag(start.x, start.y);
    if (!startedAsBuild && buildingTool->IsBuilding())
        startedAsBuild = true;
}

void BuildingTouchInput::OnDragMove(Ref<ClassicGestures::DragGestureRecognizer> gesture)
{
    if (pressedOverUi || JointSelected())
        return;
    const Vector2 position = gesture->get_Position();
    const bool allowed = IsBuildingAllowed();
    // Until an accepted drag passes the distance or the time, neither branch below runs: no link
    // follows the finger and the camera stays still.
    if (!buildingTool->IsBuildingLink() && !panning && dragAccepted && allowed)
    {
        const float moved = ME::Vector2Distance(position, gesture->get_StartPosition());
        if (moved > BuildThreshold() || heldTime > kBuildHoldTime)
            buildingTool->StartBuilding();
    }
    if (buildingTool->IsBuildingLink() && allowed)
    {
        const Vector2 end = ApplyFingerOffset(DragOffsetMode(), position);
        buildingTool->UpdateBuildDrag(end.x, end.y);
    }
    else if (!dragAccepted)
    {
        panning = true;
        cameraControl->AddDragDelta(gesture->get_MoveDelta());
    }
}

void BuildingTouchInput::OnDragEnd(Ref<ClassicGestures::DragGestureRecognizer> gesture)
{
    // Cleared before the early returns, so that the flag cannot outlive its drag and block the
    // next one.
    pressedOverUi = false;
    cameraControl->EndDrag();
    if (JointSelected())
        return;
    panning = false;
    if (!IsBuildingAllowed())
        return;
    const Vector2 end = ApplyFingerOffset(DragOffsetMode(), gesture->get_Position());
    buildingTool->EndBuildDrag(end.x, end.y);
    if (startedAsBuild && !buildingTool->IsBuilding())
        startedAsBuild = false;
}

// --- Helpers ---

bool BuildingTouchInput::IsOverUi(Vector2 position)
{
    // Without a live hit test nothing counts as over the UI.
    return IsAlive(uiHitTest.Get()) && uiHitTest->IsPointerOverUi(position);
}

bool BuildingTouchInput::JointSelected()
{
    return jointEditor->HasSelection();
}

bool BuildingTouchInput::IsBuildingAllowed()
{
    return permissions->get_DragBuildingAllowed();
}

// --- Lifecycle ---

Ref<Tarnwell::DependencySet> BuildingTouchInput::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&TouchInputStart>(Ref<BuildingTouchInput>(this)).GetObject());
}

void BuildingTouchInput::SetUpAfterInjection()
{
    // The joint editor calls this with mode 0, so a dragged joint is lifted above a finger but not
    // above a mouse pointer.
    jointEditor->SetScreenPositionAdjuster(Ref<ScreenPositionAdjuster>(ScreenPositionAdjuster::Bind<&BuildingTouchInput::ApplyFingerOffset>()));
}

void BuildingTouchInput::OnEnableEx()
{
    Ref<BuildingTouchInput> self(this);
    // The handlers are made together, so testing one is enough. They are kept so that OnDisableEx
    // removes the same objects that were added.
    if (onFingerDown.IsNull())
    {
        onFingerDown = ClassicGestures::FingerDownEventHandler::Bind<&BuildingTouchInput::OnFingerDown>(self);
        onFingerUp = ClassicGestures::FingerUpEventHandler::Bind<&BuildingTouchInput::OnFingerUp>(self);
        onDragBegin = DragHandler::Bind<&BuildingTouchInput::OnDragBegin>(self);
        onDragMove = DragHandler::Bind<&BuildingTouchInput::OnDragMove>(self);
        onDragEnd = DragHandler::Bind<&BuildingTouchInput::OnDragEnd>(self);
    }
    ClassicGestures::ZavodeRereriva::add_OnFingerDown(onFingerDown);
    ClassicGestures::ZavodeRereriva::add_OnFingerUp(onFingerUp);
    if (IsAlive(dragRecognizer.Get()))
    {
        dragRecognizer->add_OnDragBegin(onDragBegin);
        dragRecognizer->add_OnDragMove(onDragMove);
        dragRecognizer->add_OnDragEnd(onDragEnd);
    }
}

void BuildingTouchInput::OnDisableEx()
{
    ClassicGestures::ZavodeRereriva::remove_OnFingerDown(onFingerDown);
    ClassicGestures::ZavodeRereriva::remove_OnFingerUp(onFingerUp);
    if (IsAlive(dragRecognizer.Get()))
    {
        dragRecognizer->remove_OnDragBegin(onDragBegin);
        dragRecognizer->remove_OnDragMove(onDragMove);
        dragRecognizer->remove_OnDragEnd(onDragEnd);
    }
}

void BuildingTouchInput::Update()
{
    heldTime += ME::Time::get_deltaTime();
}

} // namespace Game
