#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/IFileForwardingHandler.h"

#include <map>
#include <string_view>
#include <unordered_map>

// The archive file system: the nodes of mounted archives served as read-only files.

class ArchiveStorageReader;
struct ArchiveNode;

// Serves the nodes of one or more archives as read-only files under a mount point: the player-data
// archive at start-up, and the asset bundles' archives. Each archive is read through its
// ArchiveStorageReader; an opened node becomes an ArchiveReadFile in the entry. A node's key is
// its reader's node prefix followed directly by its path; when two archives hold the same key,
// the one added last serves it.
//
// Owns the readers MountArchive created (one reference each, released when it is destroyed); the
// readers given to AddStorage stay the caller's and must outlive their removal. Any thread: one
// mutex guards the readers, the mounted archives and the node map; open files read without it.
class ArchiveFileSystem : public IFileForwardingHandler<FileSystemHandler>
{
public:
    // What a node key resolves to; node points into the reader's directory.
    struct NodeLocation
    {
        ArchiveStorageReader* reader = nullptr;
        const ArchiveNode* node = nullptr;
    };

    // One trailing '/' of the mount point is removed.
    explicit ArchiveFileSystem(const char* mountPoint);
    ~ArchiveFileSystem() override;
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Opens the archive at the path (start 0) and serves its nodes under the prefix (null: none).
    // False when it cannot be read or that path is already mounted (the first mount stays).
    bool MountArchive(const char* archivePath, const char* nodePrefix);
    // Serves the nodes of a reader the caller keeps. Always true.
    bool AddStorage(ArchiveStorageReader* reader);
    // Stops serving every key of the reader's nodes, even where another archive held the same
    // key; the reader is not released. Always true.
    bool RemoveStorage(ArchiveStorageReader* reader);
    bool HasStorages();
    // The node the entry's path names: an exact match of its node path.
    bool FindNode(const FileEntry& entry, NodeLocation& location);
    // The path without the mount point in front (when it has it) and without one leading '/'.
    core::string ToNodePath(const char* path) const;

    const core::string& GetMountPoint() const { return m_MountPoint; }

    // Read only (mode 0); other modes answer false without a status.
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool Close(FileEntry& entry) override;
    // The open file's size, else the node's, else 0.
    uint64_t Size(FileEntry& entry) override;

    // The mount point anywhere in the path; an empty mount point claims every path.
    bool IsHandled(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    // parent receives the path without its last component; true when the parent is a node.
    bool GetParentDirectory(const char* path, core::string& parent) override;
    // The path itself.
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool GetFileFlags(FileEntry& entry, uint32_t& flags) override;
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    // Archives are read-only: creating, deleting, copying and locking answer false.
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved) override;
    bool Lock(FileEntry& entry, int32_t mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    // Records kFileStatusNotSupported, so that a move falls back to copying.
    bool Move(FileEntry& source, FileEntry& destination) override;
    ReservedEntryPair ReservedEntryPairQuery(FileEntry& entry) override;
    bool CheckAccess(FileEntry& entry, uint32_t options) override;
    // Lists the keys below the entry's node key (all of them when it is the root), with the mount
    // point in front when the entry's path had it. False when the key is not a node.
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool ReservedEntryOperation(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    struct PathHash
    {
        size_t operator()(const core::string& path) const
        {
            return std::hash<std::string_view>()(std::string_view(path.data(), path.size()));
        }
    };
    using NodeMap = std::map<core::string, NodeLocation>;

    // Under m_Mutex.
    void AddStorageLocked(ArchiveStorageReader* reader);
    const NodeLocation* FindNodeLocked(const char* path) const;

    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers{kMemFile};
    std::unordered_map<core::string, ArchiveStorageReader*, PathHash> m_MountedArchives;
    NodeMap m_Nodes;
    mutable Mutex m_Mutex;
};

// The mounter FileSystem::MountPlayerData asks for: an archive file system at the mount point with
// the archive mounted without a node prefix, or null (nothing left behind) when it cannot be.
FileSystemHandler* MountPlayerDataArchive(const char* mountPoint, const char* archivePath);
// Start-up step, before FileSystem::MountPlayerData: makes MountPlayerDataArchive the mounter.
void InstallPlayerDataArchiveMounter();
