/*
 * Finds the options holder and the UI toggle for an option control, as a routine wrapped in an
 * enumerable that the injection framework steps through. The first step yields the injection; what
 * follows the yield runs when the routine is resumed.
 */
#include "Game/Persistence/ToggleSettingBehaviour.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ToggleSettingSetUp(Ref<ToggleSettingBehaviour> behaviour)
{
    Ref<Tarnwell::InjectableBehaviour> self(behaviour.Get());
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        Tarnwell::InjectableBehaviour::Empty(),
        Tarnwell::InjectableBehaviour::Inject<Persistence::GameOptions>(self, behaviour->settings)));
    // A missing component leaves the field null here, so subclasses must test it before use.
    behaviour->toggle = SR::RefCast<ME::UI::Toggle>(behaviour->GetComponent(SR::TypeOf<ME::UI::Toggle>()));
}
} // namespace

Ref<Tarnwell::DependencySet> ToggleSettingBehaviour::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ToggleSettingSetUp>(Ref<ToggleSettingBehaviour>(this)).GetObject());
}

} // namespace Game
