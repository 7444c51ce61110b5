#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/BridgeEntry.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// The files of the saved bridges, one per entry, under the persistent data path through the local
// file store: named by the level's path prefix, the separator and the entry's id. A write is
// logged, stamps the entry with the time and leaves the profile's save to the caller (SaveProfile),
// so the profile lists exactly the entries whose files were written.
//
// A file that fails to load is never saved over: one that cannot be read is held (kept as it is,
// and no write of the store replaces it while the game runs, until a later read of it succeeds or
// it is deleted), one that reads but does not decode is moved aside to "<file>.corrupt" or the next
// free kept-aside name, as the profile's is, and held when that fails. When it opens, the store
// removes what writes of its files that never finished left beside them. Main thread.
namespace Game
{

class BridgeEntryStore : public Tarnwell::InjectableBehaviour, public IBridgeEntryFiles
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeEntryStore, Tarnwell::InjectableBehaviour, "Game", "BridgeEntryStore")
    MIREL_IMPLEMENTS(IBridgeEntryFiles)
    BridgeEntryStore();
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kWritingPrefix = "Writing the bridge file of entry ";
    static constexpr const char* kWriteFailedPrefix = "The bridge file could not be written: ";
    static constexpr const char* kProfileFailedPrefix = "The profile could not be saved: ";
    static constexpr const char* kUnreadablePrefix = "The bridge file could not be read; it is kept as it is: ";
    static constexpr const char* kKeptAsidePrefix = "The bridge file does not read; it is kept aside as ";
    static constexpr const char* kNotKeptAsidePrefix = "The bridge file does not read and could not be kept aside: ";
    static constexpr const char* kHeldPrefix = "The bridge file that did not load is not saved over: ";
    static constexpr const char* kNoFileNamePrefix = "The bridge entry's id cannot name a file, so it has none: ";
    static constexpr const char* kLeftoversPrefix = "Removed what an unfinished write left of the bridge file ";
    static constexpr const char* kLeftoversFailedPrefix =
        "Could not remove what an unfinished write left of the bridge file ";
    static constexpr const char* kCorruptSuffix = ".corrupt";
    // Far above any bridge the building area can hold; a longer file is not read.
    static constexpr int32_t kMaxFileLength = 4 * 1024 * 1024;

    MIREL_FIELD(Ref<Persistence::ProfileSerializer>, serializer);
    MIREL_FIELD(Ref<Persistence::ProfileStore>, profileStore);
    MIREL_FIELD(Ref<Persistence::PlayerProfile>, profile);
    // The paths of the held files.
    MIREL_FIELD_F(Ref<System::Collections::Generic::List<Ref<System::String>>>, heldFiles,
                  Mirel::ScriptRuntime::kFieldPrivate);

    // The three collaborators, then the leftovers of unfinished writes removed.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The level's path prefix, the separator and the entry's id; an id that could leave the
    // folder raises ArgumentException.
    static Ref<System::String> PathOf(Ref<BridgeEntry> entry);
    // False, with a warning, for an entry whose id cannot name a file.
    bool Exists(Ref<BridgeEntry> entry) override;
    // A missing file, anything but a regular file and one longer than kMaxFileLength raise.
    Ref<ByteArray> Read(Ref<BridgeEntry> entry);
    // Read for a load: null, with a warning, when the file cannot be read, which is then held; a
    // read that succeeds lets a held file go.
    Ref<ByteArray> ReadForLoad(Ref<BridgeEntry> entry);
    // The entry's file, which read but did not decode, moved aside (a warning names where); when
    // that fails, an error line and the file is held. True when it was moved.
    bool KeepAside(Ref<BridgeEntry> entry);
    // Whether the entry's file is held.
    bool IsHeld(Ref<BridgeEntry> entry);
    // Logs the id, writes (a failure of the file system is logged, not raised; a name that could
    // leave the folder raises ArgumentException before anything is written), then stamps the
    // entry with the current UTC time. A held file is not written: a warning, and no stamp.
    void Write(Ref<BridgeEntry> entry, Ref<ByteArray> bytes);
    // Deletes the file, held or not.
    void Delete(Ref<BridgeEntry> entry);
    // Removes, for the names of the store's own pattern (a level's path prefix, the separator and
    // an id as new entries get), the files that writes whose process ended in them left; a write
    // under way is left alone. Runs once the store is set up.
    void RemoveUnfinishedWrites();
    // The profile serialized, then written when that succeeded; a refused write is one error line.
    // True when the file was written.
    bool SaveProfile();
    MIREL_METHOD(PathOf)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(ReadForLoad)
    MIREL_METHOD(KeepAside)
    MIREL_METHOD(IsHeld)
    MIREL_METHOD(Write)
    MIREL_METHOD(Delete)
    MIREL_METHOD(RemoveUnfinishedWrites)
    MIREL_METHOD(SaveProfile)
    // The interface's further operation, which nothing of the game needs: raises
    // NotImplementedException.
    void Synchronize();
    MIREL_METHOD(Synchronize)
};

} // namespace Game
