#include "Game/UI/ProgressMarker.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Vector3.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void SliderFloatValue::set_Value(float value)
{
    settingValue = true;
    try
    {
        slider->set_value(value);
    }
    catch (...)
    {
        settingValue = false;
        throw;
    }
    settingValue = false;
}

void SliderFloatValue::OnSliderChanged(float /*value*/)
{
    if (Changed.HasSubscribers() && !settingValue)
        Changed.Raise(slider->get_value());
}

float ProgressMarker::FractionAt(float t) const
{
    // Written so that a duration that is not a number counts as not positive too.
    if (!(duration > 0.0f))
        return 0.0f;
    return ME::MathfClamp01(t / duration);
}

void ProgressMarker::Place(float t)
{
    marker->set_position(ME::Vector3Lerp(from->get_position(), to->get_position(), FractionAt(t)));
}

void ProgressMarker::OnProgressChanged(float value)
{
    StopAllCoroutines();
    elapsed = ME::MathfClamp01(value) * duration;
    Place(elapsed);
}

Ref<System::Collections::IEnumerator> ProgressMarker::PlayRoutine(Ref<ProgressMarker> self)
{
    // The step is added after the wait, so the last place and progress are those of the last step
    // below the duration: the marker never gets a final placement at the end.
    while (self->elapsed < self->duration)
    {
        self->Place(self->elapsed);
        self->progress->set_Value(self->FractionAt(self->elapsed));
        co_yield SR::New<ME::WaitForFixedUpdate>();
        self->elapsed += ME::Time::get_fixedDeltaTime();
    }
}

void ProgressMarker::Play()
{
    StopAllCoroutines();
    StartOwnedRoutine(PlayRoutine(Ref<ProgressMarker>(this)));
}

namespace
{
Ref<System::Collections::IEnumerator> MarkerSetUp(Ref<ProgressMarker> marker)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        Tarnwell::InjectableBehaviour::Empty(),
        Tarnwell::InjectableBehaviour::Inject<FloatValue>(Ref<Tarnwell::InjectableBehaviour>(marker.Get()),
                                                          marker->progress)));
    if (marker->onProgressChanged.IsNull())
        marker->onProgressChanged = FloatChangedHandler::Bind<&ProgressMarker::OnProgressChanged>(marker);
    marker->progress->add_Changed(marker->onProgressChanged);
}
} // namespace

Ref<Tarnwell::DependencySet> ProgressMarker::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&MarkerSetUp>(Ref<ProgressMarker>(this)).GetObject());
}

} // namespace Game
