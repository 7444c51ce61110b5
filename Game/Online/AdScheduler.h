#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Online/AdReward.h"
#include "Platform/ScriptRuntime/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// The advertisement scheduler: the singleton component over the advertisement providers, and the
// static side every screen reaches without it. What stands here so far: the providers' readiness,
// the state-change event, the show request's entry point, and the reward path: the services report
// a reward (RewardReported), the scheduler keeps it in its static reward list of results not yet
// handled, notes the time and passes it on (RewardReceived); a receiver takes what it handles out
// of the list. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// One advertisement provider on the scheduler's object, for one advertisement kind.
class IAdProvider
{
    MIREL_INTERFACE(IAdProvider, "Game.Online", "IAdProvider")
    virtual int32_t get_AdKind() = 0;
    virtual bool IsReady() = 0;
    MIREL_METHOD(get_AdKind)
    MIREL_METHOD(IsReady)

protected:
    ~IAdProvider() = default;
};

class AdScheduler final : public Tarnwell::SingletonComponent<AdScheduler>
{
    MIREL_CLASS(AdScheduler, Tarnwell::SingletonComponent<AdScheduler>, "Game.Online", "AdScheduler")

    using RewardHandler = Mirel::ScriptRuntime::Delegate<void(Ref<AdReward>)>;
    using StateHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using RewardList = System::Collections::Generic::List<Ref<AdReward>>;

    // Raised by the advertising services for each reward they report.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<AdReward>)>, RewardReported,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // Raised by the scheduler for each reward it kept.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<AdReward>)>, RewardReceived,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, StateChanged, Mirel::ScriptRuntime::kFieldPrivate);
    // The rewards no receiver has handled yet, oldest first; made on first use with the
    // scheduler's own handler on RewardReported.
    MIREL_STATIC_FIELD_F(Ref<RewardList>, rewards, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(System::DateTime, lastRewardTime, Mirel::ScriptRuntime::kFieldPrivate);
    // The type of the last standard and of the last rewarded show request; -1 before the first.
    MIREL_FIELD_F(int32_t, lastStandardType, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, lastRewardedType, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, primaryProviderCalls, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    static void add_RewardReported(Ref<RewardHandler> handler);
    static void remove_RewardReported(Ref<RewardHandler> handler);
    static void add_RewardReceived(Ref<RewardHandler> handler);
    static void remove_RewardReceived(Ref<RewardHandler> handler);
    static void add_StateChanged(Ref<StateHandler> handler) { StateChanged += handler.Get(); }
    // A handler that is not subscribed is ignored.
    static void remove_StateChanged(Ref<StateHandler> handler) { StateChanged -= handler.Get(); }
    static void RaiseStateChanged() { StateChanged.Raise(); }
    // What an advertising service calls for each reward it reports.
    static void ReportReward(Ref<AdReward> reward);
    static Ref<RewardList> get_Rewards();
    // The rewards held, taken out of the scheduler (a receiver's catch-up), in the order they came.
    static Ref<RewardList> TakeRewards();
    // Drops one held reward (one a receiver has handled as it came); nothing when not held.
    static void ForgetReward(Ref<AdReward> reward);
    static System::DateTime get_LastRewardTime() { return lastRewardTime; }
    MIREL_METHOD(add_RewardReported)
    MIREL_METHOD(remove_RewardReported)
    MIREL_METHOD(add_RewardReceived)
    MIREL_METHOD(remove_RewardReceived)
    MIREL_METHOD(add_StateChanged)
    MIREL_METHOD(remove_StateChanged)
    MIREL_METHOD(RaiseStateChanged)
    MIREL_METHOD(ReportReward)
    MIREL_METHOD(get_Rewards)
    MIREL_METHOD(get_LastRewardTime)

    // False without a live, enabled scheduler or without a provider of the kind among the
    // enabled behaviours of its object; else that provider's answer.
    static bool IsProviderReady(int32_t adKind);
    MIREL_METHOD(IsProviderReady)

    // A standard show request of the type to the scheduler; nothing without a scheduler (looked up
    // without making one).
    static void ShowAd(int32_t adType);
    MIREL_METHOD(ShowAd)
    // The show request. The providers have no show operation yet, so it only records the type as
    // the last of its kind, which the fall-back to the next provider asks for again.
    void ShowAdOfType(int32_t adType, bool rewarded);
    int32_t get_LastStandardType() const { return lastStandardType; }
    int32_t get_LastRewardedType() const { return lastRewardedType; }
    // The primary provider's operation, asked for by the advertisement buttons; the providers
    // have no operations yet, so the scheduler (looked up without making one) counts the requests.
    static void CallPrimaryProvider();
    int32_t get_PrimaryProviderCalls() const { return primaryProviderCalls; }
    MIREL_METHOD(CallPrimaryProvider)
    MIREL_METHOD(get_PrimaryProviderCalls)
    MIREL_METHOD(ShowAdOfType)
    MIREL_METHOD(get_LastStandardType)
    MIREL_METHOD(get_LastRewardedType)

private:
    static void OnRewardReported(Ref<AdReward> reward);
    static void EnsureRewardState();
};

} // namespace Game::Online
