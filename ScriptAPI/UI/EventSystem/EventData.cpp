/*
 * Implements the records that accompany UI events. The general record stores no selection or input
 * module of its own and asks its event system each time. A raycast result counts as valid while
 * its raycaster and hit object are both alive, and the pointer record holds two such results, one
 * current and one from the press, from which it finds the matching cameras. The text methods build
 * multi-line dumps of this state.
 */
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
#include "ScriptAPI/UI/EventSystem/SystemEventData.h"
#include "ScriptAPI/UI/EventSystem/TextOf.h"

#include <string>

namespace MirelEngine::EventSystems
{

// --- SystemEventData ---

Ref<InputModule> SystemEventData::get_currentInputModule()
{
    return m_EventSystem->get_currentInputModule();
}

Ref<GameObject> SystemEventData::get_selectedObject()
{
    return m_EventSystem->get_currentSelectedGameObject();
}

void SystemEventData::set_selectedObject(Ref<GameObject> value)
{
    // Passes this record along as the event data of the selection change.
    m_EventSystem->SetSelectedGameObject(value, Ref<SystemEventData>(this));
}

// --- RaycastResult ---

bool RaycastResult::get_isValid() const
{
    // Either object may be destroyed after the raycast was taken, so a stored result can turn
    // invalid without being written to.
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())) && EngineObjectIsAlive(Ref<MirelEngine::Object>(m_GameObject.Get()));
}

void RaycastResult::Clear()
{
    // Dropping the two references is what makes the result invalid; the remaining fields go back
    // to their defaults.
    m_GameObject = nullptr;
    module = nullptr;
    distance = 0.0f;
    index = 0.0f;
    depth = 0;
    sortingLayer = 0;
    sortingOrder = 0;
    // The cleared normal is the up vector, not zero.
    worldNormal = Vector3{0.0f, 1.0f, 0.0f};
    worldPosition = Vector3{0.0f, 0.0f, 0.0f};
    screenPosition = Vector2{0.0f, 0.0f};
}

Ref<System::String> RaycastResult::RaycastResultToString() const
{
    // The lines below call through the raycaster, so an invalid result has to leave here.
    if (!get_isValid())
        return System::String::New("");
    // Looks for a camera component on the raycaster's own object, whereas the pointer record's
    // camera getters ask the raycaster for its event camera.
    Ref<Camera> camera = module->get_gameObject()->GetComponent<Camera>();
    std::string text;
    text += "Name: " + text_of::Name(m_GameObject) + "\n";
    text += "module: " + text_of::Name(module) + "\n";
    text += "module camera: " + text_of::Name(camera) + "\n";
    text += "distance: " + text_of::Number(distance) + "\n";
    text += "index : " + text_of::Number(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + text_of::Vector(worldNormal) + "\n";
    text += "worldPosition: " + text_of::Vector(worldPosition) + "\n";
    text += "screenPosition: " + text_of::Vector(screenPosition) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(module->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(module->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    // The last line has no line break; PointerEventData::ToString adds one after the current
    // raycast and none after the press raycast.
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return System::String::New(text.c_str());
}

// --- PointerEventData ---

Ref<Camera> PointerEventData::get_enterEventCamera()
{
    // Uses the raycast under the pointer now, so the answer can differ from get_pressEventCamera
    // once the pointer has moved to something another raycaster hit.
    Ref<Raycaster> module = pointerCurrentRaycast.module;
    // A missing or destroyed raycaster gives an empty reference, so callers must be ready for no
    // camera.
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())) ? module->get_eventCamera() : Ref<Camera>();
}

Ref<Camera> PointerEventData::get_pressEventCamera()
{
    Ref<Raycaster> module = pointerPressRaycast.module;
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())) ? module->get_eventCamera() : Ref<Camera>();
}

Ref<System::String> PointerEventData::ToString()
{
    std::string text;
    text += "<b>Position</b>: " + text_of::Vector(m_Position) + "\n";
    text += "<b>delta</b>: " + text_of::Vector(delta) + "\n";
    // Spelled out by hand, since std::to_string would turn the flag into 1 or 0.
    text += std::string("<b>eligibleForClick</b>: ") + (eligibleForClick ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + text_of::Name(pointerEnter) + "\n";
    text += "<b>pointerPress</b>: " + text_of::Name(m_PointerPress) + "\n";
    text += "<b>lastPointerPress</b>: " + text_of::Name(lastPress) + "\n";
    text += "<b>pointerDrag</b>: " + text_of::Name(pointerDrag) + "\n";
    text += std::string("<b>Use Drag Threshold</b>: ") + (useDragThreshold ? "True" : "False") + "\n";
    text += "<b>Current Raycast:</b>\n";
    text += pointerCurrentRaycast.RaycastResultToString()->ToUTF8() + "\n";
    text += "<b>Press Raycast:</b>\n";
    text += pointerPressRaycast.RaycastResultToString()->ToUTF8();
    return System::String::New(text.c_str());
}

} // namespace MirelEngine::EventSystems
