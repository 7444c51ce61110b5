/*
 * Names the file of a level's saved entry from the level's path prefix and the entry's id, and
 * tells whether it exists. Exists screens the id first and then goes through PathOf, which raises
 * for a level without a world.
 */
#include "Game/Progress/LevelEntryFiles.h"

#include "Game/Persistence/SavedEntries.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game::LevelEntryFiles
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Object> Message(const std::string& text)
{
    return Ref<System::Object>(System::String::New(text.c_str(), text.size()));
}
} // namespace

std::string IdText(const Ref<System::String>& id)
{
    return id.IsNull() ? std::string("<none>") : id->ToUTF8();
}

Ref<System::String> PathOf(const Ref<LevelRecord>& level, const Ref<System::String>& id, const char* kind)
{
    // The world is needed because the prefix is made from two progress messages, the world's and
    // the level's.
    if (level.IsNull() || level->get_World().IsNull())
        SR::Raise<System::ArgumentException>("The %s entry %s belongs to no level of a world.", kind,
                                             IdText(id).c_str());
    Ref<System::String> prefix =
        Persistence::ProfileStore::GetLevelPathPrefix(level->get_World()->get_Progress(), level->get_Progress());
    return Persistence::ProfileStore::AppendNamePart(prefix, id);
}

bool Exists(const Ref<LevelRecord>& level, const Ref<System::String>& id, const char* kind,
            const char* noFileNamePrefix)
{
    // This test precedes PathOf, so an unusable id is answered with false even when the level has
    // no world.
    if (!Persistence::ProfileStore::IsPlainNamePart(id))
    {
        MirelEngine::Debug::DebugLogWarningMessage(Message(noFileNamePrefix + IdText(id)));
        return false;
    }
    return SavedEntryFiles::Exists(PathOf(level, id, kind));
}
} // namespace Game::LevelEntryFiles
