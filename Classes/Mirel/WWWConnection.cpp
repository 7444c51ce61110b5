/*
 * Carries a web or file transfer from its creation to its release for the engine. Creation makes a
 * delegate through a registered factory, takes the user information out of the URL and attaches a
 * request; sending queues an operation that runs a UrlConnection, whose callbacks the delegate
 * turns into WWWTransportReport calls. A present m_Request means the transfer is unfinished, a
 * mark that senders, waiters and aborters share under m_StateLock. The pointer the reports go to
 * is guarded separately by m_LinkLock.
 */
#include "Classes/Mirel/WWWConnection.h"

#include "Classes/ShellReport.h"

#include "Platform/UrlLoading/StatusTexts.h"
#include "Platform/UrlLoading/Url.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <unistd.h>

using namespace Mirel::UrlLoading;

namespace
{
// The lock covers both maps and both names, since registration and lookup may come from different
// threads.
struct ClassSettings
{
    std::mutex lock;
    std::map<std::string, MirelWWWDelegateFactory> delegates;
    std::map<std::string, MirelWWWProviderFactory> providers;
    std::string delegateClass = "MirelWWWConnectionDelegate";
    std::string providerClass = "MirelWWWRequestDefaultProvider";
};

// Each user of the settings comes through here, so the built-in classes are entered before any
// other registration. Registering a factory under a built-in name therefore replaces the built-in
// one instead of being overwritten by it.
ClassSettings& GetClassSettings()
{
    static ClassSettings settings;
    static std::once_flag registered;
    std::call_once(registered, [] {
        ClassSettings& made = settings;
        made.delegates["MirelWWWConnectionDelegate"] = [] { return std::make_shared<MirelWWWConnectionDelegate>(); };
        made.providers["MirelWWWRequestDefaultProvider"] = []() -> std::unique_ptr<MirelWWWRequestProvider> {
            return std::make_unique<MirelWWWRequestDefaultProvider>();
        };
    });
    return settings;
}

[[noreturn]] void FailClassCheck(const char* message)
{
    // A failed check of the class settings: the shell cannot make its connections at all.
    ShellAssertionFailed("class check", __FILE__, __LINE__, "%s", message);
    std::abort();
}

int ActiveProcessorCount()
{
    // sysconf answers -1 when the count is unknown; taking 1 then keeps the queue widths at 5 and
    // 1 rather than negative.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

bool IsWebScheme(const std::string& url)
{
    UrlParts parts;
    return SplitUrl(url, parts) && (SchemeIs(parts.scheme, "http") || SchemeIs(parts.scheme, "https"));
}

bool IsFileUrl(const std::string& url)
{
    UrlParts parts;
    return SplitUrl(url, parts) && SchemeIs(parts.scheme, "file");
}

// Dropping both characters joins the pieces: a value of "a", CR, LF, "b" is appended as "ab".
void AppendWithoutLineBreaks(std::string& text, const std::string& part)
{
    for (const char c : part)
    {
        if (c != '\r' && c != '\n')
            text.push_back(c);
    }
}
} // namespace

void RegisterWWWDelegateClass(const std::string& name, MirelWWWDelegateFactory factory)
{
    ClassSettings& settings = GetClassSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    settings.delegates[name] = factory;
}

void RegisterWWWRequestProviderClass(const std::string& name, MirelWWWProviderFactory factory)
{
    ClassSettings& settings = GetClassSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    settings.providers[name] = factory;
}

// The name is stored without a lookup. One that has no factory shows only when the next delegate
// is made, where the class check ends the process.
void SetWWWDelegateClassName(const std::string& name)
{
    ClassSettings& settings = GetClassSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    settings.delegateClass = name;
}

void SetWWWRequestProviderClassName(const std::string& name)
{
    ClassSettings& settings = GetClassSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    settings.providerClass = name;
}

OperationQueue& WWWConnectionWebQueue()
{
    // Never destroyed: a transfer may still run on it while the process ends.
    static OperationQueue* queue = new OperationQueue("org.mirel.www.web", 5 * ActiveProcessorCount());
    return *queue;
}

OperationQueue& WWWConnectionFileQueue()
{
    // Files have their own queue, so local reads do not wait for a place behind slow web
    // transfers. With 4 processors this queue is 4 wide and the web queue 20. It is left
    // undestroyed for the same reason as the web queue.
    static OperationQueue* queue = new OperationQueue("org.mirel.www.file", ActiveProcessorCount());
    return *queue;
}

UrlRequest MirelWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                     const WWWHeaderDictionary& headers)
{
    UrlRequest request;
    request.url = url;
    request.method = method;
    for (const auto& field : headers)
        request.SetHeader(field.first, field.second);
    return request;
}

std::shared_ptr<MirelWWWConnectionDelegate> MirelWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url,
                                                                                                  void* udata)
{
    return NewDelegateWithURL(url != nullptr ? url : "", udata);
}

std::shared_ptr<MirelWWWConnectionDelegate> MirelWWWConnectionDelegate::NewDelegateWithURL(const std::string& url,
                                                                                           void* udata)
{
    // Only the factory pointer is fetched under the lock; the factory runs after its release. The
    // mutex is not recursive, so a factory that registers a class would otherwise block itself.
    MirelWWWDelegateFactory factory = nullptr;
    {
        ClassSettings& settings = GetClassSettings();
        std::lock_guard<std::mutex> lock(settings.lock);
        const auto found = settings.delegates.find(settings.delegateClass);
        if (found != settings.delegates.end())
            factory = found->second;
    }
    // Only classes registered as delegates have a factory, and every factory makes a subclass.
    std::shared_ptr<MirelWWWConnectionDelegate> delegate = factory != nullptr ? factory() : nullptr;
    if (delegate == nullptr)
        FailClassCheck("You MUST subclass MirelWWWConnectionDelegate");
    // Called on the finished object and not from a constructor, so that a subclass's override of
    // this virtual method runs.
    delegate->InitWithURL(url, udata);
    return delegate;
}

std::optional<UrlRequest> MirelWWWConnectionDelegate::NewRequestForHTTPMethod(const std::string& method,
                                                                              const std::string& url,
                                                                              const WWWHeaderDictionary& headers)
{
    MirelWWWProviderFactory factory = nullptr;
    {
        ClassSettings& settings = GetClassSettings();
        std::lock_guard<std::mutex> lock(settings.lock);
        const auto found = settings.providers.find(settings.providerClass);
        if (found != settings.providers.end())
            factory = found->second;
    }
    // A provider lives for one request only and is destroyed on return, so it cannot carry state
    // from one request to the next.
    std::unique_ptr<MirelWWWRequestProvider> provider = factory != nullptr ? factory() : nullptr;
    if (provider == nullptr)
        FailClassCheck("You MUST implement MirelWWWRequestProvider protocol");
    return provider->AllocRequestForHTTPMethod(method, url, headers);
}

void MirelWWWConnectionDelegate::InitWithURL(const std::string& url, void* udata)
{
    m_RetryCount = 0;
    UrlParts parts;
    const bool split = SplitUrl(url, parts);
    // Only a URL with user information is taken apart and rebuilt; any other, including one that
    // does not split, is kept exactly as given.
    m_Url = split && parts.hasUser ? ExtractUserPassFromUrl(url) : url;
    // The redirect check compares each new URL with the one before it, so the chain starts at the
    // URL first requested.
    m_FollowedUrl = m_Url;
    m_CredentialsLeftBehind = false;
    m_Udata = udata;
    // The message names no URL: user information must never reach a log.
    if (split && SchemeIs(parts.scheme, "http"))
        ShellReport(Mirel::Host::ReportSeverity::Log,
                    "You are using download over http. Currently mirel adds NSAllowsArbitraryLoads to Info.plist to "
                    "simplify transition, but it will be removed soon. Please consider updating to https.\n");
}

// A URL that does not split is returned as it is, and the stored user and password stay unchanged.
// Otherwise both are overwritten, with none for a part that is missing. With user "u", password
// "p", host "h", port "81" and path "/a", the result ends in "h:81/a".
std::string MirelWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& url)
{
    UrlParts parts;
    if (!SplitUrl(url, parts))
        return url;
    m_User = parts.hasUser ? std::optional<std::string>(parts.user) : std::nullopt;
    m_Password = parts.hasPassword ? std::optional<std::string>(parts.password) : std::nullopt;
    std::string rebuilt = parts.scheme + "://" + parts.host;
    if (parts.hasPort)
        rebuilt += ":" + parts.port;
    rebuilt += parts.path;
    if (parts.hasQuery)
        rebuilt += "?" + parts.query;
    if (parts.hasFragment)
        rebuilt += "#" + parts.fragment;
    return rebuilt;
}

// False sends the challenge on to the delegate's own handling, which may use the URL's
// credentials.
bool MirelWWWConnectionDelegate::HandleAuthenticationChallenge(const AuthenticationChallenge&, ChallengeAnswer&)
{
    return false;
}

void MirelWWWConnectionDelegate::Attach(void* udata, std::optional<UrlRequest> request)
{
    {
        // The link lock is released before the state lock is taken. A report that destroys its
        // connection takes the state lock while holding the link lock, so code that nested them
        // the other way round could deadlock with it.
        std::lock_guard<std::recursive_mutex> link(m_LinkLock);
        m_Udata = udata;
    }
    std::lock_guard<std::mutex> lock(m_StateLock);
    // Storing a request marks the transfer as unfinished. Without one, Send does nothing and Wait
    // returns at once.
    m_Request = std::move(request);
}

std::optional<UrlRequest> MirelWWWConnectionDelegate::GetRequest()
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Request;
}

void MirelWWWConnectionDelegate::Send(const void* body, uint32_t length)
{
    std::string url;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        if (!m_Request.has_value())
            return;
        // The body is copied, so the caller may free its buffer once Send returns. A null pointer
        // or a zero length leaves the request's body and Content-Length as the provider set them.
        if (body != nullptr && length != 0)
        {
            const auto* bytes = static_cast<const uint8_t*>(body);
            m_Request->body = std::vector<uint8_t>(bytes, bytes + length);
            char decimal[16];
            std::snprintf(decimal, sizeof(decimal), "%d", static_cast<int>(length));
            m_Request->SetHeader("Content-Length", decimal);
        }
        url = m_Request->url;
    }
    OperationQueue& queue = IsFileUrl(url) ? WWWConnectionFileQueue() : WWWConnectionWebQueue();
    // The operation holds its own reference, so the delegate outlives a WWWConnectionDestroy that
    // comes while the operation is queued or running.
    std::shared_ptr<MirelWWWConnectionDelegate> self = shared_from_this();
    queue.AddOperation([self] {
        std::shared_ptr<UrlConnection> connection;
        {
            std::lock_guard<std::mutex> lock(self->m_StateLock);
            // Aborted or destroyed while queued: there is nothing left to send.
            if (!self->m_Request.has_value())
                return;
            connection = std::make_shared<UrlConnection>(*self->m_Request, self);
            self->m_Connection = connection;
        }
        // Runs with the lock released: callbacks come on this thread and take m_StateLock in
        // ShouldAbort and Finish, which would block for ever on a mutex that is not recursive.
        connection->Run();
    });
}

bool MirelWWWConnectionDelegate::IsDone()
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return !m_Request.has_value();
}

void MirelWWWConnectionDelegate::Wait()
{
    std::unique_lock<std::mutex> lock(m_StateLock);
    // The condition is tested before sleeping and after each wake-up, so a transfer that has
    // already finished does not block. It must not be called from inside a report: the request is
    // cleared by Finish on that same thread, after the report has returned.
    m_Condition.wait(lock, [this] { return !m_Request.has_value(); });
}

void MirelWWWConnectionDelegate::Abort()
{
    std::shared_ptr<UrlConnection> connection;
    {
        // One step under the lock: a queued operation either finds the transfer finished and
        // starts nothing, or has already stored the connection that is cancelled below.
        std::lock_guard<std::mutex> lock(m_StateLock);
        // Stays set for the delegate's life. A response or data callback that still arrives sees
        // it and stops the connection instead of reporting.
        m_ShouldAbort = true;
        connection = m_Connection;
        m_Request.reset();
        m_Condition.notify_all();
    }
    // Called on a copy of the pointer with the lock released, so that callbacks needing
    // m_StateLock are not held up by the cancelling thread.
    if (connection)
        connection->Cancel();
}

void MirelWWWConnectionDelegate::Cleanup()
{
    CancelConnection();
    std::lock_guard<std::mutex> lock(m_StateLock);
    // The connection refers to this delegate and the delegate to the connection; dropping this
    // side breaks the circle, which would otherwise keep both alive. A failed transfer relies on
    // this, as DidFail leaves m_Connection set.
    m_Connection.reset();
    if (m_Request.has_value())
    {
        // Clearing the request wakes threads in Wait and makes an operation that is still queued
        // return without starting a connection.
        m_Request.reset();
        m_Condition.notify_all();
    }
}

void MirelWWWConnectionDelegate::Unlink()
{
    std::lock_guard<std::recursive_mutex> link(m_LinkLock);
    m_Udata = nullptr;
}

void MirelWWWConnectionDelegate::CancelConnection()
{
    std::shared_ptr<UrlConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        connection = m_Connection;
    }
    if (connection)
        connection->Cancel();
}

bool MirelWWWConnectionDelegate::ShouldAbort()
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_ShouldAbort;
}

void MirelWWWConnectionDelegate::Finish()
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Request.reset();
    m_Condition.notify_all();
}

std::optional<UrlRequest> MirelWWWConnectionDelegate::WillSendRequest(UrlConnection&, UrlRequest proposed,
                                                                      const UrlResponse&)
{
    // Followed to http and https only: a server must not turn a web request into a file read. A
    // manual redirect is the response itself.
    if (m_ManualRedirect.load(std::memory_order_acquire) || !IsWebScheme(proposed.url))
        return std::nullopt;
    UrlParts from;
    UrlParts to;
    // The mark is set here and not cleared by a later hop: a chain that goes from one server to
    // another and back does not regain the credentials. A URL that does not split counts as having
    // left.
    if (!SplitUrl(m_FollowedUrl, from) || !SplitUrl(proposed.url, to) || !CredentialsMayFollow(from, to))
        m_CredentialsLeftBehind = true;
    m_FollowedUrl = proposed.url;
    return proposed;
}

ChallengeAnswer MirelWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(
    UrlConnection&, const AuthenticationChallenge& challenge)
{
    // Judging the server's certificate is left to the loading system. This returns before the
    // count below, so a trust challenge does not use up the single attempt with the credentials.
    if (challenge.method == AuthenticationMethod::kServerTrust)
        return {ChallengeAnswer::kPerformDefaultHandling, {}, {}};
    ChallengeAnswer answer;
    if (HandleAuthenticationChallenge(challenge, answer))
        return answer;
    // Counts only challenges that no subclass answered. The first makes it 1 and may be answered
    // with the credentials; a second means they were refused, makes it 2 and cancels, which
    // prevents an endless exchange with the server.
    ++m_RetryCount;
    UrlParts parts;
    // The URL's credentials go out only over https: over plain http they would cross the network
    // readable by anyone on the way.
    // Nor after a redirect to another server, or from https to http, on the way.
    const bool secure = SplitUrl(m_FollowedUrl, parts) && SchemeIs(parts.scheme, "https");
    if (m_RetryCount <= 1 && secure && !m_CredentialsLeftBehind && m_User.has_value() && !m_User->empty() && m_Password.has_value() &&
        !m_Password->empty())
        return {ChallengeAnswer::kUseCredential, *m_User, *m_Password};
    return {ChallengeAnswer::kCancel, {}, {}};
}

// Status 404 with a field "A" of value "b" gives a first line of "Status: HTTP/1.1 404 " plus the
// status text, then "A: b", each ended by a line feed. The protocol version is fixed text,
// whatever the server used.
std::string MirelWWWConnectionDelegate::MakeHeaderText(int64_t status, const HeaderFields& fields)
{
    std::string text;
    text.reserve(1024);
    char line[64];
    std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d ", static_cast<int>(status));
    text += line;
    text += LocalizedStringForStatusCode(status);
    text += '\n';
    for (const auto& field : fields)
    {
        AppendWithoutLineBreaks(text, field.first);
        text += ": ";
        AppendWithoutLineBreaks(text, field.second);
        text += '\n';
    }
    return text;
}

void MirelWWWConnectionDelegate::DidReceiveResponse(UrlConnection& connection, const UrlResponse& response)
{
    // An abort that finds the transfer under way is also noticed here. Finish comes first, so
    // waiters are released without depending on what the cancel leads to.
    if (ShouldAbort())
    {
        Finish();
        connection.Cancel();
        return;
    }
    HandleResponse(response);
}

void MirelWWWConnectionDelegate::HandleResponse(const UrlResponse& response)
{
    std::lock_guard<std::recursive_mutex> link(m_LinkLock);
    // A response that is not http, such as a file's, is reported as status 200 with no header text
    // and an estimated length of 0.
    m_Status = 200;
    if (response.isHttp)
    {
        m_Status = response.status;
        m_ResponseHeader = MakeHeaderText(m_Status, response.headers);
        m_HasResponseHeader = true;
        // An unknown length and a redirect's body both count as 0: status 200 with 512 expected
        // bytes gives 512, status 200 with -1 gives 0, and status 302 with 512 gives 0.
        m_EstimatedLength = response.expectedContentLength < 1 || (m_Status >= 300 && m_Status <= 399)
                                ? 0
                                : static_cast<uint64_t>(response.expectedContentLength);
        // A status from 400 up is reported as an error first and then, like any other, as a
        // response. The link is tested again in between because the error report may destroy the
        // connection, which clears m_Udata on this thread.
        if (m_Status >= 400 && m_Udata != nullptr)
            WWWTransportReportError(m_Udata, static_cast<int32_t>(m_Status), LocalizedStringForStatusCode(m_Status));
    }
    if (m_Udata != nullptr)
        WWWTransportReportResponse(m_Udata, m_Status, m_EstimatedLength,
                                   m_HasResponseHeader ? m_ResponseHeader.c_str() : nullptr);
}

void MirelWWWConnectionDelegate::DidReceiveData(UrlConnection& connection, const uint8_t* bytes, size_t count)
{
    if (ShouldAbort())
    {
        Finish();
        connection.Cancel();
        return;
    }
    std::lock_guard<std::recursive_mutex> link(m_LinkLock);
    // The report's count is 32 bits; larger blocks go in parts.
    while (count > 0 && m_Udata != nullptr)
    {
        // A block of 3,000,000,000 bytes goes out as 2,147,483,647 and then 852,516,353. The loop
        // tests the link before each part, since the report of one part may destroy the
        // connection.
        const uint32_t part = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(count);
        WWWTransportReportData(m_Udata, bytes, part, static_cast<uint32_t>(m_EstimatedLength));
        bytes += part;
        count -= part;
    }
}

void MirelWWWConnectionDelegate::DidSendBodyData(UrlConnection&, int64_t, int64_t totalBytesWritten, int64_t)
{
    std::lock_guard<std::recursive_mutex> link(m_LinkLock);
    if (m_Udata != nullptr)
        WWWTransportReportUploadProgress(m_Udata, static_cast<uint32_t>(totalBytesWritten));
}

void MirelWWWConnectionDelegate::DidFail(UrlConnection&, const UrlError& error)
{
    {
        std::lock_guard<std::recursive_mutex> link(m_LinkLock);
        if (m_Udata != nullptr)
        {
            WWWTransportReportError(m_Udata, error.code, error.description.c_str());
            // Tested again because the error report may have destroyed the connection and with it
            // the link.
            if (m_Udata != nullptr)
                WWWTransportReportDone(m_Udata);
        }
    }
    // Finish follows the reports, so a thread returning from Wait finds the error and done reports
    // already made. It runs outside the link lock.
    Finish();
}

void MirelWWWConnectionDelegate::DidFinishLoading(UrlConnection&)
{
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        // The transfer is over, so an Abort or Cleanup from here on finds no connection to cancel.
        // The connection object itself stays alive through the queued operation's own reference
        // until Run returns.
        m_Connection.reset();
    }
    {
        std::lock_guard<std::recursive_mutex> link(m_LinkLock);
        if (m_Udata != nullptr)
            WWWTransportReportDone(m_Udata);
    }
    Finish();
}

WWWConnection* WWWConnectionCreate(void* request, const char* method, const WWWHeaderDictionary& headers,
                                   const char* url)
{
    std::shared_ptr<MirelWWWConnectionDelegate> delegate =
        MirelWWWConnectionDelegate::NewDelegateWithCStringURL(url, request);
    // The request is built from the delegate's URL and not from the url argument, so user
    // information never enters it; the credentials serve only to answer a challenge. A null method
    // becomes an empty one.
    delegate->Attach(request, MirelWWWConnectionDelegate::NewRequestForHTTPMethod(method != nullptr ? method : "",
                                                                                  delegate->GetUrl(), headers));
    // The caller owns the handle and gives it back through WWWConnectionDestroy.
    return new WWWConnection{std::move(delegate)};
}

void WWWConnectionSend(WWWConnection* connection, const void* body, uint32_t length)
{
    connection->delegate->Send(body, length);
}

void WWWConnectionSendWithManualRedirect(WWWConnection* connection, const void* body, uint32_t length)
{
    // Set before Send, because the operation may start on another thread at once and meet a
    // redirect before Send returns. The call then blocks until the transfer has finished.
    connection->delegate->SetManualRedirect(true);
    connection->delegate->Send(body, length);
    connection->delegate->Wait();
}

bool WWWConnectionIsDone(WWWConnection* connection)
{
    return connection->delegate->IsDone();
}

void WWWConnectionWait(WWWConnection* connection)
{
    connection->delegate->Wait();
}

// Ends the transfer but keeps the handle, which still has to be destroyed.
void WWWConnectionAbort(WWWConnection* connection)
{
    if (connection != nullptr)
        connection->delegate->Abort();
}

void WWWConnectionDestroy(WWWConnection* connection)
{
    if (connection == nullptr)
        return;
    // The link is cut first, so that nothing the cancel sets off can report to the engine's
    // request object. The delete then drops only the handle's reference; a queued or running
    // operation may keep the delegate a little longer.
    connection->delegate->Unlink();
    connection->delegate->Cleanup();
    delete connection;
}
