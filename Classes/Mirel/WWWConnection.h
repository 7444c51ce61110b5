#pragma once

// The shell's web connections: one MirelWWWConnectionDelegate per transfer turns the URL loading
// system's callbacks into the report calls of the engine's request object
// (Runtime/PlayerHost/Boundary/WWWConnectionBridge.h, which also declares the bridge functions).
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"

#include "Platform/UrlLoading/OperationQueue.h"
#include "Platform/UrlLoading/UrlConnection.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Builds the request a connection sends.
class MirelWWWRequestProvider
{
public:
    virtual ~MirelWWWRequestProvider() = default;
    virtual Mirel::UrlLoading::UrlRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                    const WWWHeaderDictionary& headers) = 0;
};

// The URL, the method and the complete header set as given; nothing else (time-out, caching and
// cookies stay the loading system's).
class MirelWWWRequestDefaultProvider : public MirelWWWRequestProvider
{
public:
    Mirel::UrlLoading::UrlRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                            const WWWHeaderDictionary& headers) override;
};

// One transfer. Owned by shared references: the engine's (WWWConnection, from create to
// destroy), the queued operation's and the running connection's. The engine's request object is
// reached only through the link below, which WWWConnectionDestroy clears under the lock that
// every report takes, so no report reaches a request that is gone. Reports come on the
// operation-queue thread that runs the connection; the bridge runs on the engine's threads.
class MirelWWWConnectionDelegate : public Mirel::UrlLoading::UrlConnectionDelegate,
                                   public std::enable_shared_from_this<MirelWWWConnectionDelegate>
{
public:
    MirelWWWConnectionDelegate() = default;
    ~MirelWWWConnectionDelegate() override = default;

    static std::shared_ptr<MirelWWWConnectionDelegate> NewDelegateWithCStringURL(const char* url, void* udata);
    static std::shared_ptr<MirelWWWConnectionDelegate> NewDelegateWithURL(const std::string& url, void* udata);
    static std::optional<Mirel::UrlLoading::UrlRequest> NewRequestForHTTPMethod(const std::string& method,
                                                                                const std::string& url,
                                                                                const WWWHeaderDictionary& headers);

    // Takes the user information out of url into user and password; answers the URL without it:
    // scheme "://" host [":" port] path ["?" query] ["#" fragment], each part as written.
    std::string ExtractUserPassFromUrl(const std::string& url);

    // A subclass answers a challenge itself by filling answer and returning true.
    virtual bool HandleAuthenticationChallenge(const Mirel::UrlLoading::AuthenticationChallenge& challenge,
                                               Mirel::UrlLoading::ChallengeAnswer& answer);

    // The bridge's steps.
    void Attach(void* udata, std::optional<Mirel::UrlLoading::UrlRequest> request);
    void Send(const void* body, uint32_t length);
    // Before Send: a redirect ends the connection as its response instead of being followed.
    void SetManualRedirect(bool manual) { m_ManualRedirect.store(manual, std::memory_order_release); }
    bool IsDone();
    void Wait();
    void Abort();
    void Cleanup();
    // Clears the link to the engine's request object; returns once no report is in progress.
    void Unlink();

    const std::string& GetUrl() const { return m_Url; }
    const std::optional<std::string>& GetUser() const { return m_User; }
    const std::optional<std::string>& GetPassword() const { return m_Password; }
    // The request as it will be sent; none once the transfer has finished. For the tests.
    std::optional<Mirel::UrlLoading::UrlRequest> GetRequest();

    // The URL loading system's callbacks.
    std::optional<Mirel::UrlLoading::UrlRequest> WillSendRequest(Mirel::UrlLoading::UrlConnection& connection,
                                                                 Mirel::UrlLoading::UrlRequest proposed,
                                                                 const Mirel::UrlLoading::UrlResponse& redirect) override;
    Mirel::UrlLoading::ChallengeAnswer WillSendRequestForAuthenticationChallenge(
        Mirel::UrlLoading::UrlConnection& connection, const Mirel::UrlLoading::AuthenticationChallenge& challenge) override;
    void DidReceiveResponse(Mirel::UrlLoading::UrlConnection& connection,
                            const Mirel::UrlLoading::UrlResponse& response) override;
    void DidReceiveData(Mirel::UrlLoading::UrlConnection& connection, const uint8_t* bytes, size_t count) override;
    void DidSendBodyData(Mirel::UrlLoading::UrlConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                         int64_t totalBytesExpected) override;
    void DidFail(Mirel::UrlLoading::UrlConnection& connection, const Mirel::UrlLoading::UrlError& error) override;
    void DidFinishLoading(Mirel::UrlLoading::UrlConnection& connection) override;

    // Builds the header text of a response: the status line, then one "name: value" line per
    // field, line breaks taken out of names and values so that each field stays one line.
    static std::string MakeHeaderText(int64_t status, const Mirel::UrlLoading::HeaderFields& fields);

protected:
    // Initialisation with the URL (initWithURL:udata:).
    virtual void InitWithURL(const std::string& url, void* udata);

private:
    void HandleResponse(const Mirel::UrlLoading::UrlResponse& response);
    // Clears the request (the finished mark) and wakes the waiters.
    void Finish();
    // Cancels the running connection, if any.
    void CancelConnection();
    bool ShouldAbort();

    // The link to the engine's request object; the lock is held through each report, recursive
    // so that a report may destroy its own connection.
    std::recursive_mutex m_LinkLock;
    void* m_Udata = nullptr;

    std::mutex m_StateLock;
    std::condition_variable m_Condition;
    std::optional<Mirel::UrlLoading::UrlRequest> m_Request;
    std::shared_ptr<Mirel::UrlLoading::UrlConnection> m_Connection;
    bool m_ShouldAbort = false;
    std::atomic<bool> m_ManualRedirect{false};

    std::string m_Url;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    // The connection's thread alone writes these.
    std::string m_ResponseHeader;
    bool m_HasResponseHeader = false;
    int64_t m_Status = 0;
    uint64_t m_EstimatedLength = 0;
    int32_t m_RetryCount = 0;
    // Set once a redirect left the URL's host and port or https: its credentials stay behind.
    bool m_CredentialsLeftBehind = false;
    std::string m_FollowedUrl;
};

// The two process-wide class settings, read at every use and looked up by name: the delegate class
// (initially "MirelWWWConnectionDelegate") and the request provider class (initially
// "MirelWWWRequestDefaultProvider"). A class is known by registering its factory under its name.
using MirelWWWDelegateFactory = std::shared_ptr<MirelWWWConnectionDelegate> (*)();
using MirelWWWProviderFactory = std::unique_ptr<MirelWWWRequestProvider> (*)();
void RegisterWWWDelegateClass(const std::string& name, MirelWWWDelegateFactory factory);
void RegisterWWWRequestProviderClass(const std::string& name, MirelWWWProviderFactory factory);
void SetWWWDelegateClassName(const std::string& name);
void SetWWWRequestProviderClassName(const std::string& name);

// The web and file operation queues, made once on first use: five times the active processors for
// the web, one per processor for files.
Mirel::UrlLoading::OperationQueue& WWWConnectionWebQueue();
Mirel::UrlLoading::OperationQueue& WWWConnectionFileQueue();

// The shell's side of the engine's connection-function table (Runtime/Network/Web/WWWTransport.h).
struct WWWConnection
{
    std::shared_ptr<MirelWWWConnectionDelegate> delegate;
};
