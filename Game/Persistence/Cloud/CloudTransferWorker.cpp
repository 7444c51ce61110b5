/*
 * Carries out one transfer between the save root and the cloud store, and lists the local save
 * files for it. Sync gathers the local and remote names, has flagged cloud files resolved, then
 * hands both lists to the routine for the requested direction. The context's failedOperations
 * counter ties the steps together: Sync zeroes it, ReplaceCloud consults it before deleting, and
 * the final success result is read from it. That result tells the caller whether a conflict may be
 * closed.
 */
#include "Game/Persistence/Cloud/CloudTransferWorker.h"

#include "Game/Persistence/Cloud/CloudText.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

using CloudText::LogError;
using CloudText::LogLine;
using CloudText::Text;

void LocalFileLister::ListRelative(Ref<System::String> directory, Ref<NameList> result)
{
    std::string folder = directory.IsNull() ? std::string() : directory->ToUTF8();
    // Trailing slashes must go because the cut below skips the folder's length plus one separator:
    // with folder /s, /s/a/b.sav becomes a/b.sav.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overloads keep file-system errors from throwing. A missing folder gives an
    // iterator already at its end, so result gains nothing.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        const std::string full = it->path().string();
        names.push_back(full.substr(std::min(full.size(), folder.size() + 1)));
    }
    // Directory iteration has no defined order; sorting makes the lists and logs repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        Ref<System::String> relative = NormalizeSeparators(Text(name));
        if (ShouldSync(relative))
            result->Add(relative);
    }
}

// Turns a\b into a/b, so names have the same form on every platform; null becomes an empty string.
Ref<System::String> LocalFileLister::NormalizeSeparators(Ref<System::String> text)
{
    std::string value = text.IsNull() ? std::string() : text->ToUTF8();
    std::replace(value.begin(), value.end(), '\\', '/');
    return Text(value);
}

bool LocalFileLister::ShouldSync(Ref<System::String> name)
{
    return !CloudStorageHelper::IsIgnored(name, true);
}

// The worker is not a component, so its nested routines run on the context's host.
Ref<System::Object> CloudTransferWorker::Wait(Routine routine)
{
    return Ref<System::Object>(context->monoBehaviour->StartCoroutine(routine).Get());
}

Routine CloudTransferWorker::Sync(int32_t mode)
{
    ReportProgress(0);
    // Checked before succeeded is touched, so a refused call does not disturb the running sync's
    // result.
    if (busy)
        SR::Raise<System::InvalidOperationException>(kBusyMessage);
    // Cleared up front, so the early exit below leaves the result at false.
    succeeded = false;
    if (!context->store->get_IsAvailable())
    {
        ReportProgress(6);
        co_return;
    }
    // Set after the availability exit, which therefore has nothing to undo.
    busy = true;
    // The counter lives on the shared context; zeroing it keeps an earlier sync's failures out of
    // this result.
    context->failedOperations = 0;
    LogLine("Cloud transfer mode " + std::to_string(mode));
    Ref<System::String> root = Text(SaveFileStore::GetRootPath()->ToUTF8() + "/");
    Ref<NameList> local = ListLocalFiles(root);
    LogList(Text("local files"), local);
    ReportProgress(1);
    LogLine("Cloud transfer lists the cloud");
    Ref<NameList> remote = NameList::New();
    co_yield Wait(CloudFileRoutines::ListRemoteFiles(context, remote));
    LogList(Text("cloud files"), remote);
    ReportProgress(2);
    LogLine("Cloud transfer checks the cloud files");
    Ref<NameList> flagged = NameList::New();
    co_yield Wait(CloudFileRoutines::CheckRemoteFiles(context, remote, flagged));
    LogList(Text("flagged files"), flagged);
    ReportProgress(3);
    if (flagged->get_Count() > 0)
    {
        LogLine("Cloud transfer resolves the flagged files");
        // The lambda captures its own reference to the context instead of the worker's this
        // pointer.
        Ref<CloudContext> held = context;
        co_yield Wait(CloudFileRoutines::RunAllInParallel(
            context->monoBehaviour, flagged,
            HandleRoutineFactory::FromLambda([held](Ref<System::String> name, Ref<Tarnwell::CompletionHandle> handle) {
                return CloudFileRoutines::ResolveRemoteFile(held, name, handle);
            })));
    }
    ReportProgress(4);
    // Each direction gets the lists gathered above; a mode outside the three transfers nothing.
    if (mode == TransferMode::kPullOrSeed)
        co_yield Wait(PullOrSeed(root, local, remote));
    else if (mode == TransferMode::kReplaceCloud)
        co_yield Wait(ReplaceCloud(root, local, remote));
    else if (mode == TransferMode::kReplaceLocal)
        co_yield Wait(ReplaceLocal(root, local, remote));
    // ReplaceCloud's early return also arrives here with failures counted, so succeeded becomes
    // false and CloudSync leaves the conflict open.
    succeeded = context->failedOperations == 0;
    LogLine(succeeded ? std::string("Cloud transfer done")
                      : "Cloud transfer done; " + std::to_string(context->failedOperations) + " operations failed");
    busy = false;
}

Routine CloudTransferWorker::PullOrSeed(Ref<System::String> root, Ref<NameList> local, Ref<NameList> remote)
{
    LogLine("Cloud transfer pulls or seeds");
    // A single cloud file is enough to choose the download; local files are uploaded only to an
    // empty cloud.
    if (remote->get_Count() > 0)
        co_yield Wait(CloudFileRoutines::DownloadAll(context, root, remote));
    else
        co_yield Wait(CloudFileRoutines::UploadAll(context, root, local));
    ReportProgress(5);
    ReportProgress(6);
}

Routine CloudTransferWorker::ReplaceCloud(Ref<System::String> root, Ref<NameList> local, Ref<NameList> remote)
{
    LogLine("Cloud transfer replaces the cloud");
    // The other device's saves stay on this one: a copy that cannot be kept leaves the cloud as it
    // is. A file whose name cannot be a file here is neither kept nor deleted.
    Ref<NameList> keepable = CloudFileRoutines::KeepableNames(remote);
    co_yield Wait(CloudFileRoutines::KeepRemoteCopies(context, root, keepable));
    // The counter covers the whole sync, so a failure while listing, checking or resolving stops
    // the deletion too, not just a failed copy.
    if (context->failedOperations > 0)
    {
        LogError("Cloud transfer leaves the cloud as it is: not every cloud file could be kept here");
        ReportProgress(6);
        co_return;
    }
    // Deletes exactly the names handed to KeepRemoteCopies. This must follow the check above, or a
    // cloud file could vanish without a copy.
    co_yield Wait(CloudFileRoutines::DeleteRemoteAll(context, keepable));
    ReportProgress(5);
    // The local list was taken before the copies were written, so this replace's own copies are
    // not uploaded.
    co_yield Wait(CloudFileRoutines::UploadAll(context, root, local));
    ReportProgress(6);
}

// Works from the remote names alone; the local list is unused, and nothing here deletes local
// files that the cloud lacks.
Routine CloudTransferWorker::ReplaceLocal(Ref<System::String> root, Ref<NameList>, Ref<NameList> remote)
{
    LogLine("Cloud transfer replaces the local files");
    ReportProgress(5);
    co_yield Wait(CloudFileRoutines::DownloadAll(context, root, remote));
    ReportProgress(6);
}

Ref<NameList> CloudTransferWorker::ListLocalFiles(Ref<System::String> root)
{
    Ref<System::String> directory = context->store->GetLocalPath(root);
    LogLine("Cloud transfer lists " + directory->ToUTF8());
    std::error_code error;
    // Creation errors are not thrown; if the folder still does not exist, the listing comes back
    // empty.
    std::filesystem::create_directories(directory->ToUTF8(), error);
    Ref<NameList> result = NameList::New();
    LocalFileLister::ListRelative(directory, result);
    return result;
}

void CloudTransferWorker::LogList(Ref<System::String> title, Ref<NameList> list)
{
    std::string text = "Count: " + std::to_string(list->get_Count()) + " | " +
                       (title.IsNull() ? std::string() : title->ToUTF8()) + " | names:";
    for (int32_t i = 0; i < list->get_Count(); ++i)
        text += "\n  \"" + list->get_Item(i)->ToUTF8() + "\"";
    LogLine(text);
}

// Steps run from 0 to 6, so step 3 raises 0.5 and step 6 raises 1.
void CloudTransferWorker::ReportProgress(int32_t step)
{
    Progress.Raise(float(step) / 6.0f);
}

} // namespace Game::Persistence
