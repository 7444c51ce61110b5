/*
 * Routes the file operations on saved entries to the cloud sync or to the local file store. Each
 * function asks the profile store for the live sync anew and keeps no reference to it, so the
 * route may change from one call to the next. Errors raised by the chosen store pass through to
 * the caller.
 */
#include "Game/Persistence/SavedEntries.h"

#include "Game/Persistence/Cloud/CloudSync.h"

namespace Game::SavedEntryFiles
{
using Persistence::LocalFileStore;
using Persistence::ProfileStore;

bool Exists(Ref<System::String> path)
{
    Ref<Persistence::CloudSync> sync = ProfileStore::LiveSync();
    return sync.IsNull() ? LocalFileStore::Exists(path) : sync->Exists(path);
}

Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> ReadAtMost(Ref<System::String> path, int32_t maxLength)
{
    Ref<Persistence::CloudSync> sync = ProfileStore::LiveSync();
    return sync.IsNull() ? LocalFileStore::ReadAtMost(path, maxLength) : sync->ReadAtMost(path, maxLength);
}

void Write(Ref<System::String> path, Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> bytes)
{
    Ref<Persistence::CloudSync> sync = ProfileStore::LiveSync();
    if (sync.IsNull())
        LocalFileStore::Write(path, bytes);
    else
        sync->Write(path, bytes);
}

void Delete(Ref<System::String> path)
{
    Ref<Persistence::CloudSync> sync = ProfileStore::LiveSync();
    if (sync.IsNull())
        LocalFileStore::Delete(path);
    else
        sync->Delete(path);
}
} // namespace Game::SavedEntryFiles
