/*
 * Turns a saved replay's entry into its file's path and reads, checks or deletes that file through
 * the shared entry-file helpers. Read and Delete both take their path from PathOf, so a null entry
 * or a refused id raises before a file is touched. IsDamaged runs the same Read and turns its
 * managed exceptions into a warning and a plain true.
 */
#include "Game/Levels/SavedReplays/ReplayFileStore.h"

#include "Game/Progress/LevelEntryFiles.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Utilities/ExceptionText.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string IdOf(const Ref<ReplayEntry>& entry)
{
    return LevelEntryFiles::IdText(entry->get_Id());
}
} // namespace

Ref<Tarnwell::DependencySet> ReplayFileStore::DeclareDependencies()
{
    return DeclareProfileDependencies();
}

Ref<System::String> ReplayFileStore::PathOf(Ref<ReplayEntry> entry)
{
    if (entry.IsNull())
        SR::Raise<System::ArgumentNullException>("entry");
    return LevelEntryFiles::PathOf(entry->get_Level(), entry->get_Id(), kEntryKind);
}

bool ReplayFileStore::Exists(Ref<ReplayEntry> entry)
{
    if (entry.IsNull())
        SR::Raise<System::ArgumentNullException>("entry");
    return LevelEntryFiles::Exists(entry->get_Level(), entry->get_Id(), kEntryKind, kNoFileNamePrefix);
}

Ref<ReplayFileStore::ByteArray> ReplayFileStore::Read(Ref<ReplayEntry> entry)
{
    Ref<ByteArray> bytes = SavedEntryFiles::ReadAtMost(PathOf(entry), kMaxFileLength);
    // Reached only when the read did not raise. IsDamaged reads through here as well, so its
    // checks raise the event too.
    FileRead.Raise();
    return bytes;
}

bool ReplayFileStore::IsDamaged(Ref<ReplayEntry> entry)
{
    if (entry.IsNull())
        return true;
    try
    {
        // Asked before Read, whose PathOf would raise for such an id: this way the warning names
        // the id itself.
        if (!Persistence::ProfileStore::IsPlainNamePart(entry->get_Id()))
        {
            LogWarning(kDamagedPrefix + std::string("its entry's id cannot name a file: ") + IdOf(entry));
            return true;
        }
        // The serializer says why a clip does not read.
        return ReplayClipSerializer::Deserialize(Read(entry)).IsNull();
    }
    catch (const SR::ManagedException& failure)
    {
        LogWarning(kDamagedPrefix + ExceptionMessageOf(failure));
    }
    return true;
}

void ReplayFileStore::Delete(Ref<ReplayEntry> entry)
{
    SavedEntryFiles::Delete(PathOf(entry));
}
} // namespace Game
