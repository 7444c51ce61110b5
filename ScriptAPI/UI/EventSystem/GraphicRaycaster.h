#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
#include "ScriptAPI/UI/Graphic.h"

// MirelEngine.UI.GraphicRaycaster ("Event/Graphic Raycaster"): the raycaster of a canvas. Tests
// the canvas's registered graphics against the pointer, drops graphics that face away, lets 3D
// objects in front of a non-overlay canvas block hits, and appends one hit per remaining
// graphic, deepest first. Main thread only; the shared sort list is main-thread scratch.
namespace MirelEngine::UI
{

enum class BlockingObjectKind : int32_t
{
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};
MIREL_ENUM(BlockingObjectKind, "MirelEngine.UI", "BlockingObjectKind")
MIREL_ENUM_VALUES(BlockingObjectKind, {"None", BlockingObjectKind::None}, {"TwoD", BlockingObjectKind::TwoD},
                  {"ThreeD", BlockingObjectKind::ThreeD}, {"All", BlockingObjectKind::All})

class GraphicRaycaster : public EventSystems::Raycaster
{
    MIREL_CLASS(GraphicRaycaster, EventSystems::Raycaster, "MirelEngine.UI", "GraphicRaycaster")
    using GraphicList = System::Collections::Generic::List<Ref<Graphic>>;
    using GraphicComparison = Mirel::ScriptRuntime::Delegate<int32_t(Ref<Graphic>, Ref<Graphic>)>;

    // The blocking reach without an event camera.
    static constexpr float kDefaultBlockingDistance = 100.0f;

    MIREL_FIELD_F(bool, m_IgnoreReversedGraphics, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"ignoreReversedGraphics">) = true;
    MIREL_FIELD_F(BlockingObjectKind, m_BlockingObjects, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"blockingObjects">) = BlockingObjectKind::None;
    MIREL_FIELD_F(int32_t, m_BlockingMask, Mirel::ScriptRuntime::kFieldFamily, SerializeField) = -1;
    MIREL_FIELD_F(Ref<Canvas>, m_Canvas, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<GraphicList>, m_HitGraphics, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) =
        GraphicList::New();
    MIREL_STATIC_FIELD_F(Ref<GraphicList>, s_DepthSortedHits, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GraphicComparison>, s_DepthComparison, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingObjectKind get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(BlockingObjectKind value) { m_BlockingObjects = value; }
    Ref<Canvas> get_canvas();
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    Ref<Camera> get_eventCamera() override;
    void Raycast(Ref<EventSystems::PointerEventData> eventData, Ref<ResultList> resultAppendList) override;
    // Appends the canvas's graphics under the point, deepest first.
    static void CollectCanvasHits(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 pointerPosition,
                                  Ref<GraphicList> results);
    MIREL_METHOD(get_ignoreReversedGraphics)
    MIREL_METHOD(set_ignoreReversedGraphics)
    MIREL_METHOD(get_blockingObjects)
    MIREL_METHOD(set_blockingObjects)
    MIREL_METHOD(get_canvas)
    MIREL_METHOD(get_sortOrderPriority)
    MIREL_METHOD(get_renderOrderPriority)
    MIREL_METHOD(get_eventCamera)
    MIREL_METHOD(Raycast)
    MIREL_METHOD(CollectCanvasHits)

private:
    static int32_t DeeperFirst(Ref<Graphic> a, Ref<Graphic> b) { return b->get_depth() - a->get_depth(); }
};

} // namespace MirelEngine::UI
