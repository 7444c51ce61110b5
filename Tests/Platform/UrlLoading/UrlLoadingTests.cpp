#include "Platform/UrlLoading/OperationQueue.h"
#include "Platform/UrlLoading/StatusTexts.h"
#include "Platform/UrlLoading/Url.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Mirel::UrlLoading;

namespace
{
// Every event of one connection, in order, as one line each.
class RecordingDelegate : public UrlConnectionDelegate
{
public:
    std::vector<std::string> events;
    std::string data;
    UrlResponse response;
    UrlError error;
    std::vector<AuthenticationChallenge> challenges;
    std::vector<ChallengeAnswer> answers;
    std::function<void()> onData;
    int64_t lastSent = 0;

    std::optional<UrlRequest> WillSendRequest(UrlConnection& connection, UrlRequest proposed,
                                              const UrlResponse& redirect) override
    {
        events.push_back("redirect " + std::to_string(redirect.status) + " " + proposed.url);
        return UrlConnectionDelegate::WillSendRequest(connection, std::move(proposed), redirect);
    }
    ChallengeAnswer WillSendRequestForAuthenticationChallenge(UrlConnection&,
                                                              const AuthenticationChallenge& challenge) override
    {
        challenges.push_back(challenge);
        if (challenge.method == AuthenticationMethod::kServerTrust)
            return {};
        events.push_back("challenge " + std::to_string(challenge.previousFailureCount));
        if (answers.empty())
            return {ChallengeAnswer::kCancel, {}, {}};
        ChallengeAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void DidReceiveResponse(UrlConnection&, const UrlResponse& received) override
    {
        response = received;
        events.push_back("response " + std::to_string(received.status));
    }
    void DidReceiveData(UrlConnection&, const uint8_t* bytes, size_t count) override
    {
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        data.append(reinterpret_cast<const char*>(bytes), count);
        if (onData)
            onData();
    }
    void DidSendBodyData(UrlConnection&, int64_t, int64_t total, int64_t) override { lastSent = total; }
    void DidFail(UrlConnection&, const UrlError& failed) override
    {
        error = failed;
        events.push_back("fail " + std::to_string(failed.code));
    }
    void DidFinishLoading(UrlConnection&) override { events.push_back("finish"); }
};

std::shared_ptr<RecordingDelegate> RunConnection(UrlRequest request, std::shared_ptr<RecordingDelegate> delegate = {})
{
    if (!delegate)
        delegate = std::make_shared<RecordingDelegate>();
    UrlConnection connection(std::move(request), delegate);
    connection.Run();
    return delegate;
}

UrlRequest Get(const std::string& url)
{
    UrlRequest request;
    request.url = url;
    return request;
}

using Strings = std::vector<std::string>;
} // namespace

TEST(UrlSplit, TakesUrlsApart)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* user;
        const char* password;
        const char* host;
        const char* port;
        const char* path;
        const char* query;
        const char* fragment;
    };
    const Case cases[] = {
        {"https://u:p@example.com:8443/a/b?x=1#top", true, "u", "p", "example.com", "8443", "/a/b", "x=1", "top"},
        {"http://example.com", true, "", "", "example.com", "", "", "", ""},
        {"http://a@b:c@host/", true, "a@b", "c", "host", "", "/", "", ""},
        {"http://user@host/p", true, "user", "", "host", "", "/p", "", ""},
        {"http://[::1]:80/p", true, "", "", "[::1]", "80", "/p", "", ""},
        {"file:///tmp/x", true, "", "", "", "", "/tmp/x", "", ""},
        {"http://host/p?#", true, "", "", "host", "", "/p", "", ""},
        {"http://host:/p", false},
        {"http://host:80x/p", false},
        {"http://host:123456/p", false},
        {"http://ho st/", false},
        {"http://host/\r\nX: y", false},
        {"host/path", false},
        {"mailto:someone", false},
        {"", false},
        {"http://[::1/p", false},
    };
    for (const Case& c : cases)
    {
        UrlParts parts;
        ASSERT_EQ(SplitUrl(c.url, parts), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.password, c.password) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.query, c.query) << c.url;
        EXPECT_EQ(parts.fragment, c.fragment) << c.url;
    }
    UrlParts parts;
    ASSERT_TRUE(SplitUrl("http://host/p?#", parts));
    EXPECT_TRUE(parts.hasQuery);
    EXPECT_TRUE(parts.hasFragment);
    EXPECT_FALSE(parts.hasUser);
}

// Authentication follows a redirect to the same host and port only, and never down from https.
TEST(UrlSplit, CredentialsFollowOnlyToTheSameServer)
{
    const struct
    {
        const char* from;
        const char* to;
        bool follows;
    } cases[] = {
        {"https://host/a", "https://HOST/b", true},
        {"https://host/a", "https://host:443/b", true},
        {"https://host:8443/a", "https://host:08443/b", true},
        {"http://host/a", "http://host:80/b", true},
        {"https://host:8443/a", "https://host:8444/b", false},
        {"https://host/a", "https://other/a", false},
        {"https://host:8080/a", "http://host:8080/a", false},
        {"http://host/a", "https://host/a", false},
        {"https://host/a", "https://host.evil/a", false},
    };
    for (const auto& c : cases)
    {
        UrlParts from;
        UrlParts to;
        ASSERT_TRUE(SplitUrl(c.from, from));
        ASSERT_TRUE(SplitUrl(c.to, to));
        EXPECT_EQ(CredentialsMayFollow(from, to), c.follows) << c.from << " -> " << c.to;
    }
}

TEST(UrlLoadingTexts, StatusTextsAndCurlCodes)
{
    EXPECT_STREQ(LocalizedStringForStatusCode(200), "no error");
    EXPECT_STREQ(LocalizedStringForStatusCode(404), "not found");
    EXPECT_STREQ(LocalizedStringForStatusCode(499), "client error");
    EXPECT_STREQ(LocalizedStringForStatusCode(-5), "server error");
    const std::pair<CURLcode, int32_t> codes[] = {
        {CURLE_COULDNT_RESOLVE_HOST, -1003},       {CURLE_COULDNT_CONNECT, -1004},
        {CURLE_TOO_MANY_REDIRECTS, -1007},         {CURLE_SSL_CONNECT_ERROR, -1200},
        {CURLE_PEER_FAILED_VERIFICATION, -1202},   {CURLE_OPERATION_TIMEDOUT, -1001},
        {CURLE_UNSUPPORTED_PROTOCOL, -1002},       {CURLE_OUT_OF_MEMORY, -1},
    };
    for (const auto& [curl, code] : codes)
        EXPECT_EQ(UrlErrorFromCurlCode(curl), code) << curl;
}

TEST(ResponseHeaders, ParsesBlocks)
{
    ResponseHeaderParser parser;
    EXPECT_FALSE(parser.AddLine("HTTP/1.1 100 Continue\r\n"));
    EXPECT_TRUE(parser.AddLine("\r\n"));
    EXPECT_EQ(parser.GetStatus(), 100);
    EXPECT_FALSE(parser.AddLine("HTTP/1.1 200 OK\r\n"));
    parser.AddLine("Content-Length: 12\r\n");
    parser.AddLine("Set-Cookie: a=1\r\n");
    parser.AddLine("set-cookie: b=2\r\n");
    parser.AddLine("X-Folded: one\r\n");
    parser.AddLine("  two\r\n");
    parser.AddLine("no colon here\r\n");
    parser.AddLine("Bad Name: x\r\n");
    EXPECT_TRUE(parser.AddLine("\r\n"));
    EXPECT_EQ(parser.GetStatus(), 200);
    EXPECT_EQ(parser.GetContentLength(), 12);
    EXPECT_EQ(parser.GetMalformedLineCount(), 2);
    const HeaderFields expected = {{"Content-Length", "12"}, {"Set-Cookie", "a=1, b=2"}, {"X-Folded", "one two"}};
    EXPECT_EQ(parser.GetHeaders(), expected);

    ResponseHeaderParser twice;
    twice.AddLine("HTTP/1.1 200 OK");
    twice.AddLine("Content-Length: 5");
    twice.AddLine("Content-Length: 6");
    EXPECT_EQ(twice.GetContentLength(), -1);
}

class UrlLoadingServer : public testing::Test
{
protected:
    static LoopbackHttpServer::Reply Route(const LoopbackHttpServer::Request& request)
    {
        const std::string& target = request.target;
        if (target == "/hello")
            return LoopbackHttpServer::Make(200, "OK", {{"X-One", "1"}}, "hello");
        if (target == "/missing")
            return LoopbackHttpServer::Make(404, "Not Found", {}, "nothing here");
        if (target == "/loop")
            return LoopbackHttpServer::Make(302, "Found", {{"Location", "/loop"}}, "again");
        if (target == "/to-hello")
            return LoopbackHttpServer::Make(301, "Moved", {{"Location", "/hello"}}, "moved");
        if (target == "/to-hello-trickling")
        {
            // A redirect whose body never ends: a byte every 50 ms stays above any low-speed limit.
            LoopbackHttpServer::Reply reply;
            reply.head = "HTTP/1.1 302 Found\r\nLocation: /hello\r\nContent-Length: 1000000000\r\n\r\n";
            reply.body = std::make_shared<const std::string>("moved ");
            reply.endless = true;
            reply.trickle = std::chrono::milliseconds(50);
            return reply;
        }
        if (target == "/digest-endless")
        {
            // Every answer a digest challenge whose page never ends, on a connection kept open.
            LoopbackHttpServer::Reply reply;
            reply.head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"test\", nonce=\"n\", qop=\"auth\"\r\n"
                         "Content-Length: 1000000000000\r\n\r\n";
            reply.body = std::make_shared<const std::string>(size_t{64} << 10, 'p');
            reply.endless = true;
            return reply;
        }
        if (target == "/to-file")
            return LoopbackHttpServer::Make(302, "Found", {{"Location", "file:///etc/passwd"}}, "");
        if (target == "/echo")
            return LoopbackHttpServer::Make(200, "OK", {}, request.method + ":" + request.body);
        if (target == "/slow")
        {
            LoopbackHttpServer::Reply reply = LoopbackHttpServer::Make(200, "OK", {}, "late");
            reply.pauseBeforeBody = std::chrono::milliseconds(3000);
            return reply;
        }
        if (target == "/secret")
        {
            const std::string* authorization = request.FindHeader("Authorization");
            // "user:pass" in Base64.
            if (authorization != nullptr && *authorization == "Basic dXNlcjpwYXNz")
                return LoopbackHttpServer::Make(200, "OK", {}, "welcome");
            return LoopbackHttpServer::Make(401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test\""}},
                                            "go away");
        }
        return LoopbackHttpServer::Make(500, "Server Error", {}, "");
    }

    LoopbackHttpServer http{&Route, {}};
    LoopbackHttpServer https{&Route, {.tls = true}};

    void SetUp() override { SetTrustedCertificatesFileForTesting(https.CertificateFile()); }
    void TearDown() override { SetTrustedCertificatesFileForTesting({}); }
};

TEST_F(UrlLoadingServer, Transfers)
{
    struct Case
    {
        std::string url;
        Strings events;
        std::string data;
    };
    const Case cases[] = {
        {http.BaseUrl() + "/hello", {"response 200", "data", "finish"}, "hello"},
        {https.BaseUrl() + "/hello", {"response 200", "data", "finish"}, "hello"},
        {http.BaseUrl() + "/missing", {"response 404", "data", "finish"}, "nothing here"},
        {http.BaseUrl() + "/to-hello",
         {"redirect 301 " + http.BaseUrl() + "/hello", "response 200", "data", "finish"},
         "hello"},
        // The connection itself goes nowhere but http and https, whatever its delegate answers.
        {http.BaseUrl() + "/to-file", {"redirect 302 file:///etc/passwd", "fail -1002"}, ""},
        {"ftp://127.0.0.1/x", {"fail -1002"}, ""},
        // The URL's own user information is never sent: only an answered challenge sends any.
        {"http://user:pass@127.0.0.1:" + std::to_string(http.Port()) + "/secret", {"challenge 0", "fail -1012"}, ""},
        {"http://127.0.0.1:1/x", {"fail -1004"}, ""},
    };
    for (const Case& c : cases)
    {
        auto delegate = RunConnection(Get(c.url));
        EXPECT_EQ(delegate->events, c.events) << c.url;
        EXPECT_EQ(delegate->data, c.data) << c.url;
    }
    for (const auto& request : http.Requests())
        EXPECT_EQ(request.FindHeader("Authorization"), nullptr) << request.target;
    auto hello = RunConnection(Get(http.BaseUrl() + "/hello"));
    EXPECT_TRUE(hello->response.isHttp);
    EXPECT_EQ(hello->response.expectedContentLength, 5);
    ASSERT_NE(hello->response.FindHeader("x-one"), nullptr);
    EXPECT_EQ(*hello->response.FindHeader("x-one"), "1");

    auto loop = RunConnection(Get(http.BaseUrl() + "/loop"));
    EXPECT_EQ(loop->events.size(), size_t(UrlConnection::kMaxRedirects) + 1);
    EXPECT_EQ(loop->events.back(), "fail -1007");
}

// A body nobody takes does not hold the request: a redirect's endless one holds neither the request
// nor the redirect it names, and the endless page libcurl reads of the 401 before it answers a
// digest challenge is cut once it is past any page of explanation.
TEST_F(UrlLoadingServer, ABodyNobodyTakesDoesNotHoldTheRequest)
{
    struct Case
    {
        std::string url;
        std::vector<ChallengeAnswer> answers;
        Strings events;
        std::string data;
    };
    const Case cases[] = {
        {https.BaseUrl() + "/to-hello-trickling",
         {},
         {"redirect 302 " + https.BaseUrl() + "/hello", "response 200", "data", "finish"},
         "hello"},
        {http.BaseUrl() + "/digest-endless",
         {{ChallengeAnswer::kUseCredential, "user", "pass"}},
         {"challenge 0", "fail -1011"},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answers = c.answers;
        UrlConnection connection(Get(c.url), delegate);
        // Without a bound the connection would wait for ever: the test gives up after a few seconds.
        std::atomic<bool> ended{false};
        std::thread watchdog([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!ended.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            connection.Cancel();
        });
        connection.Run();
        ended.store(true);
        watchdog.join();
        EXPECT_EQ(delegate->events, c.events);
        EXPECT_EQ(delegate->data, c.data);
    }
}

TEST_F(UrlLoadingServer, VerifiesCertificatesAgainstTheTrustedAuthorities)
{
    // Without the test authority the server's certificate is nobody's.
    SetTrustedCertificatesFileForTesting({});
    auto delegate = RunConnection(Get(https.BaseUrl() + "/hello"));
    EXPECT_EQ(delegate->events, Strings{"fail -1202"});
    ASSERT_FALSE(delegate->challenges.empty());
    EXPECT_EQ(delegate->challenges[0].method, AuthenticationMethod::kServerTrust);
    // A plain server behind an https URL fails the handshake.
    auto plain = RunConnection(Get("https://127.0.0.1:" + std::to_string(http.Port()) + "/hello"));
    EXPECT_EQ(plain->events, Strings{"fail -1200"});
}

TEST_F(UrlLoadingServer, AnswersChallengesThroughTheDelegate)
{
    auto answered = std::make_shared<RecordingDelegate>();
    answered->answers = {{ChallengeAnswer::kUseCredential, "user", "pass"}};
    RunConnection(Get(https.BaseUrl() + "/secret"), answered);
    EXPECT_EQ(answered->events, (Strings{"challenge 0", "response 200", "data", "finish"}));
    EXPECT_EQ(answered->data, "welcome");

    auto wrong = std::make_shared<RecordingDelegate>();
    wrong->answers = {{ChallengeAnswer::kUseCredential, "user", "nope"}};
    RunConnection(Get(https.BaseUrl() + "/secret"), wrong);
    EXPECT_EQ(wrong->events, (Strings{"challenge 0", "challenge 1", "fail -1012"}));

    auto unanswered = std::make_shared<RecordingDelegate>();
    unanswered->answers = {{ChallengeAnswer::kPerformDefaultHandling, {}, {}}};
    RunConnection(Get(https.BaseUrl() + "/secret"), unanswered);
    EXPECT_EQ(unanswered->events, (Strings{"challenge 0", "response 401", "data", "finish"}));

    const auto requests = https.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].FindHeader("Authorization"), nullptr);
    EXPECT_NE(requests[1].FindHeader("Authorization"), nullptr);
}

TEST_F(UrlLoadingServer, SendsTheBodyAsGiven)
{
    UrlRequest post = Get(http.BaseUrl() + "/echo");
    post.method = "POST";
    post.body = std::vector<uint8_t>{'a', 'b', 'c'};
    auto delegate = RunConnection(post);
    EXPECT_EQ(delegate->data, "POST:abc");
    EXPECT_EQ(delegate->lastSent, 3);

    UrlRequest empty = Get(http.BaseUrl() + "/echo");
    empty.method = "PUT";
    RunConnection(empty);

    UrlRequest injected = Get(http.BaseUrl() + "/echo");
    injected.headers = {{"X-Evil", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(RunConnection(injected)->events, Strings{"fail -1000"});
    UrlRequest badMethod = Get(http.BaseUrl() + "/echo");
    badMethod.method = "GET /x HTTP/1.1\r\n";
    EXPECT_EQ(RunConnection(badMethod)->events, Strings{"fail -1000"});

    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(*requests[0].FindHeader("Content-Length"), "3");
    EXPECT_EQ(requests[0].FindHeader("Content-Type"), nullptr);
    EXPECT_EQ(requests[0].FindHeader("Expect"), nullptr);
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].FindHeader("Content-Length"), nullptr);
}

TEST_F(UrlLoadingServer, CancelEndsTheTransferWithoutAnotherCall)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    UrlConnection connection(Get(http.BaseUrl() + "/slow"), delegate);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    connection.Run();
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(delegate->events, Strings{"response 200"});
}

TEST(UrlLoadingFiles, ReadsFileUrls)
{
    char path[] = "/tmp/mirel-url-file-XXXXXX";
    const int descriptor = ::mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "file bytes", 10), 10);
    ::close(descriptor);
    auto delegate = RunConnection(Get(std::string("file://") + path));
    EXPECT_EQ(delegate->events, (Strings{"response 200", "data", "finish"}));
    EXPECT_FALSE(delegate->response.isHttp);
    EXPECT_EQ(delegate->response.expectedContentLength, 10);
    EXPECT_EQ(delegate->data, "file bytes");
    std::remove(path);
    EXPECT_EQ(RunConnection(Get(std::string("file://") + path))->events, Strings{"fail -1100"});
    EXPECT_EQ(RunConnection(Get("file:///tmp"))->events, Strings{"fail -1101"});
    EXPECT_EQ(RunConnection(Get("file://elsewhere/tmp/x"))->events, Strings{"fail -1002"});
}

TEST(UrlLoadingQueues, RunsAtMostTheMaximumAtOnce)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> sawQueue{true};
    {
        OperationQueue queue("test.queue", 3);
        for (int i = 0; i < 12; ++i)
        {
            queue.AddOperation([&, q = &queue] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now))
                {
                }
                if (OperationQueue::GetCurrentQueue() != q)
                    sawQueue = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                --running;
            });
        }
        queue.WaitUntilAllOperationsAreFinished();
        EXPECT_EQ(running.load(), 0);
    }
    // The queue promises a ceiling, not an overlap: a loaded machine may run the operations one
    // after another.
    EXPECT_GE(most.load(), 1);
    EXPECT_LE(most.load(), 3);
    EXPECT_TRUE(sawQueue.load());
    EXPECT_EQ(OperationQueue::GetCurrentQueue(), nullptr);
}
