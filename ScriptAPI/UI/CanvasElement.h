#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Transform.h"

#include <cstdint>

// What the canvas update registry rebuilds, and in which stage. The first three stages lay out
// rectangles, the last two rebuild meshes and materials.
namespace MirelEngine::UI
{
using Mirel::ScriptRuntime::Ref;

enum class CanvasUpdate : int32_t
{
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
};
MIREL_ENUM(CanvasUpdate, "MirelEngine.UI", "CanvasUpdate")
MIREL_ENUM_VALUES(CanvasUpdate, {"Prelayout", CanvasUpdate::Prelayout}, {"Layout", CanvasUpdate::Layout},
                  {"PostLayout", CanvasUpdate::PostLayout}, {"PreRender", CanvasUpdate::PreRender},
                  {"LatePreRender", CanvasUpdate::LatePreRender})

// An element queued for layout or graphic rebuild. Its transform orders the layout queue (the
// nearer the root, the earlier) and is the context of the errors its rebuild logs.
class ICanvasElement
{
    MIREL_INTERFACE(ICanvasElement, "MirelEngine.UI", "ICanvasElement")
    virtual void Rebuild(CanvasUpdate executing) = 0;
    virtual Ref<Transform> get_transform() = 0;
    // The layout stages of a pass are over for this element, or it left the layout queue.
    virtual void LayoutComplete() = 0;
    // The render stages of a pass are over for this element, or it left the graphic queue.
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() = 0;
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(get_transform)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)
    MIREL_METHOD(IsDestroyed)

protected:
    ~ICanvasElement() = default;
};

} // namespace MirelEngine::UI
