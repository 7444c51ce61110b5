#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Presentation/Camera/PinchRecognizer.h"

// The touch screen's pinch zoom: every gap change the level's pinch recognizer reports goes to the
// camera controller's OnPinch, which zooms closer as the fingers move apart. A pinch either finger
// of which went down over the interface (the controller's own interface check) zooms nothing until
// it ends. Main thread only.

namespace Game
{
class BuildCameraController;
} // namespace Game

namespace Game::Presentation
{

class PinchZoomInput : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PinchZoomInput, Tarnwell::InjectableBehaviour, "Game.Presentation",
                                    "PinchZoomInput")
    PinchZoomInput() {}

    // --- Dependencies ---
    MIREL_FIELD(Ref<PinchRecognizer>, pinchRecognizer);
    MIREL_FIELD(Ref<BuildCameraController>, cameraControl);

    // --- State ---
    // The running pinch began with a finger over the interface.
    MIREL_FIELD(bool, startedOverUi) = false;
    MIREL_FIELD_F(Ref<PinchRecognizer::GestureHandler>, onPinch, Mirel::ScriptRuntime::kFieldPrivate);

    // The recognizer's event: its start decides whether the pinch zooms, each change while it does
    // is handed on.
    void OnPinchGesture(Ref<PinchGesture> pinch);
    MIREL_METHOD(OnPinchGesture)
    // Whether either finger of the pinch went down where the controller's interface check finds the
    // interface.
    bool StartedOverUi(Ref<PinchGesture> pinch);
    MIREL_METHOD(StartedOverUi)

    // --- Lifecycle ---
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Listens to the recognizer while enabled.
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

} // namespace Game::Presentation
