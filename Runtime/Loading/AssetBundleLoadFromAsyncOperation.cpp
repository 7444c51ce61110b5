/*
 * Checks a bundle's archive, mounts it, opens its serialized files and hands the result over as a
 * registered AssetBundle. OpenArchive comes first and leaves a closed reader in m_ArchiveStorage;
 * CompleteOnMainThread later runs the loading steps on it. Every step reports failure through
 * SetResult, and a result set beforehand, such as a cancel, stops the steps at once. The operation
 * owns the reader and the data at m_Path until the bundle takes both; whatever it still owns at
 * the end is released or deleted by the destructor.
 */
#include "Runtime/Loading/AssetBundleLoadFromAsyncOperation.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace
{
constexpr uint32_t kSerializedFileNodeFlag = 4;
constexpr uint32_t kCompressedBlockMask = 0x3F;
constexpr uint32_t kStreamedBlockFlag = 0x40;
constexpr uint64_t kCRCChunkSize = 32768;
constexpr size_t kArchiveRootLength = 9; // "archive:/"

// Null until a function is installed; RunLoadingSteps then undoes a rejected bundle's mount
// itself.
std::atomic<AssetBundleUnloadFunction> s_Unload{nullptr};

// Advances a running CRC-32 one byte at a time through a table built on first use. The inversions
// before and after are left to the caller, so the value can be carried from one chunk to the next.
uint32_t UpdateCRC32(uint32_t crc, const uint8_t* data, uint64_t size)
{
    static const auto table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            values[i] = value;
        }
        return values;
    }();
    for (uint64_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Under the persistent manager's lock.
void CloseSerializedFiles(PersistentManager& manager, const std::vector<core::string>& files, size_t count)
{
    // Closes the first count files only, so a load that fails at index 2 passes 3 and leaves the
    // files it never reached alone.
    for (size_t i = 0; i < count; ++i)
        manager.CloseFile(files[i], true);
}
} // namespace

void SetAssetBundleUnloadFunction(AssetBundleUnloadFunction function)
{
    s_Unload.store(function);
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const core::string& displayName)
    : m_DisplayName(displayName)
{
    // The creator holds two handles on the operation (its request object and itself).
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // The reader goes before the data, so this operation no longer holds the archive when its file
    // is deleted.
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->Release();
    m_ArchiveStorage = nullptr;
    DeleteUnclaimedData();
}

void AssetBundleLoadFromAsyncOperation::DeleteUnclaimedData()
{
    // Empty when there was no data to own or when a bundle has taken it over.
    if (m_Path.empty())
        return;
    // Cached data is deleted through the current cache; anything else, or cached data when there
    // is no caching manager, is deleted straight from disk.
    CachingManager* manager = m_IsCached ? GetCachingManagerPtr() : nullptr;
    if (manager != nullptr)
        manager->GetCurrentCache().DeleteFolder(m_Path);
    else
        DeleteFileOrDirectory(m_Path.c_str());
    // Cleared so that a second call does nothing.
    m_Path = core::string();
}

core::string AssetBundleLoadFromAsyncOperation::GetResultText(int32_t code, const char* name)
{
    switch (code)
    {
    case kResultNone:
        return core::string();
    case kResultCancelled:
        return FormatString("Cancelled loading AssetBundle '%s'.", name);
    case kResultInvalidCRC:
        return FormatString("AssetBundle '%s' has invalid crc!", name);
    case kResultCacheFailed:
        return FormatString("Failed to initialize cache for the AssetBundle '%s'.", name);
    case kResultNotAnAssetBundle:
        return FormatString("The '%s' file is not a valid AssetBundle.", name);
    case kResultNoSerializedData:
        return FormatString("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
    case kResultIncompatible:
        return FormatString("The AssetBundle '%s' can't be loaded because it was not built with the right version "
                            "or build target.",
                            name);
    case kResultAlreadyLoaded:
        return FormatString("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files "
                            "is already loaded.",
                            name);
    case kResultReadFailed:
        return FormatString("Failed to read data for the AssetBundle '%s'.", name);
    case kResultDecompressFailed:
        return FormatString("Failed to decompress data for the AssetBundle '%s'.", name);
    default:
        return FormatString("The AssetBundle '%s' can't be loaded because of internal error.", name);
    }
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* message)
{
    int32_t expected = kResultNone;
    // The exchange succeeds only from kResultNone, so of several threads reporting at once just
    // one goes on to write the message. After a cancel, for instance, a later CRC failure changes
    // neither code nor text.
    if (code == kResultNone || !m_Result.compare_exchange_strong(expected, code, std::memory_order_acq_rel))
        return;
    Mutex::AutoLock lock(m_ErrorMutex);
    m_ErrorMessage = message != nullptr ? core::string(message) : GetResultText(code, m_DisplayName.c_str());
}

core::string AssetBundleLoadFromAsyncOperation::GetErrorMessage() const
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}

void AssetBundleLoadFromAsyncOperation::ReportCRCMismatch(uint32_t computed)
{
    const core::string message =
        FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                     m_ExpectedCRC, computed, m_DisplayName.c_str());
    SetResult(kResultInvalidCRC, message.c_str());
}

bool AssetBundleLoadFromAsyncOperation::CheckArchiveCRC()
{
    if (m_ExpectedCRC == 0)
        return true;
    const dynamic_array<uint64_t>& offsets = m_ArchiveStorage->GetUncompressedOffsets();
    // The last offset marks the end of the uncompressed data.
    const uint64_t end = offsets.empty() ? 0 : offsets[offsets.size() - 1];
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!buffer.resize(size_t(kCRCChunkSize)))
        return false;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint64_t position = 0; position < end;)
    {
        uint64_t count = 0;
        // Reading in chunks bounds the memory used: 70000 bytes are read as 32768, 32768 and 4464.
        const uint64_t want = std::min(end - position, kCRCChunkSize);
        // A failed or empty read ends the loop, and the checksum of the data so far then goes to
        // the comparison below.
        if (!m_ArchiveStorage->Read(position, want, buffer.data(), &count) || count == 0)
            break;
        crc = UpdateCRC32(crc, buffer.data(), count);
        position += count;
    }
    crc = ~crc;
    if (crc == m_ExpectedCRC)
        return true;
    ReportCRCMismatch(crc);
    return false;
}

bool AssetBundleLoadFromAsyncOperation::OpenArchive(const core::string& path, uint64_t offset)
{
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    // Zero means success. Of the failures in this method only a CRC mismatch records a result, so
    // the caller must look at the return value as well.
    if (reader->Initialize(path.c_str(), offset) != 0)
    {
        reader->Release();
        return false;
    }
    bool direct = true;
    // A block rules out direct reading only when it is both compressed and streamed: flags 0x43
    // do, while 0x03 and 0x40 do not.
    for (const ArchiveBlock& block : reader->GetBlocks())
        if ((block.flags & kCompressedBlockMask) != 0 && (block.flags & kStreamedBlockFlag) != 0)
            direct = false;
    // Set before the check because CheckArchiveCRC reads through this member; it is cleared again
    // on failure so that HasArchive stays truthful.
    m_ArchiveStorage = reader;
    if (!direct || !CheckArchiveCRC())
    {
        reader->CloseFile();
        reader->Release();
        m_ArchiveStorage = nullptr;
        return false;
    }
    // Reopened by the first file opened inside it.
    reader->CloseFile();
    return true;
}

void AssetBundleLoadFromAsyncOperation::CompleteOnMainThread()
{
    if (RunLoadingSteps())
        return;
    const int32_t result = GetResult();
    // The steps can also fail with no result, when there is no archive; that case is not logged
    // either.
    if (result != kResultNone && result != kResultCancelled)
    {
        const core::string message = GetErrorMessage();
        LogMessage(message.c_str(), 0, "", 0, kLogError, 0, 0, 0);
    }
}

bool AssetBundleLoadFromAsyncOperation::RunLoadingSteps()
{
    // Failed or cancelled before the steps began. Only the reader is dropped here; the data at
    // m_Path waits for the destructor.
    if (GetResult() != kResultNone)
    {
        if (m_ArchiveStorage != nullptr)
            m_ArchiveStorage->Release();
        m_ArchiveStorage = nullptr;
        return false;
    }
    if (m_ArchiveStorage == nullptr)
        return false;

    const ArchiveNodes& nodes = m_ArchiveStorage->GetNodes();
    const core::string folder = nodes.empty() ? core::string() : GetArchiveFolder(core::string(nodes[0].path.c_str()));
    if (folder.empty())
    {
        // A first name that would reach outside the bundle's own mount folder.
        SetResult(kResultNotAnAssetBundle);
        return false;
    }
    // The prefix is relative to the archive root, so a folder such as "archive:/abc/" is passed as
    // "abc/".
    m_ArchiveStorage->SetNodePrefix(folder.c_str() + kArchiveRootLength);

    std::vector<core::string> files;
    for (const ArchiveNode& node : nodes)
    {
        // Other nodes are skipped. The order is kept, and the first serialized file is the one
        // searched for the bundle object below.
        if ((node.flags & kSerializedFileNodeFlag) == 0)
            continue;
        core::string path = folder;
        path += core::string(node.path.c_str());
        files.push_back(path);
    }
    if (files.empty())
    {
        SetResult(kResultNoSerializedData);
        return false;
    }

    PersistentManager& persistent = GetPersistentManager();
    {
        // Held from the check through the opening, so no other thread can open one of these paths
        // in between.
        Mutex::AutoLock lock(persistent.GetManagerLock());
        // All paths are checked before anything is mounted, so this failure has nothing to undo.
        for (const core::string& path : files)
        {
            if (persistent.IsFileOpen(path))
            {
                SetResult(kResultAlreadyLoaded);
                return false;
            }
        }
        // Mounted before the files are opened, since their paths lie inside the archive.
        GetAssetBundleFileSystem().AddStorage(m_ArchiveStorage);
        for (size_t i = 0; i < files.size(); ++i)
        {
            core::string message;
            bool opened = persistent.GetAssetDataFile(files[i]) != nullptr;
            if (opened && m_CompatibilityChecks &&
                !AssetBundleManager::CheckFileCompatibility(files[i], m_DisplayName.c_str(), message))
                opened = false;
            if (!opened)
            {
                // With no message from the check, null makes SetResult use its standard text.
                SetResult(kResultIncompatible, message.empty() ? nullptr : message.c_str());
                // Undone in reverse: first the files up to and including the failed one, then the
                // mount they are read through. The reader itself stays with the operation.
                CloseSerializedFiles(persistent, files, i + 1);
                GetAssetBundleFileSystem().RemoveStorage(m_ArchiveStorage);
                return false;
            }
        }
    }

    AssetBundle* bundle = nullptr;
    for (int64_t localIdentifier : {int64_t(1), int64_t(2)})
    {
        // The stored class is compared first, so an object of another class under this identifier
        // is never dereferenced.
        if (persistent.StoredClassIDAtPath(files[0], localIdentifier) != AssetBundle::kClassID)
            continue;
        bundle = dynamic_cast<AssetBundle*>(
            DereferenceInstanceID(persistent.InstanceIDForPathObject(files[0], localIdentifier)));
        if (bundle != nullptr)
            break;
    }
    // Serialized files without a usable bundle object still load: an empty bundle is made to own
    // the archive.
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(ProduceObject(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->ResetToDefaults();
        bundle->InitializeAfterLoad(0);
    }

    // Ownership moves here without a new reference. Clearing the operation's members right after
    // keeps its destructor from releasing the reader or deleting data the bundle now uses.
    bundle->m_ArchiveStorage = m_ArchiveStorage;
    bundle->m_DataPath = std::string(m_Path.c_str(), m_Path.size());
    bundle->m_IsCached = m_IsCached;
    m_ArchiveStorage = nullptr;
    m_Path = core::string();
    m_IsCached = false;

    core::string message;
    // Runs after the handover, so a rejected bundle is cleaned up through the bundle, not through
    // this operation.
    if (m_CompatibilityChecks &&
        !AssetBundleManager::CheckRuntimeCompatibility(*bundle, m_DisplayName.c_str(), message))
    {
        SetResult(kResultIncompatible, message.c_str());
        // The installed function unloads the bundle with its objects; without one, the mount and
        // the reader's reference are given up here. The bundle object is destroyed either way and
        // the published ID stays 0.
        if (AssetBundleUnloadFunction unload = s_Unload.load())
            unload(*bundle, true);
        else
        {
            GetAssetBundleFileSystem().RemoveStorage(bundle->m_ArchiveStorage);
            bundle->m_ArchiveStorage->Release();
            bundle->m_ArchiveStorage = nullptr;
        }
        DestroySingleObject(bundle);
        return false;
    }

    GetAssetBundleManager().RegisterBundle(*bundle);
    // Published last and with release order, so a thread that polls a non-zero ID also sees the
    // finished registration.
    m_AssetBundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_release);
    return true;
}
