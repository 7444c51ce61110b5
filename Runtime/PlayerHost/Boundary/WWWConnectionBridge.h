#pragma once

// The web connections between the engine and the shell. The engine's request object hands each
// transfer to the shell (the WWWConnection* functions, any engine thread), and the shell reports
// back to it (the WWWTransportReport* functions, on the thread that runs the connection), with the
// request pointer it was given at creation as the first argument.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Field name to value, in the order given.
using WWWHeaderDictionary = std::vector<std::pair<std::string, std::string>>;

// The shell's connection, opaque to the engine: one reference, the engine's, from
// WWWConnectionCreate until WWWConnectionDestroy.
struct WWWConnection;

WWWConnection* WWWConnectionCreate(void* request, const char* method, const WWWHeaderDictionary& headers,
                                   const char* url);
// body may be null; nothing is sent for a length of 0. Returns at once.
void WWWConnectionSend(WWWConnection* connection, const void* body, uint32_t length);
// The same, with a redirect reported as the response (its headers carry "Location") and not
// followed; returns once the connection has ended.
void WWWConnectionSendWithManualRedirect(WWWConnection* connection, const void* body, uint32_t length);
bool WWWConnectionIsDone(WWWConnection* connection);
void WWWConnectionWait(WWWConnection* connection);
void WWWConnectionAbort(WWWConnection* connection);
// No report reaches the request once this returns; one in progress on the connection's thread is
// waited for (a report may itself destroy its connection).
void WWWConnectionDestroy(WWWConnection* connection);

// The reports, implemented by the engine (Runtime/Network/Web/WWWTransport.h).
void WWWTransportReportError(void* request, int32_t code, const char* message);
void WWWTransportReportResponse(void* request, int64_t status, uint64_t expectedLength, const char* headerText);
void WWWTransportReportData(void* request, const uint8_t* bytes, uint32_t count, uint32_t expectedLength);
void WWWTransportReportUploadProgress(void* request, uint32_t totalBytesSent);
void WWWTransportReportDone(void* request);
