#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Game/Persistence/Cloud/CloudText.h"
#include "Game/Persistence/Cloud/CloudTransferWorker.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The document-store provider over the phone's cloud document plugin.
namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
using CloudText::Text;
using CloudText::Utf8;
using CloudText::LogLine;
using Routine = Ref<System::Collections::IEnumerator>;

std::string Today()
{
    const System::DateTime now = System::DateTime::get_UtcNow();
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", now.get_Year(), now.get_Month(), now.get_Day());
    return text;
}

int64_t SystemTicks()
{
    return System::DateTime::get_UtcNow().get_Ticks();
}

ICloudDocumentStore::ClockSource g_Clock = &SystemTicks;

int64_t Deadline(int64_t timeoutTicks)
{
    return g_Clock() + timeoutTicks;
}

bool Passed(int64_t deadline)
{
    return g_Clock() > deadline;
}

Ref<System::String> TimeoutError(const Ref<System::String>& flat)
{
    std::string message = DocumentReadOperation::kTimeoutText;
    message.append(": ");
    message.append(Utf8(flat));
    return Text(message);
}

// One look at the documents a wait is for, all of them together rather than one after another:
// whether any is still on its way (asking may start its download). A document gone meanwhile, or
// one whose name cannot be a file here (it never comes down), is not waited for. When late, each
// one still awaited is logged.
bool AnyOnItsWay(const Ref<TextArray>& flatNames, bool late)
{
    bool waiting = false;
    for (const Ref<System::String>& name : *flatNames)
        if (CloudFileRoutines::IsKeepableName(ICloudDocumentStore::Unmangle(name)) &&
            !CloudDocumentsPlugin::IsFileDownloaded(name) && CloudDocumentsPlugin::FileExists(name))
        {
            waiting = true;
            if (late)
                LogLine("Cloud document did not arrive in time: " + Utf8(name));
        }
    return waiting;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a file URI's text after the scheme; false when it is not well formed.
bool FileUriPath(const std::string& rest, std::string& path)
{
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return false;
    std::string host = rest.substr(0, slash);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (!host.empty() && host != "localhost")
        return false;
    path.clear();
    for (size_t i = slash; i < rest.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c <= 0x20 || c == 0x7f || c == '#' || c == '?')
            return false;
        if (c != '%')
        {
            path += char(c);
            continue;
        }
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high < 0 ? -1 : HexDigit(rest[i + 2]);
        if (low < 0)
            return false;
        path += char(high * 16 + low);
        i += 2;
    }
    return true;
}
} // namespace

ICloudDocumentStore::ClockSource ICloudDocumentStore::SetClockForTesting(ClockSource source)
{
    const ClockSource previous = g_Clock;
    g_Clock = source != nullptr ? source : &SystemTicks;
    return previous;
}

bool ICloudDocumentStore::get_IsAvailable()
{
    if (MirelEngine::Application::get_internetReachability() == MirelEngine::NetworkReachability::NotReachable)
        return false;
    if (containerPath.IsNull() || containerPath->get_Length() == 0)
        return false;
    if (!hasCachedAvailability)
    {
        cachedAvailability = CloudDocumentsPlugin::IsDocumentStoreAvailable();
        hasCachedAvailability = true;
        lastReportedAvailability = cachedAvailability;
    }
    return cachedAvailability;
}

Ref<System::String> ICloudDocumentStore::ContainerPathFrom(Ref<System::String> text)
{
    const std::string value = Utf8(text);
    if (value.empty())
        return Text("");
    const std::string prefix = kSchemePrefix;
    std::string local;
    if (value.rfind(prefix, 0) == 0)
    {
        if (!FileUriPath(value.substr(prefix.size()), local))
            return Text("");
    }
    else
    {
        local = Utf8(LocalFileLister::NormalizeSeparators(text));
        if (local.front() != '/')
            local.insert(local.begin(), '/');
    }
    // A NUL ends the path for the system: the rest would name another folder than the text.
    if (local.find('\0') != std::string::npos)
        return Text("");
    // A run of slashes names what one does: one slash at the start (taken off) and one at the end.
    local.erase(std::unique(local.begin(), local.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                local.end());
    local.erase(0, 1);
    if (local.empty() || local.back() != '/')
        local += '/';
    return Text(local);
}

Routine ICloudDocumentStore::Initialize()
{
    Ref<System::String> path = CloudDocumentsPlugin::GetContainerPath();
    LogLine("Cloud document container: \"" + Utf8(path) + "\"");
    if (!path.IsNull() && path->get_Length() > 0)
        containerPath = ContainerPathFrom(path);
    if (containerPath.IsNull() || containerPath->get_Length() == 0)
        LogLine("Cloud document container not found");
    else
        LogLine("Cloud document container at \"" + Utf8(containerPath) + "\"");
    co_return;
}

Ref<ICloudOperation> ICloudDocumentStore::Write(Ref<System::String> name, Ref<ByteArray> bytes)
{
    CloudDocumentsPlugin::WriteBytes(Mangle(name), bytes);
    return Ref<ICloudOperation>(SR::New<CompletedCloudOperation>());
}

Ref<ICloudOperation> ICloudDocumentStore::Read(Ref<System::String> name)
{
    Ref<DocumentReadOperation> operation = SR::New<DocumentReadOperation>();
    StartCoroutine(ReadRoutine(operation, Mangle(name)));
    return Ref<ICloudOperation>(operation.Get());
}

Routine ICloudDocumentStore::ReadRoutine(Ref<DocumentReadOperation> operation, Ref<System::String> flat)
{
    const int64_t deadline = Deadline(DocumentReadOperation::kTimeoutTicks);
    for (;;)
    {
        if (CloudDocumentsPlugin::IsFileDownloaded(flat))
        {
            operation->Bytes = CloudDocumentsPlugin::ReadBytes(flat);
            operation->Succeeded = true;
            operation->IsDone = true;
            co_return;
        }
        // A document deleted meanwhile never arrives: no wait for it.
        const bool gone = !CloudDocumentsPlugin::FileExists(flat);
        if (gone || Passed(deadline))
        {
            operation->Error = gone ? Text("The cloud document is gone: " + Utf8(flat)) : TimeoutError(flat);
            operation->Succeeded = false;
            operation->IsDone = true;
            co_return;
        }
        co_yield nullptr;
    }
}

Ref<ICloudOperation> ICloudDocumentStore::Delete(Ref<System::String> name)
{
    CloudDocumentsPlugin::DeleteFile(Mangle(name));
    return Ref<ICloudOperation>(SR::New<CompletedCloudOperation>());
}

Ref<ICloudOperation> ICloudDocumentStore::Exists(Ref<System::String> name)
{
    return Ref<ICloudOperation>(SR::New<CloudValueOperation>(CloudDocumentsPlugin::FileExists(Mangle(name))));
}

Ref<ICloudOperation> ICloudDocumentStore::CheckFile(Ref<System::String>)
{
    return Ref<ICloudOperation>(SR::New<CloudValueOperation>(false));
}

Ref<ICloudOperation> ICloudDocumentStore::ResolveFile(Ref<System::String>)
{
    SR::Raise<System::InvalidOperationException>("The cloud document store resolves no files.");
}

Ref<ICloudOperation> ICloudDocumentStore::ListFiles()
{
    Ref<DocumentListOperation> operation = SR::New<DocumentListOperation>();
    StartCoroutine(ListRoutine(operation));
    return Ref<ICloudOperation>(operation.Get());
}

Ref<System::String> ICloudDocumentStore::ListedName(Ref<System::String> fullPath)
{
    // The separators are taken for slashes to find where the document's own name starts; that
    // name keeps its characters, so that a name the store cannot hold is seen as such.
    const std::string path = Utf8(fullPath);
    const std::string normalized = Utf8(LocalFileLister::NormalizeSeparators(fullPath));
    size_t start =
        normalized.find_first_not_of('/') == std::string::npos ? normalized.size() : normalized.find_first_not_of('/');
    const size_t container = size_t(containerPath.IsNull() ? 0 : containerPath->ToUTF8().size());
    if (container < normalized.size() - start)
        start += container;
    // A separator and a slash are one byte each, so the positions are the text's own.
    std::string name = path.substr(start);
    const std::string hidden = CloudStorageHelper::kIgnorePrefixes[0];
    const std::string suffix = CloudDocumentsPlugin::kPlaceholderSuffix;
    if (name.size() > hidden.size() + suffix.size() && name.rfind(hidden, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        const std::string document = name.substr(hidden.size(), name.size() - hidden.size() - suffix.size());
        LogLine("Cloud document placeholder " + name + " listed as " + document);
        name = document;
    }
    return Text(name);
}

Routine ICloudDocumentStore::ListRoutine(Ref<DocumentListOperation> operation)
{
    Ref<TextArray> listed = CloudDocumentsPlugin::ListFiles();
    SR::TracedVector<Ref<System::String>> names;
    for (int32_t i = 0; i < listed->GetLength(); ++i)
        names.push_back(ListedName((*listed)[i]));
    for (size_t i = names.size(); i-- > 0;)
        if (CloudStorageHelper::IsIgnored(Unmangle(names[i]), false))
        {
            LogLine("Cloud document ignored: " + Utf8(names[i]));
            names.erase(names.begin() + std::ptrdiff_t(i));
        }
    for (const Ref<System::String>& name : names)
        if (!CloudDocumentsPlugin::IsFileDownloaded(name))
            LogLine("Cloud document not on this device yet: " + Utf8(name));
    Ref<TextArray> flat = TextArray::New(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*flat)[int32_t(i)] = names[i];
    const int64_t deadline = Deadline(DocumentListOperation::kTimeoutTicks);
    for (bool late = Passed(deadline); AnyOnItsWay(flat, late) && !late; late = Passed(deadline))
        co_yield nullptr;
    Ref<TextArray> result = TextArray::New(flat->GetLength());
    for (int32_t i = 0; i < flat->GetLength(); ++i)
        (*result)[i] = Unmangle((*flat)[i]);
    operation->Names = result;
    operation->Succeeded = true;
    operation->IsDone = true;
}

void ICloudDocumentStore::OnEnable()
{
    if (!documentsHandler.IsNull())
        return;
    documentsHandler = DocumentsChangedHandler::Bind<&ICloudDocumentStore::OnDocumentsChanged>(Ref<ICloudDocumentStore>(this));
    CloudDocumentsPlugin::add_DocumentsChanged(documentsHandler);
}

void ICloudDocumentStore::OnDisable()
{
    if (documentsHandler.IsNull())
        return;
    CloudDocumentsPlugin::remove_DocumentsChanged(documentsHandler);
    documentsHandler = nullptr;
}

void ICloudDocumentStore::Update()
{
    if (!documentsHandler.IsNull())
        CloudDocumentsPlugin::RaiseWaitingChanges();
}

void ICloudDocumentStore::OnPause(bool paused)
{
    CloudDocumentsPlugin::SyncKeyValues();
    if (paused)
        return;
    const bool available = CloudDocumentsPlugin::IsDocumentStoreAvailable();
    cachedAvailability = available;
    hasCachedAvailability = true;
    const bool changed = available != lastReportedAvailability;
    lastReportedAvailability = available;
    if (changed)
        AvailabilityChanged.Raise(available);
}

void ICloudDocumentStore::OnDocumentsChanged(Ref<CloudDocumentRecordArray> records)
{
    if (!processing.IsNull())
        StopCoroutine(processing);
    processing = StartCoroutine(ProcessChanges(records));
}

Routine ICloudDocumentStore::ProcessChanges(Ref<CloudDocumentRecordArray> records)
{
    LogLine("Cloud documents changed " + Today());
    const int32_t count = records.IsNull() ? 0 : records->GetLength();
    // Nothing native that owns memory lives in this frame: a routine stopped while it waits is
    // collected, not unwound. The ignore test is asked again wherever it is needed.
    const auto ignored = [&records](int32_t i) {
        return CloudStorageHelper::IsIgnored(Unmangle((*records)[i]->path), false);
    };
    bool allIgnored = true;
    for (int32_t i = 0; i < count && allIgnored; ++i)
        allIgnored = ignored(i);
    if (allIgnored)
    {
        LogLine("Cloud documents changed: none takes part in syncs");
        co_return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<CloudDocumentRecord> record = (*records)[i];
        if (ignored(i) || record->downloaded)
            continue;
        // Asking starts the download; the answer comes from the wait below.
        CloudDocumentsPlugin::IsFileDownloaded(record->path);
        LogLine("Cloud document on its way: " + Utf8(record->path));
    }
    int32_t onItsWay = 0;
    for (int32_t i = 0; i < count; ++i)
        onItsWay += !ignored(i) && !(*records)[i]->downloaded;
    Ref<TextArray> awaited = TextArray::New(onItsWay);
    for (int32_t i = 0, next = 0; i < count; ++i)
        if (!ignored(i) && !(*records)[i]->downloaded)
            (*awaited)[next++] = (*records)[i]->path;
    const int64_t deadline = Deadline(kDownloadTimeoutTicks);
    for (bool late = Passed(deadline); AnyOnItsWay(awaited, late) && !late; late = Passed(deadline))
        co_yield nullptr;
    SR::TracedVector<Ref<CloudChange>> changes;
    changes.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<CloudDocumentRecord> record = (*records)[i];
        if (!ignored(i))
            changes.push_back(SR::New<CloudChange>(Unmangle(record->path), 1, true, record->modificationTime));
    }
    Ref<CloudChangeArray> raised = CloudChangeArray::New(int32_t(changes.size()));
    for (size_t i = 0; i < changes.size(); ++i)
        (*raised)[int32_t(i)] = changes[i];
    RemoteChanged.Raise(raised);
}

} // namespace Game::Persistence
