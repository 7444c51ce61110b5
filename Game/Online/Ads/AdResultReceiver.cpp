/*
 * Turns ad rewards into currency in the player's profile. Rewards come from the scheduler's event,
 * from the list it held earlier or from GrantReward, and all meet in HandleResult. That starts a
 * routine which waits, computes the grant, updates and saves the profile and reports the result.
 * Several routines can be waiting at once, and they share the profile and the counters, so each
 * reads these after its wait.
 */
#include "Game/Online/Ads/AdResultReceiver.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::AdReward;
using Game::Online::AdScheduler;

namespace
{
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMinInt32 = std::numeric_limits<int32_t>::min();

// Adds in 64 bits, where two int32 values cannot overflow, then clamps: 2147483647 + 1 stays
// 2147483647 and does not wrap to a negative balance.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp(int64_t(a) + int64_t(b), kMinInt32, kMaxInt32));
}

// Outside the routine: a routine's frame may never be resumed, and then its locals are never
// destroyed.
void LogGrant(int32_t amount, int32_t newDeviceTotal, int32_t deviceTotal, int32_t grant)
{
    const std::string line = "Reward granted: amount " + std::to_string(amount) + ", device total " +
                             std::to_string(newDeviceTotal) + " (was " + std::to_string(deviceTotal) + "), grant " +
                             std::to_string(grant);
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str())));
}

Ref<System::Collections::IEnumerator> DeclareServiceDependencies(Ref<AdResultReceiver> service,
                                                                 Ref<System::Object> dependencies)
{
    co_yield dependencies;
    // Runs once the enumerator is advanced past the dependency set. Held rewards go straight to
    // HandleResult, as they have already been taken from the scheduler. No yield lies between
    // taking them and subscribing, so on the main thread no reward slips through the gap.
    Ref<AdScheduler::RewardList> held = AdScheduler::TakeRewards();
    for (int32_t i = 0; i < held->get_Count(); ++i)
        service->HandleResult((*held)[i]);
    AdScheduler::add_RewardGrantedEvent(service->onReward);
}
} // namespace

AdResultReceiver::AdResultReceiver()
{
    // Bound once and kept, so that OnDestroyEx removes the very handler that was added.
    onReward = RewardHandler::Bind<&AdResultReceiver::OnReward>(Ref<AdResultReceiver>(this));
}

Ref<DependencySet> AdResultReceiver::DeclareDependencies()
{
    Ref<AdResultReceiver> self(this);
    Ref<DependencySet> set = Combine5(Empty(), Inject<Game::Persistence::PlayerProfile>(self, profile),
                                      Inject<Game::Persistence::ProfileSerializer>(self, serializer),
                                      Inject<Game::Persistence::ProfileStore>(self, store),
                                      Inject<Game::Online::AnalyticsEventReporter>(self, reporter));
    return Ref<DependencySet>(SR::MakeEnumerable<&DeclareServiceDependencies>(self, set).GetObject());
}

// The scheduler's notification is static: a service that goes must leave it, or later rewards
// would start routines on a destroyed host.
void AdResultReceiver::OnDestroyEx()
{
    AdScheduler::remove_RewardGrantedEvent(onReward);
    InjectableBehaviour::OnDestroyEx();
}

void AdResultReceiver::ToggleAutoTrigger()
{
    autoTrigger = !autoTrigger;
    NotifyChanged();
}

void AdResultReceiver::ClearPendingCount()
{
    pendingCount = 0;
    NotifyChanged();
}

void AdResultReceiver::Reset()
{
    grantedTotal = 0;
    NotifyChanged();
}

void AdResultReceiver::OnReward(Ref<AdReward> reward)
{
    // Handled here, so no later receiver applies it again.
    AdScheduler::ForgetReward(reward);
    HandleResult(reward);
}

bool AdResultReceiver::IsRewardedAdReady()
{
    return autoTrigger && AdScheduler::IsProviderReady(kRewardedAdKind);
}

// True says that autoTrigger let the request through, not that an ad was shown; it is also the
// answer when no scheduler exists.
bool AdResultReceiver::Trigger()
{
    if (!autoTrigger)
        return false;
    if (Ref<AdScheduler> scheduler = AdScheduler::get_InstanceIfExists(); !scheduler.IsNull())
        scheduler->ShowAdOfType(kRewardedAdKind, true);
    return true;
}

Ref<RoutineRunner> AdResultReceiver::StartProfileSave()
{
    return StartOwnedRoutine(ProfileSaveRoutine(Ref<AdResultReceiver>(this)));
}

Ref<RoutineRunner> AdResultReceiver::HandleResult(Ref<AdReward> reward)
{
    // Counted before the routine starts, so the number includes rewards still in their delay.
    pendingCount = SaturatingAdd(pendingCount, 1);
    return StartOwnedRoutine(RewardGrantRoutine(Ref<AdResultReceiver>(this), reward));
}

Ref<RoutineRunner> AdResultReceiver::GrantReward(int32_t amount, int32_t total)
{
    return HandleResult(SR::New<AdReward>(System::String::New(""), amount, total));
}

Ref<System::Collections::IEnumerator> AdResultReceiver::ProfileSaveRoutine(Ref<AdResultReceiver> service)
{
    Ref<Game::Persistence::ByteArray> bytes;
    // If serialization fails nothing is written, and the store keeps its earlier contents.
    if (service->profile->TrySerialize(service->serializer, bytes))
        service->store->Write(bytes);
    service->NotifyChanged();
    co_return;
}

// A positive total is a running sum and takes precedence over amount. With total 50 and
// deviceTotal 30 the grant is 20 and the new total 50, so the same reward delivered again grants
// 0. With total 0 and amount 10 the grant is 10 and deviceTotal stays 30.
void AdResultReceiver::ComputeGrant(int32_t amount, int32_t total, int32_t deviceTotal, int32_t& grant,
                                 int32_t& newDeviceTotal)
{
    int64_t granted;
    if (total > 0)
    {
        newDeviceTotal = total;
        // Subtracts in 64 bits because a negative deviceTotal can push the gap past the int32
        // range; the clamp below brings it back.
        granted = deviceTotal < total ? int64_t(total) - int64_t(deviceTotal) : 0;
    }
    else
    {
        newDeviceTotal = deviceTotal;
        granted = amount;
    }
    // A negative amount (or a stored total above the provider's) takes nothing away.
    grant = static_cast<int32_t>(std::clamp<int64_t>(granted, 0, kMaxInt32));
}

Ref<System::Collections::IEnumerator> AdResultReceiver::RewardGrantRoutine(Ref<AdResultReceiver> service, Ref<AdReward> reward)
{
    co_yield Ref<System::Object>(SR::New<MirelEngine::WaitForSeconds>(kGrantDelaySeconds));
    Ref<Game::Persistence::PlayerProfile> profile = service->profile;
    // Read after the delay, so whatever another routine granted in the meantime is already
    // included.
    const int32_t deviceTotal = profile->get_DeviceRewardTotal();
    int32_t grant = 0;
    int32_t newDeviceTotal = 0;
    ComputeGrant(reward->amount, reward->total, deviceTotal, grant, newDeviceTotal);
    LogGrant(reward->amount, newDeviceTotal, deviceTotal, grant);
    if (grant <= 0)
        co_yield nullptr;
    // The profile values change before the single save, so the saved bytes hold the currency
    // together with the total that keeps it from being granted twice.
    profile->set_Currency(SaturatingAdd(profile->get_Currency(), grant));
    profile->set_DeviceRewardTotal(newDeviceTotal);
    profile->set_RewardGrantCount(SaturatingAdd(profile->get_RewardGrantCount(), 1));
    Ref<Game::Persistence::ByteArray> bytes;
    if (profile->TrySerialize(service->serializer, bytes))
        service->store->Write(bytes);
    // ClearPendingCount may have set the count to 0 during the wait; the floor keeps it from
    // becoming -1.
    service->pendingCount = std::max(0, service->pendingCount - 1);
    service->grantedTotal = SaturatingAdd(service->grantedTotal, grant);
    service->reporter->ReportRewardEvent(grant);
    // Comes last, so whoever reacts sees the profile and both counters already updated.
    service->NotifyChanged();
}

} // namespace Tarnwell
