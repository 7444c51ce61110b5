#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/LevelState/LevelsBySceneName.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/Progress/SelectedLevel.h"
#include "Game/Progress/WorldRecord.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The game's worlds and levels for this player: built from the world and level tables and the
// profile's progress messages (missing ones are made and added to the profile, except the special
// level's), linked, numbered, and cleared of saved entries whose files are gone. It holds the
// current selection of world and level, which a rebuild restores by identifier (the special level
// included), and re-publishes
// every change of a record as its own. It builds once its dependencies are served when the profile
// is loaded, and again on every load of the profile. A world id that names no world and an empty
// level table abort a build (InvalidOperationException). The file stores are optional: without
// one, nothing is dropped. A long-lived service; main thread.
namespace Game
{

class LevelRegistry final : public Tarnwell::InjectableBehaviour,
                            public ILevelsBySceneName,
                            public ISelectedLevel,
                            public CurrentLevelSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRegistry, Tarnwell::InjectableBehaviour, "Game", "LevelRegistry")
    MIREL_IMPLEMENTS(ILevelsBySceneName)
    MIREL_IMPLEMENTS(ISelectedLevel)
    MIREL_IMPLEMENTS(CurrentLevelSource)
    LevelRegistry();

    using WorldList = System::Collections::Generic::List<Ref<WorldRecord>>;
    using LevelList = System::Collections::Generic::List<Ref<LevelRecord>>;
    using BuiltHandler = Mirel::ScriptRuntime::Delegate<void()>;

    // The id of the one level held outside the numbered levels.
    static constexpr const char* kSpecialLevelId = "special";
    // The error lines of a refused selection, after the caller's context.
    static constexpr const char* kWorldWithSpecialLevel = ": the special level belongs to no world";
    static constexpr const char* kLevelOfAnotherWorld = ": the level belongs to another world";
    static constexpr const char* kSelectContext = "LevelRegistry.SetSelected";
    // The log line of a replay dropped because its file is gone, before the entry's id.
    static constexpr const char* kReplayFileMissing = "The replay file is missing; dropped the replay entry ";
    // The same for a bridge, the level's slot or a saved one.
    static constexpr const char* kBridgeFileMissing = "The bridge file is missing; dropped the bridge entry ";
    // The log line of a slot whose file is missing and that takes back its level's bridge file no
    // entry names, before the old and the new id.
    static constexpr const char* kBridgeFileFound = "The bridge file is missing; the slot takes the level's unnamed bridge file: ";
    // What CompleteFirstOpenLevel gives as the best score.
    static constexpr int32_t kCompletedBestScore = 10000;

    MIREL_FIELD_F(Ref<IBridgeEntryFiles>, bridgeStore, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IReplayEntryFiles>, replayStore, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BridgeEntry>, selectedBridgeEntry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayEntry>, selectedReplayEntry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::CsvTableLoader>, configuration, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldList>, worlds, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelList>, levels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRecord>, specialLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, built, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, isReady, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<LevelRecord>, selectedLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, selectedWorld, Mirel::ScriptRuntime::kFieldPrivate);
    // The handlers this registry hands out, made once.
    MIREL_FIELD_F(Ref<Tarnwell::SourceChangedHandler>, onRecordChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuiltHandler>, onProfileLoaded, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the stores (optional), the configuration and the profile; then Build on every
    // profile load, and at once when the profile is already loaded.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)

    void Build();
    MIREL_METHOD(Build)
    void add_Built(Ref<BuiltHandler> handler) { built += handler.Get(); }
    void remove_Built(Ref<BuiltHandler> handler) { built -= handler.Get(); }
    MIREL_METHOD(add_Built)
    MIREL_METHOD(remove_Built)

    // Selects the pair once it validates; notifies only when it differs from the current one.
    void SetSelected(Ref<WorldRecord> world, Ref<LevelRecord> level);
    // The first level (the special one not among them) whose scene has the name; null for none.
    Ref<LevelRecord> FindLevelOfScene(Ref<System::String> sceneName);
    MIREL_METHOD(FindLevelOfScene)
    // True when the level's world is the world; else an error line that starts with the context.
    bool ValidateSelection(Ref<WorldRecord> world, Ref<LevelRecord> level, Ref<System::String> context);
    MIREL_METHOD(SetSelected)
    MIREL_METHOD(ValidateSelection)

    Ref<LevelRecord> get_SelectedLevel() { return selectedLevel; }
    void set_SelectedLevel(Ref<LevelRecord> value) { selectedLevel = value; }
    Ref<WorldRecord> get_SelectedWorld() { return selectedWorld; }
    void set_SelectedWorld(Ref<WorldRecord> value) { selectedWorld = value; }
    bool get_IsReady() override { return isReady; }
    void set_IsReady(bool value) { isReady = value; }
    Ref<BridgeEntry> get_SelectedBridgeEntry() { return selectedBridgeEntry; }
    void set_SelectedBridgeEntry(Ref<BridgeEntry> value);
    Ref<ReplayEntry> get_SelectedReplayEntry() { return selectedReplayEntry; }
    void set_SelectedReplayEntry(Ref<ReplayEntry> value);
    Ref<WorldList> get_Worlds() { return worlds; }
    Ref<LevelList> get_Levels() { return levels; }
    Ref<LevelRecord> get_SpecialLevel() { return specialLevel; }
    MIREL_METHOD(get_SelectedLevel)
    MIREL_METHOD(set_SelectedLevel)
    MIREL_METHOD(get_SelectedWorld)
    MIREL_METHOD(set_SelectedWorld)
    MIREL_METHOD(get_IsReady)
    MIREL_METHOD(set_IsReady)
    MIREL_METHOD(get_SelectedBridgeEntry)
    MIREL_METHOD(set_SelectedBridgeEntry)
    MIREL_METHOD(get_SelectedReplayEntry)
    // The selected level's id and theme for the vehicle registry; null without a selection.
    Ref<System::String> get_SelectedLevelId() override { return selectedLevel.IsNull() ? nullptr : selectedLevel->get_Id(); }
    Ref<System::String> get_SelectedThemeKey() override
    {
        return selectedLevel.IsNull() ? nullptr : selectedLevel->get_ThemeKey();
    }
    MIREL_METHOD(get_SelectedLevelId)
    MIREL_METHOD(get_SelectedThemeKey)
    // The level in play, for the level-bound components.
    Ref<LevelRecord> GetCurrentLevel() override { return selectedLevel; }
    MIREL_METHOD(GetCurrentLevel)
    MIREL_METHOD(set_SelectedReplayEntry)
    MIREL_METHOD(get_Worlds)
    MIREL_METHOD(get_Levels)
    MIREL_METHOD(get_SpecialLevel)

    // Computed on every call.
    int32_t get_TotalEarnedStars();
    int32_t get_TotalBestScore();
    MIREL_METHOD(get_TotalEarnedStars)
    MIREL_METHOD(get_TotalBestScore)

    // True when no level record (the special one included) has this very message as its progress.
    bool IsOrphanProgress(Ref<Persistence::LevelRecord> message);
    // Unlocks and returns the first locked world; null when every world is unlocked.
    Ref<WorldRecord> UnlockFirstLockedWorld();
    // Completes the first open level with all its stars, unlocking its world when needed; a best
    // score above the fixed one is kept.
    void CompleteFirstOpenLevel();
    MIREL_METHOD(IsOrphanProgress)
    MIREL_METHOD(UnlockFirstLockedWorld)
    MIREL_METHOD(CompleteFirstOpenLevel)

    // The starts-driving flag of the first level (the special one last) whose scene has the name.
    bool FirstLevelStartsDriving(Ref<System::String> sceneName) override;
    MIREL_METHOD(FirstLevelStartsDriving)

private:
    void BuildWorlds();
    void BuildLevels();
    void LinkLevelsToWorlds();
    void DropMissingFiles(const Ref<LevelRecord>& level);
    void LinkNeighbours();
    void GatherExtraProgress();
    void RestoreSelection(const Ref<LevelRecord>& oldLevel);
    void OnRecordChanged(Ref<Tarnwell::IObservableSource>) { NotifyChanged(); }
};

} // namespace Game
