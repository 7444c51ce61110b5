/*
 * Runs one frame of UI input from module upkeep to event processing, and also holds the selection
 * and the hit order. Update ticks the listed modules, picks the one to be active, and lets it
 * process only on frames with no switch. The module list is whatever UpdateModules last gathered,
 * so it must be refreshed when modules come, go or change state. RaycastAll gathers hits from the
 * registered raycasters and sorts them through RaycastComparer. The current system and the bound
 * comparer are static and shared by all instances, while the selection, its guard and the active
 * module belong to each instance.
 */
#include "ScriptAPI/UI/EventSystem/EventSystem.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/SortingLayer.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"
#include "ScriptAPI/UI/EventSystem/RaycasterRegistry.h"
#include "ScriptAPI/UI/EventSystem/TextOf.h"

#include <string>

namespace MirelEngine::EventSystems
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
int32_t CompareInt(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Equal values give 0, so the caller can fall through to its next key.
int32_t CompareFloat(float a, float b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool SameObject(const Ref<Object>& a, const Ref<Object>& b)
{
    return EngineObjectEquals(a, b);
}
} // namespace

EventSystem::EventSystem()
{
    m_InputModules = ModuleList::New();
}

// Rebuilds the list from scratch, then filters it in place, so the survivors keep their component
// order. That order matters because Update takes the first module that qualifies.
void EventSystem::UpdateModules()
{
    m_InputModules->Clear();
    get_gameObject()->GetComponents<InputModule>(m_InputModules);
    // Walks backwards because RemoveAt shifts later items down. With A, B, C, removing B at 1
    // moves C to 1, which was already checked; a forward walk would step over it.
    for (int32_t i = m_InputModules->Count() - 1; i >= 0; --i)
    {
        Ref<InputModule> module = (*m_InputModules)[i];
        if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())) || !module->IsActive())
            m_InputModules->RemoveAt(i);
    }
}

void EventSystem::SetSelectedGameObject(Ref<GameObject> selected, Ref<SystemEventData> pointer)
{
    // This refusal returns before the scope object below exists, so a nested call from a handler
    // leaves the outer call's guard set.
    if (m_SelectionGuard)
    {
        const std::string text = std::string(kSelectionRefusedLead) + text_of::Name(selected) + kSelectionRefusedTail;
        Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str())));
        return;
    }
    // Lifted however the handlers end: a handler that raises past the dispatch must not leave the
    // selection locked for good.
    struct GuardScope
    {
        bool& guard;
        ~GuardScope() { guard = false; }
    } scope{m_SelectionGuard};
    m_SelectionGuard = true;
    // Selecting the same object again raises no events, and the early return still lowers the
    // guard through the scope object.
    if (SameObject(Ref<MirelEngine::Object>(selected.Get()), Ref<MirelEngine::Object>(m_CurrentSelected.Get())))
        return;
    // The field still names the old object while its deselect handlers run, and it already names
    // the new one when the select handlers run. Handlers that read the current selection depend on
    // this order.
    EventDispatch::Execute<IDeselectHandler>(m_CurrentSelected, pointer, &EventDispatch::DeselectFunctor);
    m_CurrentSelected = selected;
    EventDispatch::Execute<ISelectHandler>(m_CurrentSelected, pointer, &EventDispatch::SelectFunctor);
}

void EventSystem::SetSelectedGameObject(Ref<GameObject> selected)
{
    // One record is made on first use and passed again on later calls, so handlers of separate
    // selections receive the same object.
    if (m_BaseEventDataCache.IsNull())
        m_BaseEventDataCache = SystemEventData::New(Ref<EventSystem>(this));
    SetSelectedGameObject(selected, m_BaseEventDataCache);
}

// Compares key by key, and the first difference decides. Module-level keys are consulted only when
// the hits come from different raycasters; hits from one raycaster go straight to layer, order,
// depth, distance and index.
int32_t EventSystem::RaycastComparer(RaycastResult lhs, RaycastResult rhs)
{
    if (!SameObject(Ref<MirelEngine::Object>(lhs.module.Get()), Ref<MirelEngine::Object>(rhs.module.Get())))
    {
        Ref<Camera> lhsCamera = lhs.module.IsNull() ? Ref<Camera>() : lhs.module->get_eventCamera();
        Ref<Camera> rhsCamera = rhs.module.IsNull() ? Ref<Camera>() : rhs.module->get_eventCamera();
        // Camera depth counts only when both sides have a live camera. If either lacks one, as
        // with an overlay canvas, the priorities below decide instead.
        if (EngineObjectIsAlive(Ref<MirelEngine::Object>(lhsCamera.Get())) && EngineObjectIsAlive(Ref<MirelEngine::Object>(rhsCamera.Get())))
        {
            const float lhsDepth = lhsCamera->get_depth();
            const float rhsDepth = rhsCamera->get_depth();
            // The camera with the greater depth comes first: depths 1 and 0 give -1, so lhs leads.
            if (lhsDepth != rhsDepth)
                return lhsDepth < rhsDepth ? 1 : -1;
        }
        const int32_t lhsSort = lhs.module.IsNull() ? Raycaster::kLowestPriority : lhs.module->get_sortOrderPriority();
        const int32_t rhsSort = rhs.module.IsNull() ? Raycaster::kLowestPriority : rhs.module->get_sortOrderPriority();
        // Swapped arguments make the order descending. With lhs 3 and rhs 1, CompareInt(1, 3) is
        // -1 and lhs comes first. The render, layer, order and depth keys use the same swap.
        if (lhsSort != rhsSort)
            return CompareInt(rhsSort, lhsSort);
        const int32_t lhsRender = lhs.module.IsNull() ? Raycaster::kLowestPriority : lhs.module->get_renderOrderPriority();
        const int32_t rhsRender = rhs.module.IsNull() ? Raycaster::kLowestPriority : rhs.module->get_renderOrderPriority();
        if (lhsRender != rhsRender)
            return CompareInt(rhsRender, lhsRender);
    }
    // Two ids whose layers have one order value do not separate the hits: the later keys decide,
    // so that the order never rests on the sort's stability.
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        const int32_t byLayer = CompareInt(SortingLayer::GetLayerValueFromID(rhs.sortingLayer),
                                           SortingLayer::GetLayerValueFromID(lhs.sortingLayer));
        if (byLayer != 0)
            return byLayer;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareInt(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareInt(rhs.depth, lhs.depth);
    // Distance is ascending, unlike the keys above, so the nearer hit wins.
    if (lhs.distance != rhs.distance)
        return CompareFloat(lhs.distance, rhs.distance);
    // The last tie-break puts the lower index first, which for GraphicRaycaster hits is the order
    // they were appended in.
    return CompareFloat(lhs.index, rhs.index);
}

// Clearing comes before the raycasters run because they append to the shared list, and
// GraphicRaycaster derives each hit's index from the list's current count.
void EventSystem::RaycastAll(Ref<PointerEventData> eventData, Ref<ResultList> raycastResults)
{
    raycastResults->Clear();
    Ref<RaycasterRegistry::RaycasterList> raycasters = RaycasterRegistry::GetRaycasters();
    for (int32_t i = 0; i < raycasters->Count(); ++i)
    {
        Ref<Raycaster> raycaster = (*raycasters)[i];
        if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(raycaster.Get())) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    // Bound once and kept in a static, so later raycasts from any instance reuse the same
    // delegate.
    if (s_RaycastComparer.IsNull())
        s_RaycastComparer = Comparer::Bind<&EventSystem::RaycastComparer>();
    raycastResults->Sort(Ref<Comparer>(s_RaycastComparer));
}

bool EventSystem::IsPointerOverGameObject()
{
    return IsPointerOverGameObject(-1);
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

Ref<System::String> EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" + text_of::Name(m_CurrentSelected) + "\n\n\n";
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
        text += m_CurrentInputModule->ToString()->ToUTF8();
    else
        text += "No module";
    return System::String::New(text.c_str());
}

// A second system enabled while a live one is current does not displace it, and its Update then
// returns at once.
void EventSystem::OnEnable()
{
    if (get_current().IsNull())
        m_Current = Ref<EventSystem>(this);
}

void EventSystem::OnDisable()
{
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
    {
        m_CurrentInputModule->DeactivateModule();
        m_CurrentInputModule = nullptr;
    }
    // Only the current system gives up the slot. No other enabled system is promoted here; the
    // slot stays empty until another OnEnable or set_current fills it.
    if (m_Current.Get() == this)
        m_Current = nullptr;
}

// Updates every live module in the list, not just the active one, so inactive modules can keep the
// state that ShouldActivateModule may rely on.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_InputModules->Count(); ++i)
    {
        Ref<InputModule> module = (*m_InputModules)[i];
        if (EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())))
            module->UpdateModule();
    }
}

// The old module is deactivated before the new one is activated, and the field changes last, so
// during both calls get_currentInputModule still returns the old one.
void EventSystem::ChangeEventModule(Ref<InputModule> module)
{
    if (m_CurrentInputModule.Get() == module.Get())
        return;
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
        m_CurrentInputModule->DeactivateModule();
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(module.Get())))
        module->ActivateModule();
    m_CurrentInputModule = module;
}

void EventSystem::Update()
{
    if (get_current().Get() != this)
        return;
    TickModules();
    bool changedModule = false;
    // The first supported module that asks for activation wins, even over a current one later in
    // the list. The loop also stops when that winner is already current, which leaves
    // changedModule false.
    for (int32_t i = 0; i < m_InputModules->Count(); ++i)
    {
        Ref<InputModule> module = (*m_InputModules)[i];
        if (module->IsModuleSupported() && module->ShouldActivateModule())
        {
            if (m_CurrentInputModule.Get() != module.Get())
            {
                ChangeEventModule(module);
                changedModule = true;
            }
            break;
        }
    }
    // With no live module after the first pass, the first supported one is taken even though it
    // did not ask, so input still has a handler.
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
    {
        for (int32_t i = 0; i < m_InputModules->Count(); ++i)
        {
            Ref<InputModule> module = (*m_InputModules)[i];
            if (module->IsModuleSupported())
            {
                ChangeEventModule(module);
                changedModule = true;
                break;
            }
        }
    }
    // A switch costs one frame of processing. If B is current and A asks to take over, this frame
    // only switches; next frame A is already current and Process runs.
    if (!changedModule && EngineObjectIsAlive(Ref<MirelEngine::Object>(m_CurrentInputModule.Get())))
        m_CurrentInputModule->Process();
}

} // namespace MirelEngine::EventSystems
