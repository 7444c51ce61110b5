#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/Ads/AdReward.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Persistence/PlayerProfile.h"

#include <cstdint>

// Turns the results of advertisements into changes of the player's profile: it grants their
// currency. Once injected it starts a grant routine for every result the advertisement scheduler
// still holds (taking them from it, so that each result is applied once, whichever receiver comes
// first) and then for every result it passes on. A provider's running total counts once per device: the grant is what the total adds
// to this device's stored total. A grant below 0 counts as 0, and the currency, the grant count and
// the running total stop at the int32 maximum. Each grant saves the profile. Main thread.
//
// Built with the game (library Game): it holds the profile and the online components.
namespace Tarnwell
{

class AdResultReceiver final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdResultReceiver, InjectableBehaviour, "Tarnwell", "AdResultReceiver")
    AdResultReceiver();

    using RewardHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Game::Online::AdReward>)>;

    static constexpr float kGrantDelaySeconds = 0.5f;

    MIREL_FIELD(bool, autoTrigger) = true;
    MIREL_FIELD_F(Ref<Game::Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Persistence::ProfileSerializer>, serializer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Persistence::ProfileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Online::AnalyticsEventReporter>, reporter, Mirel::ScriptRuntime::kFieldPrivate);
    // Results whose grant has started and not yet been saved.
    MIREL_FIELD_F(int32_t, pendingCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, grantedTotal, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<RewardHandler>, onReward, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)

    // The currency granted since this service started (or since its last Reset).
    int32_t get_GrantedTotal() { return grantedTotal; }
    void set_GrantedTotal(int32_t value) { grantedTotal = value; }
    MIREL_METHOD(get_GrantedTotal)
    MIREL_METHOD(set_GrantedTotal)
    int32_t get_PendingCount() { return pendingCount; }
    MIREL_METHOD(get_PendingCount)
    // Each tells the receiver's dependants: ToggleAutoTrigger inverts autoTrigger,
    // ClearPendingCount sets the pending count to 0, Reset sets the granted total back to 0.
    void ToggleAutoTrigger();
    void ClearPendingCount();
    void Reset();
    MIREL_METHOD(ToggleAutoTrigger)
    MIREL_METHOD(ClearPendingCount)
    MIREL_METHOD(Reset)

    // The advertisement kind of rewarded videos.
    static constexpr int32_t kRewardedAdKind = 13;
    // Whether a rewarded advertisement can be offered: false while autoTrigger is off, otherwise
    // whether the scheduler's provider of rewarded videos is ready.
    bool IsRewardedAdReady();
    // With autoTrigger on, asks the scheduler to run the rewarded videos' provider and answers
    // true; false otherwise.
    bool Trigger();
    MIREL_METHOD(IsRewardedAdReady)
    MIREL_METHOD(Trigger)
    // Owned routines: saving the profile as it stands, and granting one reward (also built from
    // its amount and the provider's total, with an empty name).
    Ref<RoutineRunner> StartProfileSave();
    Ref<RoutineRunner> HandleResult(Ref<Game::Online::AdReward> reward);
    Ref<RoutineRunner> GrantReward(int32_t amount, int32_t total);
    MIREL_METHOD(StartProfileSave)
    MIREL_METHOD(HandleResult)
    MIREL_METHOD(GrantReward)
    // Serializes the profile and writes it to the store, then notifies this service's listeners.
    static Ref<System::Collections::IEnumerator> ProfileSaveRoutine(Ref<AdResultReceiver> service);
    MIREL_METHOD(ProfileSaveRoutine)

    // Waits 0.5 s, works out the grant, adds it to the currency, stores the device total, counts
    // the grant, saves the profile, reports the grant and notifies this service's listeners; a
    // grant of 0 waits one frame more and still counts and saves.
    static Ref<System::Collections::IEnumerator> RewardGrantRoutine(Ref<AdResultReceiver> service,
                                                                    Ref<Game::Online::AdReward> reward);
    MIREL_METHOD(RewardGrantRoutine)

    // The grant and the new device total for a reward on a device whose stored total is given.
    static void ComputeGrant(int32_t amount, int32_t total, int32_t deviceTotal, int32_t& grant, int32_t& newDeviceTotal);

private:
    void OnReward(Ref<Game::Online::AdReward> reward);
};

} // namespace Tarnwell
