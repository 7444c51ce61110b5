/*
 * Binds a UI toggle to the option held by GameOptions. DeclareDependencies returns a routine that
 * waits for the view's start and the injection, then calls ShowPreference; from then on the
 * toggle's event drives OnToggleChanged until OnDestroyEx detaches it.
 */
#include "Game/Persistence/PrefsToggle.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Persistence/GameOptions.h"

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> PrefsToggleSetUp(Ref<PrefsToggle> component)
{
    Ref<Tarnwell::InjectableBehaviour> self(component.Get());
    // ShowPreference must wait for this step, because settings is filled by the injection and a
    // null one raises there.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        component->Tarnwell::UIView::DeclareDependencies(),
        Tarnwell::InjectableBehaviour::Inject<GameOptions>(self, component->settings)));
    component->ShowPreference();
}
} // namespace

Ref<Tarnwell::DependencySet> PrefsToggle::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&PrefsToggleSetUp>(Ref<PrefsToggle>(this)).GetObject());
}

void PrefsToggle::ShowPreference()
{
    if (toggle.IsNull())
        toggle = GetComponent<ME::UI::Toggle>();
    // Checked before the listener is added, so a failed setup leaves no listener on the toggle.
    if (toggle.IsNull() || settings.IsNull() || settings->option.IsNull())
        SR::ThrowNullReference();
    toggle->onValueChanged->AddRuntimeListener(ChangeListener());
    toggle->SetIsOn(settings->option->Get(), true);
}

void PrefsToggle::OnToggleChanged(bool isOn)
{
    if (settings.IsNull() || settings->option.IsNull())
        SR::ThrowNullReference();
    settings->option->Set(isOn);
}

void PrefsToggle::OnDestroyEx()
{
    // The toggle may be null if ShowPreference never ran, or may have been destroyed before this
    // component.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(toggle.Get())))
        toggle->onValueChanged->RemoveRuntimeListener(ChangeListener());
    GameView::OnDestroyEx();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<ME::EventActionT<bool>> PrefsToggle::ChangeListener()
{
    return ME::EventActionT<bool>::Bind<&PrefsToggle::OnToggleChanged>(Ref<PrefsToggle>(this));
}

} // namespace Game::Persistence
