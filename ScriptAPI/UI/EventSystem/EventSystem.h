#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"

// MirelEngine.EventSystems.EventSystem: the UI's input hub, one current at a time. So far the
// point query the game's input readers make: the current system (none until input modules make
// one current) and the raycast over the registered UI raycasters (none yet, so no hits). Main
// thread only.
namespace MirelEngine::EventSystems
{

class EventSystem : public MonoBehaviour
{
    MIREL_CLASS(EventSystem, MonoBehaviour, "MirelEngine.EventSystems", "EventSystem")
    using ResultList = System::Collections::Generic::List<RaycastResult>;

    MIREL_STATIC_FIELD_F(Ref<EventSystem>, m_Current, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<EventSystem> get_current()
    {
        return EngineObjectIsAlive(Ref<Object>(m_Current.Get())) ? m_Current : Ref<EventSystem>();
    }
    MIREL_METHOD(get_current)

    // Clears the list, then appends the sorted hits of every raycaster under the data's position.
    void RaycastAll(Ref<PointerEventData> eventData, Ref<ResultList> raycastResults)
    {
        (void)eventData;
        raycastResults->Clear();
    }
    MIREL_METHOD(RaycastAll)
};

} // namespace MirelEngine::EventSystems
