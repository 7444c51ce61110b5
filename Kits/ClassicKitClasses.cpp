/*
 * Enters the types of the classic gesture kit in one assembly image, one call per type. The list
 * runs from input gate and fingers through recognizers, settings and input sources to the toolbox
 * components. The function keeps no state of its own: the caller's image pointer is handed
 * unchecked to each call, and nothing is returned to tell how the registration went.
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
#include "Kits/Gestures/Classic/Toolbox/ToolboxCameraControls.h"
#include "Kits/Gestures/Classic/Toolbox/ToolboxComponents.h"
#include "Kits/Gestures/Classic/Toolbox/ToolboxInputManager.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The classic gesture kit's classes, registered after the gesture toolbox's.
void RegisterClassicGestureKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The classic gesture kit: its input gate and fingers.
    RegisterClass<ClassicGestures::GameInput>(image);
    // Enums go through RegisterEnum instead of RegisterClass. It is spelled out in full because
    // the using-declaration above brings in RegisterClass alone.
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::FingerPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::SwipeDirection>(image);
    // The include list also brings in Kits/Gestures/Finger.h, so the ClassicGestures qualifier
    // matters here: it picks the classic kit's Finger. The same holds for GestureRecognizer and
    // ZavodeRereriva further down, which also have a header of the same name in both folders.
    RegisterClass<ClassicGestures::Finger>(image);
    RegisterClass<ClassicGestures::IFingerList>(image);
    RegisterClass<ClassicGestures::FingerList>(image);
    // The classic gesture kit: the component base, the recognizer base with its small types, the
    // finger event detector and the recognizers.
    RegisterClass<ClassicGestures::GestureComponent>(image);
    // Some types, such as this enum, have no header of their own name in the list above and come
    // in through one of the others. Removing an include that looks unused can therefore break a
    // line here.
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::RecognizerState>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::RecognizerResetMode>(image);
    RegisterClass<ClassicGestures::ITouchFilter>(image);
    RegisterClass<ClassicGestures::GestureRecognizer>(image);
    RegisterClass<ClassicGestures::SingleFingerList>(image);
    RegisterClass<ClassicGestures::GestureInputState>(image);
    RegisterClass<ClassicGestures::GestureRecognizerLogger>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::FingerMotionState>(image);
    // The detector and the drag, long-press, tap, swipe, pinch and rotation recognizers are the
    // field types of GestureDefaults, FingerDefaultGestures and DefaultGestures. They are listed
    // ahead of those three, so a component type precedes the records that refer to it.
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
    // The call carries just the type and the image; the namespace and class name strings stand in
    // the MIREL_CLASS line of the class itself, so a rename has to be made there too.
    RegisterClass<ClassicGestures::GestureDefaults>(image);
    // Listed before DefaultGestures, whose fingers array holds references to it. The array type
    // itself has no line here.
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
    // The mouse variants of the touch-screen and external-pointer sources are types of their own
    // and need their own lines; registering TouchScreenGestures or ExternalPointerGestures does
    // not name them.
    RegisterClass<ClassicGestures::TouchScreenMouseGestures>(image);
    RegisterClass<ClassicGestures::ExternalPointerEvent>(image);
    RegisterClass<ClassicGestures::ExternalPointerGestures>(image);
    RegisterClass<ClassicGestures::ExternalPointerMouseGestures>(image);
    RegisterClass<ClassicGestures::ZavodeRererivaInitializer>(image);
    // The classic toolbox.
    RegisterClass<ClassicGestures::ToolboxMessage>(image);
    // The toolbox types come from the three headers in Classic/Toolbox, which hold several types
    // each, so the list of includes is no guide to what has to be registered.
    RegisterClass<ClassicGestures::ToolboxComponent>(image);
    RegisterClass<ClassicGestures::ToolboxFingerDown>(image);
    RegisterClass<ClassicGestures::ToolboxFingerUp>(image);
    RegisterClass<ClassicGestures::ToolboxLongPress>(image);
    RegisterClass<ClassicGestures::ToolboxTap>(image);
    RegisterClass<ClassicGestures::ToolboxSwipe>(image);
    RegisterClass<ClassicGestures::ToolboxDrag>(image);
    RegisterClass<ClassicGestures::FollowFingerDown>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::DragPlaneType>(image);
    RegisterClass<ClassicGestures::ToolboxInputManager>(image);
    RegisterClass<ClassicGestures::ToolboxDragOrbit>(image);
    Mirel::ScriptRuntime::RegisterEnum<ClassicGestures::ZoomMethod>(image);
    // Nothing here compares the list with the headers: a class left out still compiles in this
    // function and is simply not registered by it.
    RegisterClass<ClassicGestures::ToolboxPinchZoom>(image);
}
} // namespace Kits
