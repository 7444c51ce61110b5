/*
 * Saves the player's back end preference from the toggle and turns it into a provider. A change
 * runs from OnToggleChanged through the recording object to ProviderChooser, which gets no
 * argument and reads the stored option instead. The toggle itself is filled in only after the
 * injection step.
 */
#include "Game/Replay/Video/PreferenceToggle.h"

#include "Game/Replay/Video/RecordingWrapper.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> PreferenceToggleSetUp(Ref<PreferenceToggle> component)
{
    Ref<Tarnwell::InjectableBehaviour> self(component.Get());
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        component->ToggleSettingBehaviour::DeclareDependencies(),
        Tarnwell::InjectableBehaviour::Inject<RecordingWrapper>(self, component->providerSwitch)));
    // Runs when the routine resumes after the combined step; before that the toggle and settings
    // may still be null, and ShowPreference would raise NullReferenceException.
    component->ShowPreference();
}

template <class T>
Ref<T> ProviderOf(ME::Component* owner)
{
    return SR::RefCast<T>(owner->GetComponent(SR::TypeOf<T>()));
}

// The alive test comes first, so a missing or destroyed provider answers false without IsAvailable
// being called on it.
bool CanRun(const Ref<RecordingProvider>& provider)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(provider.Get())) && provider->IsAvailable();
}

void Log(const char* line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}
} // namespace

Ref<Tarnwell::DependencySet> PreferenceToggle::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&PreferenceToggleSetUp>(Ref<PreferenceToggle>(this)).GetObject());
}

void PreferenceToggle::ShowPreference()
{
    if (toggle.IsNull() || settings.IsNull())
        SR::ThrowNullReference();
    toggle->set_isOn(settings->get_OptionEnabled());
}

void PreferenceToggle::OnToggleChanged()
{
    // Checked together before the save, so a missing reference raises with nothing stored and no
    // provider switched.
    if (toggle.IsNull() || settings.IsNull() || settings->option.IsNull() || providerSwitch.IsNull())
        SR::ThrowNullReference();
    settings->option->Set(toggle->get_isOn());
    providerSwitch->ChooseProvider();
}

Ref<RecordingProvider> ProviderChooser::ChooseProvider()
{
    if (!chooseAlternatives)
    {
        Log(kDefaultChosen);
        return Ref<RecordingProvider>(ProviderOf<DefaultRecordingProvider>(this).Get());
    }
    Ref<RecordingProvider> first(ProviderOf<FirstAlternativeProvider>(this).Get());
    Ref<RecordingProvider> second(ProviderOf<SecondAlternativeProvider>(this).Get());
    // Both are asked, whatever the first answers.
    const bool firstRuns = CanRun(first);
    const bool secondRuns = CanRun(second);
    // With both able to run, option on gives the second and option off the first; null settings
    // count as off.
    if (firstRuns && secondRuns && !settings.IsNull() && settings->get_OptionEnabled())
    {
        Log(kSecondChosen);
        return second;
    }
    Log(kFirstChosen);
    return first;
}

} // namespace Game
