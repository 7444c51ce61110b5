// Reads the input as both "__info" records of the bundle cache, the cache's own and an entry's,
// with and without its items. A record may claim any count: the items taken must never outnumber
// the lines the text holds.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/AssetBundles/CacheInfoRecords.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    uint64_t expiration = 0;
    uint64_t oldest = 0;
    ParseCacheInfo(text, expiration, oldest);

    const size_t lines = SplitCacheRecordLines(text).size();
    int64_t lastUse = 0;
    ParseCacheFolderInfo(text, lastUse, nullptr);
    std::vector<core::string> items;
    if (ParseCacheFolderInfo(text, lastUse, &items))
        fuzz::Require(items.size() + 3 <= lines);
    else
        fuzz::Require(items.empty());
    // What is written reads back the same.
    if (!items.empty())
    {
        std::vector<core::string> again;
        int64_t time = 0;
        fuzz::Require(ParseCacheFolderInfo(FormatCacheFolderInfo(items, lastUse), time, &again));
        fuzz::Require(again == items && time == int64_t(int32_t(lastUse)));
    }
    return 0;
}
