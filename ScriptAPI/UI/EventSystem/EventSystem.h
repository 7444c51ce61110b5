#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.EventSystems.EventSystem ("Event/Event System"): turns input into UI events once a
// frame. One is current at a time (the first enabled while none is); it owns the selection, lets
// the input modules on its object update, keeps one of them active and lets that one process
// input, and raycasts through every registered raycaster with one fixed hit order. Main thread
// only.
namespace MirelEngine::EventSystems
{

class InputModule;

class EventSystem : public UI::UIBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EventSystem, UI::UIBehaviour, "MirelEngine.EventSystems", "EventSystem")
    using ResultList = System::Collections::Generic::List<RaycastResult>;
    using ModuleList = System::Collections::Generic::List<Ref<InputModule>>;
    using Comparer = Mirel::ScriptRuntime::Delegate<int32_t(RaycastResult, RaycastResult)>;

    EventSystem();

    static constexpr const char* kSelectionRefusedLead = "Attempting to select ";
    static constexpr const char* kSelectionRefusedTail = " while already selecting an object.";

    MIREL_FIELD_F(Ref<GameObject>, m_FirstSelected, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_Selected">);
    MIREL_FIELD_F(bool, m_SendNavigationEvents, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(int32_t, m_DragThreshold, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 5;

    MIREL_FIELD_F(Ref<ModuleList>, m_InputModules, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<InputModule>, m_CurrentInputModule, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<GameObject>, m_CurrentSelected, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_SelectionGuard, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<SystemEventData>, m_BaseEventDataCache, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    MIREL_STATIC_FIELD_F(Ref<Comparer>, s_RaycastComparer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<EventSystem>, m_Current, Mirel::ScriptRuntime::kFieldPrivate);

    // The current event system; a destroyed one reads as none.
    static Ref<EventSystem> get_current()
    {
        return EngineObjectIsAlive(Ref<MirelEngine::Object>(m_Current.Get())) ? m_Current : Ref<EventSystem>();
    }
    static void set_current(Ref<EventSystem> value) { m_Current = value; }
    bool get_sendNavigationEvents() { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    Ref<InputModule> get_currentInputModule() { return m_CurrentInputModule; }
    Ref<GameObject> get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(Ref<GameObject> value) { m_FirstSelected = value; }
    Ref<GameObject> get_currentSelectedGameObject() { return m_CurrentSelected; }
    // Kept for old callers: always none.
    Ref<GameObject> get_lastSelectedGameObject() { return nullptr; }
    bool get_alreadySelecting() { return m_SelectionGuard; }
    MIREL_METHOD(get_current)
    MIREL_METHOD(set_current)
    MIREL_METHOD(get_sendNavigationEvents)
    MIREL_METHOD(set_sendNavigationEvents)
    MIREL_METHOD(get_pixelDragThreshold)
    MIREL_METHOD(set_pixelDragThreshold)
    MIREL_METHOD(get_currentInputModule)
    MIREL_METHOD(get_firstSelectedGameObject)
    MIREL_METHOD(set_firstSelectedGameObject)
    MIREL_METHOD(get_currentSelectedGameObject)
    MIREL_METHOD(get_lastSelectedGameObject)
    MIREL_METHOD(get_alreadySelecting)

    // The alive, active input modules of this object, in component order.
    void UpdateModules();
    // Deselect to the old object, select to the new one. Refused with a logged error while a
    // select or deselect handler runs; the guard is lifted however the handlers end.
    void SetSelectedGameObject(Ref<GameObject> selected, Ref<SystemEventData> pointer);
    void SetSelectedGameObject(Ref<GameObject> selected);
    // Clears the list, then appends the hits of every active raycaster and sorts them.
    void RaycastAll(Ref<PointerEventData> eventData, Ref<ResultList> raycastResults);
    // Negative puts lhs first.
    static int32_t RaycastComparer(RaycastResult lhs, RaycastResult rhs);
    bool IsPointerOverGameObject();
    bool IsPointerOverGameObject(int32_t pointerId);
    Ref<System::String> ToString() override;
    MIREL_METHOD(UpdateModules)
    MIREL_METHOD_SIG(SetSelectedGameObject, void (EventSystem::*)(Ref<GameObject>, Ref<SystemEventData>))
    MIREL_METHOD_SIG(SetSelectedGameObject, void (EventSystem::*)(Ref<GameObject>))
    MIREL_METHOD(RaycastAll)
    MIREL_METHOD(RaycastComparer)
    MIREL_METHOD_SIG(IsPointerOverGameObject, bool (EventSystem::*)())
    MIREL_METHOD_SIG(IsPointerOverGameObject, bool (EventSystem::*)(int32_t))
    MIREL_METHOD(ToString)

protected:
    void OnEnable() override;
    void OnDisable() override;
    virtual void Update();

private:
    void TickModules();
    void ChangeEventModule(Ref<InputModule> module);
};

} // namespace MirelEngine::EventSystems
