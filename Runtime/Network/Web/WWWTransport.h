#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a web request object receives from the shell's connection that carries its transfer: the
// shell is handed a WWWTransport* as its request pointer and every report call forwards to it, on
// the connection's thread, in the order error (an HTTP status of 400 or more, before its
// response; or a failure), response, data blocks, upload progress, done.
class WWWTransport
{
public:
    virtual void ReportError(int32_t code, const char* message) = 0;
    // headerText is null when no HTTP response was seen.
    virtual void ReportResponse(int64_t status, uint64_t expectedLength, const char* headerText) = 0;
    virtual void ReportData(const uint8_t* bytes, uint32_t count, uint32_t expectedLength) = 0;
    virtual void ReportUploadProgress(uint32_t totalBytesSent) = 0;
    virtual void ReportDone() = 0;

protected:
    ~WWWTransport() = default;
};

// The report calls, as the shell makes them (declared for the shell in
// Runtime/PlayerHost/Boundary/WWWConnectionBridge.h). request is a WWWTransport*.
void WWWTransportReportError(void* request, int32_t code, const char* message);
void WWWTransportReportResponse(void* request, int64_t status, uint64_t expectedLength, const char* headerText);
void WWWTransportReportData(void* request, const uint8_t* bytes, uint32_t count, uint32_t expectedLength);
void WWWTransportReportUploadProgress(void* request, uint32_t totalBytesSent);
void WWWTransportReportDone(void* request);

// The shell's connection functions, which the player host installs at start-up (the engine's
// libraries do not see the shell). Until then a web request has no transport for http(s).
struct WWWConnection;
using WWWHeaderDictionary = std::vector<std::pair<std::string, std::string>>;
struct WWWConnectionFunctions
{
    WWWConnection* (*create)(void* request, const char* method, const WWWHeaderDictionary& headers, const char* url);
    void (*send)(WWWConnection* connection, const void* body, uint32_t length);
    bool (*isDone)(WWWConnection* connection);
    void (*wait)(WWWConnection* connection);
    void (*abort)(WWWConnection* connection);
    void (*destroy)(WWWConnection* connection);
    // As send, the connection reporting a redirect as its response (with its "Location" header)
    // and ending there; returns once the connection has ended. Null: redirects are followed.
    void (*sendWithManualRedirect)(WWWConnection* connection, const void* body, uint32_t length);
};
void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions);
const WWWConnectionFunctions* GetWWWConnectionFunctions();
