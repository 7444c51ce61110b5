/*
 * Applies the linear base to a column by passing true for the vertical flag on both axes, so
 * heights add up along axis 1 while widths on axis 0 follow the largest child.
 */
#pragma once

#include "ScriptAPI/UI/Layout/LinearLayoutGroup.h"

// MirelEngine.UI.VerticalLayoutGroup ("Layout/Vertical Layout Group"): its children in one column,
// top to bottom. Main thread only.
namespace MirelEngine::UI
{

class VerticalLayoutGroup : public LinearLayoutGroup
{
    MIREL_CLASS(VerticalLayoutGroup, LinearLayoutGroup, "MirelEngine.UI", "VerticalLayoutGroup")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Vertical Layout Group", 151>)

    void ComputeInputHorizontal() override
    {
        // The base step runs before the column's totals, and the vertical compute does not repeat
        // it.
        LayoutGroup::ComputeInputHorizontal();
        ComputeAlongAxis(0, true);
    }
    void ComputeInputVertical() override { ComputeAlongAxis(1, true); }
    void ApplyLayoutHorizontal() override { PlaceChildrenAlongAxis(0, true); }
    void ApplyLayoutVertical() override { PlaceChildrenAlongAxis(1, true); }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)
};

} // namespace MirelEngine::UI
