/*
 * Finds the graphics of one canvas under the pointer and appends them as raycast results. Raycast
 * settles the camera, rejects points outside the view, and may ask physics how far away the
 * nearest blocker is. CollectCanvasHits then supplies the candidates in depth order, and Raycast
 * drops those that are reversed, behind the ray origin or blocked. The priority getters and event
 * camera feed the cross-raycaster part of the event system's sort. The sorting scratch list is
 * static and must be empty between calls.
 */
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/UI/GraphicRegistry.h"

#include <limits>

namespace MirelEngine::UI
{

namespace
{
bool Alive(const Ref<MirelEngine::Object>& object)
{
    return EngineObjectIsAlive(object);
}
} // namespace

// The cached canvas is looked up again once it is destroyed. The result can still be null when the
// object has none, so callers test it.
Ref<Canvas> GraphicRaycaster::get_canvas()
{
    if (Alive(Ref<MirelEngine::Object>(m_Canvas.Get())))
        return m_Canvas;
    m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

// Only an overlay canvas reports its real order. Others return the lowest priority, so two
// non-overlay canvases tie here and are separated by later keys.
int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<Canvas> c = get_canvas();
    if (Alive(Ref<MirelEngine::Object>(c.Get())) && c->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return c->get_sortingOrder();
    return kLowestPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<Canvas> c = get_canvas();
    if (Alive(Ref<MirelEngine::Object>(c.Get())) && c->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return c->get_renderOrder();
    return kLowestPriority;
}

// Null means screen coordinates are used directly: overlay mode, or camera mode with no live
// camera assigned. Any other mode without its own camera falls back to the main one.
Ref<Camera> GraphicRaycaster::get_eventCamera()
{
    Ref<Canvas> c = get_canvas();
    if (!Alive(Ref<MirelEngine::Object>(c.Get())))
        return Camera::get_main();
    const RenderMode mode = c->get_renderMode();
    Ref<Camera> world = c->get_worldCamera();
    const bool hasWorld = Alive(Ref<MirelEngine::Object>(world.Get()));
    if (mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !hasWorld))
        return nullptr;
    return hasWorld ? world : Camera::get_main();
}

void GraphicRaycaster::Raycast(Ref<EventSystems::PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Canvas> c = get_canvas();
    if (!Alive(Ref<MirelEngine::Object>(c.Get())))
        return;
    Ref<Camera> camera = get_eventCamera();
    const bool hasCamera = Alive(Ref<MirelEngine::Object>(camera.Get()));
    const Vector2 position = eventData->get_position();
    Vector2 viewport;
    // Pixels are scaled to the 0 to 1 range: (400, 300) on an 800 by 600 screen becomes (0.5,
    // 0.5).
    if (!hasCamera)
        viewport = Vector2{position.x / float(Screen::get_width()), position.y / float(Screen::get_height())};
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3{position.x, position.y, 0.0f});
        viewport = Vector2{v.x, v.y};
    }
    // Points exactly on the edge pass. Rejecting here avoids the physics query and the walk over
    // the canvas's graphics.
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f)
        return;

    // The largest float stands for "nothing blocks", so the later comparison needs no separate
    // flag.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray{};
    if (hasCamera)
        ray = camera->ScreenPointToRay(Vector3{position.x, position.y, 0.0f});
    const bool overlay = c->get_renderMode() == RenderMode::ScreenSpaceOverlay;
    // Overlay canvases are drawn over the scene, so scene geometry never blocks them.
    if (!overlay && m_BlockingObjects != BlockingObjectKind::None)
    {
        // With near 0.3 and far 1000 the query reaches 999.7 units.
        const float maxDistance =
            hasCamera ? camera->get_farClipPlane() - camera->get_nearClipPlane() : kDefaultBlockingDistance;
        if (m_BlockingObjects == BlockingObjectKind::ThreeD || m_BlockingObjects == BlockingObjectKind::All)
        {
            RaycastHit hit{};
            if (Physics::Raycast(ray, hit, maxDistance, m_BlockingMask))
                hitDistance = hit.get_distance();
        }
        // 2D blocking waits for a 2D physics query; until one is installed nothing 2D blocks.
    }

    // CollectCanvasHits only appends, so without this clear the previous call's hits would be
    // reported again.
    m_HitGraphics->Clear();
    CollectCanvasHits(c, camera, position, m_HitGraphics);
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < m_HitGraphics->Count(); ++i)
    {
        Ref<Graphic> graphic = (*m_HitGraphics)[i];
        Ref<GameObject> go = graphic->get_gameObject();
        Ref<Transform> t = go->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 dir = t->get_rotation() * forward;
            const Vector3 view = hasCamera ? camera->get_transform()->get_rotation() * forward : forward;
            // Keeps graphics facing the same way as the view. One turned 180 degrees about y gives
            // (0, 0, -1) and a dot product of -1, so it is dropped; edge-on gives 0 and is dropped
            // too.
            if (!(Vector3Dot(view, dir) > 0.0f))
                continue;
        }
        // Stays 0 for overlay canvases or when there is no camera, so those hits tie on distance
        // and other keys order them.
        float distance = 0.0f;
        if (hasCamera && !overlay)
        {
            const Vector3 f = t->get_rotation() * forward;
            const Vector3 p = t->get_position();
            const Vector3 origin = ray.RayGetOrigin();
            const Vector3 toGraphic{p.x - origin.x, p.y - origin.y, p.z - origin.z};
            // Distance along the ray to the graphic's plane. With f = (0, 0, 1), a plane 10 units
            // ahead and ray direction (0.6, 0, 0.8), it is 10 / 0.8 = 12.5. A negative value means
            // the plane lies behind the origin.
            distance = Vector3Dot(f, toGraphic) / Vector3Dot(f, ray.RayGetDirection());
            if (distance < 0.0f)
                continue;
        }
        // A blocker at 8 hides a graphic at 10 but not one at 5; a tie counts as blocked.
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult result{};
        result.m_GameObject = go;
        result.module = Ref<EventSystems::Raycaster>(this);
        result.distance = distance;
        // Taken before Add, so it equals the hit's position in the shared list and stays unique
        // across raycasters until the list is sorted.
        result.index = float(resultAppendList->Count());
        result.depth = graphic->get_depth();
        result.sortingLayer = c->get_sortingLayerID();
        result.sortingOrder = c->get_sortingOrder();
        result.screenPosition = position;
        resultAppendList->Add(result);
    }
}

// Filters into the static scratch list, sorts it, then appends to the caller's list, so whatever
// results already holds is neither reordered nor removed.
void GraphicRaycaster::CollectCanvasHits(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 pointerPosition,
                                         Ref<GraphicList> results)
{
    if (s_DepthSortedHits.IsNull())
        s_DepthSortedHits = GraphicList::New();
    if (s_DepthComparison.IsNull())
        s_DepthComparison = GraphicComparison::Bind<&GraphicRaycaster::DeeperFirst>();
    Ref<GraphicList> sorted = s_DepthSortedHits;
    Ref<GraphicRegistry::GraphicList> graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    for (int32_t i = 0; i < graphics->Count(); ++i)
    {
        Ref<Graphic> graphic = (*graphics)[i];
        // The skip tests are plain reads; the cheap field and the rect test go first, so the depth
        // (a read of the canvas renderer) is asked only of graphics under the point.
        if (!graphic->get_raycastTarget())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, eventCamera))
            continue;
        if (graphic->get_depth() == -1)
            continue;
        // The rectangle test is only a first pass; the graphic's own Raycast has the final say and
        // can still refuse the point.
        if (graphic->Raycast(pointerPosition, eventCamera))
            sorted->Add(graphic);
    }
    sorted->Sort(Ref<GraphicComparison>(s_DepthComparison));
    for (int32_t i = 0; i < sorted->Count(); ++i)
        results->Add((*sorted)[i]);
    // Leaves the scratch list empty for the next canvas, whose hits would otherwise be mixed with
    // these.
    sorted->Clear();
}

} // namespace MirelEngine::UI
