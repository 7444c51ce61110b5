#pragma once

#include "Runtime/Files/FileSystemHandler.h"

// Serves the application's named read-only data assets as files under a prefix ("res:"), from
// the regular files below a catalog folder of the player's data. 'res:/level/data',
// 'res:level/data' and 'res://level/data' all name the asset 'level/data'.
//
// Asset names come from outside, so a name only ever opens a regular file whose real path lies
// below the catalog folder: names with a ".." component or a backslash are refused, as are paths
// without the prefix, and a symbolic link that leads out of the folder is refused as well.
//
// The shell creates it, registers it with the file system and destroys it at shut-down. The
// handler holds no mutable state, so any thread may use it; an open entry belongs to one thread.
class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    // catalogFolder is resolved once here; when it cannot be, no asset exists.
    AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder);
    AssetCatalogFileSystemHandler(const AssetCatalogFileSystemHandler&) = delete;
    AssetCatalogFileSystemHandler& operator=(const AssetCatalogFileSystemHandler&) = delete;

    // Read mode only; true when the named asset exists.
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    // An offset past the end reads 0 bytes and still succeeds; the position becomes offset + count.
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    // False when nothing was open.
    bool Close(FileEntry& entry) override;
    // Origins 1, 2 and 3 (back from the end); any other origin goes to 0. A target beyond the
    // length fails and keeps the position.
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    // The open file's length, else the named asset's, else 0.
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    // Always prefixed, also when the path already begins with the prefix.
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    bool IsDirectory(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Lock(FileEntry& entry, int32_t mode) override;
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

    // The asset name of a path: what follows the common start of path and prefix, without the
    // '/' characters after it. Points into path.
    static const char* AssetCatalogPathToAssetName(const char* path, const char* prefix);
    // The real path of the regular file the path names below the catalog folder; false when the
    // path is refused or names nothing.
    bool ResolveAssetFile(const char* path, core::string& realPath) const;

    const core::string& GetPrefix() const { return m_Prefix; }

private:
    core::string m_Prefix;
    // The catalog folder's real path; empty when it could not be resolved.
    core::string m_CatalogRoot;
};
