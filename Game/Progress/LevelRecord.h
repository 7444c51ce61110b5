#pragma once

#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Progress/BridgeEntry.h"
#include "Game/Progress/ReplayEntry.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A level's record and its goals. A goal holds its threshold; its kind is its class: a back-flip,
// front-flip or score goal built from one of the level's figures, or the finish goal, which every
// level has last. The record pairs the level's definition with the player's progress message,
// which it reads and writes in place (a save of the profile stores the change), and wraps the
// saved bridges and replays of that message. Every change ends with one notification of the
// record's listeners. Its world, neighbours and number are set by the level registry. A record
// without its definition or progress message is a programming error (NullReferenceException).
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelGoal : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoal, System::Object, "Game", "LevelGoal")
    LevelGoal() = default;
    explicit LevelGoal(int32_t thresholdValue) : threshold(thresholdValue) {}

    MIREL_FIELD(int32_t, threshold) = 0;
    int32_t get_Threshold() const { return threshold; }
    MIREL_METHOD(get_Threshold)
};

class BackFlipGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BackFlipGoal, LevelGoal, "Game", "BackFlipGoal")
    BackFlipGoal() = default;
    explicit BackFlipGoal(int32_t flips) : LevelGoal(flips) {}
};

class FrontFlipGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FrontFlipGoal, LevelGoal, "Game", "FrontFlipGoal")
    FrontFlipGoal() = default;
    explicit FrontFlipGoal(int32_t flips) : LevelGoal(flips) {}
};

class ScoreGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreGoal, LevelGoal, "Game", "ScoreGoal")
    ScoreGoal() = default;
    explicit ScoreGoal(int32_t score) : LevelGoal(score) {}
};

class FinishGoal final : public LevelGoal
{
    MIREL_CLASS(FinishGoal, LevelGoal, "Game", "FinishGoal")
};

class WorldRecord;

class LevelRecord : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRecord, Tarnwell::ObservableSource, "Game", "LevelRecord")
    using GoalList = System::Collections::Generic::List<Ref<LevelGoal>>;
    using MaterialList = System::Collections::Generic::List<PartMaterial>;
    using BridgeEntryList = System::Collections::Generic::List<Ref<BridgeEntry>>;
    using ReplayEntryList = System::Collections::Generic::List<Ref<ReplayEntry>>;

    // The data of a new current bridge: no parts yet.
    static constexpr const char* kNewBridgeData = "";

    // A record with empty lists and no definition or progress.
    LevelRecord();
    // Stores the three, wraps the progress message's entries and builds the goals; no
    // notification.
    LevelRecord(Ref<LevelDefinition> definition, Ref<Persistence::LevelRecord> progress,
                Ref<MaterialList> enabledMaterials);

    MIREL_FIELD_F(Ref<LevelDefinition>, definition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, world, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRecord>, previousLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRecord>, nextLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::LevelRecord>, progress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, number, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<MaterialList>, enabledMaterials, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BridgeEntry>, currentBridgeEntry, Mirel::ScriptRuntime::kFieldPrivate);
    // The progress message's slot dropped by DropCurrentBridgeEntry, until it is taken back.
    MIREL_FIELD_F(Ref<Persistence::BridgeSlotRecord>, droppedBridgeSlot, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BridgeEntryList>, bridgeEntries, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayEntryList>, replayEntries, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GoalList>, goals, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<GoalList> get_Goals() { return goals; }
    Ref<LevelDefinition> get_Definition() { return definition; }
    Ref<Persistence::LevelRecord> get_Progress() { return progress; }
    Ref<System::String> get_Id() { return definition->id; }
    Ref<System::String> get_WorldId() { return definition->worldId; }
    Ref<System::String> get_ThemeKey() { return definition->themeKey; }
    bool get_HasStars() { return definition->starCount > 0; }
    int32_t get_StarCount() { return definition->starCount; }
    Ref<MaterialList> get_EnabledMaterials() { return enabledMaterials; }
    Ref<BridgeEntryList> get_BridgeEntries() { return bridgeEntries; }
    Ref<ReplayEntryList> get_ReplayEntries() { return replayEntries; }
    MIREL_METHOD(get_Goals)
    MIREL_METHOD(get_Definition)
    MIREL_METHOD(get_Progress)
    MIREL_METHOD(get_Id)
    MIREL_METHOD(get_WorldId)
    MIREL_METHOD(get_ThemeKey)
    MIREL_METHOD(get_HasStars)
    MIREL_METHOD(get_StarCount)
    MIREL_METHOD(get_EnabledMaterials)
    MIREL_METHOD(get_BridgeEntries)
    MIREL_METHOD(get_ReplayEntries)

    // Set by the registry, without notification.
    Ref<WorldRecord> get_World() { return world; }
    void set_World(Ref<WorldRecord> value) { world = value; }
    Ref<LevelRecord> get_PreviousLevel() { return previousLevel; }
    void set_PreviousLevel(Ref<LevelRecord> value) { previousLevel = value; }
    Ref<LevelRecord> get_NextLevel() { return nextLevel; }
    void set_NextLevel(Ref<LevelRecord> value) { nextLevel = value; }
    int32_t get_Number() { return number; }
    void set_Number(int32_t value) { number = value; }
    MIREL_METHOD(get_World)
    MIREL_METHOD(set_World)
    MIREL_METHOD(get_PreviousLevel)
    MIREL_METHOD(set_PreviousLevel)
    MIREL_METHOD(get_NextLevel)
    MIREL_METHOD(set_NextLevel)
    MIREL_METHOD(get_Number)
    MIREL_METHOD(set_Number)

    // The progress message's best score (field 3), stars (4) and completion (5); each setter
    // notifies.
    int32_t get_BestScore() { return progress->stars; }
    void set_BestScore(int32_t value);
    int32_t get_Stars() { return progress->completions; }
    void set_Stars(int32_t value);
    bool get_Completed() { return progress->flag; }
    void set_Completed(bool value);
    MIREL_METHOD(get_BestScore)
    MIREL_METHOD(set_BestScore)
    MIREL_METHOD(get_Stars)
    MIREL_METHOD(set_Stars)
    MIREL_METHOD(get_Completed)
    MIREL_METHOD(set_Completed)

    // False while the world is locked; else true for the world's first level, and for any other
    // once its previous level is completed.
    bool get_IsUnlocked();
    // Every collectible star collected in one run; a level without stars always has them all.
    bool get_HasAllStars() { return progress->completions >= definition->starCount; }
    // Whether the message is this record's progress message (the same object).
    bool IsProgress(Ref<Persistence::LevelRecord> message) { return message.Get() == progress.Get(); }
    MIREL_METHOD(get_IsUnlocked)
    MIREL_METHOD(get_HasAllStars)
    MIREL_METHOD(IsProgress)

    // The current bridge's entry, made (with a new identifier and no parts) on first use, or the
    // dropped one taken back.
    Ref<BridgeEntry> GetCurrentBridgeEntry();
    // The registry's clean-up of a current bridge whose file is gone; the message keeps it, and the
    // next GetCurrentBridgeEntry takes it back unless its id cannot name a file: a new id would
    // leave that file, should it turn up, named by nothing once the profile is saved.
    void DropCurrentBridgeEntry();
    // Forgets the current bridge's entry; the next one is made new.
    void ClearCurrentBridgeEntry()
    {
        currentBridgeEntry = nullptr;
        droppedBridgeSlot = nullptr;
    }
    Ref<BridgeEntry> AddBridgeEntry(Ref<System::String> data);
    void RemoveBridgeEntry(Ref<BridgeEntry> entry);
    Ref<ReplayEntry> AddReplayEntry(Ref<System::String> data, int32_t score, int32_t result);
    void RemoveReplayEntry(Ref<ReplayEntry> entry);
    MIREL_METHOD(GetCurrentBridgeEntry)
    MIREL_METHOD(DropCurrentBridgeEntry)
    MIREL_METHOD(ClearCurrentBridgeEntry)
    MIREL_METHOD(AddBridgeEntry)
    MIREL_METHOD(RemoveBridgeEntry)
    MIREL_METHOD(AddReplayEntry)
    MIREL_METHOD(RemoveReplayEntry)

    // A new entry identifier: a random GUID in its hyphenated 36-character form.
    static Ref<System::String> NewEntryId();

private:
    void WrapBridgeEntries();
    void WrapReplayEntries();
    void BuildGoals();
    void Changed();
};

} // namespace Game

// The world's class, complete wherever a level record is.
