#pragma once

#include "Kits/Gestures/Classic/Recognizers/SwipeDirection.h"
#include "Kits/Gestures/Classic/Toolbox/ToolboxComponents.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>


// The one scene component that routes the classic singleton's per-finger events to the toolbox
// components of the object under the finger, picked by a physics ray from the main camera. A drag
// is picked where the finger went down, and the dragged object follows the finger on its drag
// plane: the previous and the current finger positions are projected onto a plane through the
// object and their difference is added to its position. Main thread only.
namespace ClassicGestures
{

enum class DragPlaneType : int32_t
{
    XY = 0,
    XZ = 1,
    ZY = 2,
    UseCollider = 3,
    Camera = 4,
};
MIREL_ENUM(DragPlaneType, "ClassicGestures", "DragPlaneType")
MIREL_ENUM_VALUES(DragPlaneType, {"XY", DragPlaneType::XY}, {"XZ", DragPlaneType::XZ}, {"ZY", DragPlaneType::ZY},
                  {"UseCollider", DragPlaneType::UseCollider}, {"Camera", DragPlaneType::Camera})

class ToolboxInputManager : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxInputManager, MirelEngine::MonoBehaviour, "ClassicGestures", "ToolboxInputManager")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Input Manager">)

    MIREL_FIELD(bool, routeFingerUp) = true;
    MIREL_FIELD(bool, routeFingerDown) = true;
    MIREL_FIELD(bool, routeDrag) = true;
    MIREL_FIELD(bool, routeTap) = true;
    MIREL_FIELD(bool, routeLongPress) = true;
    MIREL_FIELD(bool, routeSwipe) = true;
    // The camera of the drag-plane projection; the main camera from start when unset.
    MIREL_FIELD(Ref<MirelEngine::Camera>, raycastCamera);
    MIREL_FIELD(MirelEngine::LayerMask, ignoreLayers){};
    MIREL_FIELD(DragPlaneType, dragPlaneType) = DragPlaneType::Camera;
    MIREL_FIELD(Ref<MirelEngine::Collider>, dragPlaneCollider);
    // Height above the collider's surface, along the hit normal.
    MIREL_FIELD(float, dragPlaneOffset) = 0.0f;

    void Start();
    void OnEnable();
    void OnDisable();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)

    void OnFingerDown(int32_t index, MirelEngine::Vector2 position);
    void OnFingerUp(int32_t index, MirelEngine::Vector2 position, float timeHeldDown);
    void OnFingerTap(int32_t index, int32_t taps, MirelEngine::Vector2 position);
    void OnFingerLongPress(int32_t index, MirelEngine::Vector2 position);
    void OnFingerSwipe(int32_t index, MirelEngine::Vector2 startPosition, SwipeDirection direction, float velocity);
    void OnFingerDragBegin(int32_t index, MirelEngine::Vector2 position, MirelEngine::Vector2 startPosition);
    void OnToolboxDragMove(Ref<ToolboxDrag> drag);
    void OnToolboxDragEnd(Ref<ToolboxDrag> drag);
    MIREL_METHOD(OnFingerDown)
    MIREL_METHOD(OnFingerUp)
    MIREL_METHOD(OnFingerTap)
    MIREL_METHOD(OnFingerLongPress)
    MIREL_METHOD(OnFingerSwipe)
    MIREL_METHOD(OnFingerDragBegin)
    MIREL_METHOD(OnToolboxDragMove)
    MIREL_METHOD(OnToolboxDragEnd)

    // The object whose collider the main camera's ray through the point hits first, on any layer
    // not ignored; none for a miss.
    Ref<MirelEngine::GameObject> PickObject(MirelEngine::Vector2 screenPosition);
    MIREL_METHOD(PickObject)
    template <class T>
    Ref<T> PickComponent(MirelEngine::Vector2 screenPosition)
    {
        Ref<MirelEngine::GameObject> picked = PickObject(screenPosition);
        return picked.IsNull() ? Ref<T>() : picked->template GetComponent<T>();
    }
    // The world point on the drag plane through the reference point under the screen point; false
    // when the plane cannot be reached there.
    bool ProjectScreenPointOnDragPlane(MirelEngine::Vector3 reference, MirelEngine::Vector2 screenPosition,
                                       MirelEngine::Vector3& worldPoint);
    MIREL_METHOD(ProjectScreenPointOnDragPlane)
};

} // namespace ClassicGestures
