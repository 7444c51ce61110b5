#pragma once

#include "ScriptAPI/UI/Layout/LayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutQuery.h"

// MirelEngine.UI.LinearLayoutGroup: the shared base of the row and the column, whose two
// operations take the axis and whether the group is vertical. Children follow each other on the
// main axis with the spacing between them and are each sized on the cross axis; every child's
// size and position is set on both axes. Between the minimum and the preferred total each child
// grows by its own preferred-minus-minimum range; beyond the preferred total the rest goes by
// flexible weights; below the minimum total children keep their minimum and overflow. Main thread
// only.
namespace MirelEngine::UI
{

class LinearLayoutGroup : public LayoutGroup
{
    MIREL_CLASS(LinearLayoutGroup, LayoutGroup, "MirelEngine.UI", "LinearLayoutGroup")

    MIREL_FIELD_F(float, m_Spacing, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(bool, m_ChildForceExpandWidth, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(bool, m_ChildForceExpandHeight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    // The padding each axis's compute pass read, which its placing pass uses: the sums (x, y) and
    // the leading parts (left, top).
    MIREL_FIELD_F(Vector2, m_PassPaddingTotal, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_PassPaddingLead, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    // Each child's flexible size on the axis counts as at least 1.
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }
    MIREL_METHOD(get_spacing)
    MIREL_METHOD(set_spacing)
    MIREL_METHOD(get_childForceExpandWidth)
    MIREL_METHOD(set_childForceExpandWidth)
    MIREL_METHOD(get_childForceExpandHeight)
    MIREL_METHOD(set_childForceExpandHeight)

protected:
    // The group's totals on the axis from its children's sizes.
    void ComputeAlongAxis(int32_t axis, bool isVertical);
    // Sizes and places every collected child on the axis.
    void PlaceChildrenAlongAxis(int32_t axis, bool isVertical);
    MIREL_METHOD(ComputeAlongAxis)
    MIREL_METHOD(PlaceChildrenAlongAxis)

private:
    struct ChildSizes
    {
        float min, preferred, flexible;
    };
    ChildSizes SizesOf(const Ref<RectTransform>& child, int32_t axis, LayoutQuery::ComponentList& scratch);
};

} // namespace MirelEngine::UI
