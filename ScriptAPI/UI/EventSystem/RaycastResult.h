#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/GameObject.h"

// MirelEngine.EventSystems.RaycastResult: one hit of a UI raycast, copied by value. So far only
// the hit object; the raycaster, distance and ordering fields come with the raycasters.
namespace MirelEngine::EventSystems
{

struct RaycastResult
{
    MIREL_VALUE_TYPE(RaycastResult, "MirelEngine.EventSystems", "RaycastResult")
    MIREL_FIELD_F(Ref<GameObject>, m_GameObject, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(Ref<GameObject> value) { m_GameObject = value; }
    MIREL_METHOD(get_gameObject)
    MIREL_METHOD(set_gameObject)
};

} // namespace MirelEngine::EventSystems
