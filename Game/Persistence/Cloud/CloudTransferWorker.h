#pragma once

#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// Brings the save root and the cloud store together in one of three directions: pull the cloud's
// files (or seed an empty cloud with the local ones), replace the cloud's files with the local ones
// (once every cloud file is kept in a folder of this replace's own in the save root's cloud-copies
// folder; otherwise the cloud is left as it is; a cloud file whose name cannot be a file here is
// left in the cloud, named in the log), or download the cloud's files over the local ones. Progress runs 0 to 1 in sixths over a sync.
// Beside it the lister of the local save files. Main thread routines on the context's host.
namespace Game::Persistence
{
using ProgressHandler = Mirel::ScriptRuntime::Delegate<void(float)>;

namespace TransferMode
{
inline constexpr int32_t kPullOrSeed = 0;
inline constexpr int32_t kReplaceCloud = 1;
inline constexpr int32_t kReplaceLocal = 2;
} // namespace TransferMode

class LocalFileLister final : public System::Object
{
    MIREL_CLASS(LocalFileLister, System::Object, "Game.Persistence", "LocalFileLister")

    // Every file under the folder and its subfolders, relative and slash-separated, in name order,
    // without the ignored ones (each logged).
    static void ListRelative(Ref<System::String> directory, Ref<NameList> result);
    static Ref<System::String> NormalizeSeparators(Ref<System::String> text);
    static bool ShouldSync(Ref<System::String> name);
    MIREL_METHOD(ListRelative)
    MIREL_METHOD(NormalizeSeparators)
    MIREL_METHOD(ShouldSync)
};

class CloudTransferWorker final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudTransferWorker, System::Object, "Game.Persistence", "CloudTransferWorker")
    CloudTransferWorker() = default;
    explicit CloudTransferWorker(Ref<CloudContext> cloudContext) : context(cloudContext) {}

    static constexpr const char* kBusyMessage = "A cloud transfer is already running.";

    MIREL_FIELD_F(bool, busy, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, succeeded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<CloudContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(float)>, Progress, Mirel::ScriptRuntime::kFieldPrivate);

    // A second sync while one runs raises InvalidOperationException; an unavailable store ends
    // at once with the progress at 1.
    Routine Sync(int32_t mode);
    // The local save files under root (the folder made when it is missing).
    Ref<NameList> ListLocalFiles(Ref<System::String> root);
    static void LogList(Ref<System::String> title, Ref<NameList> list);
    void ReportProgress(int32_t step);
    void add_Progress(Ref<ProgressHandler> handler) { Progress += handler.Get(); }
    void remove_Progress(Ref<ProgressHandler> handler) { Progress -= handler.Get(); }
    bool IsBusy() const { return busy; }
    // Whether the last sync that ended ran with the store available and no cloud operation failed.
    bool get_Succeeded() const { return succeeded; }

    MIREL_METHOD(Sync)
    MIREL_METHOD(ListLocalFiles)
    MIREL_METHOD(LogList)
    MIREL_METHOD(ReportProgress)
    MIREL_METHOD(add_Progress)
    MIREL_METHOD(remove_Progress)

private:
    Routine PullOrSeed(Ref<System::String> root, Ref<NameList> local, Ref<NameList> remote);
    Routine ReplaceCloud(Ref<System::String> root, Ref<NameList> local, Ref<NameList> remote);
    Routine ReplaceLocal(Ref<System::String> root, Ref<NameList> local, Ref<NameList> remote);
    Ref<System::Object> Wait(Routine routine);
};

} // namespace Game::Persistence
