/*
 * Runs the web transport against a table of fake connection functions that record a request
 * instead of sending it. The fakes reach their record through one global pointer, which the
 * fixture sets for the length of a test. Since nothing answers by itself, the tests play the
 * shell's side: after Start they report a response, data, an error or the end, and then look at
 * what reached the download handler, the status and the headers. The table of error codes is
 * checked on its own, without a transport.
 */
#include "Runtime/Network/Web/PlatformWebTransport.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The shell as the transport sees it: what it was asked, with no network behind it.
struct FakeShell
{
    std::string method;
    std::string url;
    WWWHeaderDictionary headers;
    std::string body;
    bool sent = false;
    bool aborted = false;
    bool destroyed = false;
    bool done = false;
};
// The fakes are plain functions without state of their own and find their record here. It is null
// outside the fixture's tests.
FakeShell* g_Shell = nullptr;

WWWConnection* FakeCreate(void*, const char* method, const WWWHeaderDictionary& headers, const char* url)
{
    g_Shell->method = method;
    g_Shell->url = url;
    g_Shell->headers = headers;
    // The record's own address serves as the connection handle. The other fakes ignore the handle
    // they are given and go through g_Shell.
    return reinterpret_cast<WWWConnection*>(g_Shell);
}
void FakeSend(WWWConnection*, const void* body, uint32_t length)
{
    g_Shell->sent = true;
    // A null body leaves the recorded one as it was, which the test of an empty upload handler
    // depends on.
    if (body != nullptr)
        g_Shell->body.assign(static_cast<const char*>(body), length);
}
bool FakeIsDone(WWWConnection*)
{
    return g_Shell->done;
}
void FakeWait(WWWConnection*)
{
}
void FakeAbort(WWWConnection*)
{
    g_Shell->aborted = true;
}
void FakeDestroy(WWWConnection*)
{
    g_Shell->destroyed = true;
}
const WWWConnectionFunctions kFakeShell = {&FakeCreate, &FakeSend, &FakeIsDone, &FakeWait, &FakeAbort, &FakeDestroy};

class PlatformWebTransportTest : public testing::Test
{
protected:
    // The fixture is made anew for each test, so no record carries over. The transports are locals
    // of the test bodies and are gone before TearDown clears the pointer.
    FakeShell shell;
    void SetUp() override { g_Shell = &shell; }
    void TearDown() override { g_Shell = nullptr; }
};

std::string Body(const DownloadHandlerBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

TEST(MapPlatformError, GivesTheEngineCodes)
{
    // The pairs that end in 2 show the fallback: -1004 gives 8, but its neighbour -1005 has no
    // engine code of its own and gives 2, as does 0.
    const std::pair<int32_t, int32_t> cases[] = {
        {-999, 17},  {-1003, 7},  {-1004, 8},  {-1007, 18},  {-1009, 38},  {-1010, 30}, {-1015, 26},
        {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23},  {-1202, 23},  {-1206, 23}, {-1207, 2},
        {-3003, 11}, {-72007, 14}, {122, 27},  {300, 20},    {303, 32},    {305, 5},    {306, 6},
        {-1000, 2},  {-1001, 2},  {-1002, 2},  {-1005, 2},   {-1008, 2},   {-1011, 2},  {-1014, 2},
        {301, 2},    {302, 2},    {304, 2},    {400, 2},     {404, 2},     {503, 2},    {0, 2},
    };
    for (const auto& [code, engine] : cases)
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(MapPlatformError(code), engine);
    }
}

TEST_F(PlatformWebTransportTest, BuildsTheRequestFromMethodHeadersAndBody)
{
    struct Case
    {
        int32_t method;
        std::string custom;
        std::string name;
    };
    // Method 4 takes its name from the custom text, even when that is empty. A number above or
    // below the known range is sent as "unknown", and Start still returns 0.
    const Case cases[] = {{0, "", "GET"},    {1, "", "POST"},      {2, "", "PUT"}, {3, "", "HEAD"},
                          {4, "PATCH", "PATCH"}, {4, "", ""}, {7, "", "unknown"}, {-1, "", "unknown"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        PlatformWebTransport transport(kFakeShell);
        EXPECT_EQ(transport.Start("http://h/x", 0, c.method, c.custom, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(shell.method, c.name);
        EXPECT_EQ(shell.url, "http://h/x");
        EXPECT_TRUE(shell.sent);
    }

    HeaderMap headers;
    SetHeader(headers, "b", "2");
    SetHeader(headers, "A", "1");
    UploadHandlerRaw upload("payload", 7);
    shell.body.clear();
    PlatformWebTransport transport(kFakeShell);
    EXPECT_EQ(transport.Start("http://h/y", -1, 1, "", &headers, &upload, nullptr, nullptr), 0);
    EXPECT_EQ(shell.headers, (WWWHeaderDictionary{{"A", "1"}, {"b", "2"}}));
    EXPECT_EQ(shell.body, "payload");
    transport.DestroyConnection();
    EXPECT_TRUE(shell.destroyed);

    // A handler with nothing to send sends no body.
    UploadHandlerRaw empty(nullptr, 0);
    // FakeSend would replace this text for a body pointer that is not null, even with a length of
    // zero, so its survival shows that Start passed null.
    shell.body = "unchanged";
    PlatformWebTransport bodiless(kFakeShell);
    EXPECT_EQ(bodiless.Start("http://h/z", -1, 1, "", nullptr, &empty, nullptr, nullptr), 0);
    EXPECT_EQ(shell.body, "unchanged");
}

TEST_F(PlatformWebTransportTest, ARedirectBodyNeverReachesTheDownloadHandler)
{
    struct Case
    {
        int64_t status;
        bool kept;
    };
    // 301, 302 and 307 lose their body, while 304 and 308 keep theirs although they are in the 3xx
    // range too.
    const Case cases[] = {{200, true}, {302, false}, {301, false}, {307, false}, {304, true}, {308, true}, {404, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        StatusHelper status;
        HeaderMap headers;
        const WebResponseReceiver receiver{&status, &headers, nullptr};
        DownloadHandlerBuffer buffer;
        PlatformWebTransport transport(kFakeShell);
        transport.Start("http://h/r", -1, 0, "", nullptr, nullptr, &buffer, &receiver);
        // The response has to be reported before the data, because its status decides whether the
        // data is kept. The text holds two fields, the status line among them, which gives the
        // header count of 2 below.
        transport.ReportResponse(c.status, 4, "Status: HTTP/1.1 x\nX-A: 1\n");
        transport.ReportData(reinterpret_cast<const uint8_t*>("body"), 4, 4);
        transport.ReportDone();
        EXPECT_EQ(Body(buffer), c.kept ? "body" : "");
        // With the -1 key the end completes the buffer even when a redirect's body was dropped and
        // the buffer is empty.
        EXPECT_TRUE(buffer.IsComplete());
        EXPECT_EQ(status.GetStatusCode(), c.status);
        EXPECT_EQ(headers.size(), 2u);
    }
}

TEST_F(PlatformWebTransportTest, FailuresLeaveTheirCodeTextAndMappedError)
{
    StatusHelper status;
    const WebResponseReceiver receiver{&status, nullptr, nullptr};
    DownloadHandlerBuffer buffer;
    PlatformWebTransport transport(kFakeShell);
    transport.Start("http://h/f", 0, 0, "", nullptr, nullptr, &buffer, &receiver);
    transport.ReportError(-1009, "The Internet connection appears to be offline.");
    transport.ReportDone();
    // The negative failure code takes the place of an HTTP status, and the same code goes through
    // the mapping, where -1009 becomes 38.
    EXPECT_EQ(status.GetStatusCode(), -1009);
    EXPECT_EQ(transport.GetErrorText(), "The Internet connection appears to be offline.");
    EXPECT_EQ(transport.GetErrorCode(), 38);
    // Without the -1 key the end does not mark the buffer complete.
    EXPECT_FALSE(buffer.IsComplete());
}

TEST_F(PlatformWebTransportTest, AnAbortedTransportRefusesAndDropsLateData)
{
    DownloadHandlerBuffer buffer;
    PlatformWebTransport transport(kFakeShell);
    transport.Start("http://h/a", -1, 0, "", nullptr, nullptr, &buffer, nullptr);
    transport.ReportData(reinterpret_cast<const uint8_t*>("ab"), 2, 0);
    transport.Abort();
    EXPECT_TRUE(shell.aborted);
    EXPECT_TRUE(transport.IsAborted());
    // This is the code that -999 maps to. The transport keeps it: the Start at the end returns 17
    // instead of 0.
    EXPECT_EQ(transport.GetErrorCode(), 17);
    transport.ReportData(reinterpret_cast<const uint8_t*>("cd"), 2, 0);
    EXPECT_EQ(Body(buffer), "ab");
    EXPECT_EQ(transport.Start("http://h/a", -1, 0, "", nullptr, nullptr, &buffer, nullptr), 17);
}
} // namespace
