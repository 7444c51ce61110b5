/*
 * Serves the nodes of mounted archives as read-only files below a mount point. Adding a reader
 * enters its nodes into one map, keyed by the reader's prefix plus the node path; lookups strip
 * the mount point from a path and search that map under m_Mutex. Open turns a found node into an
 * ArchiveReadFile kept in the entry, which Size then asks and Close deletes. Methods ending in
 * Locked expect the caller to hold m_Mutex. Requests to create, change, copy, move or delete are
 * refused.
 */
#include "Runtime/Files/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveReadFile.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FilePathNames.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
// Open stores the file as an IFile pointer, so the cast goes back through IFile before it steps
// down to ArchiveReadFile. An entry without a file gives null, which Close and Size test for.
ArchiveReadFile* FileOf(const FileEntry& entry)
{
    return static_cast<ArchiveReadFile*>(static_cast<IFile*>(entry.file));
}

// No separator is put between the two parts: prefix "a/" and path "b" give "a/b", while prefix "a"
// would give "ab".
core::string NodeKey(const ArchiveStorageReader& reader, const ArchiveNode& node)
{
    core::string key(reader.GetNodePrefix().c_str());
    key.append(node.path.c_str(), node.path.size());
    return key;
}
}

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint) : m_MountPoint(mountPoint)
{
    // One trailing slash is dropped, so "data/" is kept as "data"; ToNodePath takes off the slash
    // that follows the mount point separately.
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.resize(m_MountPoint.size() - 1);
}

// Gives up the references of archives mounted through MountArchive. Readers that came in through
// AddStorage are not released here and stay their owner's concern.
ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& [path, reader] : m_MountedArchives)
        reader->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* nodePrefix)
{
    // Read outside the lock: opening the archive goes through the file system, which may ask this
    // handler when the archive lies inside one that is already mounted here.
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    if (reader->Initialize(archivePath, 0) != 0)
    {
        reader->Release();
        return false;
    }
    // The prefix must be set before the nodes are added, because their map keys are built from it.
    reader->SetNodePrefix(nodePrefix != nullptr ? nodePrefix : "");
    {
        Mutex::AutoLock lock(m_Mutex);
        // An archive path can be mounted once. For a second mount emplace leaves the first reader
        // in place, and the new one is closed and dropped.
        if (!m_MountedArchives.emplace(core::string(archivePath), reader).second)
        {
            reader->CloseFile();
            reader->Release();
            return false;
        }
        AddStorageLocked(reader);
    }
    // The first archive file opened on a node opens it again.
    reader->CloseFile();
    return true;
}

bool ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    AddStorageLocked(reader);
    return true;
}

// The map keeps addresses of nodes inside the reader's own list, so that list must not change
// while the reader is registered. When two readers yield the same key, the one added last answers
// for it.
void ArchiveFileSystem::AddStorageLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes[NodeKey(*reader, node)] = NodeLocation{reader, &node};
}

// The keys are rebuilt from the reader's nodes and prefix, so both must still be as they were when
// it was added. Removing an unknown reader counts as success, and no reference is released.
bool ArchiveFileSystem::RemoveStorage(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    ArchiveStorageReader** found = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (found == m_Readers.end())
        return true;
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes.erase(NodeKey(*reader, node));
    // Later readers move down one place, which keeps their order.
    std::move(found + 1, m_Readers.end(), found);
    m_Readers.pop_back();
    return true;
}

bool ArchiveFileSystem::HasStorages()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

// With mount point "data", the paths "data/a/b", "/a/b" and "a/b" all become "a/b".
core::string ArchiveFileSystem::ToNodePath(const char* path) const
{
    if (FilePathNames::BeginsWith(path, m_MountPoint.c_str()))
        path += m_MountPoint.size();
    if (*path == '/')
        ++path;
    return core::string(path);
}

// The result points into the map, so it must be used or copied before m_Mutex is let go.
const ArchiveFileSystem::NodeLocation* ArchiveFileSystem::FindNodeLocked(const char* path) const
{
    const NodeMap::const_iterator it = m_Nodes.find(ToNodePath(path));
    return it != m_Nodes.end() ? &it->second : nullptr;
}

// The location is copied out under the lock, but unlike in Open no reference is taken on its
// reader.
bool ArchiveFileSystem::FindNode(const FileEntry& entry, NodeLocation& location)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeLocation* found = FindNodeLocked(entry.path);
    if (found == nullptr)
        return false;
    location = *found;
    return true;
}

// A wrong mode or an unknown path returns before the entry's earlier file is closed, so that file
// stays usable. If the new file then fails to open, the earlier one is already gone.
bool ArchiveFileSystem::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    if (mode != kFileModeRead)
        return false;
    NodeLocation location;
    {
        Mutex::AutoLock lock(m_Mutex);
        const NodeLocation* found = FindNodeLocked(entry.path);
        if (found == nullptr)
            return false;
        location = *found;
        // Held across the unlock, so that a reader removed and released meanwhile stays alive
        // until the file has its own reference.
        location.reader->AddRef();
    }
    // Reopening an entry would otherwise lose its open file and keep its archive open for good.
    if (entry.file != nullptr && entry.accessor != nullptr)
        entry.accessor->Close(entry);
    ArchiveReadFile* file = MIREL_NEW(ArchiveReadFile, kMemFile, location.reader, location.node);
    location.reader->Release();
    if (!file->IsOpen())
    {
        MIREL_DELETE(file, kMemFile);
        entry.status = kFileStatusError;
        return false;
    }
    BindEntry(entry);
    // Stored as IFile, the type FileOf converts back from.
    entry.file = static_cast<IFile*>(file);
    return true;
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    MIREL_DELETE(file, kMemFile);
    entry.status = kFileStatusOk;
    entry.file = nullptr;
    return true;
}

// An open file answers without the lock. Otherwise the directory does, and an unknown path gives
// 0, just like an empty file.
uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    if (ArchiveReadFile* file = FileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const NodeLocation* found = FindNodeLocked(entry.path);
    return found != nullptr ? found->node->size : 0;
}

// The mount point may occur anywhere in the path, whereas IsAbsolutePath wants it at the start. An
// empty mount point matches every path.
bool ArchiveFileSystem::IsHandled(const char* path)
{
    return std::strstr(path, m_MountPoint.c_str()) != nullptr;
}

core::string ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_MountPoint, core::string(path));
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    return FilePathNames::BeginsWith(path, m_MountPoint.c_str());
}

void ArchiveFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

// An open file is left in place; Close is what deletes it.
void ArchiveFileSystem::ReleaseEntry(FileEntry&)
{
}

const char* ArchiveFileSystem::GetName() const
{
    return "Archive";
}

// The parent path is written even when no such node exists and the result is false.
bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    parent = DeleteLastPathNameComponent(core::string(path));
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(parent.c_str()) != nullptr;
}

const char* ArchiveFileSystem::GetFileName(const char* path)
{
    return path;
}

// False covers both a plain file and an unknown path.
bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeLocation* found = FindNodeLocked(entry.path);
    return found != nullptr && (found->node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::ReservedEntryQuery(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::IsSymbolicLink(FileEntry&)
{
    return false;
}

DateTime ArchiveFileSystem::GetModificationTime(FileEntry&)
{
    return DateTime();
}

bool ArchiveFileSystem::IsLocked(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::GetFileFlags(FileEntry&, uint32_t&)
{
    return false;
}

bool ArchiveFileSystem::SetFileFlags(FileEntry&, uint32_t, uint32_t)
{
    return false;
}

bool ArchiveFileSystem::CreateAsFile(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::CreateDirectory(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Delete(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::ResolveSymbolicLink(FileEntry&, FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Lock(FileEntry&, int32_t)
{
    return false;
}

bool ArchiveFileSystem::Copy(FileEntry&, FileEntry&)
{
    return false;
}

// Besides refusing, this marks the source entry as not supported.
bool ArchiveFileSystem::Move(FileEntry& source, FileEntry&)
{
    source.status = kFileStatusNotSupported;
    return false;
}

ReservedEntryPair ArchiveFileSystem::ReservedEntryPairQuery(FileEntry&)
{
    return ReservedEntryPair();
}

bool ArchiveFileSystem::CheckAccess(FileEntry&, uint32_t)
{
    return false;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void*,
                                  uint32_t filter)
{
    // Results take the form of the request: asked with the mount point, they carry it too.
    const bool prefixed = IsAbsolutePath(entry.path);
    core::string directory = ToNodePath(entry.path);
    if (!directory.empty() && directory[directory.size() - 1] == '/')
        directory.resize(directory.size() - 1);

    Mutex::AutoLock lock(m_Mutex);
    // An empty directory means the root, which needs no node of its own, so the walk starts at the
    // first key.
    NodeMap::const_iterator it = m_Nodes.begin();
    if (!directory.empty())
    {
        it = m_Nodes.find(directory);
        if (it == m_Nodes.end())
            return false;
        // The directory itself is not listed.
        ++it;
    }
    // Keys that merely begin with the directory key ("a2" after "a") are listed as its children.
    const size_t childStart = directory.empty() ? 0 : directory.size() + 1;
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& key = it->first;
        // The walk relies on the map's key order: keys sharing the directory's text lie together,
        // so the first that differs ends it.
        if (key.size() < directory.size() || std::memcmp(key.data(), directory.data(), directory.size()) != 0)
            break;
        // For directory "a" childStart is 2: "a/b" has no slash from there on and is listed,
        // "a/b/c" has one and is skipped unless recursive.
        if (!recursive && key.size() > childStart &&
            std::memchr(key.data() + childStart, '/', key.size() - childStart) != nullptr)
            continue;
        const bool isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        EnumeratedEntry& listed = entries.push_back();
        listed = EnumeratedEntry();
        if (prefixed)
            listed.entry.SetPath(AppendPathName(m_MountPoint, key).c_str());
        else
            listed.entry.SetPath(key.c_str());
        listed.isDirectory = isDirectory;
        // The filter is applied after the entry has been appended, so an excluded one is taken off
        // again.
        if (IsExcludedByEnumerateFilter(FilePathNames::LastPathComponent(key.c_str()), isDirectory, filter))
            entries.pop_back();
    }
    return true;
}

bool ArchiveFileSystem::ReservedEntryOperation(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(entry.path) != nullptr;
}

// On success the caller receives the new handler; if the archive cannot be mounted, the handler is
// deleted and null returned.
FileSystemHandler* MountPlayerDataArchive(const char* mountPoint, const char* archivePath)
{
    ArchiveFileSystem* archive = MIREL_NEW(ArchiveFileSystem, kMemFile, mountPoint);
    if (!archive->MountArchive(archivePath, nullptr))
    {
        MIREL_DELETE(archive, kMemFile);
        return nullptr;
    }
    return archive;
}

// Mounts nothing itself, but registers the function above as the callback.
void InstallPlayerDataArchiveMounter()
{
    SetPlayerDataArchiveMounter(&MountPlayerDataArchive);
}
