/*
 * Claims the paths under the archive root and passes each entry on to the handler that can really
 * serve it. Mounting a reader registers this handler with the FileSystem and creates the inner
 * archive file system on first use; removing the last reader takes the handler out again.
 * BindEntry does the routing, first through the redirect table and then to the archive file
 * system, so the file operations here just refuse. One process-wide instance is created on demand
 * and must be destroyed explicitly.
 */
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
const char kArchiveRoot[] = "archive:/";

AssetBundleFileSystem* s_AssetBundleFileSystem = nullptr;

// Case-sensitive comparison; a null path never matches, which lets ToAbsolutePath and IsHandled
// take null.
bool BeginsWith(const char* path, const core::string& prefix)
{
    return path != nullptr && std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}
} // namespace

size_t RedirectPathHash::operator()(const core::string& key) const
{
    // For example "a" gives 5381 * 33 = 177573, then xor 97 = 177604.
    uint64_t h = 5381;
    // The signed cast fixes the result on platforms where plain char is unsigned: byte 0xC3 is
    // taken as -61, and its sign extension flips the upper bits of h too.
    for (const char* c = key.c_str(); *c != 0; ++c)
        h = (h * 33) ^ uint64_t(int64_t(static_cast<signed char>(*c)));
    return size_t(h);
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* root) : m_Root(root)
{
    // dense_hash_map needs its empty key before any other use of the table, and its deleted key
    // before the first erase.
    m_Redirects.set_empty_key(core::string());
    m_Redirects.set_deleted_key(core::string("<>"));
}

// The readers stay their callers' (the archive file system does not own what AddStorage gave).
AssetBundleFileSystem::~AssetBundleFileSystem() = default;

bool AssetBundleFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    // Registration comes before the mount, so a refused reader has to be followed by the check
    // below, or the handler would stay registered with nothing mounted.
    Register();
    if (m_Archive == nullptr)
        m_Archive.reset(MIREL_NEW(ArchiveFileSystem, kMemFile, m_Root.c_str()));
    const bool added = m_Archive->AddStorage(reader);
    if (!added)
        UnregisterIfUnused();
    return added;
}

void AssetBundleFileSystem::RemoveStorage(ArchiveStorageReader* reader)
{
    // Without an archive file system no reader was ever mounted here.
    if (m_Archive == nullptr)
        return;
    m_Archive->RemoveStorage(reader);
    UnregisterIfUnused();
}

void AssetBundleFileSystem::Register()
{
    if (m_Registered)
        return;
    GetFileSystem().AddHandler(this);
    m_Registered = true;
}

void AssetBundleFileSystem::UnregisterIfUnused()
{
    // Any one of these keeps the state as it is. A handler registered by a direct call to Register
    // stays registered until an archive file system exists, since there is none to ask about
    // readers.
    if (!m_Registered || !m_Redirects.empty() || m_Archive == nullptr || m_Archive->HasStorages())
        return;
    // The FileSystem may already be gone at shut-down; the flag is cleared either way.
    if (FileSystem* fileSystem = GetFileSystemPtr())
        fileSystem->RemoveHandler(this);
    m_Registered = false;
}

// BindEntry gives entries to other handlers, so these answers only meet an entry that is brought
// here directly.
bool AssetBundleFileSystem::Open(FileEntry&, FileMode, uint32_t) { return false; }
bool AssetBundleFileSystem::ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Read(FileEntry&, uint64_t, void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Write(FileEntry&, uint64_t, const void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Close(FileEntry&) { return false; }
bool AssetBundleFileSystem::Seek(FileEntry&, int64_t, FileOrigin) { return false; }
uint64_t AssetBundleFileSystem::Position(FileEntry&) { return 0; }
bool AssetBundleFileSystem::SetLength(FileEntry&, uint64_t) { return false; }
uint64_t AssetBundleFileSystem::Size(FileEntry&) { return 0; }

bool AssetBundleFileSystem::IsHandled(const char* path) { return BeginsWith(path, m_Root); }

core::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return core::string(path);
    return AppendPathName(m_Root, core::string(path != nullptr ? path : ""));
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path) { return BeginsWith(path, m_Root); }

// Picks the handler in a fixed order: a listed redirect wins, then the archive file system, then
// the local handler, and last whatever handles the empty path.
void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    const core::string key(SkipPathPrefix(entry.path, m_Root.c_str(), m_Root.size(), true));
    const RedirectTable::const_iterator found = m_Redirects.empty() ? m_Redirects.end() : m_Redirects.find(key);
    if (found == m_Redirects.end())
    {
        if (m_Archive != nullptr)
            m_Archive->BindEntry(entry);
        else if (FileSystem* fileSystem = GetFileSystemPtr(); fileSystem != nullptr && fileSystem->GetLocalHandler())
            fileSystem->GetLocalHandler()->BindEntry(entry);
        else
            FindHandlerForPath("").BindEntry(entry);
        return;
    }
    // The path must be replaced before the lookup, because the handler is chosen by entry.path.
    entry.SetPath(found->second.c_str());
    FindHandlerForPath(entry.path).BindEntry(entry);
}

void AssetBundleFileSystem::ReleaseEntry(FileEntry&) {}
const char* AssetBundleFileSystem::GetName() const { return "ArchiveRedirect"; }
bool AssetBundleFileSystem::IsDirectory(FileEntry&) { return false; }
bool AssetBundleFileSystem::CreateDirectory(FileEntry&) { return false; }
bool AssetBundleFileSystem::Delete(FileEntry&, bool) { return false; }

bool AssetBundleFileSystem::CheckAccess(FileEntry& entry, uint32_t)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool AssetBundleFileSystem::Enumerate(FileEntry&, dynamic_array<EnumeratedEntry>&, bool, void*, uint32_t)
{
    return false;
}

bool AssetBundleFileSystem::Exists(FileEntry&) { return false; }

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    if (s_AssetBundleFileSystem == nullptr)
        s_AssetBundleFileSystem = MIREL_NEW(AssetBundleFileSystem, kMemFile, kArchiveRoot);
    return *s_AssetBundleFileSystem;
}

void DestroyAssetBundleFileSystem()
{
    // The global is cleared first, so nothing can fetch the handler while it is being taken down.
    AssetBundleFileSystem* handler = s_AssetBundleFileSystem;
    s_AssetBundleFileSystem = nullptr;
    if (handler == nullptr)
        return;
    // Removed directly and not through UnregisterIfUnused, which would leave it registered while
    // readers are still mounted; the FileSystem would then keep a pointer to a deleted handler.
    if (handler->IsRegistered())
        if (FileSystem* fileSystem = GetFileSystemPtr())
            fileSystem->RemoveHandler(handler);
    MIREL_DELETE(handler, kMemFile);
}
