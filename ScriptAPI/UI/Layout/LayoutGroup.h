#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/RectDrivingTracker.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <cstdint>

// MirelEngine.UI.LayoutGroup: the base of the groups that arrange their children. A group is both a
// layout input (it reports, priority 0, what its children need) and a child driver, so the layout
// rebuild calls it in its four passes: compute horizontal (which also collects the children that
// take part), apply horizontal, compute vertical, apply vertical. The child list and the totals of
// an axis hold from that axis's compute pass to the next. Children are placed from the group's top
// left corner, rightwards and downwards, inside the padding; the child alignment places content
// that does not fill the group. Any stored change, enabling and a change of children asks for a
// layout; own size changes do so only at a layout root (a nested group's size comes from its
// parent's layout, which runs it again anyway). Main thread only, inside the layout passes.
namespace MirelEngine::UI
{

class LayoutGroup : public UIBehaviour, public ILayoutInput, public IChildLayoutDriver
{
    MIREL_CLASS(LayoutGroup, UIBehaviour, "MirelEngine.UI", "LayoutGroup")
    MIREL_IMPLEMENTS(ILayoutInput)
    MIREL_IMPLEMENTS(IChildLayoutDriver)
    using RectList = System::Collections::Generic::List<Ref<RectTransform>>;

    // The driven-property mask of a placed child: anchors, anchored position and size.
    static constexpr int32_t kDrivenPlacement = 0x3F06;

    MIREL_FIELD_F(Ref<RectOffset>, m_Padding, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) =
        Mirel::ScriptRuntime::New<RectOffset>();
    MIREL_FIELD_F(TextAnchor, m_ChildAlignment, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_Alignment">) = TextAnchor::UpperLeft;
    MIREL_FIELD_F(Ref<RectTransform>, m_Rect, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RectDrivingTracker, m_Tracker, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_FIELD_F(Vector2, m_TotalMinSize, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_TotalPreferredSize, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_TotalFlexibleSize, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Ref<RectList>, m_RectChildren, Mirel::ScriptRuntime::kFieldFamily) = RectList::New();

    Ref<RectOffset> get_padding() { return m_Padding; }
    void set_padding(Ref<RectOffset> value);
    TextAnchor get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }
    // The group's own rect transform, fetched on first use.
    Ref<RectTransform> get_rectTransform();
    Ref<RectList> get_rectChildren() { return m_RectChildren; }
    MIREL_METHOD(get_padding)
    MIREL_METHOD(set_padding)
    MIREL_METHOD(get_childAlignment)
    MIREL_METHOD(set_childAlignment)
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(get_rectChildren)

    // Collects the children that take part; every group's override calls it first.
    void ComputeInputHorizontal() override;
    float get_minWidth() override { return m_TotalMinSize.x; }
    float get_preferredWidth() override { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() override { return m_TotalFlexibleSize.x; }
    float get_minHeight() override { return m_TotalMinSize.y; }
    float get_preferredHeight() override { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() override { return m_TotalFlexibleSize.y; }
    int32_t get_layoutPriority() override { return 0; }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(get_minWidth)
    MIREL_METHOD(get_preferredWidth)
    MIREL_METHOD(get_flexibleWidth)
    MIREL_METHOD(get_minHeight)
    MIREL_METHOD(get_preferredHeight)
    MIREL_METHOD(get_flexibleHeight)
    MIREL_METHOD(get_layoutPriority)

protected:
    float GetTotalMinSize(int32_t axis) { return m_TotalMinSize.Vector2GetItem(axis); }
    float GetTotalPreferredSize(int32_t axis) { return m_TotalPreferredSize.Vector2GetItem(axis); }
    float GetTotalFlexibleSize(int32_t axis) { return m_TotalFlexibleSize.Vector2GetItem(axis); }
    void StoreAxisInput(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    // Where content of the required size (padding excluded) starts on the axis: the leading padding
    // plus the alignment's share of the surplus, which is negative when the content overflows.
    float StartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    // Drives the child's anchors, position and size and sets it size wide, position inside the
    // group's left (axis 0) or top (axis 1) edge. Nothing for a null child.
    void PlaceChild(Ref<RectTransform> child, int32_t axis, float position, float size);
    // No parent, or a parent without any child driver, enabled or not.
    bool get_isLayoutRoot();
    // The group's own size on the axis.
    float OwnSize(int32_t axis);
    // What StartOffset reads of the group for one axis, read once by the loops that place every
    // child: the own size, the padding sum, the leading padding and the alignment's share.
    struct AxisFrame
    {
        float size, padding, lead, factor;
    };
    AxisFrame GetAxisFrame(int32_t axis);
    // The padding's sum and leading part on the axis, read through one call to the offset.
    struct AxisPadding
    {
        float total, lead;
    };
    AxisPadding ReadPadding(int32_t axis);
    AxisFrame FrameWith(int32_t axis, AxisPadding padding);
    static float StartOffsetIn(const AxisFrame& frame, float requiredSpaceWithoutPadding)
    {
        const float surplus = frame.size - (requiredSpaceWithoutPadding + frame.padding);
        return frame.lead + surplus * frame.factor;
    }
    MIREL_METHOD(GetTotalMinSize)
    MIREL_METHOD(GetTotalPreferredSize)
    MIREL_METHOD(GetTotalFlexibleSize)
    MIREL_METHOD(StoreAxisInput)
    MIREL_METHOD(StartOffset)
    MIREL_METHOD(PlaceChild)
    MIREL_METHOD(get_isLayoutRoot)

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override;
    virtual void OnTransformChildrenChanged() { SetDirty(); }

    // Asks for a layout of the group while it is active.
    void SetDirty();
    MIREL_METHOD(SetDirty)

    template <class T>
    void SetProperty(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
};

} // namespace MirelEngine::UI
