/*
 * Mirrors one stored boolean in isOn: Init reads it when the dependencies are declared, and Set
 * changes both and then calls Notify. Loading the stored value announces nothing, so a listener
 * that needs the starting state reads IsOn.
 */
#include "Game/Persistence/PrefsSwitch.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

void PrefsSwitch::Init()
{
    pref = SR::New<PrefsBool>(System::String::New(kPrefKey), false);
    isOn = pref->Get();
}

void PrefsSwitch::Set(bool value)
{
    // Also ends the recursion when a changed handler sets the same value again.
    if (value == isOn)
        return;
    // A switch set before its dependencies were declared has no preference yet.
    if (pref.IsNull())
        pref = SR::New<PrefsBool>(System::String::New(kPrefKey), false);
    isOn = value;
    pref->Set(value);
    Notify();
}

void PrefsSwitch::Notify()
{
    Tarnwell::LogCallbackHook::Log(System::String::New((std::string(kLogText) + (isOn ? "True" : "False")).c_str()));
    // The delegate is null while no handler has been added.
    if (!changed.IsNull())
        changed->Invoke(isOn);
}

void PrefsSwitch::add_changed(Ref<ChangedHandler> handler)
{
    changed = ChangedHandler::Combine(changed.Get(), handler.Get());
}

void PrefsSwitch::remove_changed(Ref<ChangedHandler> handler)
{
    changed = ChangedHandler::Remove(changed.Get(), handler.Get());
}

Ref<Tarnwell::DependencySet> PrefsSwitch::DeclareDependencies()
{
    Init();
    return Empty();
}

} // namespace Game::Persistence
