#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Persistence/FileReadSource.h"
#include "Runtime/Serialize/Caches/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The newest format version this build reads; files announcing a higher one are refused with 1.
constexpr uint32_t kMaxSerializedFileVersion = 17;
// The header: four big-endian words, the endianness byte and three reserved bytes.
constexpr uint32_t kSerializedFileHeaderSize = 20;
// The only target platform whose files load here.
constexpr uint32_t kSerializedFileTargetPlatform = 9;
// The engine version a file without type trees must carry, and the revision tag that a two-line
// version string is compared against instead.
constexpr const char kSerializedFileEngineVersion[] = "5.3.7f1";
constexpr const char kSerializedFileRevisionTag[] = "2";
// Block size of the file reader the persistent manager asks for.
constexpr uint64_t kSerializedFileCacheSize = 7168;

// Results of AssetDataFile::Open.
enum SerializedFileOpenResult : int
{
    kSerializedFileOpenFailed = -1,
    kSerializedFileOpened = 0,
    kSerializedFileVersionTooNew = 1,
};

// Results of AssetDataFile::ReadObject. A corrupted object was read as far as its data allowed
// (the rest reads as zeros): the caller must not hand it on as loaded, the file stays usable.
enum class ReadObjectResult
{
    kRead,
    kNotFound,
    kCorrupted,
};

// What the caller reports for an open result, with the file's path for "%s".
const char* GetSerializedFileOpenMessageFormat(int result);

// One entry of the type table: the stored layout of a class (or a script type) and, once an object
// of the class was read, whether it equals the running code's layout.
struct TypeEntry
{
    ClassID classID = -1;
    uint8_t isStripped = 0;
    int16_t scriptTypeIndex = -1;
    uint32_t scriptHash[4] = {};
    uint32_t layoutHash[4] = {};
    // Absent when the file stores no type trees.
    std::unique_ptr<TypeTree> typeTree;
    // -1 not compared yet, 0 equal to the running code's layout, 1 different.
    int32_t layoutState = -1;
};

// One object of the file; byteStart already includes the data offset.
struct ObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t isStripped = 0;
};

// A script type: the script object's file index and local id.
struct ScriptTypeReference
{
    int32_t fileIndex = -1;
    int64_t localID = 0;
    bool operator==(const ScriptTypeReference&) const = default;
};

// A reference to another serialized file; a stored file index n >= 1 names entry n - 1.
struct ExternalReference
{
    core::string filePath;
    int32_t type = 0;
    uint32_t guid[4] = {};
};

// One opened serialized file: the header and metadata are read and checked at open, then objects
// are read on request through the file's block reader. Created and owned by the persistent
// manager, which serialises every use of it; the reference count alone may be changed from any
// thread.
class AssetDataFile
{
public:
    AssetDataFile();
    ~AssetDataFile();
    AssetDataFile(const AssetDataFile&) = delete;
    AssetDataFile& operator=(const AssetDataFile&) = delete;

    // Opens the file at the path through the file system, so from whichever handler claims it (the
    // local disk, the mounted player-data archive, memory files), with a block reader of cacheSize
    // bytes per block. A length of -1 means the file's whole length from startOffset's file on.
    int Open(const char* path, std::vector<std::unique_ptr<CacheReaderBase>> resourceImages, uint64_t cacheSize,
             uint32_t options, uint32_t startOffset = 0, int64_t length = -1);
    // Opens over a file read source the caller keeps alive while this file lives.
    int Open(FileReadSource& file, std::vector<std::unique_ptr<CacheReaderBase>> resourceImages, uint64_t cacheSize,
             uint32_t options, uint32_t startOffset = 0, int64_t length = -1);
    // Opens over any block source, which the file takes over; path names the file in messages.
    int Open(std::unique_ptr<CacheReaderBase> reader, const char* path, uint32_t options, uint32_t startOffset = 0,
             int64_t length = -1);

    // Reads the object's data into object, which has the right class already. typeTree receives
    // the stored tree (null when the file has none); readThroughTypeTree is set only when the
    // converting read was used.
    ReadObjectResult ReadObject(int64_t pathID, int mode, bool persistent, const TypeTree** typeTree,
                                bool* readThroughTypeTree, Object& object);

    bool HasObject(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    // The path id must be present.
    ClassID GetClassID(int64_t pathID) const;
    bool GetObjectInfo(int64_t pathID, ClassID& classID, ScriptTypeReference& scriptType, MemoryLabel& label) const;
    void CollectProducibleIDs(dynamic_array<int64_t>& ids) const;
    int64_t GetHighestID() const;
    void AddExternalRef(const ExternalReference& reference);

    const ObjectEntry* FindObject(int64_t pathID) const;
    const TypeEntry* FindType(int32_t typeID) const;
    const dynamic_array<ObjectEntry>& GetObjects() const { return m_Objects; }
    const std::map<int32_t, TypeEntry>& GetTypes() const { return m_Types; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_ExternalCount; }
    const ExternalReference& GetExternal(size_t index) const;
    uint32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsSwapped() const { return m_Swapped; }
    uint32_t GetOptions() const { return m_Options; }
    MemoryLabel GetObjectMemoryLabel() const { return m_ObjectLabel; }
    const char* GetPath() const { return m_Path.c_str(); }
    CacheReaderBase* GetReader() const { return m_Reader.get(); }
    const std::vector<std::unique_ptr<CacheReaderBase>>& GetResourceImages() const { return m_ResourceImages; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // The last release frees the file, which was made with MIREL_NEW under kMemSerialization.
    void Release();

private:
    struct Metadata;

    int OpenReader(uint32_t options, uint32_t startOffset, int64_t length);
    bool ReadHeaderAndMetadata(uint64_t length);
    bool ParseMetadata(Metadata& metadata);
    bool ExtractScriptTypes();
    void PatchClassIDs();
    void UpdateLayoutState(TypeEntry& type, Object& object);
    void ReportMismatchedSerialization(ClassID classID, uint32_t expected, uint64_t read) const;

    core::string m_Path;
    std::unique_ptr<FileReadSource> m_OwnedFile;
    std::unique_ptr<CacheReaderBase> m_Reader;
    std::vector<std::unique_ptr<CacheReaderBase>> m_ResourceImages;
    uint32_t m_StartOffset = 0;
    uint32_t m_Length = 0;
    uint32_t m_FormatVersion = 0;
    uint32_t m_Options = 0;
    uint32_t m_TargetPlatform = uint32_t(-2);
    bool m_Swapped = false;
    bool m_HasTypeTrees = false;
    std::map<int32_t, TypeEntry> m_Types;
    dynamic_array<ObjectEntry> m_Objects{kMemSerialization};
    dynamic_array<ScriptTypeReference> m_ScriptTypes{kMemSerialization};
    // Blocks of kExternalBlockSize entries, so that an entry never moves once added.
    static constexpr size_t kExternalBlockSize = 1024;
    std::vector<std::unique_ptr<ExternalReference[]>> m_ExternalBlocks;
    size_t m_ExternalCount = 0;
    MemoryLabel m_ObjectLabel = kMemBaseObject;
    std::atomic<int32_t> m_RefCount{1};
};
