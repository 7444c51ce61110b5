/*
 * Maps persistent instance ids to objects in registered files, opens those files on demand and
 * turns stored data into live objects in two phases. The read phase creates an object, fills it
 * and parks it in m_Pending, where references met during the read also reserve entries for objects
 * still to be read. The integration phase registers the objects and runs their set-up, which may
 * start more loads. m_ManagerLock guards files and ids, m_IntegrationLock the pending table; where
 * they nest, the order is manager, integration, object mutex. m_ReadingFileIndex names the file
 * against which stored references are translated.
 */
#include "Runtime/Persistence/PersistentManager.h"

#include <atomic>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Persistence/FileReadSource.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/ResourceImageReader.h"
#include "Runtime/Serialize/ConversionFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
PersistentManager* s_PersistentManager = nullptr;

constexpr const char kDefaultResourcesPath[] = "library/mirel default resources";
constexpr const char kEditorResourcesPath[] = "library/mirel editor resources";
constexpr const char kArchiveRoot[] = "archive:/";
// Reader option of the built-in resource files.
constexpr uint32_t kBuiltinResourcesFileOption = 0x1000000;

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through and the result does
// not depend on the locale.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsCaseInsensitive(const core::string& a, const char* b)
{
    return ComparePathsCaseInsensitive(a, core::string(b)) == 0;
}

// True when a path component is "..".
bool HasParentComponent(const core::string& path)
{
    size_t start = 0;
    // The bound includes path.size(), so the empty component after a final separator is examined
    // too; start then becomes size + 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && path[end] != '/' && path[end] != '\\')
            ++end;
        // Only a whole component counts: "a/../b" matches, while "a..b" and "..." do not, being
        // components of 4 and 3 characters.
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return true;
        start = end + 1;
    }
    return false;
}
}

// Yields the map key under which a path is registered. Separators are not unified, so "a/b" and
// "a\b" are two different files.
core::string ToLowerPath(const core::string& path)
{
    core::string lower(path);
    for (char& c : lower)
        c = FoldAscii(c);
    return lower;
}

// Orders paths as their folded bytes, with a prefix before the longer path: "ab" against "ABC"
// gives -1. m_Remaps is sorted and searched by this order, so both uses must keep to the same
// function.
int ComparePathsCaseInsensitive(const core::string& a, const core::string& b)
{
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
    {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        const unsigned char ca = (unsigned char)FoldAscii(a[i]);
        const unsigned char cb = (unsigned char)FoldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// --- PersistentManager ---

PersistentManager::PersistentManager()
{
    m_IDTable = MIREL_NEW(PersistentIDTable, kMemSerialization);
    // The destructor clears the conversions again, so they last as long as the manager.
    RegisterPrimitiveConversions();
}

PersistentManager::~PersistentManager()
{
    {
        // Whatever pointed at them went with the scenes and queues before the manager.
        Mutex::AutoLock objectLock(GetObjectMutex());
        for (Object* object : m_RetiredObjects)
            DeleteObjectInternal(object);
        m_RetiredObjects.clear();
    }
    {
        Mutex::AutoLock lock(m_ManagerLock);
        // Passing true also frees each slot's list of destroyed objects, which the slot holds by
        // plain pointer.
        for (size_t i = 0; i < m_Streams.size(); ++i)
            ReleaseSlotFile(int32_t(i), true);
        MIREL_DELETE(m_IDTable, kMemSerialization);
        m_IDTable = nullptr;
        ClearConversions();
    }
}

// Grows the three arrays together, so that one file index is valid in all of them. The slots may
// move, so a StreamSlot reference must not be kept across the registration of a new path.
void PersistentManager::AddStreamSlot()
{
    m_Streams.push_back(StreamSlot());
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Gives up the slot's hold on the file but keeps the slot and its index, so ids that map to this
// index stay meaningful and OpenStreamSlot can open the file again. The two reference maps are
// left to the caller.
void PersistentManager::ReleaseSlotFile(int32_t index, bool discardDestroyedList)
{
    StreamSlot& slot = m_Streams[size_t(index)];
    if (slot.file != nullptr)
    {
        slot.file->Release();
        slot.file = nullptr;
    }
    slot.externalStream = false;
    // When the caller keeps the list, a file reopened in this slot still hides the objects
    // destroyed earlier, because IsDestroyed consults the slot and not the file.
    if (discardDestroyedList && slot.destroyedLocalIdentifiers != nullptr)
    {
        MIREL_DELETE(slot.destroyedLocalIdentifiers, kMemSerialization);
        slot.destroyedLocalIdentifiers = nullptr;
    }
}

// The result points into m_Remaps, so the manager lock must be held for as long as it is used.
// Null means that the path has no remap.
const std::pair<core::string, core::string>* PersistentManager::FindRemap(const core::string& path) const
{
    const auto it = std::lower_bound(m_Remaps.begin(), m_Remaps.end(), path,
                                     [](const std::pair<core::string, core::string>& entry, const core::string& key)
                                     { return ComparePathsCaseInsensitive(entry.first, key) < 0; });
    if (it == m_Remaps.end() || ComparePathsCaseInsensitive(it->first, path) != 0)
        return nullptr;
    return &*it;
}

// An empty absolutePath removes the remap. Inserting at the lower_bound position keeps the list
// sorted for FindRemap. A file that is already open is not affected, since OpenStreamSlot resolves
// the path only while the slot has no file.
void PersistentManager::SetPathRemap(const core::string& path, const core::string& absolutePath)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const auto it = std::lower_bound(m_Remaps.begin(), m_Remaps.end(), path,
                                     [](const std::pair<core::string, core::string>& entry, const core::string& key)
                                     { return ComparePathsCaseInsensitive(entry.first, key) < 0; });
    const bool present = it != m_Remaps.end() && ComparePathsCaseInsensitive(it->first, path) == 0;
    if (absolutePath.empty())
    {
        if (present)
            m_Remaps.erase(it);
        return;
    }
    if (present)
        *it = std::make_pair(path, absolutePath);
    else
        m_Remaps.insert(it, std::make_pair(path, absolutePath));
}

core::string PersistentManager::ResolveFilePath(const core::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    // A remap wins over the normal path rules, and its target is returned as it was given.
    if (const auto* remap = FindRemap(path))
        return remap->second;
    return PathToAbsolutePath(path.c_str());
}

bool PersistentManager::IsExternalPathAllowed(const core::string& path) const
{
    // Remapped names (the built-in resources) are known to the engine, whatever they look like.
    if (FindRemap(path) != nullptr)
        return true;
    if (path.empty() || HasParentComponent(path))
        return false;
    // sizeof counts the terminating null, so the length here is 9.
    const size_t rootLength = sizeof(kArchiveRoot) - 1;
    // The match is case-sensitive: "Archive:/x" is not taken for the root, and its colon then gets
    // it refused below.
    const bool inArchive = std::strncmp(path.c_str(), kArchiveRoot, rootLength) == 0;
    const size_t rest = inArchive ? rootLength : 0;
    if (rest < path.size() && (path[rest] == '/' || path[rest] == '\\'))
        return false;
    // A drive letter, a second scheme or a scheme other than the archive root.
    return std::strchr(path.c_str() + rest, ':') == nullptr;
}

// Fills the slot's two maps between the file's own reference numbers and the manager's file
// indices. Number 0 is the file itself and external i has number i + 1, so a first external
// registered at index 7 is entered as 1 to 7 and 7 to 1. The slot must hold an open file.
void PersistentManager::ResolveExternalReferences(int32_t index)
{
    AssetDataFile* file = m_Streams[size_t(index)].file;
    const dynamic_array<ObjectEntry>& objects = file->GetObjects();
    // Taking the last entry relies on the table being in pathID order; the max below keeps a
    // higher value that the slot already has.
    const int64_t last = objects.empty() ? 0 : objects[objects.size() - 1].pathID;
    m_Streams[size_t(index)].highestLocalIdentifier = std::max(m_Streams[size_t(index)].highestLocalIdentifier, last);

    const size_t count = file->GetExternalCount();
    for (size_t i = 0; i < count; ++i)
    {
        const ExternalReference& reference = file->GetExternal(i);
        // The names come from the file: one that leaves the data folder would let a file make the
        // engine open anything on the disk, so only data names, archive paths and remaps are
        // followed. A refused reference maps to nothing and reads as null.
        if (!IsExternalPathAllowed(reference.filePath))
        {
            LogFormatted(kLogError, __FILE__, __LINE__,
                         "Refusing external reference '%s' of '%s': only data file names, archive paths and known "
                         "resource names may be referenced.",
                         reference.filePath.c_str(), file->GetPath());
            continue;
        }
        // This may append slots and move the arrays, which is why they are indexed afresh in each
        // round and not held by reference.
        const int32_t global = RegisterFileReference(reference, true);
        if (global < 0)
            continue;
        // The number comes from the position in the file's table, so a skipped entry leaves a gap
        // and the later ones keep the numbers that the stored objects use.
        const int32_t local = int32_t(i + 1);
        m_GlobalToLocal[size_t(index)].Set(global, local);
        m_LocalToGlobal[size_t(index)].Set(local, global);
    }
    // Set after the loop, so a file that lists itself as an external still has number 0 for its
    // own objects.
    m_GlobalToLocal[size_t(index)].Set(index, 0);
    m_LocalToGlobal[size_t(index)].Set(0, index);
}

// Returns the slot with its file open, opening it on first use. On failure the slot comes back
// with a null file, which callers must test, and the next call tries again. The caller holds the
// manager lock, and the reference is good only until another path is registered.
StreamSlot& PersistentManager::OpenStreamSlot(int32_t index)
{
    MIREL_ASSERT(index >= 0 && size_t(index) < m_Streams.size());
    if (m_Streams[size_t(index)].file != nullptr)
        return m_Streams[size_t(index)];

    const core::string path = GetRegisteredPath(index);
    if (path.empty())
        return m_Streams[size_t(index)];
    const core::string absolute = ResolveFilePath(path);
    if (!IsFileAtPath(absolute.c_str()))
        return m_Streams[size_t(index)];

    // Tested on the registered name, because a remap may place the built-in files anywhere.
    const uint32_t options =
        (EqualsCaseInsensitive(path, kDefaultResourcesPath) || EqualsCaseInsensitive(path, kEditorResourcesPath))
            ? kBuiltinResourcesFileOption
            : 0;

    AssetDataFile* file = MIREL_NEW(AssetDataFile, kMemSerialization);
    m_Streams[size_t(index)].file = file;

    // Image slot 2 ("resS") stays empty: its data is streamed on demand elsewhere.
    std::vector<std::unique_ptr<CacheReaderBase>> images(3);
    const char* const suffixes[] = {"resG", "res"};
    // For "/data/level0" this looks for "/data/level0.resG" and "/data/level0.res". An image that
    // is absent leaves its entry null, so the positions of the others do not shift.
    for (size_t i = 0; i < 2; ++i)
    {
        core::string imagePath(absolute);
        imagePath.append(".");
        imagePath.append(suffixes[i]);
        if (IsFileAtPath(imagePath.c_str()))
            images[i] = std::make_unique<ResourceImageReader>(imagePath);
    }

    const int result = file->Open(absolute.c_str(), std::move(images), kSerializedFileCacheSize, options, 0, -1);
    m_Streams[size_t(index)].loadResult = result;
    // A slot must not keep a file that failed to open, since callers take a non-null pointer as
    // readable. loadResult stays behind for DescribeOpenFailure.
    if (result != kSerializedFileOpened)
    {
        file->Release();
        m_Streams[size_t(index)].file = nullptr;
        return m_Streams[size_t(index)];
    }
    ResolveExternalReferences(index);
    // Registering the external files appended slots: look the slot up again.
    return m_Streams[size_t(index)];
}

// Takes no lock itself, while registering and opening change the shared slots, so the caller holds
// the manager lock.
AssetDataFile* PersistentManager::GetAssetDataFile(const core::string& path)
{
    const int32_t index = RegisterFilePath(path, true);
    if (index < 0)
        return nullptr;
    return OpenStreamSlot(index).file;
}

bool PersistentManager::IsFileOpen(const core::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    // Passing false keeps a mere question from adding a slot for an unknown path.
    const int32_t index = RegisterFilePath(path, false);
    return index >= 0 && m_Streams[size_t(index)].file != nullptr;
}

// Puts the file at absolutePath into the slot of pathName, with no image readers. Later look-ups
// of pathName find the slot filled and use it without resolving that name on disk. Returns false,
// leaving the slot as it was, when it already has a file.
bool PersistentManager::OpenFileUnderName(const core::string& pathName, const core::string& absolutePath,
                                          uint32_t options, uint32_t startOffset, int64_t length)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(pathName, true);
    if (index < 0)
        return false;
    if (m_Streams[size_t(index)].file != nullptr)
    {
        LogMessage("Tryng to load a stream which is already loaded.", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        return false;
    }
    if (!IsFileAtPath(absolutePath.c_str()))
        return false;

    AssetDataFile* file = MIREL_NEW(AssetDataFile, kMemSerialization);
    m_Streams[size_t(index)].file = file;
    const int result = file->Open(absolutePath.c_str(), std::vector<std::unique_ptr<CacheReaderBase>>(),
                                  kSerializedFileCacheSize, options, startOffset, length);
    if (result != kSerializedFileOpened)
    {
        file->Release();
        m_Streams[size_t(index)].file = nullptr;
        return false;
    }
    // Marks the slot so that CloseUnusedFiles leaves it open: OpenStreamSlot would look for the
    // file under its registered name, not under absolutePath.
    m_Streams[size_t(index)].externalStream = true;
    ResolveExternalReferences(index);
    Mutex::AutoLock setLock(m_ExternalSetLock);
    m_ExternalStreams.insert(pathName);
    return true;
}

// Closing does not forget instance ids, so objects of the file can be asked for again and the file
// is then reopened on demand. An unknown path or a closed file is ignored.
void PersistentManager::CloseFile(const core::string& path, bool discardDestroyedList)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, false);
    if (index < 0 || m_Streams[size_t(index)].file == nullptr)
        return;
    ReleaseSlotFile(index, discardDestroyedList);
    // The numbers belong to the file just closed; the next open builds both maps again from the
    // table it reads.
    m_GlobalToLocal[size_t(index)].Clear();
    m_LocalToGlobal[size_t(index)].Clear();
    Mutex::AutoLock setLock(m_ExternalSetLock);
    m_ExternalStreams.erase(path);
}

bool PersistentManager::IsOpenedUnderName(const core::string& path)
{
    // A lock of its own lets this answer without waiting for the manager lock, which bulk loads
    // hold from start to end.
    Mutex::AutoLock setLock(m_ExternalSetLock);
    return m_ExternalStreams.count(path) != 0;
}

void PersistentManager::CloseUnusedFiles()
{
    Mutex::AutoLock lock(m_ManagerLock);
    int unloaded = 0;
    int loaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (slot.file == nullptr)
            continue;
        // A file with destroyed objects keeps its list only while open, so it stays open.
        if (slot.externalStream || (slot.destroyedLocalIdentifiers != nullptr && !slot.destroyedLocalIdentifiers->empty()))
        {
            ++loaded;
            continue;
        }
        // Closing loses nothing that a reopen cannot restore: the index and the ids stay, and the
        // slot has no destroyed objects to remember.
        ReleaseSlotFile(int32_t(i), true);
        m_GlobalToLocal[i].Clear();
        m_LocalToGlobal[i].Clear();
        ++unloaded;
    }
    LogPrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, loaded);
}

// Opens the file if it is not open and turns the recorded result into text. An empty string means
// that the path could not be registered or that the result is success.
core::string PersistentManager::DescribeOpenFailure(const core::string& path)
{
    const int32_t index = RegisterFilePath(path, true);
    if (index < 0)
        return core::string();
    const int result = OpenStreamSlot(index).loadResult;
    if (result == kSerializedFileOpened)
        return core::string();
    char text[1200];
    // The format gets the path as its single argument, so a message may hold no other conversion.
    // A long path is cut at 1199 characters plus the terminating null.
    std::snprintf(text, sizeof(text), GetSerializedFileOpenMessageFormat(result), path.c_str());
    return core::string(text);
}

// --- Instance ids ---

InstanceID PersistentManager::InstanceIDForPathObject(const core::string& path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, true);
    // Nothing is opened here, so an id is handed out even if the file turns out not to hold the
    // object. A path that could not be registered has index -1, for which the table returns 0.
    return m_IDTable->GetOrCreateInstanceID(FileObjectKey{index, localIdentifier});
}

bool PersistentManager::LookupFileObjectKey(InstanceID instanceID, FileObjectKey& key)
{
    Mutex::AutoLock lock(m_ManagerLock);
    return m_IDTable->LookupKey(instanceID, key);
}

bool PersistentManager::IsDestroyed(const StreamSlot& slot, int64_t localIdentifier)
{
    // The list is in order of destruction, not sorted, so it is searched from end to end. Null
    // means that nothing was destroyed.
    const dynamic_array<int64_t>* destroyed = slot.destroyedLocalIdentifiers;
    return destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), localIdentifier) != destroyed->end();
}

// Every load goes from key to file through here. Null covers an index out of range, a file that
// does not open, an object the file lacks and one marked destroyed. Opening may register further
// files and move the slots, but the returned pointer stays good until the slot releases its file.
AssetDataFile* PersistentManager::FindFileOfObject(const FileObjectKey& key)
{
    if (key.serializedFileIndex < 0 || size_t(key.serializedFileIndex) >= m_Streams.size())
        return nullptr;
    const StreamSlot& slot = OpenStreamSlot(key.serializedFileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(key.localIdentifier) || IsDestroyed(slot, key.localIdentifier))
        return nullptr;
    return slot.file;
}

ClassID PersistentManager::StoredClassIDOfInstance(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    // An id whose data proved corrupt answers like an absent one, so CanLoadObject does not
    // promise an object that LoadObjectNow would refuse.
    if (m_UnreadableIDs.count(instanceID) != 0)
        return -1;
    FileObjectKey key;
    if (!m_IDTable->LookupKey(instanceID, key))
        return -1;
    AssetDataFile* file = FindFileOfObject(key);
    return file != nullptr ? file->GetClassID(key.localIdentifier) : -1;
}

ClassID PersistentManager::StoredClassIDAtPath(const core::string& path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, true);
    AssetDataFile* file = FindFileOfObject(FileObjectKey{index, localIdentifier});
    return file != nullptr ? file->GetClassID(localIdentifier) : -1;
}

bool PersistentManager::CanLoadObject(InstanceID instanceID)
{
    const ClassRecord* record = FindClassRecord(StoredClassIDOfInstance(instanceID));
    return record != nullptr && !record->isAbstract;
}

// Translates a reference as stored in the file being read, with the manager lock held. If that
// file has index 5 and its number 1 maps to 7, the reference (1, 42) becomes key {7, 42} and (0,
// 42) becomes {5, 42}. A number that is not in the map leaves the id at 0, the null reference.
void PersistentManager::StoredReferenceToInstanceID(int32_t fileID, int64_t pathID, InstanceID& instanceID)
{
    instanceID = 0;
    if (pathID == 0)
        return;
    // Outside a read this is -1, and the table answers 0 for it.
    int32_t index = m_ReadingFileIndex;
    if (fileID != 0)
    {
        if (m_ReadingFileIndex < 0 || size_t(m_ReadingFileIndex) >= m_LocalToGlobal.size() ||
            !m_LocalToGlobal[size_t(m_ReadingFileIndex)].Find(fileID, index))
            return;
    }
    // Creates the id if the object has none yet, so a reference can be held long before its target
    // is read.
    instanceID = m_IDTable->GetOrCreateInstanceID(FileObjectKey{index, pathID});
}

// The reverse translation, for the file being written. Both outputs are set only at the end, so
// each early return leaves the null reference (0, 0). A target file that the written file does not
// name yet is added to its externals on the way.
void PersistentManager::InstanceIDToStoredReference(InstanceID instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    FileObjectKey key;
    if (instanceID == 0 || !m_IDTable->LookupKey(instanceID, key))
        return;
    // Outside a write to a registered file there is no table to name the file in.
    const int32_t writing = m_WritingFileIndex;
    if (writing < 0 || size_t(writing) >= m_Streams.size())
        return;
    int32_t local = 0;
    if (!m_GlobalToLocal[size_t(writing)].Find(key.serializedFileIndex, local))
    {
        AssetDataFile* file = m_Streams[size_t(writing)].file;
        if (file == nullptr)
            return;
        file->AddExternalRef(GetFileReference(key.serializedFileIndex));
        // Relies on the new external being the last one: after two earlier externals it is number
        // 3, matching the i + 1 numbering of ResolveExternalReferences.
        local = int32_t(file->GetExternalCount());
        m_GlobalToLocal[size_t(writing)].Set(key.serializedFileIndex, local);
        m_LocalToGlobal[size_t(writing)].Set(local, key.serializedFileIndex);
    }
    fileID = local;
    pathID = key.localIdentifier;
}

// Cuts the tie between an id and its stored object; a live object stays alive and only loses its
// persistent flag. With markDestroyed the stored copy is hidden as well, so that a reference to it
// does not load it again.
void PersistentManager::DetachObjectFromFile(InstanceID instanceID, bool markDestroyed)
{
    Object* object = nullptr;
    {
        // Held only for the look-up and released before the manager lock is taken, because the
        // manager lock comes first wherever both are held.
        Mutex::AutoLock objectLock(GetObjectMutex());
        object = FindObjectInInstanceIDMap(instanceID);
    }
    if (object != nullptr && !object->IsPersistent())
        return;
    {
        Mutex::AutoLock lock(m_ManagerLock);
        FileObjectKey key;
        if (markDestroyed && m_IDTable->LookupKey(instanceID, key) && key.serializedFileIndex >= 0 &&
            size_t(key.serializedFileIndex) < m_Streams.size())
        {
            // Opened if need be, because the destroyed object is recorded only in a slot whose
            // file is open.
            StreamSlot& slot = OpenStreamSlot(key.serializedFileIndex);
            if (slot.file != nullptr)
            {
                if (slot.destroyedLocalIdentifiers == nullptr)
                    slot.destroyedLocalIdentifiers = MIREL_NEW(dynamic_array<int64_t>, kMemSerialization,
                                                               kMemDynamicArray);
                slot.destroyedLocalIdentifiers->push_back(key.localIdentifier);
            }
        }
        // Must follow the look-up above, which needs the mapping to find the file. It also runs
        // when no object is alive under the id.
        m_IDTable->ForgetInstanceID(instanceID);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// Drops the id mappings only; the file stays registered and open, and live objects are untouched.
// A later reference to one of its objects gets a new id, as the table does not hand out the old
// ones again.
bool PersistentManager::ForgetFileObjects(const core::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, false);
    if (index < 0)
        return false;
    m_IDTable->ForgetFile(index, nullptr);
    return true;
}

void PersistentManager::CollectLoadedObjectsOfFile(const core::string& path, std::set<InstanceID>& instanceIDs)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, false);
    if (index < 0)
        return;
    Mutex::AutoLock objectLock(GetObjectMutex());
    // Ids of an active range have no entries in the table, so this walk does not see them.
    m_IDTable->ForEachInstanceIDOfFile(index,
                                       [&instanceIDs](InstanceID instanceID)
                                       {
                                           if (FindObjectInInstanceIDMap(instanceID) != nullptr)
                                               instanceIDs.insert(instanceID);
                                       });
}

void PersistentManager::ListObjectsInFile(const core::string& path, dynamic_array<int64_t>& localIdentifiers)
{
    dynamic_array<ClassID> classIDs;
    ListObjectsInFileWithClass(path, localIdentifiers, classIDs);
}

// Appends to both arrays without clearing them, one class id for each local identifier, so they
// match by position only if the caller passes them in step.
void PersistentManager::ListObjectsInFileWithClass(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                                                   dynamic_array<ClassID>& classIDs)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, true);
    if (index < 0)
        return;
    const StreamSlot& slot = OpenStreamSlot(index);
    if (slot.file == nullptr)
        return;
    for (const ObjectEntry& entry : slot.file->GetObjects())
    {
        // From the entry itself: a damaged table out of order would not find it by its id.
        const ClassID classID = entry.classID;
        const ClassRecord* record = FindClassRecord(classID);
        // Objects of classes that cannot be created here are left out, so a whole-file load does
        // not count or try them.
        if (record == nullptr || record->factory == nullptr || IsDestroyed(slot, entry.pathID))
            continue;
        localIdentifiers.push_back(entry.pathID);
        classIDs.push_back(classID);
    }
}

void PersistentManager::ReserveStartupInstanceIDs()
{
    // Persistent ids grow upwards and run-time ids downwards, so one counter is raised and the
    // other lowered. RaiseHighestID keeps the larger value, so this cannot bring back persistent
    // ids already handed out.
    RaiseNextInstanceID(kPersistentInstanceIdFloorAfterStartup);
    LowerRuntimeInstanceIdCounter(kRuntimeInstanceIdFloorAfterStartup);
}

// --- Object loading and integration ---

namespace
{
// InitializeAfterLoad mode of objects loaded from files.
constexpr int kAwakeFromLoad = 3;
// ReadObject mode of reads on behalf of the loading code.
constexpr int kReadFromLoadingThread = 1;
}

// Creates the object with the class and memory label that the file states, but reads none of its
// data. The object is not in the id map yet; integration registers it.
Object* PersistentManager::ProduceObjectForFile(AssetDataFile& file, int32_t, int64_t localIdentifier,
                                                InstanceID instanceID, ObjectCreationMode mode)
{
    ClassID classID = -1;
    ScriptTypeReference script;
    MemoryLabel label = kMemBaseObject;
    if (!file.GetObjectInfo(localIdentifier, classID, script, label))
        return nullptr;
    Object* object = ProduceObject(classID, instanceID, label, mode);
    if (object == nullptr)
    {
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
                     "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                     classID);
        return nullptr;
    }
    // A behaviour is bound to its script before its fields are read; this engine has no script
    // classes yet, so every produced object is complete.
    return object;
}

// Makes sure that one id has one object while it is pending, so references to it from several
// objects reach the same one. The returned pointer may be invalid after the next insertion, so
// callers test it or use it at once.
PendingObjectEntry* PersistentManager::FindOrCreatePendingEntry(AssetDataFile& file, int32_t fileIndex,
                                                                int64_t localIdentifier, InstanceID instanceID,
                                                                bool request)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    if (PendingObjectEntry* entry = m_Pending.Find(instanceID))
    {
        // The flag is only raised here: a later reservation does not cancel an earlier request.
        if (request)
            entry->loadRequested = true;
        return entry;
    }
    Object* object = ProduceObjectForFile(file, fileIndex, localIdentifier, instanceID, kCreateObjectFromLoadingThread);
    if (object == nullptr)
        return nullptr;
    PendingObjectEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.loadRequested = request;
    return &m_Pending.Insert(entry);
}

// With unreadable set, the id is remembered and LoadObjectNow and ReserveObject refuse it from
// then on; without it, the object may be tried again. The caller holds the manager lock, which
// guards m_UnreadableIDs.
void PersistentManager::DropPendingObject(InstanceID instanceID, bool unreadable)
{
    if (unreadable)
        m_UnreadableIDs.insert(instanceID);
    Mutex::AutoLock lock(m_IntegrationLock);
    PendingObjectEntry* entry = m_Pending.Find(instanceID);
    if (entry == nullptr)
        return;
    // Not deleted here: a game object and its components, a parent and its children, took
    // pointers to each other as they were read.
    if (entry->object != nullptr)
        m_RetiredObjects.push_back(entry->object);
    m_Pending.Erase(instanceID);
}

void PersistentManager::FreeRetiredObjectsIfUnreferenced()
{
    // Pending objects, and those moved to a queue but not set up yet, may still point at a retired
    // one, so it is kept until both counts are zero. The caller holds the integration lock.
    if (m_RetiredObjects.empty() || m_Pending.Size() != 0 || m_QueuesAwaitingSetUp != 0)
        return;
    // Never registered, so deleting them touches no other object's entry.
    Mutex::AutoLock objectLock(GetObjectMutex());
    for (Object* object : m_RetiredObjects)
        DeleteObjectInternal(object);
    m_RetiredObjects.clear();
}

// The counterpart of MovePendingToQueue, called once for each such call after the queue's objects
// are set up. Until then the count holds back the deletion of retired objects.
void PersistentManager::QueueSetUp()
{
    Mutex::AutoLock lock(m_IntegrationLock);
    MIREL_ASSERT(m_QueuesAwaitingSetUp > 0);
    if (m_QueuesAwaitingSetUp > 0)
        --m_QueuesAwaitingSetUp;
    FreeRetiredObjectsIfUnreferenced();
}

namespace
{
std::atomic<StoredScriptBinder> s_StoredScriptBinder{nullptr};
}

void SetStoredScriptBinder(StoredScriptBinder binder)
{
    // Pairs with the acquire load in BindStoredScript, so a loading thread that sees the binder
    // also sees what was written before it was set. Null turns binding off.
    s_StoredScriptBinder.store(binder, std::memory_order_release);
}

// Finds the script that the file names for the object, reads that asset and passes its id to the
// binder. It needs m_ReadingFileIndex to be the object's file, because script.fileIndex is one of
// that file's own reference numbers. Without a binder or a script the object is left as produced.
void PersistentManager::BindStoredScript(AssetDataFile& file, int64_t localIdentifier, Object& object)
{
    const StoredScriptBinder binder = s_StoredScriptBinder.load(std::memory_order_acquire);
    if (binder == nullptr || !object.HasPerObjectTypeTree())
        return;
    ClassID classID = -1;
    ScriptTypeReference script;
    MemoryLabel label = kMemBaseObject;
    if (!file.GetObjectInfo(localIdentifier, classID, script, label) || script.fileIndex < 0 || script.localID == 0)
        return;
    InstanceID scriptID = 0;
    StoredReferenceToInstanceID(script.fileIndex, script.localID, scriptID);
    if (scriptID == 0)
        return;
    // Comes before the binder call, so the script's data is already there, if it can be read, when
    // the binder asks for it.
    ReadStoredScriptAsset(scriptID);
    binder(object, scriptID);
}

// Fills an object whose entry already exists: it fetches the object under the integration lock,
// reads without the lock and records the outcome under it again. The caller holds the manager lock
// and has set m_ReadingFileIndex, which the references in the data are translated against.
Object* PersistentManager::ReadPendingObject(AssetDataFile& file, int64_t localIdentifier, InstanceID instanceID,
                                             bool persistent)
{
    Object* object = nullptr;
    {
        Mutex::AutoLock lock(m_IntegrationLock);
        PendingObjectEntry* entry = m_Pending.Find(instanceID);
        if (entry == nullptr)
            return nullptr;
        object = entry->object;
    }
    // Read outside the integration lock: the main thread may integrate other, loaded objects
    // meanwhile, and the read itself may preallocate entries (which can move this one).
    const TypeTree* typeTree = nullptr;
    bool changed = false;
    BindStoredScript(file, localIdentifier, *object);
    const ReadObjectResult result =
        file.ReadObject(localIdentifier, kReadFromLoadingThread, persistent, &typeTree, &changed, *object);
    if (result != ReadObjectResult::kRead)
    {
        // The read has reported the corruption; an object with half its data must never be set up
        // or seen, nor read again, and the file's other objects load as usual.
        DropPendingObject(instanceID, true);
        return nullptr;
    }
    Mutex::AutoLock lock(m_IntegrationLock);
    // Runs before loaded is set and under the same lock, so IntegrateLoadedObject cannot pick up
    // an object between its read and this step.
    object->PrepareAfterLoadThreaded();
    PendingObjectEntry* entry = m_Pending.Find(instanceID);
    MIREL_ASSERT(entry != nullptr && entry->object == object);
    if (entry == nullptr)
        return nullptr;
    entry->storedTypeTree = typeTree;
    entry->typeTreeChanged = changed;
    entry->loaded = true;
    return object;
}

// Reads one object and leaves it pending; the caller sees to integration. Objects it refers to may
// now have reserved entries without data, which ReadPreallocatedObjects reads later.
Object* PersistentManager::LoadObjectNow(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    if (m_UnreadableIDs.count(instanceID) != 0)
        return nullptr;
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        // An entry already requested is returned as it stands, so its data is not read twice. One
        // that was only reserved falls through and is read now.
        if (PendingObjectEntry* entry = m_Pending.Find(instanceID); entry != nullptr && entry->loadRequested)
            return entry->object;
    }
    FileObjectKey key;
    if (!m_IDTable->LookupKey(instanceID, key))
        return nullptr;
    AssetDataFile* file = FindFileOfObject(key);
    if (file == nullptr)
        return nullptr;
    if (FindOrCreatePendingEntry(*file, key.serializedFileIndex, key.localIdentifier, instanceID, true) == nullptr)
        return nullptr;
    m_ReadingFileIndex = key.serializedFileIndex;
    Object* object = ReadPendingObject(*file, key.localIdentifier, instanceID, true);
    // Must go back to -1 after the read: LoadObjectByInstanceId takes any other value as a load
    // from inside a read and refuses it.
    m_ReadingFileIndex = -1;
    return object;
}

// Runs in the middle of another object's read, so it must leave that read's state as it was. It
// does nothing if the script is alive or already requested, and reports no result.
void PersistentManager::ReadStoredScriptAsset(InstanceID instanceID)
{
    constexpr ClassID kMonoScriptClassID = 115;
    Mutex::AutoLock lock(m_ManagerLock);
    if (instanceID <= 0 || m_UnreadableIDs.count(instanceID) != 0)
        return;
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        if (PendingObjectEntry* entry = m_Pending.Find(instanceID); entry != nullptr && entry->loadRequested)
            return;
        Mutex::AutoLock objectLock(GetObjectMutex());
        if (FindObjectInInstanceIDMap(instanceID) != nullptr)
            return;
    }
    FileObjectKey key;
    if (!m_IDTable->LookupKey(instanceID, key))
        return;
    AssetDataFile* file = FindFileOfObject(key);
    // A script asset names no other object, so its read cannot reach back into the one under way.
    if (file == nullptr || file->GetClassID(key.localIdentifier) != kMonoScriptClassID ||
        FindOrCreatePendingEntry(*file, key.serializedFileIndex, key.localIdentifier, instanceID, true) == nullptr)
        return;
    // Saved instead of reset to -1, because the outer object still has references to translate.
    // With the component in file 5 and the script in file 7, the index goes 5, 7, 5.
    const int32_t readingFileIndex = m_ReadingFileIndex;
    m_ReadingFileIndex = key.serializedFileIndex;
    // A failed read drops the entry and reports it; the component then comes up without its script.
    ReadPendingObject(*file, key.localIdentifier, instanceID, true);
    m_ReadingFileIndex = readingFileIndex;
}

// Reads reserved entries in rounds, since each read may reserve more. If B is reserved and refers
// to C, the first round reads B, the second reads C and the third finds nothing and returns.
void PersistentManager::ReadPreallocatedObjects()
{
    Mutex::AutoLock lock(m_ManagerLock);
    dynamic_array<InstanceID> unread(kMemTempAlloc);
    unread.reserve(100);
    for (;;)
    {
        unread.clear();
        {
            Mutex::AutoLock integrationLock(m_IntegrationLock);
            // The ids are copied out first because reading inserts entries, and ForEach does not
            // allow the table to change during the walk.
            m_Pending.ForEach([&unread](PendingObjectEntry& entry) {
                if (!entry.loadRequested)
                    unread.push_back(entry.instanceID);
            });
        }
        if (unread.empty())
            return;
        for (InstanceID instanceID : unread)
        {
            // An entry that cannot be read (its file closed meanwhile) must not be collected again.
            if (LoadObjectNow(instanceID) == nullptr)
                DropPendingObject(instanceID, false);
        }
    }
}

// Entered with the integration lock held, and releases it on every path. Null means that the
// object is not pending or has no data yet; the entry then stays as it is.
Object* PersistentManager::IntegrateLoadedObject(InstanceID instanceID)
{
    PendingObjectEntry* entry = m_Pending.Find(instanceID);
    if (entry == nullptr || !entry->loaded)
    {
        m_IntegrationLock.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    // Removed from one table and registered in the other under a single hold of the integration
    // lock, so a thread that looks in both under that lock does not miss the object.
    m_Pending.Erase(instanceID);
    {
        Mutex::AutoLock objectLock(GetObjectMutex());
        Object::SetClassBitsAndRegister(*object);
    }
    m_IntegrationLock.Unlock();
    // Outside the lock: set-up code may load further objects. Repaired first, as every loaded
    // object is.
    object->CheckConsistency();
    object->InitializeAfterLoad(kAwakeFromLoad);
    {
        Mutex::AutoLock lock(m_IntegrationLock);
        FreeRetiredObjectsIfUnreferenced();
    }
    return object;
}

Object* PersistentManager::LoadObjectByInstanceId(InstanceID instanceID)
{
    // Locked by hand, because IntegrateLoadedObject does the unlocking. An object already read is
    // set up here without waiting for the manager lock, which a running bulk load may hold for
    // long.
    m_IntegrationLock.Lock();
    if (Object* object = IntegrateLoadedObject(instanceID))
        return object;

    Mutex::AutoLock lock(m_ManagerLock);
    if (m_ReadingFileIndex != -1)
    {
        LogMessage("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                   "(Constructors of C# classes may not load objects either eg. EditorGUIUtility.TextContent should "
                   "be moved to OnEnable. See stacktrace.)",
                   0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        return nullptr;
    }
    Object* object = LoadObjectNow(instanceID);
    // The read may have reserved entries for the objects this one refers to, so they are read and
    // set up as well before the object is returned.
    if (object != nullptr)
        IntegrateAllPendingObjects();
    return object;
}

// Takes all entries out of the table and registers all their objects before the first set-up, so
// set-up code can find the other objects of the batch by id.
void PersistentManager::IntegrationPass()
{
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock integrationLock(m_IntegrationLock);
        queue.Reserve(m_Pending.Size());
        m_Pending.ForEach([&queue](PendingObjectEntry& entry) {
            if (entry.object != nullptr)
                queue.Add(*entry.object);
        });
        // Cleared under the same hold of the lock that collected the entries, so none added by
        // another thread in between is lost.
        m_Pending.Clear();
    }
    queue.RegisterAllObjects();
    queue.InitializeInIDOrder(kAwakeFromLoad);
    Mutex::AutoLock integrationLock(m_IntegrationLock);
    FreeRetiredObjectsIfUnreferenced();
}

void PersistentManager::IntegrateAllPendingObjects()
{
    // The manager lock first, as everywhere: reading the unread entries needs it, and taking it
    // after the integration lock would invert the order against the loading thread.
    Mutex::AutoLock lock(m_ManagerLock);
    Mutex::AutoLock integrationLock(m_IntegrationLock);
    // Set-up in one round may leave new pending entries, so the rounds go on until the table is
    // empty. Both locks are taken again by the functions called here, so they must allow the same
    // thread to re-enter.
    while (!m_Pending.Empty())
    {
        // Comes before the pass, which queues entries without looking at loaded: an object
        // reserved but not read would otherwise be set up without its data.
        ReadPreallocatedObjects();
        IntegrationPass();
    }
}

// Does the read phase for a list of ids, which may belong to different files, and leaves the
// objects pending for the caller to integrate. Ids that cannot be resolved are skipped but still
// count as progress.
void PersistentManager::ReadObjectList(const InstanceID* instanceIDs, size_t count, LoadProgress& progress)
{
    if (count == 0)
        return;
    Mutex::AutoLock lock(m_ManagerLock);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    // Works on a copy, because the filter overwrites ids with 0 and the caller's list is const.
    ids.assign(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIDs(ids.data(), ids.size());
    for (InstanceID instanceID : ids)
    {
        progress.Step();
        if (instanceID == 0)
            continue;
        FileObjectKey key;
        if (!m_IDTable->LookupKey(instanceID, key))
            continue;
        AssetDataFile* file = FindFileOfObject(key);
        if (file == nullptr ||
            FindOrCreatePendingEntry(*file, key.serializedFileIndex, key.localIdentifier, instanceID, true) == nullptr)
            continue;
        m_ReadingFileIndex = key.serializedFileIndex;
        Object* object = ReadPendingObject(*file, key.localIdentifier, instanceID, true);
        m_ReadingFileIndex = -1;
        if (object != nullptr)
            progress.NotifyRead(*object);
    }
    ReadPreallocatedObjects();
}

// Reads the listed objects of one file, or all that can be created when count is -1, and leaves
// them pending. instanceIDs is filled in step with localIdentifiers, with 0 for an object that is
// not read in the main loop. The result is 1 when the file does not open or its ids do not fit,
// otherwise 0, even if single objects failed.
int32_t PersistentManager::ReadWholeFile(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                                         dynamic_array<InstanceID>& instanceIDs, int32_t count, bool nonPersistent,
                                         LoadProgress& progress)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int32_t index = RegisterFilePath(path, true);
    if (index < 0)
        return 1;
    AssetDataFile* file = OpenStreamSlot(index).file;
    if (file == nullptr)
        return 1;
    if (count == -1)
    {
        localIdentifiers.clear();
        ListObjectsInFile(path, localIdentifiers);
        count = int32_t(localIdentifiers.size());
        // Added and not assigned, so several files can share one progress record.
        progress.total += float(count);
        instanceIDs.clear();
        instanceIDs.resize(size_t(count), 0);
    }
    MIREL_ASSERT(localIdentifiers.size() >= size_t(count > 0 ? count : 0) &&
                 instanceIDs.size() >= size_t(count > 0 ? count : 0));
    if (nonPersistent)
    {
        int64_t largest = 0;
        int64_t smallest = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            largest = std::max(largest, localIdentifiers[size_t(i)]);
            smallest = std::min(smallest, localIdentifiers[size_t(i)]);
        }
        // A negative local identifier would place its id below the range, on ids already handed out.
        if (smallest < 0)
        {
            LogFormatted(kLogError, __FILE__, __LINE__,
                         "Could not load '%s': its local identifier %lld lies below the instance id range.",
                         path.c_str(), static_cast<long long>(smallest));
            return 1;
        }
        const InstanceID start = m_IDTable->BeginRange(index, largest);
        if (start == 0)
        {
            LogFormatted(kLogError, __FILE__, __LINE__,
                         "Could not load '%s': its local identifier %lld needs more instance ids than remain.",
                         path.c_str(), static_cast<long long>(largest));
            return 1;
        }
        // The same formula as in GetOrCreateInstanceID while the range is active, so references
        // between the file's objects reach these ids. With start 1002, local identifier 3 gets
        // 1008.
        for (int32_t i = 0; i < count; ++i)
            instanceIDs[size_t(i)] = InstanceID(uint32_t(start) + 2u * uint32_t(localIdentifiers[size_t(i)]));
    }
    else if (count > 0)
    {
        for (int32_t i = 0; i < count; ++i)
            instanceIDs[size_t(i)] = m_IDTable->GetOrCreateInstanceID(FileObjectKey{index, localIdentifiers[size_t(i)]});
        // Needed only in this branch: the ids of a new range were just handed out, so no object
        // can have them yet.
        FilterLoadedInstanceIDs(instanceIDs.data(), size_t(count));
    }

    for (int32_t i = 0; i < count; ++i)
    {
        progress.Step();
        const InstanceID instanceID = instanceIDs[size_t(i)];
        if (instanceID == 0)
            continue;
        // Looked up per object: an earlier read may have registered files and moved the slots.
        file = m_Streams[size_t(index)].file;
        if (file == nullptr ||
            FindOrCreatePendingEntry(*file, index, localIdentifiers[size_t(i)], instanceID, true) == nullptr)
            continue;
        m_ReadingFileIndex = index;
        Object* object = ReadPendingObject(*file, localIdentifiers[size_t(i)], instanceID, !nonPersistent);
        m_ReadingFileIndex = -1;
        if (object != nullptr)
            progress.NotifyRead(*object);
    }
    // Must come before EndRange: reserved objects of this file are found through LookupKey, which
    // knows the ids of a range only while it is active.
    ReadPreallocatedObjects();
    if (nonPersistent)
        m_IDTable->EndRange();
    return 0;
}

int32_t PersistentManager::LoadWholeFile(const core::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    LoadProgress progress;
    dynamic_array<int64_t> localIdentifiers(kMemTempAlloc);
    dynamic_array<InstanceID> instanceIDs(kMemTempAlloc);
    const int32_t result = ReadWholeFile(path, localIdentifiers, instanceIDs, -1, false, progress);
    // Runs whatever the result was, and sets up all pending objects, not just those of this file.
    IntegrationPass();
    return result;
}

// Gives a reference something to point at: the live object if there is one, else the pending one,
// else a new object created from the file without its data. Null means that the id leads to no
// readable object.
Object* PersistentManager::ReserveObject(InstanceID instanceID)
{
    // Reached only from inside a read, whose thread holds the manager lock already; taking it
    // here keeps the order for any other caller.
    Mutex::AutoLock lock(m_ManagerLock);
    Mutex::AutoLock integrationLock(m_IntegrationLock);
    {
        Mutex::AutoLock objectLock(GetObjectMutex());
        if (Object* object = FindObjectInInstanceIDMap(instanceID))
            return object;
    }
    if (PendingObjectEntry* entry = m_Pending.Find(instanceID))
        return entry->object;
    if (m_UnreadableIDs.count(instanceID) != 0)
        return nullptr;
    FileObjectKey key;
    if (!m_IDTable->LookupKey(instanceID, key))
        return nullptr;
    AssetDataFile* file = FindFileOfObject(key);
    if (file == nullptr)
        return nullptr;
    // Passing false leaves loadRequested clear, which is how ReadPreallocatedObjects recognises
    // the entries it still has to read.
    PendingObjectEntry* entry =
        FindOrCreatePendingEntry(*file, key.serializedFileIndex, key.localIdentifier, instanceID, false);
    return entry != nullptr ? entry->object : nullptr;
}

// The object may still be without its data; FindLoadedPendingObject returns it only after its read
// has finished.
Object* PersistentManager::FindPendingObject(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    PendingObjectEntry* entry = m_Pending.Find(instanceID);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::FindLoadedPendingObject(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    PendingObjectEntry* entry = m_Pending.Find(instanceID);
    return entry != nullptr && entry->loaded ? entry->object : nullptr;
}

// Replaces ids that are pending or alive with 0 and leaves the rest in place, so arrays kept in
// step still match: {10, 12, 14} with 12 pending becomes {10, 0, 14}. An id only reserved is
// zeroed too; both callers end with ReadPreallocatedObjects, which reads it.
void PersistentManager::FilterLoadedInstanceIDs(InstanceID* instanceIDs, size_t count)
{
    {
        Mutex::AutoLock lock(m_IntegrationLock);
        dynamic_array<InstanceID> pending(kMemTempAlloc);
        pending.reserve(m_Pending.Size());
        m_Pending.ForEach([&pending](PendingObjectEntry& entry) { pending.push_back(entry.instanceID); });
        std::sort(pending.begin(), pending.end());
        for (size_t i = 0; i < count; ++i)
        {
            if (std::binary_search(pending.begin(), pending.end(), instanceIDs[i]))
                instanceIDs[i] = 0;
        }
    }
    Mutex::AutoLock objectLock(GetObjectMutex());
    FilterLoadedInstanceIds(instanceIDs, count);
}

// Hands entries over to a queue that the caller sets up itself; ids that are not pending are
// skipped. Entries are taken whether loaded or not, so the caller passes ids whose reads are done.
void PersistentManager::MovePendingToQueue(const InstanceID* instanceIDs, size_t count, InitializeAfterLoadQueue& queue)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    // Counted even when no id is found, so each call needs exactly one QueueSetUp.
    ++m_QueuesAwaitingSetUp;
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        PendingObjectEntry* entry = m_Pending.Find(instanceIDs[i]);
        if (entry == nullptr)
            continue;
        if (entry->object != nullptr)
            queue.Add(*entry->object);
        m_Pending.Erase(instanceIDs[i]);
    }
}

void PersistentManager::CollectPendingInstanceIDs(dynamic_array<InstanceID>& instanceIDs)
{
    Mutex::AutoLock lock(m_IntegrationLock);
    m_Pending.ForEach([&instanceIDs](PendingObjectEntry& entry) { instanceIDs.push_back(entry.instanceID); });
}

// Reads the stored data into the live object itself, so pointers to it stay valid. The object
// never enters the pending table, hence the null outputs for the type tree and the change flag.
bool PersistentManager::RereadObject(Object& object)
{
    Mutex::AutoLock lock(m_ManagerLock);
    FileObjectKey key;
    if (!m_IDTable->LookupKey(object.GetInstanceID(), key))
    {
        LogMessage("Trying to reload asset from disk that is not stored on disk", 0, __FILE__, __LINE__, kLogError,
                   object.GetInstanceID(), 0, 0);
        return false;
    }
    AssetDataFile* file = FindFileOfObject(key);
    if (file == nullptr)
    {
        LogMessage("Trying to reload asset but can't find object on disk", 0, __FILE__, __LINE__, kLogError,
                   object.GetInstanceID(), 0, 0);
        return false;
    }
    m_ReadingFileIndex = key.serializedFileIndex;
    file->ReadObject(key.localIdentifier, kReadFromLoadingThread, true, nullptr, nullptr, object);
    object.PrepareAfterLoadThreaded();
    m_ReadingFileIndex = -1;
    object.InitializeAfterLoad(kAwakeFromLoad);
    // The read may have reserved objects that were not loaded before; they are read and set up
    // here.
    IntegrateAllPendingObjects();
    return true;
}

size_t PersistentManager::GetPendingObjectCount()
{
    Mutex::AutoLock lock(m_IntegrationLock);
    return m_Pending.Size();
}

// --- Interfaces of the object system ---

Object* PersistentManager::LoadObject(InstanceID instanceID)
{
    return LoadObjectByInstanceId(instanceID);
}

Object* PersistentManager::FindObjectBeingCreated(InstanceID instanceID)
{
    // Objects that are only reserved are not shown to this interface, as they have no data yet.
    return FindLoadedPendingObject(instanceID);
}

Object* PersistentManager::FindObjectFromLoadingThread(InstanceID instanceID)
{
    // A reference read on the loading thread points at the object whether it is alive, pending or
    // not read yet: the last is preallocated here and read before the load step ends. Game objects
    // and their components name each other, so neither can wait for the other to be read first.
    return ReserveObject(instanceID);
}

void PersistentManager::LoadPreloadedAssets(Object&)
{
}

bool PersistentManager::LoadFileCompletely(const char* path)
{
    // True means that the file was opened and gone through, not that each object in it could be
    // read.
    return LoadWholeFile(core::string(path)) == 0;
}

void PersistentManager::RaiseNextInstanceID(InstanceID minimum)
{
    Mutex::AutoLock lock(m_ManagerLock);
    m_IDTable->RaiseHighestID(minimum);
}

// Gives (0, 0) unless a registered file is being written, because the file number is one of that
// file's own.
void PersistentManager::InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    InstanceIDToStoredReference(instanceID, fileID, pathID);
}

// Depends on the file being read; outside a read the result is 0.
InstanceID PersistentManager::FileKeyToInstanceID(int32_t fileID, int64_t pathID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    InstanceID instanceID = 0;
    StoredReferenceToInstanceID(fileID, pathID, instanceID);
    return instanceID;
}

// --- The singleton ---

void CreatePersistentManager()
{
    MIREL_ASSERT(s_PersistentManager == nullptr);
    if (s_PersistentManager != nullptr)
        return;
    s_PersistentManager = MIREL_NEW(PathNamePersistentManager, kMemManager);
    // One object serves all three interfaces, and CleanupPersistentManager has to withdraw it from
    // each.
    SetPersistentObjectStore(s_PersistentManager);
    SetGlobalManagerStore(s_PersistentManager);
    SetFileKeyRemapper(s_PersistentManager);
}

// Valid only between creation and cleanup; GetPersistentManagerPtr returns null outside that time.
PersistentManager& GetPersistentManager()
{
    MIREL_ASSERT(s_PersistentManager != nullptr);
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

void CleanupPersistentManager()
{
    // Each interface is cleared only if it still points at this manager, so another store set in
    // the meantime stays. This comes before the delete, so none is left pointing at a deleted
    // manager.
    if (GetPersistentObjectStore() == s_PersistentManager)
        SetPersistentObjectStore(nullptr);
    if (GetGlobalManagerStore() == s_PersistentManager)
        SetGlobalManagerStore(nullptr);
    if (GetFileKeyRemapper() == s_PersistentManager)
        SetFileKeyRemapper(nullptr);
    MIREL_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
    // Comes last, after the manager's destructor has released the files of its slots.
    DestroyAsyncReadManager();
}
