/*
 * Turns the chunks of a streamed bundle into an archive in a cache or memory folder and opens it.
 * The first FeedData makes the converter, which calls back into OnHeaderRead to choose the folder
 * and into OnDirectoryRead to reject archives that are no bundles. Finish ends the conversion,
 * compares the checksum, moves a cached result into place and opens it. m_Path, m_CacheName and
 * m_IsCached carry the choice of folder from the callbacks to Finish, which fails when no header
 * was read.
 */
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/AssetBundles/CacheInfoRecords.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <vector>

namespace
{
constexpr const char kDataFileName[] = "__data";
constexpr const char kLockFileName[] = "__lock";
constexpr const char kMemoryRoot[] = "mem:/";
constexpr const char kDefaultMemoryName[] = "MirelAssetBundle";
constexpr uint32_t kSerializedFileNodeFlag = 4;
constexpr int kUniqueFolderAttempts = 100;

// The in-memory folder's name comes from the archive's own directory, so only its last path
// component is taken, and never one that names a folder above.
core::string MemoryFolderBaseName(ArchiveStorageReader& reader)
{
    if (!reader.IsDirectoryKnown() || reader.GetNodes().empty())
        return core::string(kDefaultMemoryName);
    const core::string name = GetLastPathNameComponent(core::string(reader.GetNodes()[0].path.c_str()));
    if (name.empty() || name == "." || name == "..")
        return core::string(kDefaultMemoryName);
    return name;
}
} // namespace

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName)
    : AssetBundleLoadFromAsyncOperation(displayName)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter goes first: it holds this object as its listener and may call it from a thread
    // of its own, so the lock file has to outlive it.
    MIREL_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    if (m_LockFile.IsOpen())
        m_LockFile.Lock(kFileLockRelease);
    m_LockFile.Close();
}

void AssetBundleLoadFromStreamAsyncOperation::SetCacheName(const core::string& name)
{
    if (!name.empty())
        GetCachingManager();
    m_CacheName = name;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* data, uint64_t size)
{
    if (GetResult() != kResultNone || m_ArchiveStorage != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        // Made on the first call, even one without data. SetConverterOption has an effect only
        // before this point; the priority set so far is copied here, and SetPriority forwards
        // later changes.
        m_Converter = MIREL_NEW(ArchiveStorageConverter, kMemFile, this, m_ConverterOption);
        m_Converter->SetPriority(GetPriority());
    }
    // A null or empty chunk never reaches the converter and counts as success; a negative return
    // is the converter's failure.
    if (data != nullptr && size != 0 && m_Converter->AddData(data, size) < 0)
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::Finish()
{
    if (GetResult() != kResultNone || m_ArchiveStorage != nullptr)
        return false;
    if (FinishSteps())
        return true;
    SetResult(kResultDecompressFailed);
    return false;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    return m_Converter != nullptr ? m_Converter->GetProgress() : 0.0f;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetPriority(priority);
}

// Returning false does not fail the load: OnHeaderRead then turns to a memory folder. m_Path and
// m_IsCached are set only at the end, so an early return leaves them as they were.
bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheFolder(ArchiveStorageConverter& converter)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const core::string finalFolder = cache.GetFolder(m_CacheName, false);
    if (finalFolder.empty())
        return false;
    FileEntry existing(finalFolder.c_str());
    const bool present = existing.Exists();
    existing.Release();
    // A folder that a loaded bundle still reads from, or whose files another process holds locked,
    // cannot be deleted either: this load goes to memory (and is refused there as a duplicate)
    // rather than destroying the data of the bundle that is loaded.
    if (present && (cache.IsInUse(finalFolder) || IsFileOrDirectoryInUse(finalFolder.c_str()) ||
                    !DeleteFileOrDirectory(finalFolder.c_str())))
    {
        MIREL_LOG_WARNING("Couldn't remove existing cached file '%s'.", finalFolder.c_str());
        return false;
    }
    // The space asked for follows the form in which the data is stored. For a 40 MB archive that
    // unpacks to 100 MB, a compressing cache asks for 40 MB and any other for 100 MB.
    const uint64_t needed = GetCachingManager().GetCompressBundles() ? converter.GetArchiveSize()
                                                                     : converter.GetUncompressedArchiveSize();
    if (cache.GetAvailableSpace() < needed && !cache.EnsureSpace(needed))
    {
        MIREL_LOG_WARNING("Not enough space in cache to write file.");
        return false;
    }
    const core::string temp = GetCachingTempFolder();
    if (temp.empty())
    {
        MIREL_LOG_WARNING("Couldn't create temporary cache directory '%s'!", GetCachingPath("Temp", false).c_str());
        return false;
    }
    SetFileFlagsAtPath(temp.c_str(), kFileFlagTemporary | kFileFlagHidden, kFileFlagTemporary | kFileFlagHidden);
    // Data is written to the temporary folder, not to finalFolder; CommitToCache moves it once it
    // is complete, so an interrupted download leaves nothing under the bundle's name.
    m_Path = temp;
    m_IsCached = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryFolder(ArchiveStorageReader& reader)
{
    // The empty name makes FinishSteps skip CommitToCache, so a load that fell back from the cache
    // must lose its name here.
    m_CacheName = core::string();
    GetFileSystem().AcquireMemoryFileSystem();
    core::string base(kMemoryRoot);
    base += MemoryFolderBaseName(reader);
    for (int attempt = 0; attempt < kUniqueFolderAttempts; ++attempt)
    {
        core::string candidate = base;
        candidate += GUIDToHexWords(NewGUID());
        FileEntry entry(candidate.c_str());
        // A name already taken or a folder that cannot be made costs one attempt, and the next
        // draws a new GUID; after 100 the load has nowhere to write.
        const bool made = !entry.Exists() && entry.CreateDirectory();
        entry.Release();
        if (made)
        {
            m_Path = candidate;
            m_IsCached = false;
            return true;
        }
    }
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter,
                                                           ArchiveStorageReader& reader)
{
    bool prepared = !m_CacheName.empty() && PrepareCacheFolder(converter);
    if (!prepared)
        prepared = PrepareMemoryFolder(reader);
    if (!prepared)
    {
        SetResult(kResultCacheFailed);
        return false;
    }
    // The lock tells other processes that the cache folder's writer is alive; a memory folder is
    // this process's alone and its file system has no locks.
    if (m_IsCached && (!m_LockFile.Open(AppendPathName(m_Path, kLockFileName), kFileModeWrite) ||
                       !m_LockFile.Lock(kFileLockExclusive)))
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    // The condition groups as not cached or compressing cache, so memory folders always get LZ4
    // and only a cache that does not compress gets plain data.
    const uint32_t compression =
        !m_IsCached || GetCachingManager().GetCompressBundles() ? kCompressionLz4 : kCompressionNone;
    if (!converter.StartConversion(AppendPathName(m_Path, kDataFileName), compression, kConversionChunkSize))
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    return true;
}

// One node with the serialized-file bit is enough. Flags of 6 pass, since they contain the bit of
// value 4; flags of 3 do not, and an empty directory is refused too.
bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    for (const ArchiveNode& node : reader.GetNodes())
        if ((node.flags & kSerializedFileNodeFlag) != 0)
            return true;
    SetResult(kResultNotAnAssetBundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishSteps()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t crc = 0;
    // The converter is deleted whether or not it finished, and before the data file is measured,
    // moved or opened. An empty m_Path means that OnHeaderRead never chose a folder.
    const bool finished = m_Converter->Finish(&crc);
    MIREL_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    if (!finished || m_Path.empty())
        return false;

    // Zero stands for no checksum on either side. When only the computed one is zero, nothing is
    // compared and m_ExpectedCRC stays set.
    if (m_ExpectedCRC != 0 && crc != 0)
    {
        if (crc != m_ExpectedCRC)
        {
            ReportCRCMismatch(crc);
            return false;
        }
        // Checked once: the archive is not read through again for it.
        m_ExpectedCRC = 0;
    }
    if (!m_CacheName.empty() && !CommitToCache())
        return false;
    return OpenArchive(AppendPathName(m_Path, kDataFileName), 0);
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitToCache()
{
    const char* name = m_DisplayName.c_str();
    const uint64_t infoSize = WriteCacheFolderInfo(m_Path, {core::string(kDataFileName)}, GetCacheTimeNow());
    if (infoSize == 0)
    {
        SetResult(kResultCacheFailed,
                  FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", name).c_str());
        return false;
    }
    // Measured while m_Path still names the temporary folder; added to the info file's size, it is
    // what RegisterFolder gets below.
    const uint64_t dataSize = GetFileLength(AppendPathName(m_Path, kDataFileName).c_str());
    // The lock is released and its file deleted before the move, so that no lock file travels into
    // the final folder.
    m_LockFile.Lock(kFileLockRelease);
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_Path, kLockFileName).c_str());

    Cache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetFolder(core::string(), true).empty())
    {
        SetResult(kResultCacheFailed, FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                                                   m_Path.c_str(), name)
                                          .c_str());
        return false;
    }
    const core::string finalFolder = cache.GetFolder(m_CacheName, false);
    if (!MoveCacheFolder(m_Path, finalFolder))
    {
        SetResult(kResultCacheFailed,
                  FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                               m_Path.c_str(), finalFolder.c_str(), name)
                      .c_str());
        return false;
    }
    Mirel::Host::SetNoBackupFlagForPath(AppendPathName(finalFolder, kDataFileName).c_str(), true);
    // PrepareCacheFolder asks IsInUse, so with this mark a later load of the same name does not
    // delete the folder.
    cache.MarkInUse(finalFolder);
    cache.RegisterFolder(finalFolder, infoSize + dataSize);
    // FinishSteps opens the archive through m_Path, which must name the new place from here on.
    m_Path = finalFolder;
    m_IsCached = true;
    return true;
}
