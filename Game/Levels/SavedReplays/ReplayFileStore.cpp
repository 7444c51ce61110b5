#include "Game/Levels/SavedReplays/ReplayFileStore.h"

#include "Game/Persistence/LocalFileStore.h"
#include "Game/Progress/LevelEntryFiles.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Utilities/ExceptionText.h"
#include "Game/Utilities/LogLines.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::LocalFileStore;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string IdOf(const Ref<ReplayEntry>& entry)
{
    return LevelEntryFiles::IdText(entry->get_Id());
}

constexpr const char* kEntryKind = "replay";
} // namespace

Ref<Tarnwell::DependencySet> ReplayFileStore::DeclareDependencies()
{
    Ref<ReplayFileStore> self(this);
    return Combine3(Inject<Persistence::ProfileSerializer>(self, serializer),
                    Inject<Persistence::ProfileStore>(self, profileStore),
                    Inject<Persistence::PlayerProfile>(self, profile));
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
    Ref<ByteArray> bytes = LocalFileStore::ReadAtMost(PathOf(entry), kMaxFileLength);
    FileRead.Raise();
    return bytes;
}

bool ReplayFileStore::IsDamaged(Ref<ReplayEntry> entry)
{
    if (entry.IsNull())
        return true;
    try
    {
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

void ReplayFileStore::Write(Ref<ReplayEntry> entry, Ref<ByteArray> bytes)
{
    if (entry.IsNull())
        SR::Raise<System::ArgumentNullException>("entry");
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text(kWritingPrefix + IdOf(entry))));
    // A name that would leave the folder is the caller's fault and raises; only the file
    // system's failures are the store's to log.
    Ref<System::String> path = PathOf(entry);
    try
    {
        LocalFileStore::Write(path, bytes);
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(kWriteFailedPrefix + ExceptionMessageOf(failure));
    }
    entry->SetTime(System::DateTime::get_UtcNow());
}

void ReplayFileStore::Delete(Ref<ReplayEntry> entry)
{
    LocalFileStore::Delete(PathOf(entry));
}

bool ReplayFileStore::SaveProfile()
{
    return LevelEntryFiles::SaveProfile(profile, serializer, profileStore, kProfileFailedPrefix);
}

void ReplayFileStore::Synchronize()
{
    SR::Raise<System::NotImplementedException>("The replay store keeps no remote copy.");
}

} // namespace Game
