#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Progress/EntryNames.h"
#include "Game/Persistence/SavedEntries.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// A saved replay of a level: its entry message in the level's progress (identifier, name, time
// stamp, result, score) with the level that owns it. The replay file is named by the identifier.
// Made by the level's record; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelRecord;

using ReplayEntryBase = SavedEntry<Persistence::LevelEntryRecord>;

class ReplayEntry final : public ReplayEntryBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayEntry, ReplayEntryBase, "Game", "ReplayEntry")
    ReplayEntry() = default;
    ReplayEntry(Ref<Persistence::LevelEntryRecord> entryMessage, Ref<LevelRecord> owner)
        : ReplayEntryBase(entryMessage), level(owner)
    {
    }

    MIREL_FIELD_F(Ref<LevelRecord>, level, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<LevelRecord> get_Level() { return level; }
    MIREL_METHOD(get_Level)

    // The run's result as the run evaluation gave it (0 undecided, 1 failed, 2 won; the replay
    // list shows two stars for a won run) and its score; a set notifies.
    int32_t get_Stars() { return int32_t(message->kind); }
    void set_Stars(int32_t value)
    {
        message->kind = static_cast<Persistence::LevelEntryKind>(value);
        NotifyListeners();
    }
    int32_t get_Score() { return message->score; }
    void set_Score(int32_t value)
    {
        message->score = value;
        NotifyListeners();
    }
    // The stored ticks as a UTC date and time.
    System::DateTime get_Time() { return System::DateTime(message->savedTicks, System::DateTimeKind::Utc); }
    // Stores the time converted to UTC, then notifies.
    void SetTime(System::DateTime time)
    {
        message->savedTicks = time.ToUniversalTime().get_Ticks();
        NotifyListeners();
    }
    MIREL_METHOD(get_Stars)
    MIREL_METHOD(set_Stars)
    MIREL_METHOD(get_Score)
    MIREL_METHOD(set_Score)
    MIREL_METHOD(get_Time)
    MIREL_METHOD(SetTime)

    // The longest name a replay may have.
    static constexpr int32_t kMaxNameLength = 64;

    // Why a name the player typed cannot be a replay's name, or null when it can (see EntryNames);
    // a name longer than kMaxNameLength UTF-16 units is refused too.
    static const char* NameRefusal(const Ref<System::String>& name)
    {
        return EntryNames::Refusal(name, kMaxNameLength, "it is longer than 64 characters");
    }
};

// What the level registry reads of the replay file store: whether an entry's file is there.
class IReplayEntryFiles
{
    MIREL_INTERFACE(IReplayEntryFiles, "Game", "IReplayEntryFiles")
    virtual bool Exists(Ref<ReplayEntry> entry) = 0;
    MIREL_METHOD(Exists)

protected:
    ~IReplayEntryFiles() = default;
};

// What saved-replay playback reads of the replay file store: an entry's stored bytes.
class ISavedReplayBytes
{
    MIREL_INTERFACE(ISavedReplayBytes, "Game", "ISavedReplayBytes")
    virtual Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> Read(Ref<ReplayEntry> entry) = 0;
    MIREL_METHOD(Read)

protected:
    ~ISavedReplayBytes() = default;
};

} // namespace Game

// The owner's class, complete wherever an entry is.
