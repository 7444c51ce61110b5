#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>
#include <cstring>

// MirelEngine.CullingGroup: the script side of a native visibility-query group, which reports the
// state changes of its bounding spheres to a script handler. Not an engine object: the object
// holds the native group (null once disposed) and the handler, in that order. Dispose frees the
// native group; a group collected without it is freed by its finaliser, with an error logged.
// Main thread, like every script, but for the finaliser's call into the engine.
namespace MirelEngine
{

// One state change as the engine hands it over: the sphere's index, its previous state and its
// current state (the engine's bits: visibility and distance band).
struct CullingGroupEvent
{
    MIREL_VALUE_TYPE(CullingGroupEvent, "MirelEngine", "CullingGroupEvent")
    MIREL_FIELD(int32_t, m_Index);
    MIREL_FIELD(uint8_t, m_PrevState);
    MIREL_FIELD(uint8_t, m_ThisState);
};
// The engine's records come 8 bytes apart: index, the two states, two bytes of padding.
static_assert(sizeof(CullingGroupEvent) == 8);

// The handler of a group's state changes: one event in, nothing out.
using CullingGroupStateChanged = Mirel::ScriptRuntime::Delegate<void(CullingGroupEvent)>;

class CullingGroup final : public System::Object
{
    MIREL_CLASS(CullingGroup, System::Object, "MirelEngine", "CullingGroup")

    // Frees the native group and clears the pointer; a second call does nothing.
    void Dispose() { s_Dispose(this); }
    MIREL_METHOD(Dispose)
    // Logs that the group was not disposed, then frees it (or, off the main thread, has the main
    // thread free it at its next frame).
    void FinalizerFailure() { s_FinalizerFailure(this); }

    // A group still holding its native group reports the failure; the base finaliser runs in every
    // case.
    void Finalize() override
    {
        try
        {
            if (m_Ptr.value != nullptr)
                FinalizerFailure();
        }
        catch (...)
        {
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    // The engine's delivery of count event records at events: nothing without a handler or events;
    // else the handler runs once per event in order, the field read afresh before each, so a
    // handler that unsubscribed the last handler ends the batch with NullReferenceException. A
    // null group raises NullReferenceException.
    static void SendEvents(Ref<CullingGroup> group, System::IntPtr events, int32_t count)
    {
        if (group.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if (group->m_OnStateChanged.IsNull() || count < 1)
            return;
        const auto* records = static_cast<const uint8_t*>(events.value);
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<CullingGroupStateChanged> handler = group->m_OnStateChanged;
            if (handler.IsNull())
                Mirel::ScriptRuntime::ThrowNullReference();
            const uint8_t* record = records + size_t(i) * sizeof(CullingGroupEvent);
            CullingGroupEvent event{};
            std::memcpy(&event.m_Index, record, sizeof(int32_t));
            event.m_PrevState = record[4];
            event.m_ThisState = record[5];
            handler->Invoke(event);
        }
    }
    MIREL_METHOD(SendEvents)

    // The native group; null once disposed.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CullingGroupStateChanged>, m_OnStateChanged, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_Dispose, void(System::Object*), "MirelEngine.CullingGroup::Dispose()");
    MIREL_BOUND_MEMBER(s_FinalizerFailure, void(System::Object*), "MirelEngine.CullingGroup::FinalizerFailure()");
};

} // namespace MirelEngine
