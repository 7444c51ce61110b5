/*
 * Gathers the children a layout group arranges, holds the group's totals per axis, and turns
 * padding and alignment into the position where content begins. The horizontal compute pass
 * refills the child list and clears the tracker; PlaceChild later records each child in that
 * tracker before moving it. Stored changes and lifecycle events end in a layout request for the
 * group's own rect transform.
 */
#include "ScriptAPI/UI/Layout/LayoutGroup.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Takes part unless every one of its ignorers, enabled or not, says to ignore it.
bool TakesPart(const Ref<RectTransform>& child, const PooledList<Ref<Component>>& ignorers)
{
    (*ignorers).Clear();
    child->GetComponentsForListInternal(SR::TypeOf<ILayoutIgnorer>(), Ref<System::Object>(ignorers.Get().Get()));
    const int32_t count = (*ignorers).Count();
    if (count == 0)
        return true;
    // A single ignorer that answers false keeps the child in: answers of true and false let it
    // take part, a lone true leaves it out.
    for (int32_t i = 0; i < count; ++i)
        if (auto* ignorer = SR::RememberedDynamicCast<ILayoutIgnorer>(ignorers[i].Get());
            ignorer != nullptr && !ignorer->get_ignoreLayout())
            return true;
    return false;
}
} // namespace

void LayoutGroup::set_padding(Ref<RectOffset> value)
{
    // The same reference, or both null: nothing changed.
    if (m_Padding.Get() == value.Get())
        return;
    // The test above compares references, not offsets, so a different RectOffset with equal
    // numbers still asks for a layout.
    m_Padding = value;
    SetDirty();
}

Ref<RectTransform> LayoutGroup::get_rectTransform()
{
    if (m_Rect.IsNull())
        m_Rect = SR::RefCast<RectTransform>(get_transform());
    return m_Rect;
}

void LayoutGroup::ComputeInputHorizontal()
{
    m_RectChildren->Clear();
    Ref<RectTransform> own = get_rectTransform();
    PooledList<Ref<Component>> ignorers;
    const int32_t children = own->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Ref<RectTransform> child = SR::RefCast<RectTransform>(own->GetChild(i));
        // The cast gives null for a child with a plain transform, which cannot be placed by its
        // edges.
        if (child.IsNull() || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        if (TakesPart(child, ignorers))
            m_RectChildren->Add(child);
    }
    // Drops what the last layout drove, so a child that no longer takes part does not stay
    // recorded; PlaceChild adds the current ones again.
    m_Tracker.Clear();
}

void LayoutGroup::StoreAxisInput(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMinSize.Vector2SetItem(axis, totalMin);
    m_TotalPreferredSize.Vector2SetItem(axis, totalPreferred);
    m_TotalFlexibleSize.Vector2SetItem(axis, totalFlexible);
}

float LayoutGroup::OwnSize(int32_t axis)
{
    const Rect rect = get_rectTransform()->get_rect();
    return axis == 0 ? rect.m_Width : rect.m_Height;
}

LayoutGroup::AxisPadding LayoutGroup::ReadPadding(int32_t axis)
{
    // An empty rect grown by the offsets: its corner is minus the leading offsets, its size the sums.
    const Rect grown = m_Padding->Add(Rect{});
    // With left 5 and right 10 the grown rect has m_XMin -5 and width 15, giving lead 5 and total
    // 15.
    return axis == 0 ? AxisPadding{grown.m_Width, -grown.m_XMin} : AxisPadding{grown.m_Height, -grown.m_YMin};
}

LayoutGroup::AxisFrame LayoutGroup::FrameWith(int32_t axis, AxisPadding padding)
{
    AxisFrame frame;
    frame.padding = padding.total;
    frame.size = OwnSize(axis);
    const int32_t alignment = int32_t(m_ChildAlignment);
    // Alignments run three to a row: 5 gives 5 % 3 = 2, factor 1 (far edge) horizontally, and 5 /
    // 3 = 1, factor 0.5 (centred) vertically.
    frame.factor = axis == 0 ? 0.5f * float(alignment % 3) : 0.5f * float(alignment / 3);
    frame.lead = padding.lead;
    return frame;
}

LayoutGroup::AxisFrame LayoutGroup::GetAxisFrame(int32_t axis)
{
    return FrameWith(axis, ReadPadding(axis));
}

float LayoutGroup::StartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    // For size 200, padding total 15 with lead 5, content 105 and factor 0.5, the surplus is 80
    // and the content starts at 5 + 40 = 45.
    return StartOffsetIn(GetAxisFrame(axis), requiredSpaceWithoutPadding);
}

void LayoutGroup::PlaceChild(Ref<RectTransform> child, int32_t axis, float position, float size)
{
    if (child.IsNull())
        return;
    m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(child.Get()), kDrivenPlacement);
    child->PlaceAtParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, position, size);
}

bool LayoutGroup::get_isLayoutRoot()
{
    Ref<Transform> parent = get_transform()->get_parent();
    if (parent.IsNull())
        return true;
    return parent->GetComponent(SR::TypeOf<IChildLayoutDriver>()).IsNull();
}

void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    // Requested directly, so that it does not depend on the IsActive test in SetDirty.
    LayoutRebuildEntry::RequestLayout(get_rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    if (get_isLayoutRoot())
        SetDirty();
}

void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildEntry::RequestLayout(get_rectTransform());
}

} // namespace MirelEngine::UI
