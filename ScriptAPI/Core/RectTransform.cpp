/*
 * Derives corners, corner offsets, edge placement and axis sizing from values the native side
 * stores, keeping no copy between calls. Measured from its anchors, the rectangle runs on each
 * axis from anchored - sizeDelta * pivot to anchored + sizeDelta * (1 - pivot); the offset members
 * and the edge placement solve that for different unknowns.
 */
#include "ScriptAPI/Core/RectTransform.h"

#include "ScriptAPI/Core/Debug.h"

#include <cstring>

namespace MirelEngine
{
namespace
{
constexpr int32_t kCornerCount = 4;

bool HoldsFourCorners(const Ref<RectTransform::Vector3Array>& corners, const char* message)
{
    if (!corners.IsNull() && corners->GetLength() >= kCornerCount)
        return true;
    Debug::DebugLogErrorMessage(System::String::New(message));
    return false;
}

Vector2 Multiply(const Vector2& a, const Vector2& b)
{
    return Vector2{a.x * b.x, a.y * b.y};
}

Vector2 OneMinus(const Vector2& v)
{
    return Vector2{1.0f - v.x, 1.0f - v.y};
}
} // namespace

bool IsLiveExactRectTransform(const System::Object* object)
{
    if (object == nullptr)
        return false;
    const Mirel::ScriptRuntime::RuntimeClass* klass = object->GetRuntimeClass();
    if (std::strcmp(Mirel::ScriptRuntime::RuntimeApiClassGetName(klass), "RectTransform") != 0 ||
        std::strcmp(Mirel::ScriptRuntime::RuntimeApiClassGetNamespace(klass), "MirelEngine") != 0)
        return false;
    // The cast is unchecked, so it must come after the name tests, which leave only a class
    // derived from Object.
    return static_cast<const Object*>(object)->EngineObjectHasNativeObject();
}

void RectTransform::FillLocalCorners(Ref<Vector3Array> corners)
{
    if (!HoldsFourCorners(corners, "Calling GetLocalCorners with an array that is null or has less than 4 elements."))
        return;
    const Rect r = get_rect();
    Vector3Array& out = *corners;
    out[0] = Vector3{r.m_XMin, r.m_YMin, 0.0f};
    out[1] = Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0.0f};
    out[2] = Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0f};
    out[3] = Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0.0f};
}

void RectTransform::FillWorldCorners(Ref<Vector3Array> corners)
{
    // Tested here too because FillLocalCorners merely returns on a bad array, and the loop below
    // would still index it.
    if (!HoldsFourCorners(corners, "Calling GetWorldCorners with an array that is null or has less than 4 elements."))
        return;
    FillLocalCorners(corners);
    Vector3Array& out = *corners;
    // Converts in place: each local corner is read, then overwritten by its world position.
    for (int32_t i = 0; i < kCornerCount; ++i)
        out[i] = TransformPoint(out[i]);
}

Vector2 RectTransform::get_minCornerOffset()
{
    const Vector2 anchored = get_anchoredPosition();
    return anchored - Multiply(get_sizeDelta(), get_pivot());
}

void RectTransform::set_minCornerOffset(const Vector2& value)
{
    const Vector2 anchored = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    // d is how far the lower-left corner moves. With anchored 0, size 100 and pivot 0.5 it stands
    // at -50; a value of -40 gives d = 10, size 90 and anchored 5, so it lands on 5 - 45 = -40
    // while the opposite corner stays at 5 + 45 = 50.
    const Vector2 d = value - (anchored - Multiply(size, pivot));
    set_sizeDelta(size - d);
    set_anchoredPosition(get_anchoredPosition() + Multiply(d, OneMinus(pivot)));
}

Vector2 RectTransform::get_maxCornerOffset()
{
    const Vector2 anchored = get_anchoredPosition();
    return anchored + Multiply(get_sizeDelta(), OneMinus(get_pivot()));
}

void RectTransform::set_maxCornerOffset(const Vector2& value)
{
    const Vector2 anchored = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    // Here growth adds to the size, and the position shifts by the pivot's share of d, which holds
    // the lower-left corner still.
    const Vector2 d = value - (anchored + Multiply(size, OneMinus(pivot)));
    set_sizeDelta(size + d);
    set_anchoredPosition(get_anchoredPosition() + Multiply(d, pivot));
}

void RectTransform::PlaceAtParentEdge(RectEdge edge, float inset, float size)
{
    const int32_t axis = edge == RectEdge::Top || edge == RectEdge::Bottom ? 1 : 0;
    const bool farEnd = edge == RectEdge::Right || edge == RectEdge::Top;
    const float end = farEnd ? 1.0f : 0.0f;

    // Both anchors go to the same end of the axis, so the parent's size adds nothing and sizeDelta
    // is the full size. The other axis keeps its values.
    Vector2 anchor = get_anchorMin();
    anchor.Vector2SetItem(axis, end);
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    anchor.Vector2SetItem(axis, end);
    set_anchorMax(anchor);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.Vector2SetItem(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().Vector2GetItem(axis);
    // Position is that of the pivot. For size 100, inset 10 and pivot 0.25, the far end gives -10
    // - 75 = -85 and the near end 25 + 10 = 35.
    position.Vector2SetItem(axis, farEnd ? -inset - (1.0f - pivot) * size : pivot * size + inset);
    set_anchoredPosition(position);
}

void RectTransform::SetAxisSize(RectAxis axis, float size)
{
    const int32_t index = int32_t(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parent = ParentRectSize();
    // Fraction of the parent between the anchors. With anchors 0 and 1, a parent of 400 and a
    // wanted size of 100, sizeDelta becomes 100 - 400 = -300.
    const float spanned = get_anchorMax().Vector2GetItem(index) - get_anchorMin().Vector2GetItem(index);
    sizeDelta.Vector2SetItem(index, size - parent.Vector2GetItem(index) * spanned);
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::ParentRectSize()
{
    Ref<Transform> parent = get_parent();
    // A parent of a class derived from RectTransform also yields (0, 0), and SetAxisSize then
    // stores the size unreduced.
    if (!IsLiveExactRectTransform(parent.Get()))
        return Vector2{0.0f, 0.0f};
    const Rect r = static_cast<RectTransform*>(parent.Get())->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

} // namespace MirelEngine
