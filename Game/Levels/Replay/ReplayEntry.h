#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"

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

} // namespace Game

// The owner's class, complete wherever an entry is.
#include "Game/Levels/Records/LevelRecord.h"
