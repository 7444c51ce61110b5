/*
 * Expands one event list twice, so every event bound on enable has its matching removal on
 * disable, and an event added to the list gets both without an edit here.
 */
#include "Kits/Gestures/Classic/ZavodeRererivaListener.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

namespace ClassicGestures
{

void ZavodeRererivaListener::OnEnable()
{
    Ref<ZavodeRererivaListener> self(this);
#define CLASSIC_GESTURE_LISTENER_ADD(Name, Handler, Parameters, Arguments)                                   \
    ZavodeRereriva::add_##Name(Handler::Bind<&ZavodeRererivaListener::Handle##Name>(self));
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_LISTENER_ADD)
#undef CLASSIC_GESTURE_LISTENER_ADD
}

void ZavodeRererivaListener::OnDisable()
{
    // These delegates are built anew, so removal depends on matching the target and method, not
    // the delegate object from OnEnable.
    Ref<ZavodeRererivaListener> self(this);
#define CLASSIC_GESTURE_LISTENER_REMOVE(Name, Handler, Parameters, Arguments)                                \
    ZavodeRereriva::remove_##Name(Handler::Bind<&ZavodeRererivaListener::Handle##Name>(self));
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_LISTENER_REMOVE)
#undef CLASSIC_GESTURE_LISTENER_REMOVE
}

} // namespace ClassicGestures
