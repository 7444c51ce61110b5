#include "ScriptAPI/UI/EventSystem/InputModule.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"

#include <cmath>

namespace MirelEngine::EventSystems
{

namespace
{
bool Alive(const Ref<GameObject>& gameObject)
{
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(gameObject.Get()));
}

void RemoveObject(PointerEventData::ObjectList& list, const Ref<GameObject>& gameObject)
{
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        if (list[i].Get() == gameObject.Get())
        {
            list.RemoveAt(i);
            return;
        }
    }
}
} // namespace

Ref<MoveEventData> InputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData.IsNull())
        m_AxisEventData = MoveEventData::New(m_EventSystem);
    m_AxisEventData->Reset();
    m_AxisEventData->set_moveVector(Vector2{x, y});
    m_AxisEventData->set_moveDir(DetermineMoveDirection(x, y, moveDeadZone));
    return m_AxisEventData;
}

Ref<SystemEventData> InputModule::GetBaseEventData()
{
    if (m_BaseEventData.IsNull())
        m_BaseEventData = SystemEventData::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool InputModule::ShouldActivateModule()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

RaycastResult InputModule::FindFirstRaycast(Ref<ResultList> candidates)
{
    for (int32_t i = 0; i < candidates->Count(); ++i)
    {
        if (Alive((*candidates)[i].m_GameObject))
            return (*candidates)[i];
    }
    return RaycastResult{};
}

MoveDirection InputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
    return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

Ref<GameObject> InputModule::FindCommonRoot(Ref<GameObject> a, Ref<GameObject> b)
{
    if (!Alive(a) || !Alive(b))
        return nullptr;
    for (Ref<Transform> t1 = a->get_transform(); EngineObjectIsAlive(Ref<MirelEngine::Object>(t1.Get())); t1 = t1->get_parent())
    {
        for (Ref<Transform> t2 = b->get_transform(); EngineObjectIsAlive(Ref<MirelEngine::Object>(t2.Get())); t2 = t2->get_parent())
        {
            if (t1.Get() == t2.Get())
                return t1->get_gameObject();
        }
    }
    return nullptr;
}

void InputModule::HandlePointerExitAndEnter(Ref<PointerEventData> currentPointerData, Ref<GameObject> newEnterTarget)
{
    Ref<PointerEventData::ObjectList> hovered = currentPointerData->hovered;
    if (!Alive(newEnterTarget) || !Alive(currentPointerData->pointerEnter))
    {
        for (int32_t i = 0; i < hovered->Count(); ++i)
            EventDispatch::Execute<IPointerExitHandler>((*hovered)[i], currentPointerData, &EventDispatch::PointerExitFunctor);
        hovered->Clear();
        if (!Alive(newEnterTarget))
        {
            currentPointerData->pointerEnter = nullptr;
            return;
        }
    }
    if (currentPointerData->pointerEnter.Get() == newEnterTarget.Get() && Alive(newEnterTarget))
        return;
    Ref<GameObject> commonRoot = FindCommonRoot(currentPointerData->pointerEnter, newEnterTarget);
    if (Alive(currentPointerData->pointerEnter))
    {
        for (Ref<Transform> t = currentPointerData->pointerEnter->get_transform(); EngineObjectIsAlive(Ref<MirelEngine::Object>(t.Get()));
             t = t->get_parent())
        {
            if (Alive(commonRoot) && commonRoot->get_transform().Get() == t.Get())
                break;
            Ref<GameObject> exited = t->get_gameObject();
            EventDispatch::Execute<IPointerExitHandler>(exited, currentPointerData, &EventDispatch::PointerExitFunctor);
            RemoveObject(*hovered, exited);
        }
    }
    currentPointerData->pointerEnter = newEnterTarget;
    if (Alive(newEnterTarget))
    {
        for (Ref<Transform> t = newEnterTarget->get_transform();
             EngineObjectIsAlive(Ref<MirelEngine::Object>(t.Get())) && t->get_gameObject().Get() != commonRoot.Get(); t = t->get_parent())
        {
            Ref<GameObject> entered = t->get_gameObject();
            EventDispatch::Execute<IPointerEnterHandler>(entered, currentPointerData, &EventDispatch::PointerEnterFunctor);
            hovered->Add(entered);
        }
    }
}

void InputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    m_EventSystem->UpdateModules();
}

void InputModule::OnDisable()
{
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(m_EventSystem.Get())))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

} // namespace MirelEngine::EventSystems
