/*
 * Turns injected dependencies, clicks and service events into calls on the online service's static
 * operations. Each component names what it needs in DeclareDependencies, passing its own fields to
 * Inject, and the later methods read those fields. The automatic sign-in acts at two moments: a
 * step of its set-up signs in once the flags have been yielded, and a handler attached while the
 * component is enabled decides again on a signed-in event. That decision shares one saved integer
 * with later runs through PlayerPrefs.
 */
#include "Game/Levels/Startup/LeaderboardComponents.h"

#include "Game/Online/GameServices/LeaderboardScore.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Progress/LevelRegistry.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Online::Ludovane;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The sign-in runs when the consumer resumes the routine after taking the dependency set, not when
// the routine is created.
Ref<System::Collections::IEnumerator> DeclareSignInSteps(Ref<AutoSignIn>, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    Ludovane::SignIn();
    co_yield Ref<System::Object>(Tarnwell::InjectableBehaviour::Empty().GetObject());
}
} // namespace

Ref<Tarnwell::DependencySet> BestScoreTotalReporter::DeclareDependencies()
{
    return Combine1(Inject<LevelRegistry>(Ref<InjectableBehaviour>(this), levelRegistry));
}

void BestScoreTotalReporter::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!DidChange(levelRegistry))
        return;
    // The total is widened to 64 bits before encoding, and the service receives the encoded form,
    // not the plain total.
    Ludovane::ReportScore(Text(kLeaderboardId), Online::LeaderboardScore::EncodeScore(
                                                    static_cast<int64_t>(levelRegistry->get_TotalBestScore())));
}

Ref<Tarnwell::DependencySet> GameServicesStarter::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<Tarnwell::GameStateFlags>(Ref<InjectableBehaviour>(this), gameStateFlags));
}

void GameServicesStarter::StartServices()
{
    // The flags are tested but not read. A click before injection, or after the flags object was
    // destroyed, raises the exception instead of signing in.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(gameStateFlags.Get())))
        SR::ThrowNullReference();
    Ludovane::SignIn();
}

AutoSignIn::AutoSignIn() : InjectableBehaviour()
{
    Ref<AutoSignIn> self(this);
    // Both handlers are created once and kept in fields, so that OnDisableEx removes the same
    // objects that OnEnableEx added.
    onSignedInDecision = Ludovane::ServiceHandler::Bind<&AutoSignIn::SignInByLaunchState>(self);
    onSignedOut = Ludovane::ServiceHandler::Bind<&AutoSignIn::OnSignedOut>(self);
}

Ref<Tarnwell::DependencySet> AutoSignIn::DeclareDependencies()
{
    Ref<AutoSignIn> self(this);
    Ref<Tarnwell::DependencySet> set = Combine1(Inject<Tarnwell::GameStateFlags>(self, gameStateFlags));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareSignInSteps>(self, set).GetObject());
}

void AutoSignIn::OnEnableEx()
{
    // With no live service at this moment nothing is attached; the next enable tries again.
    if (Ref<Ludovane> service = Ludovane::get_InstanceIfExists();
        ME::EngineObjectIsAlive(Ref<ME::Object>(service.Get())))
    {
        service->add_OnSignedIn(onSignedInDecision);
        service->add_OnSignedOut(onSignedOut);
    }
}

void AutoSignIn::OnDisableEx()
{
    if (Ref<Ludovane> service = Ludovane::get_InstanceIfExists();
        ME::EngineObjectIsAlive(Ref<ME::Object>(service.Get())))
    {
        service->remove_OnSignedIn(onSignedInDecision);
        service->remove_OnSignedOut(onSignedOut);
    }
}

// With nothing saved and forceSignIn set, the first signed-in event reads 0, passes both early
// tests, stores 2 and signs in. The next event reads 2 and returns at the first test.
void AutoSignIn::SignInByLaunchState()
{
    const int32_t state = ME::PlayerPrefs::GetInt(Text(kLaunchStateKey));
    ME::Debug::DebugLogMessage(
        Ref<System::Object>(System::String::Concat(Text(kLaunchStateLog), SR::Box(state)->ToString())));
    if (state >= kNoSignInAtLaunch)
        return;
    if (state == kSignInAtLaunch)
    {
        Ludovane::SignIn();
        return;
    }
    // Liveness is tested before launchState is read. Missing flags count as not asking, so
    // forceSignIn alone can still decide.
    const bool launchAsks = ME::EngineObjectIsAlive(Ref<ME::Object>(gameStateFlags.Get())) &&
                            gameStateFlags->launchState == kSignInAtLaunch;
    if (!launchAsks && !forceSignIn)
        return;
    // The value is stored before the call, so a signed-in event raised by this sign-in already
    // reads 2 and does not sign in again.
    ME::PlayerPrefs::SetInt(Text(kLaunchStateKey), kNoSignInAtLaunch);
    Ludovane::SignIn();
}

} // namespace Game
