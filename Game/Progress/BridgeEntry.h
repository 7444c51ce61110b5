#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Progress/EntryNames.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// A saved bridge of a level: its entry message in the level's progress (identifier, name, time
// stamp) with the level that owns it. The file that holds the bridge is named by the identifier.
// Made by the level's record; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelRecord;

class BridgeEntry final : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeEntry, Tarnwell::ObservableSource, "Game", "BridgeEntry")
    BridgeEntry() = default;
    BridgeEntry(Ref<Persistence::BridgeSlotRecord> entryMessage, Ref<LevelRecord> owner)
        : level(owner), message(entryMessage)
    {
    }

    MIREL_FIELD_F(Ref<LevelRecord>, level, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::BridgeSlotRecord>, message, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<LevelRecord> get_Level() { return level; }
    Ref<Persistence::BridgeSlotRecord> get_Message() { return message; }
    Ref<System::String> get_Id() { return message->id; }
    MIREL_METHOD(get_Level)
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_Id)

    // The name the player gave; a set notifies.
    Ref<System::String> get_Name() { return message->name; }
    void set_Name(Ref<System::String> value)
    {
        message->name = value;
        NotifyListeners();
    }
    // The stored ticks as a UTC date and time.
    System::DateTime get_Time() { return System::DateTime(message->modifiedTicks, System::DateTimeKind::Utc); }
    // Stores the time converted to UTC, then notifies.
    void SetTime(System::DateTime time)
    {
        message->modifiedTicks = time.ToUniversalTime().get_Ticks();
        NotifyListeners();
    }
    // The wrapped message object itself, not an equal one.
    bool IsMessage(Ref<Persistence::BridgeSlotRecord> other) { return other.Get() == message.Get(); }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(set_Name)
    MIREL_METHOD(get_Time)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(IsMessage)

    // Why a name the player typed cannot be a saved bridge's name, or null when it can (see
    // EntryNames).
    static const char* NameRefusal(const Ref<System::String>& name) { return EntryNames::Refusal(name); }
};

// What the level registry reads of the saved-bridge file store: whether an entry's file is there.
class IBridgeEntryFiles
{
    MIREL_INTERFACE(IBridgeEntryFiles, "Game", "IBridgeEntryFiles")
    virtual bool Exists(Ref<BridgeEntry> entry) = 0;
    MIREL_METHOD(Exists)

protected:
    ~IBridgeEntryFiles() = default;
};

} // namespace Game

// The owner's class, complete wherever an entry is.
#include "Game/Progress/LevelRecord.h"
