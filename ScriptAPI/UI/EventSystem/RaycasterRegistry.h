/*
 * Keeps one static list of raycasters, which Raycaster::OnEnable adds to and Raycaster::OnDisable
 * removes from. Both changes go through the same identity search, so adding twice or removing
 * something absent does nothing.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"

// MirelEngine.EventSystems.RaycasterRegistry: the enabled raycasters in order of registration,
// without duplicates. Main thread only.
namespace MirelEngine::EventSystems
{

class RaycasterRegistry final : public System::Object
{
    MIREL_CLASS(RaycasterRegistry, System::Object, "MirelEngine.EventSystems", "RaycasterRegistry")
    using RaycasterList = System::Collections::Generic::List<Ref<Raycaster>>;

    MIREL_STATIC_FIELD_F(Ref<RaycasterList>, s_Raycasters, Mirel::ScriptRuntime::kFieldPrivate);

    static void AddRaycaster(Ref<Raycaster> raycaster)
    {
        if (IndexOf(raycaster) < 0)
            GetRaycasters()->Add(raycaster);
    }
    static void RemoveRaycaster(Ref<Raycaster> raycaster)
    {
        const int32_t at = IndexOf(raycaster);
        // RemoveAt closes the gap, so the remaining raycasters keep their relative order.
        if (at >= 0)
            GetRaycasters()->RemoveAt(at);
    }
    // The list itself; callers never change it.
    static Ref<RaycasterList> GetRaycasters()
    {
        // Created on first use, so no caller needs to set the list up. The result is live:
        // enabling or disabling a raycaster during a walk changes the list being walked.
        if (s_Raycasters.IsNull())
            s_Raycasters = RaycasterList::New();
        return s_Raycasters;
    }
    // Linear search that compares object addresses; -1 means not registered.
    static int32_t IndexOf(const Ref<Raycaster>& raycaster)
    {
        Ref<RaycasterList> list = GetRaycasters();
        for (int32_t i = 0; i < list->Count(); ++i)
            if ((*list)[i].Get() == raycaster.Get())
                return i;
        return -1;
    }
    MIREL_METHOD(AddRaycaster)
    MIREL_METHOD(RemoveRaycaster)
    MIREL_METHOD(GetRaycasters)
};

} // namespace MirelEngine::EventSystems
