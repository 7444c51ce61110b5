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
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/SwipeRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Kits/Gestures/GestureToolboxSettings.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The one list of the kits' classes, bases before the classes that derive from them.
void RegisterKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Gestures: fingers, input providers, clusters, the raycaster and the singleton.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::SwipeDirection>(image);
    RegisterClass<Gestures::Finger>(image);
    RegisterClass<Gestures::IFingerList>(image);
    RegisterClass<Gestures::FingerList>(image);
    RegisterClass<Gestures::InputProvider>(image);
    RegisterClass<Gestures::MouseInputProvider>(image);
    RegisterClass<Gestures::TouchInputProvider>(image);
    RegisterClass<Gestures::FingerCluster>(image);
    RegisterClass<Gestures::FingerClusterManager>(image);
    RegisterClass<Gestures::ScreenRaycaster>(image);
    RegisterClass<Gestures::InputProviderEvent>(image);
    RegisterClass<Gestures::ZavodeRereriva>(image);
    // Gestures: the kit's gesture with its kinds, the framework's gesture over it.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::GestureRecognitionState>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::ContinuousGesturePhase>(image);
    RegisterClass<Gestures::Gesture>(image);
    RegisterClass<Gestures::ContinuousGesture>(image);
    RegisterClass<Gestures::DiscreteGesture>(image);
    RegisterClass<Gestures::GestureScale>(image);
    RegisterClass<Tarnwell::FrameworkGesture>(image);
    // Gestures: the recognizer bases and the recognizers with their gestures.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::GestureResetMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::SelectionSendTarget>(image);
    RegisterClass<Gestures::GestureRecognizerDelegate>(image);
    RegisterClass<Gestures::GestureRecognizer>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::GestureRecognizerT>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::DiscreteGestureRecognizer>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::ContinuousGestureRecognizer>(image);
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
    // Gestures: the finger events and their detectors.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerHoverPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerMotionPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::FingerMotionKind>(image);
    RegisterClass<Gestures::FingerEvent>(image);
    RegisterClass<Gestures::FingerDownEvent>(image);
    RegisterClass<Gestures::FingerUpEvent>(image);
    RegisterClass<Gestures::FingerHoverEvent>(image);
    RegisterClass<Gestures::FingerMotionEvent>(image);
    RegisterClass<Gestures::FingerEventDetector>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Gestures::FingerEventDetectorT>(image);
    RegisterClass<Gestures::FingerDownDetector>(image);
    RegisterClass<Gestures::FingerUpDetector>(image);
    RegisterClass<Gestures::FingerHoverDetector>(image);
    RegisterClass<Gestures::FingerMotionDetector>(image);
    // Gestures: the toolbox's settings component.
    RegisterClass<Gestures::GestureToolboxSettings>(image);
    // The classic gesture kit: its input gate and fingers.
    RegisterClass<ClassicGestures::GameInput>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::FingerPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::SwipeDirection>(image);
    RegisterClass<ClassicGestures::Finger>(image);
    RegisterClass<ClassicGestures::IFingerList>(image);
    RegisterClass<ClassicGestures::FingerList>(image);
    // The classic gesture kit: the component base, the recognizer base with its small types, the
    // finger event detector and the recognizers.
    RegisterClass<ClassicGestures::GestureComponent>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::RecognizerState>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::RecognizerResetMode>(image);
    RegisterClass<ClassicGestures::ITouchFilter>(image);
    RegisterClass<ClassicGestures::GestureRecognizer>(image);
    RegisterClass<ClassicGestures::SingleFingerList>(image);
    RegisterClass<ClassicGestures::GestureInputState>(image);
    RegisterClass<ClassicGestures::GestureRecognizerLogger>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::FingerMotionState>(image);
    RegisterClass<ClassicGestures::FingerEventDetector>(image);
    RegisterClass<ClassicGestures::DragGestureRecognizer>(image);
    RegisterClass<ClassicGestures::LongPressGestureRecognizer>(image);
    RegisterClass<ClassicGestures::TapGestureRecognizer>(image);
    RegisterClass<ClassicGestures::SwipeGestureRecognizer>(image);
    RegisterClass<ClassicGestures::MultiFingerGestureRecognizer>(image);
    RegisterClass<ClassicGestures::PinchGestureRecognizer>(image);
    RegisterClass<ClassicGestures::RotationGestureRecognizer>(image);
    RegisterClass<ClassicGestures::MousePinchGestureRecognizer>(image);
    // The input source base with its settings, default gestures and their templates, the bridge
    // of the global defaults, and the listener.
    RegisterClass<ClassicGestures::ZavodeRererivAettings>(image);
    RegisterClass<ClassicGestures::GlobalGestureSettings>(image);
    RegisterClass<ClassicGestures::GestureSettings>(image);
    RegisterClass<ClassicGestures::GestureDefaults>(image);
    RegisterClass<ClassicGestures::FingerDefaultGestures>(image);
    RegisterClass<ClassicGestures::DefaultGestures>(image);
    RegisterClass<ClassicGestures::ZavodeRereriva>(image);
    RegisterClass<ClassicGestures::GestureEventBridge>(image);
    RegisterClass<ClassicGestures::ZavodeRererivaListener>(image);
    // The classic kit's input sources over the external contact bridge, and their initializer.
    RegisterClass<ClassicGestures::InputEvent>(image);
    RegisterClass<ClassicGestures::TouchInputBridge>(image);
    RegisterClass<ClassicGestures::MouseGestures>(image);
    RegisterClass<ClassicGestures::TouchScreenGestures>(image);
    RegisterClass<ClassicGestures::TouchScreenMouseGestures>(image);
    RegisterClass<ClassicGestures::ExternalPointerEvent>(image);
    RegisterClass<ClassicGestures::ExternalPointerGestures>(image);
    RegisterClass<ClassicGestures::ExternalPointerMouseGestures>(image);
    RegisterClass<ClassicGestures::ZavodeRererivaInitializer>(image);
}
} // namespace Kits
