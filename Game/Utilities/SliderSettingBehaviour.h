#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/UI/Controls/Slider.h"

// The base of option controls that stand for one UI slider on their own game object: after
// injection the slider is found there and kept, and its value is read and written through the
// slider's value property (a write reports the change to the slider's listeners). Subclasses bind
// the slider to a stored number (a volume); Adjust is the action of plus and minus buttons beside
// it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SliderSettingBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SliderSettingBehaviour, Tarnwell::InjectableBehaviour, "Game", "SliderSettingBehaviour")
    SliderSettingBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<MirelEngine::UI::Slider>, slider, Mirel::ScriptRuntime::kFieldPrivate);

    // Null until injected, and on an object without a slider.
    Ref<MirelEngine::UI::Slider> get_Slider() { return slider; }
    // 0 without a slider; a write without one is dropped.
    float get_Value();
    void set_Value(float value);
    MIREL_METHOD(get_Slider)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)

    // Moves the value by delta when the slider is interactable; the slider clamps, rounds and
    // notifies. Before injection or without a slider: NullReferenceException, nothing changed.
    void Adjust(float delta);
    MIREL_METHOD(Adjust)

    // Keeps the slider of this game object; subclasses call it once their own injection is done.
    void FindSlider();
    MIREL_METHOD(FindSlider)

    // No dependencies of its own; the slider is found once injected.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
