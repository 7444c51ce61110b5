/*
 * Finds a slider through a two-step dependency routine, an empty set and then the lookup, and lets
 * callers read, set or step its value. Reading and writing tolerate a missing slider, while Adjust
 * raises for one.
 */
#include "Game/Utilities/SliderSettingBehaviour.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> SliderSettingSetUp(Ref<SliderSettingBehaviour> binding)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    binding->FindSlider();
}
} // namespace

Ref<Tarnwell::DependencySet> SliderSettingBehaviour::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SliderSettingSetUp>(Ref<SliderSettingBehaviour>(this)).GetObject());
}

void SliderSettingBehaviour::FindSlider()
{
    slider = SR::RefCast<ME::UI::Slider>(GetComponent(SR::TypeOf<ME::UI::Slider>()));
}

void SliderSettingBehaviour::Adjust(float delta)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())))
        SR::ThrowNullReference();
    // A slider that is not interactable ignores the step, though set_Value still writes to it.
    // With a value of 0.5 and a delta of 0.1 the slider is handed 0.6.
    if (slider->IsInteractable())
        slider->set_value(slider->get_value() + delta);
}

float SliderSettingBehaviour::get_Value()
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())) ? slider->get_value() : 0.0f;
}

void SliderSettingBehaviour::set_Value(float value)
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())))
        slider->set_value(value);
}

} // namespace Game
