/*
 * Keeps the static reward path and answers the static requests made to the scheduler component. A
 * reported reward is raised on RewardReported, where the scheduler's own handler stores it, notes
 * the time and raises RewardReceived. The reward entry points first call EnsureRewardState, which
 * sets up the list and that handler together. The readiness and show entry points look up an
 * existing instance and do nothing, or answer false, without one.
 */
#include "Game/Online/AdScheduler.h"

#include "ScriptAPI/Core/Component.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;

// A non-null list also marks the handler as bound, so a reward is not stored twice. Subscribing
// goes through here first, which puts the scheduler's handler ahead of outside ones.
void AdScheduler::EnsureRewardState()
{
    if (!rewards.IsNull())
        return;
    rewards = RewardList::New();
    RewardReported += RewardHandler::Bind<&AdScheduler::OnRewardReported>();
}

void AdScheduler::OnRewardReported(Ref<AdReward> reward)
{
    // Stored before RewardReceived is raised, so a receiver can already call ForgetReward from its
    // handler.
    rewards->Add(reward);
    lastRewardTime = System::DateTime::get_UtcNow();
    RewardReceived.Raise(reward);
}

void AdScheduler::add_RewardReported(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardReported += handler.Get();
}

void AdScheduler::remove_RewardReported(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardReported -= handler.Get();
}

void AdScheduler::add_RewardReceived(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardReceived += handler.Get();
}

void AdScheduler::remove_RewardReceived(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardReceived -= handler.Get();
}

void AdScheduler::ReportReward(Ref<AdReward> reward)
{
    EnsureRewardState();
    RewardReported.Raise(reward);
}

Ref<AdScheduler::RewardList> AdScheduler::get_Rewards()
{
    EnsureRewardState();
    return rewards;
}

Ref<AdScheduler::RewardList> AdScheduler::TakeRewards()
{
    EnsureRewardState();
    Ref<RewardList> taken = rewards;
    // A new list, not null: a null field would make EnsureRewardState bind the handler a second
    // time.
    rewards = RewardList::New();
    return taken;
}

void AdScheduler::ForgetReward(Ref<AdReward> reward)
{
    EnsureRewardState();
    // Matches the same object, not equal contents, and stops at the first match.
    for (int32_t i = 0; i < rewards->get_Count(); ++i)
        if ((*rewards)[i].GetObject() == reward.GetObject())
        {
            rewards->RemoveAt(i);
            return;
        }
}

bool AdScheduler::IsProviderReady(int32_t adKind)
{
    Ref<AdScheduler> scheduler = get_InstanceIfExists();
    if (scheduler.IsNull() || !scheduler->get_enabled())
        return false;
    Ref<MirelEngine::Component::ComponentArray> behaviours =
        scheduler->GetComponents(SR::TypeOf<MirelEngine::MonoBehaviour>());
    const int32_t count = behaviours.IsNull() ? 0 : behaviours->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::MonoBehaviour> behaviour = SR::RefCast<MirelEngine::MonoBehaviour>((*behaviours)[i]);
        Ref<IAdProvider> provider = SR::RefCast<IAdProvider>(Ref<System::Object>(behaviour.GetObject()));
        if (provider.IsNull() || !behaviour->get_enabled() || provider->get_AdKind() != adKind)
            continue;
        // The first enabled provider of the kind decides: if it is not ready, a second one of that
        // kind is not asked.
        return provider->IsReady();
    }
    return false;
}

void AdScheduler::ShowAd(int32_t adType)
{
    Ref<AdScheduler> scheduler = get_InstanceIfExists();
    if (!scheduler.IsNull())
        scheduler->ShowAdOfType(adType, false);
}

void AdScheduler::CallPrimaryProvider()
{
    Ref<AdScheduler> scheduler = get_InstanceIfExists();
    if (!scheduler.IsNull())
        ++scheduler->primaryProviderCalls;
}

void AdScheduler::ShowAdOfType(int32_t adType, bool rewarded)
{
    if (rewarded)
        lastRewardedType = adType;
    else
        lastStandardType = adType;
}

} // namespace Game::Online
