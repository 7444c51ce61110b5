#pragma once

#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "ScriptAPI/Core/Component.h"

// A ready-made listener: while enabled it holds one handler of its own on each of ZavodeRereriva's
// 32 gesture and finger events (never on OnFingersUpdated). The handlers do nothing; a script that
// wants every event starts from here. Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

class ZavodeRererivaListener : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ZavodeRererivaListener, MirelEngine::MonoBehaviour, "ClassicGestures", "ZavodeRererivaListener")

    // Binds, in the events' declaration order.
    void OnEnable();
    // Removes the same handlers in the same order; one that is not bound leaves its event as it is.
    void OnDisable();

    template <class... A>
    static void Ignore(const A&...)
    {
    }
#define CLASSIC_GESTURE_LISTENER_HANDLER(Name, Handler, Parameters, Arguments)                               \
    void Handle##Name Parameters { Ignore Arguments; }                                                       \
    MIREL_METHOD(Handle##Name)
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_LISTENER_HANDLER)
#undef CLASSIC_GESTURE_LISTENER_HANDLER
};

} // namespace ClassicGestures
