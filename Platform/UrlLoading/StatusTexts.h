#pragma once

#include <cstdint>

// The URL loading system's failure codes, and the texts of HTTP statuses and failures.

namespace Mirel::UrlLoading
{
// The loading system's failure codes: the values the phone's URL loading reports, which the
// engine's web requests map to their own error kinds.
enum UrlErrorCode : int32_t
{
    kUrlErrorUnknown = -1,
    kUrlErrorCancelled = -999,
    kUrlErrorBadURL = -1000,
    kUrlErrorTimedOut = -1001,
    kUrlErrorUnsupportedURL = -1002,
    kUrlErrorCannotFindHost = -1003,
    kUrlErrorCannotConnectToHost = -1004,
    kUrlErrorNetworkConnectionLost = -1005,
    kUrlErrorHTTPTooManyRedirects = -1007,
    kUrlErrorBadServerResponse = -1011,
    kUrlErrorUserCancelledAuthentication = -1012,
    kUrlErrorFileDoesNotExist = -1100,
    kUrlErrorFileIsDirectory = -1101,
    kUrlErrorNoPermissionsToReadFile = -1102,
    kUrlErrorDataLengthExceedsMaximum = -1103,
    kUrlErrorSecureConnectionFailed = -1200,
    kUrlErrorServerCertificateUntrusted = -1202,
};

// The reason text of an HTTP status, from our own table; statuses it does not list get the text of
// their class ("informational", "success", "redirected", "client error", "server error"), and
// anything outside 100-599 "server error".
const char* LocalizedStringForStatusCode(int64_t status);

// The description of one of the failure codes above; any other code gets the unknown one's.
const char* LocalizedDescriptionForError(int32_t code);
} // namespace Mirel::UrlLoading
