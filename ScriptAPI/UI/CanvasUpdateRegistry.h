#pragma once

#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/IndexedSet.h"

// MirelEngine.UI.CanvasUpdateRegistry: the canvas UI's per-frame rebuild pass. Elements that need
// work before the canvases are drawn wait in the layout queue or the graphic queue; each time the
// canvases are about to render the registry drops destroyed elements, runs the layout queue
// (shallowest transform first) through the three layout stages, lets every rect clipper clip, and
// runs the graphic queue through the two render stages. An element registered for layout during
// the layout stages joins the running pass; a graphic registered during the layout stages is
// rebuilt in the same pass's render stages; a graphic registration during the render stages is
// refused. An exception from a rebuild is logged with the element's transform and the pass goes
// on. Main thread only: the two flags are the only guard against changes during a pass.
namespace MirelEngine::UI
{

class CanvasUpdateRegistry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasUpdateRegistry, System::Object, "MirelEngine.UI", "CanvasUpdateRegistry")
    using ElementSet = IndexedSet<Ref<ICanvasElement>>;
    using Comparison = ElementSet::Comparison;

    // Subscribes the pass to the canvases' will-render notice, for the life of the process.
    CanvasUpdateRegistry();

    MIREL_STATIC_FIELD_F(Ref<CanvasUpdateRegistry>, s_Instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Comparison>, s_SortLayoutFunction, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_PerformingLayoutUpdate, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, m_PerformingGraphicUpdate, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<ElementSet>, m_LayoutRebuildQueue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ElementSet>, m_GraphicRebuildQueue, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<CanvasUpdateRegistry> get_instance();

    static void RegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement> element);
    // False when the element is queued already.
    static bool TryRegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement> element);
    static void RegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement> element);
    // False when the element is queued already, and (with an error) while the render stages run.
    static bool TryRegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement> element);
    // Out of both queues, each with its completion notice (sent even when the element was not
    // queued); refused with an error for a queue whose stages are running.
    static void UnRegisterCanvasElementForRebuild(Ref<ICanvasElement> element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    MIREL_METHOD(get_instance)
    MIREL_METHOD(RegisterCanvasElementForLayoutRebuild)
    MIREL_METHOD(TryRegisterCanvasElementForLayoutRebuild)
    MIREL_METHOD(RegisterCanvasElementForGraphicRebuild)
    MIREL_METHOD(TryRegisterCanvasElementForGraphicRebuild)
    MIREL_METHOD(UnRegisterCanvasElementForRebuild)
    MIREL_METHOD(IsRebuildingLayout)
    MIREL_METHOD(IsRebuildingGraphics)

    // The handler of the will-render notice; nothing else calls it.
    void PerformUpdate();
    MIREL_METHOD(PerformUpdate)

    // Ancestors of the transform; 0 for a missing one.
    static int32_t ParentCount(Ref<Transform> child);
    static int32_t SortLayoutList(Ref<ICanvasElement> x, Ref<ICanvasElement> y);

    static constexpr const char* kGraphicRebuildRefused =
        "{0} asked for a graphic rebuild while the render stages run; the request is refused.";
    static constexpr const char* kUnregisterRefused =
        "{0} asked to leave a rebuild queue while that queue's stages run; it stays until the pass ends.";

private:
    static bool ObjectValidForUpdate(const Ref<ICanvasElement>& element);
    void CleanInvalidItems();
    static void RunStage(ElementSet& queue, CanvasUpdate stage);
    bool InternalRegisterCanvasElementForGraphicRebuild(const Ref<ICanvasElement>& element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(const Ref<ICanvasElement>& element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(const Ref<ICanvasElement>& element);
};

} // namespace MirelEngine::UI
