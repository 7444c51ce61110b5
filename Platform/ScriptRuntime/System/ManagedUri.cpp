/*
 * Turns the text of a URI or an absolute local path into one canonical string while the object is
 * constructed. The constructor splits the text into a scheme and a rest, takes a host from the
 * rest when that starts with two slashes, and escapes and appends what follows. The share flag is
 * settled on the same path, since it depends on the scheme and the host together.
 */
#include "Platform/ScriptRuntime/System/ManagedUri.h"

#include <cstring>
#include <string>
#include <string_view>

namespace System
{
namespace
{
namespace SR = Mirel::ScriptRuntime;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f');
}

// The length of the scheme before its colon; 0 when the text does not begin with one.
size_t SchemeLength(std::string_view text)
{
    // A text such as ":x" ends here, so a returned length of 0 can only mean that no scheme was
    // found.
    if (text.empty() || !IsAsciiLetter(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == ':')
            return i;
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// The rest of a URI with what it may not hold escaped; an escape already there is kept.
void AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Unsigned, so that a byte of a multi-byte UTF-8 character compares as 0x80 or more and
        // its high half is a valid index into the digits.
        const auto byte = static_cast<unsigned char>(text[i]);
        // "%41" passes through unchanged, while the percent sign of "%4" or "100%" has no two hex
        // digits after it and becomes "%25".
        const bool keptEscape = byte == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
                                IsHexDigit(text[i + 2]);
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", byte) != nullptr ||
            (byte == '%' && !keptEscape))
        {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
        else
            out.push_back(static_cast<char>(byte));
    }
}
} // namespace

Uri::Uri(Ref<String> uriString)
{
    if (uriString.IsNull())
        SR::Raise<ArgumentNullException>("uriString");
    std::string text = uriString->ToUTF8();
    std::string scheme;
    std::string_view rest;
    if (!text.empty() && text[0] == '/')
    {
        // A local path: "//host/..." names a share, as its file URI does.
        scheme = "file";
        if (text.size() < 2 || text[1] != '/')
            text.insert(0, "//");
        rest = text;
    }
    else
    {
        const size_t length = SchemeLength(text);
        if (length == 0)
            SR::Raise<UriFormatException>();
        for (size_t i = 0; i < length; ++i)
            scheme.push_back(LowerAscii(text[i]));
        rest = std::string_view(text).substr(length + 1);
    }
    std::string restText(rest);
    if (scheme == "file")
    {
        // Done before the test for "//", so that "file:\\host\share" is also seen to have a host.
        for (char& c : restText)
        {
            if (c == '\\')
                c = '/';
        }
    }
    rest = restText;

    std::string absolute = scheme + ":";
    if (rest.substr(0, 2) == "//")
    {
        rest.remove_prefix(2);
        const size_t end = rest.find_first_of("/?#");
        std::string host(rest.substr(0, end));
        for (char& c : host)
            c = LowerAscii(c);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        m_IsUnc = scheme == "file" && !host.empty() && host != "localhost";
        absolute += "//";
        AppendEscaped(absolute, host);
        if (rest.empty() || rest[0] != '/')
            absolute += "/";
    }
    AppendEscaped(absolute, rest);
    m_AbsoluteUri = Ref<String>(String::New(absolute.c_str(), absolute.size()));
}
} // namespace System

namespace Mirel::ScriptRuntime
{
void RegisterUriClasses(AssemblyImage* image)
{
    RegisterClass<System::UriFormatException>(image);
    RegisterClass<System::Uri>(image);
}
} // namespace Mirel::ScriptRuntime
