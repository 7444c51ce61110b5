#include "Runtime/Network/Web/HeaderMap.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const HeaderMap& map)
{
    return Entries(map.begin(), map.end());
}

TEST(HeaderMap, NamesCompareWithoutAsciiCaseAndKeepTheirFirstSpelling)
{
    HeaderMap map;
    SetHeader(map, "Content-Type", "b");
    SetHeader(map, "content-TYPE", "a");
    SetHeader(map, "c", "3");
    SetHeader(map, "B", "2");
    SetHeader(map, "a", "1");
    // Only ASCII letters fold: "\xC3\x89" (É) and "\xC3\xA9" (é) stay two names.
    SetHeader(map, "\xC3\x89", "upper");
    SetHeader(map, "\xC3\xA9", "lower");
    // A proper prefix sorts first.
    SetHeader(map, "ab", "prefix");
    EXPECT_EQ(EntriesOf(map), (Entries{{"a", "1"},
                                       {"ab", "prefix"},
                                       {"B", "2"},
                                       {"c", "3"},
                                       {"Content-Type", "a"},
                                       {"\xC3\x89", "upper"},
                                       {"\xC3\xA9", "lower"}}));
    EXPECT_EQ(FormatHeaders(map).substr(0, 16), "a: 1\r\nab: prefix");
    EXPECT_EQ(FormatHeaders(HeaderMap{}), "");
}

TEST(HeaderMap, ParsesResponseHeaderBlocks)
{
    struct Case
    {
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"", {}},
        {" \r\n\t ", {}},
        {"Status: HTTP/1.1 200 OK\nContent-Type: text/plain\n",
         {{"Content-Type", "text/plain"}, {"Status", "HTTP/1.1 200 OK"}}},
        // Later equal names replace the value; the first spelling stays.
        {"Content-Type: b\r\ncontent-type: a\r\n", {{"Content-Type", "a"}}},
        // A line without a colon adds nothing, the next lines still count; so is a trailing
        // fragment without one.
        {"garbage line\nX-A: 1\r\n\r\nX-B:2\ntrailing", {{"X-A", "1"}, {"X-B", "2"}}},
        // Names stay untrimmed, values keep trailing blanks, an empty value stays empty (the next
        // line is not taken for it), the value ends at a lone carriage return.
        {"Name With Space :  v  \nEmpty:\nNext: n\rX: y", {{"Empty", ""}, {"Name With Space ", "v  "}, {"Next", "n"}, {"X", "y"}}},
        // Colons in the value belong to it; the last line may end without a line break.
        {"Location: http://h:80/x", {{"Location", "http://h:80/x"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        HeaderMap map;
        EXPECT_EQ(ParseHeaders(map, c.text.c_str()), 0);
        EXPECT_EQ(EntriesOf(map), c.entries);
        HeaderMap measured;
        ParseHeaders(measured, c.text.data(), c.text.size());
        EXPECT_EQ(EntriesOf(measured), c.entries);
    }
    // The measured form reads no further than its length.
    HeaderMap cut;
    ParseHeaders(cut, "A: 1\nB: 2", 6);
    EXPECT_EQ(EntriesOf(cut), (Entries{{"A", "1"}}));
}

TEST(UploadHandlerRaw, ReadsItsCopyOnceToTheEnd)
{
    const std::string body = "0123456789";
    std::string source = body;
    UploadHandlerRaw handler(source.data(), source.size());
    source.assign(source.size(), 'x');
    EXPECT_EQ(handler.GetRemaining(), 10u);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.0f);
    char out[16] = {};
    EXPECT_EQ(handler.Read(out, 2, 2), 4u);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.4f);
    // More than remains copies the rest, then the end reads 0.
    EXPECT_EQ(handler.Read(out + 4, 1, 100), 6u);
    EXPECT_EQ(std::string(out, 10), body);
    EXPECT_EQ(handler.GetRemaining(), 0u);
    EXPECT_EQ(handler.Read(out, 1, 1), 0u);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 1.0f);
    // An element size times count past the size range is only "more than remains".
    handler.Reset();
    EXPECT_EQ(handler.Read(out, SIZE_MAX, 2), 10u);

    for (auto [bytes, length] : {std::pair<const char*, size_t>{nullptr, 5}, {"abc", 0}})
    {
        UploadHandlerRaw empty(bytes, length);
        EXPECT_EQ(empty.Read(out, 1, 1), UploadHandler::kNothingToSend);
        EXPECT_FLOAT_EQ(empty.GetProgress(), 1.0f);
        EXPECT_EQ(empty.GetRemaining(), 0u);
    }
}

// The handlers free their script twins' handles through the installed release: once each, when
// destroyed or when a new link replaces the old one.
std::vector<uint32_t> g_FreedLinks;

TEST(WebHandlerScriptLink, HandlesAreFreedOnceWhenReplacedOrDestroyed)
{
    SetWebHandlerScriptLinkRelease([](uint32_t handle) { g_FreedLinks.push_back(handle); });
    g_FreedLinks.clear();
    {
        UploadHandlerRaw upload("ab", 2);
        DownloadHandlerBuffer download;
        EXPECT_EQ(upload.GetScriptLink(), 0u);
        upload.SetScriptLink(7);
        upload.SetScriptLink(7);
        download.SetScriptLink(9);
        download.SetScriptLink(11);
        EXPECT_EQ(g_FreedLinks, (std::vector<uint32_t>{9}));
        EXPECT_EQ(download.GetScriptLink(), 11u);
    }
    EXPECT_EQ(g_FreedLinks, (std::vector<uint32_t>{9, 11, 7}));
    {
        // No link, nothing freed.
        DownloadHandlerBuffer unlinked;
    }
    EXPECT_EQ(g_FreedLinks.size(), 3u);
    SetWebHandlerScriptLinkRelease(nullptr);
}

TEST(DownloadHandlerBuffer, ProgressAgainstTheAnnouncedLength)
{
    const std::vector<uint8_t> block(250, 7);
    // Nothing announced: 0.5 until complete, however much arrives.
    DownloadHandlerBuffer unknown;
    EXPECT_FLOAT_EQ(unknown.GetProgress(), 0.5f);
    unknown.ReceiveData(block.data(), 250);
    EXPECT_FLOAT_EQ(unknown.GetProgress(), 0.5f);
    EXPECT_EQ(unknown.GetExpectedSize(), 0u);
    unknown.CompleteContent();
    EXPECT_FLOAT_EQ(unknown.GetProgress(), 1.0f);

    DownloadHandlerBuffer known;
    known.ReceiveContentLength(1000);
    EXPECT_EQ(known.ReceiveData(block.data(), 250), 250u);
    EXPECT_FLOAT_EQ(known.GetProgress(), 0.25f);
    // More than announced: measured against the grown room, never above 1.
    for (int i = 0; i < 5; ++i)
        known.ReceiveData(block.data(), 250);
    EXPECT_EQ(known.GetSize(), 1500u);
    EXPECT_EQ(known.GetBytesReceived(), 1500u);
    EXPECT_GE(known.GetExpectedSize(), 1500u);
    EXPECT_LT(known.GetProgress(), 1.0f);
    EXPECT_FALSE(known.IsComplete());
}

TEST(DownloadHandlerBuffer, AnAnnouncedLengthIsAClaimNotAnAllocation)
{
    DownloadHandlerBuffer buffer;
    // Far more than this process could hold: the room made stays bounded.
    buffer.ReceiveContentLength(uint64_t(1) << 40);
    EXPECT_EQ(buffer.GetExpectedSize(), uint64_t(1) << 40);
    const uint8_t byte = 1;
    buffer.ReceiveData(&byte, 1);
    EXPECT_EQ(buffer.GetSize(), 1u);
    EXPECT_LT(buffer.GetProgress(), 0.001f);
}

// The bytes stop at the maximum size: a block that would pass it is refused whole, and what came
// before it stays.
TEST(DownloadHandlerBuffer, RefusesBytesPastItsMaximumSize)
{
    EXPECT_EQ(DownloadHandlerBuffer().GetMaximumSize(), DownloadHandlerBuffer::kDefaultMaximumSize);
    DownloadHandlerBuffer buffer;
    buffer.SetMaximumSize(1000);
    const std::vector<uint8_t> block(600, 7);
    EXPECT_EQ(buffer.ReceiveData(block.data(), 600), 600u);
    EXPECT_EQ(buffer.ReceiveData(block.data(), 600), 0u);
    EXPECT_EQ(buffer.ReceiveData(block.data(), 400), 400u);
    EXPECT_EQ(buffer.ReceiveData(block.data(), 1), 0u);
    EXPECT_EQ(buffer.GetSize(), 1000u);
    EXPECT_EQ(buffer.GetBytesReceived(), 1000u);
}

// The process's mapping that holds an address, and whether huge pages may back it.
struct Mapping
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::optional<bool> hugePages;
};

std::optional<Mapping> MappingOf(const void* address)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::optional<Mapping> found;
    for (std::string line; std::getline(smaps, line);)
    {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.find(':') == std::string::npos || line.find('-') < line.find(':'))
        {
            if (fields >> std::hex >> start >> dash >> end && dash == '-')
            {
                if (found)
                    return found;
                if (at >= start && at < end)
                    found = Mapping{uintptr_t(start), uintptr_t(end), std::nullopt};
                continue;
            }
        }
        if (found && line.rfind("THPeligible:", 0) == 0)
            found->hugePages = line.find('1') != std::string::npos;
    }
    return found;
}

// A large body's room may be backed by huge pages (far fewer page faults as the bytes arrive),
// and stays one mapping as it grows, so that growing remaps it rather than copying the bytes.
TEST(DownloadHandlerBuffer, ALargeBodyLiesInOneHugePageMappingAsItGrows)
{
    std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(modeFile, mode);
    // Only where huge pages come on advice does the advice show.
    if (mode.find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "transparent huge pages are not on advice here: " << mode;
    constexpr size_t kAnnounced = size_t{32} << 20;
    const std::vector<uint8_t> block(size_t{1} << 20, 7);
    DownloadHandlerBuffer buffer;
    buffer.SetMaximumSize(2 * kAnnounced);
    buffer.ReceiveContentLength(kAnnounced);
    ASSERT_EQ(buffer.ReceiveData(block.data(), uint32_t(block.size())), block.size());
    const auto check = [&](size_t room) {
        const std::optional<Mapping> mapping = MappingOf(buffer.GetData());
        ASSERT_TRUE(mapping.has_value());
        if (!mapping->hugePages.has_value())
            GTEST_SKIP() << "the kernel does not say which mappings take huge pages";
        EXPECT_TRUE(*mapping->hugePages);
        EXPECT_LE(mapping->start, reinterpret_cast<uintptr_t>(buffer.GetData()));
        EXPECT_GE(mapping->end, reinterpret_cast<uintptr_t>(buffer.GetData()) + room);
    };
    check(kAnnounced);
    // Past the announced length the room grows, and its pages go with it.
    while (buffer.GetSize() <= kAnnounced)
        ASSERT_EQ(buffer.ReceiveData(block.data(), uint32_t(block.size())), block.size());
    check(size_t(buffer.GetSize()));
    EXPECT_EQ(buffer.GetData()[kAnnounced], 7);
}

TEST(StatusHelper, ClassifiesStatusCodes)
{
    struct Case
    {
        int64_t code;
        bool redirect;
        bool final;
        bool error;
    };
    const Case cases[] = {
        {0, false, true, false},     {100, false, false, false}, {101, false, false, false},
        {200, false, true, false},   {299, false, true, false},  {300, true, false, false},
        {301, true, false, false},   {302, true, false, false},  {303, true, false, false},
        {304, false, true, false},   {305, true, false, false},  {306, false, true, false},
        {307, true, false, false},   {308, false, true, false},  {399, false, true, false},
        {400, false, true, true},    {404, false, true, true},   {500, false, true, true},
        {-1009, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.code), 0);
        EXPECT_EQ(status.GetStatusCode(), c.code);
        EXPECT_EQ(status.IsRedirect(), c.redirect);
        EXPECT_EQ(status.IsFinal(), c.final);
        EXPECT_EQ(status.IsError(), c.error);
    }
}
} // namespace
