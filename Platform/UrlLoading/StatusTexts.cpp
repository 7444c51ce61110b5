/*
 * Turns HTTP status codes and URL error codes into short English texts. Each lookup scans a
 * constant table from the top for an exact match and falls back to a general text, so neither one
 * returns null. The results point at string literals, which last as long as the program and must
 * not be freed. The tables are fixed at compile time, so calls from several threads need no lock.
 */
#include "Platform/UrlLoading/StatusTexts.h"

namespace Mirel::UrlLoading
{
namespace
{
struct StatusText
{
    int64_t status;
    const char* text;
};

// The first matching row wins, so a second row for the same status would never be reached;
// otherwise the order of rows does not affect the result.
constexpr StatusText kStatusTexts[] = {
    {100, "continue"},
    {101, "switching protocols"},
    {200, "no error"},
    {201, "created"},
    {202, "accepted"},
    {203, "non-authoritative information"},
    {204, "no content"},
    {205, "reset content"},
    {206, "partial content"},
    {300, "multiple choices"},
    {301, "moved permanently"},
    {302, "found"},
    {303, "see other"},
    {304, "not modified"},
    {305, "needs proxy"},
    {307, "temporarily redirected"},
    {308, "permanent redirect"},
    {400, "bad request"},
    {401, "unauthorized"},
    {402, "payment required"},
    {403, "forbidden"},
    {404, "not found"},
    {405, "method not allowed"},
    {406, "unacceptable"},
    {407, "proxy authentication required"},
    {408, "request timed out"},
    {409, "conflict"},
    {410, "no longer exists"},
    {411, "length required"},
    {412, "precondition failed"},
    {413, "request too large"},
    {414, "requested URL too long"},
    {415, "unsupported media type"},
    {416, "requested range not satisfiable"},
    {417, "expectation failed"},
    {429, "too many requests"},
    {500, "internal server error"},
    {501, "unimplemented"},
    {502, "bad gateway"},
    {503, "service unavailable"},
    {504, "gateway timed out"},
    {505, "unsupported version"},
};

struct ErrorText
{
    int32_t code;
    const char* text;
};

// Two codes share the text "unsupported URL", so a text cannot be mapped back to a single code.
constexpr ErrorText kErrorTexts[] = {
    {kUrlErrorCancelled, "cancelled"},
    {kUrlErrorBadURL, "unsupported URL"},
    {kUrlErrorTimedOut, "The request timed out."},
    {kUrlErrorUnsupportedURL, "unsupported URL"},
    {kUrlErrorCannotFindHost, "A server with the specified hostname could not be found."},
    {kUrlErrorCannotConnectToHost, "Could not connect to the server."},
    {kUrlErrorNetworkConnectionLost, "The network connection was lost."},
    {kUrlErrorHTTPTooManyRedirects, "too many HTTP redirects"},
    {kUrlErrorBadServerResponse, "The server returned a response that could not be read."},
    {kUrlErrorUserCancelledAuthentication, "The server requires authentication that was not given."},
    {kUrlErrorFileDoesNotExist, "The requested URL was not found on this server."},
    {kUrlErrorFileIsDirectory, "The file is a directory."},
    {kUrlErrorNoPermissionsToReadFile, "The file could not be read: no permission."},
    {kUrlErrorDataLengthExceedsMaximum, "The resource exceeds the maximum size."},
    {kUrlErrorSecureConnectionFailed, "An SSL error has occurred and a secure connection to the server cannot be made."},
    {kUrlErrorServerCertificateUntrusted, "The certificate for this server is invalid."},
};
} // namespace

const char* LocalizedStringForStatusCode(int64_t status)
{
    for (const StatusText& entry : kStatusTexts)
    {
        if (entry.status == status)
            return entry.text;
    }
    // Only statuses without a row of their own get this far: 226 gives "success", 306 gives
    // "redirected" and 418 gives "client error", while 404 has already returned "not found".
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 200 && status < 300)
        return "success";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    // Takes whatever is left, not just 500 to 599: 599, but also 0, 99, 600 and negative numbers.
    return "server error";
}

const char* LocalizedDescriptionForError(int32_t code)
{
    for (const ErrorText& entry : kErrorTexts)
    {
        if (entry.code == code)
            return entry.text;
    }
    return "An unknown error occurred.";
}
} // namespace Mirel::UrlLoading
