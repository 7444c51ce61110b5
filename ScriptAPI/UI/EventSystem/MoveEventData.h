#pragma once

#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/EventSystem/SystemEventData.h"

// MirelEngine.EventSystems.MoveEventData: the navigation move event, the raw move vector and its
// quantised direction. Main thread.
namespace MirelEngine::EventSystems
{

enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};
MIREL_ENUM(MoveDirection, "MirelEngine.EventSystems", "MoveDirection")
MIREL_ENUM_VALUES(MoveDirection, {"Left", MoveDirection::Left}, {"Up", MoveDirection::Up},
                  {"Right", MoveDirection::Right}, {"Down", MoveDirection::Down}, {"None", MoveDirection::None})

class MoveEventData : public SystemEventData
{
    MIREL_CLASS(MoveEventData, SystemEventData, "MirelEngine.EventSystems", "MoveEventData")
    MIREL_FIELD_F(Vector2, m_MoveVector, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MoveDirection, m_MoveDir, Mirel::ScriptRuntime::kFieldPrivate) = MoveDirection::None;

    static Ref<MoveEventData> New(Ref<EventSystem> eventSystem)
    {
        Ref<MoveEventData> data = Mirel::ScriptRuntime::New<MoveEventData>();
        data->m_EventSystem = eventSystem;
        return data;
    }

    Vector2 get_moveVector() const { return m_MoveVector; }
    void set_moveVector(Vector2 value) { m_MoveVector = value; }
    MoveDirection get_moveDir() const { return m_MoveDir; }
    void set_moveDir(MoveDirection value) { m_MoveDir = value; }
    MIREL_METHOD(get_moveVector)
    MIREL_METHOD(set_moveVector)
    MIREL_METHOD(get_moveDir)
    MIREL_METHOD(set_moveDir)
};

} // namespace MirelEngine::EventSystems

#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
