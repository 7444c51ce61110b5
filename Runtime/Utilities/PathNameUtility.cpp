/*
 * Cuts and joins path text by scanning for '/' and '.'. Most functions build a new string from
 * their arguments; ConvertBackslashesToSlashes edits the caller's string, and SkipPathPrefix
 * returns a pointer into the caller's text. Both extension functions find the dot through
 * FindExtensionDot, so they agree on where an extension starts. A '\' is ordinary text to the
 * cutting functions, so names that may hold one go through ConvertBackslashesToSlashes first.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;

    // Both names are non-empty from here on, so the last character of a and the first of b exist.
    const bool aEndsWithSlash = a.data()[a.size() - 1] == '/';
    const bool bBeginsWithSlash = b.data()[0] == '/';
    core::string result;
    if (aEndsWithSlash && bBeginsWithSlash)
    {
        result.assign(a.data(), a.size());
        // Drops one slash of the two at the seam: 'a/' and '/b' give 'a/b'. Other doubled slashes
        // stay as they are.
        result.append(b.data() + 1, b.size() - 1);
    }
    else if (aEndsWithSlash || bBeginsWithSlash)
    {
        result.assign(a.data(), a.size());
        result.append(b);
    }
    else
    {
        result.assign(a.data(), a.size());
        result.append("/", 1);
        result.append(b);
    }
    return result;
}

core::string AppendPathNameExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result(path);
    result.append(".", 1);
    result.append(extension);
    return result;
}

namespace
{
// Index of the last '.' that no '/' follows, or -1.
ptrdiff_t FindExtensionDot(const core::string& path)
{
    // The index is signed so that the loop can step below 0 and an empty path, starting at -1,
    // skips it. In 'a/b.c' the result is 3; in 'a.b/c' the '/' is met first and the dot belongs to
    // a folder.
    for (ptrdiff_t i = ptrdiff_t(path.size()) - 1; i >= 0; --i)
    {
        const char c = path.data()[i];
        if (c == '.')
            return i;
        if (c == '/')
            return -1;
    }
    return -1;
}
}

core::string GetPathNameExtension(const core::string& path)
{
    const ptrdiff_t dot = FindExtensionDot(path);
    if (dot < 0)
        return core::string();
    // For 'x.tar.gz' the dot is at 5 of 8 characters, which leaves 8 - 5 - 1 = 2: 'gz'. A path
    // ending in '.' gives empty text, just like one without a dot.
    return core::string(path.data() + dot + 1, path.size() - size_t(dot) - 1);
}

core::string DeletePathNameExtension(const core::string& path)
{
    const ptrdiff_t dot = FindExtensionDot(path);
    if (dot < 0)
        return path;
    return core::string(path.data(), size_t(dot));
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const char* p = path.data();
    // i is one past the character tested, so the unsigned counter can stop at 0. A path ending in
    // '/' gives empty text.
    for (size_t i = path.size(); i > 0; --i)
    {
        if (p[i - 1] == '/')
            return core::string(p + i, path.size() - i);
    }
    return path;
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    const char* p = path.data();
    size_t end = path.size();
    // Trailing slashes go first, or 'a/b/' would lose only its slash and not 'b'. There, end runs
    // from 4 to 3, then to 2 past 'b', then to 1, leaving 'a'.
    while (end > 0 && p[end - 1] == '/')
        --end;
    while (end > 0 && p[end - 1] != '/')
        --end;
    // The slashes before the component go too, except a leading one: the parent of '/a' is '/'.
    while (end > 1 && p[end - 1] == '/')
        --end;
    return core::string(p, end);
}

core::string DeleteFirstPathNameComponent(const core::string& path)
{
    // A leading '/' counts as the first one, so '/a/b' gives 'a/b'.
    const void* slash = std::memchr(path.data(), '/', path.size());
    if (slash == nullptr)
        return core::string();
    const size_t start = size_t(static_cast<const char*>(slash) - path.data()) + 1;
    return core::string(path.data() + start, path.size() - start);
}

core::string RemoveLeadingSlash(const core::string& path)
{
    if (!path.empty() && path.data()[0] == '/' && path.data()[1] != '/')
        return core::string(path.data() + 1, path.size() - 1);
    return path;
}

void ConvertBackslashesToSlashes(core::string& text)
{
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* rest = text;
    if (anchored)
    {
        // The comparison stops at the end of text, so a text shorter than the prefix just fails to
        // match.
        if (std::strncmp(text, prefix, prefixLength) == 0)
            rest = text + prefixLength;
    }
    else
    {
        const size_t textLength = std::strlen(text);
        // Written as a sum because textLength - prefixLength would wrap when the prefix is the
        // longer one.
        for (size_t i = 0; i + prefixLength <= textLength; ++i)
        {
            if (std::memcmp(text + i, prefix, prefixLength) == 0)
            {
                rest = text + i + prefixLength;
                break;
            }
        }
    }
    // Runs even when no prefix was found, so an unmatched '/x' comes back as 'x'.
    while (*rest == '/')
        ++rest;
    return rest;
}

std::vector<core::string> Split(const char* text, size_t length, char separator)
{
    std::vector<core::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the text acts as a last separator, which closes the final piece. 'a//b/'
        // gives 'a' and 'b'.
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
