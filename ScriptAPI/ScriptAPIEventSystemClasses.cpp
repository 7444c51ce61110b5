/*
 * Registers the UI event system, from the records that describe an event to the modules that read
 * input. RegisterScriptAPIClasses runs it eleventh, after the three canvas UI areas and before
 * rendering. Most types are written out by hand, but the handler interfaces come from a macro list
 * shared with the event system's headers, so a change to that list changes what is registered
 * here.
 */
#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Graphics/SortingLayer.h"
#include "ScriptAPI/Physics/Physics2D.h"
#include "ScriptAPI/UI/EventSystem/EventDataBase.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/EventTrigger.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"
#include "ScriptAPI/UI/EventSystem/MoveEventData.h"
#include "ScriptAPI/UI/EventSystem/Physics2DRaycaster.h"
#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/PointerInputModule.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
#include "ScriptAPI/UI/EventSystem/RaycasterRegistry.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "ScriptAPI/UI/EventSystem/SystemEventData.h"
#include "ScriptAPI/UI/EventSystem/TouchInputModule.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIEventSystemClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The UI event system: its event records, handler interfaces and dispatch, the hit record,
    // raycasters and their registry, the system itself and its input modules.
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::MoveDirection>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::PointerButton>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::ButtonFrameState>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::InputMode>(image);
    // The base record goes in before the system, move and pointer records, so that those deriving
    // from it find it registered.
    RegisterClass<EventSystems::EventDataBase>(image);
    RegisterClass<EventSystems::SystemEventData>(image);
    RegisterClass<EventSystems::MoveEventData>(image);
    RegisterClass<EventSystems::PointerEventData>(image);
    RegisterClass<EventSystems::RaycastResult>(image);
    // The common handler interface stands before the macro list, because the interfaces the list
    // adds may have it as their base.
    RegisterClass<EventSystems::IEventHandler>(image);
// Turns one list entry into one registration. Of the three arguments only Interface is used; Kind
// and Record are there because the list passes them. The semicolon is part of the macro body, so
// the entries need no separator and the line that expands the list ends without one.
#define MIREL_REGISTER_UI_HANDLER(Kind, Interface, Record) RegisterClass<EventSystems::Interface>(image);
    // The order of the entries in the list becomes the order of the interfaces' records, so
    // reordering the list also moves records here.
    MIREL_UI_EVENT_KINDS(MIREL_REGISTER_UI_HANDLER)
#undef MIREL_REGISTER_UI_HANDLER
    RegisterClass<EventSystems::EventDispatch>(image);
    RegisterClass<EventSystems::Raycaster>(image);
    RegisterClass<EventSystems::RaycasterRegistry>(image);
    RegisterClass<EventSystems::PhysicsRaycaster>(image);
    RegisterClass<EventSystems::Physics2DRaycaster>(image);
    // Physics2D is registered in this area, beside its raycaster, and not by the physics call that
    // runs second.
    RegisterClass<Physics2D>(image);
    RegisterClass<EventSystems::EventSystem>(image);
    RegisterClass<EventSystems::InputModule>(image);
    RegisterClass<EventSystems::ButtonEventData>(image);
    RegisterClass<EventSystems::TrackedButton>(image);
    RegisterClass<EventSystems::MouseFrameState>(image);
    // PointerInputModule has to stay between InputModule and the standalone and touch modules, so
    // that each step of the hierarchy is registered before the next.
    RegisterClass<EventSystems::PointerInputModule>(image);
    RegisterClass<EventSystems::StandaloneInputModule>(image);
    RegisterClass<EventSystems::TouchInputModule>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::BlockingObjectKind>(image);
    RegisterClass<UI::GraphicRaycaster>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::TriggerEventKind>(image);
    RegisterClass<EventSystems::TriggerCallback>(image);
    RegisterClass<EventSystems::TriggerEntry>(image);
    RegisterClass<EventSystems::EventTrigger>(image);
    RegisterClass<SortingLayer>(image);
}
} // namespace MirelEngine
