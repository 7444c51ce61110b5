/*
 * Turns a screen point into raycast results for the event system, in one version for 3D colliders
 * and one for 2D, and ties a raycaster's registration to its being enabled. Both Raycast methods
 * take the same path: get the event camera, build a ray through the pointer position, query with
 * the combined mask, and append one result per hit to the caller's list. That list may already
 * hold other raycasters' hits, so it is only appended to.
 */
#include "ScriptAPI/UI/EventSystem/Raycaster.h"

#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"
#include "ScriptAPI/UI/EventSystem/RaycasterRegistry.h"
#include "ScriptAPI/UI/EventSystem/TextOf.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace MirelEngine::EventSystems
{

// --- Raycaster ---

Ref<System::String> Raycaster::ToString()
{
    const std::string text = "Name: " + text_of::Name(get_gameObject()) + "\n" +
                             "eventCamera: " + text_of::Name(get_eventCamera()) + "\n" +
                             "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n" +
                             "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return System::String::New(text.c_str());
}

// The base class is enabled before the raycaster is registered, and OnDisable undoes the two steps
// in reverse. An override in a subclass must call this one, or the raycaster never enters the
// registry.
void Raycaster::OnEnable()
{
    UIBehaviour::OnEnable();
    RaycasterRegistry::AddRaycaster(Ref<Raycaster>(this));
}

void Raycaster::OnDisable()
{
    RaycasterRegistry::RemoveRaycaster(Ref<Raycaster>(this));
    UIBehaviour::OnDisable();
}

// --- PhysicsRaycaster ---

Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    // The camera on the same object is cached and looked up again once the cached one is no longer
    // alive. The main camera is a fallback that is not stored, so a later change of main camera,
    // or a Camera component added later, is picked up on the next call.
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(m_EventCamera.Get())))
        m_EventCamera = GetComponent<Camera>();
    return !m_EventCamera.IsNull() ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Ref<Camera> camera = get_eventCamera();
    // The cast drops a fractional part of the camera's depth, so 1.9 becomes 1.
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(camera.Get())) ? int32_t(camera->get_depth()) : kNoEventCameraDepth;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Ref<Camera> camera = get_eventCamera();
    // A layer must be in both masks to be hit: 0b0110 and 0b0011 leave 0b0010. Without a camera
    // the answer is -1, every bit set; Raycast has already returned by then, so that value matters
    // to other callers.
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(camera.Get())) ? (camera->get_cullingMask() & m_EventMask) : -1;
}

void PhysicsRaycaster::Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Camera> camera = get_eventCamera();
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(camera.Get())))
        return;
    const Vector2 position = eventData->get_position();
    const Ray ray = camera->ScreenPointToRay(Vector3{position.x, position.y, 0.0f});
    // The ray covers the depth between the clip planes: with near 1 and far 100 it is 99 long.
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    Ref<RaycastHitArray> hits = Physics::RaycastAll(ray, length, get_finalEventMask());
    // A null array counts as no hits; begin then stays null and the loop below does not run.
    const int32_t count = hits.IsNull() ? 0 : hits->GetLength();
    RaycastHit* begin = count > 0 ? hits->Data() : nullptr;
    // Nearest first, sorted in place, so that the indexes given out below rise with distance. Hits
    // at equal distance may come out in either order.
    if (count > 1)
        std::sort(begin, begin + count,
                  [](const RaycastHit& a, const RaycastHit& b) { return a.get_distance() < b.get_distance(); });
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit& hit = begin[i];
        RaycastResult result{};
        Ref<Collider> collider = hit.get_collider();
        // A hit without a collider is still appended, with no object, and get_isValid then tells
        // it apart.
        result.m_GameObject = collider.IsNull() ? Ref<GameObject>() : collider->get_gameObject();
        result.module = Ref<Raycaster>(this);
        result.distance = hit.get_distance();
        result.worldPosition = hit.get_point();
        result.worldNormal = hit.get_normal();
        result.screenPosition = position;
        // The index is the list's length before the add: if three results are already there, these
        // hits get 3, 4, 5 and so on, which keeps indexes unique across raycasters.
        result.index = float(resultAppendList->Count());
        resultAppendList->Add(result);
    }
}

} // namespace MirelEngine::EventSystems

// --- Physics2DRaycaster ---

#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Physics2D.h"
#include "ScriptAPI/UI/EventSystem/Physics2DRaycaster.h"

namespace MirelEngine::EventSystems
{

void Physics2DRaycaster::Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Camera> camera = get_eventCamera();
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(camera.Get())))
        return;
    const Vector2 position = eventData->get_position();
    const Ray ray = camera->ScreenPointToRay(Vector3{position.x, position.y, 0.0f});
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    // The query returns just a count; the hits are read back from Physics2D by index and are not
    // sorted here.
    const int32_t count = Physics2D::QueryRayIntersections(ray, length, get_finalEventMask());
    const Vector3 eye = camera->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        const RayIntersection2D hit = Physics2D::GetRayIntersection(i);
        RaycastResult result{};
        result.m_GameObject = hit.gameObject;
        result.module = Ref<Raycaster>(this);
        if (EngineObjectIsAlive(Ref<MirelEngine::Object>(hit.transform.Get())))
        {
            // Distance runs from the camera to the hit object's own position, not to the hit
            // point. With the eye at (0, 0, -10) and the object at (3, 0, -6), d is (3, 0, 4) and
            // the distance 5. Without a live transform it stays 0.
            const Vector3 at = hit.transform->get_position();
            const Vector3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
            result.distance = std::sqrt(Vector3Dot(d, d));
        }
        // 2D hits have no depth, so z is set to 0 for both the point and the normal.
        result.worldPosition = Vector3{hit.point.x, hit.point.y, 0.0f};
        result.worldNormal = Vector3{hit.normal.x, hit.normal.y, 0.0f};
        result.screenPosition = position;
        result.index = float(resultAppendList->Count());
        Ref<Renderer> renderer =
            EngineObjectIsAlive(Ref<MirelEngine::Object>(hit.gameObject.Get())) ? hit.gameObject->GetComponent<Renderer>() : nullptr;
        // Sorting keys come from the object's renderer; an object without one keeps layer 0 and
        // order 0.
        if (EngineObjectIsAlive(Ref<MirelEngine::Object>(renderer.Get())))
        {
            result.sortingLayer = renderer->get_sortingLayerID();
            result.sortingOrder = renderer->get_sortingOrder();
        }
        resultAppendList->Add(result);
    }
}

} // namespace MirelEngine::EventSystems
