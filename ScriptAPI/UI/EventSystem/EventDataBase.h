#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// MirelEngine.EventSystems.EventDataBase: the root of the records that travel with UI events,
// with the flag a handler sets when it has used the event. Reused from frame to frame; main
// thread.
namespace MirelEngine::EventSystems
{
using Mirel::ScriptRuntime::Ref;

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

} // namespace MirelEngine::EventSystems
