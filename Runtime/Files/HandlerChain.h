#pragma once

#include "Runtime/Files/FileSystemHandler.h"

// A handler made of other handlers, asked from the most recently added to the first added. The
// engine makes one the root handler once the player-data archive is mounted: archive first, local
// disk as the last resort. Filled with Add before it is published, read-only afterwards (hence no
// lock). It does not own its handlers, which must outlive it.
class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain() = default;
    HandlerChain(const HandlerChain&) = delete;
    HandlerChain& operator=(const HandlerChain&) = delete;

    void Add(FileSystemHandler* handler);

    // The handler that opens an entry binds it to itself, so the open-file operations below are
    // reached only for entries that no handler opened.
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
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool GetFileFlags(FileEntry& entry, uint32_t& flags) override;
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved) override;
    bool Lock(FileEntry& entry, int32_t mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    ReservedEntryPair ReservedEntryPairQuery(FileEntry& entry) override;
    bool CheckAccess(FileEntry& entry, uint32_t options) override;
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool ReservedEntryOperation(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    // The first handler, newest first, that has the entry; null when none has it.
    FileSystemHandler* FindOwner(FileEntry& entry);
    // True at the first handler, newest first, for which ask answers true.
    template <class Ask>
    bool FirstSuccess(Ask ask);

    dynamic_array<FileSystemHandler*> m_Handlers{kMemFile};
};
