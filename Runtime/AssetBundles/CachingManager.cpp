/*
 * Manages the on-disk cache for downloaded bundles: where it lies, which entry folders it holds,
 * how much space they take and which of them go when room is needed. The manager is created on
 * first use and owns one current cache, which scans its folder on a thread of its own to build the
 * index. Entries are ordered by last use, so eviction starts with the oldest and passes over
 * folders in use. The index, its byte total and the in-use marks change under the cache's lock,
 * while the root folder has a separate mutex.
 */
#include "Runtime/AssetBundles/CachingManager.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/AssetBundles/CacheInfoRecords.h"
#include "Runtime/AssetBundles/ProceduralTextureCache.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Sha1Hash.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>

namespace
{
constexpr const char kCachingRootName[] = "MirelCache";
constexpr const char kTempFolderName[] = "Temp";
constexpr const char kInfoFileName[] = "__info";
constexpr const char kLockFileName[] = "__lock";
constexpr const char kSharedCacheName[] = "Shared";
constexpr int kTempFolderAttempts = 100;

CachingManager* s_CachingManager = nullptr;

// The root is asked of the host once (its folder query is for the main thread) and kept.
std::mutex& RootMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Both roots are guarded by RootMutex(). An installed root takes precedence over the one derived
// from the library path.
core::string s_InstalledRoot;
core::string s_LibraryRoot;
bool s_LibraryRootKnown = false;

// Lets one thread at a time create cache folders, so that two threads don't build the same path
// together.
std::mutex& FolderCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The number after the last '@' of the folder's name, 0 without one.
int32_t VersionOfFolder(const core::string& folder)
{
    const core::string name = GetLastPathNameComponent(folder);
    const char* at = std::strrchr(name.c_str(), '@');
    return at != nullptr ? int32_t(StringToInt(at + 1)) : 0;
}

// Adds up the file lengths and calls itself for sub-folders. The listing has to give direct
// children only, or nested files would be counted twice.
uint64_t FolderSizeOf(const core::string& path)
{
    uint64_t total = 0;
    std::set<core::string> contents;
    GetFolderContents(path.c_str(), 0, contents);
    for (const core::string& item : contents)
    {
        if (IsDirectoryCreated(item))
            total += FolderSizeOf(item);
        else
            total += GetFileLength(item.c_str());
    }
    return total;
}

// Created on first use, not at start-up.
void StartCachingManager(void*)
{
    // Procedural materials' generation jobs keep their outputs in this cache.
    ProceduralTextureCache::InstallOutputCache();
}

void CleanupCachingManager(void*)
{
    // The output cache is taken out first, so it is no longer installed when the manager goes
    // away.
    ProceduralTextureCache::RemoveOutputCache();
    DestroyCachingManager();
}
} // namespace

int64_t GetCacheTimeNow()
{
    return int64_t(std::time(nullptr));
}

core::string GetCachingRoot()
{
    std::lock_guard<std::mutex> lock(RootMutex());
    if (!s_InstalledRoot.empty())
        return s_InstalledRoot;
    // The flag is set only after the host gave a usable path. Until then the result is empty and
    // the next call asks again.
    if (!s_LibraryRootKnown)
    {
        const char* library = Mirel::Host::GetLibraryPath();
        if (library != nullptr && library[0] != 0)
        {
            s_LibraryRoot = AppendPathName(core::string(library), kCachingRootName);
            s_LibraryRootKnown = true;
        }
    }
    return s_LibraryRoot;
}

// Installing an empty root brings back the one from the library path.
void SetCachingRoot(const core::string& root)
{
    std::lock_guard<std::mutex> lock(RootMutex());
    s_InstalledRoot = root;
}

// An empty result means that there is no root or that the folder could not be created. Callers
// test for it before building paths on it.
core::string GetCachingPath(const core::string& subPath, bool create)
{
    const core::string base = GetCachingRoot();
    if (base.empty())
        return base;
    if (subPath.empty() && !create)
        return base;
    const core::string path = subPath.empty() ? base : AppendPathName(base, subPath);
    // The folder is tested before the mutex is taken, so the usual case of an existing folder
    // needs no lock.
    if (create && !IsDirectoryCreated(path))
    {
        std::lock_guard<std::mutex> lock(FolderCreationMutex());
        if (!CreateFolderRecursive(path))
            return core::string();
    }
    return path;
}

core::string GetCachingTempFolder()
{
    const core::string base = GetCachingPath(kTempFolderName, true);
    if (base.empty())
    {
        MIREL_LOG_ERROR("Failed to get Caching Temp directory!");
        return base;
    }
    core::string prefix = base;
    prefix += "/";
    return CreateUniqueTempFolder(prefix, kTempFolderAttempts);
}

void CleanCachingTempFolders()
{
    const core::string temp = AppendPathName(GetCachingRoot(), kTempFolderName);
    // Without a root the joined path would not lie inside the cache, so nothing may be listed or
    // deleted.
    if (GetCachingRoot().empty() || !IsDirectoryCreated(temp))
        return;
    std::set<core::string> contents;
    GetFolderContents(temp.c_str(), 0, contents);
    for (const core::string& item : contents)
    {
        // A writer in another process still holds its lock: the folder is not abandoned.
        if (IsFileCreated(AppendPathName(item, kLockFileName)) && IsFileOrDirectoryInUse(item.c_str()))
            continue;
        DeleteFileOrDirectory(item.c_str());
    }
}

// Moves a finished folder to its final place and doesn't overwrite: an existing destination is an
// error and leaves both folders as they are.
bool MoveCacheFolder(const core::string& source, const core::string& destination)
{
    FileEntry from(source.c_str());
    FileEntry to(destination.c_str());
    const bool exists = to.Exists();
    bool moved = false;
    if (exists)
        MIREL_LOG_ERROR("Unable to move cache folder '%s' to '%s': destination exists", source.c_str(),
                        destination.c_str());
    else if (MoveFileOrDirectory(from, to, 0))
    {
        // The temporary flag moves along with the folder, so it is cleared once the folder is at
        // its final place.
        to.SetFileFlags(kFileFlagTemporary, 0);
        moved = true;
    }
    else
        MIREL_LOG_ERROR("Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(),
                        destination.c_str(), int(from.status));
    // Reached on success and on both failures, and after the status was read for the message.
    from.Release();
    to.Release();
    return moved;
}

uint64_t GetFolderSize(const core::string& path)
{
    return IsDirectoryCreated(path) ? FolderSizeOf(path) : 0;
}

// Uses just the last part of the address, without its query: "data/level.bundle?v=2" counts as
// "level.bundle". A non-zero hash is appended, so versions of one file get different names. The
// SHA-1 text has a fixed length and only hex digits, which suits a folder name.
core::string MakeCacheName(const core::string& url, const Hash128& hash)
{
    const char* text = url.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* start = slash != nullptr ? slash + 1 : text;
    const char* query = std::strchr(start, '?');
    core::string name(start, query != nullptr ? size_t(query - start) : std::strlen(start));
    if (!hash.IsZero())
        name += Hash128ToString(hash);
    return SHA1HexString(name.data(), name.size());
}

// --- Cache ---

Cache::Cache()
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // Setting the flag makes the index thread leave its loop at the next item. The thread has to
    // be finished before the members it uses are destroyed.
    m_IndexReady.store(true);
    m_IndexThread.WaitForExit(true);
    Mutex::AutoLock lock(m_Lock);
    for (auto& [folder, entry] : m_InUse)
    {
        (void)folder;
        // Folders marked by MarkInUse have no file entry. Where there is one, this cache owns it:
        // the lock is released, then the file deleted and the object freed.
        if (entry == nullptr)
            continue;
        entry->Lock(kFileLockRelease);
        entry->Delete(false);
        entry->Release();
        MIREL_DELETE(entry, kMemFile);
    }
    m_InUse.clear();
}

void Cache::Initialize()
{
    // The default counts from now and is replaced by the stored expiration when the cache's record
    // can be read.
    m_Expiration.store(uint64_t(GetCacheTimeNow() + m_ExpirationPeriod));
    uint64_t expiration = 0;
    uint64_t oldest = 0;
    if (ReadInfo(GetFolder(core::string(), false), expiration, oldest))
        m_Expiration.store(expiration);
    // Must be cleared before the thread starts. A flag left set would end the scan at its first
    // item and let WaitForIndex stop waiting too soon.
    m_IndexReady.store(false);
    {
        Mutex::AutoLock lock(m_Lock);
        m_UsedBytes.store(0);
        m_Entries.clear();
    }
    m_IndexThread.Run(&Cache::ReadCacheIndexThread, this);
}

void Cache::WaitForIndex()
{
    // The thread sets the flag shortly before it returns, so the flag alone doesn't mean that it
    // has ended; the wait below covers that gap.
    while (!m_IndexReady.load())
        Thread::Sleep(0.001);
    m_IndexThread.WaitForExit(false);
}

void* Cache::ReadCacheIndexThread(void* cache)
{
    static_cast<Cache*>(cache)->ReadCacheIndex();
    return nullptr;
}

void Cache::ReadCacheIndex()
{
    std::set<core::string> contents;
    const core::string folder = GetFolder(core::string(), false);
    if (!folder.empty())
        GetFolderContents(folder.c_str(), 0, contents);
    for (const core::string& item : contents)
    {
        if (m_IndexReady.load() || m_IndexThread.IsQuitSignaled())
            break;
        // Plain files such as the cache's own record are passed over. The size is computed without
        // the lock, so other callers aren't held up while the disk is read.
        if (IsDirectoryCreated(item))
            RegisterFolder(item, GetFolderSize(item));
    }
    // WriteInfo takes the same lock again inside, so this depends on Mutex being recursive. The
    // flag is set last: whoever waits for it finds the index filled and the record attempt
    // finished.
    Mutex::AutoLock lock(m_Lock);
    WriteInfo(false);
    m_IndexReady.store(true);
}

core::string Cache::GetFolder(const core::string& subPath, bool create) const
{
    return GetCachingPath(subPath.empty() ? m_Name : AppendPathName(m_Name, subPath), create);
}

// Marks are not counted: a second mark changes nothing, and one release ends them both.
void Cache::MarkInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    m_InUse.emplace(folder, nullptr);
}

void Cache::ReleaseInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    m_InUse.erase(folder);
}

bool Cache::IsInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    return m_InUse.count(folder) != 0;
}

void Cache::RegisterFolder(const core::string& folder, uint64_t size)
{
    int64_t lastUse = 0;
    // A record that fails to parse may still have changed the value, so it is reset. Zero means an
    // unknown last use: such a folder doesn't expire here, but it sorts among the first to be
    // evicted.
    if (!ReadCacheFolderInfo(folder, lastUse, nullptr))
        lastUse = 0;
    // With a period of 100 and the time at 1000, a last use of 899 is deleted and 900 is kept.
    if (lastUse > 0 && lastUse < GetCacheTimeNow() - m_ExpirationPeriod)
    {
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    m_UsedBytes.fetch_add(size);
    m_Entries.insert(CacheEntry{folder, size, VersionOfFolder(folder), lastUse});
}

// Drops the in-use mark and the index entries, then deletes from disk. Unlike eviction it doesn't
// ask whether the folder is in use. The result speaks for the disk only; the index has forgotten
// the folder either way.
bool Cache::DeleteFolder(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    m_InUse.erase(folder);
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->path != folder)
        {
            ++it;
            continue;
        }
        m_UsedBytes.fetch_sub(it->size);
        it = m_Entries.erase(it);
    }
    return DeleteFileOrDirectory(folder.c_str());
}

void Cache::Touch(const core::string& folder, int64_t time)
{
    Mutex::AutoLock lock(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == folder)
        {
            // Elements of a multiset can't change their sort key in place, so the entry is copied,
            // removed and inserted again. The iterator is invalid after that, hence the return.
            CacheEntry touched = *it;
            touched.lastUse = time;
            m_Entries.erase(it);
            m_Entries.insert(touched);
            return;
        }
    }
}

uint64_t Cache::GetAvailableSpace() const
{
    // Signed, because the used bytes can exceed the limit: 100 allowed and 130 used gives -30,
    // which counts as 0.
    const int64_t left = int64_t(m_MaximumBytes.load()) - int64_t(m_UsedBytes.load());
    uint64_t available = left > 0 ? uint64_t(left) : 0;
    const core::string root = GetCachingPath(core::string(), true);
    uint64_t free = 0;
    // The disk can only lower the result: 500 left under the limit with 200 free on disk gives
    // 200. If the query fails, the limit alone decides.
    if (!root.empty() && GetFileSystemPtr() != nullptr && GetFileSystem().GetFreeSpace(root.c_str(), free) &&
        free < available)
        available = free;
    return available;
}

// The caller holds m_Lock and, after true, has to subtract the size and remove the entry itself.
// False leaves the entry in the index.
bool Cache::EvictLocked(const CacheEntry& entry)
{
    if (!IsDirectoryCreated(entry.path) || m_InUse.count(entry.path) != 0 ||
        IsFileOrDirectoryInUse(entry.path.c_str()))
        return false;
    return DeleteFileOrDirectory(entry.path.c_str());
}

bool Cache::EnsureSpace(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Lock);
    // Asked once, then raised by the size of each evicted folder. With 50 available and 120
    // needed, evicting 40 and 60 gives 150, which is enough.
    uint64_t available = GetAvailableSpace();
    for (auto it = m_Entries.begin(); available < bytes && it != m_Entries.end();)
    {
        if (!EvictLocked(*it))
        {
            ++it;
            continue;
        }
        m_UsedBytes.fetch_sub(it->size);
        available += it->size;
        it = m_Entries.erase(it);
    }
    return available >= bytes;
}

// Like EnsureSpace, but looks at the cache's limit alone and not at the free disk space. Folders
// evicted along the way stay deleted even if the result is false.
bool Cache::FreeSpaceFor(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Lock);
    auto room = [&] {
        const int64_t left = int64_t(m_MaximumBytes.load()) - int64_t(m_UsedBytes.load());
        return left > 0 && uint64_t(left) >= bytes;
    };
    for (auto it = m_Entries.begin(); !room() && it != m_Entries.end();)
    {
        if (!EvictLocked(*it))
        {
            ++it;
            continue;
        }
        m_UsedBytes.fetch_sub(it->size);
        it = m_Entries.erase(it);
    }
    return room();
}

void Cache::WriteInfo(bool renew)
{
    const core::string folder = GetFolder(core::string(), false);
    // The record goes only into a folder that already exists; writing it doesn't create the cache.
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    if (renew)
        m_Expiration.store(uint64_t(GetCacheTimeNow() + m_ExpirationPeriod));
    uint64_t oldest = 0;
    {
        Mutex::AutoLock lock(m_Lock);
        // The set is ordered by last use, so its first entry has the oldest one. An empty index
        // writes 0.
        if (!m_Entries.empty())
            oldest = uint64_t(m_Entries.begin()->lastUse);
    }
    const core::string text = FormatCacheInfo(m_Expiration.load(), oldest);
    File file;
    if (!file.Open(AppendPathName(folder, kInfoFileName), kFileModeWrite, File::kRetryOpen))
        return;
    const uint32_t flags = kFileFlagHidden | kFileFlagExcludedFromBackup;
    SetFileFlagsAtPath(file.GetPath(), flags, flags);
    file.Write(text.data(), text.size());
    file.Close();
}

bool Cache::ReadInfo(const core::string& folder, uint64_t& expiration, uint64_t& oldest)
{
    core::string text;
    if (folder.empty() || !ReadStringFromFile(text, AppendPathName(folder, kInfoFileName).c_str()))
        return false;
    return ParseCacheInfo(text, expiration, oldest);
}

std::multiset<CacheEntry, CacheEntryByLastUse> Cache::GetEntries()
{
    // Returns a copy, so the caller can go through the entries without holding the lock.
    Mutex::AutoLock lock(m_Lock);
    return m_Entries;
}

// --- CachingManager ---

CachingManager::~CachingManager()
{
    MIREL_DELETE(m_CurrentCache, kMemFile);
}

void CachingManager::Initialize()
{
    MIREL_DELETE(m_CurrentCache, kMemFile);
    // SetCurrentCache starts by deleting the current cache as well, so the pointer must not still
    // name the freed one.
    m_CurrentCache = nullptr;
    // The limit is the largest value that survives the cast to a signed number in the space
    // computations.
    SetCurrentCache(kSharedCacheName, uint64_t(std::numeric_limits<int64_t>::max()));
    CleanCachingTempFolders();
    m_Initialized = true;
}

bool CachingManager::SetCurrentCache(const core::string& name, uint64_t maximumBytes)
{
    MIREL_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = MIREL_NEW(Cache, kMemFile);
    // The name comes first because the folder is built from it. The expiration is renewed before
    // Initialize, which then reads the new value back, and the limit is set before the index
    // thread starts.
    m_CurrentCache->SetName(name);
    if (IsDirectoryCreated(GetCachingPath(name, false)))
        m_CurrentCache->WriteInfo(true);
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->Initialize();
    return true;
}

void CachingManager::ReleaseInUse(const core::string& folder)
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->ReleaseInUse(folder);
}

CachingManager& GetCachingManager()
{
    if (s_CachingManager == nullptr)
    {
        // Stored before Initialize runs, so a call made during the initialization would find this
        // manager and not create a second one.
        s_CachingManager = MIREL_NEW(CachingManager, kMemFile);
        s_CachingManager->Initialize();
    }
    return *s_CachingManager;
}

// Doesn't create the manager: null before the first use and after its destruction.
CachingManager* GetCachingManagerPtr()
{
    return s_CachingManager;
}

void DestroyCachingManager()
{
    MIREL_DELETE(s_CachingManager, kMemFile);
    // Cleared so that a later GetCachingManager call creates a new manager.
    s_CachingManager = nullptr;
}

void RegisterCachingManagerModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&StartCachingManager, &CleanupCachingManager, 0, nullptr);
}
