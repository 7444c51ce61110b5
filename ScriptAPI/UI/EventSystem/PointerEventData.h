#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"

// The records that travel with UI events, as far as the game's point queries need them: the root
// with its used flag, the record bound to an event system, and the pointer's record with its
// screen position. Plain managed objects, reused from frame to frame; main thread.
namespace MirelEngine::EventSystems
{
using Mirel::ScriptRuntime::Ref;

class EventSystem;

class EventDataBase : public System::Object
{
    MIREL_CLASS(EventDataBase, System::Object, "MirelEngine.EventSystems", "EventDataBase")
    MIREL_FIELD_F(bool, m_Used, Mirel::ScriptRuntime::kFieldPrivate) = false;

    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool get_used() { return m_Used; }
    MIREL_METHOD(Reset)
    MIREL_METHOD(Use)
    MIREL_METHOD(get_used)
};

class SystemEventData : public EventDataBase
{
    MIREL_CLASS(SystemEventData, EventDataBase, "MirelEngine.EventSystems", "SystemEventData")
    MIREL_FIELD_F(Ref<EventSystem>, m_EventSystem, Mirel::ScriptRuntime::kFieldPrivate);
};

class PointerEventData : public SystemEventData
{
    MIREL_CLASS(PointerEventData, SystemEventData, "MirelEngine.EventSystems", "PointerEventData")

    // The record of a pointer of that event system.
    static Ref<PointerEventData> New(Ref<EventSystem> eventSystem)
    {
        Ref<PointerEventData> data = Mirel::ScriptRuntime::New<PointerEventData>();
        data->m_EventSystem = eventSystem;
        return data;
    }

    // Screen pixels.
    MIREL_FIELD_F(Vector2, m_Position, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};

    Vector2 get_position() const { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    MIREL_METHOD(get_position)
    MIREL_METHOD(set_position)
};

} // namespace MirelEngine::EventSystems
