#pragma once

#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// The phone's cloud document plugin as the game calls it: every call answers at once (off the
// phone: false, an empty text or nothing), names are flat (the caller's dollar signs stand for
// slashes), and the documents-changed event hands over the records of the container's changed
// documents. The plugin keeps its notifications until a listener's frame takes them
// (RaiseWaitingChanges, called once a frame by the subscribed document store). Main thread.
namespace Game::Persistence
{

// One record of a documents-changed notification: the flat name, whether the document is on this
// device, and its modification time (UTC).
class CloudDocumentRecord final : public System::Object
{
    MIREL_CLASS(CloudDocumentRecord, System::Object, "Game.Persistence", "CloudDocumentRecord")
    MIREL_FIELD(Ref<System::String>, path);
    MIREL_FIELD(bool, downloaded) = false;
    MIREL_FIELD(System::DateTime, modificationTime);
};

using CloudDocumentRecordArray = Mirel::ScriptRuntime::ManagedArray<Ref<CloudDocumentRecord>>;
using DocumentsChangedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<CloudDocumentRecordArray>)>;

class CloudDocumentsPlugin final : public System::Object
{
    MIREL_CLASS(CloudDocumentsPlugin, System::Object, "Game.Persistence", "CloudDocumentsPlugin")

    // Appended to "." and a document's flat name while the document is not on this device.
    static constexpr const char* kPlaceholderSuffix = ".pending";

    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<CloudDocumentRecordArray>)>, DocumentsChanged,
                         Mirel::ScriptRuntime::kFieldPrivate);
    static void add_DocumentsChanged(Ref<DocumentsChangedHandler> handler) { DocumentsChanged += handler.Get(); }
    static void remove_DocumentsChanged(Ref<DocumentsChangedHandler> handler) { DocumentsChanged -= handler.Get(); }
    // Raises DocumentsChanged once for every waiting notification, oldest first.
    static void RaiseWaitingChanges();
    // The records of one notification as the plugin's stand-in hands it over, NUL-separated: the
    // flat name, a tab, "0" or "1" (downloaded), a tab and the modification time's ticks (UTC, 0 to
    // the largest date); a record that does not read so is skipped.
    static Ref<CloudDocumentRecordArray> ReadRecords(Ref<System::String> text);

    static bool SyncKeyValues() { return s_SyncKeyValues() != 0; }
    static bool IsDocumentStoreAvailable() { return s_IsAvailable() != 0; }
    static Ref<System::String> GetContainerPath();
    // Asking starts the download of a document not on this device.
    static bool IsFileDownloaded(Ref<System::String> name) { return s_IsDownloaded(name.Get()) != 0; }
    static bool FileExists(Ref<System::String> name) { return s_Exists(name.Get()) != 0; }
    static void DeleteFile(Ref<System::String> name) { s_Delete(name.Get()); }
    static void WriteBytes(Ref<System::String> name, Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> bytes);
    // Null when there is no such document here.
    static Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> ReadBytes(Ref<System::String> name);
    // The full paths of the document folder's files.
    static Ref<Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>> ListFiles();

    MIREL_METHOD(add_DocumentsChanged)
    MIREL_METHOD(remove_DocumentsChanged)
    MIREL_METHOD(RaiseWaitingChanges)
    MIREL_METHOD(ReadRecords)
    MIREL_METHOD(SyncKeyValues)
    MIREL_METHOD(IsDocumentStoreAvailable)
    MIREL_METHOD(GetContainerPath)
    MIREL_METHOD(IsFileDownloaded)
    MIREL_METHOD(FileExists)
    MIREL_METHOD(DeleteFile)
    MIREL_METHOD(WriteBytes)
    MIREL_METHOD(ReadBytes)
    MIREL_METHOD(ListFiles)

    MIREL_BOUND_MEMBER(s_SyncKeyValues, int32_t(), "Mirel.Services.CloudDocuments::SyncKeyValues()");
    MIREL_BOUND_MEMBER(s_IsAvailable, int32_t(), "Mirel.Services.CloudDocuments::IsAvailable()");
    MIREL_BOUND_MEMBER(s_GetContainerPath, System::String*(), "Mirel.Services.CloudDocuments::GetContainerPath()");
    MIREL_BOUND_MEMBER(s_IsDownloaded, int32_t(System::String*),
                       "Mirel.Services.CloudDocuments::IsDownloaded(System.String)");
    MIREL_BOUND_MEMBER(s_Exists, int32_t(System::String*), "Mirel.Services.CloudDocuments::Exists(System.String)");
    MIREL_BOUND_MEMBER(s_Delete, void(System::String*), "Mirel.Services.CloudDocuments::Delete(System.String)");
    MIREL_BOUND_MEMBER(s_Write, void(System::String*, System::Array*),
                       "Mirel.Services.CloudDocuments::Write(System.String,System.Byte[])");
    MIREL_BOUND_MEMBER(s_Read, System::Array*(System::String*), "Mirel.Services.CloudDocuments::Read(System.String)");
    MIREL_BOUND_MEMBER(s_ListFiles, System::String*(), "Mirel.Services.CloudDocuments::ListFiles()");
    MIREL_BOUND_MEMBER(s_TakeChanges, System::String*(), "Mirel.Services.CloudDocuments::TakeChanges()");
};

} // namespace Game::Persistence
