/*
 * Ties the ad system to two buttons, a keyed state store and a text. Both buttons end in the same
 * static scheduler call. The state setter re-evaluates its conditions whenever its dependencies
 * change, and the text is built from the receiver's current count on each call.
 */
#include "Game/Online/Ads/AdResultHooks.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/ViewProviders.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

void AdButtonForwarder::Forward()
{
    AdScheduler::CallPrimaryProvider();
}

void AdOfferButtonForwarder::Forward()
{
    AdScheduler::CallPrimaryProvider();
}

Ref<DependencySet> KeyedStateSetter::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    Ref<DependencySet> set = Combine2(Empty(), Inject<Tarnwell::KeyedValues>(self, store));
    return Combine2(set, InjectWithFallback<LevelFlagProvider>(self, source, nullptr, false));
}

void KeyedStateSetter::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Both objects are read below, so a dead or unready one ends this pass; the next dependency
    // change tries again.
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(source.Get())) ||
        !IsDependencyReady(Ref<InjectableBehaviour>(store.Get())) ||
        !IsDependencyReady(Ref<InjectableBehaviour>(source.Get())))
        return;
    // Either end state passes: "Skipped" fails the first test but not the second, while any other
    // state fails both and returns.
    if (!store->Matches(Text(kStateKey), Text(kFinished)) && !store->Matches(Text(kStateKey), Text(kSkipped)))
        return;
    if (!store->Matches(Text(kOfferKey), Text("")))
        return;
    if (source->get_Flag())
        store->SetValue(Text(kOfferKey), Text(kOfferReady));
}

Ref<System::String> IntFieldText::CountText(Ref<Tarnwell::AdResultReceiver> receiver, Ref<System::String>& text)
{
    // No receiver gives "0", so the display is not left blank.
    const int32_t count = receiver.IsNull() ? 0 : receiver->get_PendingCount();
    text = Ref<System::String>(System::String::New(std::to_string(count).c_str()));
    return text;
}

} // namespace Game::Online
