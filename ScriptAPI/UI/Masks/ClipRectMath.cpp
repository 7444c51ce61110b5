/*
 * Intersects the canvas rectangles of nested masks pairwise and reports whether any area is left.
 */
#include "ScriptAPI/UI/Masks/ClipRectMath.h"

#include "ScriptAPI/UI/Masks/RectMask2D.h"

#include <algorithm>

namespace MirelEngine::UI
{

Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.RectGetX(), b.RectGetX());
    const float xMax = std::min(a.RectGetX() + a.RectGetWidth(), b.RectGetX() + b.RectGetWidth());
    const float yMin = std::max(a.RectGetY(), b.RectGetY());
    const float yMax = std::min(a.RectGetY() + a.RectGetHeight(), b.RectGetY() + b.RectGetHeight());
    // Touching edges pass: spans 0 to 10 and 10 to 20 give width 0 at x 10, while a gap gives the
    // zero rectangle.
    if (xMax >= xMin && yMax >= yMin)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

Rect ClipRectMath::IntersectMaskRects(Ref<RectMaskList> masks, bool& validRect)
{
    // Set first, so both early returns report failure.
    validRect = false;
    if (masks->Count() == 0)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Rect r = (*masks)[0]->get_canvasRect();
    for (int32_t i = 0; i < masks->Count(); ++i)
        r = IntersectRects(r, (*masks)[i]->get_canvasRect());
    // Rejects the zero-width or zero-height results that IntersectRects lets through.
    if (r.RectGetWidth() <= 0.0f || r.RectGetHeight() <= 0.0f)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    validRect = true;
    return r;
}

} // namespace MirelEngine::UI
