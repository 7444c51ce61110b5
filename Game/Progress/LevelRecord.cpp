/*
 * Keeps the level and world records in step with the progress messages they wrap. Adding or
 * removing an entry changes two lists, the record's wrappers and the message's own, and then
 * raises the version and notifies listeners. The level's unlocking asks its world and previous
 * level, while the world's star sums and completion test walk its levels, so those links must be
 * set before such questions are asked.
 */
#include "Game/Progress/LevelRecord.h"

#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/WorldRecord.h"
#include "Platform/ScriptRuntime/System/ManagedGuid.h"
#include "Game/Framework/Localization/LocalizationService.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::BridgeSlotRecord;
using Persistence::LevelEntryKind;
using Persistence::LevelEntryRecord;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

template <class List, class Item>
void RemoveFirst(List& list, const Item& item)
{
    // Compares object identity, not content. Returning right after RemoveAt keeps the loop off the
    // shifted indices; an item that is not in the list changes nothing.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Get() == item.Get())
        {
            list.RemoveAt(i);
            return;
        }
}

// Removes every occurrence, from the last to the first.
template <class List, class Item>
void RemoveEvery(List& list, const Item& item)
{
    // Going backwards, RemoveAt shifts only items already checked. With the item at 1 and 2, a
    // forward loop would remove 1, go on to 2 and miss the one that moved to 1.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list[i].Get() == item.Get())
            list.RemoveAt(i);
}
} // namespace

LevelRecord::LevelRecord()
    : enabledMaterials(MaterialList::New()), bridgeEntries(BridgeEntryList::New()),
      replayEntries(ReplayEntryList::New()), goals(GoalList::New())
{
}

LevelRecord::LevelRecord(Ref<LevelDefinition> levelDefinition, Ref<Persistence::LevelRecord> levelProgress,
                         Ref<MaterialList> materials)
    : LevelRecord()
{
    // Definition and progress are stored first because the three calls below read them.
    definition = levelDefinition;
    progress = levelProgress;
    enabledMaterials = materials;
    WrapBridgeEntries();
    WrapReplayEntries();
    BuildGoals();
}

void LevelRecord::Changed()
{
    // The version rises before the listeners run, so a listener that reads it sees the new one.
    set_Version(get_Version() + 1);
    NotifyListeners();
}

Ref<System::String> LevelRecord::NewEntryId()
{
    return System::Guid::NewGuid().ToString();
}

void LevelRecord::WrapBridgeEntries()
{
    Ref<LevelRecord> self(this);
    // A message without a current bridge is left so here; GetCurrentBridgeEntry makes one when it
    // is asked for.
    if (!progress->currentBridge.IsNull())
        currentBridgeEntry = SR::New<BridgeEntry>(progress->currentBridge, self);
    for (const Ref<BridgeSlotRecord>& message : *progress->bridges)
        bridgeEntries->Add(SR::New<BridgeEntry>(message, self));
}

void LevelRecord::WrapReplayEntries()
{
    Ref<LevelRecord> self(this);
    for (const Ref<LevelEntryRecord>& message : *progress->entries)
        replayEntries->Add(SR::New<ReplayEntry>(message, self));
}

void LevelRecord::BuildGoals()
{
    // A figure of zero or less gives no goal. Figures of 2, 0 and 500, in the order tested here,
    // give a back-flip goal, a score goal and the finish goal.
    if (definition->stuntGoalA > 0)
        goals->Add(SR::New<BackFlipGoal>(definition->stuntGoalA));
    if (definition->stuntGoalC > 0)
        goals->Add(SR::New<FrontFlipGoal>(definition->stuntGoalC));
    if (definition->scoreGoal > 0)
        goals->Add(SR::New<ScoreGoal>(definition->scoreGoal));
    goals->Add(SR::New<FinishGoal>());
}

void LevelRecord::set_BestScore(int32_t value)
{
    // The message's stars member carries the best score, and completions carries the stars. The
    // value replaces the old one even when lower, so a caller that wants the maximum must compare
    // first.
    progress->stars = value;
    Changed();
}

void LevelRecord::set_Stars(int32_t value)
{
    progress->completions = value;
    Changed();
}

void LevelRecord::set_Completed(bool value)
{
    progress->flag = value;
    Changed();
}

bool LevelRecord::get_IsUnlocked()
{
    // Needs the world to be set. The registry gives none to the special level, so this must not be
    // asked of it.
    if (!world->get_IsUnlocked())
        return false;
    return previousLevel.IsNull() || previousLevel->get_Completed();
}

Ref<BridgeEntry> LevelRecord::GetCurrentBridgeEntry()
{
    if (!currentBridgeEntry.IsNull())
        return currentBridgeEntry;
    // The dropped slot is cleared as it is read, so it can be taken back only once.
    Ref<BridgeSlotRecord> dropped = droppedBridgeSlot;
    droppedBridgeSlot = nullptr;
    // The slot returns only while it is still the message's current bridge; one replaced in the
    // meantime is not revived. Taking it back changes no saved data, so nobody is notified.
    if (!dropped.IsNull() && dropped.Get() == progress->currentBridge.Get())
    {
        currentBridgeEntry = SR::New<BridgeEntry>(dropped, Ref<LevelRecord>(this));
        return currentBridgeEntry;
    }
    Ref<BridgeSlotRecord> message = SR::New<BridgeSlotRecord>();
    message->id = NewEntryId();
    message->name = Text(kNewBridgeData);
    progress->currentBridge = message;
    currentBridgeEntry = SR::New<BridgeEntry>(message, Ref<LevelRecord>(this));
    Changed();
    return currentBridgeEntry;
}

void LevelRecord::DropCurrentBridgeEntry()
{
    if (currentBridgeEntry.IsNull())
        return;
    // Only the wrapper goes: progress->currentBridge still holds the slot, and no listener is
    // notified.
    Ref<BridgeSlotRecord> message = currentBridgeEntry->get_Message();
    currentBridgeEntry = nullptr;
    droppedBridgeSlot = Persistence::ProfileStore::IsPlainNamePart(message->id) ? message : nullptr;
}

Ref<BridgeEntry> LevelRecord::AddBridgeEntry(Ref<System::String> data)
{
    Ref<BridgeSlotRecord> message = SR::New<BridgeSlotRecord>();
    message->id = NewEntryId();
    message->name = data;
    // The profile's list and the new wrapper share this one message object, which lets
    // RemoveBridgeEntry find it again by identity.
    progress->bridges->Add(message);
    Ref<BridgeEntry> entry = SR::New<BridgeEntry>(message, Ref<LevelRecord>(this));
    bridgeEntries->Add(entry);
    Changed();
    return entry;
}

void LevelRecord::RemoveBridgeEntry(Ref<BridgeEntry> entry)
{
    RemoveFirst(*bridgeEntries, entry);
    // The message is removed from the profile's list as well; otherwise the next build would wrap
    // it again. Listeners are notified even when neither list held the entry.
    RemoveEvery(*progress->bridges, entry->get_Message());
    Changed();
}

Ref<ReplayEntry> LevelRecord::AddReplayEntry(Ref<System::String> data, int32_t score, int32_t result)
{
    Ref<LevelEntryRecord> message = SR::New<LevelEntryRecord>();
    message->id = NewEntryId();
    message->name = data;
    // The result must already be the number of a LevelEntryKind, since the cast does not check it.
    message->kind = static_cast<LevelEntryKind>(result);
    message->score = score;
    progress->entries->Add(message);
    Ref<ReplayEntry> entry = SR::New<ReplayEntry>(message, Ref<LevelRecord>(this));
    replayEntries->Add(entry);
    Changed();
    return entry;
}

void LevelRecord::RemoveReplayEntry(Ref<ReplayEntry> entry)
{
    RemoveFirst(*replayEntries, entry);
    RemoveEvery(*progress->entries, entry->get_Message());
    Changed();
}

// --- WorldRecord ---

WorldRecord::WorldRecord() : levels(LevelList::New()), extraProgress(ProgressList::New())
{
}

WorldRecord::WorldRecord(Ref<WorldDefinition> worldDefinition, Ref<Persistence::LevelGroupRecord> worldProgress)
    : WorldRecord()
{
    definition = worldDefinition;
    progress = worldProgress;
}

void WorldRecord::Unlock()
{
    // Unlocking an open world changes nothing and notifies nobody.
    if (progress->flag)
        return;
    progress->flag = true;
    set_Version(get_Version() + 1);
    NotifyListeners();
}

int32_t WorldRecord::get_EarnedStars()
{
    int32_t stars = 0;
    for (const Ref<LevelRecord>& level : *levels)
        stars += level->get_Stars();
    // Progress messages that no level record uses still count: levels with 3 and 2 stars and one
    // extra message with 1 give 6.
    for (const Ref<Persistence::LevelRecord>& message : *extraProgress)
        stars += message->completions;
    return stars;
}

int32_t WorldRecord::get_AvailableStars()
{
    int32_t stars = 0;
    // Only levels with a record count here, because an extra message has no definition to give a
    // star count.
    for (const Ref<LevelRecord>& level : *levels)
        stars += level->get_StarCount();
    return stars;
}

bool WorldRecord::get_PreviousWorldCompleted()
{
    // The first world has no predecessor and passes; a previous world without levels passes too.
    if (previousWorld.IsNull())
        return true;
    for (const Ref<LevelRecord>& level : *previousWorld->levels)
        if (!level->get_Completed())
            return false;
    return true;
}

bool WorldRecord::PreviousWorldCompletedIfKindOne(int32_t adsKind, bool adsRemoved)
{
    // Once the previous world is completed, exactly one of this method and the next is true: this
    // one for kind 1 with ads not removed, the other in all other cases. Before that both are
    // false.
    return adsKind == 1 && !adsRemoved && get_PreviousWorldCompleted();
}

bool WorldRecord::PreviousWorldCompletedUnlessKindOne(int32_t, int32_t, int32_t adsKind, bool adsRemoved)
{
    if (adsKind == 1 && !adsRemoved)
        return false;
    return get_PreviousWorldCompleted();
}

Ref<System::String> WorldRecord::Title(Ref<LocalizationService> localization)
{
    return System::String::Concat(localization->GetText(Text(kWorldWordKey)), Text(kTitleSeparator), get_NumberText());
}

Ref<System::String> WorldRecord::get_NumberText()
{
    return Text(std::to_string(number).c_str());
}

} // namespace Game
