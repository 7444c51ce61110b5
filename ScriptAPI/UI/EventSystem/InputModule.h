#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/MoveEventData.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.EventSystems.InputModule: reads one kind of input and turns it into UI events.
// Sits on an event system's object, which ticks it every frame and lets it process input while it
// is the active module. Keeps the reusable axis and base records and the shared steps: the move
// direction of an axis pair, the first hit, the common ancestor and pointer enter and exit. Main
// thread only.
namespace MirelEngine::EventSystems
{

class EventSystem;

class InputModule : public UI::UIBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InputModule, UI::UIBehaviour, "MirelEngine.EventSystems", "InputModule")
    // Adding a module adds the event system it works for.
    MIREL_CLASS_ATTRIBUTE(RequiredComponents<EventSystem>)
    using ResultList = System::Collections::Generic::List<RaycastResult>;

    InputModule() { m_RaycastResultCache = ResultList::New(); }

    MIREL_FIELD_F(Ref<ResultList>, m_RaycastResultCache, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<MoveEventData>, m_AxisEventData, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<EventSystem>, m_EventSystem, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<SystemEventData>, m_BaseEventData, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    static constexpr float kDefaultMoveDeadZone = 0.6f;

    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }
    MIREL_METHOD(get_eventSystem)

    virtual void Process() = 0;
    // The reused move record, reset, with the vector and its direction.
    virtual Ref<MoveEventData> GetAxisEventData(float x, float y, float moveDeadZone);
    // The reused base record, reset.
    virtual Ref<SystemEventData> GetBaseEventData();
    virtual bool IsPointerOverGameObject(int32_t pointerId)
    {
        (void)pointerId;
        return false;
    }
    virtual bool ShouldActivateModule();
    virtual void DeactivateModule() {}
    virtual void ActivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsModuleSupported() { return true; }
    MIREL_METHOD(Process)
    MIREL_METHOD(GetAxisEventData)
    MIREL_METHOD(GetBaseEventData)
    MIREL_METHOD(IsPointerOverGameObject)
    MIREL_METHOD(ShouldActivateModule)
    MIREL_METHOD(DeactivateModule)
    MIREL_METHOD(ActivateModule)
    MIREL_METHOD(UpdateModule)
    MIREL_METHOD(IsModuleSupported)

    // The first candidate whose object is present; the all-zero value when none is.
    static RaycastResult FindFirstRaycast(Ref<ResultList> candidates);
    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, kDefaultMoveDeadZone); }
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    // The nearest ancestor-or-self of both; none when either is none or they share none.
    static Ref<GameObject> FindCommonRoot(Ref<GameObject> a, Ref<GameObject> b);
    // Exits from the old entered object up to the common ancestor, enters from the new one up to
    // it (both deepest first); the ancestor and everything above get neither.
    void HandlePointerExitAndEnter(Ref<PointerEventData> currentPointerData, Ref<GameObject> newEnterTarget);
    MIREL_METHOD(FindFirstRaycast)
    MIREL_METHOD_SIG(DetermineMoveDirection, MoveDirection (*)(float, float))
    MIREL_METHOD_SIG(DetermineMoveDirection, MoveDirection (*)(float, float, float))
    MIREL_METHOD(FindCommonRoot)
    MIREL_METHOD(HandlePointerExitAndEnter)

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace MirelEngine::EventSystems
