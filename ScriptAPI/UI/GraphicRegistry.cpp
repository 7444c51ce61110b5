/*
 * Keeps one set of graphics per canvas, made by the first registration and looked up by later
 * registrations, removals and reads.
 */
#include "ScriptAPI/UI/GraphicRegistry.h"

#include "ScriptAPI/UI/Graphic.h"

namespace MirelEngine::UI
{

Ref<GraphicRegistry> GraphicRegistry::get_instance()
{
    if (s_Instance.IsNull())
        s_Instance = Mirel::ScriptRuntime::New<GraphicRegistry>();
    return s_Instance;
}

void GraphicRegistry::RegisterGraphicForCanvas(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (c == nullptr)
        return;
    Ref<SetMap> map = get_instance()->m_Graphics;
    Ref<GraphicSet> graphics;
    if (map->TryGetValue(c, graphics))
    {
        // A graphic may register again without having left, so the set must refuse duplicates; the
        // new set made below is empty and can take a plain Add.
        graphics->AddUnique(graphic);
        return;
    }
    graphics = Mirel::ScriptRuntime::New<GraphicSet>();
    graphics->Add(graphic);
    map->Add(c, graphics);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (c == nullptr)
        return;
    Ref<GraphicSet> graphics;
    if (get_instance()->m_Graphics->TryGetValue(c, graphics))
        graphics->Remove(graphic);
}

Ref<GraphicRegistry::GraphicList> GraphicRegistry::GetGraphicsForCanvas(Ref<Canvas> canvas)
{
    Ref<GraphicSet> graphics;
    // Hands out the set's own list, not a copy, so a caller that edited it would edit the set.
    if (get_instance()->m_Graphics->TryGetValue(canvas, graphics))
        return graphics->m_List;
    if (s_EmptyList.IsNull())
        s_EmptyList = GraphicList::New();
    return s_EmptyList;
}

} // namespace MirelEngine::UI
