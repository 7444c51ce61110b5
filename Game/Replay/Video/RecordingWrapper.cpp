/*
 * Stores the chooser's answer before notifying, so dependants that call get_Provider during the
 * notice get the new provider, or null if none was found.
 */
#include "Game/Replay/Video/RecordingWrapper.h"

#include "Game/Replay/Video/PreferenceToggle.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void RecordingWrapper::ChooseProvider()
{
    Ref<ProviderChooser> chooser = SR::RefCast<ProviderChooser>(GetComponent(SR::TypeOf<ProviderChooser>()));
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(chooser.Get())))
        SR::ThrowNullReference();
    provider = chooser->ChooseProvider();
    NotifyChanged();
}

} // namespace Game
