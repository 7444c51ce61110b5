#pragma once

#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"

// MirelEngine.EventSystems.PhysicsRaycaster ("Event/Physics Raycaster"): hits the 3D colliders
// under a screen point, nearest first, from the camera on its own object (or the main camera),
// on the layers both the camera draws and the event mask names. Main thread only.
namespace MirelEngine::EventSystems
{

class PhysicsRaycaster : public Raycaster
{
    MIREL_CLASS(PhysicsRaycaster, Raycaster, "MirelEngine.EventSystems", "PhysicsRaycaster")
    // Adding a raycaster adds the camera it casts from.
    MIREL_CLASS_ATTRIBUTE(RequiredComponents<Camera>)

    // The depth of a raycaster without a camera.
    static constexpr int32_t kNoEventCameraDepth = 0xFFFFFF;

    MIREL_FIELD_F(Ref<Camera>, m_EventCamera, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(int32_t, m_EventMask, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1;

    Ref<Camera> get_eventCamera() override;
    int32_t get_depth();
    int32_t get_finalEventMask();
    int32_t get_eventMask() { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList) override;
    MIREL_METHOD(get_eventCamera)
    MIREL_METHOD(get_depth)
    MIREL_METHOD(get_finalEventMask)
    MIREL_METHOD(get_eventMask)
    MIREL_METHOD(set_eventMask)
    MIREL_METHOD(Raycast)
};

} // namespace MirelEngine::EventSystems
