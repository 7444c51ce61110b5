#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/AdReward.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Persistence/PlayerProfile.h"

#include <cstdint>

// Grants the currency of advertisement rewards into the profile. Once injected it starts a grant
// routine for every reward the advertisement scheduler already holds and then for every reward it
// passes on. A provider's running total counts once per device: the grant is what the total adds
// to this device's stored total. A grant below 0 counts as 0, and the currency, the grant count and
// the running total stop at the int32 maximum. Each grant saves the profile. Main thread.
//
// Built with the game (library Game): it holds the profile and the online components.
namespace Tarnwell
{

class RewardService final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RewardService, InjectableBehaviour, "Tarnwell", "RewardService")
    RewardService();

    using RewardHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Game::Online::AdReward>)>;

    static constexpr float kGrantDelaySeconds = 0.5f;

    MIREL_FIELD(bool, rewardsEnabled) = true;
    MIREL_FIELD_F(Ref<Game::Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Persistence::ProfileSerializer>, serializer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Persistence::ProfileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::Online::AnalyticsEventReporter>, reporter, Mirel::ScriptRuntime::kFieldPrivate);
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
    // Each tells the service's dependants: Toggle inverts rewardsEnabled, Reset sets the granted
    // total back to 0.
    void Toggle();
    void Reset();
    MIREL_METHOD(Toggle)
    MIREL_METHOD(Reset)

    // The advertisement kind of rewarded videos.
    static constexpr int32_t kRewardedAdKind = 13;
    // Whether a rewarded advertisement can be offered: false while rewards are switched off,
    // otherwise whether the scheduler's provider of rewarded videos is ready.
    bool IsRewardedAdReady();
    MIREL_METHOD(IsRewardedAdReady)
    // Owned routines: saving the profile as it stands, and granting one reward (also built from
    // its amount and the provider's total, with an empty name).
    Ref<RoutineRunner> StartProfileSave();
    Ref<RoutineRunner> StartRewardGrant(Ref<Game::Online::AdReward> reward);
    Ref<RoutineRunner> GrantReward(int32_t amount, int32_t total);
    MIREL_METHOD(StartProfileSave)
    MIREL_METHOD(StartRewardGrant)
    MIREL_METHOD(GrantReward)
    // Serializes the profile and writes it to the store, then notifies this service's listeners.
    static Ref<System::Collections::IEnumerator> ProfileSaveRoutine(Ref<RewardService> service);
    MIREL_METHOD(ProfileSaveRoutine)

    // Waits 0.5 s, works out the grant, adds it to the currency, stores the device total, counts
    // the grant, saves the profile, reports the grant and notifies this service's listeners; a
    // grant of 0 waits one frame more and still counts and saves.
    static Ref<System::Collections::IEnumerator> RewardGrantRoutine(Ref<RewardService> service,
                                                                    Ref<Game::Online::AdReward> reward);
    MIREL_METHOD(RewardGrantRoutine)

    // The grant and the new device total for a reward on a device whose stored total is given.
    static void ComputeGrant(int32_t amount, int32_t total, int32_t deviceTotal, int32_t& grant, int32_t& newDeviceTotal);

private:
    void OnReward(Ref<Game::Online::AdReward> reward);
};

} // namespace Tarnwell
