#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

// The file system handler of "archive:/", where the asset bundles' archives are mounted.

class ArchiveFileSystem;
class ArchiveStorageReader;

// The hash of the redirect table: h := h * 33 xor byte over the bytes up to the first NUL, each
// taken as a signed 8-bit value, starting at 5381, in 64-bit arithmetic.
struct RedirectPathHash
{
    size_t operator()(const core::string& key) const;
};

// Owns the paths under the archive root ("archive:/") where the asset bundles' archives are
// mounted. It serves no file itself: BindEntry hands every entry to the archive file system in
// which the bundles' readers are mounted, or, for a path listed in the redirect table, to the
// handler of the replacement path. Registered with the FileSystem only while a reader is mounted
// (or a redirect is listed), so that before any bundle "archive:/" paths reach the root handler.
// No lock of its own: the archive file system guards its readers; registration is a main-thread
// or loading-thread step of the bundle loads.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    // Empty string: empty bucket; "<>": deleted bucket. Neither can be a key.
    using RedirectTable =
        google::dense_hash_map<core::string, core::string, RedirectPathHash, std::equal_to<core::string>,
                               LabelStlAllocator<std::pair<const core::string, core::string>, kMemFile>>;

    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;
    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    // Registers the handler and mounts the reader (which stays the caller's) in the archive file
    // system, created on first use with the root as its mount point.
    bool AddStorage(ArchiveStorageReader* reader);
    void RemoveStorage(ArchiveStorageReader* reader);
    void Register();
    // Leaves the FileSystem when nothing is mounted and nothing is redirected any more.
    void UnregisterIfUnused();

    bool IsRegistered() const { return m_Registered; }
    ArchiveFileSystem* GetArchiveFileSystem() const { return m_Archive.get(); }
    const core::string& GetRoot() const { return m_Root; }
    // Nothing in the engine fills it; BindEntry consults it.
    RedirectTable& GetRedirectTable() { return m_Redirects; }

    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    // Always binds the entry to another handler; see the class comment.
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    bool IsDirectory(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Records kFileStatusNotSupported.
    bool CheckAccess(FileEntry& entry, uint32_t options) override;
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

private:
    RedirectTable m_Redirects;
    std::unique_ptr<ArchiveFileSystem> m_Archive;
    core::string m_Root;
    bool m_Registered = false;
};

// The process-wide handler with root "archive:/", created on the first call; destroyed by
// DestroyAssetBundleFileSystem (the file system's clean-up calls it before it goes).
AssetBundleFileSystem& GetAssetBundleFileSystem();
void DestroyAssetBundleFileSystem();
