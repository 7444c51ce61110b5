#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/RaycastResult.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <limits>

// MirelEngine.EventSystems.Raycaster: what finds the objects under a screen point for the
// event system. Registered while enabled; the event system asks every active one to append its
// hits, then sorts them all. The two priorities order raycasters whose cameras do not; the base
// answers the smallest int, after every raycaster that names a priority. Main thread only.
namespace MirelEngine::EventSystems
{

class Raycaster : public UI::UIBehaviour
{
    MIREL_CLASS(Raycaster, UI::UIBehaviour, "MirelEngine.EventSystems", "Raycaster")
    using ResultList = System::Collections::Generic::List<RaycastResult>;

    static constexpr int32_t kLowestPriority = std::numeric_limits<int32_t>::min();

    // Appends the hits under eventData's position.
    virtual void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList) = 0;
    virtual Ref<Camera> get_eventCamera() = 0;
    // Kept for old callers: always 0; the note old callers see.
    static constexpr const char* kPriorityObsoleteNote = "Please use sortOrderPriority and renderOrderPriority";
    virtual int32_t get_priority() { return 0; }
    virtual int32_t get_sortOrderPriority() { return kLowestPriority; }
    virtual int32_t get_renderOrderPriority() { return kLowestPriority; }
    Ref<System::String> ToString() override;
    MIREL_METHOD(Raycast)
    MIREL_METHOD(get_eventCamera)
    MIREL_METHOD(get_priority)
    MIREL_METHOD(get_sortOrderPriority)
    MIREL_METHOD(get_renderOrderPriority)
    MIREL_METHOD(ToString)

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace MirelEngine::EventSystems
