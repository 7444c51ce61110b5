#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Progress/EntryNames.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Game/Persistence/SavedEntries.h"

// A saved bridge of a level: its entry message in the level's progress (identifier, name, time
// stamp) with the level that owns it. The file that holds the bridge is named by the identifier.
// Made by the level's record; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelRecord;

using BridgeEntryBase = SavedEntry<Persistence::BridgeSlotRecord>;

class BridgeEntry final : public BridgeEntryBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeEntry, BridgeEntryBase, "Game", "BridgeEntry")
    BridgeEntry() = default;
    BridgeEntry(Ref<Persistence::BridgeSlotRecord> entryMessage, Ref<LevelRecord> owner)
        : BridgeEntryBase(entryMessage), level(owner)
    {
    }

    MIREL_FIELD_F(Ref<LevelRecord>, level, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<LevelRecord> get_Level() { return level; }
    MIREL_METHOD(get_Level)

    // The stored ticks as a UTC date and time.
    System::DateTime get_Time() { return System::DateTime(message->modifiedTicks, System::DateTimeKind::Utc); }
    // Stores the time converted to UTC, then notifies.
    void SetTime(System::DateTime time)
    {
        message->modifiedTicks = time.ToUniversalTime().get_Ticks();
        NotifyListeners();
    }
    MIREL_METHOD(get_Time)
    MIREL_METHOD(SetTime)

    // Why a name the player typed cannot be a saved bridge's name, or null when it can (see
    // EntryNames).
    static const char* NameRefusal(const Ref<System::String>& name) { return EntryNames::Refusal(name); }
};

// What the level registry reads of the saved-bridge file store: whether an entry's file is there,
// and the bridge file of a level that no entry names any more (a damaged profile's id).
class IBridgeEntryFiles
{
    MIREL_INTERFACE(IBridgeEntryFiles, "Game", "IBridgeEntryFiles")
    virtual bool Exists(Ref<BridgeEntry> entry) = 0;
    // The id of a file named as the level's new entries are that no bridge or replay entry of the
    // level names and that holds a bridge, the latest written of several; null when there is none.
    virtual Ref<System::String> FindUnnamedBridgeId(Ref<LevelRecord> level) = 0;
    MIREL_METHOD(Exists)
    MIREL_METHOD(FindUnnamedBridgeId)

protected:
    ~IBridgeEntryFiles() = default;
};

} // namespace Game

// The owner's class, complete wherever an entry is.
