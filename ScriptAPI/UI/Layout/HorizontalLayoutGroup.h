/*
 * Lays its children out along axis 0: each of the four layout passes forwards to a shared
 * LinearLayoutGroup routine with that pass's axis and the same false flag.
 */
#pragma once

#include "ScriptAPI/UI/Layout/LinearLayoutGroup.h"

// MirelEngine.UI.HorizontalLayoutGroup ("Layout/Horizontal Layout Group"): its children in one row,
// left to right. Main thread only.
namespace MirelEngine::UI
{

class HorizontalLayoutGroup : public LinearLayoutGroup
{
    MIREL_CLASS(HorizontalLayoutGroup, LinearLayoutGroup, "MirelEngine.UI", "HorizontalLayoutGroup")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Horizontal Layout Group", 150>)

    void ComputeInputHorizontal() override
    {
        // Refills m_RectChildren and clears the tracker, so it comes before the axis computation;
        // the vertical compute pass does not collect the children again.
        LayoutGroup::ComputeInputHorizontal();
        ComputeAlongAxis(0, false);
    }
    void ComputeInputVertical() override { ComputeAlongAxis(1, false); }
    void ApplyLayoutHorizontal() override { PlaceChildrenAlongAxis(0, false); }
    void ApplyLayoutVertical() override { PlaceChildrenAlongAxis(1, false); }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)
};

} // namespace MirelEngine::UI
