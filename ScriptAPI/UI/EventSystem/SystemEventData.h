#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/EventSystem/EventDataBase.h"

// MirelEngine.EventSystems.SystemEventData: an event record bound to one event system; the
// select, deselect, update-selected, submit and cancel events carry it. Main thread.
namespace MirelEngine::EventSystems
{

class EventSystem;
class InputModule;

class SystemEventData : public EventDataBase
{
    MIREL_CLASS(SystemEventData, EventDataBase, "MirelEngine.EventSystems", "SystemEventData")
    MIREL_FIELD_F(Ref<EventSystem>, m_EventSystem, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<SystemEventData> New(Ref<EventSystem> eventSystem)
    {
        Ref<SystemEventData> data = Mirel::ScriptRuntime::New<SystemEventData>();
        data->m_EventSystem = eventSystem;
        return data;
    }

    Ref<InputModule> get_currentInputModule();
    Ref<GameObject> get_selectedObject();
    // Changes the event system's selection with this record as the event data.
    void set_selectedObject(Ref<GameObject> value);
    MIREL_METHOD(get_currentInputModule)
    MIREL_METHOD(get_selectedObject)
    MIREL_METHOD(set_selectedObject)
};

} // namespace MirelEngine::EventSystems

// The derived records; included here so that every user of one record sees the whole family.
#include "ScriptAPI/UI/EventSystem/MoveEventData.h"
