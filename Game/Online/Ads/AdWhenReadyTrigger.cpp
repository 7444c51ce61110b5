/*
 * Hands the framework one routine that injects the gate service and then tests the ads scheduler
 * every 0.1 seconds until a test ends it. The set built by DependencyStep is the routine's first
 * yielded element, so the gate service is asked for before TryShow first reads it. A true from
 * TryShow means the routine is finished, not that an ad was shown.
 */
#include "Game/Online/Ads/AdWhenReadyTrigger.h"

#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ShowWhenReady(Ref<AdWhenReadyTrigger> trigger)
{
    co_yield Ref<System::Object>(trigger->DependencyStep().GetObject());
    int32_t retries = 0;
    while (!trigger->TryShow())
    {
        co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(AdWhenReadyTrigger::kRetrySeconds));
        // The counter is compared before it is raised: the first failed test compares 0 and the
        // 101st compares 100, which gives up after its own wait.
        if (retries++ >= AdWhenReadyTrigger::kRetryLimit)
        {
            ME::Debug::DebugLogWarningMessage(
                Ref<System::Object>(System::String::New(AdWhenReadyTrigger::kGaveUpWarning)));
            co_return;
        }
    }
}
} // namespace

Ref<Tarnwell::DependencySet> AdWhenReadyTrigger::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ShowWhenReady>(Ref<AdWhenReadyTrigger>(this)).GetObject());
}

Ref<Tarnwell::DependencySet> AdWhenReadyTrigger::DependencyStep()
{
    return Combine2(Empty(), Inject<Tarnwell::GameStateFlags>(Ref<InjectableBehaviour>(this), gateService));
}

bool AdWhenReadyTrigger::TryShow()
{
    if (!AdScheduler::AdsEnabled())
        return false;
    if (requireGate)
    {
        // A missing gate service is the null reference the routine ends on, without an ad.
        if (gateService.IsNull())
            SR::ThrowNullReference();
        // A closed gate ends the routine for good. It is not tested again, so a gate that opens
        // later brings no ad.
        if (!gateService->gateOpen)
            return true;
    }
    const std::string message = std::string(kShowingPrefix) + std::to_string(adType);
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(message.c_str())));
    if (useSelectionPath)
        AdScheduler::ShowRemovalExemptAd(adType);
    else
        AdScheduler::ShowAd(adType);
    return true;
}

} // namespace Game::Online
