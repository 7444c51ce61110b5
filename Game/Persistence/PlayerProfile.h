#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// The player's profile: the one live ProfileModel (currency, purchase and reward counters, level
// records, named flags, statistics and the markers) behind typed operations. It loads itself once
// its store, serializer and start-up component are injected; a missing file, or one that does not
// read, gives a new profile with the initial currency that is saved at once, and an unreadable
// file is first moved aside as "<file>.corrupt" (or the next free kept-aside name); one that cannot
// be moved aside stays, and no save replaces it until the next load. After the
// load, whoever changes the profile saves it (TrySerialize, then ProfileStore.Write); no other
// operation saves. A guarded integer whose check fails reads as 0, a marker as not set; the load
// names each such value of the file in a warning. Value operations before the first load raise
// InvalidOperationException. Main thread.

namespace Game::Levels
{
class PlayerStatistics;
} // namespace Game::Levels

namespace Game::Persistence
{

class PlayerProfile final : public Tarnwell::SingletonBehaviour<PlayerProfile>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlayerProfile, Tarnwell::SingletonBehaviour<PlayerProfile>, "Game.Persistence",
                                    "PlayerProfile")
    PlayerProfile();

    using LoadedHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using StartHandler = Levels::GameStartup::StartHandler;

    static constexpr const char* kCorruptSuffix = ".corrupt";
    // Kept-aside copies are never written over: each takes the first free name, "<file>.corrupt"
    // and then "<file>.corrupt.1" to ".9"; with all of them taken the unreadable file stays.
    static constexpr int32_t kKeptAsideLimit = 10;
    static constexpr const char* kSaveRefused =
        "The profile is not saved: the unreadable profile file it would replace could not be kept aside.";

    MIREL_FIELD_F(Ref<ProfileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProfileSerializer>, serializer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProfileModel>, model, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, adFree, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD(int32_t, initialCurrency) = 100;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, loaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, isLoaded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Set by a load that found an unreadable file it could not keep aside: until the next load,
    // TrySerialize refuses, so that no save of anyone's replaces that file.
    MIREL_FIELD_F(bool, unreadableFileKept, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<Levels::PlayerStatistics>, statistics, Mirel::ScriptRuntime::kFieldPrivate);
    // The two handlers this profile hands out, made once.
    MIREL_FIELD_F(Ref<Tarnwell::SourceChangedHandler>, onStatisticsChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StartHandler>, onStart, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)

    int32_t get_Currency();
    void set_Currency(int32_t value);
    int32_t get_PurchaseCount();
    void set_PurchaseCount(int32_t value);
    int32_t get_PurchasedCurrency();
    void set_PurchasedCurrency(int32_t value);
    int32_t get_RewardGrantCount();
    void set_RewardGrantCount(int32_t value);
    // This device's entry; 0 without one.
    int32_t get_DeviceRewardTotal();
    void set_DeviceRewardTotal(int32_t value);
    bool get_RatingDialogDone();
    void set_RatingDialogDone(int32_t value);
    bool get_StartupMarker();
    void set_StartupMarker(int32_t value);
    bool get_AdFree() { return adFree; }
    void set_AdFree(bool value);
    bool get_IsLoaded() { return isLoaded; }
    void set_IsLoaded(bool value) { isLoaded = value; }
    int32_t get_InitialCurrency() { return initialCurrency; }
    Ref<Levels::PlayerStatistics> get_Statistics() { return statistics; }
    void set_Statistics(Ref<Levels::PlayerStatistics> value) { statistics = value; }
    Ref<ProfileModel::LevelGroups> get_LevelGroups();
    Ref<ProfileModel::Levels> get_Levels();
    void AddLevelGroup(Ref<LevelGroupRecord> record);
    void AddLevel(Ref<LevelRecord> record);
    // Every entry of the key gets the value; without one, one is appended. No notification.
    void SetFlag(Ref<System::String> key, bool value);
    bool HasFlag(Ref<System::String> key);
    // The first entry's value; false without one.
    bool GetFlag(Ref<System::String> key);
    static Ref<System::String> get_DeviceId();
    void Load();
    // The serializer's TrySerialize on the live model; a null serializer raises
    // ArgumentNullException. False with one error line, and no bytes, while the load's unreadable
    // file could not be kept aside.
    bool TrySerialize(Ref<ProfileSerializer> with, Ref<ByteArray>& bytes);
    void add_Loaded(Ref<LoadedHandler> handler) { loaded += handler.Get(); }
    void remove_Loaded(Ref<LoadedHandler> handler) { loaded -= handler.Get(); }

    MIREL_METHOD(get_Currency)
    MIREL_METHOD(set_Currency)
    MIREL_METHOD(get_PurchaseCount)
    MIREL_METHOD(set_PurchaseCount)
    MIREL_METHOD(get_PurchasedCurrency)
    MIREL_METHOD(set_PurchasedCurrency)
    MIREL_METHOD(get_RewardGrantCount)
    MIREL_METHOD(set_RewardGrantCount)
    MIREL_METHOD(get_DeviceRewardTotal)
    MIREL_METHOD(set_DeviceRewardTotal)
    MIREL_METHOD(get_RatingDialogDone)
    MIREL_METHOD(set_RatingDialogDone)
    MIREL_METHOD(get_StartupMarker)
    MIREL_METHOD(set_StartupMarker)
    MIREL_METHOD(get_AdFree)
    MIREL_METHOD(set_AdFree)
    MIREL_METHOD(get_IsLoaded)
    MIREL_METHOD(set_IsLoaded)
    MIREL_METHOD(get_InitialCurrency)
    MIREL_METHOD(get_Statistics)
    MIREL_METHOD(set_Statistics)
    MIREL_METHOD(get_LevelGroups)
    MIREL_METHOD(get_Levels)
    MIREL_METHOD(AddLevelGroup)
    MIREL_METHOD(AddLevel)
    MIREL_METHOD(SetFlag)
    MIREL_METHOD(HasFlag)
    MIREL_METHOD(GetFlag)
    MIREL_METHOD(get_DeviceId)
    MIREL_METHOD(Load)
    MIREL_METHOD(TrySerialize)
    MIREL_METHOD(add_Loaded)
    MIREL_METHOD(remove_Loaded)

    // The profile file's path for the index-th kept-aside unreadable copy (0 to kKeptAsideLimit - 1).
    static Ref<System::String> GetCorruptPath(int32_t index = 0);

private:
    Ref<ProfileModel> RequireModel();
    void CreateNew();
    void AttachStatistics();
    void Save();
    bool MoveAsideUnreadable();
    void OnStatisticsChanged(Ref<Tarnwell::IObservableSource> source);
    void OnStartNotification() { NotifyChanged(); }
};

} // namespace Game::Persistence
