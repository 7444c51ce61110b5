#pragma once

#include <string>
#include <string_view>

// URLs split into their parts.

namespace Mirel::UrlLoading
{
// A URL split into the parts the loading system and its users look at, each as written in the URL
// (no percent-escape is decoded). Only URLs with an authority ("scheme://...") and file URLs are
// taken apart; the parts that a URL does not have are empty with their flag clear, so that an
// empty query ("?") and no query at all stay apart.
struct UrlParts
{
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::string port;
    std::string path;
    std::string query;
    std::string fragment;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasPort = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// Splits url; false (parts cleared) when it has no scheme, no "//" after it, a port that is not
// decimal digits, or a control character, space or NUL anywhere. The user information is what
// comes before the last "@" of the authority; its first ":" ends the user. A host in brackets
// (IPv6) keeps its brackets.
bool SplitUrl(std::string_view url, UrlParts& parts);

// True when scheme equals name ignoring ASCII case.
bool SchemeIs(std::string_view scheme, std::string_view name);

// Whether what authenticates a request to from (credentials, an Authorization field) may go on to
// to after a redirect: only to the same host and port (the scheme's own when none is named), and
// never from https down to anything else, where it would cross the network readable.
bool CredentialsMayFollow(const UrlParts& from, const UrlParts& to);
} // namespace Mirel::UrlLoading
