#pragma once

#include "ScriptAPI/Core/RectDrivingTracker.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <cstdint>

// The layout menu's ratio fitter: keeps its element at a width-to-height ratio, by deriving one
// side from the other or by fitting into or covering its parent. It works outside the layout
// passes: it applies at once on enable, on a change and whenever its own dimensions change (its
// own changes included; applying again computes the same values). It is a layout driver only so
// that the layout treats its object as driven. The ratio is kept above 0: the setter stores at
// least 0.001, and a stored ratio of 0 or below (old or hand-made data) counts as 1, with one
// warning per fitter. Main thread only.
namespace MirelEngine::UI
{

enum class AspectMode : int32_t
{
    None = 0,
    WidthControlsHeight = 1,
    HeightControlsWidth = 2,
    FitInParent = 3,
    CoverParent = 4,
};
MIREL_ENUM(AspectMode, "MirelEngine.UI", "AspectMode")
MIREL_ENUM_VALUES(AspectMode, {"None", AspectMode::None}, {"WidthControlsHeight", AspectMode::WidthControlsHeight},
                  {"HeightControlsWidth", AspectMode::HeightControlsWidth}, {"FitInParent", AspectMode::FitInParent},
                  {"CoverParent", AspectMode::CoverParent})

class AspectRatioFitter : public UIBehaviour, public ISelfLayoutDriver
{
    MIREL_CLASS(AspectRatioFitter, UIBehaviour, "MirelEngine.UI", "AspectRatioFitter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Aspect Ratio Fitter", 142>)
    MIREL_IMPLEMENTS(ISelfLayoutDriver)

    static constexpr float kSmallestRatio = 0.001f;
    // Driven-property masks: the height, the width, and anchors, anchored position and size.
    static constexpr int32_t kDrivenHeight = 0x2000;
    static constexpr int32_t kDrivenWidth = 0x1000;
    static constexpr int32_t kDrivenPlacement = 0x3F06;

    MIREL_FIELD_F(AspectMode, m_AspectMode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = AspectMode::None;
    MIREL_FIELD_F(float, m_AspectRatio, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    MIREL_FIELD_F(Ref<RectTransform>, m_Rect, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RectDrivingTracker, m_Tracker, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_WarnedOfRatio, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Values outside 1..4 act as None.
    AspectMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    // Width divided by height.
    float get_aspectRatio() { return m_AspectRatio; }
    // Stores at least 0.001 (a value that is not a number too).
    void set_aspectRatio(float value);
    MIREL_METHOD(get_aspectMode)
    MIREL_METHOD(set_aspectMode)
    MIREL_METHOD(get_aspectRatio)
    MIREL_METHOD(set_aspectRatio)

    // Nothing: the ratio is applied outside the layout passes.
    void ApplyLayoutHorizontal() override {}
    void ApplyLayoutVertical() override {}
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { ApplyAspect(); }

    // Applies the ratio now while active.
    void SetDirty();
    MIREL_METHOD(SetDirty)

private:
    Ref<RectTransform> RectTransformOf();
    void ApplyAspect();
    // The ratio the rules divide by: a stored ratio of 0 or below counts as 1.
    float UsableRatio();
    // The parent's rectangle size, or (0, 0) without a live rect-transform parent.
    Vector2 ParentSize();
    // The size delta that gives the rectangle the size on the axis under its current anchors.
    float SizeDeltaFor(float size, int32_t axis);
};

} // namespace MirelEngine::UI
