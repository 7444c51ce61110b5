#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

// The on-disk cache of downloaded bundles and generated procedural textures, and its manager.

struct FileEntry;
class RuntimeCallbackRegistry;

// The on-disk cache of downloaded bundles and generated procedural textures, below
// "<library folder>/MirelCache":
//
//   MirelCache/Temp/<unique>/      an entry being written, holding "__lock" while it is written
//   MirelCache/Shared/__info       the cache record: expiration, version 1, oldest use
//   MirelCache/Shared/<entry>/     "__info" and "__data" (a bundle) or "%u.cache" files (textures)
//
// A writer makes a temporary folder, locks its "__lock" exclusively, writes, unlocks and deletes
// the lock, and moves the folder into place; other processes therefore never evict or clean up a
// folder whose writer still runs. Entries not used for 150 days are deleted when the cache's index
// is read at start, and the least recently used ones are evicted when room is needed.

// One registered entry: a folder (or a texture file) with its size and last use.
struct CacheEntry
{
    core::string path;
    uint64_t size = 0;
    // The number after the last '@' of the folder name, 0 without one.
    int32_t version = 0;
    int64_t lastUse = 0;
};

struct CacheEntryByLastUse
{
    bool operator()(const CacheEntry& a, const CacheEntry& b) const { return a.lastUse < b.lastUse; }
};

// One cache folder below the root, with its size accounting and eviction. Its index is read on the
// "ReadCacheIndex" thread after Initialize; entries registered meanwhile join at once. m_Lock
// guards the entries and the in-use table and orders the changes of the byte counters, which are
// atomics so that the space queries may read them without it. Any thread.
class Cache
{
public:
    static constexpr int32_t kExpirationPeriod = 12960000;

    Cache();
    // Stops the index thread first; then lets go of the in-use folders that hold a lock file.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Expiration from the cache record when it has one; starts the index thread.
    void Initialize();
    void SetName(const core::string& name) { m_Name = name; }
    const core::string& GetName() const { return m_Name; }
    void SetMaximumBytes(uint64_t bytes) { m_MaximumBytes.store(bytes); }
    uint64_t GetMaximumBytes() const { return m_MaximumBytes.load(); }
    uint64_t GetUsedBytes() const { return m_UsedBytes.load(); }
    uint64_t GetExpiration() const { return m_Expiration.load(); }
    bool IsIndexReady() const { return m_IndexReady.load(); }
    // Blocks until the index thread is done (tests and tools that must see a complete index).
    void WaitForIndex();

    // The cache folder joined with the sub path (the cache folder itself for an empty one),
    // created with its parents when create is set; empty when that fails.
    core::string GetFolder(const core::string& subPath, bool create) const;

    void MarkInUse(const core::string& folder);
    void ReleaseInUse(const core::string& folder);
    bool IsInUse(const core::string& folder);
    // Deletes an entry found expired; else counts it and adds it to the entries.
    void RegisterFolder(const core::string& folder, uint64_t size);
    // Deletes an entry folder and drops it from the accounting and the in-use table (the data of
    // a bundle load that failed after it was committed).
    bool DeleteFolder(const core::string& folder);
    void Touch(const core::string& folder, int64_t time);

    // The room left by the limit, lowered to the free disk space of the root.
    uint64_t GetAvailableSpace() const;
    // Evicts the least recently used entries until bytes fit the available space; false when
    // they do not even then.
    bool EnsureSpace(uint64_t bytes);
    // The same against the limit alone.
    bool FreeSpaceFor(uint64_t bytes);

    void WriteInfo(bool renew);
    static bool ReadInfo(const core::string& folder, uint64_t& expiration, uint64_t& oldest);

    // A copy of the entries, least recently used first.
    std::multiset<CacheEntry, CacheEntryByLastUse> GetEntries();

private:
    static void* ReadCacheIndexThread(void* cache);
    void ReadCacheIndex();
    // Under m_Lock: whether the entry may go, and its folder deleted.
    bool EvictLocked(const CacheEntry& entry);

    core::string m_Name;
    std::atomic<uint64_t> m_Expiration{0x7FFFFFFF};
    std::atomic<uint64_t> m_UsedBytes{0};
    std::atomic<uint64_t> m_MaximumBytes{0};
    int32_t m_ExpirationPeriod = kExpirationPeriod;
    Thread m_IndexThread;
    Mutex m_Lock;
    std::atomic<bool> m_IndexReady{false};
    std::multiset<CacheEntry, CacheEntryByLastUse> m_Entries;
    // Null for the folders of loaded bundles.
    std::map<core::string, FileEntry*> m_InUse;
};

// The one caching manager: the current cache and whether streamed bundles are written with LZ4.
// Created on first use; the clean-up step of its module destroys it. Main thread.
class CachingManager
{
public:
    CachingManager() = default;
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void Initialize();
    Cache& GetCurrentCache() { return *m_CurrentCache; }
    bool SetCurrentCache(const core::string& name, uint64_t maximumBytes);
    void ReleaseInUse(const core::string& folder);
    bool GetCompressBundles() const { return m_CompressBundles; }
    void SetCompressBundles(bool compress) { m_CompressBundles = compress; }
    bool IsInitialized() const { return m_Initialized; }

private:
    Cache* m_CurrentCache = nullptr;
    bool m_Initialized = false;
    bool m_CompressBundles = true;
};

CachingManager& GetCachingManager();
// Null before the first use and after the clean-up.
CachingManager* GetCachingManagerPtr();
void DestroyCachingManager();
void RegisterCachingManagerModule(RuntimeCallbackRegistry& registry);

// "<library folder>/MirelCache", empty without a library folder. A root installed with
// SetCachingRoot replaces it (tests; an empty one goes back to the library folder).
core::string GetCachingRoot();
void SetCachingRoot(const core::string& root);
// The root joined with the sub path; with create, made with every missing parent (one process-wide
// lock serialises folder creation below the root); empty when that fails.
core::string GetCachingPath(const core::string& subPath, bool create);
// A new empty folder below "Temp", or empty.
core::string GetCachingTempFolder();
// Deletes every folder of "Temp" except those whose writer still holds "__lock".
void CleanCachingTempFolders();
bool MoveCacheFolder(const core::string& source, const core::string& destination);
// Sum of the lengths of every file below the path; 0 when it is not a folder.
uint64_t GetFolderSize(const core::string& path);
// The SHA-1 (40 lower-case digits) of the url's file name without its query, followed by the
// hash's 32 digits when the hash is not zero.
core::string MakeCacheName(const core::string& url, const Hash128& hash);
// Seconds since 1970.
int64_t GetCacheTimeNow();
