/*
 * Holds the classic kit's default components in two parallel shapes: GestureDefaults names the
 * templates, while DefaultGestures records the components made, with one FingerDefaultGestures per
 * finger. The three types carry references and no logic for filling them, so whoever does the
 * set-up has to keep templates and record in step.
 */
#pragma once

#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/Fingers/FingerEventDetector.h"
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/PinchGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/RotationGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/SwipeGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/TapGestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Assets/ScriptableObject.h"

// The default detectors and recognizers of the classic kit: the templates they are made from (an
// asset the singleton references) and the record of what one set-up made (unset entries null).
// Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

// Templates whose settings the default components start with: the per-finger set, then the global.
class GestureDefaults : public MirelEngine::ScriptableObject
{
    // The fields are references, not copies: a setting changed through one of them changes the
    // template for everyone who reads it.
    MIREL_CLASS(GestureDefaults, MirelEngine::ScriptableObject, "ClassicGestures", "GestureDefaults")

    MIREL_FIELD(Ref<FingerEventDetector>, fingerEventDetector);
    MIREL_FIELD(Ref<DragGestureRecognizer>, fingerDrag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, fingerTap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, fingerSwipe);
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, fingerLongPress);
    // From here on the templates match the fields of DefaultGestures outside its finger sets, name
    // for name.
    MIREL_FIELD(Ref<DragGestureRecognizer>, drag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, tap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, swipe);
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, longPress);
    MIREL_FIELD(Ref<PinchGestureRecognizer>, pinch);
    MIREL_FIELD(Ref<RotationGestureRecognizer>, rotation);
    MIREL_FIELD(Ref<DragGestureRecognizer>, twoFingerDrag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, twoFingerTap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, twoFingerSwipe);
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, twoFingerLongPress);
};

// One finger's default components.
class FingerDefaultGestures : public System::Object
{
    // A pinch or a rotation takes more than one finger, so neither has a field here.
    MIREL_CLASS(FingerDefaultGestures, System::Object, "ClassicGestures", "FingerDefaultGestures")

    MIREL_FIELD(Ref<FingerEventDetector>, detector);
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, longPress);
    MIREL_FIELD(Ref<DragGestureRecognizer>, drag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, tap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, swipe);
};

// What one set-up made: the finger sets in an array, the components that belong to no single
// finger in fields beside it.
class DefaultGestures : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DefaultGestures, System::Object, "ClassicGestures", "DefaultGestures")
    using FingerArray = Mirel::ScriptRuntime::ManagedArray<Ref<FingerDefaultGestures>>;

    // Written out because the macro above leaves the constructors to the class. It makes no finger
    // sets; New(5) gives five, at indices 0 to 4.
    DefaultGestures() = default;
    // With that many new, empty finger sets.
    static Ref<DefaultGestures> New(int32_t fingerCount);

    MIREL_FIELD(Ref<FingerArray>, fingers);
    // An entry here is independent of its namesake in the finger sets: both may be set at once.
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, longPress);
    MIREL_FIELD(Ref<DragGestureRecognizer>, drag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, tap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, swipe);
    MIREL_FIELD(Ref<PinchGestureRecognizer>, pinch);
    MIREL_FIELD(Ref<RotationGestureRecognizer>, rotation);
    MIREL_FIELD(Ref<LongPressGestureRecognizer>, twoFingerLongPress);
    MIREL_FIELD(Ref<DragGestureRecognizer>, twoFingerDrag);
    MIREL_FIELD(Ref<TapGestureRecognizer>, twoFingerTap);
    MIREL_FIELD(Ref<SwipeGestureRecognizer>, twoFingerSwipe);
};

} // namespace ClassicGestures
