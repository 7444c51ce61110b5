#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// The header map of web transfers: header name to value, ordered and matched without regard to
// ASCII case, with the parser of a response-header block and its formatter. No lock of its own.

// Byte order after folding 'A'-'Z' to lower case (nothing else is folded); a proper prefix first.
struct HeaderNameLess
{
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// Replaces the value of an equal name, which keeps its first spelling, or adds the pair. Returns 0.
int SetHeader(HeaderMap& map, std::string_view name, std::string_view value);

// Adds every "name: value" line of a response-header block. A line without a colon adds nothing,
// a trailing fragment without one is ignored; names stay untrimmed, values lose their leading
// blanks only. Later lines of an equal name replace the value. Returns 0.
int ParseHeaders(HeaderMap& map, const char* text);
int ParseHeaders(HeaderMap& map, const char* text, size_t length);

// "name: value\r\n" for every entry in map order; empty for an empty map.
std::string FormatHeaders(const HeaderMap& map);
