/*
 * Scrolls a content rectangle inside a view rectangle through dragging, the wheel, inertia and
 * scrollbars. The work rests on two cached bounds, view and content, both in the view's local
 * space; RefreshBounds renews them before offsets and normalized positions are derived. Input
 * handlers move the content through MoveContentTo, and LateUpdate then adds spring and glide,
 * compares the state with the last remembered one and informs scrollbars and listeners of a
 * difference. During a layout pass, Rebuild first caches which bars resize the view, the
 * ApplyLayout methods size view and bars from that, and the post-layout step synchronises the
 * bars.
 */
#include "ScriptAPI/UI/Controls/ScrollRect.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"

#include <cmath>

namespace MirelEngine::UI
{
namespace
{
// Returns a reference, so axis loops can write a component; axis 0 is x and any other value is y.
float& On(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
float Of(const Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
float Of(const Vector3& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
Vector2 XY(const Vector3& v)
{
    return Vector2{v.x, v.y};
}
bool IsLeft(const Ref<PointerEventData>& eventData)
{
    return eventData->button == EventSystems::PointerButton::Left;
}
// The bar is absent or a child of the transform.
bool ChildOrAbsent(const Ref<RectTransform>& rect, const Ref<Transform>& parent)
{
    return !rect || rect->get_parent().Get() == parent.Get();
}
} // namespace

ScrollRect::ScrollRect()
{
    m_OnValueChanged = Mirel::ScriptRuntime::New<ScrollRectValueEvent>();
    // RectTransform corners come in fours; this array is reused by each ContentBoundsInView call
    // instead of allocating one there.
    m_CornerScratch = Vector3Array::New(4);
}

// --- Properties ---

Ref<ScrollRect::BarListener> ScrollRect::HorizontalBarListener()
{
    // Bound once and then reused, so that removal is given the same listener that was added.
    if (m_HorizontalBarListener.IsNull())
        m_HorizontalBarListener = BarListener::Bind<&ScrollRect::OnHorizontalBarChanged>(Ref<ScrollRect>(this));
    return m_HorizontalBarListener;
}

Ref<ScrollRect::BarListener> ScrollRect::VerticalBarListener()
{
    if (m_VerticalBarListener.IsNull())
        m_VerticalBarListener = BarListener::Bind<&ScrollRect::OnVerticalBarChanged>(Ref<ScrollRect>(this));
    return m_VerticalBarListener;
}

void ScrollRect::set_viewport(Ref<RectTransform> value)
{
    m_Viewport = value;
    MarkLayoutAndCacheDirty();
}

void ScrollRect::set_horizontalScrollbar(Ref<Scrollbar> value)
{
    // The old bar must lose its listener before the reference is overwritten, or it would go on
    // driving this scroll view.
    if (m_HorizontalScrollbar)
        m_HorizontalScrollbar->get_onValueChanged()->RemoveRuntimeListener(HorizontalBarListener());
    m_HorizontalScrollbar = value;
    if (m_HorizontalScrollbar)
        m_HorizontalScrollbar->get_onValueChanged()->AddRuntimeListener(HorizontalBarListener());
    MarkLayoutAndCacheDirty();
}

void ScrollRect::set_verticalScrollbar(Ref<Scrollbar> value)
{
    if (m_VerticalScrollbar)
        m_VerticalScrollbar->get_onValueChanged()->RemoveRuntimeListener(VerticalBarListener());
    m_VerticalScrollbar = value;
    if (m_VerticalScrollbar)
        m_VerticalScrollbar->get_onValueChanged()->AddRuntimeListener(VerticalBarListener());
    MarkLayoutAndCacheDirty();
}

void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
{
    m_HorizontalScrollbarVisibility = value;
    // The visibility mode feeds the cached resize flags, so the cache has to be refreshed along
    // with the layout.
    MarkLayoutAndCacheDirty();
}

void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
{
    m_VerticalScrollbarVisibility = value;
    MarkLayoutAndCacheDirty();
}

void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    // Spacing is read directly while the layout is applied and is not part of the cached data, so
    // a layout request is enough.
    MarkLayoutDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    MarkLayoutDirty();
}

Ref<RectTransform> ScrollRect::get_viewRect()
{
    if (!m_ViewRect)
        m_ViewRect = m_Viewport;
    if (!m_ViewRect)
    {
        // Without a viewport the component's own rectangle is the view. That also rules out
        // resizing by the bars, since RefreshCachedLayoutData asks for a view that is a child of
        // this transform.
        Ref<RectTransform> own = Mirel::ScriptRuntime::RefCast<RectTransform>(get_transform());
        if (own.IsNull())
            Mirel::ScriptRuntime::ThrowInvalidCast();
        m_ViewRect = own;
    }
    return m_ViewRect;
}

Ref<RectTransform> ScrollRect::get_ownRectTransform()
{
    if (!m_OwnRect)
        m_OwnRect = GetComponent<RectTransform>();
    return m_OwnRect;
}

bool ScrollRect::IsActive()
{
    // Requiring a content here lets the drag and wheel handlers use m_Content without a check of
    // their own once IsActive has passed.
    return UIBehaviour::IsActive() && !m_Content.IsNull();
}

// Damps an overstretch so that it grows ever more slowly and stays below viewSize. An overstretch
// of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43; the sign of the input is kept.
float ScrollRect::RubberBandDelta(float overStretch, float viewSize)
{
    return (1.0f - 1.0f / (MathfAbs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * MathfSign(overStretch);
}

// --- Layout upkeep ---

void ScrollRect::MarkLayoutDirty()
{
    if (IsActive())
        LayoutRebuildEntry::RequestLayout(get_ownRectTransform());
}

void ScrollRect::MarkLayoutAndCacheDirty()
{
    if (!IsActive())
        return;
    // Registering brings a Rebuild call, whose Prelayout step refreshes the cached bar data before
    // the layout uses it.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement>(this));
    LayoutRebuildEntry::RequestLayout(get_ownRectTransform());
}

void ScrollRect::EnsureLayoutBuilt()
{
    // Before the first finished layout, sizes may not be final, so a canvas update is forced.
    // While a layout rebuild is already running, this is skipped so as not to start another one
    // inside it.
    if (!m_LayoutBuiltOnce && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::SendWillRenderCanvases();
}

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    if (executing == CanvasUpdate::Prelayout)
        RefreshCachedLayoutData();
    if (executing == CanvasUpdate::PostLayout)
    {
        RefreshBounds();
        SyncScrollbars(Vector2{0.0f, 0.0f});
        // Taking the new state as the remembered one keeps the next LateUpdate from reporting the
        // layout's own changes as a scroll.
        RememberLastFrame();
        m_LayoutBuiltOnce = true;
    }
}

// --- Bounds ---

Bounds ScrollRect::ContentBoundsInView()
{
    if (!m_Content)
        return Bounds{};
    // The corners go through world space into the view's space, so scale or rotation of the
    // content is included and both bounds can be compared directly.
    m_Content->FillWorldCorners(m_CornerScratch);
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    // Starts inverted at the float limits, so the first corner replaces both min and max.
    Vector3 min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    Vector3 max = -min;
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = toView.Matrix4x4MultiplyPoint3x4(m_CornerScratch->Data()[i]);
        min = Vector3Min(p, min);
        max = Vector3Max(p, max);
    }
    Bounds bounds = BoundsCtor(min, Vector3{0.0f, 0.0f, 0.0f});
    bounds.BoundsEncapsulatePoint(max);
    return bounds;
}

// Measures the raw sizes. The layout steps use this rather than RefreshBounds because they ask
// whether the real content exceeds the view.
void ScrollRect::RecomputeBounds()
{
    const Rect view = get_viewRect()->get_rect();
    // The rectangle is relative to the pivot, so its centre is the origin only for a centred
    // pivot.
    const Vector2 centre = view.RectGetCenter();
    m_ViewBounds =
        BoundsCtor(Vector3{centre.x, centre.y, 0.0f}, Vector3{view.RectGetWidth(), view.RectGetHeight(), 0.0f});
    m_ContentBounds = ContentBoundsInView();
}

void ScrollRect::RefreshBounds()
{
    RecomputeBounds();
    if (!m_Content)
        return;
    // A content smaller than the view counts as filling it, aligned by its pivot.
    const Vector3 contentSize = m_ContentBounds.BoundsGetSize();
    Vector3 centre = m_ContentBounds.BoundsGetCenter();
    Vector3 size = contentSize;
    const Vector2 pivot = m_Content->get_pivot();
    const Vector3 excess = m_ViewBounds.BoundsGetSize() - contentSize;
    if (excess.x > 0.0f)
    {
        // Shifts the centre so that the pivot point stays put while the box grows. With a view of
        // 300, a content of 100 and pivot 0, the centre moves by +100 and the left edge stays
        // where it was.
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = m_ViewBounds.BoundsGetSize().x;
    }
    if (excess.y > 0.0f)
    {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = m_ViewBounds.BoundsGetSize().y;
    }
    m_ContentBounds.BoundsSetSize(size);
    m_ContentBounds.BoundsSetCenter(centre);
}

// Returns the correction that brings the content back to the view's edge after a move by delta.
// With a view of 0 to 100 and a content of 0 to 250, a delta of 30 leaves a gap on the left and
// gives -30. Free movement and locked axes give 0. It works on the cached bounds, so they must be
// current.
Vector2 ScrollRect::OverflowOffset(Vector2 delta)
{
    Vector2 offset{0.0f, 0.0f};
    if (m_MovementType == ScrollMovement::Free)
        return offset;
    Vector2 min = XY(m_ContentBounds.BoundsGetMin());
    Vector2 max = XY(m_ContentBounds.BoundsGetMax());
    const Vector2 viewMin = XY(m_ViewBounds.BoundsGetMin());
    const Vector2 viewMax = XY(m_ViewBounds.BoundsGetMax());
    if (m_Horizontal)
    {
        // After RefreshBounds the content is at least as large as the view, so at most one of the
        // two edges can show a gap.
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// The shared way for drag, wheel and glide to move the content. A locked axis keeps its present
// value, and an unchanged position is not written, which spares the transform change and the
// bounds refresh.
void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

// --- Event handlers ---

void ScrollRect::OnPotentialDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData))
        return;
    // Pressing down stops a running glide, even if no drag follows.
    m_Velocity = Vector2{0.0f, 0.0f};
}

void ScrollRect::OnBeginDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData) || !IsActive())
        return;
    // The cursor and content positions stored below are the fixed origin of the whole drag. OnDrag
    // measures from them rather than adding up steps, so rounding and clamping do not accumulate.
    RefreshBounds();
    m_DragStartCursor = Vector2{0.0f, 0.0f};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->get_position(),
                                                             eventData->get_pressEventCamera(), m_DragStartCursor);
    m_DragStartContentPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData))
        return;
    // Done without an IsActive check, so a drag also ends if the component became inactive
    // meanwhile.
    m_Dragging = false;
}

void ScrollRect::OnDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData) || !IsActive())
        return;
    Vector2 cursor{0.0f, 0.0f};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->get_position(),
                                                                  eventData->get_pressEventCamera(), cursor))
        return;
    RefreshBounds();
    Vector2 position = m_DragStartContentPosition + (cursor - m_DragStartCursor);
    const Vector2 offset = OverflowOffset(position - m_Content->get_anchoredPosition());
    // First puts the content exactly on the edge; this is the final result for clamped movement.
    position = position + offset;
    if (m_MovementType == ScrollMovement::Elastic)
    {
        const Vector3 viewSize = m_ViewBounds.BoundsGetSize();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (Of(offset, axis) != 0.0f)
                On(position, axis) -= RubberBandDelta(Of(offset, axis), Of(viewSize, axis));
        }
    }
    MoveContentTo(position);
}

void ScrollRect::OnScroll(Ref<PointerEventData> eventData)
{
    if (!IsActive())
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    Vector2 delta = eventData->scrollDelta;
    // Wheel up has a positive y, while revealing what lies above means moving the content down.
    delta.y = -delta.y;
    if (m_Vertical && !m_Horizontal)
    {
        // With one scrollable axis, the stronger wheel direction drives it. For a vertical view, a
        // delta of (3, 1) becomes y = -1 after the flip and is then replaced by 3.
        if (MathfAbs(delta.x) > MathfAbs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (MathfAbs(delta.y) > MathfAbs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->get_anchoredPosition() + delta * m_ScrollSensitivity;
    // Elastic movement is not corrected here: the wheel may overshoot, and LateUpdate springs the
    // content back.
    if (m_MovementType == ScrollMovement::Clamped)
        position = position + OverflowOffset(position - m_Content->get_anchoredPosition());
    MoveContentTo(position);
    RefreshBounds();
}

// --- The frame step ---

void ScrollRect::LateUpdate()
{
    if (!m_Content)
        return;
    EnsureLayoutBuilt();
    // Comes before the bounds and movement steps, so bars are shown or hidden from the bounds
    // cached by earlier work.
    RefreshScrollbarVisibility();
    RefreshBounds();
    const float dt = Time::get_unscaledDeltaTime();
    // A zero delta asks how far the content is out of bounds right now.
    Vector2 offset = OverflowOffset(Vector2{0.0f, 0.0f});
    const Vector2 zero{0.0f, 0.0f};
    // Spring and glide pause during a drag, since the pointer then owns the position.
    if (!m_Dragging && (offset != zero || m_Velocity != zero))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == ScrollMovement::Elastic && Of(offset, axis) != 0.0f)
            {
                // The spring's speed is carried over in m_Velocity, so the return continues
                // smoothly from frame to frame and also picks up the speed of a released drag.
                float speed = Of(m_Velocity, axis);
                const float current = Of(m_Content->get_anchoredPosition(), axis);
                On(position, axis) = MathfDampedFollow(current, current + Of(offset, axis), speed, m_Elasticity,
                                                       std::numeric_limits<float>::infinity(), dt);
                On(m_Velocity, axis) = speed;
            }
            else if (m_Inertia)
            {
                // Raising the rate to dt makes the decay independent of the frame rate: two steps
                // of 0.01 s multiply to the same factor as one of 0.02 s. A rate of 0.135 leaves
                // 13.5 percent of the speed after one second.
                On(m_Velocity, axis) *= MathfPow(m_DecelerationRate, dt);
                // Multiplying alone would approach zero without a clear stop, so speeds below one
                // unit per second end the glide.
                if (MathfAbs(Of(m_Velocity, axis)) < 1.0f)
                    On(m_Velocity, axis) = 0.0f;
                On(position, axis) += Of(m_Velocity, axis) * dt;
            }
            else
            {
                On(m_Velocity, axis) = 0.0f;
            }
        }
        if (m_Velocity != zero)
        {
            if (m_MovementType == ScrollMovement::Clamped)
            {
                // The offset is replaced because the bars are sized from it further down and
                // should see the corrected state.
                offset = OverflowOffset(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            MoveContentTo(position);
        }
    }
    if (m_Dragging && m_Inertia)
    {
        // Must run before RememberLastFrame, while m_LastContentPosition still holds the earlier
        // position.
        const Vector2 newVelocity = (m_Content->get_anchoredPosition() - m_LastContentPosition) / dt;
        // Blends in the newest measurement, with a weight of 0.2 at a dt of 0.02, so a single
        // jerky frame does not decide the speed of the release.
        m_Velocity = Vector2Lerp(m_Velocity, newVelocity, dt * 10.0f);
    }
    // Compares with the remembered state, so moves made elsewhere, such as a direct write to the
    // content's position, are reported too, while a resting view raises no event.
    if (m_ViewBounds != m_LastViewBounds || m_ContentBounds != m_LastContentBounds ||
        m_Content->get_anchoredPosition() != m_LastContentPosition)
    {
        SyncScrollbars(offset);
        m_OnValueChanged->Invoke(get_normalizedPosition());
        RememberLastFrame();
    }
}

void ScrollRect::RememberLastFrame()
{
    m_LastContentPosition = m_Content ? m_Content->get_anchoredPosition() : Vector2{0.0f, 0.0f};
    m_LastViewBounds = m_ViewBounds;
    m_LastContentBounds = m_ContentBounds;
}

// --- Scrollbars ---

void ScrollRect::SyncScrollbars(Vector2 offset)
{
    const Vector3 viewSize = m_ViewBounds.BoundsGetSize();
    const Vector3 contentSize = m_ContentBounds.BoundsGetSize();
    if (m_HorizontalScrollbar)
    {
        // The handle shows the visible share and shrinks under overstretch: a view of 200 over a
        // content of 800 gives 0.25, and 40 units of overstretch reduce it to 0.2. An empty
        // content gives a full handle.
        m_HorizontalScrollbar->set_size(
            contentSize.x > 0.0f ? MathfClamp01((viewSize.x - MathfAbs(offset.x)) / contentSize.x) : 1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (m_VerticalScrollbar)
    {
        m_VerticalScrollbar->set_size(
            contentSize.y > 0.0f ? MathfClamp01((viewSize.y - MathfAbs(offset.y)) / contentSize.y) : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2{get_horizontalNormalizedPosition(), get_verticalNormalizedPosition()};
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPositionOnAxis(value.x, 0);
    SetNormalizedPositionOnAxis(value.y, 1);
}

// 0 means the left edges meet, 1 the right edges. A view of 0 to 100 over a content of -60 to 140
// gives 60 / 100 = 0.6. The result is not clamped, so overstretch can take it outside 0 to 1.
float ScrollRect::get_horizontalNormalizedPosition()
{
    RefreshBounds();
    const Vector3 contentMin = m_ContentBounds.BoundsGetMin();
    const Vector3 viewMin = m_ViewBounds.BoundsGetMin();
    const float contentSize = m_ContentBounds.BoundsGetSize().x;
    const float viewSize = m_ViewBounds.BoundsGetSize().x;
    // Without hidden content the quotient has no usable divisor, so the answer is one of the two
    // ends.
    if (contentSize <= viewSize)
        return viewMin.x > contentMin.x ? 1.0f : 0.0f;
    return (viewMin.x - contentMin.x) / (contentSize - viewSize);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    RefreshBounds();
    const Vector3 contentMin = m_ContentBounds.BoundsGetMin();
    const Vector3 viewMin = m_ViewBounds.BoundsGetMin();
    const float contentSize = m_ContentBounds.BoundsGetSize().y;
    const float viewSize = m_ViewBounds.BoundsGetSize().y;
    if (contentSize <= viewSize)
        return viewMin.y > contentMin.y ? 1.0f : 0.0f;
    return (viewMin.y - contentMin.y) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedPositionOnAxis(float value, int32_t axis)
{
    EnsureLayoutBuilt();
    RefreshBounds();
    const float hidden = Of(m_ContentBounds.BoundsGetSize(), axis) - Of(m_ViewBounds.BoundsGetSize(), axis);
    // The inverse of the getters. With a view minimum of 0 and 100 units hidden, 0.6 asks for a
    // content minimum of -60; the content is then shifted by the distance from its present
    // minimum.
    const float targetMin = Of(m_ViewBounds.BoundsGetMin(), axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float current = axis == 0 ? local.x : local.y;
    const float newLocal = current + targetMin - Of(m_ContentBounds.BoundsGetMin(), axis);
    // Differences up to 0.01 are ignored, so that rounding in a value handed back does not rewrite
    // the transform or cancel a glide.
    if (MathfAbs(current - newLocal) > 0.01f)
    {
        (axis == 0 ? local.x : local.y) = newLocal;
        m_Content->set_localPosition(local);
        // A position set explicitly ends the motion on this axis, or the glide would carry the
        // content away from it.
        On(m_Velocity, axis) = 0.0f;
        RefreshBounds();
    }
}

bool ScrollRect::NeedsHorizontalScroll()
{
    // Outside play mode both bars count as needed, so they stay visible for editing.
    if (!Application::get_isPlaying())
        return true;
    // The margin of 0.01 keeps rounding from switching a bar on for content that just fits.
    return m_ContentBounds.BoundsGetSize().x > m_ViewBounds.BoundsGetSize().x + 0.01f;
}

bool ScrollRect::NeedsVerticalScroll()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.BoundsGetSize().y > m_ViewBounds.BoundsGetSize().y + 0.01f;
}

void ScrollRect::RefreshScrollbarVisibility()
{
    if (m_VerticalScrollbar && m_VerticalScrollbarVisibility != ScrollbarVisibility::AlwaysShown)
    {
        Ref<GameObject> bar = m_VerticalScrollbar->get_gameObject();
        const bool needed = NeedsVerticalScroll();
        // Touches the object just when its state differs, which avoids needless activation changes
        // and the layout work they can cause.
        if (bar->get_activeSelf() != needed)
            bar->SetActive(needed);
    }
    if (m_HorizontalScrollbar && m_HorizontalScrollbarVisibility != ScrollbarVisibility::AlwaysShown)
    {
        Ref<GameObject> bar = m_HorizontalScrollbar->get_gameObject();
        const bool needed = NeedsHorizontalScroll();
        if (bar->get_activeSelf() != needed)
            bar->SetActive(needed);
    }
}

// --- Layout driving ---

void ScrollRect::RefreshCachedLayoutData()
{
    m_HorizontalBarRect = m_HorizontalScrollbar
                              ? Mirel::ScriptRuntime::RefCast<RectTransform>(m_HorizontalScrollbar->get_transform())
                              : Ref<RectTransform>();
    m_VerticalBarRect = m_VerticalScrollbar
                            ? Mirel::ScriptRuntime::RefCast<RectTransform>(m_VerticalScrollbar->get_transform())
                            : Ref<RectTransform>();
    Ref<Transform> own = get_transform();
    const bool viewIsChild = get_viewRect()->get_parent().Get() == own.Get();
    // The view and the bars are placed through anchors relative to their parent, so their sizes
    // can be traded against each other just when they share this transform as parent.
    const bool allChildren =
        viewIsChild && ChildOrAbsent(m_HorizontalBarRect, own) && ChildOrAbsent(m_VerticalBarRect, own);
    m_HorizontalBarResizesView = allChildren && m_HorizontalBarRect &&
                                 m_HorizontalScrollbarVisibility == ScrollbarVisibility::HideAndResizeViewport;
    m_VerticalBarResizesView =
        allChildren && m_VerticalBarRect && m_VerticalScrollbarVisibility == ScrollbarVisibility::HideAndResizeViewport;
    // Bar thickness is stored here, before the layout, and is later subtracted from the view.
    m_HorizontalBarHeight = m_HorizontalBarRect ? m_HorizontalBarRect->get_rect().RectGetHeight() : 0.0f;
    m_VerticalBarWidth = m_VerticalBarRect ? m_VerticalBarRect->get_rect().RectGetWidth() : 0.0f;
}

// Sizes the view in passes, because each bar takes room that can make the other one necessary. It
// must run before ApplyLayoutVertical, which relies on the view size and on the tracker having
// been cleared here.
void ScrollRect::ApplyLayoutHorizontal()
{
    m_DrivenTracker.Clear();
    Ref<RectTransform> view = get_viewRect();
    if (m_HorizontalBarResizesView || m_VerticalBarResizesView)
    {
        m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), view, DrivenRectTracker::kAnchorsPositionAndSize);
        // With anchors from 0 to 1, sizeDelta is the difference from the parent's size: 0 fills it
        // and -20 leaves 20 units free. Starting from the full size lets a bar disappear again
        // once it is not needed.
        view->set_anchorMin(Vector2{0.0f, 0.0f});
        view->set_anchorMax(Vector2{1.0f, 1.0f});
        view->set_sizeDelta(Vector2{0.0f, 0.0f});
        view->set_anchoredPosition(Vector2{0.0f, 0.0f});
        LayoutRebuildEntry::RebuildLayoutNow(m_Content);
        RecomputeBounds();
    }
    if (m_VerticalBarResizesView && NeedsVerticalScroll())
    {
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y});
        // A narrower view can rewrap the content and make it taller or shorter, so it is laid out
        // again before being measured.
        LayoutRebuildEntry::RebuildLayoutNow(m_Content);
        RecomputeBounds();
    }
    if (m_HorizontalBarResizesView && NeedsHorizontalScroll())
    {
        view->set_sizeDelta(Vector2{view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing)});
        RecomputeBounds();
    }
    // Catches a vertical bar that became necessary because the horizontal one took height. In a
    // 200 by 100 area with bars 20 thick and no spacing, a content of 250 by 95 first needs the
    // horizontal bar; the view drops to 80, 95 no longer fits, and the width is reduced as well.
    if (m_VerticalBarResizesView && NeedsVerticalScroll() && view->get_sizeDelta().x == 0.0f &&
        view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y});
}

void ScrollRect::ApplyLayoutVertical()
{
    LayoutScrollbars();
    RecomputeBounds();
}

void ScrollRect::LayoutScrollbars()
{
    // Each bar spans its side of the area, shortened where the other bar is shown, so the two do
    // not overlap in the corner. The values across the bar's direction are kept as they were set.
    if (m_VerticalBarResizesView && m_HorizontalBarRect)
    {
        m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_HorizontalBarRect,
                            DrivenRectTracker::kXAnchorsPositionAndSize);
        Ref<RectTransform> bar = m_HorizontalBarRect;
        bar->set_anchorMin(Vector2{0.0f, bar->get_anchorMin().y});
        bar->set_anchorMax(Vector2{1.0f, bar->get_anchorMax().y});
        bar->set_anchoredPosition(Vector2{0.0f, bar->get_anchoredPosition().y});
        bar->set_sizeDelta(Vector2{NeedsVerticalScroll() ? -(m_VerticalBarWidth + m_VerticalScrollbarSpacing) : 0.0f,
                                   bar->get_sizeDelta().y});
    }
    if (m_HorizontalBarResizesView && m_VerticalBarRect)
    {
        m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_VerticalBarRect,
                            DrivenRectTracker::kYAnchorsPositionAndSize);
        Ref<RectTransform> bar = m_VerticalBarRect;
        bar->set_anchorMin(Vector2{bar->get_anchorMin().x, 0.0f});
        bar->set_anchorMax(Vector2{bar->get_anchorMax().x, 1.0f});
        bar->set_anchoredPosition(Vector2{bar->get_anchoredPosition().x, 0.0f});
        bar->set_sizeDelta(Vector2{bar->get_sizeDelta().x, NeedsHorizontalScroll()
                                                               ? -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing)
                                                               : 0.0f});
    }
}

// --- Engine messages ---

void ScrollRect::OnEnable()
{
    UIBehaviour::OnEnable();
    if (m_HorizontalScrollbar)
        m_HorizontalScrollbar->get_onValueChanged()->AddRuntimeListener(HorizontalBarListener());
    if (m_VerticalScrollbar)
        m_VerticalScrollbar->get_onValueChanged()->AddRuntimeListener(VerticalBarListener());
    // Leads to the first Rebuild, which fills the cached bar data and marks the layout as built.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement>(this));
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<ICanvasElement>(this));
    if (m_HorizontalScrollbar)
        m_HorizontalScrollbar->get_onValueChanged()->RemoveRuntimeListener(HorizontalBarListener());
    if (m_VerticalScrollbar)
        m_VerticalScrollbar->get_onValueChanged()->RemoveRuntimeListener(VerticalBarListener());
    // After the next enable, positions must again wait for a finished layout.
    m_LayoutBuiltOnce = false;
    m_DrivenTracker.Clear();
    // Without this, an interrupted glide would resume when the component is enabled again.
    m_Velocity = Vector2{0.0f, 0.0f};
    // Requested directly, because MarkLayoutDirty depends on IsActive, which may no longer hold
    // while the component is being disabled.
    LayoutRebuildEntry::RequestLayout(get_ownRectTransform());
    UIBehaviour::OnDisable();
}

void ScrollRect::OnRectTransformDimensionsChange()
{
    // A new size changes how much of the content fits, so the need for the bars has to be worked
    // out again.
    MarkLayoutDirty();
}

} // namespace MirelEngine::UI
