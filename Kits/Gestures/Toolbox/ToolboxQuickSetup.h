#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/SwipeRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// One component that equips a scene with the whole global gesture set-up when it starts: the
// singleton unless one exists, a screen raycaster, the four finger event detectors and a standard
// set of one- and two-finger recognizers under three child objects, all sending their messages to
// one target. Main thread only.
namespace Kits::Gestures
{

class ToolboxQuickSetup : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxQuickSetup, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxQuickSetup")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Quick Setup">)

    static constexpr const char* kFingerEventsNode = "Finger Event Detectors";
    static constexpr const char* kSingleFingerNode = "One Finger";
    static constexpr const char* kTwoFingerNode = "Two Fingers";
    static constexpr const char* kDoubleTapMessage = "OnDoubleTap";
    // The orbit camera listens for this one.
    static constexpr const char* kTwoFingerDragMessage = "OnTwoFingerDrag";
    static constexpr const char* kTwoFingerTapMessage = "OnTwoFingerTap";
    static constexpr const char* kTwoFingerSwipeMessage = "OnTwoFingerSwipe";
    static constexpr const char* kTwoFingerLongPressMessage = "OnTwoFingerLongPress";

    // Its own object from start when unset.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, messageTarget);
    MIREL_FIELD(int32_t, maxSimultaneousGestures) = 2;
    MIREL_FIELD(Ref<ScreenRaycaster>, screenRaycaster);
    MIREL_FIELD(Ref<FingerDownDetector>, fingerDownDetector);
    MIREL_FIELD(Ref<FingerUpDetector>, fingerUpDetector);
    MIREL_FIELD(Ref<FingerHoverDetector>, fingerHoverDetector);
    MIREL_FIELD(Ref<FingerMotionDetector>, fingerMotionDetector);
    MIREL_FIELD(Ref<DragRecognizer>, dragRecognizer);
    MIREL_FIELD(Ref<LongPressRecognizer>, longPressRecognizer);
    MIREL_FIELD(Ref<SwipeRecognizer>, swipeRecognizer);
    MIREL_FIELD(Ref<TapRecognizer>, tapRecognizer);
    // The game's pinch recognizer, through the toolbox's pinch seam.
    MIREL_FIELD(Ref<GestureRecognizer>, pinchRecognizer);
    MIREL_FIELD(Ref<TwistRecognizer>, twistRecognizer);
    MIREL_FIELD(Ref<TapRecognizer>, doubleTapRecognizer);
    MIREL_FIELD(Ref<DragRecognizer>, twoFingerDragRecognizer);
    MIREL_FIELD(Ref<TapRecognizer>, twoFingerTapRecognizer);
    MIREL_FIELD(Ref<SwipeRecognizer>, twoFingerSwipeRecognizer);
    MIREL_FIELD(Ref<LongPressRecognizer>, twoFingerLongPressRecognizer);

    void Start();
    MIREL_METHOD(Start)

    // Under this object, at local zero with the identity local rotation.
    Ref<MirelEngine::GameObject> CreateChildNode(Ref<System::String> name);
    MIREL_METHOD(CreateChildNode)

    template <class T>
    Ref<T> AddFingerEventDetector(Ref<MirelEngine::GameObject> node);
    template <class T>
    Ref<T> AddGestureRecognizer(Ref<MirelEngine::GameObject> node, int32_t fingers, const char* messageName = nullptr);
    // The recognizer set up as the added ones are.
    void ConfigureRecognizer(Ref<GestureRecognizer> recognizer, int32_t fingers, const char* messageName);
};

} // namespace Kits::Gestures
