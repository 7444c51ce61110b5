/*
 * Finds, reads, sets aside and deletes the files of bridge entries, and keeps the list of paths
 * that must not be written over. The per-entry methods turn the entry into a path through PathOf,
 * and that path is also the key in heldFiles, so a hold belongs to the file and not to the entry
 * object. ReadForLoad and KeepAside add a hold when they fail, a later successful ReadForLoad or a
 * Delete drops it, and RefusesWrite consults it. The clean-up of leftovers runs from the set-up
 * coroutine, after the dependencies have been yielded.
 */
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Progress/LevelEntryFiles.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/Utilities/ExceptionText.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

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

// An id as new entries get: a GUID's text, lower-case hexadecimal digits in groups of 8, 4, 4, 4
// and 12 joined by hyphens.
bool IsNewEntryId(std::string_view id)
{
    // 32 digits and 4 hyphens.
    if (id.size() != 36)
        return false;
    for (size_t i = 0; i < id.size(); ++i)
    {
        const char c = id[i];
        // The hyphens follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A file name of the store's own: a group's id, the separator, a level's id, the separator and an
// id as new entries get. The other files under the persistent data path are never touched.
bool IsOwnFileName(const std::string& name)
{
    const std::string separator = Persistence::ProfileStore::kLevelPathSeparator;
    // The shortest name has one character for the group and one for the level. Passing this test
    // also keeps the unsigned subtractions below from wrapping.
    if (name.size() < 36 + 2 * separator.size() + 2)
        return false;
    const size_t idStart = name.size() - 36;
    if (!IsNewEntryId(std::string_view(name).substr(idStart)) ||
        name.compare(idStart - separator.size(), separator.size(), separator) != 0)
        return false;
    const std::string prefix = name.substr(0, idStart - separator.size());
    // The first separator must have text on both sides. With a one-character separator, a prefix
    // of 5 characters passes with it at 2 (3 < 5) and fails with it at 4 (5 < 5).
    const size_t between = prefix.find(separator);
    return between != std::string::npos && between > 0 && between + separator.size() < prefix.size();
}

// Both references are taken by value, so the coroutine's frame holds them while it is suspended.
Ref<System::Collections::IEnumerator> StoreSetUp(Ref<BridgeEntryStore> store, Ref<System::Object> dependencies)
{
    // The clean-up runs only when the enumerator is resumed after this yield.
    co_yield dependencies;
    store->RemoveUnfinishedWrites();
}
} // namespace

BridgeEntryStore::BridgeEntryStore()
    : BridgeEntryStoreBase(), heldFiles(System::Collections::Generic::List<Ref<System::String>>::New())
{
}

Ref<Tarnwell::DependencySet> BridgeEntryStore::DeclareDependencies()
{
    Ref<BridgeEntryStore> self(this);
    Ref<Tarnwell::DependencySet> dependencies = DeclareProfileDependencies();
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&StoreSetUp>(self, dependencies).GetObject());
}

Ref<System::String> BridgeEntryStore::PathOf(Ref<BridgeEntry> entry)
{
    if (entry.IsNull())
        SR::Raise<System::ArgumentNullException>("entry");
    return LevelEntryFiles::PathOf(entry->get_Level(), entry->get_Id(), kEntryKind);
}

bool BridgeEntryStore::Exists(Ref<BridgeEntry> entry)
{
    if (entry.IsNull())
        SR::Raise<System::ArgumentNullException>("entry");
    return LevelEntryFiles::Exists(entry->get_Level(), entry->get_Id(), kEntryKind, kNoFileNamePrefix);
}

Ref<System::String> BridgeEntryStore::FindUnnamedBridgeId(Ref<LevelRecord> level)
{
    // The path prefix is built from both the world's and the level's progress, so without either
    // there is nothing to search for.
    if (level.IsNull() || level->get_World().IsNull())
        return nullptr;
    const std::string prefix =
        Persistence::ProfileStore::GetLevelPathPrefix(level->get_World()->get_Progress(), level->get_Progress())
            ->ToUTF8() +
        Persistence::ProfileStore::kLevelPathSeparator;
    // Splits the prefix into the folder to list and the start of the file names: "a/bc" gives "a"
    // and "bc".
    const size_t slash = prefix.find_last_of('/');
    if (slash == std::string::npos)
        return nullptr;
    // Ids already in use by the current entry, the bridge entries or the replay entries; a file
    // with one of these ids is not offered.
    std::unordered_set<std::string> named;
    const auto name = [&](const Ref<System::String>& id) {
        if (!id.IsNull())
            named.insert(id->ToUTF8());
    };
    if (!level->currentBridgeEntry.IsNull())
        name(level->currentBridgeEntry->get_Id());
    for (const Ref<BridgeEntry>& entry : *level->get_BridgeEntries())
        name(entry->get_Id());
    for (const Ref<ReplayEntry>& entry : *level->get_ReplayEntries())
        name(entry->get_Id());
    const std::string leafPrefix = prefix.substr(slash + 1);
    // The newest that reads as a bridge; one with parts before an empty one, which is what any
    // later write of nothing leaves and holds nothing to take back.
    std::string found;
    std::filesystem::file_time_type foundTime;
    bool foundParts = false;
    // With an error code the iterator does not throw on a folder that cannot be opened: the loop
    // is skipped and the result is null. A failure while advancing ends the search with the best
    // file found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(prefix.substr(0, slash), error), end; !error && it != end;
         it.increment(error))
    {
        const std::string leaf = it->path().filename().string();
        if (leaf.compare(0, leafPrefix.size(), leafPrefix) != 0)
            continue;
        const std::string id = leaf.substr(leafPrefix.size());
        std::error_code status;
        // The cheap tests come first, so that only real candidates are read and decoded. A file
        // whose status cannot be read does not count as regular.
        if (!IsNewEntryId(id) || named.count(id) != 0 || !it->is_regular_file(status))
            continue;
        // Read as the slot will read it: a file that frames but does not decode would be kept
        // aside and the default bridge shown, with the player's file still named by nothing.
        Ref<Persistence::BridgeRecord> bridge;
        try
        {
            Ref<ByteArray> bytes = LocalFileStore::ReadAtMost(Text(it->path().string()), kMaxFileLength);
            // Decode returns its refusal without logging it, so passing over a file here leaves no
            // error line.
            if (!ModelBytesHelper::Decode(bytes, bridge).empty())
                continue;
        }
        catch (const SR::ManagedException&)
        {
            continue;
        }
        const bool parts = !bridge->parts.IsNull() && bridge->parts->Count() > 0;
        const std::filesystem::file_time_type time = it->last_write_time(status);
        // Having parts outranks being newer. An empty bridge from 12:00 gives way to one with
        // parts from 11:00, and an empty one from 13:00 does not replace that. Between equals the
        // later time wins, and a tie keeps the first found.
        if (found.empty() || (parts && !foundParts) || (parts == foundParts && time > foundTime))
        {
            found = id;
            foundTime = time;
            foundParts = parts;
        }
    }
    return found.empty() ? Ref<System::String>() : Text(found);
}

Ref<BridgeEntryStore::ByteArray> BridgeEntryStore::Read(Ref<BridgeEntry> entry)
{
    return SavedEntryFiles::ReadAtMost(PathOf(entry), kMaxFileLength);
}

Ref<BridgeEntryStore::ByteArray> BridgeEntryStore::ReadForLoad(Ref<BridgeEntry> entry)
{
    // Resolved outside the try, so an id that PathOf refuses raises to the caller and is not taken
    // for an unreadable file.
    Ref<System::String> path = PathOf(entry);
    try
    {
        Ref<ByteArray> bytes = SavedEntryFiles::ReadAtMost(path, kMaxFileLength);
        // Reached only once the read has succeeded. It walks backwards because RemoveAt shifts the
        // later items down, which would make a forward walk skip one.
        for (int32_t i = heldFiles->Count() - 1; i >= 0; --i)
            if (System::String::Equals((*heldFiles)[i], path))
                heldFiles->RemoveAt(i);
        return bytes;
    }
    catch (const SR::ManagedException& failure)
    {
        LogWarning(kUnreadablePrefix + ExceptionMessageOf(failure));
    }
    // The test keeps a path from being listed again when loads of the same file fail repeatedly.
    if (!IsHeld(entry))
        heldFiles->Add(path);
    return nullptr;
}

bool BridgeEntryStore::KeepAside(Ref<BridgeEntry> entry)
{
    Ref<System::String> path = PathOf(entry);
    std::string refusal;
    try
    {
        Ref<System::String> kept =
            LocalFileStore::MoveAside(path, Text(kCorruptSuffix), Persistence::PlayerProfile::kKeptAsideLimit);
        // A null result is reported as all the kept-aside names being taken, while an exception
        // brings its own text. Both go on to the error line and the hold below.
        if (!kept.IsNull())
        {
            LogWarning(kKeptAsidePrefix + kept->ToUTF8());
            return true;
        }
        refusal = "the " + std::to_string(Persistence::PlayerProfile::kKeptAsideLimit) +
                  " names for kept copies beside it are taken.";
    }
    catch (const SR::ManagedException& failure)
    {
        refusal = ExceptionMessageOf(failure);
    }
    LogError(kNotKeptAsidePrefix + refusal);
    // The unreadable file is still in its place, so the hold is what keeps a later write from
    // replacing it.
    if (!IsHeld(entry))
        heldFiles->Add(path);
    return false;
}

bool BridgeEntryStore::IsHeld(Ref<BridgeEntry> entry)
{
    Ref<System::String> path = PathOf(entry);
    // Compares paths, so two entry objects that lead to the same file share one hold.
    for (const Ref<System::String>& held : *heldFiles)
        if (System::String::Equals(held, path))
            return true;
    return false;
}

// The entry decides the answer; the path is used only for the warning.
bool BridgeEntryStore::RefusesWrite(Ref<BridgeEntry> entry, Ref<System::String> path)
{
    if (!IsHeld(entry))
        return false;
    LogWarning(kHeldPrefix + path->ToUTF8());
    return true;
}

void BridgeEntryStore::Delete(Ref<BridgeEntry> entry)
{
    Ref<System::String> path = PathOf(entry);
    // The file goes first: if this raises, the hold stays with the file that is still there.
    SavedEntryFiles::Delete(path);
    for (int32_t i = heldFiles->Count() - 1; i >= 0; --i)
        if (System::String::Equals((*heldFiles)[i], path))
            heldFiles->RemoveAt(i);
}

void BridgeEntryStore::RemoveUnfinishedWrites()
{
    Ref<Persistence::TextArray> names = LocalFileStore::GetNamesWithWriteFiles();
    for (int32_t i = 0; i < names->GetLength(); ++i)
    {
        Ref<System::String> name = (*names)[i];
        // The list can name files that belong to others, so names outside the store's own pattern
        // are passed over.
        if (!IsOwnFileName(name->ToUTF8()))
            continue;
        // Caught per name, so one failure does not stop the clean-up of the rest.
        try
        {
            if (LocalFileStore::RemoveLeftoversOf(name))
                MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text(kLeftoversPrefix + name->ToUTF8())));
        }
        catch (const SR::ManagedException& failure)
        {
            LogWarning(kLeftoversFailedPrefix + name->ToUTF8() + ": " + ExceptionMessageOf(failure));
        }
    }
}
} // namespace Game
