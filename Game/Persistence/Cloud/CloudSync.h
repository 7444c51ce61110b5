#pragma once

#include "Game/Framework/Routines/RoutineTask.h"
#include "Game/Persistence/Cloud/CloudTransferWorker.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// The component that mirrors the save files into the cloud store. Every save path writes through
// it (to the cloud-aware save-file store once initialised, else straight to the local files); it
// decides when the local files and the cloud copy are brought together and in which direction,
// and puts a conflict to the player: when local files changed while the cloud was unavailable, or
// when a remote change list would download over a local copy newer than the cloud's, both copies
// are kept, the conflict flag is set and the player chooses. The flag is cleared only once the
// chosen transfer has gone through (a replace of the cloud first keeps the cloud's files in the save
// root's cloud-copies folder), so an answer that failed, or a process that ended while asking,
// asks again. Only Ready takes new work. Main thread routines.
namespace Game::Persistence
{

namespace CloudSyncState
{
inline constexpr int32_t kUninitialised = 0;
inline constexpr int32_t kTransferring = 1;
inline constexpr int32_t kReady = 2;
inline constexpr int32_t kUpdating = 3;
inline constexpr int32_t kResolvingConflict = 4;
inline constexpr int32_t kApplying = 5;
} // namespace CloudSyncState

// The player's answer to a conflict: 0 keeps this device's files, anything else takes the cloud's.
class ConflictChoice final : public System::Object
{
    MIREL_CLASS(ConflictChoice, System::Object, "Game.Persistence", "ConflictChoice")
    MIREL_FIELD(int32_t, choice) = 0;
};

using RoutineFactory = Mirel::ScriptRuntime::Delegate<Routine()>;
using ConflictRoutineFactory = Mirel::ScriptRuntime::Delegate<Routine(Ref<ConflictChoice>)>;

class CloudSync : public Tarnwell::RoutineTask
{
    MIREL_CLASS(CloudSync, Tarnwell::RoutineTask, "Game.Persistence", "CloudSync")

    // Own writes show up as remote changes for this long; remote and local times this close match.
    static constexpr int64_t kOwnChangeWindowTicks = 90 * System::DateTime::kTicksPerSecond;
    static constexpr int64_t kStampToleranceTicks = 3 * System::DateTime::kTicksPerSecond;

    MIREL_FIELD_F(Ref<ICloudStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CloudTransferWorker>, worker, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<RoutineFactory>, BeforeTransfer);
    MIREL_FIELD(Ref<RoutineFactory>, TransferStarted);
    MIREL_FIELD(Ref<ConflictRoutineFactory>, ResolveConflict);
    MIREL_FIELD(Ref<RoutineFactory>, BeforeUpdate);
    MIREL_FIELD_F(int32_t, syncState, Mirel::ScriptRuntime::kFieldPrivate) = CloudSyncState::kUninitialised;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(float)>, Progress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, Verbose) = false;
    MIREL_FIELD(Ref<SaveFileStore>, FileStore);

    Routine Initialize(Ref<RoutineFactory> beforeTransfer, Ref<RoutineFactory> transferStarted,
                       Ref<ConflictRoutineFactory> resolveConflict, Ref<RoutineFactory> beforeUpdate);
    bool IsReady() const { return syncState == CloudSyncState::kReady; }
    // A pause save runs when no live sync is there or it is Ready.
    static bool AllowsPauseSave(const Ref<CloudSync>& sync);
    int32_t get_SyncState() const { return syncState; }
    void ToggleVerbose() { Verbose = !Verbose; }

    bool Exists(Ref<System::String> path);
    Ref<ByteArray> Read(Ref<System::String> path);
    // Read for a save of a known kind (bridges, replays): a file longer than maxLength bytes or
    // anything but a regular file raises without being read.
    Ref<ByteArray> ReadAtMost(Ref<System::String> path, int32_t maxLength);
    void Write(Ref<System::String> path, Ref<ByteArray> bytes);
    void Delete(Ref<System::String> path);
    Ref<NameList> ListLocalFiles();
    void add_Progress(Ref<ProgressHandler> handler) { Progress += handler.Get(); }
    void remove_Progress(Ref<ProgressHandler> handler) { Progress -= handler.Get(); }

    // Without a switch in the scene the sync is Ready from the second step on.
    Routine Start();
    Routine Execute(int32_t argument) override;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }

    void OnRemoteChanges(Ref<CloudChangeArray> changes);
    void OnAvailabilityChanged(bool available);
    void OnLocalFilesChanged();
    void OnTransferProgress(float progress) { Progress.Raise(progress); }
    bool IsConflictPending();

    bool ShouldSyncForChanges(Ref<CloudChangeArray> changes);
    static bool CompareWithLocal(Ref<CloudChangeArray> changes);
    // Some change's file was written here after the cloud's copy (by more than the tolerance):
    // downloading the list would drop that newer local save.
    static bool HasNewerLocalCopy(Ref<CloudChangeArray> changes);
    static bool IsAlreadyApplied(Ref<CloudChange> change);
    static bool MatchesLocalStamp(Ref<CloudChange> change);
    void LogChanges(Ref<CloudChangeArray> changes);
    static Ref<System::String> FormatChange(Ref<CloudChange> change);

    Routine TransferRoutine(int32_t mode);
    Routine ApplyRoutine(int32_t mode);
    Routine UpdateRoutine();
    Routine ResolveConflictRoutine();

    MIREL_METHOD(Initialize)
    MIREL_METHOD(IsReady)
    MIREL_METHOD(ToggleVerbose)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(ReadAtMost)
    MIREL_METHOD(Write)
    MIREL_METHOD(Delete)
    MIREL_METHOD(ListLocalFiles)
    MIREL_METHOD(add_Progress)
    MIREL_METHOD(remove_Progress)
    MIREL_METHOD(Start)
    MIREL_METHOD(OnRemoteChanges)
    MIREL_METHOD(OnAvailabilityChanged)
    MIREL_METHOD(OnLocalFilesChanged)
    MIREL_METHOD(OnTransferProgress)
    MIREL_METHOD(IsConflictPending)
    MIREL_METHOD(ShouldSyncForChanges)
    MIREL_METHOD(CompareWithLocal)
    MIREL_METHOD(HasNewerLocalCopy)
    MIREL_METHOD(IsAlreadyApplied)
    MIREL_METHOD(MatchesLocalStamp)
    MIREL_METHOD(LogChanges)
    MIREL_METHOD(FormatChange)
    MIREL_METHOD(TransferRoutine)
    MIREL_METHOD(ApplyRoutine)
    MIREL_METHOD(UpdateRoutine)
    MIREL_METHOD(ResolveConflictRoutine)

    void SetState(int32_t state);

    // The developers' two buttons at the screen's bottom left, drawn while the debug overlay has
    // its cloud option on: the first resolves a conflict, the second updates from the cloud, each
    // only when Ready.
    static constexpr const char* kResolveCaption = "Cloud: resolve conflict";
    static constexpr const char* kUpdateCaption = "Cloud: update";
    void OnGUI();

private:
    Ref<System::Object> Wait(Routine routine);
    Routine RunCallback(const Ref<RoutineFactory>& factory);
};

} // namespace Game::Persistence
