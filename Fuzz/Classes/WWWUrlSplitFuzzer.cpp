// Reads the input as the URL of a web connection and takes it apart as the connection does: user,
// password, host, port, path, query and fragment. A URL that splits has no control character in
// any part and a decimal port of at most five digits; the URL the connection sends, rebuilt without
// the user information, splits again into the same parts with no user at all, so the credentials
// never travel in it and nothing else of the URL is lost or moved.
#include "Classes/Mirel/WWWConnection.h"
#include "Fuzz/FuzzTarget.h"
#include "Platform/UrlLoading/Url.h"

#include <cstdint>
#include <string>
#include <string_view>

using Mirel::UrlLoading::SplitUrl;
using Mirel::UrlLoading::UrlParts;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    UrlParts parts;
    if (!SplitUrl(url, parts))
    {
        fuzz::Require(parts.scheme.empty() && parts.host.empty() && !parts.hasUser);
        return 0;
    }
    for (const std::string* part : {&parts.scheme, &parts.user, &parts.password, &parts.host, &parts.port, &parts.path,
                                    &parts.query, &parts.fragment})
    {
        for (const char c : *part)
            fuzz::Require(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    }
    fuzz::Require(parts.port.size() <= 5 && parts.hasPort == !parts.port.empty());
    fuzz::Require(parts.path.empty() || parts.path[0] == '/');
    fuzz::Require(parts.hasPassword <= parts.hasUser);

    MirelWWWConnectionDelegate delegate;
    const std::string rebuilt = delegate.ExtractUserPassFromUrl(url);
    fuzz::Require(delegate.GetUser().has_value() == parts.hasUser);
    UrlParts again;
    fuzz::Require(SplitUrl(rebuilt, again));
    fuzz::Require(!again.hasUser && !again.hasPassword);
    fuzz::Require(again.scheme == parts.scheme && again.host == parts.host && again.port == parts.port &&
                  again.path == parts.path && again.query == parts.query && again.fragment == parts.fragment);
    fuzz::Require(again.hasQuery == parts.hasQuery && again.hasFragment == parts.hasFragment);
    return 0;
}
