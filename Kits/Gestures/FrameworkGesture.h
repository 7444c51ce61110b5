#pragma once

#include "Kits/Gestures/Gesture.h"

// The framework's gesture: the kit's gesture with the four-phase mapping that the gesture toolbox
// components read (1 began, 2 moved, 3 ended, 0 none). Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class FrameworkGesture : public Kits::Gestures::Gesture
{
    MIREL_CLASS(FrameworkGesture, Kits::Gestures::Gesture, "Tarnwell", "FrameworkGesture")

    // The kit's phase 1 and 2 stay, 3 and 4 both end, anything else is none. NullReferenceException
    // for no gesture.
    static int32_t SimplePhase(Ref<Kits::Gestures::Gesture> gesture);
    MIREL_METHOD(SimplePhase)
};

} // namespace Tarnwell
