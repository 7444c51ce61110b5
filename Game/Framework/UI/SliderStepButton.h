#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "ScriptAPI/UI/Controls/Slider.h"

// A button that moves a slider by a fixed step on each click (a negative step moves it back). The
// slider takes the new value as any set value, so it clamps it to its range and rounds it when it
// holds whole numbers. Clicking without a slider raises NullReferenceException. Main thread only.
namespace Tarnwell
{

class SliderStepButton : public CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SliderStepButton, CachedComponentBehaviour, "Tarnwell", "SliderStepButton")
    SliderStepButton() : CachedComponentBehaviour() {}

    MIREL_FIELD(float, step) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::UI::Slider>, slider);

    void OnClick() override { slider->set_value(slider->get_value() + step); }
    MIREL_METHOD(OnClick)
};

} // namespace Tarnwell
