/*
 * Passes the shell's report calls on to the request object behind an untyped pointer, and keeps
 * the process-wide pointer to the installed connection functions.
 */
#include "Runtime/Network/Web/WWWTransport.h"

#include <atomic>

namespace
{
std::atomic<const WWWConnectionFunctions*> g_ConnectionFunctions{nullptr};

WWWTransport* TransportOf(void* request)
{
    // The pointer must have been a WWWTransport* when it became void*; the cast back makes no
    // check or adjustment for a derived type.
    return static_cast<WWWTransport*>(request);
}
} // namespace

void WWWTransportReportError(void* request, int32_t code, const char* message)
{
    TransportOf(request)->ReportError(code, message);
}

void WWWTransportReportResponse(void* request, int64_t status, uint64_t expectedLength, const char* headerText)
{
    TransportOf(request)->ReportResponse(status, expectedLength, headerText);
}

void WWWTransportReportData(void* request, const uint8_t* bytes, uint32_t count, uint32_t expectedLength)
{
    TransportOf(request)->ReportData(bytes, count, expectedLength);
}

void WWWTransportReportUploadProgress(void* request, uint32_t totalBytesSent)
{
    TransportOf(request)->ReportUploadProgress(totalBytesSent);
}

void WWWTransportReportDone(void* request)
{
    TransportOf(request)->ReportDone();
}

void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions)
{
    // Only the pointer is kept, so the table must outlive its use. Release here pairs with the
    // getter's acquire, so a reader sees the table filled in.
    g_ConnectionFunctions.store(functions, std::memory_order_release);
}

const WWWConnectionFunctions* GetWWWConnectionFunctions()
{
    return g_ConnectionFunctions.load(std::memory_order_acquire);
}
