/*
 * Makes the kits' script classes and enums known to the script runtime by registering them in one
 * assembly image. The basic gesture types are registered here directly, then the same image is
 * passed to one function per remaining group. The sequence of calls is what keeps base classes
 * ahead of derived ones, so a new entry has to be placed with its base in mind, across those
 * functions too.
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
    // Follows IFingerList, the type through which the singleton hands out its touch list.
    RegisterClass<Gestures::FingerList>(image);
    // The singleton's mouse and touch templates and its installed provider are all held as this
    // type.
    RegisterClass<Gestures::InputProvider>(image);
    RegisterClass<Gestures::MouseInputProvider>(image);
    RegisterClass<Gestures::TouchInputProvider>(image);
    RegisterClass<Gestures::FingerCluster>(image);
    // The singleton adds this component to its own object when none is there, so it is needed even
    // in scenes that never place one.
    RegisterClass<Gestures::FingerClusterManager>(image);
    RegisterClass<Gestures::ScreenRaycaster>(image);
    // Created by the singleton while it chooses its provider, and passed to script receivers as
    // the message argument.
    RegisterClass<Gestures::InputProviderEvent>(image);
    // Placed after the finger, list, provider and cluster manager types that its fields refer to.
    RegisterClass<Gestures::ZavodeRereriva>(image);
    // Gestures: the kit's gesture with its kinds, the framework's gesture over it.
    Mirel::ScriptRuntime::RegisterEnum<Gestures::GestureRecognitionState>(image);
    Mirel::ScriptRuntime::RegisterEnum<Gestures::ContinuousGesturePhase>(image);
    RegisterClass<Gestures::Gesture>(image);
    // TwistGesture derives from this class, so this line has to stay ahead of the call that
    // registers the twist types.
    RegisterClass<Gestures::ContinuousGesture>(image);
    RegisterClass<Gestures::DiscreteGesture>(image);
    // Holds the pixel distance scale that the singleton's own accessors forward to.
    RegisterClass<Gestures::GestureScale>(image);
    // The one class registered directly here from outside the Gestures namespace.
    RegisterClass<Tarnwell::FrameworkGesture>(image);
    // The group functions run after the direct entries, so their classes can build on the gesture
    // types above. Moving one of these calls up would put its classes ahead of bases they may
    // need.
    RegisterGestureRecognizerKitClasses(image);
    RegisterClassicGestureKitClasses(image);
    RegisterSplineKitClasses(image);
    RegisterMeshModellingKitClasses(image);
    RegisterMeshCombiningKitClasses(image);
    RegisterMovieCaptureKitClasses(image);
}
} // namespace Kits
