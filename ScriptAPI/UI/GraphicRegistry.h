#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/UI/IndexedSet.h"
#include "ScriptAPI/UI/Graphic.h"

// MirelEngine.UI.GraphicRegistry: for every canvas, the graphics that draw on it, which the
// graphic raycaster reads. A graphic registers while it is enabled and active and leaves when it
// is disabled, before its parent changes and when its canvas changes; a canvas's set stays once
// made, also when it empties. A lazily made singleton; main thread only.
namespace MirelEngine::UI
{

class GraphicRegistry final : public System::Object
{
    MIREL_CLASS(GraphicRegistry, System::Object, "MirelEngine.UI", "GraphicRegistry")
    using GraphicSet = IndexedSet<Ref<Graphic>>;
    using GraphicList = System::Collections::Generic::List<Ref<Graphic>>;
    using SetMap = System::Collections::Generic::Dictionary<Ref<Canvas>, Ref<GraphicSet>>;

    MIREL_STATIC_FIELD_F(Ref<GraphicRegistry>, s_Instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GraphicList>, s_EmptyList, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SetMap>, m_Graphics, Mirel::ScriptRuntime::kFieldPrivate) = SetMap::New();

    static Ref<GraphicRegistry> get_instance();
    // Nothing for a missing canvas.
    static void RegisterGraphicForCanvas(Ref<Canvas> c, Ref<Graphic> graphic);
    static void UnregisterGraphicForCanvas(Ref<Canvas> c, Ref<Graphic> graphic);
    // The canvas's graphics, in set order; the shared empty list for a canvas never seen. The
    // caller reads it and never changes it.
    static Ref<GraphicList> GetGraphicsForCanvas(Ref<Canvas> canvas);
    MIREL_METHOD(get_instance)
    MIREL_METHOD(RegisterGraphicForCanvas)
    MIREL_METHOD(UnregisterGraphicForCanvas)
    MIREL_METHOD(GetGraphicsForCanvas)
};

} // namespace MirelEngine::UI
