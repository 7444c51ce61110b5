#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Progress/EntryNames.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// A saved replay of a level: its entry message in the level's progress (identifier, name, time
// stamp, result, score) with the level that owns it. The replay file is named by the identifier.
// Made by the level's record; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelRecord;

class ReplayEntry final : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayEntry, Tarnwell::ObservableSource, "Game", "ReplayEntry")
    ReplayEntry() = default;
    ReplayEntry(Ref<Persistence::LevelEntryRecord> entryMessage, Ref<LevelRecord> owner)
        : level(owner)
        , message(entryMessage)
    {
    }

    MIREL_FIELD_F(Ref<LevelRecord>, level, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::LevelEntryRecord>, message, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<LevelRecord> get_Level() { return level; }
    Ref<Persistence::LevelEntryRecord> get_Message() { return message; }
    Ref<System::String> get_Id() { return message->id; }
    MIREL_METHOD(get_Level)
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_Id)

    // The name the player gave, the run's stars and score; a set notifies.
    Ref<System::String> get_Name() { return message->name; }
    void set_Name(Ref<System::String> value)
    {
        message->name = value;
        NotifyListeners();
    }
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
    // The wrapped message object itself, not an equal one.
    bool IsMessage(Ref<Persistence::LevelEntryRecord> other) { return other.Get() == message.Get(); }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(set_Name)
    MIREL_METHOD(get_Stars)
    MIREL_METHOD(set_Stars)
    MIREL_METHOD(get_Score)
    MIREL_METHOD(set_Score)
    MIREL_METHOD(get_Time)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(IsMessage)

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
#include "Game/Progress/LevelRecord.h"
