/*
 * Tests for and creates folders through stat and mkdir, and packs a modification time into a fixed
 * record. The two existence tests carry the rest: recursive creation uses them to find the deepest
 * parent already there, and temporary-folder creation uses them to reject names already taken.
 * Failures come back as false or an empty string.
 */
#include "Runtime/Utilities/FileUtility.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <sys/stat.h>

namespace
{
// The line numbers these messages have always been reported with; tools match on them.
constexpr int kTempFolderExistsLine = 306;
constexpr int kTempFolderFailedLine = 313;
// The process umask can still remove bits from this mode.
constexpr mode_t kFolderMode = 0755;

bool MakeFolder(const core::string& path)
{
    return mkdir(path.c_str(), kFolderMode) == 0;
}
}

// stat follows symbolic links, so a link to a folder counts as a folder, while a dangling link is
// neither folder nor file.
bool IsDirectoryCreated(const core::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Anything that exists and is not a folder counts, including devices and sockets.
bool IsFileCreated(const core::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool CreateFolderRecursive(const core::string& path)
{
    if (path.empty() || IsDirectoryCreated(path))
        return true;

    const core::string parent = DeleteLastPathNameComponent(path);
    // A relative name without a parent lives in the current folder, which exists: create it
    // rather than report a folder that is not there.
    if (parent.empty() || IsDirectoryCreated(parent))
    {
        if (IsFileCreated(path))
            return false;
        return MakeFolder(path);
    }
    // Parents come first, since mkdir creates one level only. For "a/b/c" with only "a" present,
    // the recursive call makes "a/b" and then this level makes "a/b/c". A file in place of a
    // parent makes the recursion return false, and mkdir is skipped.
    return CreateFolderRecursive(parent) && MakeFolder(path);
}

// The GUID text is appended directly, so base must end in a separator if the folder is to lie
// inside it. Parents of base are not created, and a tries of zero or less returns empty at once.
core::string CreateUniqueTempFolder(const core::string& base, int tries)
{
    for (int i = 0; i < tries; ++i)
    {
        core::string candidate(base);
        candidate.append(GUIDToHexWords(NewGUID()));
        if (IsDirectoryCreated(candidate) || IsFileCreated(candidate))
        {
            LogFormatted(kLogScriptingWarning, __FILE__, kTempFolderExistsLine, "Temporary cache directory '%s' exists",
                         candidate.c_str());
            continue;
        }
        if (!MakeFolder(candidate))
        {
            LogFormatted(kLogScriptingWarning, __FILE__, kTempFolderFailedLine,
                         "Failed to create temporary cache directory '%s'", candidate.c_str());
            continue;
        }
        return candidate;
    }
    return core::string();
}

FileTimeStamp GetFileTimeStamp(int64_t statSeconds)
{
    const uint64_t seconds = uint64_t(statSeconds);
    FileTimeStamp stamp;
    // Bits 48 and up are dropped: 0x123456789 gives secondsHigh 1 and secondsLow 0x23456789.
    stamp.secondsHigh = uint16_t(seconds >> 32);
    stamp.secondsLow = uint32_t(seconds);
    return stamp;
}
