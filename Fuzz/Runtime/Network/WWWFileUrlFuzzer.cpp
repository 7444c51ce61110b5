// Reads the input as the URL of a web request and maps it to the local file it names. A URL that
// is taken names an absolute path that holds no NUL and does not begin with the two slashes of a
// network share; one that is refused names nothing and says why.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Network/Web/WWW.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    std::string path;
    std::string error;
    if (WWW::FileUrlToPath(url, path, error))
    {
        fuzz::Require(!path.empty() && path[0] == '/');
        fuzz::Require(path.find('\0') == std::string::npos);
        fuzz::Require(path.compare(0, 2, "//") != 0);
        fuzz::Require(path.size() <= url.size());
    }
    else
    {
        fuzz::Require(path.empty() && !error.empty());
    }
    return 0;
}
