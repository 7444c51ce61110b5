#include "Runtime/Files/FileEntry.h"

#include <cerrno>
#include <cstring>

void FileEntry::SetPath(const char* text)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > kMaxPathLength)
        length = kMaxPathLength;
    for (size_t i = 0; i < length; ++i)
        path[i] = text[i] == '\\' ? '/' : text[i];
    path[length] = 0;
}

FileStatus FileStatusFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileStatusOk;
        case ENOENT: return kFileStatusNotFound;
        case EPERM:
        case EACCES: return kFileStatusAccessDenied;
        case EXDEV: return kFileStatusDifferentFileSystems;
        default: return kFileStatusError;
    }
}
