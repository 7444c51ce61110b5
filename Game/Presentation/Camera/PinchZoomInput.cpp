/*
 * Forwards each nonzero pinch delta, with the pinch's midpoint, to the camera controller unless
 * the pinch began over the interface. That verdict is taken at the start event and held in
 * startedOverUi for the rest of the pinch.
 */
#include "Game/Presentation/Camera/PinchZoomInput.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/UI/Input/PointerOverUiCheck.h"

namespace Game::Presentation
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

void PinchZoomInput::OnPinchGesture(Ref<PinchGesture> pinch)
{
    // Comes before the delta test, so even a start with delta 0 replaces the verdict left by the
    // previous pinch.
    if (pinch->state == Kits::Gestures::Gesture::kStateStarted)
        startedOverUi = StartedOverUi(pinch);
    if (startedOverUi || pinch->delta == 0.0f)
        return;
    cameraControl->OnPinchAt(pinch->delta, pinch->position);
}

bool PinchZoomInput::StartedOverUi(Ref<PinchGesture> pinch)
{
    Ref<PointerOverUiCheck> check = cameraControl->uiBlocker;
    Ref<Kits::Gestures::FingerList> fingers = pinch->get_Fingers();
    // Without a live check or a finger list the pinch counts as off the interface and zooms.
    if (!IsAlive(check.Get()) || fingers.IsNull())
        return false;
    for (int32_t i = 0; i < fingers->get_Count(); ++i)
    {
        Ref<Kits::Gestures::Finger> finger = fingers->get_Item(i);
        if (!finger.IsNull() && check->IsPointerOverUi(finger->get_StartPosition()))
            return true;
    }
    return false;
}

Ref<Tarnwell::DependencySet> PinchZoomInput::DeclareDependencies()
{
    Ref<PinchZoomInput> self(this);
    return Combine2(Inject<PinchRecognizer>(self, pinchRecognizer), Inject<BuildCameraController>(self, cameraControl));
}

void PinchZoomInput::OnEnableEx()
{
    // Created once and kept, so that disabling removes the same handler object that enabling
    // added.
    if (onPinch.IsNull())
        onPinch = PinchRecognizer::GestureHandler::Bind<&PinchZoomInput::OnPinchGesture>(Ref<PinchZoomInput>(this));
    if (IsAlive(pinchRecognizer.Get()))
        pinchRecognizer->add_OnGesture(onPinch);
}

void PinchZoomInput::OnDisableEx()
{
    if (IsAlive(pinchRecognizer.Get()))
        pinchRecognizer->remove_OnGesture(onPinch);
}

} // namespace Game::Presentation
