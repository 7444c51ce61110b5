#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/BridgeEntry.h"
#include "Game/Progress/LevelRecord.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Game/Persistence/SavedEntries.h"

// The files of the saved bridges, one per entry (SavedEntryStore): named by the level's path
// prefix, the separator and the entry's id.
//
// A file that fails to load is never saved over: one that cannot be read is held (kept as it is,
// and no write of the store replaces it while the game runs, until a later read of it succeeds or
// it is deleted), one that reads but does not decode is moved aside to "<file>.corrupt" or the next
// free kept-aside name, as the profile's is, and held when that fails. When it opens, the store
// removes what writes of its files that never finished left beside them. Main thread.
namespace Game
{

class BridgeEntryStore;
using BridgeEntryStoreBase = SavedEntryStore<BridgeEntryStore, BridgeEntry>;

class BridgeEntryStore : public BridgeEntryStoreBase, public IBridgeEntryFiles
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeEntryStore, BridgeEntryStoreBase, "Game", "BridgeEntryStore")
    MIREL_IMPLEMENTS(IBridgeEntryFiles)
    BridgeEntryStore();

    static constexpr const char* kEntryKind = "bridge";
    static constexpr const char* kWritingPrefix = "Writing the bridge file of entry ";
    static constexpr const char* kWriteFailedPrefix = "The bridge file could not be written: ";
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
    // The level's newest file of an entry's name that no entry names and that reads as a bridge
    // as the slot reads it, within kMaxFileLength; one with parts goes before an empty one.
    Ref<System::String> FindUnnamedBridgeId(Ref<LevelRecord> level) override;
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
    // A held file is not written: a warning, and no stamp.
    bool RefusesWrite(Ref<BridgeEntry> entry, Ref<System::String> path);
    // Deletes the file, held or not.
    void Delete(Ref<BridgeEntry> entry);
    // Removes, for the names of the store's own pattern (a level's path prefix, the separator and
    // an id as new entries get), the files that writes whose process ended in them left; a write
    // under way is left alone. Runs once the store is set up.
    void RemoveUnfinishedWrites();
    MIREL_METHOD(PathOf)
    MIREL_METHOD(Exists)
    MIREL_METHOD(FindUnnamedBridgeId)
    MIREL_METHOD(Read)
    MIREL_METHOD(ReadForLoad)
    MIREL_METHOD(KeepAside)
    MIREL_METHOD(IsHeld)
    MIREL_METHOD(Delete)
    MIREL_METHOD(RemoveUnfinishedWrites)
};

} // namespace Game
