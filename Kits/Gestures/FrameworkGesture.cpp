/*
 * Folds a gesture's raw phase number into the toolbox's range, so a value outside 1 to 4, such as
 * 7, comes out as 0.
 */
#include "Kits/Gestures/FrameworkGesture.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{

int32_t FrameworkGesture::SimplePhase(Ref<Kits::Gestures::Gesture> gesture)
{
    if (gesture.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    switch (gesture->get_Phase())
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    default:
        return 0;
    }
}

} // namespace Tarnwell
