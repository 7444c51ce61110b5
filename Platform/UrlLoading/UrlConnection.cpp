/*
 * Loads one URL, from a file or over HTTP through a libcurl opened at run time, and reports the
 * outcome to a delegate. Run picks the path by scheme. RunHttp makes one libcurl request per round
 * of a loop, and a redirect or an answered challenge starts another round. During a request
 * libcurl calls back into HeaderLine, which feeds the header parser and records in the Transfer's
 * phase what the response turned out to be; once the request ends, RunHttp reads that phase before
 * libcurl's own result. Cancellation is a flag looked at between steps, and no finish or failure
 * is reported once it is seen.
 */
#include "Platform/UrlLoading/UrlConnection.h"

#include "Platform/UrlLoading/StatusTexts.h"
#include "Platform/UrlLoading/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirel::UrlLoading
{
namespace
{
// The most that one DidReceiveData call carries for a file; a file of 150000 bytes normally
// arrives as 65536, 65536 and 18928.
constexpr size_t kFileBlockSize = 64 * 1024;
// Seconds without a byte before a transfer times out, and for the connection to be made.
constexpr long kIdleTimeoutSeconds = 60;
// What is read of a body nobody takes (the one libcurl reads of the 401 before an answered digest
// challenge): far above any server's page of explanation, and ended by the request's own time-out
// in any case, so that no server holds the request with an endless or trickling one.
constexpr curl_off_t kMostDroppedBodyBytes = 64 * 1024;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// SchemeIs does a plain ASCII comparison without case, which is also what header names and methods
// need here.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return SchemeIs(a, b);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A token of RFC 9110 (method and field names): visible characters other than the separators.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// The length 3 is given outright because the view would otherwise end at the NUL, which would then
// not be searched for.
bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::mutex g_SettingsLock;
std::string g_TrustedCertificatesFile;

// Returns a copy made under the lock, so that the caller can go on using it while the setter
// replaces the path.
std::string TrustedCertificatesFile()
{
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    return g_TrustedCertificatesFile;
}

// The transfer library is opened on the first web request, not at start-up: it and the dozens of
// libraries it needs would otherwise be loaded and relocated by every run of the player.
struct CurlLibrary
{
    // LoadSymbol casts each address to the type of the field it fills, so these signatures must
    // match libcurl's own exactly; a wrong one compiles and fails only when called.
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    // Variadic as in libcurl: nothing converts the arguments, so number options must be passed as
    // long or curl_off_t, whichever the option takes. Hence the 1L spellings and the long time-out
    // constant.
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* handle) = nullptr;
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
    void (*easyCleanup)(CURL* handle) = nullptr;
    curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
    void (*slistFreeAll)(curl_slist* list) = nullptr;
    CURLU* (*urlNew)() = nullptr;
    CURLUcode (*urlSet)(CURLU* url, CURLUPart part, const char* content, unsigned int flags) = nullptr;
    CURLUcode (*urlGet)(const CURLU* url, CURLUPart part, char** content, unsigned int flags) = nullptr;
    void (*urlCleanup)(CURLU* url) = nullptr;
    void (*free)(void* pointer) = nullptr;
    bool loaded = false;
};

CurlLibrary g_Curl;

template <class Function>
bool LoadSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Opens the library once (kept open for the process's life); false when it or one of its
// functions is missing.
bool EnsureCurlInitialized()
{
    // The outcome stands for the life of the process: after a failed first attempt, later calls
    // return false without trying again. Since call_once also orders the writes to g_Curl before
    // every return from here, its users need no lock, provided they run after this function has
    // returned true.
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        CurlLibrary& curl = g_Curl;
        // The chain stops at the first missing function, and globalInit is called only when it is
        // complete, so no null pointer is called.
        const bool complete = LoadSymbol(library, "curl_global_init", curl.globalInit) &&
                              LoadSymbol(library, "curl_easy_init", curl.easyInit) &&
                              LoadSymbol(library, "curl_easy_setopt", curl.easySetopt) &&
                              LoadSymbol(library, "curl_easy_perform", curl.easyPerform) &&
                              LoadSymbol(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                              LoadSymbol(library, "curl_easy_cleanup", curl.easyCleanup) &&
                              LoadSymbol(library, "curl_slist_append", curl.slistAppend) &&
                              LoadSymbol(library, "curl_slist_free_all", curl.slistFreeAll) &&
                              LoadSymbol(library, "curl_url", curl.urlNew) &&
                              LoadSymbol(library, "curl_url_set", curl.urlSet) &&
                              LoadSymbol(library, "curl_url_get", curl.urlGet) &&
                              LoadSymbol(library, "curl_url_cleanup", curl.urlCleanup) &&
                              LoadSymbol(library, "curl_free", curl.free);
        curl.loaded = complete && curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return g_Curl.loaded;
}

// Gives -1 for anything but a hex digit; the letter is lowered first, so that "F" and "f" both
// give 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Turns "%2F" into 2 * 16 + 15 = 47, a "/". An escape cut short, such as "%4" at the end, or one
// with other characters fails the whole text. On false, out may hold the part decoded so far.
bool DecodePercentEscapes(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '%')
        {
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Catches "%00" as well as a raw NUL: open() would stop reading the path there and could
        // open another file than the one named.
        if (c == '\0')
            return false;
        out.push_back(c);
    }
    return true;
}
} // namespace

void SetTrustedCertificatesFileForTesting(std::string path)
{
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    g_TrustedCertificatesFile = std::move(path);
}

// Covers only what libcurl itself reports. RunHttp has by then dealt with the requests its own
// callbacks ended, whose codes would say little about the cause. Codes not listed,
// CURLE_WRITE_ERROR among them, come out as unknown.
int32_t UrlErrorFromCurlCode(int curlCode)
{
    switch (static_cast<CURLcode>(curlCode))
    {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kUrlErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return kUrlErrorBadURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kUrlErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return kUrlErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return kUrlErrorTimedOut;
        case CURLE_TOO_MANY_REDIRECTS:
            return kUrlErrorHTTPTooManyRedirects;
        case CURLE_PEER_FAILED_VERIFICATION:
            return kUrlErrorServerCertificateUntrusted;
        // Failures of the TLS set-up itself, kept apart from a certificate that was checked and
        // not accepted.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return kUrlErrorSecureConnectionFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return kUrlErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
            return kUrlErrorBadServerResponse;
        case CURLE_ABORTED_BY_CALLBACK:
            return kUrlErrorCancelled;
        default:
            return kUrlErrorUnknown;
    }
}

// Replaces the value of the first field with this name in any case, keeping its place and the
// spelling of its name; a name not yet there goes to the end.
void UrlRequest::SetHeader(std::string_view name, std::string_view value)
{
    for (auto& field : headers)
    {
        if (EqualsIgnoringCase(field.first, name))
        {
            field.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

// The pointer goes into headers and is good only until that list is next changed. Null means that
// the field is absent, which differs from a field with an empty value.
const std::string* UrlRequest::FindHeader(std::string_view name) const
{
    for (const auto& field : headers)
    {
        if (EqualsIgnoringCase(field.first, name))
            return &field.second;
    }
    return nullptr;
}

// Takes out every field of that name, not just the first.
void UrlRequest::RemoveHeader(std::string_view name)
{
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [name](const auto& field) { return EqualsIgnoringCase(field.first, name); }),
                  headers.end());
}

const std::string* UrlResponse::FindHeader(std::string_view name) const
{
    for (const auto& field : headers)
    {
        if (EqualsIgnoringCase(field.first, name))
            return &field.second;
    }
    return nullptr;
}

// Follows each redirect as proposed. An override can return a changed request, which RunHttp
// checks afresh, or nothing, which makes the redirect itself the final response.
std::optional<UrlRequest> UrlConnectionDelegate::WillSendRequest(UrlConnection&, UrlRequest proposed,
                                                                 const UrlResponse&)
{
    return proposed;
}

ChallengeAnswer UrlConnectionDelegate::WillSendRequestForAuthenticationChallenge(UrlConnection&,
                                                                                 const AuthenticationChallenge&)
{
    return {};
}

void UrlConnectionDelegate::DidSendBodyData(UrlConnection&, int64_t, int64_t, int64_t) {}

// Takes one raw header line and returns true only for the empty line that ends a block with a
// valid status line. A new status line starts over, so after "100 Continue" and its empty line the
// final response does not inherit the interim one's fields. Lines that make no sense are counted
// and skipped, and do not end the response.
bool ResponseHeaderParser::AddLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        return m_HasStatus;
    if (StartsWithIgnoringCase(line, "HTTP/"))
    {
        // "HTTP/1.1 200 OK", "HTTP/2 200": the status is the three digits after the first space.
        m_Headers.clear();
        m_HasStatus = false;
        const size_t space = line.find(' ');
        const std::string_view code = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1, 3);
        // In "HTTP/1.1 200 OK" the space is at 8, the code at 9 to 11 and the next space at 12.
        // The last test turns down "HTTP/1.1 2000", whose first three digits alone would pass for
        // 200.
        if (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            (line.size() == space + 4 || line[space + 4] == ' '))
        {
            m_Status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            m_HasStatus = true;
        }
        else
        {
            ++m_Malformed;
        }
        return false;
    }
    if (!m_HasStatus)
    {
        ++m_Malformed;
        return false;
    }
    // Has to come before the search for a colon, because a continuation may contain one and would
    // then be taken for a field.
    if (line.front() == ' ' || line.front() == '\t')
    {
        // A folded continuation of the field before (obsolete, still sent by some servers).
        if (m_Headers.empty())
        {
            ++m_Malformed;
            return false;
        }
        std::string& value = m_Headers.back().second;
        const std::string_view more = TrimSpaces(line);
        if (!more.empty())
        {
            if (!value.empty())
                value += ' ';
            value += more;
        }
        return false;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
    {
        ++m_Malformed;
        return false;
    }
    AddField(line.substr(0, colon), TrimSpaces(line.substr(colon + 1)));
    return false;
}

// Joins repeated fields into one list value: "Vary: Accept" and "Vary: Origin" become "Accept,
// Origin" under the first one's name. Names in the list are therefore unique without regard to
// case.
void ResponseHeaderParser::AddField(std::string_view name, std::string_view value)
{
    for (auto& field : m_Headers)
    {
        if (EqualsIgnoringCase(field.first, name))
        {
            field.second += ", ";
            field.second += value;
            return;
        }
    }
    m_Headers.emplace_back(name, value);
}

// Gives -1 when the length is unknown. Two fields of 5 were joined to "5, 5" and count as unknown.
// Eighteen digits fit an int64_t with room to spare, so stoll cannot overflow.
int64_t ResponseHeaderParser::GetContentLength() const
{
    for (const auto& field : m_Headers)
    {
        if (!EqualsIgnoringCase(field.first, "Content-Length"))
            continue;
        const std::string& text = field.second;
        // Repeated fields were joined with ", "; a list, or anything but 1-18 digits, is no length.
        if (text.empty() || text.size() > 18 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return -1;
        return std::stoll(text);
    }
    return -1;
}

// One libcurl request of the connection: a redirect or an answered challenge makes another.
struct UrlConnection::Transfer
{
    enum class Phase
    {
        kHeaders,
        // The response was given to the delegate: data blocks follow.
        kBody,
        kRedirect,
        kRetryWithCredential,
        kAuthenticationCancelled,
    };

    // Set by RunHttp before the first request: libcurl's callbacks receive only the Transfer and
    // reach the connection through this.
    UrlConnection* connection = nullptr;
    // The request of the current round, replaced after a followed redirect. libcurl reads the body
    // straight from it, so it must not change while a request runs.
    UrlRequest request;
    ResponseHeaderParser parser;
    UrlResponse response;
    // What the headers made of the current request. HeaderLine moves it away from kHeaders, and
    // RunHttp sets it back before each round.
    Phase phase = Phase::kHeaders;
    // Meaningful only while hasCredential is set. Both outlast a retry at the same URL and are
    // given up at a redirect.
    ChallengeAnswer credential;
    bool hasCredential = false;
    // Digest asks first: the 401 that comes before the answered request is libcurl's own.
    bool skipProbeChallenge = false;
    // Whether the expected first 401 of a digest exchange has gone by; a second one means that the
    // server refused the credential.
    bool probeSeen = false;
    // Answers that the server has turned down since the last redirect, passed on to the delegate
    // so that it can stop offering the same one.
    int32_t failedChallenges = 0;
    // Body bytes already reported for the current request, kept to work out the step for the next
    // DidSendBodyData.
    int64_t bytesSent = 0;
    int64_t bodySize = 0;
    // While a dropped body is read: since when, and the download count at its first report.
    bool droppingBody = false;
    std::chrono::steady_clock::time_point droppedSince;
    // -1 until the first progress report after dropping began.
    curl_off_t droppedFrom = -1;
    // Why the dropped body was cut, 0 while it was not.
    int32_t droppedBodyError = 0;
};

// The delegate must not be null: it is called without a check. The connection shares its
// ownership, so it stays alive at least as long as the connection.
UrlConnection::UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : m_Request(std::move(request))
    , m_Delegate(std::move(delegate))
{
}

UrlConnection::~UrlConnection() = default;

// Only raises the flag and does not wait. A running load notices at its next check, in a libcurl
// callback or between file blocks, so a delegate call already under way still completes.
void UrlConnection::Cancel()
{
    m_Cancelled.store(true, std::memory_order_release);
}

// An empty description is replaced by the standard text for the code. After a cancellation nothing
// is reported, so callers can fail without checking first.
void UrlConnection::Fail(int32_t code, std::string description)
{
    if (IsCancelled())
        return;
    UrlError error;
    error.code = code;
    error.description = description.empty() ? LocalizedDescriptionForError(code) : std::move(description);
    m_Delegate->DidFail(*this, error);
}

void UrlConnection::Finish()
{
    if (!IsCancelled())
        m_Delegate->DidFinishLoading(*this);
}

// Runs the whole load on the calling thread and returns when it is over; the delegate is called
// from within it.
void UrlConnection::Run()
{
    UrlParts parts;
    if (!SplitUrl(m_Request.url, parts))
        return Fail(kUrlErrorBadURL);
    if (SchemeIs(parts.scheme, "file"))
        return RunFile();
    if (!SchemeIs(parts.scheme, "http") && !SchemeIs(parts.scheme, "https"))
        return Fail(kUrlErrorUnsupportedURL);
    RunHttp();
}

void UrlConnection::RunFile()
{
    // The result needs no check, as Run has already split this same URL.
    UrlParts parts;
    SplitUrl(m_Request.url, parts);
    std::string path;
    if ((!parts.host.empty() && !EqualsIgnoringCase(parts.host, "localhost")) || parts.hasUser || parts.hasPort)
        return Fail(kUrlErrorUnsupportedURL);
    // The path is checked once decoded, because "/%2Fa" turns into "//a" only then. The query and
    // the fragment play no part in the file's name.
    if (parts.path.empty() || !DecodePercentEscapes(parts.path, path) || path.compare(0, 2, "//") == 0)
        return Fail(kUrlErrorBadURL);
    // Not blocking on open: a FIFO or a device must not hold the transfer before it is refused.
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        // Every other reason for which open() fails, not just a missing file, is reported as one
        // that does not exist.
        if (errno == EACCES || errno == EPERM)
            return Fail(kUrlErrorNoPermissionsToReadFile);
        return Fail(kUrlErrorFileDoesNotExist);
    }
    struct stat facts = {};
    // Judged on the open descriptor and not on the path, so that the file examined is the one read
    // even if the name is meanwhile given to another. When fstat fails, facts is still zeroed and
    // the case is reported as missing permission.
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode))
    {
        const bool directory = S_ISDIR(facts.st_mode);
        ::close(descriptor);
        return Fail(directory ? kUrlErrorFileIsDirectory : kUrlErrorNoPermissionsToReadFile);
    }
    UrlResponse response;
    response.url = m_Request.url;
    response.isHttp = false;
    response.status = 200;
    // The size when the file was opened. The loop below reads up to the end of the file, not up to
    // this count, so a file that grows or shrinks meanwhile delivers another amount.
    response.expectedContentLength = facts.st_size;
    if (!IsCancelled())
        m_Delegate->DidReceiveResponse(*this, response);
    std::vector<uint8_t> block(kFileBlockSize);
    for (;;)
    {
        // Each way out of the loop closes the descriptor before anything is reported, as nothing
        // else owns it.
        if (IsCancelled())
        {
            ::close(descriptor);
            return;
        }
        const ssize_t got = ::read(descriptor, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close(descriptor);
            return Fail(kUrlErrorNoPermissionsToReadFile);
        }
        if (got == 0)
            break;
        m_Delegate->DidReceiveData(*this, block.data(), static_cast<size_t>(got));
    }
    ::close(descriptor);
    Finish();
}

namespace
{
// The URL a Location field names, taken against the request's URL as libcurl takes it for a
// redirect it does not follow; false when it names none.
bool ResolveLocation(const std::string& base, const std::string& location, std::string& target)
{
    CURLU* url = g_Curl.urlNew();
    if (url == nullptr)
        return false;
    char* text = nullptr;
    const bool resolved = g_Curl.urlSet(url, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                          g_Curl.urlSet(url, CURLUPART_URL, location.c_str(),
                                        CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                          g_Curl.urlGet(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (resolved)
        target = text;
    // The text belongs to libcurl and goes back through its own free, after the copy into target.
    // It is null when resolving failed, which curl_free accepts.
    g_Curl.free(text);
    g_Curl.urlCleanup(url);
    return resolved;
}

// Owns one request's handle and header list, and releases both whichever way a round of RunHttp
// ends. It calls through g_Curl, so EnsureCurlInitialized must have succeeded before. It must not
// be copied, or both would be released twice.
struct CurlHandle
{
    CURL* handle = g_Curl.easyInit();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        g_Curl.slistFreeAll(headers);
        if (handle != nullptr)
            g_Curl.easyCleanup(handle);
    }
};
} // namespace

// Called for each header line while libcurl runs. True lets the request go on; false makes the
// callback report 0 bytes taken, which ends it. A false is no error in itself: RunHttp finds the
// reason in the phase or the cancel flag.
bool UrlConnection::HeaderLine(Transfer& transfer, std::string_view line)
{
    if (IsCancelled())
        return false;
    // Trailers after the body are not a response of their own.
    if (transfer.phase != Transfer::Phase::kHeaders)
        return true;
    // A header line: any body dropped before it has ended.
    transfer.droppingBody = false;
    if (!transfer.parser.AddLine(line))
        return true;
    const int64_t status = transfer.parser.GetStatus();
    // Interim responses such as 100 are passed over: the phase stays kHeaders and the next status
    // line clears the parser.
    if (status < 200)
        return true;
    UrlResponse& response = transfer.response;
    response = UrlResponse{};
    response.url = transfer.request.url;
    response.isHttp = true;
    response.status = status;
    response.expectedContentLength = transfer.parser.GetContentLength();
    response.headers = transfer.parser.GetHeaders();
    // Without a Location there is nowhere to go, so such a 3xx is delivered like any other
    // response, as is a 304, which answers a conditional request.
    if (status >= 300 && status < 400 && status != 304 && response.FindHeader("Location") != nullptr)
    {
        transfer.phase = Transfer::Phase::kRedirect;
        return true;
    }
    const std::string* authenticate = status == 401 ? response.FindHeader("WWW-Authenticate") : nullptr;
    if (authenticate != nullptr)
    {
        // Looks at the start of the joined field only: for a server that lists Basic first and
        // Digest second, the challenge is put as Basic.
        const bool digest = StartsWithIgnoringCase(TrimSpaces(*authenticate), "Digest");
        // With digest alone allowed, libcurl first asks without an answer to obtain the server's
        // nonce. That 401 is expected and must not reach the delegate, who would see a good
        // password counted as a failure. The phase stays kHeaders, so that the answered response
        // is then read as the real one.
        if (transfer.hasCredential && transfer.skipProbeChallenge && !transfer.probeSeen)
        {
            transfer.probeSeen = true;
            transfer.parser = ResponseHeaderParser{};
            // libcurl reads this 401's body before it sends the answered request.
            transfer.droppingBody = true;
            transfer.droppedSince = std::chrono::steady_clock::now();
            transfer.droppedFrom = -1;
            return true;
        }
        AuthenticationChallenge challenge;
        challenge.method = digest ? AuthenticationMethod::kHttpDigest : AuthenticationMethod::kHttpBasic;
        UrlParts parts;
        SplitUrl(transfer.request.url, parts);
        challenge.host = parts.host;
        const size_t realm = authenticate->find("realm=\"");
        if (realm != std::string::npos)
        {
            // realm=" is 7 characters long, so start is the first one of the name. Without a
            // closing quote, the rest of the field is taken.
            const size_t start = realm + 7;
            const size_t end = authenticate->find('"', start);
            challenge.realm = authenticate->substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // The first 401 comes before any credential and reports 0 failures; if the answer to it is
        // refused, the next challenge reports 1.
        if (transfer.hasCredential)
            ++transfer.failedChallenges;
        challenge.previousFailureCount = transfer.failedChallenges;
        ChallengeAnswer answer = m_Delegate->WillSendRequestForAuthenticationChallenge(*this, challenge);
        if (IsCancelled())
            return false;
        if (answer.kind == ChallengeAnswer::kUseCredential)
        {
            transfer.credential = std::move(answer);
            transfer.hasCredential = true;
            // Remembered for the next round, where it selects digest or basic and tells whether an
            // unanswered 401 is to be expected first.
            transfer.skipProbeChallenge = digest;
            transfer.probeSeen = false;
            transfer.phase = Transfer::Phase::kRetryWithCredential;
            // Ends this request at once: its body is not wanted.
            return false;
        }
        if (answer.kind == ChallengeAnswer::kCancel)
        {
            transfer.phase = Transfer::Phase::kAuthenticationCancelled;
            return false;
        }
    }
    // Reached also by a 401 for which the delegate neither gave a credential nor cancelled: it is
    // then delivered with its body like any other response.
    m_Delegate->DidReceiveResponse(*this, response);
    transfer.phase = Transfer::Phase::kBody;
    return !IsCancelled();
}

void UrlConnection::RunHttp()
{
    if (!EnsureCurlInitialized())
        return Fail(kUrlErrorUnknown, "The network transfer library (libcurl.so.4) could not be loaded.");
    Transfer transfer;
    transfer.connection = this;
    transfer.request = m_Request;
    // Counted over the whole load, outside the loop, so that authentication rounds in between do
    // not reset it.
    int redirects = 0;
    for (;;)
    {
        if (IsCancelled())
            return;
        // Every round checks the request anew, since a redirect's target comes from the server and
        // the delegate may have altered any part of it. This also keeps a redirect to a file URL
        // from reaching RunFile.
        UrlRequest& request = transfer.request;
        // Nothing from the engine or a server reaches the request text unchecked: a line break in
        // the method or a field would start a request or a field of its own.
        if (!IsToken(request.method))
            return Fail(kUrlErrorBadURL, "The request's method is not a valid HTTP method.");
        for (const auto& field : request.headers)
        {
            if (!IsToken(field.first) || HasLineBreakOrNul(field.second))
                return Fail(kUrlErrorBadURL, "A request header field holds a line break or an invalid name.");
        }
        UrlParts parts;
        if (!SplitUrl(request.url, parts))
            return Fail(kUrlErrorBadURL);
        if (!SchemeIs(parts.scheme, "http") && !SchemeIs(parts.scheme, "https"))
            return Fail(kUrlErrorUnsupportedURL);
        if (parts.host.empty())
            return Fail(kUrlErrorBadURL);
        const bool secure = SchemeIs(parts.scheme, "https");
        if (secure)
        {
            // Asked before each https request, thus again after a redirect or an answered
            // challenge, and before any connection is made.
            AuthenticationChallenge trust;
            trust.method = AuthenticationMethod::kServerTrust;
            trust.host = parts.host;
            const ChallengeAnswer answer = m_Delegate->WillSendRequestForAuthenticationChallenge(*this, trust);
            if (IsCancelled())
                return;
            // A credential cannot stand in for the certificate: verification runs whatever the answer.
            if (answer.kind == ChallengeAnswer::kCancel)
                return Fail(kUrlErrorCancelled);
        }

        // A new handle for every round, so no option, header or authentication state of the last
        // request leaks into the next.
        CurlHandle curl;
        if (curl.handle == nullptr)
            return Fail(kUrlErrorUnknown);
        CURL* easy = curl.handle;
        g_Curl.easySetopt(easy, CURLOPT_URL, request.url.c_str());
        // Restricts libcurl itself to the two schemes checked above.
        g_Curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects come back to the loop below, where the delegate is asked and credentials are
        // stripped; libcurl following them alone would skip both.
        g_Curl.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which is unsuitable in a process
        // with several threads.
        g_Curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        g_Curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        g_Curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string authorities = TrustedCertificatesFile();
        if (!authorities.empty())
            g_Curl.easySetopt(easy, CURLOPT_CAINFO, authorities.c_str());
        g_Curl.easySetopt(easy, CURLOPT_CONNECTTIMEOUT, kIdleTimeoutSeconds);
        // Together these two end a transfer that stays below 1 byte a second for 60 seconds. A
        // slow but moving one has no limit on its total time.
        g_Curl.easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        g_Curl.easySetopt(easy, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
        // The user information never goes out in the URL: only an answered challenge sends it.
        if (parts.hasUser)
        {
            g_Curl.easySetopt(easy, CURLOPT_USERNAME, "");
            g_Curl.easySetopt(easy, CURLOPT_PASSWORD, "");
            g_Curl.easySetopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
        }

        // A body that is present but empty counts as none, so a GET carrying one is still sent as
        // a plain GET.
        const bool hasBody = request.body.has_value() && !request.body->empty();
        transfer.bodySize = hasBody ? static_cast<int64_t>(request.body->size()) : 0;
        transfer.bytesSent = 0;
        if (EqualsIgnoringCase(request.method, "HEAD"))
            g_Curl.easySetopt(easy, CURLOPT_NOBODY, 1L);
        else if (EqualsIgnoringCase(request.method, "GET") && !hasBody)
            g_Curl.easySetopt(easy, CURLOPT_HTTPGET, 1L);
        else
            g_Curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (hasBody)
        {
            // The size is given outright because the body may hold NUL bytes. libcurl keeps only
            // the pointer and does not copy the data. POSTFIELDS alone would make the request a
            // POST; the CUSTOMREQUEST above keeps the name of the method, even for a GET with a
            // body.
            g_Curl.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            g_Curl.easySetopt(easy, CURLOPT_POSTFIELDS, request.body->data());
        }
        for (const auto& field : request.headers)
        {
            // "Name;" is libcurl's spelling of a field sent with an empty value.
            const std::string line =
                field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
            curl.headers = g_Curl.slistAppend(curl.headers, line.c_str());
        }
        // libcurl's own additions that the request did not ask for: a body is sent at once, with no
        // form content type made up for it.
        curl.headers = g_Curl.slistAppend(curl.headers, "Expect:");
        if (hasBody && request.FindHeader("Content-Type") == nullptr)
            curl.headers = g_Curl.slistAppend(curl.headers, "Content-Type:");
        g_Curl.easySetopt(easy, CURLOPT_HTTPHEADER, curl.headers);
        // Must come after the block for user information in the URL, whose empty name and
        // CURLAUTH_NONE these options replace.
        if (transfer.hasCredential)
        {
            g_Curl.easySetopt(easy, CURLOPT_USERNAME, transfer.credential.user.c_str());
            g_Curl.easySetopt(easy, CURLOPT_PASSWORD, transfer.credential.password.c_str());
            g_Curl.easySetopt(easy, CURLOPT_HTTPAUTH,
                             transfer.skipProbeChallenge ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
        }

        transfer.parser = ResponseHeaderParser{};
        transfer.phase = Transfer::Phase::kHeaders;
        g_Curl.easySetopt(easy, CURLOPT_HEADERDATA, &transfer);
        // The plus sign turns the lambda into a plain function pointer, which the variadic call
        // needs: it could not convert a lambda object by itself.
        g_Curl.easySetopt(
            easy, CURLOPT_HEADERFUNCTION, +[](char* bytes, size_t, size_t count, void* userData) -> size_t {
                auto& t = *static_cast<Transfer*>(userData);
                // The unnamed size argument is always 1 in libcurl, so count is the number of
                // bytes. Returning anything else makes libcurl end the request.
                return t.connection->HeaderLine(t, std::string_view(bytes, count)) ? count : 0;
            });
        g_Curl.easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
        g_Curl.easySetopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char* bytes, size_t, size_t count, void* userData) -> size_t {
                auto& t = *static_cast<Transfer*>(userData);
                UrlConnection& self = *t.connection;
                if (self.IsCancelled())
                    return 0;
                // A redirect's own body is nobody's data: its first bytes end the request, so that
                // no server holds it with an endless or trickling one (each request has a
                // connection of its own, so none is kept for the next either). A challenge's is
                // dropped.
                if (t.phase == Transfer::Phase::kRedirect)
                    return 0;
                // In the other phases the bytes are reported as taken but go nowhere, which is how
                // the body of the expected digest 401 is dropped.
                if (t.phase == Transfer::Phase::kBody)
                    self.m_Delegate->DidReceiveData(self, reinterpret_cast<const uint8_t*>(bytes), count);
                return count;
            });
        // libcurl calls the progress function only with this option at 0. It does so about once a
        // second even when nothing moves, so a cancellation or a stalled body is noticed without
        // new data.
        g_Curl.easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
        g_Curl.easySetopt(easy, CURLOPT_XFERINFODATA, &transfer);
        g_Curl.easySetopt(
            easy, CURLOPT_XFERINFOFUNCTION,
            +[](void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) -> int {
                auto& t = *static_cast<Transfer*>(userData);
                UrlConnection& self = *t.connection;
                if (self.IsCancelled())
                    return 1;
                if (t.droppingBody)
                {
                    // The count may already include earlier bytes, so the first report serves as
                    // the base: from 10000 on, the body is cut once the count passes 75536.
                    if (t.droppedFrom < 0)
                        t.droppedFrom = downloaded;
                    if (downloaded - t.droppedFrom > kMostDroppedBodyBytes)
                        t.droppedBodyError = kUrlErrorBadServerResponse;
                    else if (std::chrono::steady_clock::now() - t.droppedSince >
                             std::chrono::seconds(kIdleTimeoutSeconds))
                        t.droppedBodyError = kUrlErrorTimedOut;
                    if (t.droppedBodyError != 0)
                        return 1;
                }
                // libcurl reports totals: after 16384, a report of 40000 passes on 23616 newly
                // written bytes. Reports without progress are not passed on.
                if (uploaded > t.bytesSent && t.bodySize > 0)
                {
                    const int64_t written = uploaded - t.bytesSent;
                    t.bytesSent = uploaded;
                    self.m_Delegate->DidSendBodyData(self, written, t.bytesSent, t.bodySize);
                }
                return 0;
            });

        const CURLcode result = g_Curl.easyPerform(easy);
        if (IsCancelled())
            return;
        // Has to come before the phase and the result: the phase is still kHeaders here, and
        // libcurl's code for a request stopped by the progress function would come out as a
        // cancellation.
        if (transfer.droppedBodyError != 0)
            return Fail(transfer.droppedBodyError);
        // The phase is read before the result because a redirect or a retry cut short on purpose
        // ends with an error code from libcurl although all went well.
        switch (transfer.phase)
        {
            case Transfer::Phase::kRedirect:
            {
                // Exactly kMaxRedirects redirects are followed, and the next one fails the load.
                if (++redirects > kMaxRedirects)
                    return Fail(kUrlErrorHTTPTooManyRedirects);
                // Its body was cut at its first bytes, so the target is taken here, not from
                // libcurl, which names one only for a transfer that ended well.
                const std::string* location = transfer.response.FindHeader("Location");
                UrlRequest proposed = request;
                if (location == nullptr || !ResolveLocation(request.url, *location, proposed.url))
                    return Fail(kUrlErrorBadServerResponse);
                // The script's own authentication is for the server it named: it does not follow
                // to another one, nor from https down to http.
                UrlParts target;
                // A target that cannot be split loses the fields too. From http to https on the
                // same host they also go, since the default ports differ, 80 against 443.
                if (!SplitUrl(proposed.url, target) || !CredentialsMayFollow(parts, target))
                {
                    proposed.RemoveHeader("Authorization");
                    proposed.RemoveHeader("Proxy-Authorization");
                    proposed.RemoveHeader("Cookie");
                }
                const int64_t status = transfer.response.status;
                // As browsers do: a 303, and a 301 or 302 after a POST, continue with a GET without body.
                if (status == 303 || ((status == 301 || status == 302) && EqualsIgnoringCase(request.method, "POST")))
                {
                    if (!EqualsIgnoringCase(proposed.method, "HEAD"))
                        proposed.method = "GET";
                    proposed.body.reset();
                    proposed.RemoveHeader("Content-Length");
                    proposed.RemoveHeader("Content-Type");
                }
                // The fields are stripped before the delegate is asked, so whatever it adds to the
                // returned request is sent.
                std::optional<UrlRequest> next = m_Delegate->WillSendRequest(*this, std::move(proposed), transfer.response);
                if (IsCancelled())
                    return;
                if (!next.has_value())
                {
                    // Not followed: the redirect is the answer, none of its body read.
                    m_Delegate->DidReceiveResponse(*this, transfer.response);
                    return Finish();
                }
                transfer.request = std::move(*next);
                // A challenge answered for one server is not carried to the next.
                transfer.hasCredential = false;
                transfer.failedChallenges = 0;
                continue;
            }
            case Transfer::Phase::kRetryWithCredential:
                // The same request goes out again, now with the credential that HeaderLine stored.
                continue;
            case Transfer::Phase::kAuthenticationCancelled:
                return Fail(kUrlErrorUserCancelledAuthentication);
            case Transfer::Phase::kHeaders:
            case Transfer::Phase::kBody:
                break;
        }
        // In the kBody phase the delegate already has the response and perhaps some data, so a
        // failure may follow a partly delivered body.
        if (result != CURLE_OK)
            return Fail(UrlErrorFromCurlCode(result));
        // libcurl ended well, yet no complete final header block was seen, so there is no response
        // to finish.
        if (transfer.phase != Transfer::Phase::kBody)
            return Fail(kUrlErrorBadServerResponse);
        return Finish();
    }
}
} // namespace Mirel::UrlLoading
