#include "Classes/Mirel/WWWConnection.h"
#include "Classes/ShellReport.h"

#include "Platform/UrlLoading/StatusTexts.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using Mirel::UrlLoading::OperationQueue;
using Strings = std::vector<std::string>;

namespace
{
// The engine's side as the shell sees it: every report, in order, one line each (data blocks
// joined into one line), with the queue whose thread made it.
class RecordingRequest final : public WWWTransport
{
public:
    std::mutex lock;
    Strings events;
    std::string data;
    std::string headerText;
    bool headerTextNull = false;
    std::string doneQueue;
    uint32_t lastUpload = 0;
    std::function<void()> onData;

    void ReportError(int32_t code, const char* message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("error " + std::to_string(code) + " " + message);
    }
    void ReportResponse(int64_t status, uint64_t expectedLength, const char* text) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("response " + std::to_string(status) + " " + std::to_string(expectedLength));
        headerTextNull = text == nullptr;
        headerText = text != nullptr ? text : "";
    }
    void ReportData(const uint8_t* bytes, uint32_t count, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (events.empty() || events.back() != "data")
                events.push_back("data");
            data.append(reinterpret_cast<const char*>(bytes), count);
        }
        if (onData)
            onData();
    }
    void ReportUploadProgress(uint32_t total) override { lastUpload = total; }
    void ReportDone() override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("done");
        OperationQueue* queue = OperationQueue::GetCurrentQueue();
        doneQueue = queue != nullptr ? queue->GetLabel() : "";
    }
    Strings Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

// One transfer through the bridge, to its end.
WWWConnection* Transfer(RecordingRequest& request, const std::string& url, const char* method = "GET",
                        const void* body = nullptr, uint32_t length = 0, const WWWHeaderDictionary& headers = {})
{
    WWWConnection* connection = WWWConnectionCreate(&request, method, headers, url.c_str());
    WWWConnectionSend(connection, body, length);
    WWWConnectionWait(connection);
    EXPECT_TRUE(WWWConnectionIsDone(connection));
    return connection;
}

LoopbackHttpServer::Reply Raw(std::string head, std::string body)
{
    LoopbackHttpServer::Reply reply;
    reply.head = std::move(head);
    reply.body = std::make_shared<const std::string>(std::move(body));
    return reply;
}

LoopbackHttpServer::Reply Route(const LoopbackHttpServer::Request& request)
{
    const std::string& target = request.target;
    if (target.rfind("/secret", 0) == 0)
    {
        const std::string* authorization = request.FindHeader("Authorization");
        if (authorization != nullptr && *authorization == "Basic dXNlcjpwYXNz")
            return LoopbackHttpServer::Make(200, "OK", {}, "welcome");
        return LoopbackHttpServer::Make(401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"t\""}}, "no");
    }
    // "/hop?<url>" redirects to the URL.
    if (target.rfind("/hop?", 0) == 0)
        return LoopbackHttpServer::Make(302, "Found", {{"Location", target.substr(5)}}, "");
    if (target == "/missing")
        return LoopbackHttpServer::Make(404, "Not Found", {}, "nothing");
    if (target == "/two-fields")
        return Raw("HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 2\r\n\r\n", "ok");
    if (target == "/no-length")
        return Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "until closed");
    if (target == "/moved-nowhere")
        return LoopbackHttpServer::Make(301, "Moved", {}, "moved");
    if (target == "/to-file")
        return LoopbackHttpServer::Make(302, "Found", {{"Location", "file:///etc/hostname"}}, "");
    if (target == "/broken-field")
        return Raw("HTTP/1.1 200 OK\r\nX-B: a\rb\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "");
    if (target == "/echo")
        return LoopbackHttpServer::Make(200, "OK", {}, request.body);
    if (target == "/large")
        return LoopbackHttpServer::Make(200, "OK", {}, std::string(4 << 20, 'x'));
    return LoopbackHttpServer::Make(500, "Error", {}, "");
}

class WWWConnectionTest : public testing::Test
{
protected:
    LoopbackHttpServer http{&Route, {}};
    LoopbackHttpServer https{&Route, {.tls = true}};

    void SetUp() override { Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(https.CertificateFile()); }
    void TearDown() override { Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({}); }

    std::string HttpsWithUser(const std::string& userInfo, const std::string& rest)
    {
        return "https://" + userInfo + "@127.0.0.1:" + std::to_string(https.Port()) + rest;
    }
};

std::vector<std::string> g_ShellLines;
void RecordShellLine(Mirel::Host::ReportSeverity, const char* text)
{
    g_ShellLines.emplace_back(text);
}
} // namespace

TEST_F(WWWConnectionTest, UrlCredentialsAnswerTheFirstChallengeOverHttpsOnly)
{
    struct Case
    {
        std::string url;
        Strings events;
        int requests;
    };
    const std::string deny = "error -1012 " + std::string(Mirel::UrlLoading::LocalizedDescriptionForError(-1012));
    const std::string httpUrl = "http://user:pass@127.0.0.1:" + std::to_string(http.Port()) + "/secret";
    const Case cases[] = {
        {HttpsWithUser("user:pass", "/secret"), {"response 200 7", "data", "done"}, 2},
        // A wrong password is tried once; the second challenge is cancelled.
        {HttpsWithUser("user:nope", "/secret"), {deny, "done"}, 2},
        {HttpsWithUser("user:", "/secret"), {deny, "done"}, 1},
        {HttpsWithUser("user", "/secret"), {deny, "done"}, 1},
        // Over plain http the URL's credentials never go out.
        {httpUrl, {deny, "done"}, 1},
    };
    size_t httpsSeen = 0;
    size_t httpSeen = 0;
    for (const Case& c : cases)
    {
        RecordingRequest request;
        WWWConnectionDestroy(Transfer(request, c.url));
        EXPECT_EQ(request.Events(), c.events) << c.url;
        const bool secure = c.url.rfind("https", 0) == 0;
        const auto requests = secure ? https.Requests() : http.Requests();
        size_t& seen = secure ? httpsSeen : httpSeen;
        ASSERT_EQ(requests.size() - seen, size_t(c.requests)) << c.url;
        // The first request of a transfer never carries the user information.
        EXPECT_EQ(requests[seen].FindHeader("Authorization"), nullptr) << c.url;
        if (!secure)
        {
            EXPECT_EQ(requests[seen].target, "/secret");
        }
        seen = requests.size();
    }
}

// What authenticates a request (the URL's user and password, a script's Authorization field)
// follows a redirect only to the same host and port, and never from https to http.
TEST_F(WWWConnectionTest, AuthenticationStaysBehindARedirectToAnotherServerOrToHttp)
{
    LoopbackHttpServer other{&Route, {.tls = true}};
    // Both servers' authorities are trusted.
    const std::string bundle = testing::TempDir() + "www-redirect-authorities-" + std::to_string(getpid()) + ".pem";
    {
        std::ofstream out(bundle);
        for (const std::string& file : {https.CertificateFile(), other.CertificateFile()})
            out << std::ifstream(file).rdbuf();
    }
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(bundle);

    const std::string deny = "error -1012 " + std::string(Mirel::UrlLoading::LocalizedDescriptionForError(-1012));
    const Strings welcome = {"response 200 7", "data", "done"};
    const std::string sameServer = https.BaseUrl() + "/secret";
    const std::string otherPort = other.BaseUrl() + "/secret";
    const std::string plainHttp = http.BaseUrl() + "/secret";
    const WWWHeaderDictionary authorization = {{"Authorization", "Basic dXNlcjpwYXNz"}};
    struct Case
    {
        std::string redirectTo;
        bool urlCredentials;
        Strings events;
        LoopbackHttpServer* landing;
    };
    const Case cases[] = {
        {sameServer, true, welcome, &https},
        {otherPort, true, {deny, "done"}, &other},
        {plainHttp, true, {deny, "done"}, &http},
        {sameServer, false, welcome, &https},
        {otherPort, false, {deny, "done"}, &other},
        {plainHttp, false, {deny, "done"}, &http},
    };
    for (const Case& c : cases)
    {
        const std::string start = c.urlCredentials ? HttpsWithUser("user:pass", "/hop?" + c.redirectTo)
                                                    : https.BaseUrl() + "/hop?" + c.redirectTo;
        const size_t seen = c.landing->Requests().size();
        RecordingRequest request;
        WWWConnectionDestroy(
            Transfer(request, start, "GET", nullptr, 0, c.urlCredentials ? WWWHeaderDictionary{} : authorization));
        EXPECT_EQ(request.Events(), c.events) << start;
        const auto landed = c.landing->Requests();
        ASSERT_GT(landed.size(), seen) << start;
        if (c.landing != &https)
        {
            for (size_t i = seen; i < landed.size(); ++i)
                EXPECT_EQ(landed[i].FindHeader("Authorization"), nullptr) << start;
        }
    }
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(https.CertificateFile());
    std::remove(bundle.c_str());
}

TEST_F(WWWConnectionTest, TheRebuiltUrlKeepsEveryPartButTheUserInformation)
{
    const struct
    {
        const char* url;
        const char* rebuilt;
        const char* user;
        const char* password;
    } cases[] = {
        {"https://u:p@host:8443/a/b?x=1&y#frag", "https://host:8443/a/b?x=1&y#frag", "u", "p"},
        {"https://u:p@host/a", "https://host/a", "u", "p"},
        {"https://u@host?q", "https://host?q", "u", nullptr},
        {"https://host/plain#f", "https://host/plain#f", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        RecordingRequest request;
        WWWConnection* connection = WWWConnectionCreate(&request, "GET", {}, c.url);
        const auto& delegate = *connection->delegate;
        EXPECT_EQ(delegate.GetUrl(), c.rebuilt) << c.url;
        EXPECT_EQ(delegate.GetUser().has_value(), c.user != nullptr) << c.url;
        if (c.user != nullptr)
        {
            EXPECT_EQ(*delegate.GetUser(), c.user);
        }
        EXPECT_EQ(delegate.GetPassword().has_value(), c.password != nullptr) << c.url;
        EXPECT_EQ(connection->delegate->GetRequest()->url, c.rebuilt);
        WWWConnectionDestroy(connection);
    }
}

TEST_F(WWWConnectionTest, ReportsInTheirOrder)
{
    struct Case
    {
        const char* target;
        Strings events;
        std::string data;
    };
    const Case cases[] = {
        {"/missing", {"error 404 not found", "response 404 7", "data", "done"}, "nothing"},
        {"/no-length", {"response 200 0", "data", "done"}, "until closed"},
        // Not followed (no Location), so the 301 is the answer: its length is not the body's.
        {"/moved-nowhere", {"response 301 0", "data", "done"}, "moved"},
        // A redirect away from http(s) is not followed at all.
        {"/to-file", {"response 302 0", "done"}, ""},
        {"/two-fields", {"response 200 2", "data", "done"}, "ok"},
    };
    for (const Case& c : cases)
    {
        RecordingRequest request;
        WWWConnectionDestroy(Transfer(request, http.BaseUrl() + c.target));
        EXPECT_EQ(request.Events(), c.events) << c.target;
        EXPECT_EQ(request.data, c.data) << c.target;
        EXPECT_EQ(request.doneQueue, "org.mirel.www.web");
    }
    RecordingRequest fields;
    WWWConnectionDestroy(Transfer(fields, http.BaseUrl() + "/two-fields"));
    EXPECT_EQ(fields.headerText, "Status: HTTP/1.1 200 no error\nX-A: 1\nContent-Length: 2\n");
    // A line break inside a field never starts a line of its own.
    RecordingRequest broken;
    WWWConnectionDestroy(Transfer(broken, http.BaseUrl() + "/broken-field"));
    EXPECT_NE(broken.headerText.find("\nX-B: ab\n"), std::string::npos) << broken.headerText;
    EXPECT_EQ(broken.headerText.find('\r'), std::string::npos);
}

TEST(WWWConnectionHeaderText, TakesLineBreaksOutOfNamesAndValues)
{
    const std::string text =
        MirelWWWConnectionDelegate::MakeHeaderText(200, {{"A\r\nInjected", "v"}, {"B", "1\r\nSet-Cookie: x"}});
    EXPECT_EQ(text, "Status: HTTP/1.1 200 no error\nAInjected: v\nB: 1Set-Cookie: x\n");
}

TEST_F(WWWConnectionTest, BodiesAndTheirLength)
{
    const char body[] = "abc";
    RecordingRequest given;
    WWWConnectionDestroy(
        Transfer(given, http.BaseUrl() + "/echo", "POST", body, 3, {{"Content-Length", "99"}, {"X-Own", "1"}}));
    EXPECT_EQ(given.data, "abc");
    EXPECT_EQ(given.lastUpload, 3u);
    RecordingRequest nullBody;
    WWWConnectionDestroy(Transfer(nullBody, http.BaseUrl() + "/echo", "POST", nullptr, 5));
    RecordingRequest emptyBody;
    WWWConnectionDestroy(Transfer(emptyBody, http.BaseUrl() + "/echo", "POST", body, 0));
    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(*requests[0].FindHeader("Content-Length"), "3");
    EXPECT_EQ(*requests[0].FindHeader("X-Own"), "1");
    for (int i : {1, 2})
    {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].FindHeader("Content-Length"), nullptr) << i;
        EXPECT_EQ(requests[i].body, "") << i;
    }
}

TEST_F(WWWConnectionTest, FileUrlsRunOnTheFileQueue)
{
    char path[] = "/tmp/mirel-www-file-XXXXXX";
    const int descriptor = ::mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "local", 5), 5);
    ::close(descriptor);
    RecordingRequest request;
    WWWConnectionDestroy(Transfer(request, std::string("file://") + path));
    std::remove(path);
    // No HTTP response: status 200, no header text, no expected length.
    EXPECT_EQ(request.Events(), (Strings{"response 200 0", "data", "done"}));
    EXPECT_TRUE(request.headerTextNull);
    EXPECT_EQ(request.data, "local");
    EXPECT_EQ(request.doneQueue, "org.mirel.www.file");
    EXPECT_EQ(WWWConnectionFileQueue().GetMaxConcurrentOperationCount() * 5,
              WWWConnectionWebQueue().GetMaxConcurrentOperationCount());
}

TEST_F(WWWConnectionTest, PlainHttpIsLoggedWithoutTheUrl)
{
    const Mirel::Host::ReportHandler previous = SetShellReportHandler(&RecordShellLine);
    g_ShellLines.clear();
    RecordingRequest plain;
    WWWConnectionDestroy(WWWConnectionCreate(&plain, "GET", {}, "HTTP://user:secret@127.0.0.1/x"));
    RecordingRequest secure;
    WWWConnectionDestroy(WWWConnectionCreate(&secure, "GET", {}, "https://user:secret@127.0.0.1/x"));
    SetShellReportHandler(previous);
    ASSERT_EQ(g_ShellLines.size(), 1u);
    EXPECT_EQ(g_ShellLines[0], "You are using download over http. Currently mirel adds NSAllowsArbitraryLoads to "
                               "Info.plist to simplify transition, but it will be removed soon. Please consider "
                               "updating to https.\n");
}

TEST_F(WWWConnectionTest, AbortBeforeTheTransferRunsEndsItAtOnce)
{
    for (bool sendFirst : {false, true})
    {
        RecordingRequest request;
        WWWConnection* connection = WWWConnectionCreate(&request, "GET", {}, (http.BaseUrl() + "/large").c_str());
        if (sendFirst)
            WWWConnectionSend(connection, nullptr, 0);
        WWWConnectionAbort(connection);
        EXPECT_TRUE(WWWConnectionIsDone(connection));
        const auto start = std::chrono::steady_clock::now();
        WWWConnectionWait(connection);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        if (!sendFirst)
            WWWConnectionSend(connection, nullptr, 0);
        WWWConnectionWebQueue().WaitUntilAllOperationsAreFinished();
        // Nothing finished normally after the abort.
        for (const std::string& event : request.Events())
            EXPECT_NE(event, "done");
        WWWConnectionDestroy(connection);
    }
}

TEST_F(WWWConnectionTest, DestroyingDuringReportsIsClean)
{
    // From inside its own report.
    {
        RecordingRequest request;
        WWWConnection* connection = WWWConnectionCreate(&request, "GET", {}, (http.BaseUrl() + "/large").c_str());
        std::atomic<bool> destroyed{false};
        request.onData = [&] {
            if (!destroyed.exchange(true))
                WWWConnectionDestroy(connection);
        };
        WWWConnectionSend(connection, nullptr, 0);
        WWWConnectionWebQueue().WaitUntilAllOperationsAreFinished();
        EXPECT_TRUE(destroyed.load());
        EXPECT_EQ(request.Events(), (Strings{"response 200 4194304", "data"}));
    }
    // From another thread while the data flows: once destroy returns, the request may go.
    {
        auto request = std::make_unique<RecordingRequest>();
        WWWConnection* connection = WWWConnectionCreate(request.get(), "GET", {}, (http.BaseUrl() + "/large").c_str());
        std::atomic<bool> flowing{false};
        request->onData = [&] { flowing = true; };
        WWWConnectionSend(connection, nullptr, 0);
        while (!flowing.load() && !WWWConnectionIsDone(connection))
            std::this_thread::yield();
        WWWConnectionDestroy(connection);
        request.reset();
        WWWConnectionWebQueue().WaitUntilAllOperationsAreFinished();
    }
}

TEST(WWWConnectionClasses, TheConfiguredClassesMustBeKnown)
{
    EXPECT_DEATH(
        {
            SetShellReportHandler(nullptr);
            SetWWWDelegateClassName("NotADelegate");
            WWWConnectionCreate(nullptr, "GET", {}, "https://host/");
        },
        "You MUST subclass MirelWWWConnectionDelegate");
    EXPECT_DEATH(
        {
            SetShellReportHandler(nullptr);
            SetWWWRequestProviderClassName("NotAProvider");
            WWWConnectionCreate(nullptr, "GET", {}, "https://host/");
        },
        "You MUST implement MirelWWWRequestProvider protocol");
}

TEST_F(WWWConnectionTest, ASubclassMayAnswerChallengesItself)
{
    struct Answering : MirelWWWConnectionDelegate
    {
        bool HandleAuthenticationChallenge(const Mirel::UrlLoading::AuthenticationChallenge&,
                                           Mirel::UrlLoading::ChallengeAnswer& answer) override
        {
            answer = {Mirel::UrlLoading::ChallengeAnswer::kUseCredential, "user", "pass"};
            return true;
        }
    };
    RegisterWWWDelegateClass("Answering", [] { return std::shared_ptr<MirelWWWConnectionDelegate>(std::make_shared<Answering>()); });
    SetWWWDelegateClassName("Answering");
    RecordingRequest request;
    WWWConnectionDestroy(Transfer(request, https.BaseUrl() + "/secret"));
    SetWWWDelegateClassName("MirelWWWConnectionDelegate");
    EXPECT_EQ(request.Events(), (Strings{"response 200 7", "data", "done"}));
}
