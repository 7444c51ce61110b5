#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Math/Rect.h"

// How masks reach the graphics below them: a stencil mask tells every maskable component under it
// to recompute its stencil state; a rectangle mask keeps a list of clippables, pushes its clip
// rectangle to them and lets them cull themselves against it. Main thread.
namespace MirelEngine::UI
{

class IStencilMaskable
{
    MIREL_INTERFACE(IStencilMaskable, "MirelEngine.UI", "IStencilMaskable")
    virtual void RefreshMasking() = 0;
    MIREL_METHOD(RefreshMasking)

protected:
    ~IStencilMaskable() = default;
};

class IRectClippable
{
    MIREL_INTERFACE(IRectClippable, "MirelEngine.UI", "IRectClippable")
    // Find the nearest rectangle mask again and register with it.
    virtual void RefreshClipping() = 0;
    virtual Ref<RectTransform> get_rectTransform() = 0;
    // Cull against the clip rectangle (everything when it is not valid).
    virtual void UpdateCulling(Rect clipRect, bool validRect) = 0;
    // Clip to the rectangle, or stop clipping when it is not valid.
    virtual void ApplyClipRect(Rect clipRect, bool validRect) = 0;
    MIREL_METHOD(RefreshClipping)
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(UpdateCulling)
    MIREL_METHOD(ApplyClipRect)

protected:
    ~IRectClippable() = default;
};

} // namespace MirelEngine::UI
