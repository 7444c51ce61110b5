/*
 * Ties a behaviour to the UI slider on its own game object. The dependency routine yields an empty
 * set first and looks the slider up when it is resumed, and the value accessors then go through
 * that kept reference.
 */
#include "Game/Utilities/SliderBinding.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> SliderBindingSetUp(Ref<SliderBinding> binding)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    binding->FindSlider();
}
} // namespace

Ref<Tarnwell::DependencySet> SliderBinding::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SliderBindingSetUp>(Ref<SliderBinding>(this)).GetObject());
}

void SliderBinding::FindSlider()
{
    slider = SR::RefCast<ME::UI::Slider>(GetComponent(SR::TypeOf<ME::UI::Slider>()));
}

float SliderBinding::get_Value()
{
    // The test also covers a slider destroyed after it was found, when the kept reference is not
    // null.
    return ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())) ? slider->get_value() : 0.0f;
}

void SliderBinding::set_Value(float value)
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())))
        slider->set_value(value);
}

} // namespace Game
