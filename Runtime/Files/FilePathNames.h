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

// base and name joined by exactly one '/' where neither side brings one; an empty side gives the
// other unchanged.
inline core::string AppendPathName(const char* base, const char* name)
{
    const size_t baseLength = std::strlen(base);
    if (baseLength == 0)
        return core::string(name);
    if (name[0] == 0)
        return core::string(base, baseLength);
    core::string joined(base, baseLength);
    const bool baseSlash = base[baseLength - 1] == '/';
    if (!baseSlash && name[0] != '/')
        joined.append("/", 1);
    joined.append(baseSlash && name[0] == '/' ? name + 1 : name);
    return joined;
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
