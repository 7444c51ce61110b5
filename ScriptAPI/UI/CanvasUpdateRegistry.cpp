/*
 * Collects canvas elements in two queues and rebuilds them in one pass, PerformUpdate, which the
 * canvases' will-render notice starts. The static calls reach both queues through a single
 * instance, and creating that instance also subscribes the pass. Within a pass the order is
 * cleaning, layout stages, clipping, render stages, so that clippers work on rectangles already
 * laid out and the graphics they queue are still rebuilt. Two flags mark which half is running;
 * graphic registration and both removals read them to decide whether a queue may change.
 */
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/Masks/RectClipperRegistry.h"

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
void LogElementError(const char* format, const Ref<ICanvasElement>& element)
{
    Ref<System::String> text =
        System::String::Format(System::String::New(format), Ref<System::Object>::FromObject(element.GetObject()));
    Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}
} // namespace

CanvasUpdateRegistry::CanvasUpdateRegistry()
{
    // Both queues exist before the handler is bound, because PerformUpdate uses them without a
    // null check.
    m_LayoutRebuildQueue = SR::New<ElementSet>();
    m_GraphicRebuildQueue = SR::New<ElementSet>();
    Canvas::add_willRenderCanvases(
        Canvas::WillRenderCanvases::Bind<&CanvasUpdateRegistry::PerformUpdate>(Ref<CanvasUpdateRegistry>(this)));
}

Ref<CanvasUpdateRegistry> CanvasUpdateRegistry::get_instance()
{
    // Even a query such as IsRebuildingLayout comes through here, so it too can create the
    // registry and start its subscription.
    if (s_Instance.IsNull())
        s_Instance = SR::New<CanvasUpdateRegistry>();
    return s_Instance;
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement> element)
{
    TryRegisterCanvasElementForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement> element)
{
    // No flag check here, unlike the graphic side: a layout stage in progress picks up the
    // newcomer at the queue's end, while one added during the render stages waits for the next
    // pass.
    return get_instance()->m_LayoutRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement> element)
{
    TryRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement> element)
{
    return get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(const Ref<ICanvasElement>& element)
{
    // A refused element is not kept for later; the caller has to ask again after the pass.
    if (m_PerformingGraphicUpdate)
    {
        LogElementError(kGraphicRebuildRefused, element);
        return false;
    }
    return m_GraphicRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<ICanvasElement> element)
{
    Ref<CanvasUpdateRegistry> registry = get_instance();
    // The two removals check their own flags separately: during the layout stages the element
    // stays in the layout queue but still leaves the graphic queue.
    registry->InternalUnRegisterCanvasElementForLayoutRebuild(element);
    registry->InternalUnRegisterCanvasElementForGraphicRebuild(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(const Ref<ICanvasElement>& element)
{
    if (m_PerformingLayoutUpdate)
    {
        LogElementError(kUnregisterRefused, element);
        return;
    }
    element->LayoutComplete();
    m_LayoutRebuildQueue->Remove(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(const Ref<ICanvasElement>& element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogElementError(kUnregisterRefused, element);
        return;
    }
    element->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Remove(element);
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    return get_instance()->m_PerformingLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_PerformingGraphicUpdate;
}

int32_t CanvasUpdateRegistry::ParentCount(Ref<Transform> child)
{
    if (!EngineObjectIsAlive(child))
        return 0;
    int32_t count = 0;
    // Walks up to the root, so a root gives 0 and its grandchild 2.
    for (Ref<Transform> parent = child->get_parent(); EngineObjectIsAlive(parent); parent = parent->get_parent())
        ++count;
    return count;
}

// A negative result puts x first: depths 1 and 3 give -2, so a parent is laid out before its
// descendants.
int32_t CanvasUpdateRegistry::SortLayoutList(Ref<ICanvasElement> x, Ref<ICanvasElement> y)
{
    return ParentCount(x->get_transform()) - ParentCount(y->get_transform());
}

bool CanvasUpdateRegistry::ObjectValidForUpdate(const Ref<ICanvasElement>& element)
{
    System::Object* object = element.GetObject();
    if (object == nullptr)
        return false;
    // An engine object counts while it exists; a plain managed element always does.
    if (auto* engineObject = dynamic_cast<MirelEngine::Object*>(object))
        return EngineObjectNotEquals(Ref<MirelEngine::Object>(engineObject), nullptr);
    return true;
}

void CanvasUpdateRegistry::CleanInvalidItems()
{
    // Downwards, so that the last entry a removal moves into the hole has been visited already.
    for (int32_t i = m_LayoutRebuildQueue->Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasElement> item = (*m_LayoutRebuildQueue)[i];
        if (item.IsNull())
        {
            m_LayoutRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            // The entry goes before the notice is sent; item is a separate reference, so it can
            // still be called after the removal.
            m_LayoutRebuildQueue->RemoveAt(i);
            item->LayoutComplete();
        }
    }
    for (int32_t i = m_GraphicRebuildQueue->Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasElement> item = (*m_GraphicRebuildQueue)[i];
        if (item.IsNull())
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            item->GraphicUpdateComplete();
        }
    }
}

void CanvasUpdateRegistry::RunStage(ElementSet& queue, CanvasUpdate stage)
{
    // The count is read at every step: elements appended by a rebuild join the rest of the stage.
    for (int32_t j = 0; j < queue.Count(); ++j)
    {
        // An element destroyed earlier in the pass is skipped below, yet PerformUpdate still sends
        // it the completion notice.
        Ref<ICanvasElement> element = queue[j];
        if (!ObjectValidForUpdate(element))
            continue;
        try
        {
            element->Rebuild(stage);
        }
        catch (const SR::ManagedException& raised)
        {
            Ref<Transform> context;
            // Asking a broken element for its transform can raise as well; the context then stays
            // null and the first exception is still logged.
            try
            {
                context = element->get_transform();
            }
            catch (const SR::ManagedException&)
            {
            }
            Debug::DebugLogExceptionWithContext(raised.GetException(), context);
        }
    }
}

namespace
{
// Sets a stage flag for one scope: whatever a rebuild, a completion notice or a clipper raises,
// the flag is clear again afterwards, so the registry never stays refusing registrations.
class StageFlag
{
public:
    explicit StageFlag(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~StageFlag() { m_Flag = false; }
    StageFlag(const StageFlag&) = delete;
    StageFlag& operator=(const StageFlag&) = delete;

private:
    bool& m_Flag;
};
} // namespace

void CanvasUpdateRegistry::PerformUpdate()
{
    CleanInvalidItems();

    {
        StageFlag performing(m_PerformingLayoutUpdate);
        if (s_SortLayoutFunction.IsNull())
            s_SortLayoutFunction = Comparison::Bind<&CanvasUpdateRegistry::SortLayoutList>();
        // Sorted once per pass: elements that join during a stage are taken in the order they
        // arrive, and one added in the Layout stage misses Prelayout.
        m_LayoutRebuildQueue->Sort(s_SortLayoutFunction);
        for (CanvasUpdate stage : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout})
            RunStage(*m_LayoutRebuildQueue, stage);
        for (int32_t i = 0; i < m_LayoutRebuildQueue->Count(); ++i)
            (*m_LayoutRebuildQueue)[i]->LayoutComplete();
        m_LayoutRebuildQueue->Clear();
    }

    // Neither flag is set at this point, so a clipper may queue graphics, and they are rebuilt in
    // the stages that follow.
    RectClipperRegistry::get_instance()->ClipAll();

    // Held until the function returns, so it also covers the completion notices and the clearing;
    // a graphic registration made from GraphicUpdateComplete is refused instead of being wiped by
    // the Clear.
    StageFlag performing(m_PerformingGraphicUpdate);
    for (CanvasUpdate stage : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender})
        RunStage(*m_GraphicRebuildQueue, stage);
    for (int32_t i = 0; i < m_GraphicRebuildQueue->Count(); ++i)
        (*m_GraphicRebuildQueue)[i]->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Clear();
}

} // namespace MirelEngine::UI
