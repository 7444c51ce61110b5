#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"

// MirelEngine.UI.ClipRectMath: the clip rectangle of nested rectangle masks, the intersection of
// all their canvas rectangles. Rectangles that only touch intersect in an empty rectangle; an
// empty or missing intersection is not valid, and the graphics below are culled. No state.
namespace MirelEngine::UI
{

class ClipRectMath final : public System::Object
{
    MIREL_CLASS(ClipRectMath, System::Object, "MirelEngine.UI", "ClipRectMath")
    using RectMaskList = System::Collections::Generic::List<Ref<RectMask2D>>;

    static Rect IntersectMaskRects(Ref<RectMaskList> masks, bool& validRect);
    static Rect IntersectRects(Rect a, Rect b);
    MIREL_METHOD(IntersectMaskRects)
    MIREL_METHOD(IntersectRects)
};

} // namespace MirelEngine::UI
