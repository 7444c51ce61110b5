#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Folder helpers of the player over the local file system. Main thread or loading threads; they
// keep no state.

bool IsDirectoryCreated(const core::string& path);
bool IsFileCreated(const core::string& path);

// Creates the folder and its missing parents. True when the path is empty or already a folder,
// or when every missing folder was created; false when a file stands in the way.
bool CreateFolderRecursive(const core::string& path);

// Creates base + the hexadecimal words of a new GUID (no separator between them), trying up to
// `tries` candidates; each failure is logged. The created folder, or empty after the last try.
core::string CreateUniqueTempFolder(const core::string& base, int tries);

// A file's modification time as the 8-byte record the local file system reports: the seconds
// value split into bits 32 to 47 and bits 0 to 31; all zero when unknown.
struct FileTimeStamp
{
    uint16_t secondsHigh = 0;
    uint16_t reserved = 0;
    uint32_t secondsLow = 0;
};
static_assert(sizeof(FileTimeStamp) == 8);

FileTimeStamp GetFileTimeStamp(int64_t statSeconds);
