#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstddef>
#include <vector>

// Path names of the engine: '/' is the only separator, and nothing here touches the disk. These
// are plain text operations: a joined name is not checked against any root, so callers that join
// names from outside input must check them before they open anything. Stateless; any thread.

// a and b joined by exactly one '/' (a or b alone when the other is empty).
core::string AppendPathName(const core::string& a, const core::string& b);
// path + "." + extension; the path alone when the extension is empty.
core::string AppendPathNameExtension(const core::string& path, const core::string& extension);
// The text after the last '.', unless a '/' follows it (then empty).
core::string GetPathNameExtension(const core::string& path);
// The path without its last '.' and what follows, unless there is none or a '/' follows it.
core::string DeletePathNameExtension(const core::string& path);
// The text after the last '/', or the whole path.
core::string GetLastPathNameComponent(const core::string& path);
// The parent: 'a/b/c' gives 'a/b', 'a/b/' gives 'a', '/a' gives '/', 'a' gives the empty text.
core::string DeleteLastPathNameComponent(const core::string& path);
// The text after the first '/', or empty when there is none.
core::string DeleteFirstPathNameComponent(const core::string& path);
// Drops one leading '/' unless it starts a '//' prefix, which names a server and stays.
core::string RemoveLeadingSlash(const core::string& path);
// Every '\' becomes '/'.
void ConvertBackslashesToSlashes(core::string& text);

// With anchored, the text after prefix when text begins with it; otherwise the text after the
// first occurrence of prefix. The text itself when the prefix is not found. Any '/' characters
// that follow are skipped.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);

// The non-empty pieces of the text between separators.
std::vector<core::string> Split(const char* text, size_t length, char separator);
