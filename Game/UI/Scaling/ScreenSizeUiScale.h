#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The user interface's scale factor by the display's physical width: one factor for a small, a
// medium and a large display, measured once when the component starts (a later change of
// resolution counts only at the next start). The canvas scaler and local-scale setters read Scale.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ScreenSizeUiScale : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ScreenSizeUiScale, Tarnwell::InjectableBehaviour, "Game", "ScreenSizeUiScale")

    // A dpi outside these bounds is not trusted to measure the display by.
    static constexpr float kLowestUsableDpi = 25.0f;
    static constexpr float kHighestUsableDpi = 1000.0f;
    static constexpr const char* kWidthLabel = "Screen width in centimetres: ";

    // Widths in centimetres; both bounds are inclusive.
    MIREL_FIELD(float, SmallScreenMaxWidth) = 15.0f;
    MIREL_FIELD(float, MediumScreenMaxWidth) = 25.0f;
    MIREL_FIELD(float, SmallScreenScale) = 1.0f;
    MIREL_FIELD(float, MediumScreenScale) = 1.3f;
    MIREL_FIELD(float, LargeScreenScale) = 1.6f;
    // Off: the factor stays at DefaultScale.
    MIREL_FIELD(bool, ScaleByScreenSize) = false;
    MIREL_FIELD(float, DefaultScale) = 1.0f;
    MIREL_FIELD(float, Scale) = 0.0f;

    float get_Scale() const { return Scale; }
    void set_Scale(float value) { Scale = value; }
    MIREL_METHOD(get_Scale)
    MIREL_METHOD(set_Scale)

    // Engine-invoked: DefaultScale while ScaleByScreenSize is off. The start routine sets the same
    // value first in any case.
    void ApplyDefault();
    MIREL_METHOD(ApplyDefault)

    // The start routine: measures the display in its first step and yields nothing (its
    // enumerator cannot be reset).
    static Ref<System::Collections::IEnumerator> MeasureScreen(Ref<ScreenSizeUiScale> self);
    // The factor for a display of the given width in centimetres.
    float ScaleForWidth(float widthCm) const;
    MIREL_METHOD(ScaleForWidth)

    // Declares nothing; once injected, runs the start routine as an owned routine.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
