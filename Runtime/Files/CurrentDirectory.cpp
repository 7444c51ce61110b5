/*
 * Keeps one process-wide path in a fixed buffer and hands out copies of it.
 */
#include "Runtime/Files/CurrentDirectory.h"

#include "Runtime/Files/FileEntry.h"

#include <cstring>

namespace
{
char s_CurrentDirectory[FileEntry::kPathCapacity] = {};
}

core::string GetCurrentDirectory()
{
    return core::string(s_CurrentDirectory);
}

core::string SetCurrentDirectory(const char* path)
{
    // Copied before the buffer is overwritten, so the caller can restore it later. A null or empty
    // path clears the directory.
    core::string previous(s_CurrentDirectory);
    size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > FileEntry::kMaxPathLength)
        length = FileEntry::kMaxPathLength;
    if (length != 0)
        std::memcpy(s_CurrentDirectory, path, length);
    s_CurrentDirectory[length] = 0;
    return previous;
}
