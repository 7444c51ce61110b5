#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// A static event that native code raises by calling a named static send method of a script class.
// The class keeps the event as a static delegate field, one per event, and forwards its add, remove
// and send members to the three functions here:
//
//   using CameraCallback = Mirel::ScriptRuntime::Delegate<void(Ref<Camera>)>;
//   MIREL_STATIC_FIELD(Ref<CameraCallback>, onPreCull);
//   static void add_onPreCull(Ref<CameraCallback> value) { StaticEventAdd(onPreCull, value); }
//   static void remove_onPreCull(Ref<CameraCallback> value) { StaticEventRemove(onPreCull, value); }
//   static void FireOnPreCull(Ref<Camera> camera) { StaticEventSend(onPreCull, camera); }
//   MIREL_METHOD(add_onPreCull) MIREL_METHOD(remove_onPreCull) MIREL_METHOD(FireOnPreCull)
//
// The field is a plain reference so that the collector sees it as any static field. A delegate
// handed in through reflection may be of another delegate class than the field's (the invokers
// pass references unchecked), so adding and removing check the class first: on an empty field a
// foreign delegate fails its cast (InvalidCastException), on a subscribed field the combination
// refuses it (ArgumentException); the field is left as it was either way. Main thread, like every
// script.
namespace MirelEngine
{

// The combination's refusal of two delegates of different classes.
inline constexpr const char* kDelegateTypeMismatchMessage = "Delegates must be of the same type.";

namespace StaticEventDetail
{
template <class Signature>
bool IsOfEventClass(const System::Delegate* value)
{
    return value->GetRuntimeClass() == Mirel::ScriptRuntime::Delegate<Signature>::StaticClass();
}
} // namespace StaticEventDetail

// Subscribes: the field becomes the combination of its delegates and then value's, in that order.
// A null value changes nothing.
template <class Signature>
void StaticEventAdd(Ref<Mirel::ScriptRuntime::Delegate<Signature>>& field, Ref<System::Delegate> value)
{
    using Handler = Mirel::ScriptRuntime::Delegate<Signature>;
    if (value.IsNull())
        return;
    if (!StaticEventDetail::IsOfEventClass<Signature>(value.Get()))
    {
        if (field.IsNull())
            Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", kDelegateTypeMismatchMessage);
    }
    field = Handler::Combine(field.Get(), static_cast<Handler*>(value.Get()));
}

// Unsubscribes: removes the last run of value's invocation list from the field; a delegate that
// is not subscribed, or a null value, changes nothing, and the field becomes null when nothing
// remains.
template <class Signature>
void StaticEventRemove(Ref<Mirel::ScriptRuntime::Delegate<Signature>>& field, Ref<System::Delegate> value)
{
    using Handler = Mirel::ScriptRuntime::Delegate<Signature>;
    if (value.IsNull() || field.IsNull())
        return;
    if (!StaticEventDetail::IsOfEventClass<Signature>(value.Get()))
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", kDelegateTypeMismatchMessage);
    field = Handler::Remove(field.Get(), static_cast<Handler*>(value.Get()));
}

// The send routine native code calls: reads the field once and, when anyone is subscribed,
// invokes the subscribers in the order they were added with the same arguments. A subscriber
// that adds or removes others changes only later sends; an exception of a subscriber ends the
// send and goes back to the native caller.
template <class Signature, class... A>
void StaticEventSend(const Ref<Mirel::ScriptRuntime::Delegate<Signature>>& field, A&&... arguments)
{
    Ref<Mirel::ScriptRuntime::Delegate<Signature>> handlers = field;
    if (!handlers.IsNull())
        handlers->Invoke(static_cast<A&&>(arguments)...);
}

} // namespace MirelEngine
