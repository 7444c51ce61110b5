/*
 * Cuts a URL into its parts and decides, from two split URLs, whether credentials may go along on
 * a redirect. SplitUrl fills a local copy and hands it over only once the whole URL has passed.
 * CredentialsMayFollow works on the results of two such splits and compares their ports through
 * EffectivePort, which fills in the scheme's default, so that a named and an implied port can
 * match. No state is kept between calls.
 */
#include "Platform/UrlLoading/Url.h"

namespace Mirel::UrlLoading
{
namespace
{
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Independent of the locale, unlike tolower: bytes outside A-Z come back unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

namespace
{
std::string EffectivePort(const UrlParts& parts)
{
    if (parts.hasPort && !parts.port.empty())
    {
        // Digits only (SplitUrl saw to it); "0443" is port 443.
        const size_t first = parts.port.find_first_not_of('0');
        // "000" holds no other digit, so npos stands for port 0.
        return first == std::string::npos ? "0" : parts.port.substr(first);
    }
    return SchemeIs(parts.scheme, "https") ? "443" : SchemeIs(parts.scheme, "http") ? "80" : "";
}
} // namespace

bool CredentialsMayFollow(const UrlParts& from, const UrlParts& to)
{
    if (SchemeIs(from.scheme, "https") && !SchemeIs(to.scheme, "https"))
        return false;
    // Host names compare as ASCII without case; the scheme test does just that.
    return SchemeIs(from.host, to.host) && EffectivePort(from) == EffectivePort(to);
}

bool SchemeIs(std::string_view scheme, std::string_view name)
{
    if (scheme.size() != name.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
    {
        if (LowerAscii(scheme[i]) != LowerAscii(name[i]))
            return false;
    }
    return true;
}

bool SplitUrl(std::string_view url, UrlParts& parts)
{
    // Cleared before the first check, so that a caller never finds the parts of an earlier URL
    // after a false.
    parts = UrlParts{};
    for (const char c : url)
    {
        // Control characters, the space and DEL never belong in a URL; refusing them here keeps
        // them out of every request line and header made from the parts.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    if (url.empty() || !IsAsciiLetter(url[0]))
        return false;
    size_t colon = 1;
    while (colon < url.size() && url[colon] != ':')
    {
        const char c = url[colon];
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
        ++colon;
    }
    if (colon == url.size() || url.substr(colon + 1, 2) != "//")
        return false;
    UrlParts split;
    split.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 3);

    // The order of the cuts matters: the fragment goes first and the query second, so that a "?"
    // behind "#", or a "/" or "@" behind "?", is not taken for a delimiter.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos)
    {
        split.hasFragment = true;
        split.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos)
    {
        split.hasQuery = true;
        split.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos)
        split.path = rest.substr(slash);

    // With "a@b@host" the user is "a@b" and the host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t separator = userInfo.find(':');
        split.hasUser = true;
        split.user = userInfo.substr(0, separator);
        if (separator != std::string_view::npos)
        {
            split.hasPassword = true;
            split.password = userInfo.substr(separator + 1);
        }
    }

    std::string_view hostPort = authority;
    size_t portColon = std::string_view::npos;
    // A bracketed host has colons of its own: for "[::1]:8080" the port is looked for only behind
    // the "]".
    if (!hostPort.empty() && hostPort[0] == '[')
    {
        const size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            return false;
        if (close + 1 < hostPort.size())
        {
            if (hostPort[close + 1] != ':')
                return false;
            portColon = close + 1;
        }
    }
    else
    {
        portColon = hostPort.find(':');
    }
    if (portColon != std::string_view::npos)
    {
        const std::string_view port = hostPort.substr(portColon + 1);
        // "host:" is refused, not read as a URL without a port.
        if (port.empty() || port.size() > 5)
            return false;
        for (const char c : port)
        {
            if (!IsDigit(c))
                return false;
        }
        split.hasPort = true;
        split.port = port;
        hostPort = hostPort.substr(0, portColon);
    }
    split.host = hostPort;
    parts = std::move(split);
    return true;
}
} // namespace Mirel::UrlLoading
