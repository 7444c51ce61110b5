/*
 * Measures a row or column and then sets its children's sizes and positions, one axis per call.
 * ComputeAlongAxis folds the children's sizes into group totals and saves the padding it read;
 * PlaceChildrenAlongAxis uses that padding and the totals, so it has to follow the compute pass of
 * the same axis. Both get child sizes from SizesOf and so see the same forced expansion.
 */
#include "ScriptAPI/UI/Layout/LinearLayoutGroup.h"

#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "ScriptAPI/UI/ListPool.h"

#include <algorithm>

namespace MirelEngine::UI
{

namespace
{
// The low bound when the value is below it, else the high bound when the value is above it: with
// bounds out of order the low one wins only below it.
float ClampLowFirst(float value, float low, float high)
{
    // std::clamp requires ordered bounds, which a child whose minimum exceeds its preferred size
    // does not give. With low 50 and high 40, a value of 30 gives 50 and a value of 60 gives 40.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
} // namespace

LinearLayoutGroup::ChildSizes LinearLayoutGroup::SizesOf(const Ref<RectTransform>& child, int32_t axis,
                                                        LayoutQuery::ComponentList& scratch)
{
    LayoutQuery::AxisSizes resolved;
    LayoutQuery::GetAxisSizes(child, axis, scratch, resolved);
    ChildSizes sizes{resolved.min, resolved.preferred, resolved.flexible};
    // Forced expansion lifts a weight of 0 to 1 but leaves a weight of 2.5 alone.
    if (axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void LinearLayoutGroup::ComputeAlongAxis(int32_t axis, bool isVertical)
{
    const AxisPadding read = ReadPadding(axis);
    m_PassPaddingTotal.Vector2SetItem(axis, read.total);
    m_PassPaddingLead.Vector2SetItem(axis, read.lead);
    const float padding = read.total;
    // Axis 0 is horizontal and 1 vertical, so this holds for a column on axis 1 and a row on axis
    // 0.
    const bool alongMainAxis = (axis == 1) == isVertical;
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    const int32_t count = m_RectChildren->Count();
    // One scratch list serves every child's size query.
    PooledList<Ref<Component>> scratch;
    for (int32_t i = 0; i < count; ++i)
    {
        const ChildSizes child = SizesOf((*m_RectChildren)[i], axis, *scratch);
        if (alongMainAxis)
        {
            // With padding 10, spacing 5 and minimums 20 and 30, the sum is 70, and 65 once the
            // trailing spacing is taken off below.
            totalMin += child.min + m_Spacing;
            totalPreferred += child.preferred + m_Spacing;
            totalFlexible += child.flexible;
        }
        else
        {
            // Across the main axis children do not add up: the largest one decides, so the same
            // two children give 40.
            totalMin = std::max(child.min + padding, totalMin);
            totalPreferred = std::max(child.preferred + padding, totalPreferred);
            totalFlexible = std::max(child.flexible, totalFlexible);
        }
    }
    // An empty group added no spacing, so its totals remain the bare padding.
    if (alongMainAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    StoreAxisInput(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::PlaceChildrenAlongAxis(int32_t axis, bool isVertical)
{
    // The group's size and alignment are read once for all its children; the padding is the one
    // the axis's compute pass read.
    const AxisFrame frame =
        FrameWith(axis, AxisPadding{m_PassPaddingTotal.Vector2GetItem(axis), m_PassPaddingLead.Vector2GetItem(axis)});
    const float size = frame.size;
    const float padding = frame.padding;
    const bool alongMainAxis = (axis == 1) == isVertical;
    const int32_t count = m_RectChildren->Count();
    // One scratch list serves every child's size query.
    PooledList<Ref<Component>> scratch;
    if (!alongMainAxis)
    {
        const float inner = size - padding;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = (*m_RectChildren)[i];
            const ChildSizes sizes = SizesOf(child, axis, *scratch);
            // With size 200, padding 20, minimum 50 and preferred 100, a rigid child gets 100 and
            // a flexible one the full inner 180. A minimum of 190 wins over both.
            const float extent = ClampLowFirst(inner, sizes.min, sizes.flexible > 0.0f ? size : sizes.preferred);
            PlaceChild(child, axis, StartOffsetIn(frame, extent), extent);
        }
        return;
    }

    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    float position = frame.lead;
    // The row is aligned only when nothing can stretch.
    if (totalFlexible == 0.0f && size > totalPreferred)
        position = StartOffsetIn(frame, totalPreferred - padding);
    float towardsPreferred = 0.0f;
    // Equal totals would divide by zero. With minimum 100, preferred 200 and size 150 the share is
    // 0.5, so a child ranging from 40 to 80 gets 60.
    if (totalMin != totalPreferred)
        towardsPreferred = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    float perFlexible = 0.0f;
    // With size 300, preferred 200 and weights 1 and 3, each unit is worth 25, so the children
    // gain 25 and 75.
    if (size > totalPreferred && totalFlexible > 0.0f)
        perFlexible = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = (*m_RectChildren)[i];
        const ChildSizes sizes = SizesOf(child, axis, *scratch);
        const float extent =
            sizes.min + (sizes.preferred - sizes.min) * towardsPreferred + sizes.flexible * perFlexible;
        PlaceChild(child, axis, position, extent);
        position += extent + m_Spacing;
    }
}

} // namespace MirelEngine::UI
