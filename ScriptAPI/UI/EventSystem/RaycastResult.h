#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.EventSystems.RaycastResult: one hit of a UI raycast, copied by value: the hit
// object, the raycaster that found it and the keys the event system sorts hits by. The all-zero
// value is "nothing hit".
namespace MirelEngine::EventSystems
{

class Raycaster;

struct RaycastResult
{
    MIREL_VALUE_TYPE(RaycastResult, "MirelEngine.EventSystems", "RaycastResult")
    MIREL_FIELD_F(Ref<GameObject>, m_GameObject, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<Raycaster>, module);
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(float, index) = 0.0f;
    MIREL_FIELD(int32_t, depth) = 0;
    MIREL_FIELD(int32_t, sortingLayer) = 0;
    MIREL_FIELD(int32_t, sortingOrder) = 0;
    MIREL_FIELD(Vector3, worldPosition){0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Vector3, worldNormal){0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Vector2, screenPosition){0.0f, 0.0f};

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(Ref<GameObject> value) { m_GameObject = value; }
    // Both the raycaster and the hit object are present.
    bool get_isValid() const;
    // Every reference none, every number 0, the normal (0, 1, 0).
    void Clear();
    Ref<System::String> RaycastResultToString() const;
    MIREL_METHOD(get_gameObject)
    MIREL_METHOD(set_gameObject)
    MIREL_METHOD(get_isValid)
    MIREL_METHOD(Clear)
};

} // namespace MirelEngine::EventSystems

// The raycaster the hit names, completed through the pointer record.
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
