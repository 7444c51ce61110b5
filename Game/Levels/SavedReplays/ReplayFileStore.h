#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/ReplayEntry.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Game/Persistence/SavedEntries.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The files of the saved replays, one per entry (SavedEntryStore): named by the level's path
// prefix, the separator and the entry's id. A file that cannot be read or does not hold a replay
// clip is damaged: the lists show it as such, and nothing raises for it. Main thread.
namespace Game
{

class ReplayFileStore;
using ReplayFileStoreBase = SavedEntryStore<ReplayFileStore, ReplayEntry>;

class ReplayFileStore : public ReplayFileStoreBase, public IReplayEntryFiles, public ISavedReplayBytes
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayFileStore, ReplayFileStoreBase, "Game", "ReplayFileStore")
    MIREL_IMPLEMENTS(IReplayEntryFiles)
    MIREL_IMPLEMENTS(ISavedReplayBytes)
    ReplayFileStore() : ReplayFileStoreBase() {}
    using ReadHandler = Mirel::ScriptRuntime::Delegate<void()>;

    static constexpr const char* kEntryKind = "replay";
    static constexpr const char* kWritingPrefix = "Writing the replay file of entry ";
    static constexpr const char* kWriteFailedPrefix = "The replay file could not be written: ";
    static constexpr const char* kDamagedPrefix = "The replay file cannot be read: ";
    static constexpr const char* kNoFileNamePrefix = "The replay entry's id cannot name a file, so it has none: ";
    // Far above any recorded run; a longer file is not read.
    static constexpr int32_t kMaxFileLength = 64 * 1024 * 1024;

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, FileRead, Mirel::ScriptRuntime::kFieldPrivate);

    void add_FileRead(Ref<ReadHandler> handler) { FileRead += handler.Get(); }
    void remove_FileRead(Ref<ReadHandler> handler) { FileRead -= handler.Get(); }
    MIREL_METHOD(add_FileRead)
    MIREL_METHOD(remove_FileRead)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The level's path prefix, the separator and the entry's id; an id that could leave the
    // folder raises ArgumentException.
    static Ref<System::String> PathOf(Ref<ReplayEntry> entry);
    // False, with a warning, for an entry whose id cannot name a file.
    bool Exists(Ref<ReplayEntry> entry) override;
    // The file's bytes, then FileRead. A missing file, anything but a regular file and one longer
    // than kMaxFileLength raise.
    Ref<ByteArray> Read(Ref<ReplayEntry> entry) override;
    // Whether the entry's file cannot be read or does not hold a replay clip (a warning says why);
    // raises nothing.
    bool IsDamaged(Ref<ReplayEntry> entry);
    void Delete(Ref<ReplayEntry> entry);
    MIREL_METHOD(PathOf)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(IsDamaged)
    MIREL_METHOD(Delete)
};

} // namespace Game
