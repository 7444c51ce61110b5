#pragma once

#include "Runtime/BaseClasses/Managers/GlobalManagerLoader.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Persistence/FileIndexMap.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Persistence/PendingObjectTable.h"
#include "Runtime/Persistence/PersistentIDTable.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/PPtr.h"

// The persistent manager: the registry of serialized files and of the objects that stand for their contents.

class InitializeAfterLoadQueue;

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// One registered file: open (file held, load result 0), closed (no file) or failed (no file, load
// result 1 or -1).
struct StreamSlot
{
    // One reference held while open.
    AssetDataFile* file = nullptr;
    int64_t highestLocalIdentifier = 0;
    // Objects destroyed at run time that must never be read from the file again; made on first use.
    dynamic_array<int64_t>* destroyedLocalIdentifiers = nullptr;
    int32_t loadResult = kSerializedFileOpened;
    // Opened by OpenFileUnderName: kept open by CloseUnusedFiles.
    bool externalStream = false;
};

// The one registry of serialized files: which files exist (by index, in registration order), which
// are open, which engine object stands for which object of which file, and how the references
// stored in a file map to instance ids. Abstract over how a file is named.
//
// Threads: every operation takes the manager lock unless its comment says otherwise; the loading
// thread holds it around whole load steps. Lock order: the manager lock, then the integration lock,
// then the object mutex of the id map. The external-set lock is taken inside the manager lock or
// alone.
//
// It also serves the object system's store, the global-manager loader and the reference
// transfers through their interfaces, so those need no knowledge of files.
// Binds an object with a type tree of its own (a script component) to the script its file records
// for it, before its data is read: the stored layout is then compared with one that holds the
// script's fields. Installed by the scripting layer at class set-up; null leaves objects unbound.
using StoredScriptBinder = void (*)(Object& object, InstanceID script);
void SetStoredScriptBinder(StoredScriptBinder binder);

class PersistentManager : public IPersistentObjectStore, public IGlobalManagerStore, public IFileKeyRemapper
{
public:
    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // --- File naming ---
    // The file index of the path, or -1; with create, an unknown path gets the next index.
    virtual int32_t RegisterFileReference(const ExternalReference& identifier, bool create) = 0;
    virtual int32_t RegisterFilePath(const core::string& path, bool create) = 0;
    virtual core::string GetRegisteredPath(int32_t index) = 0;
    virtual ExternalReference GetFileReference(int32_t index) = 0;

    // --- Path remapping ---
    // An empty absolutePath removes the entry for path.
    void SetPathRemap(const core::string& path, const core::string& absolutePath);
    core::string ResolveFilePath(const core::string& path);

    // --- Streams ---
    // The slot of the index, opened first when closed. No lock of its own: callers hold the manager
    // lock. The reference is valid until the next registration.
    StreamSlot& OpenStreamSlot(int32_t index);
    // The open file of the path (registered and opened as needed), or null. No lock of its own.
    AssetDataFile* GetAssetDataFile(const core::string& path);
    bool IsFileOpen(const core::string& path);
    // Opens the file at absolutePath and registers it under pathName (files inside archives).
    bool OpenFileUnderName(const core::string& pathName, const core::string& absolutePath, uint32_t options,
                           uint32_t startOffset = 0, int64_t length = -1);
    void CloseFile(const core::string& path, bool discardDestroyedList);
    // External-set lock only.
    bool IsOpenedUnderName(const core::string& path);
    void CloseUnusedFiles();
    // Empty when the file opened (or does not exist), else the message for the caller to log. No
    // lock of its own.
    core::string DescribeOpenFailure(const core::string& path);

    // --- Instance ids ---
    // Registers the path and hands out an id when needed; checks neither file nor object.
    InstanceID InstanceIDForPathObject(const core::string& path, int64_t localIdentifier);
    bool LookupFileObjectKey(InstanceID instanceID, FileObjectKey& key);
    // The class id the object's file records for it, or -1.
    ClassID StoredClassIDOfInstance(InstanceID instanceID);
    ClassID StoredClassIDAtPath(const core::string& path, int64_t localIdentifier);
    bool CanLoadObject(InstanceID instanceID);
    // The mappings of stored references while a file is read or written; no lock of their own.
    void StoredReferenceToInstanceID(int32_t fileID, int64_t pathID, InstanceID& instanceID);
    void InstanceIDToStoredReference(InstanceID instanceID, int32_t& fileID, int64_t& pathID);
    void DetachObjectFromFile(InstanceID instanceID, bool markDestroyed);
    bool ForgetFileObjects(const core::string& path);
    void CollectLoadedObjectsOfFile(const core::string& path, std::set<InstanceID>& instanceIDs);
    void ListObjectsInFile(const core::string& path, dynamic_array<int64_t>& localIdentifiers);
    void ListObjectsInFileWithClass(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                                    dynamic_array<ClassID>& classIDs);
    // Once the global managers are loaded: persistent ids continue above 10000, run-time ids below
    // -10000.
    void ReserveStartupInstanceIDs();

    void LockManager() { m_ManagerLock.Lock(); }
    void UnlockManager() { m_ManagerLock.Unlock(); }

    // The file of the object being read, -1 outside a read; meaningful only under the manager lock.
    int32_t GetReadingFileIndex() const { return m_ReadingFileIndex; }
    void SetReadingFileIndex(int32_t index) { m_ReadingFileIndex = index; }
    int32_t GetWritingFileIndex() const { return m_WritingFileIndex; }
    void SetWritingFileIndex(int32_t index) { m_WritingFileIndex = index; }
    PersistentIDTable& GetIDTable() { return *m_IDTable; }
    // The open file holding the key's object, which is not destroyed; null otherwise. Manager lock.
    AssetDataFile* FindFileOfObject(const FileObjectKey& key);
    Mutex& GetManagerLock() { return m_ManagerLock; }
    Mutex& GetIntegrationLock() { return m_IntegrationLock; }

    // --- Object loading and integration ---
    // Objects are read into the pending table, where only the loading code sees them, and are
    // entered into the id map and set up (InitializeAfterLoad mode 3) on the main thread.

    // Dereferencing a reference to an object the id map lacks: a loaded pending object is
    // integrated at once, anything else read and integrated now. Null while this thread reads an
    // object (recursive reads are refused) and for ids that name no readable object.
    Object* LoadObjectByInstanceId(InstanceID instanceID);
    // Reads the object on this thread into the pending table unless it is requested already.
    Object* LoadObjectNow(InstanceID instanceID);
    // Entered with the integration lock held, which it releases: moves one loaded entry into the
    // id map and sets it up. Null when there is no loaded entry.
    Object* IntegrateLoadedObject(InstanceID instanceID);
    // Reads whatever is still unread, then integrates every pending object in bucket order.
    void IntegrateAllPendingObjects();
    // Loading thread: reads the listed objects (skipping ids alive or pending) into the table.
    void ReadObjectList(const InstanceID* instanceIDs, size_t count, LoadProgress& progress);
    // Reads all objects of the file (count -1) or the listed ones into the pending table. A
    // non-persistent load gives the objects fresh ids that stay tied to no file. 0 read, 1 the file
    // is not available.
    int32_t ReadWholeFile(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                          dynamic_array<InstanceID>& instanceIDs, int32_t count, bool nonPersistent,
                          LoadProgress& progress);
    // Reads every object of the file and integrates them at once.
    int32_t LoadWholeFile(const core::string& path);
    // Reads every entry made only to be pointed at, and what those reads preallocate in turn.
    void ReadPreallocatedObjects();
    // The object for the id without reading it: alive, pending, or created as a preallocated entry.
    Object* ReserveObject(InstanceID instanceID);
    Object* FindPendingObject(InstanceID instanceID);
    Object* FindLoadedPendingObject(InstanceID instanceID);
    // Sets to 0 every id that is pending or alive.
    void FilterLoadedInstanceIDs(InstanceID* instanceIDs, size_t count);
    // Hands the listed entries' objects to the queue and removes the entries. Every call is matched
    // by one QueueSetUp once the queue's objects have been repaired and set up (or are gone):
    // objects dropped from the load stay allocated until then, since the queued ones may point at
    // them.
    void MovePendingToQueue(const InstanceID* instanceIDs, size_t count, InitializeAfterLoadQueue& queue);
    void QueueSetUp();
    // Appends the id of every pending entry, in table order.
    void CollectPendingInstanceIDs(dynamic_array<InstanceID>& instanceIDs);
    // Reads an alive object's data again from its file.
    bool RereadObject(Object& object);
    // For tests and reports; integration lock.
    size_t GetPendingObjectCount();

    // --- IPersistentObjectStore ---
    Object* LoadObject(InstanceID instanceID) override;
    Object* FindObjectBeingCreated(InstanceID instanceID) override;
    Object* FindObjectFromLoadingThread(InstanceID instanceID) override;
    ClassID GetStoredObjectClassID(InstanceID instanceID) override { return StoredClassIDOfInstance(instanceID); }
    void ReadStoredScriptAsset(InstanceID instanceID) override;
    void ForgetInstanceID(InstanceID instanceID, bool recordDestroyed) override
    {
        DetachObjectFromFile(instanceID, recordDestroyed);
    }

    // --- IGlobalManagerStore ---
    InstanceID GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        return InstanceIDForPathObject(core::string(path), localID);
    }
    void LoadPreloadedAssets(Object& preloadData) override;
    bool LoadFileCompletely(const char* path) override;
    void RaiseNextInstanceID(InstanceID minimum) override;

    // --- IFileKeyRemapper: the stored-reference mappings under the manager lock ---
    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override;
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override;

protected:
    // Appends the slot and the two reference maps of a newly registered index.
    void AddStreamSlot();

private:
    Object* ProduceObjectForFile(AssetDataFile& file, int32_t fileIndex, int64_t localIdentifier,
                                 InstanceID instanceID, ObjectCreationMode mode);
    // Integration lock inside; the entry pointer is valid until the table next changes.
    PendingObjectEntry* FindOrCreatePendingEntry(AssetDataFile& file, int32_t fileIndex, int64_t localIdentifier,
                                                 InstanceID instanceID, bool request);
    // Reads the entry's object (manager lock held, reading file index set by the caller) and marks
    // it loaded; a corrupted object is dropped and its id marked unreadable. The object, or null.
    Object* ReadPendingObject(AssetDataFile& file, int64_t localIdentifier, InstanceID instanceID, bool persistent);
    // With the reading file's index set, as the read's own references are resolved.
    void BindStoredScript(AssetDataFile& file, int64_t localIdentifier, Object& object);
    // Takes the entry out of the pending table and retires its object (manager lock held).
    void DropPendingObject(InstanceID instanceID, bool unreadable);
    // Frees the retired objects once nothing can point at them any more: no entry is pending and
    // every queue handed out has been set up. Integration lock held.
    void FreeRetiredObjectsIfUnreferenced();
    void IntegrationPass();
    void ResolveExternalReferences(int32_t index);
    bool IsExternalPathAllowed(const core::string& path) const;
    const std::pair<core::string, core::string>* FindRemap(const core::string& path) const;
    static bool IsDestroyed(const StreamSlot& slot, int64_t localIdentifier);
    void ReleaseSlotFile(int32_t index, bool discardDestroyedList);

    dynamic_array<StreamSlot> m_Streams{kMemDynamicArray};
    // Per file index: global file index -> file id inside that file (0 the file itself).
    std::vector<FileIndexMap> m_GlobalToLocal;
    // Per file index: file id inside that file ("m_FileID") -> global file index.
    std::vector<FileIndexMap> m_LocalToGlobal;
    PersistentIDTable* m_IDTable = nullptr;
    // Sorted by case-insensitive path.
    std::vector<std::pair<core::string, core::string>> m_Remaps;
    int32_t m_ReadingFileIndex = -1;
    int32_t m_WritingFileIndex = -1;
    std::set<core::string> m_ExternalStreams;
    // Objects whose stored data could not be read: their ids resolve to nothing and count as
    // unavailable for the rest of the session, so nobody reads them again. Manager lock.
    std::set<InstanceID> m_UnreadableIDs;
    // Guarded by the integration lock.
    PendingObjectTable m_Pending;
    // Objects dropped from a load. Partners read in the same step may point at them, so they stay
    // allocated, unregistered and never set up, until the partners' repairs (which see them as
    // missing) have let go of them. Integration lock.
    std::vector<Object*> m_RetiredObjects;
    // Queues handed out by MovePendingToQueue and not yet set up. Integration lock.
    int32_t m_QueuesAwaitingSetUp = 0;
    Mutex m_ManagerLock;
    Mutex m_IntegrationLock;
    Mutex m_ExternalSetLock;
};

// The singleton: created once at start-up before any file is touched (and installed as the object
// store, the global-manager store and the reference remapper), destroyed at shut-down.
void CreatePersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
void CleanupPersistentManager();

// ASCII letters only: the case folding of every path comparison of the registry.
core::string ToLowerPath(const core::string& path);
int ComparePathsCaseInsensitive(const core::string& a, const core::string& b);
