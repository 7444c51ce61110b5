#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"

// Setters that follow the user interface's scale factor: a canvas scaler's reference height of
// 1080 times the factor, and a local scale of (factor, factor, 1). Both apply inside their
// injection and again on every enable when their flag is set. A scale source that has been
// destroyed since is no longer read: the setter leaves its target and warns once. Main thread only.
namespace Tarnwell
{

class UiScaleSetterBase : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UiScaleSetterBase, InjectableBehaviour, "Tarnwell", "UiScaleSetterBase")
    UiScaleSetterBase() : InjectableBehaviour() {}

    static constexpr const char* kSourceGone = "The UI scale source of a setter is gone; the setter stays as it is: ";

    MIREL_FIELD(Ref<Game::ScreenSizeUiScale>, uiScaleSource);
    MIREL_FIELD_F(bool, reportedGone, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Injects the source, then applies.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Applies unless the source was destroyed after it was found; a source that was never found
    // raises NullReferenceException.
    void ApplyFromSource();
    MIREL_METHOD(ApplyFromSource)

protected:
    virtual void ApplyScale(float scale) = 0;
};

class SetCanvasReferenceHeight final : public UiScaleSetterBase
{
    MIREL_CLASS(SetCanvasReferenceHeight, UiScaleSetterBase, "Tarnwell", "SetCanvasReferenceHeight")
    static constexpr float kReferenceHeight = 1080.0f;

    MIREL_FIELD(bool, reapplyOnEnable) = false;

    void OnEnableEx() override;
    MIREL_METHOD(OnEnableEx)

protected:
    // A missing canvas scaler raises NullReferenceException.
    void ApplyScale(float scale) override;
};

class SetUiScale final : public UiScaleSetterBase
{
    MIREL_CLASS(SetUiScale, UiScaleSetterBase, "Tarnwell", "SetUiScale")

    MIREL_FIELD(bool, applyOnEnable) = false;

    void OnEnableEx() override;
    MIREL_METHOD(OnEnableEx)

protected:
    void ApplyScale(float scale) override;
};

} // namespace Tarnwell
