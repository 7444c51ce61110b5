#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/EventSystem/EventDataBase.h"
#include "ScriptAPI/UI/EventSystem/MoveEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/EventSystem/SystemEventData.h"

// MirelEngine.EventSystems.PointerEventData: the record of one pointer (a mouse button or a touch
// finger): what it entered, pressed and drags, where it is, its clicks. Input modules keep one
// per pointer and reuse it every frame; game code makes one, sets its position and asks the event
// system what lies under it. Main thread.
namespace MirelEngine::EventSystems
{

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};
MIREL_ENUM(PointerButton, "MirelEngine.EventSystems", "PointerButton")
MIREL_ENUM_VALUES(PointerButton, {"Left", PointerButton::Left}, {"Right", PointerButton::Right},
                  {"Middle", PointerButton::Middle})

class PointerEventData : public SystemEventData
{
    MIREL_CLASS(PointerEventData, SystemEventData, "MirelEngine.EventSystems", "PointerEventData")
    using ObjectList = System::Collections::Generic::List<Ref<GameObject>>;

    // The record of a pointer of that event system, every field at its default.
    static Ref<PointerEventData> New(Ref<EventSystem> eventSystem)
    {
        Ref<PointerEventData> data = Mirel::ScriptRuntime::New<PointerEventData>();
        data->m_EventSystem = eventSystem;
        return data;
    }

    MIREL_FIELD_F(Ref<GameObject>, m_PointerPress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<ObjectList>, hovered) = ObjectList::New();
    MIREL_FIELD(Ref<GameObject>, pointerEnter);
    MIREL_FIELD(Ref<GameObject>, lastPress);
    MIREL_FIELD(Ref<GameObject>, rawPointerPress);
    MIREL_FIELD(Ref<GameObject>, pointerDrag);
    MIREL_FIELD(RaycastResult, pointerCurrentRaycast);
    MIREL_FIELD(RaycastResult, pointerPressRaycast);
    MIREL_FIELD(bool, eligibleForClick) = false;
    MIREL_FIELD(int32_t, pointerId) = -1;
    // Screen pixels.
    MIREL_FIELD_F(Vector2, m_Position, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD(Vector2, delta){0.0f, 0.0f};
    MIREL_FIELD(Vector2, pressPosition){0.0f, 0.0f};
    // Kept for old callers; nothing here writes them.
    MIREL_FIELD(Vector3, worldPosition){0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Vector3, worldNormal){0.0f, 0.0f, 0.0f};
    // Unscaled seconds of the last press.
    MIREL_FIELD(float, clickTime) = 0.0f;
    MIREL_FIELD(int32_t, clickCount) = 0;
    MIREL_FIELD(Vector2, scrollDelta){0.0f, 0.0f};
    MIREL_FIELD(bool, useDragThreshold) = true;
    MIREL_FIELD(bool, dragging) = false;
    MIREL_FIELD(PointerButton, button) = PointerButton::Left;

    Vector2 get_position() const { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    Ref<GameObject> get_pointerPress() const { return m_PointerPress; }
    // A different object moves the old one into lastPress; the same one changes nothing.
    void set_pointerPress(Ref<GameObject> value)
    {
        if (EngineObjectEquals(Ref<MirelEngine::Object>(m_PointerPress.Get()), Ref<MirelEngine::Object>(value.Get())))
            return;
        lastPress = m_PointerPress;
        m_PointerPress = value;
    }
    bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0.0f; }
    bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f; }
    Ref<MirelEngine::Camera> get_enterEventCamera();
    Ref<MirelEngine::Camera> get_pressEventCamera();
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_position)
    MIREL_METHOD(set_position)
    MIREL_METHOD(get_pointerPress)
    MIREL_METHOD(set_pointerPress)
    MIREL_METHOD(IsPointerMoving)
    MIREL_METHOD(IsScrolling)
    MIREL_METHOD(get_enterEventCamera)
    MIREL_METHOD(get_pressEventCamera)
    MIREL_METHOD(ToString)
};

} // namespace MirelEngine::EventSystems

// The event system, module and raycaster the records name.
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
