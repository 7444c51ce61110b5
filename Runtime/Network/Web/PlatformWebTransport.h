#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/Web/HeaderMap.h"
#include "Runtime/Network/Web/WWWTransport.h"

#include <atomic>
#include <cstdint>
#include <string>

// One web transfer over the shell's connection bridge, and the platform's error codes.

class DownloadHandler;
class StatusHelper;
class UploadHandler;

// Where a transport puts the response status and headers. The header map is written under lock
// (when given), which the owner takes to read it.
struct WebResponseReceiver
{
    StatusHelper* status = nullptr;
    HeaderMap* headers = nullptr;
    Mutex* lock = nullptr;
};

// The engine's web error code for a code of the platform's URL loading, or for an HTTP status of
// 400 or more (2). 17 is also "aborted".
int32_t MapPlatformError(int32_t platformCode);

// One HTTP transfer over the shell's connection bridge, between the shell's reports and the
// handlers of WebRequestHandlers.h: it builds the request, hands the body to the shell, takes the
// status and header block, gives body bytes to the download handler (never a redirect's), reports
// upload progress and maps failures. Owned by its request; the handlers are the owner's.
//
// Threads: Start on the main thread; the reports on the connection's thread; Abort from any
// thread, also while reports run. The flags and the error code are atomic, the error text under
// the transport's lock; after Abort, Start refuses and data is dropped.
class PlatformWebTransport final : public WWWTransport
{
public:
    enum Method : int32_t
    {
        kGet = 0,
        kPost = 1,
        kPut = 2,
        kHead = 3,
        kCustom = 4,
    };
    static constexpr int32_t kErrorAborted = 17;

    explicit PlatformWebTransport(const WWWConnectionFunctions& functions) : m_Functions(functions) {}
    ~PlatformWebTransport();
    PlatformWebTransport(const PlatformWebTransport&) = delete;
    PlatformWebTransport& operator=(const PlatformWebTransport&) = delete;

    // Hands the transfer to the shell: 0, or 17 when aborted or the body could not be read (the
    // connection is then not started). completeOnFinishKey -1 marks the download handler complete
    // when the connection ends. headers may be null, and so may each handler and the receiver.
    // With manualRedirect a redirect is the response, and Start returns once the connection ended.
    int32_t Start(const std::string& url, int64_t completeOnFinishKey, int32_t method, const std::string& customMethod,
                  const HeaderMap* headers, UploadHandler* uploadHandler, DownloadHandler* downloadHandler,
                  const WebResponseReceiver* receiver, bool manualRedirect = false);
    void Abort();
    // Destroys the shell's connection, once (the owner's end or the engine's clean-up): no report
    // arrives after it returns.
    void DestroyConnection();
    void Wait();
    // The shell has ended the connection (or there never was one).
    bool IsFinished();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    std::string GetErrorText() const;
    int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }

    static const char* MethodName(int32_t method, const std::string& customMethod);

    // The shell's reports.
    void ReportError(int32_t code, const char* message) override;
    void ReportResponse(int64_t status, uint64_t expectedLength, const char* headerText) override;
    void ReportData(const uint8_t* bytes, uint32_t count, uint32_t expectedLength) override;
    void ReportUploadProgress(uint32_t totalBytesSent) override;
    void ReportDone() override;

private:
    const WWWConnectionFunctions& m_Functions;
    UploadHandler* m_UploadHandler = nullptr;
    // Forgotten once the connection has ended.
    std::atomic<DownloadHandler*> m_DownloadHandler{nullptr};
    WebResponseReceiver m_Receiver;
    bool m_HasReceiver = false;
    mutable Mutex m_Lock;
    std::string m_ErrorText;
    // Apart from m_Lock, which reports take: aborting holds this one while the shell cancels.
    Mutex m_ConnectionLock;
    WWWConnection* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_CompleteOnFinish{false};
    std::atomic<int32_t> m_ErrorCode{0};
};
