#pragma once

#include "Game/Bridge/BridgeEntry.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// The files of the saved bridges, one per entry, under the persistent data path through the local
// file store: named by the level's path prefix, the separator and the entry's id. A write is
// logged, stamps the entry with the time and leaves the profile's save to the caller (SaveProfile),
// so the profile lists exactly the entries whose files were written. Main thread.
namespace Game
{

class BridgeEntryStore : public Tarnwell::InjectableBehaviour, public IBridgeEntryFiles
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeEntryStore, Tarnwell::InjectableBehaviour, "Game", "BridgeEntryStore")
    MIREL_IMPLEMENTS(IBridgeEntryFiles)
    BridgeEntryStore() : InjectableBehaviour() {}
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kWritingPrefix = "Writing the bridge file of entry ";
    static constexpr const char* kWriteFailedPrefix = "The bridge file could not be written: ";
    static constexpr const char* kProfileFailedPrefix = "The profile could not be saved: ";
    static constexpr const char* kNoFileNamePrefix = "The bridge entry's id cannot name a file, so it has none: ";

    MIREL_FIELD(Ref<Persistence::ProfileSerializer>, serializer);
    MIREL_FIELD(Ref<Persistence::ProfileStore>, profileStore);
    MIREL_FIELD(Ref<Persistence::PlayerProfile>, profile);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The level's path prefix, the separator and the entry's id; an id that could leave the
    // folder raises ArgumentException.
    static Ref<System::String> PathOf(Ref<BridgeEntry> entry);
    // False, with a warning, for an entry whose id cannot name a file.
    bool Exists(Ref<BridgeEntry> entry) override;
    // A missing file raises as the file store does.
    Ref<ByteArray> Read(Ref<BridgeEntry> entry);
    // Logs the id, writes (a failure of the file system is logged, not raised; a name that could
    // leave the folder raises ArgumentException before anything is written), then stamps the
    // entry with the current UTC time.
    void Write(Ref<BridgeEntry> entry, Ref<ByteArray> bytes);
    void Delete(Ref<BridgeEntry> entry);
    // The profile serialized, then written when that succeeded; a refused write is one error line.
    // True when the file was written.
    bool SaveProfile();
    MIREL_METHOD(PathOf)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)
    MIREL_METHOD(Delete)
    MIREL_METHOD(SaveProfile)
    // The interface's further operation, which nothing of the game needs: raises
    // NotImplementedException.
    void Synchronize();
    MIREL_METHOD(Synchronize)
};

} // namespace Game
