#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// URL connections: requests, responses, failures and authentication, and the delegate told of them.

namespace Mirel::UrlLoading
{
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// What a connection sends: the URL, the method, the header fields in the order given (names
// compared ignoring case) and the body, if any.
struct UrlRequest
{
    std::string url;
    std::string method = "GET";
    HeaderFields headers;
    std::optional<std::vector<uint8_t>> body;

    // Sets a field, replacing any of the same name.
    void SetHeader(std::string_view name, std::string_view value);
    const std::string* FindHeader(std::string_view name) const;
    void RemoveHeader(std::string_view name);
};

// What a server answered, or, for a file URL, what the file is. The header fields come each once,
// in the order first received; a field that came more than once has its values joined by ", ".
struct UrlResponse
{
    std::string url;
    bool isHttp = false;
    int64_t status = 0;
    // -1 when the response gives none.
    int64_t expectedContentLength = -1;
    HeaderFields headers;

    const std::string* FindHeader(std::string_view name) const;
};

// A failed connection: one of the codes of StatusTexts.h and its description.
struct UrlError
{
    int32_t code = 0;
    std::string description;
};

enum class AuthenticationMethod
{
    kServerTrust,
    kHttpBasic,
    kHttpDigest,
};

struct AuthenticationChallenge
{
    AuthenticationMethod method = AuthenticationMethod::kHttpBasic;
    std::string host;
    std::string realm;
    // The challenges of this connection that were answered before this one and failed.
    int32_t previousFailureCount = 0;
};

struct ChallengeAnswer
{
    enum Kind
    {
        // The system's own handling: for server trust, the verification of the certificate
        // against the trusted authorities; for any other challenge, no credential.
        kPerformDefaultHandling,
        kUseCredential,
        // Ends the connection with kUrlErrorUserCancelledAuthentication.
        kCancel,
    };
    Kind kind = kPerformDefaultHandling;
    std::string user;
    std::string password;
};

class UrlConnection;

// The receiver of one connection's events, all on the thread that runs the connection, in this
// order: any number of redirects (WillSendRequest) and challenges, then a response, its data
// blocks, and either DidFail or DidFinishLoading. DidSendBodyData comes while a body goes out.
// After Cancel no further call begins.
class UrlConnectionDelegate
{
public:
    virtual ~UrlConnectionDelegate() = default;
    // A redirect: answer the request to follow (the proposed one, changed or not), or none to
    // stop there, which delivers the redirect's own response as the connection's response.
    virtual std::optional<UrlRequest> WillSendRequest(UrlConnection& connection, UrlRequest proposed,
                                                      const UrlResponse& redirectResponse);
    virtual ChallengeAnswer WillSendRequestForAuthenticationChallenge(UrlConnection& connection,
                                                                      const AuthenticationChallenge& challenge);
    virtual void DidReceiveResponse(UrlConnection& connection, const UrlResponse& response) = 0;
    virtual void DidReceiveData(UrlConnection& connection, const uint8_t* bytes, size_t count) = 0;
    virtual void DidSendBodyData(UrlConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpected);
    virtual void DidFail(UrlConnection& connection, const UrlError& error) = 0;
    virtual void DidFinishLoading(UrlConnection& connection) = 0;
};

// The header block of one response, line by line as the server sent them: the status line, the
// fields, the empty line that ends the block. A new status line starts a new block (an interim
// "100 Continue", a redirect's). Lines that are neither are counted as malformed and dropped.
class ResponseHeaderParser
{
public:
    // One raw line, with or without its line end. True when the line ended a block.
    bool AddLine(std::string_view line);
    bool HasStatus() const { return m_HasStatus; }
    int64_t GetStatus() const { return m_Status; }
    // The fields of the current block, in UrlResponse's form.
    const HeaderFields& GetHeaders() const { return m_Headers; }
    // The block's Content-Length when it is one decimal number, else -1.
    int64_t GetContentLength() const;
    int GetMalformedLineCount() const { return m_Malformed; }

private:
    void AddField(std::string_view name, std::string_view value);

    HeaderFields m_Headers;
    int64_t m_Status = 0;
    bool m_HasStatus = false;
    int m_Malformed = 0;
};

// One transfer of a request: http and https over libcurl (certificates always verified, against
// the system's authorities or the test file of SetTrustedCertificatesFileForTesting), file URLs
// read here. Redirects are followed one by one through the delegate, at most kMaxRedirects and
// only to http and https. A challenge (server trust before each https request, HTTP Basic or
// Digest on a 401) goes to the delegate. Run carries the whole transfer on the calling thread;
// Cancel may come from any thread, then Run returns without a further delegate call. The
// connection keeps its delegate alive until it is destroyed.
class UrlConnection
{
public:
    static constexpr int kMaxRedirects = 16;

    UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate);
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Once; returns when the transfer has ended (finished, failed or cancelled).
    void Run();
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    const UrlRequest& GetOriginalRequest() const { return m_Request; }

private:
    struct Transfer;
    void RunHttp();
    void RunFile();
    // One raw header line of the running request; false ends the request.
    bool HeaderLine(Transfer& transfer, std::string_view line);
    void Fail(int32_t code, std::string description = {});
    void Finish();

    UrlRequest m_Request;
    std::shared_ptr<UrlConnectionDelegate> m_Delegate;
    std::atomic<bool> m_Cancelled{false};
};

// The file of trusted authorities that https verification uses instead of the system's, for tests
// that run their own server; empty (the default) for the system's store. Verification itself
// cannot be turned off.
void SetTrustedCertificatesFileForTesting(std::string path);

// A failed libcurl transfer's code in the loading system's terms. Exposed for the tests.
int32_t UrlErrorFromCurlCode(int curlCode);
} // namespace Mirel::UrlLoading
