/*
 * Cuts a header block into name and value pairs and writes a map back out as text. The parser
 * searches for colons instead of splitting lines first, and hands each pair to SetHeader, so the
 * overwrite rule lives in one place. Lookup and order both come from HeaderNameLess, which makes
 * names that differ only in ASCII case one entry.
 */
#include "Runtime/Network/Web/HeaderMap.h"

#include <cctype>
#include <cstring>

namespace
{
unsigned char FoldAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    // The cast matters: a byte above 127 can be a negative char, for which isspace is undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char x = FoldAscii(a[i]);
        const unsigned char y = FoldAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

int SetHeader(HeaderMap& map, std::string_view name, std::string_view value)
{
    // The lookup compares the view directly, so a std::string for the name is built only when a
    // pair is added.
    const auto found = map.find(name);
    if (found != map.end())
        found->second.assign(value);
    else
        map.emplace(std::string(name), std::string(value));
    return 0;
}

int ParseHeaders(HeaderMap& map, const char* text)
{
    return ParseHeaders(map, text, text != nullptr ? std::strlen(text) + 1 : 0);
}

int ParseHeaders(HeaderMap& map, const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return 0;
    // The measured form counts the terminating NUL, which belongs to no line.
    while (length > 0 && text[length - 1] == '\0')
        --length;
    // This count only detects an all-blank block; parsing still starts at 0, so " A: b" gives the
    // name " A".
    size_t blank = 0;
    while (blank < length && IsBlank(text[blank]))
        ++blank;
    if (blank == length)
        return 0;

    size_t position = 0;
    while (position < length)
    {
        size_t lineStart = position;
        size_t colon = position;
        while (colon < length && text[colon] != ':')
        {
            // A line break before any colon: that line adds nothing, the next one starts here.
            if (IsLineBreak(text[colon]))
                lineStart = colon;
            ++colon;
        }
        if (colon == length)
            return 0;
        // lineStart sits on the break itself. In "HTTP/1.1 200 OK\r\nA: b" the search moved it
        // from 0 to 15, then 16; this step takes it to 17, the A.
        while (lineStart < colon && IsLineBreak(text[lineStart]))
            ++lineStart;
        size_t valueStart = colon + 1;
        // Leading blanks go, but never past the end of the line: "Name:" gives an empty value.
        while (valueStart < length && IsBlank(text[valueStart]) && !IsLineBreak(text[valueStart]))
            ++valueStart;
        size_t valueEnd = valueStart;
        while (valueEnd < length && !IsLineBreak(text[valueEnd]))
            ++valueEnd;
        SetHeader(map, std::string_view(text + lineStart, colon - lineStart),
                  std::string_view(text + valueStart, valueEnd - valueStart));
        // Resuming at the value's end keeps later colons inside it: "Host: a:80" is one pair.
        position = valueEnd;
        while (position < length && IsLineBreak(text[position]))
            ++position;
    }
    return 0;
}

std::string FormatHeaders(const HeaderMap& map)
{
    std::string text;
    for (const auto& [name, value] : map)
    {
        text.append(name);
        text.append(": ");
        text.append(value);
        text.append("\r\n");
    }
    return text;
}
