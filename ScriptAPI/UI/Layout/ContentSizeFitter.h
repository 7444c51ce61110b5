#pragma once

#include "ScriptAPI/Core/RectDrivingTracker.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <cstdint>

// MirelEngine.UI.ContentSizeFitter ("Layout/Content Size Fitter"): makes its element as large as
// its content asks for, per axis the minimum or the preferred size that the layout inputs of the
// same object report, keeping the anchors. It works inside the layout passes only: a change, an
// enable or an own size change asks for a layout of its object, which is queued because the
// object drives itself. The horizontal apply pass runs before the vertical compute pass, so a
// height that depends on the width (wrapped text) is computed for the width just set. Main thread
// only.
namespace MirelEngine::UI
{

enum class FitMode : int32_t
{
    Unconstrained = 0,
    MinSize = 1,
    PreferredSize = 2,
};
MIREL_ENUM(FitMode, "MirelEngine.UI", "FitMode")
MIREL_ENUM_VALUES(FitMode, {"Unconstrained", FitMode::Unconstrained}, {"MinSize", FitMode::MinSize},
                  {"PreferredSize", FitMode::PreferredSize})

class ContentSizeFitter : public UIBehaviour, public ISelfLayoutDriver
{
    MIREL_CLASS(ContentSizeFitter, UIBehaviour, "MirelEngine.UI", "ContentSizeFitter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Content Size Fitter", 141>)
    MIREL_IMPLEMENTS(ISelfLayoutDriver)

    // Driven-property masks: none, and the size on the horizontal or the vertical axis.
    static constexpr int32_t kDrivenNothing = 0;
    static constexpr int32_t kDrivenWidth = 0x1000;
    static constexpr int32_t kDrivenHeight = 0x2000;

    MIREL_FIELD_F(FitMode, m_HorizontalFit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) =
        FitMode::Unconstrained;
    MIREL_FIELD_F(FitMode, m_VerticalFit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = FitMode::Unconstrained;
    MIREL_FIELD_F(Ref<RectTransform>, m_Rect, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RectDrivingTracker, m_Tracker, Mirel::ScriptRuntime::kFieldPrivate);

    // Any value other than Unconstrained and MinSize acts as PreferredSize.
    FitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(FitMode value);
    MIREL_METHOD(get_horizontalFit)
    MIREL_METHOD(set_horizontalFit)
    MIREL_METHOD(get_verticalFit)
    MIREL_METHOD(set_verticalFit)

    // The horizontal pass clears the tracker; the vertical one adds to it.
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // Asks for a layout of its object while active.
    void SetDirty();
    MIREL_METHOD(SetDirty)

private:
    Ref<RectTransform> RectTransformOf();
    void FitAlongAxis(int32_t axis);
};

} // namespace MirelEngine::UI
