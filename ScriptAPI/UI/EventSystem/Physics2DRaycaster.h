#pragma once

#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"

// MirelEngine.EventSystems.Physics2DRaycaster ("Event/Physics 2D Raycaster"): hits the 2D
// colliders under a screen point in the 2D physics' own order, with the sorting layer and order of
// each hit object's renderer. Main thread only.
namespace MirelEngine::EventSystems
{

class Physics2DRaycaster : public PhysicsRaycaster
{
    MIREL_CLASS(Physics2DRaycaster, PhysicsRaycaster, "MirelEngine.EventSystems", "Physics2DRaycaster")

    void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList) override;
    MIREL_METHOD(Raycast)
};

} // namespace MirelEngine::EventSystems
