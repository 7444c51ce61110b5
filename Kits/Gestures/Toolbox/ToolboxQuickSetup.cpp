/*
 * Builds a full set of finger detectors and gesture recognizers at start, spread over child
 * objects for finger events, one-finger and two-finger gestures. Start first settles the message
 * target and the raycaster, because the helpers copy both into each component they add. The
 * created components are kept in fields so that other code can reach and tune them.
 */
#include "Kits/Gestures/Toolbox/ToolboxQuickSetup.h"

#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"

namespace Kits::Gestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

// The local position and rotation are reset after parenting, since they are relative to the
// parent; done earlier, they would not place the node exactly on it.
Ref<ME::GameObject> ToolboxQuickSetup::CreateChildNode(Ref<System::String> name)
{
    Ref<ME::GameObject> node = SR::New<ME::GameObject>(name);
    Ref<ME::Transform> transform = node->get_transform();
    transform->set_parent(get_transform());
    transform->set_localPosition(ME::Vector3{0.0f, 0.0f, 0.0f});
    transform->set_localRotation(ME::QuaternionIdentity());
    return node;
}

// The detector copies the raycaster and target as they are now; changing the fields later does not
// reach it.
template <class T>
Ref<T> ToolboxQuickSetup::AddFingerEventDetector(Ref<ME::GameObject> node)
{
    Ref<T> detector = SR::RefCast<T>(node->AddComponent(SR::TypeOf<T>()));
    detector->raycaster = screenRaycaster;
    detector->messageTarget = messageTarget;
    return detector;
}

// A null messageName leaves the recognizer's own event name in place. The shared limit on
// simultaneous gestures is given only to recognizers that support finger clustering.
void ToolboxQuickSetup::ConfigureRecognizer(Ref<GestureRecognizer> recognizer, int32_t fingers, const char* messageName)
{
    recognizer->raycaster = screenRaycaster;
    recognizer->eventMessageTarget = messageTarget;
    if (recognizer->get_SupportFingerClustering())
        recognizer->maxSimultaneousGestures = maxSimultaneousGestures;
    recognizer->set_RequiredFingerCount(fingers);
    if (messageName != nullptr)
        recognizer->eventMessageName = Text(messageName);
}

// Adds the component by its runtime type, then configures it through the base class, so one
// routine serves all the recognizer types.
template <class T>
Ref<T> ToolboxQuickSetup::AddGestureRecognizer(Ref<ME::GameObject> node, int32_t fingers, const char* messageName)
{
    Ref<T> recognizer = SR::RefCast<T>(node->AddComponent(SR::TypeOf<T>()));
    ConfigureRecognizer(Ref<GestureRecognizer>(recognizer.Get()), fingers, messageName);
    return recognizer;
}

void ToolboxQuickSetup::Start()
{
    // Also replaces a target that has been destroyed, not just one never set; messages then go to
    // this object.
    if (!ME::IsAlive(Ref<ME::Object>(messageTarget.Get())))
        messageTarget = get_gameObject();
    // A raycaster already on the object is reused with its settings, and one is added only when
    // none is found.
    screenRaycaster = GetComponent<ScreenRaycaster>();
    if (screenRaycaster.IsNull())
        screenRaycaster = SR::RefCast<ScreenRaycaster>(get_gameObject()->AddComponent(SR::TypeOf<ScreenRaycaster>()));
    // Added only when no instance exists yet, so several set-ups share one.
    if (ZavodeRereriva::get_Instance().IsNull())
        get_gameObject()->AddComponent(SR::TypeOf<ZavodeRereriva>());

    Ref<ME::GameObject> fingerNode = CreateChildNode(Text(kFingerEventsNode));
    fingerDownDetector = AddFingerEventDetector<FingerDownDetector>(fingerNode);
    fingerUpDetector = AddFingerEventDetector<FingerUpDetector>(fingerNode);
    fingerMotionDetector = AddFingerEventDetector<FingerMotionDetector>(fingerNode);
    fingerHoverDetector = AddFingerEventDetector<FingerHoverDetector>(fingerNode);

    Ref<ME::GameObject> singleNode = CreateChildNode(Text(kSingleFingerNode));
    dragRecognizer = AddGestureRecognizer<DragRecognizer>(singleNode, 1);
    tapRecognizer = AddGestureRecognizer<TapRecognizer>(singleNode, 1);
    swipeRecognizer = AddGestureRecognizer<SwipeRecognizer>(singleNode, 1);
    longPressRecognizer = AddGestureRecognizer<LongPressRecognizer>(singleNode, 1);
    // A second tap recognizer beside the single-tap one; its own message name lets the receiver
    // tell them apart, and two taps are required before it fires.
    doubleTapRecognizer = AddGestureRecognizer<TapRecognizer>(singleNode, 1, kDoubleTapMessage);
    doubleTapRecognizer->requiredTaps = 2;

    Ref<ME::GameObject> twoNode = CreateChildNode(Text(kTwoFingerNode));
    pinchRecognizer = AddPinchRecognizer(twoNode);
    // Null when the game has given no hook for adding one; the other two-finger recognizers are
    // still created. The null name keeps the pinch's own message.
    if (!pinchRecognizer.IsNull())
        ConfigureRecognizer(pinchRecognizer, 2, nullptr);
    twistRecognizer = AddGestureRecognizer<TwistRecognizer>(twoNode, 2);
    // These share their classes with the one-finger recognizers, so each gets a separate message
    // name; otherwise one handler would receive both kinds.
    twoFingerDragRecognizer = AddGestureRecognizer<DragRecognizer>(twoNode, 2, kTwoFingerDragMessage);
    twoFingerTapRecognizer = AddGestureRecognizer<TapRecognizer>(twoNode, 2, kTwoFingerTapMessage);
    twoFingerSwipeRecognizer = AddGestureRecognizer<SwipeRecognizer>(twoNode, 2, kTwoFingerSwipeMessage);
    twoFingerLongPressRecognizer = AddGestureRecognizer<LongPressRecognizer>(twoNode, 2, kTwoFingerLongPressMessage);
}

} // namespace Kits::Gestures
