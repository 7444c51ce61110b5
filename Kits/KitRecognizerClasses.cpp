/*
 * Adds the gesture toolbox's script types to one assembly image, one registration call per type.
 * The single function runs straight through: it tests nothing, keeps no state and returns nothing,
 * and the caller's image pointer is passed on to each call unchanged. Three calls are used, one
 * for enums, one for ordinary classes and one for generic classes. The sequence of the lines is
 * the sequence in which the types reach the image, so moving a line moves that type's registration
 * relative to its neighbours.
 */
#include "Kits/KitClasses.h"

#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/Input/ExternalPointerGestures.h"
#include "Kits/Gestures/Classic/Fingers/Finger.h"
#include "Kits/Gestures/Classic/Fingers/FingerEventDetector.h"
#include "Kits/Gestures/Classic/Fingers/FingerList.h"
#include "Kits/Gestures/Classic/DefaultGestures.h"
#include "Kits/Gestures/Classic/GameInput.h"
#include "Kits/Gestures/Classic/GestureEventBridge.h"
#include "Kits/Gestures/Classic/GestureSettings.h"
#include "Kits/Gestures/Classic/GestureComponent.h"
#include "Kits/Gestures/Classic/Recognizers/GestureInputState.h"
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizerLogger.h"
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "Kits/Gestures/Classic/Input/MouseGestures.h"
#include "Kits/Gestures/Classic/Recognizers/MousePinchGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/MultiFingerGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/PinchGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/RotationGestureRecognizer.h"
#include "Kits/Gestures/Classic/Fingers/SingleFingerList.h"
#include "Kits/Gestures/Classic/Recognizers/SwipeGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/TapGestureRecognizer.h"
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "Kits/Gestures/Classic/Input/TouchScreenGestures.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Kits/Gestures/Classic/ZavodeRererivaInitializer.h"
#include "Kits/Gestures/Classic/ZavodeRererivaListener.h"
#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/Finger.h"
#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Kits/Gestures/FrameworkGesture.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/GestureRecognizer.h"
#include "Kits/Gestures/GestureScale.h"
#include "Kits/Gestures/InputProvider.h"
#include "Kits/Gestures/PointCloudNormalizer.h"
#include "Kits/Gestures/PointCloudTemplate.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/SwipeRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Kits/Gestures/GestureToolboxSettings.h"
#include "Kits/Gestures/Toolbox/ToolboxCameraViews.h"
#include "Kits/Gestures/Toolbox/ToolboxManipulation.h"
#include "Kits/Gestures/Toolbox/ToolboxOrbit.h"
#include "Kits/Gestures/Toolbox/ToolboxPanZoom.h"
#include "Kits/Gestures/Toolbox/ToolboxQuickSetup.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The gesture toolbox's recognizers, finger events and settings, registered in their place.
void RegisterGestureRecognizerKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Gestures: the recognizer bases and the recognizers with their gestures.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::GestureResetMode>(image);
    // RegisterClass has a using-declaration above and is written short. The enum and generic calls
    // have none, so they carry their full namespace.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::SelectionSendTarget>(image);
    RegisterClass<Gestures::GestureRecognizerDelegate>(image);
    RegisterClass<Gestures::GestureRecognizer>(image);
    // The three generic recognizer bases are named without type arguments, so each line registers
    // the generic class itself and not one instance of it. They follow the plain GestureRecognizer
    // and precede every concrete recognizer in this list.
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::GestureRecognizerT>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::DiscreteGestureRecognizer>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::ContinuousGestureRecognizer>(image);
    // From here to the long press the types go in pairs, the gesture first and then the recognizer
    // of the same name. A new pair that keeps to this pattern leaves the registration order of the
    // existing ones unchanged.
    RegisterClass<Gestures::TapGesture>(image);
    RegisterClass<Gestures::TapRecognizer>(image);
    RegisterClass<Gestures::SwipeGesture>(image);
    RegisterClass<Gestures::SwipeRecognizer>(image);
    RegisterClass<Gestures::TwistGesture>(image);
    RegisterClass<Gestures::TwistRecognizer>(image);
    RegisterClass<Gestures::DragGesture>(image);
    RegisterClass<Gestures::DragRecognizer>(image);
    RegisterClass<Gestures::LongPressGesture>(image);
    RegisterClass<Gestures::LongPressRecognizer>(image);
    // Gestures: the point clouds of drawn shapes, their templates and their normaliser.
    RegisterClass<Gestures::PointCloudPoint>(image);
    RegisterClass<Gestures::PointCloudTemplate>(image);
    RegisterClass<Gestures::NormalizedTemplate>(image);
    RegisterClass<Gestures::PointCloudNormalizer>(image);
    // Gestures: the finger events and their detectors.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerHoverPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerMotionPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerMotionKind>(image);
    // The general FingerEvent goes in ahead of the down, up, hover and motion events, and all of
    // these ahead of the detectors. The three enums have been registered before them.
    RegisterClass<Gestures::FingerEvent>(image);
    RegisterClass<Gestures::FingerDownEvent>(image);
    RegisterClass<Gestures::FingerUpEvent>(image);
    RegisterClass<Gestures::FingerHoverEvent>(image);
    RegisterClass<Gestures::FingerMotionEvent>(image);
    RegisterClass<Gestures::FingerEventDetector>(image);
    // The detectors repeat the recognizers' pattern: the plain base, then the generic one through
    // RegisterGenericClass, then the concrete detectors in the same down, up, hover, motion order
    // as their events.
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::FingerEventDetectorT>(image);
    RegisterClass<Gestures::FingerDownDetector>(image);
    RegisterClass<Gestures::FingerUpDetector>(image);
    RegisterClass<Gestures::FingerHoverDetector>(image);
    RegisterClass<Gestures::FingerMotionDetector>(image);
    // Gestures: the toolbox's settings component.
    RegisterClass<Gestures::GestureToolboxSettings>(image);
    // The global toolbox.
    RegisterClass<Gestures::ToolboxDragView>(image);
    RegisterClass<Gestures::ToolboxLookAtTap>(image);
    RegisterClass<Gestures::ToolboxOrbit>(image);
    RegisterClass<Gestures::ToolboxPan>(image);
    // Within the toolbox an enum is registered directly before the component whose name it shares,
    // here the zoom method before the pinch zoom and further down the rotation axis before the
    // twist component. Keep such a pair together when lines are moved.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::ToolboxPinchZoomMethod>(image);
    RegisterClass<Gestures::ToolboxPinchZoom>(image);
    RegisterClass<Gestures::ToolboxDragToMove>(image);
    RegisterClass<Gestures::ToolboxPinchToScale>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::ToolboxRotationAxis>(image);
    RegisterClass<Gestures::ToolboxTwistToRotate>(image);
    RegisterClass<Gestures::ToolboxHoverMaterial>(image);
    RegisterClass<Gestures::ToolboxHoverScale>(image);
    RegisterClass<Gestures::ToolboxQuickSetup>(image);
}
} // namespace Kits
