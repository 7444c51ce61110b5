#pragma once

// What a level's saved bridges and saved replays share: the entry over its message in the level's
// progress, and the store of the entries' files, one file per entry beside the profile. The
// concrete entries and stores (BridgeEntry and BridgeEntryStore, ReplayEntry and ReplayFileStore)
// add what is theirs alone. Main thread.
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Utilities/ExceptionText.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdint>
#include <string>

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The entries' files by full path: through the scene's cloud sync while it lives (once initialised
// a write is stamped and mirrored, and a change made while the cloud is away flags a conflict), else
// straight through the local file store, as the profile's file goes.
namespace SavedEntryFiles
{
bool Exists(Ref<System::String> path);
// A file longer than maxLength bytes, or anything but a regular file, raises without being read.
Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> ReadAtMost(Ref<System::String> path, int32_t maxLength);
void Write(Ref<System::String> path, Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> bytes);
void Delete(Ref<System::String> path);
} // namespace SavedEntryFiles

// A saved entry of a level: its entry message (id, the name the player gave, its time stamp and
// what else the kind keeps); the concrete entry adds the level that owns it. The entry's file is
// named by the id. Made by the level's record.
template <class TMessage>
class SavedEntry : public Tarnwell::ObservableSource
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(SavedEntry, Tarnwell::ObservableSource, "Game", "SavedEntry", TMessage)
    SavedEntry() = default;
    explicit SavedEntry(Ref<TMessage> entryMessage) : message(entryMessage) {}

    MIREL_FIELD_F(Ref<TMessage>, message, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<TMessage> get_Message() { return message; }
    Ref<System::String> get_Id() { return message->id; }
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_Id)

    // The name the player gave; a set notifies.
    Ref<System::String> get_Name() { return message->name; }
    void set_Name(Ref<System::String> value)
    {
        message->name = value;
        NotifyListeners();
    }
    // The wrapped message object itself, not an equal one.
    bool IsMessage(Ref<TMessage> other) { return other.Get() == message.Get(); }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(set_Name)
    MIREL_METHOD(IsMessage)
};

// The files of a kind of saved entry, one per entry, under the persistent data path through
// SavedEntryFiles: named by the level's path prefix, the separator and the entry's id (the
// concrete store's static PathOf). A write is logged, stamps the entry with the time and leaves
// the profile's save to the caller (SaveProfile), so the profile lists exactly the entries whose
// files were written. The concrete store TSelf names its kind (kEntryKind) and its log lines
// (kWritingPrefix, kWriteFailedPrefix), and may refuse to write a file (RefusesWrite).
template <class TSelf, class TEntry>
class SavedEntryStore : public Tarnwell::InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(SavedEntryStore, Tarnwell::InjectableBehaviour, "Game", "SavedEntryStore",
                                            TSelf, TEntry)
    SavedEntryStore() : InjectableBehaviour() {}
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kProfileFailedPrefix = "The profile could not be saved: ";

    MIREL_FIELD(Ref<Persistence::ProfileSerializer>, serializer);
    MIREL_FIELD(Ref<Persistence::ProfileStore>, profileStore);
    MIREL_FIELD(Ref<Persistence::PlayerProfile>, profile);

    // Logs the id, writes (a failure of the file system is logged, not raised; a name that could
    // leave the folder raises ArgumentException before anything is written), then stamps the entry
    // with the current UTC time. A file the store refuses to write is left alone, without a stamp.
    void Write(Ref<TEntry> entry, Ref<ByteArray> bytes)
    {
        if (entry.IsNull())
            Mirel::ScriptRuntime::Raise<System::ArgumentNullException>("entry");
        Ref<System::String> id = entry->get_Id();
        LogInfo(TSelf::kWritingPrefix + (id.IsNull() ? std::string("<none>") : id->ToUTF8()));
        // A name that would leave the folder is the caller's fault and raises; only the file
        // system's failures are the store's to log.
        Ref<System::String> path = TSelf::PathOf(entry);
        if (static_cast<TSelf*>(this)->RefusesWrite(entry, path))
            return;
        try
        {
            SavedEntryFiles::Write(path, bytes);
        }
        catch (const Mirel::ScriptRuntime::ManagedException& failure)
        {
            LogError(TSelf::kWriteFailedPrefix + ExceptionMessageOf(failure));
        }
        entry->SetTime(System::DateTime::get_UtcNow());
    }
    // Whether the entry's file at the path is not to be written; none is, unless the concrete
    // store says so (it logs why).
    bool RefusesWrite(Ref<TEntry>, Ref<System::String>) { return false; }
    // The profile serialized, then written when that succeeded; a refused write is one error line.
    // True when the file was written.
    bool SaveProfile()
    {
        Ref<Persistence::ByteArray> bytes;
        if (profile.IsNull() || !profile->TrySerialize(serializer, bytes))
            return false;
        try
        {
            profileStore->Write(bytes);
        }
        catch (const Mirel::ScriptRuntime::ManagedException& failure)
        {
            LogError(kProfileFailedPrefix + ExceptionMessageOf(failure));
            return false;
        }
        return true;
    }
    // The interface's further operation, which nothing of the game needs: raises
    // NotImplementedException.
    void Synchronize()
    {
        Mirel::ScriptRuntime::Raise<System::NotImplementedException>("The %s store keeps no remote copy.",
                                                                     TSelf::kEntryKind);
    }
    MIREL_METHOD(Write)
    MIREL_METHOD(SaveProfile)
    MIREL_METHOD(Synchronize)

protected:
    // The profile, its serializer and its file's store, which every write of the profile needs.
    Ref<Tarnwell::DependencySet> DeclareProfileDependencies()
    {
        Ref<InjectableBehaviour> self(this);
        return Combine3(Inject<Persistence::ProfileSerializer>(self, serializer),
                        Inject<Persistence::ProfileStore>(self, profileStore),
                        Inject<Persistence::PlayerProfile>(self, profile));
    }
};

} // namespace Game
