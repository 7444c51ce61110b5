/*
 * Converts the bundle cache's small text records to and from values, and reads or writes the
 * per-folder record on disk. Each parser splits its text into non-empty lines first, then checks
 * how many there are before using one by position. Output arguments can be changed even when a
 * parser returns false, so callers should use them only after true.
 */
#include "Runtime/AssetBundles/CacheInfoRecords.h"

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cinttypes>
#include <cstdio>

namespace
{
constexpr const char kInfoFileName[] = "__info";

int32_t ReadNumber(const core::string& line)
{
    return int32_t(StringToInt(line.c_str()));
}
} // namespace

std::vector<core::string> SplitCacheRecordLines(const core::string& text)
{
    std::vector<core::string> lines;
    const char* data = text.data();
    const size_t size = text.size();
    size_t start = 0;
    // Runs one step past the last character so that a final line without '\n' is still stored.
    // "a\n\nb" gives "a" and "b": at the second '\n' the start equals the position, so nothing is
    // added.
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && data[i] != '\n')
            continue;
        if (i > start)
            lines.emplace_back(data + start, i - start);
        start = i + 1;
    }
    return lines;
}

bool ParseCacheInfo(const core::string& text, uint64_t& expiration, uint64_t& oldest)
{
    const std::vector<core::string> lines = SplitCacheRecordLines(text);
    if (lines.empty())
        return false;
    expiration = uint64_t(int64_t(ReadNumber(lines[0])));
    if (lines.size() == 1)
        return true;
    // The expiration has been stored by now: "10\n1\n" sets it to 10 and still returns false, as
    // the third line is absent.
    if (ReadNumber(lines[1]) <= 0 || lines.size() < 3)
        return false;
    oldest = uint64_t(int64_t(ReadNumber(lines[2])));
    return true;
}

core::string FormatCacheInfo(uint64_t expiration, uint64_t oldest)
{
    return FormatString("%llu\n%d\n%llu\n", (unsigned long long)expiration, 1, (unsigned long long)oldest);
}

bool ParseCacheFolderInfo(const core::string& text, int64_t& lastUse, std::vector<core::string>* items)
{
    const std::vector<core::string> lines = SplitCacheRecordLines(text);
    // The negative first line is the mark of a folder record; a cache record starts with its
    // expiration.
    if (lines.empty() || ReadNumber(lines[0]) >= 0)
        return false;
    if (lines.size() > 1)
        lastUse = ReadNumber(lines[1]);
    if (items == nullptr)
        return lines.size() > 2;
    if (lines.size() < 4)
        return false;
    const int32_t count = ReadNumber(lines[2]);
    // The count is the record's word only; the lines that follow it decide how many items exist.
    const size_t present = lines.size() - 3;
    // The sign is tested before the cast, as a negative count would turn into a huge size. Five
    // lines with a count of 3 leave 2 item lines, so the record is refused.
    if (count > 0 && size_t(count) > present)
        return false;
    // A count of zero or less gives an empty list and still succeeds.
    items->assign(lines.begin() + 3, lines.begin() + 3 + (count > 0 ? size_t(count) : 0));
    return true;
}

core::string FormatCacheFolderInfo(const std::vector<core::string>& items, int64_t time)
{
    core::string text = FormatString("%i\n%i\n%i\n", -1, int32_t(time), int32_t(items.size()));
    for (const core::string& item : items)
    {
        text += item;
        text += "\n";
    }
    return text;
}

uint64_t WriteCacheFolderInfo(const core::string& folder, const std::vector<core::string>& items, int64_t time)
{
    const core::string text = FormatCacheFolderInfo(items, time);
    File file;
    if (!file.Open(AppendPathName(folder, kInfoFileName), kFileModeWrite, File::kRetryOpen))
        return 0;
    const uint32_t flags = kFileFlagHidden | kFileFlagExcludedFromBackup;
    SetFileFlagsAtPath(file.GetPath(), flags, flags);
    // Close runs even after a failed write, and its own result counts too: the size is returned
    // only when both succeeded.
    const bool written = file.Write(text.data(), text.size());
    const bool closed = file.Close();
    return written && closed ? text.size() : 0;
}

bool ReadCacheFolderInfo(const core::string& folder, int64_t& lastUse, std::vector<core::string>* items)
{
    core::string text;
    if (!ReadStringFromFile(text, AppendPathName(folder, kInfoFileName).c_str()))
        return false;
    return ParseCacheFolderInfo(text, lastUse, items);
}
