/*
 * Serves file operations from one sorted map of keys instead of a tree of directories. Operations
 * that touch the map turn the path into a key with MakeKey and look it up under m_Mutex. Open
 * wraps the entry's data in a new MemoryFile and stores it in the caller's FileEntry; Size then
 * asks that file, and Close destroys it and settles the entry's state. Entry and open files hold
 * the bytes by separate references, so Delete and Move can drop an entry in use. Where both locks
 * are needed, m_Mutex is taken before the data's own lock.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FilePathNames.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

// The data pointer alone tells a file from a directory, so code that makes or changes an entry
// must keep it null for directories and set for files.
struct MemoryFileSystem::MemoryFileEntry
{
    // Holds the latest way the entry was opened, not a count of open files; Close asks the data's
    // reference count whether others remain. Only kOpenForWriting is ever tested, to refuse an
    // Open or a Move and to answer IsLocked.
    enum State : int32_t
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kClosed = 8,
    };

    // Null for a directory; one reference held otherwise.
    MemoryFileData* data = nullptr;
    DateTime time;
    int32_t state = kClosed;
};

namespace
{
// Filter bits of Enumerate that this handler can meet: its entries are never hidden.
constexpr uint32_t kSkipFiles = 0x08;
constexpr uint32_t kSkipDirectories = 0x10;
constexpr uint32_t kSkipDotCvsAndBackupNames = 0x20;
constexpr uint32_t kSkipTemporaryFiles = 0x40;

// Open stored the pointer as an IFile*, so the way back passes through that same type before
// stepping down to MemoryFile. An entry without an open file gives null.
MemoryFile* FileOf(const FileEntry& entry)
{
    return static_cast<MemoryFile*>(static_cast<IFile*>(entry.file));
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only text is folded, so lower must already be in lower case. Comparing lengths first keeps the
// loop inside both strings, and text needs no terminator at length.
bool EqualsIgnoringCase(const char* text, size_t length, const char* lower)
{
    if (std::strlen(lower) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (LowerAscii(text[i]) != lower[i])
            return false;
    }
    return true;
}

bool EndsWithIgnoringCase(const char* text, size_t length, const char* lower)
{
    const size_t suffix = std::strlen(lower);
    // The length test comes first because length - suffix would wrap for a short name. For "a.TMP"
    // and ".tmp" the comparison starts at index 1.
    return length >= suffix && EqualsIgnoringCase(text + length - suffix, suffix, lower);
}

// Judges an entry by its kind and its last path component only. The temporary-file bit spares
// directories, while the bit for dot, "cvs" and "~" names applies to both kinds.
bool IsFilteredOut(const char* path, bool isDirectory, uint32_t filter)
{
    if ((filter & (isDirectory ? kSkipDirectories : kSkipFiles)) != 0)
        return true;
    const char* name = FilePathNames::LastPathComponent(path);
    const size_t length = std::strlen(name);
    if ((filter & kSkipDotCvsAndBackupNames) != 0 &&
        (name[0] == '.' || EqualsIgnoringCase(name, length, "cvs") || (length != 0 && name[length - 1] == '~')))
        return true;
    return (filter & kSkipTemporaryFiles) != 0 && !isDirectory && EndsWithIgnoringCase(name, length, ".tmp");
}
}

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root)
{
    if (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.resize(m_Root.size() - 1);
    // The root directory is an ordinary entry under the empty key, which lets Exists, IsDirectory
    // and Enumerate treat it like any other. No lock is needed while the object is still being
    // constructed.
    GetOrCreateEntry(core::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& [key, entry] : m_Entries)
    {
        // Gives up the entry's reference only; the bytes go when the last holder releases them.
        if (entry->data != nullptr)
            entry->data->Release();
        MIREL_DELETE(entry, kMemFile);
    }
}

// With root "mem:", "mem:/Dir/File/" becomes "/Dir/File/" after the root, then "Dir/File", then
// "dir/file"; "mem:/" becomes the empty key. A path without the root is taken as relative to it
// and gives the same key. The root is searched for before lower-casing, so its letters must match
// in case.
core::string MemoryFileSystem::MakeKey(const char* path) const
{
    const char* start = path;
    if (!m_Root.empty())
    {
        if (const char* found = std::strstr(path, m_Root.c_str()))
            start = found + m_Root.size();
    }
    while (*start == '/')
        ++start;
    size_t length = std::strlen(start);
    if (length != 0 && start[length - 1] == '/')
        --length;
    return core::ToLower(core::string(start, length));
}

MemoryFileSystem::MemoryFileEntry* MemoryFileSystem::FindEntry(const core::string& key)
{
    const EntryMap::iterator it = m_Entries.find(key);
    return it != m_Entries.end() ? it->second : nullptr;
}

// An existing entry is returned whatever its kind, and isDirectory counts only for a new one, so
// callers that need a file must still check data. A new file's data starts with one reference,
// which becomes the entry's. Parent directories are neither required nor created.
MemoryFileSystem::MemoryFileEntry* MemoryFileSystem::GetOrCreateEntry(const core::string& key, bool isDirectory)
{
    if (MemoryFileEntry* existing = FindEntry(key))
        return existing;
    MemoryFileEntry* entry = MIREL_NEW(MemoryFileEntry, kMemFile);
    if (!isDirectory)
        entry->data = MIREL_NEW(MultiBlocksMemoryFileData, kMemFile, kMemFile,
                                MultiBlocksMemoryFileData::kDefaultBlockSize);
    m_Entries.emplace(key, entry);
    return entry;
}

// The size test guards the access to childKey[key.size()]. The '/' at that place separates real
// descendants from names that merely share the prefix: "a/b" is below "a", "ab" is not.
bool MemoryFileSystem::IsBelow(const core::string& childKey, const core::string& key)
{
    if (key.empty())
        return !childKey.empty();
    return childKey.size() > key.size() && childKey[key.size()] == '/' &&
           std::memcmp(childKey.data(), key.data(), key.size()) == 0;
}

// The root's own key is empty and sorts first, so upper_bound steps past it. The result may be the
// end or an unrelated entry; callers must confirm it with IsBelow.
MemoryFileSystem::EntryMap::iterator MemoryFileSystem::FirstChild(const core::string& key)
{
    if (key.empty())
        return m_Entries.upper_bound(key);
    core::string childPrefix(key);
    childPrefix.append("/", 1);
    return m_Entries.lower_bound(childPrefix);
}

// The iterator is invalid afterwards, but those to other entries stay usable, as std::map
// guarantees; Delete and Move depend on that.
void MemoryFileSystem::EraseEntry(EntryMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release();
    MIREL_DELETE(it->second, kMemFile);
    m_Entries.erase(it);
}

bool MemoryFileSystem::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    // Reopening an entry would otherwise lose its open file.
    if (entry.file != nullptr && entry.accessor != nullptr)
        entry.accessor->Close(entry);

    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        const core::string key = MakeKey(entry.path);
        if (mode == kFileModeRead)
        {
            MemoryFileEntry* found = FindEntry(key);
            if (found == nullptr || found->state == MemoryFileEntry::kOpenForWriting)
                return false;
            found->state = MemoryFileEntry::kOpenForReading;
            // A directory has no data: the file makes an empty one of its own.
            file = MIREL_NEW(MemoryFile, kMemFile, found->data, mode, kMemFile);
        }
        else if (mode == kFileModeWrite || mode == kFileModeReadWrite || mode == kFileModeAppend)
        {
            // A missing file is created here, while an existing directory comes back with null
            // data and is refused on the next line.
            MemoryFileEntry* found = GetOrCreateEntry(key, false);
            if (found->data == nullptr || found->state == MemoryFileEntry::kOpenForWriting)
                return false;
            found->state = MemoryFileEntry::kOpenForWriting;
            file = MIREL_NEW(MemoryFile, kMemFile, found->data, mode, kMemFile);
            // Write mode empties the file, append moves to its end and read-write leaves the
            // contents alone. If that step fails the file is closed, which the IsOpen test after
            // the lock picks up.
            const bool ready = mode == kFileModeWrite    ? file->SetLength(0)
                               : mode == kFileModeAppend ? file->Seek(0, kFileOriginEnd)
                                                         : true;
            if (!ready)
                file->Close();
        }
        else
        {
            return false;
        }
    }
    if (!file->IsOpen())
    {
        MIREL_DELETE(file, kMemFile);
        entry.status = kFileStatusError;
        return false;
    }
    BindEntry(entry);
    entry.file = static_cast<IFile*>(file);
    return true;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // The file must go before the reference count is read below, or its own hold on the bytes
    // would still be counted.
    MIREL_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.status = kFileStatusOk;

    Mutex::AutoLock lock(m_Mutex);
    // The entry is closed once no other file holds its bytes.
    if (MemoryFileEntry* found = FindEntry(MakeKey(entry.path)))
    {
        // A count of 1 is the entry's own reference. With two readers the count is 3; the first
        // Close leaves 2 and the state stands, the second leaves 1 and the entry becomes closed.
        if (found->data == nullptr || found->data->GetRefCount() == 1)
            found->state = MemoryFileEntry::kClosed;
    }
    return true;
}

// An open file answers for itself without the handler's mutex, even if its entry has since been
// deleted. Otherwise a directory or a missing entry gives 0.
uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (MemoryFile* file = FileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileEntry* found = FindEntry(MakeKey(entry.path));
    return found != nullptr && found->data != nullptr ? found->data->GetLength() : 0;
}

// Accepts the root anywhere in the path, whereas IsAbsolutePath wants it at the start.
bool MemoryFileSystem::IsHandled(const char* path)
{
    return std::strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return FilePathNames::BeginsWith(path, m_Root.c_str());
}

void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void MemoryFileSystem::ReleaseEntry(FileEntry&)
{
}

const char* MemoryFileSystem::GetName() const
{
    return "Memory";
}

// The parent path is filled in even when the answer is false.
bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    parent = DeleteLastPathNameComponent(core::string(path));
    Mutex::AutoLock lock(m_Mutex);
    return FindEntry(MakeKey(parent.c_str())) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    return FilePathNames::LastPathComponent(path);
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileEntry* found = FindEntry(MakeKey(entry.path));
    return found != nullptr && found->data == nullptr;
}

bool MemoryFileSystem::ReservedEntryQuery(FileEntry&)
{
    return false;
}

bool MemoryFileSystem::IsSymbolicLink(FileEntry&)
{
    return false;
}

DateTime MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileEntry* found = FindEntry(MakeKey(entry.path));
    return found != nullptr ? found->time : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileEntry* found = FindEntry(MakeKey(entry.path));
    return found != nullptr && found->data != nullptr && found->state == MemoryFileEntry::kOpenForWriting;
}

// Fails for any existing entry, file or directory, and leaves it unchanged.
bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string key = MakeKey(entry.path);
    if (FindEntry(key) != nullptr)
        return false;
    GetOrCreateEntry(key, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string key = MakeKey(entry.path);
    if (FindEntry(key) != nullptr)
        return false;
    GetOrCreateEntry(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string key = MakeKey(entry.path);
    if (key.empty())
        return false;
    const EntryMap::iterator it = m_Entries.find(key);
    if (it == m_Entries.end())
        return false;
    if (it->second->data == nullptr)
    {
        // All descendants share the prefix "<key>/" and so lie next to each other in the map; the
        // loop can stop at the first entry that is not below the key.
        EntryMap::iterator child = FirstChild(key);
        const auto isChild = [&](EntryMap::iterator c) { return c != m_Entries.end() && IsBelow(c->first, key); };
        if (isChild(child) && !recursive)
            return false;
        while (isChild(child))
        {
            // Taken before the erase, which invalidates child.
            const EntryMap::iterator next = std::next(child);
            EraseEntry(child);
            child = next;
        }
    }
    EraseEntry(it);
    return true;
}

bool MemoryFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

bool MemoryFileSystem::ResolveSymbolicLink(FileEntry&, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileEntry&, int32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileEntry&, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string sourceKey = MakeKey(source.path);
    if (sourceKey.empty())
        return false;
    const EntryMap::iterator from = m_Entries.find(sourceKey);
    if (from == m_Entries.end() || from->second->data == nullptr)
        return false;
    const core::string destinationKey = MakeKey(destination.path);
    MemoryFileEntry* to = FindEntry(destinationKey);
    if (to != nullptr)
    {
        // Moving a file onto itself must stop here, since the release below would drop the very
        // bytes being moved.
        if (to == from->second || to->data == nullptr || to->state == MemoryFileEntry::kOpenForWriting)
            return false;
        to->data->Release();
    }
    else
    {
        // Made without data of its own: it takes the source's.
        to = GetOrCreateEntry(destinationKey, true);
    }
    to->data = from->second->data;
    // The reference has passed to the destination; clearing the pointer keeps EraseEntry from
    // releasing it.
    from->second->data = nullptr;
    EraseEntry(from);
    return true;
}

bool MemoryFileSystem::CheckAccess(FileEntry&, uint32_t)
{
    return false;
}

// Appends to entries without clearing it, and leaves it untouched when the directory is missing.
// Listed paths are built from keys and are therefore in lower case.
bool MemoryFileSystem::Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void*,
                                 uint32_t filter)
{
    const bool absolute = IsAbsolutePath(entry.path);
    const core::string key = MakeKey(entry.path);
    Mutex::AutoLock lock(m_Mutex);
    if (FindEntry(key) == nullptr)
        return false;
    // Length of the key plus its '/'. For "a" it is 2, so in "a/b/c" the search below sees "b/c",
    // finds a slash and skips the entry unless recursive. The root has no prefix to skip.
    const size_t prefixLength = key.empty() ? 0 : key.size() + 1;
    for (EntryMap::iterator it = FirstChild(key); it != m_Entries.end() && IsBelow(it->first, key); ++it)
    {
        const core::string& childKey = it->first;
        if (!recursive && std::memchr(childKey.data() + prefixLength, '/', childKey.size() - prefixLength) != nullptr)
            continue;
        const MemoryFileEntry* child = it->second;
        const bool isDirectory = child->data == nullptr;
        const core::string path = absolute ? AppendPathName(m_Root, childKey) : childKey;
        // Each entry is filtered by its own name, so a skipped directory does not hide its
        // descendants from a recursive listing.
        if (IsFilteredOut(path.c_str(), isDirectory, filter))
            continue;
        EnumeratedEntry& listed = entries.push_back();
        listed = EnumeratedEntry();
        listed.entry.SetPath(path.c_str());
        listed.modificationTime = child->time;
        listed.isDirectory = isDirectory;
    }
    return true;
}

bool MemoryFileSystem::ReservedEntryOperation(FileEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindEntry(MakeKey(entry.path)) != nullptr;
}
