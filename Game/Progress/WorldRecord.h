#pragma once

#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Progress/LevelRecord.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// A world's record: its definition, the player's world progress message (its unlocked flag, which
// only ever goes from clear to set), its levels in table order and the stored progress of levels
// that no longer exist (which still count towards its stars). Its levels, neighbours, number and
// extra progress are set by the level registry. The first world is always unlocked. Main thread.

namespace Game::Persistence
{
class LevelGroupRecord;
class LevelRecord;
} // namespace Game::Persistence

namespace Game
{
class LocalizationService;
} // namespace Game

namespace Game
{

class WorldRecord final : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldRecord, Tarnwell::ObservableSource, "Game", "WorldRecord")
    using LevelList = System::Collections::Generic::List<Ref<LevelRecord>>;
    using ProgressList = System::Collections::Generic::List<Ref<Persistence::LevelRecord>>;

    // The localization key of the word before a world's number, and what stands between them.
    static constexpr const char* kWorldWordKey = "World";
    static constexpr const char* kTitleSeparator = " ";

    WorldRecord();
    WorldRecord(Ref<WorldDefinition> definition, Ref<Persistence::LevelGroupRecord> progress);

    MIREL_FIELD_F(Ref<WorldDefinition>, definition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelList>, levels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, previousWorld, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, nextWorld, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, number, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<ProgressList>, extraProgress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::LevelGroupRecord>, progress, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<WorldDefinition> get_Definition() { return definition; }
    Ref<Persistence::LevelGroupRecord> get_Progress() { return progress; }
    Ref<System::String> get_Id() { return definition->id; }
    MIREL_METHOD(get_Definition)
    MIREL_METHOD(get_Progress)
    MIREL_METHOD(get_Id)

    // Set by the registry, without notification.
    Ref<LevelList> get_Levels() { return levels; }
    void set_Levels(Ref<LevelList> value) { levels = value; }
    Ref<WorldRecord> get_PreviousWorld() { return previousWorld; }
    void set_PreviousWorld(Ref<WorldRecord> value) { previousWorld = value; }
    Ref<WorldRecord> get_NextWorld() { return nextWorld; }
    void set_NextWorld(Ref<WorldRecord> value) { nextWorld = value; }
    int32_t get_Number() { return number; }
    void set_Number(int32_t value) { number = value; }
    Ref<ProgressList> get_ExtraProgress() { return extraProgress; }
    void set_ExtraProgress(Ref<ProgressList> value) { extraProgress = value; }
    MIREL_METHOD(get_Levels)
    MIREL_METHOD(set_Levels)
    MIREL_METHOD(get_PreviousWorld)
    MIREL_METHOD(set_PreviousWorld)
    MIREL_METHOD(get_NextWorld)
    MIREL_METHOD(set_NextWorld)
    MIREL_METHOD(get_Number)
    MIREL_METHOD(set_Number)
    MIREL_METHOD(get_ExtraProgress)
    MIREL_METHOD(set_ExtraProgress)

    bool get_IsUnlocked() { return previousWorld.IsNull() || progress->flag; }
    // Sets the unlocked flag and notifies; nothing when it is already set.
    void Unlock();
    MIREL_METHOD(get_IsUnlocked)
    MIREL_METHOD(Unlock)

    // The best stars of the levels and of the extra progress; the stars the levels hold.
    int32_t get_EarnedStars();
    int32_t get_AvailableStars();
    bool get_IsFullyStarred() { return get_EarnedStars() >= get_AvailableStars(); }
    MIREL_METHOD(get_EarnedStars)
    MIREL_METHOD(get_AvailableStars)
    MIREL_METHOD(get_IsFullyStarred)

    // True without a previous world, else when every level of it is completed (none counts).
    bool get_PreviousWorldCompleted();
    // The two ways a locked world becomes unlockable: by completing the previous world while ads
    // are of kind 1 and not removed, and otherwise. The two totals do not change the answer.
    bool PreviousWorldCompletedIfKindOne(int32_t adsKind, bool adsRemoved);
    bool PreviousWorldCompletedUnlessKindOne(int32_t earnedTotal, int32_t scoreTotal, int32_t adsKind, bool adsRemoved);
    MIREL_METHOD(get_PreviousWorldCompleted)
    MIREL_METHOD(PreviousWorldCompletedIfKindOne)
    MIREL_METHOD(PreviousWorldCompletedUnlessKindOne)

    // The localized world word, the separator and the number.
    Ref<System::String> Title(Ref<LocalizationService> localization);
    Ref<System::String> get_NumberText();
    MIREL_METHOD(Title)
    MIREL_METHOD(get_NumberText)
};

} // namespace Game
