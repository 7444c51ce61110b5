/*
 * Stands in for a real file system handler with answers taken from public fields that a test fills
 * in before the calls. Lookups compare the entry's path as a whole string, so a path has to be
 * stored exactly as the entry holds it, prefix included. Reads, writes and seeks fail, which makes
 * the class fit for tests of routing and queries and not of file contents.
 */
#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

// A handler whose answers a test sets: the paths it claims and has, what its queries answer, and
// a log of the calls that reach it. Keeps the base class's defaults for the optional slots.
class FakeFileSystemHandler : public FileSystemHandler
{
public:
    explicit FakeFileSystemHandler(std::string name) : m_Name(std::move(name)) {}

    // Claims every path that begins with claimPrefix (all paths when empty).
    std::string claimPrefix;
    std::set<std::string> existing;
    std::set<std::string> directories;
    std::set<std::string> openable;
    std::vector<std::string> listing;
    uint64_t size = 0;
    bool answerEnumerate = false;
    // Holds method names in call order. Open, Size, IsHandled, IsDirectory and Delete add to it;
    // the other methods, Exists and Close among them, leave no trace.
    std::vector<std::string> calls;

    // The call is logged before the path is checked, so a refused open shows up too. On success
    // the handler's own address serves as a non-null file value; nothing is allocated, and Close
    // only has to clear the pointer.
    bool Open(FileEntry& entry, FileMode, uint32_t) override
    {
        calls.push_back("Open");
        if (openable.count(entry.path) == 0)
            return false;
        BindEntry(entry);
        entry.file = this;
        return true;
    }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override
    {
        entry.file = nullptr;
        return true;
    }
    bool Seek(FileEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override
    {
        calls.push_back("Size");
        return size;
    }

    bool IsHandled(const char* path) override
    {
        calls.push_back("IsHandled");
        return std::strncmp(path, claimPrefix.c_str(), claimPrefix.size()) == 0;
    }
    core::string ToAbsolutePath(const char* path) override
    {
        return claimPrefix.empty() ? core::string(path) : claimPrefix.c_str() + core::string(path);
    }
    bool IsAbsolutePath(const char*) override { return false; }
    void BindEntry(FileEntry& entry) override
    {
        entry.handler = this;
        entry.accessor = this;
    }
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() const override { return m_Name.c_str(); }
    bool IsDirectory(FileEntry& entry) override
    {
        calls.push_back("IsDirectory");
        return directories.count(entry.path) != 0;
    }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override
    {
        calls.push_back("Delete");
        return false;
    }
    // The listing is appended whatever answerEnumerate says, so a test can combine a false result
    // with entries that were already delivered.
    bool Enumerate(FileEntry&, dynamic_array<EnumeratedEntry>& entries, bool, void*, uint32_t) override
    {
        for (const std::string& item : listing)
            entries.push_back().entry.SetPath(item.c_str());
        return answerEnumerate;
    }
    bool Exists(FileEntry& entry) override { return existing.count(entry.path) != 0; }

private:
    std::string m_Name;
};
