/*
 * Tests WWW requests from the URL text to the bytes, errors and headers a script can read. File
 * requests run against files in a temporary folder; web requests go through the shell's real
 * connection functions to a loopback server, whose Route function picks a reply by target. A
 * typical test creates a request, polls until it is done, inspects it and releases its reference.
 * Further tests cover cancelling and the clean-up while transfers still run, manual redirects at
 * the transport itself, and the limit on a body's size.
 */
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Network/Web/PlatformWebTransport.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/Runtime/Network/TransferFolder.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace
{
using web_request_test::WaitFor;

// A fatal assertion needs a function without a result and ends only this helper. The failure is
// recorded, but the calling test goes on to its own checks.
void WaitUntilDone(const WWW& request)
{
    ASSERT_TRUE(WaitFor([&] { return request.IsDone(); }));
}

// Copies by length and not up to a NUL, so binary content compares whole. The copy stays valid
// after the request is released.
std::string Bytes(const WWW& request)
{
    return std::string(reinterpret_cast<const char*>(request.GetData()), request.GetSize());
}

using FileTransfers = web_request_test::TransferFolderTest;

TEST(FileUrls, NameOneLocalFileOrAreRefused)
{
    struct Case
    {
        std::string url;
        std::string path;
        std::string error;
    };
    // The scheme and "localhost" are matched without regard to case. Escapes are decoded before
    // the check for shares: "/%2Fserver" becomes a path with two leading slashes and is refused
    // like the one written out.
    const Case cases[] = {
        {"file:///tmp/a.txt", "/tmp/a.txt", ""},
        {"FILE://localhost/tmp/a.txt", "/tmp/a.txt", ""},
        {"file:///tmp/with%20space/%C3%A9.txt", "/tmp/with space/\xC3\xA9.txt", ""},
        // A query or fragment is not part of the path; ".." is an ordinary part of an absolute path.
        {"file:///tmp/a.txt?x=1#top", "/tmp/a.txt", ""},
        {"file:///tmp/../etc/x", "/tmp/../etc/x", ""},
        {"https://example.invalid/x", "", "Unsupported URL scheme 'https'"},
        {"ftp://example.invalid/x", "", "Unsupported URL scheme 'ftp'"},
        {"file://server/share/x", "", "Network file shares are not supported"},
        {"file:////server/share/x", "", "Network file shares are not supported"},
        {"file:///%2Fserver/share/x", "", "Network file shares are not supported"},
        {"file://", "", "Malformed URL"},
        {"file:/tmp/a.txt", "", "Malformed URL"},
        {"://x", "", "Malformed URL"},
        {"no scheme", "", "Malformed URL"},
        {"file:///tmp/a%2", "", "Malformed URL"},
        {"file:///tmp/a%zz", "", "Malformed URL"},
        // A NUL, escaped or not, would end the path early at the system call.
        {"file:///tmp/a%00.txt", "", "Malformed URL"},
        {std::string("file:///tmp/a\0.txt", 18), "", "Malformed URL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // The starting text shows that a refused URL empties the path and does not leave the old
        // value in place.
        std::string path = "unchanged";
        std::string error;
        const bool named = WWW::FileUrlToPath(c.url, path, error);
        EXPECT_EQ(named, c.error.empty());
        EXPECT_EQ(path, c.path);
        if (!c.error.empty())
        {
            // Searching backwards from position 0 can match only at the start, so this compares
            // the beginning of the text and allows more detail after it.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST_F(FileTransfers, ReadTheWholeFileOnTheirOwnThread)
{
    // The length of 7 keeps the NUL in the middle. The temporary stream closes at the end of the
    // statement, so the file is complete before a request opens it.
    std::ofstream(m_Folder + "/level 1.txt", std::ios::binary) << std::string("one\0two", 7);
    std::ofstream(m_Folder + "/empty.txt", std::ios::binary);
    struct Case
    {
        std::string name;
        std::string bytes;
    };
    // The space in the file's name has to be written as %20 in the URL. An empty file is a success
    // with no bytes, not an error.
    const Case cases[] = {{"level%201.txt", std::string("one\0two", 7)}, {"empty.txt", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WWW* request = WWW::Create("file://" + m_Folder + "/" + c.name, nullptr, -1);
        WaitUntilDone(*request);
        EXPECT_FALSE(request->GetError().has_value());
        EXPECT_TRUE(request->IsDownloadComplete());
        EXPECT_EQ(Bytes(*request), c.bytes);
        // The URL is kept as it was given, with its escapes, although the path was decoded.
        EXPECT_EQ(request->GetUrl(), "file://" + m_Folder + "/" + c.name);
        WWW::Release(request);
    }
}

TEST_F(FileTransfers, FailWithTheirErrorTextAndNoBytes)
{
    std::filesystem::create_directory(m_Folder + "/folder");
    // A FIFO would hold a blocking open until a writer came.
    ASSERT_EQ(mkfifo((m_Folder + "/pipe").c_str(), 0600), 0);
    struct Case
    {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {"file://" + m_Folder + "/none.txt", "Could not read '" + m_Folder + "/none.txt': No such file or directory"},
        {"file://" + m_Folder + "/folder", "Could not read '" + m_Folder + "/folder': not a regular file"},
        {"file://" + m_Folder + "/pipe", "Could not read '" + m_Folder + "/pipe': not a regular file"},
        {"https://example.invalid/x", "Unsupported URL scheme 'https': only file URLs can be loaded here"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        WWW* request = WWW::Create(c.url, nullptr, -1);
        WaitUntilDone(*request);
        // The substitute text sets a missing error apart from an empty one.
        EXPECT_EQ(request->GetError().value_or("<none>"), c.error);
        EXPECT_FALSE(request->IsDownloadComplete());
        EXPECT_EQ(request->GetSize(), 0u);
        WWW::Release(request);
    }
}

// The transfer keeps its own reference: the script side may let go (cancelling) at once, and the
// request goes when the thread is done with it (the sanitizer suites see a use after free).
TEST_F(FileTransfers, CancelledRequestsAreDoneAndOutliveTheirCreator)
{
    std::ofstream(m_Folder + "/big.bin", std::ios::binary) << std::string(1 << 20, 'x');
    for (int i = 0; i < 8; ++i)
    {
        WWW* request = WWW::Create("file://" + m_Folder + "/big.bin", nullptr, -1);
        // Destroy gives up the creator's reference, so the test takes one of its own to be able to
        // ask the request afterwards.
        WWW::AddRef(request);
        WWW::Destroy(request, true);
        // A cancelled request counts as done at once, without waiting for its thread to stop
        // reading.
        EXPECT_TRUE(request->IsDone());
        WWW::Release(request);
    }
    // The engine's clean-up cancels what still runs and waits for every transfer's thread.
    WWW* running = WWW::Create("file://" + m_Folder + "/big.bin", nullptr, -1);
    // After this no transfer thread is running. The test's own reference keeps the request valid,
    // and it is done whether the read had finished or was cancelled.
    WWW::EndTransfers();
    EXPECT_TRUE(running->IsDone());
    WWW::Release(running);
}
} // namespace

namespace
{
// The last entry is the send that does not follow redirects, which the manual redirect test needs.
const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
    &WWWConnectionSendWithManualRedirect,
};

// 16 << 20 is 16777216, so this is 16777217 bytes, the smallest body over the limit.
constexpr size_t kPastTheBound = (size_t{16} << 20) + 1;

LoopbackHttpServer::Reply Route(const LoopbackHttpServer::Request& request)
{
    if (request.target == "/hello")
        return LoopbackHttpServer::Make(200, "OK", {{"X-A", "1"}}, "hello");
    if (request.target == "/echo")
        return LoopbackHttpServer::Make(200, "OK", {}, request.method + ":" + request.body);
    if (request.target == "/large")
        return LoopbackHttpServer::Make(200, "OK", {}, std::string(8 << 20, 'y'));
    // One byte past the 16 MB a request takes unless its caller asks for more.
    if (request.target == "/past-bound")
        return LoopbackHttpServer::Make(200, "OK", {}, std::string(kPastTheBound, 'z'));
    // The same body without a Content-Length: the client learns its size only from the bytes and
    // its end from the closed connection.
    if (request.target == "/past-bound-unsized")
    {
        LoopbackHttpServer::Reply reply;
        reply.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        reply.body = std::make_shared<const std::string>(kPastTheBound, 'z');
        return reply;
    }
    // Without a "Location" there is nothing to follow, so the 302 is the final response. "/moved"
    // has one and leads on to "/hello".
    if (request.target == "/found")
        return LoopbackHttpServer::Make(302, "Found", {}, "redirect body");
    if (request.target == "/moved")
        return LoopbackHttpServer::Make(302, "Found", {{"Location", "/hello"}}, "moved body");
    if (request.target == "/not-modified")
        return LoopbackHttpServer::Make(304, "Not Modified", {}, "cached body");
    // Sends the request's headers back as name=value; pairs, so a test can read what really went
    // over the connection.
    if (request.target == "/headers")
    {
        std::string seen;
        for (const auto& field : request.headers)
            seen += field.first + "=" + field.second + ";";
        return LoopbackHttpServer::Make(200, "OK", {}, seen);
    }
    if (request.target == "/slow-unsized")
    {
        LoopbackHttpServer::Reply reply;
        reply.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        reply.body = std::make_shared<const std::string>("late bytes");
        // The head goes out before the pause, which leaves a span in which the response is known
        // but no byte of the body has arrived.
        reply.pauseBeforeBody = std::chrono::milliseconds(300);
        return reply;
    }
    return LoopbackHttpServer::Make(404, "Not Found", {}, "missing");
}

// Web requests over the shell's connections, as the player host installs them.
class WebTransfers : public testing::Test
{
protected:
    // Made with the fixture, so each test has its own server and its own record of requests.
    LoopbackHttpServer server{&Route, {}};
    void SetUp() override { SetWWWConnectionFunctions(&kShellConnections); }
    void TearDown() override { SetWWWConnectionFunctions(nullptr); }
};

TEST(WebRequestState, StartsFromTheCommonState)
{
    // The arguments 2, 3 and 4 differ so that a mix-up would show in the fields they end up in.
    // The object lives on the stack and starts with one reference, which is not released here.
    WWW request(1, 2, 3, 4);
    const WWW::CommonState state = request.GetCommonState();
    EXPECT_EQ(state.word, 0u);
    EXPECT_EQ(state.byte, 0);
    EXPECT_EQ(request.GetUrl(), "");
    EXPECT_EQ(state.flag, 1);
    EXPECT_EQ(state.first, 2u);
    EXPECT_EQ(state.second, 3u);
    EXPECT_EQ(state.value, 4u);
    EXPECT_EQ(state.mode, 2u);
    EXPECT_EQ(state.reserved[0] | state.reserved[1] | state.reserved[2], 0u);
    EXPECT_EQ(state.references, 1);
}

TEST_F(WebTransfers, CarryHttpThroughTheShell)
{
    struct Case
    {
        std::string target;
        const uint8_t* body;
        int32_t length;
        int64_t status;
        std::string bytes;
        std::string error;
    };
    const uint8_t body[] = {'p', 'o', 's', 't'};
    // A length of -1 means no body. A body of length 0 is sent as GET too, and only one with bytes
    // becomes a POST. The 404 keeps its bytes but also has an error, so it does not count as a
    // complete download.
    const Case cases[] = {
        {"/hello", nullptr, -1, 200, "hello", ""},
        {"/echo", body, 4, 200, "POST:post", ""},
        {"/echo", body, 0, 200, "GET:", ""},
        {"/nowhere", nullptr, -1, 404, "missing", "not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        WWW* request = WWW::Create(server.BaseUrl() + c.target, c.body, c.length);
        WaitUntilDone(*request);
        EXPECT_EQ(request->GetResponseStatus(), c.status);
        EXPECT_EQ(Bytes(*request), c.bytes);
        EXPECT_EQ(request->GetError().value_or(""), c.error);
        EXPECT_EQ(request->IsDownloadComplete(), c.error.empty());
        WWW::Release(request);
    }
    WWW* hello = WWW::Create(server.BaseUrl() + "/hello", nullptr, -1);
    WaitUntilDone(*hello);
    // The status line is a header like the others, in its place in case-insensitive order.
    EXPECT_EQ(hello->GetResponseHeaders(),
              "Connection: close\r\nContent-Length: 5\r\nStatus: HTTP/1.1 200 no error\r\nX-A: 1\r\n");
    WWW::Release(hello);

    // Nothing is expected to listen on port 1, so the connection is refused without any reply.
    WWW* refused = WWW::Create("http://127.0.0.1:1/x", nullptr, -1);
    WaitUntilDone(*refused);
    EXPECT_EQ(refused->GetError().value_or(""), "Could not connect to the server.");
    WWW::Release(refused);
}

TEST(WebRequestHeaders, TheEngineVersionGoesWithHttpAsWrittenOnly)
{
    struct Case
    {
        std::string url;
        WWWHeaderDictionary given;
        std::map<std::string, std::string> sent;
    };
    const std::string version = kSerializedFileEngineVersion;
    const Case cases[] = {
        {"http://h/x", {}, {{"X-Mirel-Version", version}}},
        {"https://h/x", {{"A", "1"}}, {{"A", "1"}, {"X-Mirel-Version", version}}},
        {"HTTP://h/x", {{"A", "1"}}, {{"A", "1"}}},
        {"ftp://h/x", {}, {}},
        {"file:///x", {}, {}},
        {"htt", {}, {}},
        // A script header of exactly that name is replaced; a lower-case twin is not sent beside it.
        {"http://h/x", {{"X-Mirel-Version", "mine"}}, {{"X-Mirel-Version", version}}},
        {"http://h/x", {{"x-mirel-version", "mine"}, {"B", "2"}}, {{"B", "2"}, {"X-Mirel-Version", version}}},
        // Without the engine's entry the first in byte order of two twins is sent.
        {"ftp://h/x", {{"x-a", "low"}, {"X-A", "up"}}, {{"X-A", "up"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const HeaderMap sent = WWW::RequestHeaders(c.url, c.given);
        // The header map ignores case in names. Copying it into an ordinary map makes the
        // comparison exact, so a wrong spelling of a name would fail.
        const std::map<std::string, std::string> exact(sent.begin(), sent.end());
        EXPECT_EQ(exact, c.sent);
    }
}

TEST_F(WebTransfers, SendTheEngineVersionOnce)
{
    WWW* request =
        WWW::Create(server.BaseUrl() + "/headers", nullptr, -1, {{"x-mirel-version", "mine"}, {"X-Own", "o"}});
    WaitUntilDone(*request);
    const std::string seen = Bytes(*request);
    EXPECT_NE(seen.find("X-Mirel-Version=" + std::string(kSerializedFileEngineVersion) + ";"), std::string::npos) << seen;
    // The lower-case twin's value must not appear anywhere in what the server received, under
    // either spelling.
    EXPECT_EQ(seen.find("mine"), std::string::npos) << seen;
    EXPECT_NE(seen.find("X-Own=o;"), std::string::npos) << seen;
    WWW::Release(request);
}

TEST_F(WebTransfers, StatusClassesDecideWhatReachesTheBytes)
{
    struct Case
    {
        std::string target;
        int64_t status;
        std::string bytes;
        bool failed;
    };
    // A redirect that cannot be followed is no error but has no bytes. A 404 keeps its body and
    // fails with code 2, the general one.
    const Case cases[] = {
        {"/found", 302, "", false},
        // HTTP gives a 304 no body, so the loading system reads none; that the transport keeps a
        // 304's bytes where a redirect's go is shown with a shell that delivers them.
        {"/not-modified", 304, "", false},
        {"/nowhere", 404, "missing", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        WWW* request = WWW::Create(server.BaseUrl() + c.target, nullptr, -1);
        WaitUntilDone(*request);
        EXPECT_EQ(request->GetResponseStatus(), c.status);
        EXPECT_EQ(Bytes(*request), c.bytes);
        EXPECT_EQ(request->GetError().has_value(), c.failed);
        EXPECT_EQ(request->GetErrorCode(), c.failed ? 2 : 0);
        EXPECT_EQ(request->GetETA(), 0.0);
        WWW::Release(request);
    }
}

// Asked for manual redirects, the transport's response is the redirect itself with its "Location",
// and Start returns once the connection has ended; otherwise the redirect is followed.
TEST_F(WebTransfers, AManualRedirectIsTheResponseItself)
{
    for (const bool manual : {true, false})
    {
        SCOPED_TRACE(manual ? "manual" : "followed");
        // The server's record grows with each round, so requests are counted from here: one when
        // the redirect is returned, two when "/hello" is fetched after it.
        const size_t before = server.Requests().size();
        StatusHelper status;
        HeaderMap headers;
        const WebResponseReceiver receiver{&status, &headers, nullptr};
        DownloadHandlerBuffer buffer;
        PlatformWebTransport transport(kShellConnections);
        ASSERT_EQ(transport.Start(server.BaseUrl() + "/moved", -1, PlatformWebTransport::kGet, "", nullptr, nullptr,
                                  &buffer, &receiver, manual),
                  0);
        if (manual)
        {
            EXPECT_TRUE(transport.IsFinished());
        }
        transport.Wait();
        EXPECT_EQ(status.GetStatusCode(), manual ? 302 : 200);
        // Found in lower case although the server wrote "Location", since header names are
        // compared without regard to case.
        const auto location = headers.find("location");
        EXPECT_EQ(location != headers.end() && location->second == "/hello", manual);
        // A redirect's own body is dropped by the transport, so the manual round leaves the buffer
        // empty although the server sent "moved body".
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()), manual ? "" : "hello");
        EXPECT_EQ(server.Requests().size() - before, manual ? 1u : 2u);
        transport.DestroyConnection();
    }
}

// A body past the default bound fails its request, with or without a length announced, so that a
// hostile or broken server cannot fill the game's memory; a caller that asks for more gets it whole.
TEST_F(WebTransfers, ABodyPastTheBoundFailsUnlessItsCallerAskedForMore)
{
    LoopbackHttpServer https{&Route, {.tls = true}};
    // This setting belongs to no object and outlasts the server, so the test clears it again at
    // its end.
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(https.CertificateFile());
    const uint64_t bound = DownloadHandlerBuffer::kDefaultMaximumSize;
    // Ties the size that Route serves to the handler's own default. If that default changes, the
    // test stops here and does not check the wrong limit.
    ASSERT_EQ(bound + 1, kPastTheBound);
    struct Case
    {
        const char* target;
        uint64_t maximum;
        bool whole;
    };
    // With the default limit the body is one byte too long, announced or not. Twice the limit,
    // 33554432 bytes, takes the same body whole.
    const Case cases[] = {
        {"/past-bound", bound, false},
        {"/past-bound-unsized", bound, false},
        {"/past-bound", 2 * bound, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.target) + (c.whole ? " asked for more" : ""));
        WWW* request = WWW::Create(https.BaseUrl() + c.target, nullptr, -1, {}, false, 0, 0, 0, c.maximum);
        WaitUntilDone(*request);
        EXPECT_EQ(request->GetError().value_or(""), c.whole ? "" : "The download is larger than a download may be");
        EXPECT_EQ(request->IsDownloadComplete(), c.whole);
        if (c.whole)
        {
            EXPECT_EQ(request->GetSize(), bound + 1);
        }
        WWW::Release(request);
    }
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({});
}

TEST_F(WebTransfers, ProgressWithoutALengthIsOneHalfUntilComplete)
{
    WWW* request = WWW::Create(server.BaseUrl() + "/slow-unsized", nullptr, -1);
    // 100 ms lie within the server's 300 ms pause before the body, so the request is caught with
    // its head received and its bytes outstanding.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(request->IsDone());
    EXPECT_FLOAT_EQ(request->GetProgress(), 0.5f);
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 0.0f);
    WaitUntilDone(*request);
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    // Upload progress also ends at 1, although this request had nothing to upload.
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 1.0f);
    EXPECT_EQ(request->GetETA(), 0.0);
    EXPECT_EQ(Bytes(*request), "late bytes");
    WWW::Release(request);
}

TEST_F(WebTransfers, ConnectionFailuresMapToTheirCodes)
{
    WWW* refused = WWW::Create("http://127.0.0.1:1/x", nullptr, -1);
    WaitUntilDone(*refused);
    // When no response came, the status holds the shell's negative code, and the error code is its
    // mapping: -1004 gives 8, and -1202 below gives 23.
    EXPECT_EQ(refused->GetResponseStatus(), -1004);
    EXPECT_EQ(refused->GetErrorCode(), 8);
    WWW::Release(refused);

    // Verification stays on: a server whose authority is not trusted is refused.
    LoopbackHttpServer https{&Route, {true}};
    WWW* untrusted = WWW::Create(https.BaseUrl() + "/hello", nullptr, -1);
    WaitUntilDone(*untrusted);
    EXPECT_EQ(untrusted->GetResponseStatus(), -1202);
    EXPECT_EQ(untrusted->GetErrorCode(), 23);
    EXPECT_TRUE(untrusted->GetError().has_value());
    // The refusal comes before any content, so no byte of the "hello" body reaches the request.
    EXPECT_EQ(Bytes(*untrusted), "");
    WWW::Release(untrusted);
}

TEST_F(WebTransfers, CancelAndCleanUpWhileTheyRun)
{
    for (int i = 0; i < 4; ++i)
    {
        WWW* request = WWW::Create(server.BaseUrl() + "/large", nullptr, -1);
        // This gives up the only reference the test has, so the pointer is not used again. The
        // transfer may still be running and ends on its own reference.
        WWW::Destroy(request, true);
    }
    WWW* running = WWW::Create(server.BaseUrl() + "/large", nullptr, -1);
    WWW::EndTransfers();
    EXPECT_TRUE(running->IsDone());
    // Cancelled by the clean-up, the request is done but not complete, which is how a caller tells
    // a stopped transfer from a finished one.
    EXPECT_FALSE(running->IsDownloadComplete());
    WWW::Release(running);
}
} // namespace
