#pragma once

#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/LevelRecord.h"

#include <string>

// What the stores of a level's saved entries (bridges, replays) share of the level: an entry's file
// beside the profile, named by its level's path prefix and the entry's id (SavedEntryStore holds
// the rest). Main thread.
namespace Game::LevelEntryFiles
{
using Mirel::ScriptRuntime::Ref;

// The id as log lines show it; "<none>" for none.
std::string IdText(const Ref<System::String>& id);

// The file of the entry with this id in the level. Raises ArgumentException, naming the kind of
// entry ("bridge", "replay"), when the level belongs to no world.
Ref<System::String> PathOf(const Ref<LevelRecord>& level, const Ref<System::String>& id, const char* kind);

// Whether the entry's file exists. Ids come from saved profiles, damaged ones too: an id that
// cannot name a file means no file, with a warning of the prefix and the id, so that the entry is
// dropped rather than every level with it.
bool Exists(const Ref<LevelRecord>& level, const Ref<System::String>& id, const char* kind,
            const char* noFileNamePrefix);

} // namespace Game::LevelEntryFiles
