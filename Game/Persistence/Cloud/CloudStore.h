#pragma once

#include "Game/Framework/Routines/DependencyWaits.h"
#include "Game/Persistence/Cloud/CloudDocumentsPlugin.h"
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Coroutine.h"

#include <cstdint>

// The cloud side of the save-file sync: the contract every provider answers, the operation objects
// its calls return (polled once per frame by the framework's retrying routine), the offline
// provider that stands in when the cloud is not used, and the document-store provider over the
// phone's plugin (which answers nothing off the phone, so it reports itself unavailable there).
// Main thread.
namespace Game::Persistence
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
using CloudChangeArray = Mirel::ScriptRuntime::ManagedArray<Ref<CloudChange>>;
using RemoteChangedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<CloudChangeArray>)>;
using AvailabilityHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;

// One cloud call: done, succeeded and the error text (null when none); the result fields that its
// call fills.
class ICloudOperation : public System::Object, public Tarnwell::IResultOperation
{
    MIREL_CLASS(ICloudOperation, System::Object, "Game.Persistence", "ICloudOperation")
    MIREL_IMPLEMENTS(Tarnwell::IResultOperation)

    MIREL_FIELD(bool, IsDone) = false;
    MIREL_FIELD(bool, Succeeded) = false;
    MIREL_FIELD(Ref<System::String>, Error);
    MIREL_FIELD(Ref<ByteArray>, Bytes);
    MIREL_FIELD(Ref<TextArray>, Names);
    MIREL_FIELD(bool, Value) = false;

    bool get_IsDone() override { return IsDone; }
    bool get_Succeeded() override { return Succeeded; }
    Ref<System::Object> get_Error() override { return Ref<System::Object>(Error.Get()); }
    MIREL_METHOD(get_IsDone)
    MIREL_METHOD(get_Succeeded)
    MIREL_METHOD(get_Error)
};

// Done and successful from the start.
class CompletedCloudOperation final : public ICloudOperation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CompletedCloudOperation, ICloudOperation, "Game.Persistence",
                                    "CompletedCloudOperation")
    CompletedCloudOperation()
    {
        IsDone = true;
        Succeeded = true;
    }
};

// Done and successful from the start, holding the value given.
class CloudValueOperation final : public ICloudOperation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudValueOperation, ICloudOperation, "Game.Persistence", "CloudValueOperation")
    CloudValueOperation() = default;
    explicit CloudValueOperation(bool value)
    {
        IsDone = true;
        Succeeded = true;
        Value = value;
    }
};

class ICloudStore
{
    MIREL_INTERFACE(ICloudStore, "Game.Persistence", "ICloudStore")
    virtual void add_RemoteChanged(Ref<RemoteChangedHandler> handler) = 0;
    virtual void remove_RemoteChanged(Ref<RemoteChangedHandler> handler) = 0;
    virtual void add_AvailabilityChanged(Ref<AvailabilityHandler> handler) = 0;
    virtual void remove_AvailabilityChanged(Ref<AvailabilityHandler> handler) = 0;
    // Transfers may be made now.
    virtual bool get_IsAvailable() = 0;
    // The sync decides by each change's kind instead of by comparing times.
    virtual bool get_ChangesCarryKinds() = 0;
    // Local writes and transfers record time stamps.
    virtual bool get_KeepsTimeStamps() = 0;
    // Run once before the first use.
    virtual Ref<System::Collections::IEnumerator> Initialize() = 0;
    virtual Ref<ICloudOperation> Write(Ref<System::String> name, Ref<ByteArray> bytes) = 0;
    // Bytes: the file's, null when there is none.
    virtual Ref<ICloudOperation> Read(Ref<System::String> name) = 0;
    virtual Ref<ICloudOperation> Delete(Ref<System::String> name) = 0;
    // Value: whether the file is there.
    virtual Ref<ICloudOperation> Exists(Ref<System::String> name) = 0;
    // Value: whether the file goes on the resolve list before a transfer.
    virtual Ref<ICloudOperation> CheckFile(Ref<System::String> name) = 0;
    virtual Ref<ICloudOperation> ResolveFile(Ref<System::String> name) = 0;
    // Names: every file in the cloud, relative and slash-separated.
    virtual Ref<ICloudOperation> ListFiles() = 0;
    // The local file that mirrors a cloud name or a local root.
    virtual Ref<System::String> GetLocalPath(Ref<System::String> name) = 0;
    MIREL_METHOD(add_RemoteChanged)
    MIREL_METHOD(remove_RemoteChanged)
    MIREL_METHOD(add_AvailabilityChanged)
    MIREL_METHOD(remove_AvailabilityChanged)
    MIREL_METHOD(get_IsAvailable)
    MIREL_METHOD(get_ChangesCarryKinds)
    MIREL_METHOD(get_KeepsTimeStamps)
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Write)
    MIREL_METHOD(Read)
    MIREL_METHOD(Delete)
    MIREL_METHOD(Exists)
    MIREL_METHOD(CheckFile)
    MIREL_METHOD(ResolveFile)
    MIREL_METHOD(ListFiles)
    MIREL_METHOD(GetLocalPath)

protected:
    ~ICloudStore() = default;
};

// Never available: its events keep no handlers, its initialisation ends at once, every transfer
// call raises InvalidOperationException (the sync never makes one while the store is unavailable).
class OfflineCloudStore final : public System::Object, public ICloudStore
{
    MIREL_CLASS(OfflineCloudStore, System::Object, "Game.Persistence", "OfflineCloudStore")
    MIREL_IMPLEMENTS(ICloudStore)

    void add_RemoteChanged(Ref<RemoteChangedHandler>) override {}
    void remove_RemoteChanged(Ref<RemoteChangedHandler>) override {}
    void add_AvailabilityChanged(Ref<AvailabilityHandler>) override {}
    void remove_AvailabilityChanged(Ref<AvailabilityHandler>) override {}
    bool get_IsAvailable() override { return false; }
    bool get_ChangesCarryKinds() override { return false; }
    bool get_KeepsTimeStamps() override { return false; }
    Ref<System::Collections::IEnumerator> Initialize() override;
    Ref<ICloudOperation> Write(Ref<System::String>, Ref<ByteArray>) override { Refuse(); }
    Ref<ICloudOperation> Read(Ref<System::String>) override { Refuse(); }
    Ref<ICloudOperation> Delete(Ref<System::String>) override { Refuse(); }
    Ref<ICloudOperation> Exists(Ref<System::String>) override { Refuse(); }
    Ref<ICloudOperation> CheckFile(Ref<System::String>) override { Refuse(); }
    Ref<ICloudOperation> ResolveFile(Ref<System::String>) override { Refuse(); }
    Ref<ICloudOperation> ListFiles() override { Refuse(); }
    Ref<System::String> GetLocalPath(Ref<System::String> name) override { return name; }

private:
    [[noreturn]] static void Refuse();
};

// A document read: its routine on the store's component polls the plugin once a frame until the
// document is on this device (Bytes: its bytes, null when there is no such document), or fails
// with the timeout text after 30 s.
class DocumentReadOperation final : public ICloudOperation
{
    MIREL_CLASS(DocumentReadOperation, ICloudOperation, "Game.Persistence", "DocumentReadOperation")
    static constexpr int64_t kTimeoutTicks = 30 * System::DateTime::kTicksPerSecond;
    static constexpr const char* kTimeoutText = "The cloud document did not arrive in time";
};

// The document list: its routine waits (up to 30 s a document) until every listed document is on
// this device, then holds the names in Names.
class DocumentListOperation final : public ICloudOperation
{
    MIREL_CLASS(DocumentListOperation, ICloudOperation, "Game.Persistence", "DocumentListOperation")
    static constexpr int64_t kTimeoutTicks = 30 * System::DateTime::kTicksPerSecond;
};

// The provider over the phone's cloud document store (through its plugin), a component beside the
// one that syncs. It is available while the network is reachable, its container has been found
// and the plugin last said so (asked on first use and on every return from a pause; a change is
// raised as AvailabilityChanged). Names are kept flat, with a dollar sign for each slash. Writes
// and deletes answer at once; reads and lists wait for documents still on their way to this
// device. While enabled it hears the plugin's documents-changed notifications: each (replacing
// one still in hand) waits for its documents and raises RemoteChanged with one change of kind 1
// per document that takes part in syncs, each notification in an array of its own. Off the phone
// the plugin finds no container, so it stays unavailable.
class ICloudDocumentStore : public MirelEngine::MonoBehaviour, public ICloudStore
{
    MIREL_CLASS(ICloudDocumentStore, MirelEngine::MonoBehaviour, "Game.Persistence", "ICloudDocumentStore")
    MIREL_IMPLEMENTS(ICloudStore)

    static constexpr int64_t kDownloadTimeoutTicks = 30 * System::DateTime::kTicksPerSecond;
    // The clock the waits for documents read, in UTC ticks: the system's, unless a test hands in
    // its own. Answers the one it replaces.
    using ClockSource = int64_t (*)();
    static ClockSource SetClockForTesting(ClockSource source);
    // The container path's scheme; a path without it is a local path.
    static constexpr const char* kSchemePrefix = "file://";

    MIREL_FIELD_F(bool, hasCachedAvailability, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, cachedAvailability, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, lastReportedAvailability, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The running document-change routine, if any.
    MIREL_FIELD_F(Ref<MirelEngine::Coroutine>, processing, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DocumentsChangedHandler>, documentsHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<CloudChangeArray>)>, RemoteChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, AvailabilityChanged, Mirel::ScriptRuntime::kFieldPrivate);
    // Ends with a slash; empty until the container is found.
    MIREL_FIELD_F(Ref<System::String>, containerPath, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RemoteChanged(Ref<RemoteChangedHandler> handler) override { RemoteChanged += handler.Get(); }
    void remove_RemoteChanged(Ref<RemoteChangedHandler> handler) override { RemoteChanged -= handler.Get(); }
    void add_AvailabilityChanged(Ref<AvailabilityHandler> handler) override { AvailabilityChanged += handler.Get(); }
    void remove_AvailabilityChanged(Ref<AvailabilityHandler> handler) override
    {
        AvailabilityChanged -= handler.Get();
    }
    bool get_IsAvailable() override;
    bool get_ChangesCarryKinds() override { return false; }
    bool get_KeepsTimeStamps() override { return true; }
    Ref<System::Collections::IEnumerator> Initialize() override;
    Ref<ICloudOperation> Write(Ref<System::String> name, Ref<ByteArray> bytes) override;
    Ref<ICloudOperation> Read(Ref<System::String> name) override;
    Ref<ICloudOperation> Delete(Ref<System::String> name) override;
    Ref<ICloudOperation> Exists(Ref<System::String> name) override;
    Ref<ICloudOperation> CheckFile(Ref<System::String>) override;
    Ref<ICloudOperation> ResolveFile(Ref<System::String>) override;
    Ref<ICloudOperation> ListFiles() override;
    Ref<System::String> GetLocalPath(Ref<System::String> name) override { return name; }
    Ref<System::String> get_ContainerPath() { return containerPath; }

    // Slashes become dollar signs, so the container stays flat; Unmangle turns them back.
    static Ref<System::String> Mangle(Ref<System::String> name);
    static Ref<System::String> Unmangle(Ref<System::String> name);
    // The container path from the plugin's answer: a well-formed absolute file URI (kSchemePrefix,
    // an empty or "localhost" host, percent escapes decoded) or a local path gives that path
    // with each run of slashes made one, without its leading slash and with one slash at its end;
    // empty text, a path holding a NUL, or a malformed URI, gives the empty text.
    static Ref<System::String> ContainerPathFrom(Ref<System::String> text);
    // The list routine's name for one of the plugin's full paths: backslashes made slashes, leading
    // slashes trimmed, the container's part taken off, a placeholder's hidden mark and suffix taken
    // off; still flat.
    Ref<System::String> ListedName(Ref<System::String> fullPath);

    void OnEnable();
    void OnDisable();
    // Takes the plugin's waiting notifications while subscribed.
    void Update();
    void OnApplicationPause(bool paused) { OnPause(paused); }
    // Asks the plugin to sync its key-value store; on a return, asks for the availability anew
    // and raises AvailabilityChanged when it differs from the last one raised.
    void OnPause(bool paused);
    // Stops the notification in hand, if any, and starts on this one.
    void OnDocumentsChanged(Ref<CloudDocumentRecordArray> records);
    Ref<System::Collections::IEnumerator> ProcessChanges(Ref<CloudDocumentRecordArray> records);
    Ref<System::Collections::IEnumerator> ReadRoutine(Ref<DocumentReadOperation> operation, Ref<System::String> flat);
    Ref<System::Collections::IEnumerator> ListRoutine(Ref<DocumentListOperation> operation);
    MIREL_METHOD(Mangle)
    MIREL_METHOD(Unmangle)
    MIREL_METHOD(ContainerPathFrom)
    MIREL_METHOD(get_ContainerPath)
    MIREL_METHOD(OnPause)
    MIREL_METHOD(OnDocumentsChanged)
    MIREL_METHOD(ProcessChanges)
    MIREL_METHOD(ReadRoutine)
    MIREL_METHOD(ListRoutine)
};

} // namespace Game::Persistence
