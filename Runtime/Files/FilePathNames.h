#pragma once

// Path helpers of the file handlers; included only by this folder's sources.

#include "Runtime/Core/Containers/String.h"

#include <cstring>

namespace FilePathNames
{
inline bool BeginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text after the last '/', else after the last '\\', else the whole path.
inline const char* LastPathComponent(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}
}
