#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/CompletionHandle.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Persistence/Cloud/CloudContext.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// The per-file steps of a cloud transfer (one cloud operation per file, retried the context's
// attempts, then one error line naming the file and a count on the context; the other files go on) and the names that never
// take part in one. A cloud name comes from another device's listing, so before a download touches
// the disk the name must be a plain relative path: no empty, "." or ".." part, no leading slash or
// backslash, no drive letter, no control character. Main thread.
namespace Game::Persistence
{
using NameList = System::Collections::Generic::List<Ref<System::String>>;
using Routine = Ref<System::Collections::IEnumerator>;
using HandleRoutineFactory =
    Mirel::ScriptRuntime::Delegate<Routine(Ref<System::String>, Ref<Tarnwell::CompletionHandle>)>;

// A component that is told whether a view is hidden: the storage helper beside it sets it from the
// view's visible state.
class ViewHiddenReceiver : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ViewHiddenReceiver, MirelEngine::MonoBehaviour, "Game.Persistence",
                                    "ViewHiddenReceiver")
    ViewHiddenReceiver() : MonoBehaviour() {}

    virtual void set_ViewHidden(bool hidden) = 0;
    MIREL_METHOD(set_ViewHidden)
};

// The names that never take part in a sync, and, as a component, the link between a view and the
// receiver beside it: whenever the view's dependants refresh, the receiver hears that the view is
// hidden (the negation of its visible state, or true while the view has never been shown or
// hidden). Nothing is told while the view is not ready.
class CloudStorageHelper final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudStorageHelper, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "CloudStorageHelper")
    CloudStorageHelper() : InjectableBehaviour() {}

    // The first marks hidden files (a write's own and kept copies begin with it).
    static constexpr const char* kIgnorePrefixes[] = {".", "~", "Logs/", "Temp/", "Cache/", "Crash"};

    // True when the name begins with any ignore prefix; with log set, that is logged.
    static bool IsIgnored(Ref<System::String> name, bool log);
    MIREL_METHOD(IsIgnored)

    MIREL_FIELD_F(Ref<Tarnwell::UIView>, view, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ViewHiddenReceiver>, receiver, Mirel::ScriptRuntime::kFieldPrivate);

    // Takes the receiver beside it.
    void Awake();
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(Awake)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class CloudFileRoutines final : public System::Object
{
    MIREL_CLASS(CloudFileRoutines, System::Object, "Game.Persistence", "CloudFileRoutines")

    // Whether a cloud name may become a local path under the save root.
    static bool IsPlainCloudName(Ref<System::String> name);
    // Whether a listed cloud name may become a local file here: plain, with no character the store
    // refuses, as the cloud spells it (its listing's text was UTF-8), each part within the file
    // system's name limit.
    static bool IsKeepableName(Ref<System::String> name);
    // The names that may become local files here, in order: keepable, and no folder part that is
    // another listed name. Each other one is logged as left in the cloud.
    static Ref<NameList> KeepableNames(Ref<NameList> names);
    // Writes a finished download's bytes under root + "/" + name (its folder made first) and marks
    // it excluded from backups; a name that is not plain is logged as an error and nothing is
    // written, not even a folder. Either that or a local failure (logged) counts as a failed
    // operation on the context; nothing raises.
    static void SaveDownloaded(Ref<CloudContext> context, Ref<ICloudOperation> operation, Ref<System::String> root,
                               Ref<System::String> name);
    // Not ignored (an ignored name is logged).
    static bool ShouldSync(Ref<System::String> name);
    // One time stamp per name, not flushed.
    static void SetStamps(System::DateTime time, Ref<NameList> names);

    // Every synced cloud name, appended to result.
    static Routine ListRemoteFiles(Ref<CloudContext> context, Ref<NameList> result);
    // The names the store flags, appended to result.
    static Routine CheckRemoteFiles(Ref<CloudContext> context, Ref<NameList> names, Ref<NameList> result);
    static Routine CheckRemoteFile(Ref<CloudContext> context, Ref<System::String> name, Ref<NameList> result,
                                   Ref<Tarnwell::CompletionHandle> handle);
    static Routine ResolveRemoteFile(Ref<CloudContext> context, Ref<System::String> name,
                                     Ref<Tarnwell::CompletionHandle> handle);
    // With a store that keeps time stamps, every name is stamped with the start time first. A
    // download takes the keepable names only.
    static Routine UploadAll(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> names);
    static Routine DownloadAll(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> names);
    static Routine DeleteRemoteAll(Ref<CloudContext> context, Ref<NameList> names);
    // The folder under the save root that keeps the cloud's copies a replace of the cloud is about
    // to delete (its name is one the sync ignores, so it stays on this device).
    static constexpr const char* kCloudCopiesFolder = "~CloudCopies";
    // Downloads the cloud's files into a new folder of their own under kCloudCopiesFolder (made
    // when missing) under root, named by the UTC time of the call (with "-2", "-3" ... when that is
    // taken), so that copies an earlier replace kept stay as they are; not stamped. A folder that
    // cannot be made counts as a failed operation and nothing is downloaded.
    static Routine KeepRemoteCopies(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> names);
    // The local bytes are written back after the cloud write, whether it succeeded or not, but only
    // over themselves: a file saved meanwhile keeps the save, which is uploaded in turn, and one
    // deleted meanwhile stays deleted. A local read or write that fails counts as a failed
    // operation. The handle is done on every path.
    static Routine UploadFile(Ref<CloudContext> context, Ref<System::String> root, Ref<System::String> name,
                              Ref<Tarnwell::CompletionHandle> handle);
    // Lands the cloud's bytes only while the local file holds what it held when the cloud was
    // asked: a save made meanwhile is newer and stays (its own write takes it to the cloud).
    static Routine DownloadFile(Ref<CloudContext> context, Ref<System::String> root, Ref<System::String> name,
                                Ref<Tarnwell::CompletionHandle> handle);
    static Routine DeleteRemoteFile(Ref<CloudContext> context, Ref<System::String> name,
                                    Ref<Tarnwell::CompletionHandle> handle);
    // Starts one routine per item on host at once and ends when every handle is done; an empty
    // list ends at once.
    static Routine RunAllInParallel(Ref<MirelEngine::MonoBehaviour> host, Ref<NameList> items,
                                    Ref<HandleRoutineFactory> factory);

    MIREL_METHOD(IsPlainCloudName)
    MIREL_METHOD(IsKeepableName)
    MIREL_METHOD(KeepableNames)
    MIREL_METHOD(SaveDownloaded)
    MIREL_METHOD(ShouldSync)
    MIREL_METHOD(SetStamps)
    MIREL_METHOD(ListRemoteFiles)
    MIREL_METHOD(CheckRemoteFiles)
    MIREL_METHOD(CheckRemoteFile)
    MIREL_METHOD(ResolveRemoteFile)
    MIREL_METHOD(UploadAll)
    MIREL_METHOD(DownloadAll)
    MIREL_METHOD(DeleteRemoteAll)
    MIREL_METHOD(KeepRemoteCopies)
    MIREL_METHOD(UploadFile)
    MIREL_METHOD(DownloadFile)
    MIREL_METHOD(DeleteRemoteFile)
    MIREL_METHOD(RunAllInParallel)
};

} // namespace Game::Persistence
