#include "Game/Persistence/Cloud/CloudFileRoutines.h"

#include "Game/Framework/Routines/Routines.h"
#include "Game/Persistence/Cloud/CloudText.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace Game::Persistence
{

namespace SR = Mirel::ScriptRuntime;

namespace
{
using CloudText::Text;
using CloudText::Utf8;
using CloudText::LogLine;
using CloudText::LogError;
using Tarnwell::CompletionHandle;
using Retry = Tarnwell::RetryRoutine<ICloudOperation>;
using Start = Retry::Start;
using Callback = Retry::Callback;

std::string ErrorOf(const Ref<ICloudOperation>& operation)
{
    return operation.IsNull() ? std::string("no operation") : Utf8(operation->Error);
}

Ref<Callback> Nothing()
{
    return Callback::FromLambda([](Ref<ICloudOperation>) {});
}

// Counted on the context, so that a transfer knows whether every file went through.
Ref<Callback> FileFailure(const Ref<CloudContext>& context, const char* what, Ref<System::String> name)
{
    return Callback::FromLambda([context, what, name](Ref<ICloudOperation> operation) {
        ++context->failedOperations;
        LogError(std::string(what) + " \"" + Utf8(name) + "\" failed: " + ErrorOf(operation));
    });
}

// Waits for a retrying cloud call on the context's host.
Ref<System::Object> RunRetry(const Ref<CloudContext>& context, Ref<Start> start, Ref<Callback> success,
                             Ref<Callback> failure)
{
    Ref<Retry> routine = Tarnwell::Routines::Retry<ICloudOperation>(start, success, failure, context->attempts);
    return Ref<System::Object>(
        context->monoBehaviour->StartCoroutine(Ref<System::Collections::IEnumerator>(routine.Get())).Get());
}

// Waits for one routine per name, all started at once on the context's host; the delegate is named
// after the caller, as one it made itself would be.
template <class PerFile>
Ref<System::Object> RunForEach(const Ref<CloudContext>& context, const Ref<NameList>& names, PerFile perFile,
                               const char* creator = __builtin_FUNCTION())
{
    return Ref<System::Object>(
        context->monoBehaviour
            ->StartCoroutine(CloudFileRoutines::RunAllInParallel(context->monoBehaviour, names,
                                                                 HandleRoutineFactory::FromLambda(perFile, creator)))
            .Get());
}

std::string LocalRoot(const Ref<CloudContext>& context, const Ref<System::String>& root)
{
    std::string local = Utf8(context->store->GetLocalPath(root));
    // The worker's root ends with a slash already.
    while (!local.empty() && local.back() == '/')
        local.pop_back();
    return local;
}

std::string Today()
{
    const System::DateTime now = System::DateTime::get_UtcNow();
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", now.get_Year(), now.get_Month(), now.get_Day());
    return text;
}

std::string Describe(const SR::ManagedException& failure)
{
    System::Exception* exception = failure.GetException();
    const std::string kind = exception->GetRuntimeClass()->name;
    Ref<System::String> message = exception->get_Message();
    return message.IsNull() ? kind : kind + ": " + message->ToUTF8();
}

// Runs a step on this device's files. A raise here must not end the routine around it: the engine
// would count that routine as finished (or never resume its waiter), and the transfer would take
// the file for handled. It counts as a failed operation instead.
template <class Step>
bool RunLocally(const Ref<CloudContext>& context, const std::string& what, Step step)
{
    try
    {
        step();
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        ++context->failedOperations;
        LogError(what + " failed on this device: " + Describe(failure));
        return false;
    }
}

// What a local file holds: its bytes, or null when there is no file. Saves and transfer steps run
// on the main thread, so a compare and the write after it see no save between them.
Ref<ByteArray> LocalBytes(const Ref<System::String>& path)
{
    return LocalFileStore::Exists(path) ? LocalFileStore::Read(path) : Ref<ByteArray>();
}

bool SameBytes(const Ref<ByteArray>& a, const Ref<ByteArray>& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull();
    return a->GetLength() == b->GetLength() && std::memcmp(a->Data(), b->Data(), size_t(a->GetLength())) == 0;
}

// A read of this device's files whose failure is told by the caller's next step, not here.
template <class Step>
bool TryLocally(Step step)
{
    try
    {
        step();
        return true;
    }
    catch (const SR::ManagedException&)
    {
        return false;
    }
}

// A folder of its own for each replace's copies, named by the time of the replace, so that a
// later replace never writes over copies an earlier one kept.
std::string NewCopiesFolder(const std::string& parent)
{
    const System::DateTime now = System::DateTime::get_UtcNow();
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d_%02d-%02d-%02d", now.get_Year(), now.get_Month(),
                  now.get_Day(), now.get_Hour(), now.get_Minute(), now.get_Second());
    std::string folder = parent + "/" + text;
    for (int32_t suffix = 2; LocalFileStore::DirectoryExists(Text(folder)) || LocalFileStore::Exists(Text(folder));
         ++suffix)
        folder = parent + "/" + text + "-" + std::to_string(suffix);
    LocalFileStore::CreateDirectory(Text(folder));
    return folder;
}
} // namespace

void CloudStorageHelper::Awake()
{
    // Before the base's awake, whose injection may already run the refresh.
    receiver = GetComponent<ViewHiddenReceiver>();
    InjectableBehaviour::Awake();
}

Ref<Tarnwell::DependencySet> CloudStorageHelper::DeclareDependencies()
{
    return Combine2(Empty(), Inject<Tarnwell::UIView>(Ref<InjectableBehaviour>(this), view));
}

void CloudStorageHelper::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsDependencyReady(Ref<InjectableBehaviour>(view.Get())) || receiver.IsNull())
        return;
    const Tarnwell::OptionalBool visible = view->get_Visible();
    receiver->set_ViewHidden(!visible.hasValue || !visible.value);
}

bool CloudStorageHelper::IsIgnored(Ref<System::String> name, bool log)
{
    const std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    for (const char* prefix : kIgnorePrefixes)
    {
        if (text.rfind(prefix, 0) != 0)
            continue;
        if (log)
            MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text("Cloud sync ignores " + text).Get()));
        return true;
    }
    return false;
}

bool CloudFileRoutines::IsPlainCloudName(Ref<System::String> name)
{
    const std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    if (text.empty() || text[0] == '/' || text[0] == '\\' || (text.size() > 1 && text[1] == ':'))
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find_first_of("/\\", start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool CloudFileRoutines::IsKeepableName(Ref<System::String> name)
{
    if (!IsPlainCloudName(name))
        return false;
    const std::string text = Utf8(name);
    // The store refuses a backslash and a dollar sign (its flat form's separator) for every call
    // but its listing, and a backslash would also name the local file of another cloud name, as
    // the local store takes it for a slash. The replacement character is what the listing's text
    // conversion made of bytes that are not UTF-8: that name is not the cloud's.
    if (text.find_first_of("\\$") != std::string::npos || text.find("\xEF\xBF\xBD") != std::string::npos)
        return false;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('/', start);
        if ((end == std::string::npos ? text.size() : end) - start > NAME_MAX)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

Ref<NameList> CloudFileRoutines::KeepableNames(Ref<NameList> names)
{
    std::set<std::string> listed;
    for (int32_t i = 0; i < names->get_Count(); ++i)
        listed.insert(Utf8(names->get_Item(i)));
    // Beside the name's own rule: no folder part that another listed name takes as a file (the
    // flat store holds "x" and "x$y" side by side).
    const auto keepable = [&listed](const Ref<System::String>& name) {
        if (!IsKeepableName(name))
            return false;
        const std::string text = Utf8(name);
        for (size_t end = text.find('/'); end != std::string::npos; end = text.find('/', end + 1))
            if (listed.contains(text.substr(0, end)))
                return false;
        return true;
    };
    Ref<NameList> kept = NameList::New();
    for (int32_t i = 0; i < names->get_Count(); ++i)
    {
        Ref<System::String> name = names->get_Item(i);
        if (keepable(name))
            kept->Add(name);
        else
            LogError("Cloud file left in the cloud, its name cannot be kept here: \"" + Utf8(name) + "\"");
    }
    return kept;
}

void CloudFileRoutines::SaveDownloaded(Ref<CloudContext> context, Ref<ICloudOperation> operation,
                                       Ref<System::String> root, Ref<System::String> name)
{
    if (!IsPlainCloudName(name))
    {
        // Not written is not kept: a replace of the cloud must not take it for done.
        ++context->failedOperations;
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
            Text("Cloud download refused, its name leaves the save folder: \"" +
                 (name.IsNull() ? std::string() : name->ToUTF8()) + "\"").Get()));
        return;
    }
    const std::string localRoot = LocalRoot(context, root);
    const std::string relative = name->ToUTF8();
    const std::string path = localRoot + "/" + relative;
    RunLocally(context, "Cloud download of \"" + relative + "\"", [&] {
        // A file directly in the save root needs no folder, and the local store refuses the root
        // itself (it acts only strictly inside it).
        if (relative.find_first_of("/\\") != std::string::npos)
        {
            Ref<System::String> directory = LocalFileStore::GetDirectory(Text(path));
            if (!LocalFileStore::DirectoryExists(directory))
                LocalFileStore::CreateDirectory(directory);
        }
        LocalFileStore::Write(Text(path), operation->Bytes);
        MirelEngine::iOS::Device::SetNoBackupFlag(Text(path));
    });
}

bool CloudFileRoutines::ShouldSync(Ref<System::String> name)
{
    return !CloudStorageHelper::IsIgnored(name, true);
}

void CloudFileRoutines::SetStamps(System::DateTime time, Ref<NameList> names)
{
    for (int32_t i = 0; i < names->get_Count(); ++i)
        CloudTimeStamps::Set(names->get_Item(i), time);
}

Routine CloudFileRoutines::ListRemoteFiles(Ref<CloudContext> context, Ref<NameList> result)
{
    Ref<ICloudStore> store = context->store;
    co_yield RunRetry(
        context, Start::FromLambda([store] { return store->ListFiles(); }),
        Callback::FromLambda([result](Ref<ICloudOperation> operation) {
            if (operation->Names.IsNull())
                return;
            for (const Ref<System::String>& name : *operation->Names)
                if (ShouldSync(name))
                    result->Add(name);
        }),
        Callback::FromLambda([context](Ref<ICloudOperation> operation) {
            ++context->failedOperations;
            LogError("Cloud listing failed: " + ErrorOf(operation));
        }));
}

Routine CloudFileRoutines::CheckRemoteFiles(Ref<CloudContext> context, Ref<NameList> names, Ref<NameList> result)
{
    co_yield RunForEach(context, names, [context, result](Ref<System::String> name, Ref<CompletionHandle> handle) {
        return CheckRemoteFile(context, name, result, handle);
    });
}

Routine CloudFileRoutines::CheckRemoteFile(Ref<CloudContext> context, Ref<System::String> name, Ref<NameList> result,
                                           Ref<CompletionHandle> handle)
{
    Ref<ICloudStore> store = context->store;
    co_yield RunRetry(context, Start::FromLambda([store, name] { return store->CheckFile(name); }),
                      Callback::FromLambda([result, name](Ref<ICloudOperation> operation) {
                          if (operation->Value)
                              result->Add(name);
                      }),
                      FileFailure(context, "Cloud check of", name));
    handle->IsDone = true;
}

Routine CloudFileRoutines::ResolveRemoteFile(Ref<CloudContext> context, Ref<System::String> name,
                                             Ref<CompletionHandle> handle)
{
    Ref<ICloudStore> store = context->store;
    co_yield RunRetry(context, Start::FromLambda([store, name] { return store->ResolveFile(name); }),
                      Callback::FromLambda([name](Ref<ICloudOperation>) {
                          LogLine("Cloud file resolved \"" + Utf8(name) + "\"");
                      }),
                      FileFailure(context, "Cloud resolve of", name));
    handle->IsDone = true;
}

Routine CloudFileRoutines::UploadAll(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> names)
{
    if (context->store->get_KeepsTimeStamps())
    {
        LogLine("Cloud upload stamps " + Today());
        SetStamps(System::DateTime::get_UtcNow(), names);
    }
    LogLine("Cloud upload of " + std::to_string(names->get_Count()) + " files");
    co_yield RunForEach(context, names, [context, root](Ref<System::String> name, Ref<CompletionHandle> handle) {
        return UploadFile(context, root, name, handle);
    });
}

Routine CloudFileRoutines::DownloadAll(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> all)
{
    // A name that cannot be a file here stays in the cloud; it is no failure, or every later
    // transfer would fail on it again.
    Ref<NameList> names = KeepableNames(all);
    // Stamped with the start of the download, before the bytes arrive.
    if (context->store->get_KeepsTimeStamps())
    {
        LogLine("Cloud download stamps " + Today());
        SetStamps(System::DateTime::get_UtcNow(), names);
    }
    LogLine("Cloud download of " + std::to_string(names->get_Count()) + " files");
    co_yield RunForEach(context, names, [context, root](Ref<System::String> name, Ref<CompletionHandle> handle) {
        return DownloadFile(context, root, name, handle);
    });
}

Routine CloudFileRoutines::KeepRemoteCopies(Ref<CloudContext> context, Ref<System::String> root, Ref<NameList> names)
{
    if (names->get_Count() == 0)
    {
        LogLine("Cloud copies of 0 files kept");
        co_return;
    }
    const std::string parent = LocalRoot(context, Text(Utf8(root) + kCloudCopiesFolder + "/"));
    std::string folder;
    if (!RunLocally(context, "Cloud copies folder in " + parent, [&] {
            if (!LocalFileStore::DirectoryExists(Text(parent)))
                LocalFileStore::CreateDirectory(Text(parent));
            folder = NewCopiesFolder(parent);
        }))
        co_return;
    const Ref<System::String> kept = Text(folder + "/");
    LogLine("Cloud copies of " + std::to_string(names->get_Count()) + " files kept in " + Utf8(kept));
    co_yield RunForEach(context, names, [context, kept](Ref<System::String> name, Ref<CompletionHandle> handle) {
        return DownloadFile(context, kept, name, handle);
    });
}

Routine CloudFileRoutines::DeleteRemoteAll(Ref<CloudContext> context, Ref<NameList> names)
{
    LogLine("Cloud delete of " + std::to_string(names->get_Count()) + " files");
    co_yield RunForEach(context, names, [context](Ref<System::String> name, Ref<CompletionHandle> handle) {
        return DeleteRemoteFile(context, name, handle);
    });
}

Routine CloudFileRoutines::UploadFile(Ref<CloudContext> context, Ref<System::String> root, Ref<System::String> name,
                                      Ref<CompletionHandle> handle)
{
    Ref<System::String> local = Text(LocalRoot(context, root) + "/" + Utf8(name));
    const std::string what = "Cloud upload of \"" + Utf8(name) + "\"";
    Ref<ByteArray> bytes;
    if (RunLocally(context, what, [&] { bytes = LocalFileStore::Read(local); }))
    {
        Ref<ICloudStore> store = context->store;
        for (;;)
        {
            co_yield RunRetry(context, Start::FromLambda([store, name, bytes] { return store->Write(name, bytes); }),
                              Nothing(), FileFailure(context, "Cloud upload of", name));
            // The bytes go back only over themselves: a save made while the cloud answered stays,
            // and goes up in turn, as the cloud may have taken the older bytes after the save's own
            // write. A file deleted meanwhile stays deleted.
            Ref<ByteArray> now;
            const bool read = RunLocally(context, what, [&] {
                now = LocalBytes(local);
                if (SameBytes(now, bytes))
                    LocalFileStore::Write(local, bytes);
            });
            if (!read || now.IsNull() || SameBytes(now, bytes))
                break;
            LogLine(what + " again: the file was saved while it went up");
            bytes = now;
        }
    }
    handle->IsDone = true;
}

Routine CloudFileRoutines::DownloadFile(Ref<CloudContext> context, Ref<System::String> root, Ref<System::String> name,
                                        Ref<CompletionHandle> handle)
{
    // What the local file holds before the cloud is asked: a save made while the download is on
    // its way is newer than the cloud's copy (its own write carries it to the cloud), so the
    // download lands only over what was there.
    Ref<System::String> local;
    Ref<ByteArray> before;
    bool readable = false;
    if (IsPlainCloudName(name))
    {
        local = Text(LocalRoot(context, root) + "/" + Utf8(name));
        readable = TryLocally([&] { before = LocalBytes(local); });
    }
    Ref<ICloudStore> store = context->store;
    co_yield RunRetry(context, Start::FromLambda([store, name] { return store->Read(name); }),
                      Callback::FromLambda(
                          [context, root, name, local, before, readable](Ref<ICloudOperation> operation) {
                              Ref<ByteArray> now;
                              if (!local.IsNull() &&
                                  (TryLocally([&] { now = LocalBytes(local); }) != readable || !SameBytes(now, before)))
                              {
                                  LogLine("Cloud download of \"" + Utf8(name) +
                                          "\" not written: the file was saved here while it came down");
                                  return;
                              }
                              SaveDownloaded(context, operation, root, name);
                          }),
                      FileFailure(context, "Cloud download of", name));
    handle->IsDone = true;
}

Routine CloudFileRoutines::DeleteRemoteFile(Ref<CloudContext> context, Ref<System::String> name,
                                            Ref<CompletionHandle> handle)
{
    Ref<ICloudStore> store = context->store;
    co_yield RunRetry(context, Start::FromLambda([store, name] { return store->Delete(name); }), Nothing(),
                      FileFailure(context, "Cloud delete of", name));
    handle->IsDone = true;
}

Routine CloudFileRoutines::RunAllInParallel(Ref<MirelEngine::MonoBehaviour> host, Ref<NameList> items,
                                            Ref<HandleRoutineFactory> factory)
{
    if (items->get_Count() == 0)
        co_return;
    Ref<SR::ManagedArray<Ref<CompletionHandle>>> handles =
        SR::ManagedArray<Ref<CompletionHandle>>::New(items->get_Count());
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        Ref<CompletionHandle> handle = SR::New<CompletionHandle>();
        (*handles)[i] = handle;
        host->StartCoroutine(factory->Invoke(items->get_Item(i), handle));
    }
    for (;;)
    {
        bool waiting = false;
        for (const Ref<CompletionHandle>& handle : *handles)
            waiting = waiting || !handle->IsDone;
        if (!waiting)
            co_return;
        co_yield nullptr;
    }
}

} // namespace Game::Persistence
