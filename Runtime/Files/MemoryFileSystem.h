#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/IFileForwardingHandler.h"

#include <map>

// The memory file system: files and directories held in memory under a root such as "mem:/".

class MemoryFileData;

// Files and directories held in memory under a root such as "mem:/". Entries are keyed by the
// lower-cased path after the root, without leading or trailing '/'; the empty key is the root
// directory. Several readers may share a file; a writer excludes other writers and new readers.
// Any thread: the entry table is guarded by the handler's mutex, each file's bytes by their own,
// so open files read and write without the handler's mutex. Operations it does not support answer
// false without recording a status.
class MemoryFileSystem : public IFileForwardingHandler<FileSystemHandler>
{
public:
    // root keeps at most one trailing '/' removed: "mem:/" gives "mem:".
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool Close(FileEntry& entry) override;
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    // parent receives the path without its last component; true when the parent is an entry.
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    // Memory entries carry no time: always the empty time.
    DateTime GetModificationTime(FileEntry& entry) override;
    // A file that is open for writing.
    bool IsLocked(FileEntry& entry) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    // The root directory is never deleted; a directory with children only when recursive.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved) override;
    bool Lock(FileEntry& entry, int32_t mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    // Files only: the destination, created when missing, takes over the source's bytes and the
    // source entry goes. An existing destination must be another file not open for writing.
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool CheckAccess(FileEntry& entry, uint32_t options) override;
    // Lists the directory's children (all descendants when recursive), with the root in front of
    // each path when the directory was given as an absolute path.
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool ReservedEntryOperation(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    const core::string& GetRoot() const { return m_Root; }
    core::string MakeKey(const char* path) const;

private:
    struct MemoryFileEntry;
    using EntryMap = std::map<core::string, MemoryFileEntry*>;

    // Under m_Mutex.
    MemoryFileEntry* FindEntry(const core::string& key);
    MemoryFileEntry* GetOrCreateEntry(const core::string& key, bool isDirectory);
    void EraseEntry(EntryMap::iterator it);
    // The first entry below the directory key and whether an entry is below it: its children
    // follow "<key>/" in key order, not the key itself ("a-b" sorts between "a" and "a/b").
    EntryMap::iterator FirstChild(const core::string& key);
    static bool IsBelow(const core::string& childKey, const core::string& key);

    EntryMap m_Entries;
    Mutex m_Mutex;
    core::string m_Root;
};
